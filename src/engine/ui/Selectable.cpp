/*
 * Chooses the target graphic's tint from the interactable and pressed state, and gates presses and
 * clicks on the former. Update reapplies the tint every frame, because a change in an opacity
 * group further up does not notify the control.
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

// Walks up from the node itself. A group that ignores its parents ends the walk, but only after
// its own flag has been checked.
bool Selectable::IsInteractable() const {
    if (!interactableFlag) return false;
    for (const Node* n = GetNode(); n; n = n->Parent())
        if (auto* group = n->GetComponent<OpacityGroup>(); group && group->Enabled()) {
            if (!group->interactable) return false;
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
    // Cleared even when not interactable, so a control disabled mid-press cannot stay pressed.
    pressed = false;
    ApplyTint();
}

void Button::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace engine
