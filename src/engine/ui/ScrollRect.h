// ScrollRect: a scroll view. Its content node (a child of the viewport, usually sized by a
// content-size fitter) moves inside the viewport when dragged (with inertia after release and an
// elastic pull back past the edges), with the mouse wheel, or by setting the normalised position.
//
// Normalised vertical position: 0 = the content's bottom edge at the viewport's bottom, 1 = its top
// edge at the viewport's top (content no taller than the viewport reads 0 once it rests at the
// top-aligned start). `onValueChanged` fires with the normalised position whenever the content
// moved. Scrollbar: a bar whose handle shows (and drags) the scroll view's position.
// Motion uses the frame loop's real (unscaled) time.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/ui/UiSystem.h"

namespace engine {

class Scrollbar;

class ScrollRect : public Behaviour, public PointerHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };
    enum class ScrollbarVisibility { Permanent, AutoHide };

    Node* content = nullptr;
    Node* viewport = nullptr;  // default: this node
    bool horizontal = false, vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 90;  // units per wheel line
    Scrollbar* verticalScrollbar = nullptr;
    ScrollbarVisibility verticalScrollbarVisibility = ScrollbarVisibility::AutoHide;
    Event<Vec2> onValueChanged;

    float VerticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);
    float HorizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value);
    Vec2 NormalizedPosition() { return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()}; }
    Vec2 Velocity() const { return velocity; }
    void StopMovement() { velocity = {}; }
    bool IsDragging() const { return dragging; }
    // Sizes in the viewport's units.
    Vec2 ContentSize();
    Vec2 ViewportSize();

    unsigned Handled() const override { return Down | Drag | Scroll; }
    void OnPointerDown(const PointerEventData&) override { velocity = {}; }
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;
    void OnScroll(const PointerEventData& e) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 Size() const { return max - min; }
    };
    Node* View() const { return viewport ? viewport : GetNode(); }
    void UpdateBounds();
    void ListenToScrollbar();
    Vec2 CalculateOffset(Vec2 delta) const;
    Vec2 ToViewLocal(Vec2 screen) const;
    void SetContentPosition(Vec2 position);
    void UpdateScrollbar();
    void NotifyIfMoved();
    float Normalized(int axis);
    void SetNormalized(int axis, float value);

    Bounds viewBounds, contentBounds;
    Vec2 velocity;
    bool dragging = false;
    Vec2 pointerStart, contentStart;
    Vec2 prevPosition;
    bool hasPrev = false;
    Vec2 lastNotified{-1, -1};
    bool settingFromScrollbar = false;
    int scrollbarListener = 0;
    Scrollbar* listenedScrollbar = nullptr;
};

class Scrollbar : public Behaviour, public PointerHandler {
public:
    Node* handleRect = nullptr;
    float value = 0;  // 0 bottom .. 1 top
    float size = 0.2f;
    Event<float> onValueChanged;

    void SetValue(float v, bool notify = true);
    void SetSize(float s);
    void UpdateVisuals();

    unsigned Handled() const override { return Down | Drag; }
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;

private:
    float dragStartValue = 0;
    Vec2 dragStart;
};

}  // namespace engine
