// ResponseBarElement: one state's view inside the response bar. Fades in and out, and makes the
// bar take its height first when the heights differ. Once shown, the bar keeps following its height
// (the responses it holds, the text size and the window can change it while it stays open).
//
// Scene: the element node carries this component and an OpacityGroup; its parent carries the
// ResponseBarStates and a LayoutElement whose preferred size the element animates.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

namespace engine {
class OpacityGroup;
class LayoutElement;
}  // namespace engine

namespace game {

class ResponseBarStates;

class ResponseBarElement : public engine::Behaviour {
public:
    static constexpr float kFadeTime = 0.25f;

    // The rectangle of the bar it lies in (its parent), found when created.
    engine::Node* parentRect = nullptr;

    // To the front, opacity 0, shown; one frame later: the bar takes this element's height (0.25 s,
    // only when it differs), then the element fades to 1 (0.25 s).
    void ActivateState();
    // Fades to 0 (0.25 s), hides, then fades in the element of the bar's current state.
    void DeactivateState();
    void InstantActive();
    void InstantInactive();
    // A fade or the delayed start of one is under way.
    bool Settling() const { return activateSeq.IsPlaying() || fadeOut.IsPlaying() || delayedStart.IsRunning(); }
    // Shown at full opacity.
    bool FullyShown();

protected:
    void Awake() override;
    void Update() override;

private:
    engine::OpacityGroup* Group();
    ResponseBarStates* Bar() const;
    void SetAlpha(float alpha);
    void KillTweens();
    void RunActivateSequence();

    engine::Sequence activateSeq;
    engine::Tween fadeOut;
    engine::RoutineHandle delayedStart;
    // The bar found on `parentRect` last time (asked every frame: no search while it stays).
    mutable engine::Handle<ResponseBarStates> bar;
};

}  // namespace game
