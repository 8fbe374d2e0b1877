// HoldingButton: press-and-hold confirmation (response buttons, continue buttons). Holding fills
// the bar (`fillingBackground`, scaled horizontally to 1 in 0.5 s); releasing drains it at the same
// speed; a full bar confirms: every hold button under the same parent becomes non-interactable,
// the bar takes the `endAnimation` colour, and `onCompleteFilling` fires. Only one bar under a
// parent fills at a time. Press and release are bound in the scene (BeginFilling / StopFilling);
// a press of the pointer starts with BeginFillingByPointer, and that hold lets go as soon as the
// pointer leaves the button or is released anywhere. Any hold lets go when the back key is pressed
// or the button leaves the screen (its object deactivated).
//
// With the player's "Send with a tap" setting, a pointer press no longer fills the bar: a tap (press
// and release on the button) marks the button (its bar half full, the voice says what a second tap
// does, a premium response its price), and a second tap on the same button confirms it as a full bar
// does. Marking a button unmarks the others; leaving the screen or being reset unmarks it. Callers
// that fill the bar themselves (BeginFilling) are not affected.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Tween.h"

#include <vector>

namespace game {

class HoldingButton : public engine::Behaviour {
public:
    static constexpr float timeToFillAnswer = 0.5f;
    // The "not captured yet" marker of baseColor.
    static constexpr engine::Color kUncapturedBase{0, 1, 0, 1};

    engine::Tween fillingSequence;
    bool fillingComplete = false;
    engine::Node* fillingBackground = nullptr;  // a rectangle with an image
    engine::Color baseColor = kUncapturedBase;
    engine::Color endAnimation{1, 1, 1, 1};
    engine::Event<> onCompleteFilling;
    bool interactable = true;

    void BeginFilling();
    // BeginFilling for a pointer press on the button: the hold follows that pointer.
    void BeginFillingByPointer();
    void StopFilling();
    // Whether a hold is under way (filling towards confirmation).
    bool IsHeld() const { return held; }
    // "Send with a tap": the first tap marks the button, a second one on it confirms.
    void Tap();
    // Confirms at once, as a full bar does (the keyboard's Enter).
    void ConfirmNow();
    // Marked by a first tap, waiting for the second.
    bool IsMarked() const { return marked; }
    // The player's setting (the hub's reading settings; off without them).
    static bool SendWithTap();
    // Some hold button was held in this frame or the one before (the back key then lets go of
    // the hold and does nothing else).
    static bool AnyHeldJustNow();
    void Reinit();
    void SetInteractable(bool interact);
    void EndValidationFeedback();
    void FillingComplete();
    void DeactivateAllOtherButtonsSameParent();
    void DeactivateAllHoldingButtonsSameParent();
    void ActivateAllHoldingButtonsSameParent();

    // Colours compare equal when the sum of the squared differences of their components is below 1e-10.
    static bool SameColor(const engine::Color& a, const engine::Color& b);

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::vector<HoldingButton*> SameParent() const;
    engine::Color* BarColor() const;
    void BuildFill();
    engine::Sequence feedback;
    void Unmark();
    bool held = false;
    bool followsPointer = false;
    bool marked = false;
    bool tapPressed = false;  // a press of the pointer under "Send with a tap", until its release
    static inline uint64_t lastHeldFrame = 0;
};

}  // namespace game
