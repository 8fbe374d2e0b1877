/*
 * Tracks whether a control is pressed and usable, and shows that as a tint on its graphic. Pointer
 * events and SetInteractable change the state, and ApplyTint derives the colour from it. Button
 * builds its clicks on the same state.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/Graphic.h"

namespace engine {

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    ApplyTint();
}

void Selectable::SetInteractable(bool on) {
    interactableFlag = on;
    if (!on) pressed = false;
    ApplyTint();
}

bool Selectable::IsInteractable() const {
    if (!interactableFlag) return false;
    for (const Node* n = GetNode(); n; n = n->Parent())
        if (auto* group = n->GetComponent<OpacityGroup>(); group && group->Enabled()) {
            if (!group->interactable) return false;
            // Groups further up no longer count, even if they are switched off.
            if (group->ignoreParentGroups) break;
        }
    return true;
}

void Selectable::ApplyTint() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    if (!targetGraphic) return;
    targetGraphic->stateTint = !IsInteractable() ? disabledColor : pressed ? pressedColor : normalColor;
}

void Selectable::Update() {
    // Repeated each frame because a group above can change without telling this control.
    ApplyTint();
}

void Selectable::OnDisable() {
    pressed = false;
    ApplyTint();
}

void Selectable::OnPointerDown(const PointerEventData&) {
    if (!IsInteractable()) return;
    pressed = true;
    ApplyTint();
}

void Selectable::OnPointerUp(const PointerEventData&) {
    pressed = false;
    ApplyTint();
}

void Button::OnPointerUp(const PointerEventData& e) {
    // Read first, since the base method clears it.
    const bool wasPressed = pressed;
    Selectable::OnPointerUp(e);
    // The press must have landed while the button was usable, and it must still be usable now.
    if (!tapsWhatWasPressed || !wasPressed || e.dragging || !IsInteractable()) return;
    if ((e.position - e.pressPosition).Length() <= tapSlop) onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData&) {
    // A tap on a button that clicks on release has clicked already.
    if (!tapsWhatWasPressed && IsInteractable()) onClick.Invoke();
}

}  // namespace engine
