// Selectable: a control that can be interactable or not, tinting its target graphic by state
// (normal, pressed, disabled). Button: a selectable whose click fires `onClick` (with
// `tapsWhatWasPressed`, a tap clicks the button the finger went down on even when what is under the
// finger moved before it lifted: a list that re-orders under a tap). PointerTrigger:
// the pointer's down, up and click as scene events, for controls bound in the scene (a hold
// button's press and release).
//
// A selectable is interactable when its own flag is set and no opacity group above it says
// otherwise. A non-interactable control still catches the pointer (it stays in front) but does
// nothing.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/ui/UiSystem.h"

namespace engine {

class Graphic;

class Selectable : public Behaviour, public PointerHandler {
public:
    Graphic* targetGraphic = nullptr;  // default: the first graphic on the node
    Color normalColor = Color::White();
    Color pressedColor{0.82f, 0.82f, 0.86f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool interactable() const { return interactableFlag; }
    void SetInteractable(bool on);
    // Own flag and the opacity groups above.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed; }

    unsigned Handled() const override { return Down | Up; }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void ApplyTint();

    bool interactableFlag = true;
    bool pressed = false;
};

class Button : public Selectable {
public:
    Event<> onClick;
    // A release without a drag, within `tapSlop` screen pixels of the press, clicks this button
    // whatever is under the finger then (off: the release must be over the button, as usual).
    bool tapsWhatWasPressed = false;
    static constexpr float tapSlop = 40.0f;

    unsigned Handled() const override { return Down | Up | Click; }
    void OnPointerUp(const PointerEventData&) override;
    void OnPointerClick(const PointerEventData&) override;
};

class PointerTrigger : public Behaviour, public PointerHandler {
public:
    Event<> onPointerDown, onPointerUp, onPointerClick;

    unsigned Handled() const override { return Down | Up | Click; }
    void OnPointerDown(const PointerEventData&) override { onPointerDown.Invoke(); }
    void OnPointerUp(const PointerEventData&) override { onPointerUp.Invoke(); }
    void OnPointerClick(const PointerEventData&) override { onPointerClick.Invoke(); }
};

}  // namespace engine
