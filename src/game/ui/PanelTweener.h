// PanelTweener: the show / hide animation of every menu, screen, popup and button panel.
//
// One kept sequence (`activingSeq`) animates the selected properties over `tweenTime`: a move of
// the anchored position by `endRelativePosition`, a rotation by `endRelativeRotation`, a fade of
// the panel's opacity group (or, without one, its image) to `endFade` and a scale to
// `endLocalScale`, all together. Showing plays it forwards and hiding plays it backwards, from
// wherever it stands, so reversing half-way is smooth. Values not animated keep their scene values.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Tween.h"

namespace game {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

class PanelTweener : public engine::Behaviour {
public:
    engine::Event<> StartIntroEvent, EndIntroEvent, StartOutroEvent;
    // Whether the panel's node stays active while the panel is hidden.
    bool GameObjectActiveStateInInactiveState = false;
    bool StartStateIsActive = false;
    float tweenTime = 0.3f;
    bool changePosition = false;
    engine::Vec2 endRelativePosition;
    bool changeFade = false;
    float endFade = 1;
    bool changeRotation = false;
    Vec3 endRelativeRotation;  // degrees; the view axis (z) is the one a flat screen shows
    bool changeScale = false;
    Vec3 endLocalScale{1, 1, 1};
    bool stateIsActive = false;
    engine::Sequence activingSeq;

    void InitSequence();
    void InitStartState();
    // True while reduced motion turns this panel's movement off.
    bool StandsStill() const;
    void SetActive();
    void SetInactive();
    void SetInstantActive();
    void SetInstantInactive();
    void ToggleState();
    bool IsStateActive() const { return stateIsActive; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    bool sequenceBuilt = false;
};

}  // namespace game
