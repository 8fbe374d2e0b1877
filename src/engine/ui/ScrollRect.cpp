/*
 * Moves a content node inside a view rectangle by drag, wheel, inertia or a normalised position,
 * and keeps a scrollbar in step with it. Both rectangles are measured in the view's local space by
 * UpdateBounds, and the other methods work from those two boxes, so it has to run before they are
 * read. Moves go through SetContentPosition, which shifts the content box along with the node, and
 * NotifyIfMoved then reports a changed position once. Update adds the motion that needs time: the
 * elastic pull, inertia and the speed sampled during a drag. The scrollbar turns handle drags into
 * values and feeds them back through a listener.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Geometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Turns the distance pulled past an edge into the smaller distance shown. The result keeps the
// sign and approaches viewSize without reaching it: a pull of 100 in a view of 100 gives (1 - 1 /
// 1.55) * 100, about 35.5.
float RubberDelta(float overStretching, float viewSize) {
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1 : 1);
}

// Steps a critically damped spring towards the target and keeps its speed in `velocity` between
// calls. From 0 to 10 at rest, with smoothTime 0.1 and dt 0.05, x is 1, exp about 0.368, and the
// step ends near 2.63 with a speed near 74.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime, x = omega * dt;
    const float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // A step that would land beyond the target stops on it with no speed left, which prevents
    // swinging around the edge.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = dt > 0 ? (output - target) / dt : 0;
    }
    return output;
}

}  // namespace

void ScrollRect::Awake() {
    ListenToScrollbar();
}

void ScrollRect::ListenToScrollbar() {
    // Update calls this every frame, so a scrollbar assigned after Awake is still picked up, and
    // the same one is not subscribed to twice.
    if (verticalScrollbar == listenedScrollbar) return;
    listenedScrollbar = verticalScrollbar;
    if (verticalScrollbar)
        scrollbarListener = verticalScrollbar->onValueChanged.AddListener([this](float v) {
            // Moving the content fires onValueChanged, whose listeners may write the scrollbar
            // again; the flag stops that from re-entering here.
            if (settingFromScrollbar) return;
            settingFromScrollbar = true;
            SetVerticalNormalizedPosition(v);
            settingFromScrollbar = false;
        });
}

void ScrollRect::OnDisable() {
    // With the flag cleared, OnDrag ignores the rest of a gesture that was under way, until a new
    // OnBeginDrag.
    dragging = false;
    velocity = {};
}

Vec2 ScrollRect::ToViewLocal(Vec2 screen) const {
    return GeometryOf(View()).world.Inverse().Apply(screen);
}

void ScrollRect::UpdateBounds() {
    const NodeGeometry view = GeometryOf(View());
    const Vec2 vmin = view.LocalMin();
    viewBounds = {vmin, vmin + view.size};
    if (!content) {
        // Equal boxes leave nothing hidden and nothing to correct, so callers need no special case
        // for missing content.
        contentBounds = viewBounds;
        return;
    }
    const Affine toView = view.world.Inverse();
    // The content is most often the view's child: its geometry follows from the view's at once.
    const NodeGeometry contentGeometry = content->Parent() == View() && View()->Parent() && !Canvas::On(content)
                                             ? ChildGeometry(view, content->Rect())
                                             : GeometryOf(content);
    const auto corners = contentGeometry.Corners();
    Vec2 mn = toView.Apply(corners[0]), mx = mn;
    // Taking the extremes of all four corners gives an upright box even when the content is
    // rotated or scaled against the view.
    for (const Vec2& c : corners) {
        const Vec2 p = toView.Apply(c);
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    // Content smaller than the view counts as view-sized, grown away from its pivot.
    const Vec2 pivot = content->Rect().pivot;
    for (int axis = 0; axis < 2; ++axis) {
        float& lo = axis == 0 ? mn.x : mn.y;
        float& hi = axis == 0 ? mx.x : mx.y;
        const float viewSize = axis == 0 ? view.size.x : view.size.y;
        // A view of 100 and content of 40 leave an excess of 60; with a pivot of 1 it all goes
        // below, so the content rests against the top.
        const float excess = viewSize - (hi - lo);
        if (excess > 0) {
            const float p = axis == 0 ? pivot.x : pivot.y;
            lo -= excess * p;
            hi += excess * (1 - p);
        }
    }
    contentBounds = {mn, mx};
}

// Gives the correction that closes the gap between content and view edge after a move by `delta`,
// or zero when there is none. With the view at 0..100 and the content at -150..50, maxOff is 50
// and the content must go up by 50. The small tolerances keep rounding noise from counting as a
// gap. Axes that may not scroll get no correction.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Vec2 mn = contentBounds.min + delta, mx = contentBounds.max + delta;
    if (horizontal) {
        const float maxOff = viewBounds.max.x - mx.x, minOff = viewBounds.min.x - mn.x;
        if (minOff < -0.001f)
            offset.x = minOff;
        else if (maxOff > 0.001f)
            offset.x = maxOff;
    }
    if (vertical) {
        const float maxOff = viewBounds.max.y - mx.y, minOff = viewBounds.min.y - mn.y;
        if (maxOff > 0.001f)
            offset.y = maxOff;
        else if (minOff < -0.001f)
            offset.y = minOff;
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vec2 position) {
    if (!content) return;
    Vec2& p = content->Rect().anchoredPosition;
    // A locked axis keeps its present coordinate, whatever the caller asked for.
    if (!horizontal) position.x = p.x;
    if (!vertical) position.y = p.y;
    if (position == p) return;
    const Vec2 delta = position - p;
    p = position;
    // Shifting the box here keeps it valid for later reads in the same frame without measuring
    // again. It takes one unit of anchoredPosition as one view unit.
    contentBounds.min += delta;
    contentBounds.max += delta;
}

Vec2 ScrollRect::ContentSize() {
    UpdateBounds();
    return content ? SizeOf(content) : Vec2{};
}

Vec2 ScrollRect::ViewportSize() {
    UpdateBounds();
    return viewBounds.Size();
}

// Content 300 tall at -150..150 in a view at 0..100 hides 200 and reads 150 / 200 = 0.75. The
// result is not clamped, so it leaves 0..1 while the content is pulled past an edge.
float ScrollRect::Normalized(int axis) {
    UpdateBounds();
    const float cmin = axis == 0 ? contentBounds.min.x : contentBounds.min.y;
    const float vmin = axis == 0 ? viewBounds.min.x : viewBounds.min.y;
    const float hidden =
        (axis == 0 ? contentBounds.Size().x - viewBounds.Size().x : contentBounds.Size().y - viewBounds.Size().y);
    if (std::fabs(hidden) < 0.001f) return vmin > cmin + 0.001f ? 1.0f : 0.0f;
    return (vmin - cmin) / hidden;
}

void ScrollRect::SetNormalized(int axis, float value) {
    if (!content) return;
    UpdateBounds();
    const float hidden =
        axis == 0 ? contentBounds.Size().x - viewBounds.Size().x : contentBounds.Size().y - viewBounds.Size().y;
    const float cmin = axis == 0 ? contentBounds.min.x : contentBounds.min.y;
    const float vmin = axis == 0 ? viewBounds.min.x : viewBounds.min.y;
    // The inverse of Normalized: 0.75 with 200 hidden puts the content's lower edge 150 below the
    // view's.
    const float target = vmin - value * hidden;
    const float delta = target - cmin;
    if (std::fabs(delta) < 0.0001f) return;
    Vec2 p = content->Rect().anchoredPosition;
    if (axis == 0)
        p.x += delta;
    else
        p.y += delta;
    // SetContentPosition would discard a move on a locked axis, so the axis is unlocked for this
    // one call and then restored.
    const bool h = horizontal, v = vertical;
    horizontal = horizontal || axis == 0;
    vertical = vertical || axis == 1;
    SetContentPosition(p);
    horizontal = h, vertical = v;
    NotifyIfMoved();
}

float ScrollRect::VerticalNormalizedPosition() {
    return Normalized(1);
}
void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetNormalized(1, value);
}
float ScrollRect::HorizontalNormalizedPosition() {
    return Normalized(0);
}
void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetNormalized(0, value);
}

void ScrollRect::OnBeginDrag(const PointerEventData& e) {
    if (!content) return;
    UpdateBounds();
    dragging = true;
    velocity = {};
    pointerStart = ToViewLocal(e.pressPosition);  // the content follows the finger from where it went down
    contentStart = content->Rect().anchoredPosition;
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    if (!dragging || !content) return;
    UpdateBounds();
    const Vec2 pointerDelta = ToViewLocal(e.position) - pointerStart;
    Vec2 position = contentStart + pointerDelta;
    // contentBounds describes the current place, so the correction is asked for the difference
    // between the wanted and the current position.
    const Vec2 offset = CalculateOffset(position - content->Rect().anchoredPosition);
    position += offset;
    // The position now sits exactly at the edge; Clamped stops there, while Elastic gives back the
    // damped part. Pulled 100 past the edge of a 100-unit view, the content shows 35.5 beyond it.
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds.Size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds.Size().y);
    }
    SetContentPosition(position);
    NotifyIfMoved();
}

void ScrollRect::OnEndDrag(const PointerEventData&) {
    // The velocity stays as sampled, so Update can carry the motion on.
    dragging = false;
}

void ScrollRect::OnScroll(const PointerEventData& e) {
    if (!content) return;
    UpdateBounds();
    velocity = {};
    Vec2 delta{0, -e.wheel * scrollSensitivity};
    // The wheel drives the horizontal axis only when vertical scrolling is off.
    if (!vertical) delta = {e.wheel * scrollSensitivity, 0};
    Vec2 position = content->Rect().anchoredPosition + delta;
    // The wheel never pulls past the edges.
    if (movementType != MovementType::Unrestricted)
        position += CalculateOffset(position - content->Rect().anchoredPosition);
    SetContentPosition(position);
    NotifyIfMoved();
}

void ScrollRect::Update() {
    ListenToScrollbar();
    if (!content) return;
    UpdateBounds();
    const float dt = Time::UnscaledDeltaTime();
    const Vec2 offset = CalculateOffset({});
    if (!dragging && dt > 0 && (offset != Vec2{} || velocity != Vec2{})) {
        Vec2 position = content->Rect().anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            float& pos = axis == 0 ? position.x : position.y;
            float& vel = axis == 0 ? velocity.x : velocity.y;
            const float off = axis == 0 ? offset.x : offset.y;
            // The elastic pull takes precedence over inertia on an axis that is past its edge; the
            // other axis is handled on its own.
            if (movementType == MovementType::Elastic && off != 0) {
                pos = SmoothDamp(pos, pos + off, vel, elasticity, dt);
                if (std::fabs(vel) < 1) vel = 0;
            } else if (inertia) {
                // decelerationRate is the share of speed left after one second: at 0.135, 1000
                // units per second become 135. The power makes this independent of the frame rate,
                // and the cut below 1 brings the motion to a real end.
                vel *= std::pow(decelerationRate, dt);
                if (std::fabs(vel) < 1) vel = 0;
                pos += vel * dt;
            } else {
                vel = 0;
            }
        }
        // The inertia step may cross the edge, so it is taken back and the speed on that axis
        // dropped.
        if (movementType == MovementType::Clamped) {
            const Vec2 clamp = CalculateOffset(position - content->Rect().anchoredPosition);
            position += clamp;
            if (clamp.x != 0) velocity.x = 0;
            if (clamp.y != 0) velocity.y = 0;
        }
        SetContentPosition(position);
    }
    const Vec2 now = content->Rect().anchoredPosition;
    if (dragging && inertia && dt > 0 && hasPrev) {
        const Vec2 newVelocity = (now - prevPosition) / dt;
        // Blends the measured speed in gradually, with a weight of 0.2 at dt 0.02, so a single
        // uneven frame does not decide the speed at release.
        velocity = velocity + (newVelocity - velocity) * std::min(1.0f, dt * 10);
    }
    prevPosition = now;
    hasPrev = true;
    UpdateScrollbar();
    NotifyIfMoved();
}

void ScrollRect::UpdateScrollbar() {
    if (!verticalScrollbar) return;
    const float viewH = viewBounds.Size().y, contentH = contentBounds.Size().y;
    const bool needed = contentH > viewH + 0.01f;
    if (verticalScrollbarVisibility == ScrollbarVisibility::AutoHide &&
        verticalScrollbar->GetNode()->ActiveSelf() != needed)
        verticalScrollbar->GetNode()->SetActive(needed);
    // A view of 100 over content of 400 gives a handle of 0.25; the floor of 0.05 keeps it large
    // enough to grab in long lists.
    if (contentH > 0) verticalScrollbar->SetSize(std::clamp(viewH / contentH, 0.05f, 1.0f));
    settingFromScrollbar = true;
    // The position is clamped because an elastic pull can exceed 0..1, and the change is not
    // announced, so it does not move the content in turn.
    verticalScrollbar->SetValue(std::clamp(Normalized(1), 0.0f, 1.0f), false);
    settingFromScrollbar = false;
}

void ScrollRect::NotifyIfMoved() {
    if (!content) return;
    const Vec2 now = content->Rect().anchoredPosition;
    if (now == lastNotified) return;
    // Stored before the event fires, so a listener that calls back in does not get the same
    // position reported again.
    lastNotified = now;
    onValueChanged.Invoke(NormalizedPosition());
}

// ---- Scrollbar --------------------------------------------------------------------------------

void Scrollbar::SetValue(float v, bool notify) {
    v = std::clamp(v, 0.0f, 1.0f);
    const bool changed = v != value;
    value = v;
    // Redrawn even for an unchanged value, while the event needs both a change and `notify`.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(value);
}

void Scrollbar::SetSize(float s) {
    size = std::clamp(s, 0.0f, 1.0f);
    UpdateVisuals();
}

// The handle slides over the part of the track it does not cover: value 0.5 and size 0.2 give
// anchors 0.4 to 0.6, value 1 gives 0.8 to 1. Zero offsets make it fill exactly that span.
void Scrollbar::UpdateVisuals() {
    if (!handleRect) return;
    RectTransform& r = handleRect->Rect();
    r.anchorMin = {0, value * (1 - size)};
    r.anchorMax = {1, value * (1 - size) + size};
    r.sizeDelta = {0, 0};
    r.anchoredPosition = {0, 0};
}

void Scrollbar::OnBeginDrag(const PointerEventData& e) {
    // Taken where the drag was recognised, not where the press began, so the handle does not jump
    // by the drag threshold.
    dragStart = e.position;
    dragStartValue = value;
}

void Scrollbar::OnDrag(const PointerEventData& e) {
    const NodeGeometry g = GeometryOf(GetNode());
    // The handle's free travel in screen pixels: height 200, scale 2 and size 0.2 give 320, so 80
    // pixels change the value by 0.25. A handle that fills the track has no travel and is left
    // alone.
    const float track = g.size.y * g.world.ScaleY() * (1 - size);
    if (track <= 0) return;
    SetValue(dragStartValue + (e.position.y - dragStart.y) / track);
}

}  // namespace engine
