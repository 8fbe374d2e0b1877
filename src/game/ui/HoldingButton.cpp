/*
 * Runs a button that is confirmed either by holding it until its bar is full or, with "send with a
 * tap" on, by a first tap that marks it and a second that confirms. Pointer presses enter through
 * BeginFillingByPointer and end in StopFilling, which serves both gestures. Both ways meet in
 * EndValidationFeedback, which locks the buttons under the same parent, plays a short colour
 * change and then fires onCompleteFilling. After that fillingComplete blocks further presses until
 * Reinit clears it.
 */
#include "game/ui/HoldingButton.h"

#include "engine/Time.h"

#include "engine/input/Input.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiTweens.h"
#include "game/shell/GameManager.h"
#include "game/story/ReadingComfort.h"
#include "game/ui/SelfVoicing.h"

namespace game {

using engine::Tween;

// Compares the squared distance over all four channels, so the limit is a difference of about
// 0.00001: in effect equality with room for float rounding.
bool HoldingButton::SameColor(const engine::Color& a, const engine::Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

void HoldingButton::Awake() {
    BuildFill();
}

void HoldingButton::OnDestroy() {
    fillingSequence.Kill();
    feedback.Kill();
}

void HoldingButton::BuildFill() {
    // Called from Awake and again from BeginFilling, so a bar assigned after Awake still gets its
    // tween, and an existing tween is not built twice.
    if (fillingSequence.IsActive() || !fillingBackground) return;
    engine::Handle<engine::Node> bar = fillingBackground;
    engine::Handle<HoldingButton> self = this;
    // Auto-kill is off because the same tween is played forward, backward and rewound for the
    // whole life of the button. The callbacks hold handles and test them, since the bar or the
    // button may be destroyed while the tween exists.
    fillingSequence = Tween::To([bar] { return bar ? bar->Rect().scale.x : 0.0f; },
                                [bar](float x) {
                                    if (bar) bar->Rect().scale.x = x;
                                },
                                1.0f, timeToFillAnswer)
                          .SetEase("OutQuad")
                          .SetAutoKill(false)
                          .SetTarget(fillingBackground)
                          .OnComplete([self] {
                              if (self) self->EndValidationFeedback();
                          });
    fillingSequence.Pause();
}

engine::Color* HoldingButton::BarColor() const {
    if (!fillingBackground) return nullptr;
    auto* image = fillingBackground->GetComponent<engine::Image>();
    return image ? &image->color : nullptr;
}

// Searches everything below the parent, so buttons nested deeper count as siblings too, and the
// result includes this button. Callers that mean the others must skip it themselves.
std::vector<HoldingButton*> HoldingButton::SameParent() const {
    const engine::Node* parent = GetNode()->Parent();
    if (!parent) return {const_cast<HoldingButton*>(this)};
    return parent->GetComponentsInChildren<HoldingButton>();
}

bool HoldingButton::AnyHeldJustNow() {
    // True in the frame of the last hold and the one after, so the answer does not depend on which
    // behaviour updates first. A hold last seen in frame 100 counts in 100 and 101, not in 102.
    // Zero means that nothing was held yet.
    return lastHeldFrame != 0 && lastHeldFrame + 1 >= engine::Time::FrameCount();
}

void HoldingButton::Update() {
    if (!held || fillingComplete) return;
    // Recorded before the back key is looked at, so the frame in which that key ends a hold still
    // counts as held.
    lastHeldFrame = engine::Time::FrameCount();
    const engine::Input& input = engine::Input::Instance();
    bool letGo = input.BackKeyPressed();
    // Only holds begun by the pointer end when it is lifted or leaves the button; one begun
    // through BeginFilling directly is ended here by the back key alone.
    if (followsPointer && !letGo) {
        const engine::RectF bounds = engine::GeometryOf(GetNode()).Bounds();
        const engine::Vec2 at = input.PointerPosition();
        const bool over = at.x >= bounds.x && at.x <= bounds.x + bounds.width && at.y >= bounds.y &&
                          at.y <= bounds.y + bounds.height;
        letGo = !input.PointerHeld() || !over;
    }
    if (letGo) StopFilling();
}

// The bar is rewound at once instead of running back, so the button does not reappear half filled.
// A completed button keeps its state.
void HoldingButton::OnDisable() {
    tapPressed = false;
    Unmark();
    if (held && !fillingComplete) {
        held = false;
        followsPointer = false;
        fillingSequence.Rewind();
    }
}

bool HoldingButton::SendWithTap() {
    GameManager* hub = GameManager::instance;
    return hub && hub->readingComfort && hub->readingComfort->IsSendWithTap();
}

void HoldingButton::BeginFillingByPointer() {
    if (SendWithTap()) {
        // With taps nothing fills on the press; it is only remembered, and StopFilling decides on
        // release.
        tapPressed = !fillingComplete && interactable;
        return;
    }
    BeginFilling();
    // Set after BeginFilling, which clears it, and copied from held so that a refused press is not
    // followed.
    followsPointer = held;
}

void HoldingButton::Tap() {
    if (fillingComplete || !interactable) return;
    if (marked) {
        ConfirmNow();
        return;
    }
    // Keeps a single button marked in the group, so a second tap confirms only the button tapped
    // just before.
    for (HoldingButton* other : SameParent())
        if (other != this) other->Unmark();
    marked = true;
    fillingSequence.Rewind();
    // Must follow the rewind, which would otherwise take the bar back from the half fill that
    // shows the mark.
    if (fillingBackground) fillingBackground->Rect().scale.x = 0.5f;
    if (SelfVoicing* voice = SelfVoicing::Current()) voice->SpeakMarked(*this);
}

void HoldingButton::ConfirmNow() {
    if (fillingComplete || !interactable) return;
    marked = false;
    held = false;
    if (fillingBackground) fillingBackground->Rect().scale.x = 1.0f;
    EndValidationFeedback();
}

void HoldingButton::Unmark() {
    if (!marked) return;
    marked = false;
    if (!fillingComplete) {
        fillingSequence.Rewind();
        if (fillingBackground) fillingBackground->Rect().scale.x = 0.0f;
    }
}

void HoldingButton::BeginFilling() {
    if (fillingComplete || !interactable) return;
    held = true;
    followsPointer = false;
    BuildFill();
    fillingSequence.PlayForward();
    // Siblings drain while this one fills, so two holds cannot complete side by side.
    for (HoldingButton* other : SameParent())
        if (other != this && !other->fillingComplete) {
            other->held = false;
            other->fillingSequence.PlayBackwards();
        }
}

void HoldingButton::StopFilling() {
    if (tapPressed) {
        // The release of a tap: it counts when it is on the button.
        tapPressed = false;
        const engine::RectF b = engine::GeometryOf(GetNode()).Bounds();
        const engine::Vec2 at = engine::Input::Instance().PointerPosition();
        if (at.x >= b.x && at.x <= b.x + b.width && at.y >= b.y && at.y <= b.y + b.height) Tap();
        return;
    }
    held = false;
    followsPointer = false;
    if (!fillingComplete) fillingSequence.PlayBackwards();
}

void HoldingButton::EndValidationFeedback() {
    // Has to be set before the group is locked: SetInteractable(false) resets a button that is not
    // complete, which would empty this bar too.
    fillingComplete = true;
    held = false;
    followsPointer = false;
    DeactivateAllHoldingButtonsSameParent();
    feedback.Kill();
    feedback = engine::Sequence::Create();
    if (fillingBackground)
        if (auto* image = fillingBackground->GetComponent<engine::Image>())
            feedback.Append(engine::UiTween::ColorTo(image, endAnimation, 0.25f));
    engine::Handle<HoldingButton> self = this;
    // The event comes 0.35 s after completion (0.25 s of colour, 0.1 s of pause), or after 0.1 s
    // when the bar has no image.
    feedback.AppendInterval(0.1f).AppendCallback([self] {
        if (self) self->onCompleteFilling.Invoke();
    });
}

void HoldingButton::Reinit() {
    engine::Color* color = BarColor();
    if (color && SameColor(baseColor, kUncapturedBase)) baseColor = *color;
    fillingComplete = false;
    marked = false;
    fillingSequence.Rewind();
    // Only the end colour is replaced, so a bar recoloured by something else in the meantime keeps
    // that colour.
    if (color && SameColor(*color, endAnimation)) *color = baseColor;
}

// Enabling does not clear fillingComplete: a confirmed button stays inert until Reinit is called.
void HoldingButton::SetInteractable(bool interact) {
    interactable = interact;
    if (!interact && !fillingComplete) Reinit();
}

// Fires the event immediately, without the lock, the colour change or the pause of
// EndValidationFeedback.
void HoldingButton::FillingComplete() {
    onCompleteFilling.Invoke();
}

void HoldingButton::DeactivateAllOtherButtonsSameParent() {
    for (HoldingButton* b : SameParent())
        if (b != this) b->SetInteractable(false);
}

void HoldingButton::DeactivateAllHoldingButtonsSameParent() {
    for (HoldingButton* b : SameParent()) b->SetInteractable(false);
}

void HoldingButton::ActivateAllHoldingButtonsSameParent() {
    for (HoldingButton* b : SameParent()) b->SetInteractable(true);
}

}  // namespace game
