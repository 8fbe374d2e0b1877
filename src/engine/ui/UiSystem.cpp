/*
 * Drives the scene's UI through three phases of the frame loop: input, layout and render. Each
 * phase starts from the enabled canvases found in the active scene tree, sorted by sortOrder.
 * Drawing and raycasting walk the nodes in the same order, so the last hit is the one drawn on
 * top. A press picks its handlers once, and later moves and the release go to those. Layout
 * fingerprints each canvas and skips the ones that have settled.
 */
#include "engine/ui/UiSystem.h"

#include "engine/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/internal/LayoutWrites.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

UiSystem* current = nullptr;

// PointerHandler is a separate base beside Behaviour, so the cast goes across the object and
// yields null for components that take no pointer events.
PointerHandler* AsHandler(Behaviour* b) {
    return b ? dynamic_cast<PointerHandler*>(b) : nullptr;
}

// The nearest enabled component at or above `node` that takes `kind` events.
Behaviour* FindHandler(Node* node, unsigned kind) {
    for (Node* n = node; n; n = n->Parent())
        for (const auto& c : n->Components()) {
            auto* handler = dynamic_cast<PointerHandler*>(c.get());
            // Each kind of event is looked up separately. For a button inside a scroll view, Down
            // stops at the button while Drag, which the button does not handle, climbs on to the
            // scroll view.
            if (handler && c->IsActiveAndEnabled() && (handler->Handled() & kind)) return c.get();
        }
    return nullptr;
}

// Walks parents before children, giving tree order. A disabled canvas does not end the search, so
// enabled ones below it are still found.
void CollectCanvases(Node* node, std::vector<Canvas*>& out) {
    if (!node->ActiveSelf()) return;
    if (auto* canvas = node->GetComponent<Canvas>(); canvas && canvas->Enabled()) {
        out.push_back(canvas);
        return;  // nested canvases draw as part of their parent
    }
    for (const auto& child : node->Children()) CollectCanvases(child.get(), out);
}

// Sizes are passed down, but the sources run children first, so a parent that sums up its children
// reads results from this same pass.
void Calculate(Node* node, int axis, Vec2 parentSize, float scale) {
    const Canvas* canvas = Canvas::On(node);
    const Vec2 size = canvas ? canvas->Size() : RectSize(node->Rect(), parentSize);
    for (Node* child : node->ActiveChildren()) Calculate(child, axis, size, scale);
    for (const auto& c : node->Components())
        if (auto* source = dynamic_cast<LayoutSource*>(c.get()); source && c->Enabled())
            source->CalculateLayout(axis, size, scale);
}

// Runs parents before children, so each node is laid out within a size already settled above it.
// On a node, controllers of its own size go first and those that arrange its children second,
// because the arrangement depends on that size.
void Apply(Node* node, int axis) {
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : node->Components())
            if (auto* controller = dynamic_cast<LayoutController*>(c.get());
                controller && c->Enabled() && controller->ControlsSelf() == (pass == 0))
                controller->SetLayout(axis);
    for (Node* child : node->ActiveChildren()) Apply(child, axis);
}

// The fingerprint of what the layout pass reads under a canvas: the tree of active nodes (and the
// active flags of their children), every rectangle transform, the components with their enabled
// flags, the canvases' sizes and scales. `changed` is set when a layout component reports that one
// of its own settings changed.
struct Fingerprint {
    uint64_t value = 1469598103934665603ull;
    bool changed = false;

    // The running value enters every step, so order counts: the same nodes in another order give
    // another fingerprint.
    void Add(uint64_t v) {
        value ^= v + 0x9e3779b97f4a7c15ull + (value << 6) + (value >> 2);
        value *= 1099511628211ull;
    }
    void Add(const void* p) { Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
    // Hashes the exact bits, so even the smallest change to a float counts as a change.
    void Add(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Add(static_cast<uint64_t>(bits));
    }
    void Add(Vec2 v) { Add(v.x), Add(v.y); }
};

void FingerprintNode(const Node* node, Fingerprint& f) {
    f.Add(static_cast<const void*>(node));
    const RectTransform& r = node->Rect();
    f.Add(r.anchorMin), f.Add(r.anchorMax), f.Add(r.pivot), f.Add(r.anchoredPosition), f.Add(r.sizeDelta);
    f.Add(r.scale), f.Add(r.rotation);
    if (const Canvas* canvas = Canvas::On(node)) f.Add(canvas->Size()), f.Add(canvas->ScaleFactor());
    for (const auto& c : node->Components()) {
        f.Add(static_cast<const void*>(c.get()));
        // Two flags share one number: enabled is bit 0, destroyed is bit 1.
        f.Add(static_cast<uint64_t>(c->Enabled()) | static_cast<uint64_t>(c->IsDestroyed()) << 1);
        // `|=` still makes the call when `changed` is already true. This matters because a source
        // may compare with what it saw at its last call, as TextLabel does, and a skipped call
        // would leave that record out of date.
        if (auto* source = dynamic_cast<LayoutSource*>(c.get())) f.changed |= source->SourceInputsChanged();
        if (auto* controller = dynamic_cast<LayoutController*>(c.get()))
            f.changed |= controller->ControllerInputsChanged();
    }
    // The children, their order and active flags, by their version; then the active ones.
    f.Add(static_cast<uint64_t>(node->ChildCount()));
    f.Add(node->ChildrenVersion());
    for (Node* child : node->ActiveChildren()) FingerprintNode(child, f);
}

void DrawNode(Node* node, const NodeGeometry& g, float alpha, UiDrawContext& ctx) {
    if (auto* group = node->GetComponent<OpacityGroup>(); group && group->Enabled())
        alpha = (group->ignoreParentGroups ? 1.0f : alpha) * group->alpha;
    // This ends the whole subtree, including groups below that ignore their parents.
    if (alpha <= 0.001f) return;
    bool masked = false;
    for (const auto& c : node->Components()) {
        if (!c->Enabled()) continue;
        if (auto* graphic = dynamic_cast<Graphic*>(c.get()))
            graphic->Draw(ctx, g, alpha);
        else if (dynamic_cast<RectMask*>(c.get()))
            masked = true;
    }
    // The node's own graphics are drawn by now, so its mask clips only the children.
    if (masked) {
        ctx.renderer->PushClip(g.Bounds());
        if (ctx.renderer->Clip().width <= 0 || ctx.renderer->Clip().height <= 0) {
            // Every pushed clip must be popped on each way out, or the siblings drawn next would
            // be clipped too.
            ctx.renderer->PopClip();
            return;
        }
    }
    for (Node* child : node->ActiveChildren()) DrawNode(child, ChildGeometry(g, child->Rect()), alpha, ctx);
    if (masked) ctx.renderer->PopClip();
}

// Collects hits in drawing order, parents before children. Opacity plays no part: a fully faded
// group still catches the pointer unless blocksRaycasts is off, which removes the node and all
// below it.
void RaycastNode(Node* node, const NodeGeometry& g, Vec2 p, std::vector<RaycastHit>& hits) {
    bool masked = false;
    for (const auto& c : node->Components()) {
        if (!c->Enabled()) continue;
        if (auto* group = dynamic_cast<OpacityGroup*>(c.get()); group && !group->blocksRaycasts) return;
        if (dynamic_cast<RectMask*>(c.get())) masked = true;
    }
    const bool inside = g.Contains(p);
    for (const auto& c : node->Components())
        if (auto* graphic = dynamic_cast<Graphic*>(c.get());
            graphic && c->Enabled() && graphic->raycastTarget && inside)
            hits.push_back({graphic, node});
    // Without a mask, children may stick out of their parent's rectangle and still be hit there.
    if (masked && !inside) return;
    for (Node* child : node->ActiveChildren()) RaycastNode(child, ChildGeometry(g, child->Rect()), p, hits);
}

}  // namespace

UiSystem* UiSystem::Current() {
    return current;
}

UiSystem::UiSystem(FrameLoop& l) : loop(l) {
    // The system constructed last becomes the current one; the destructor clears the pointer only
    // if it still refers to itself.
    current = this;
    phases.push_back(loop.AddPhaseHandler(FramePhase::Input, [this] { ProcessInput(); }));
    phases.push_back(loop.AddPhaseHandler(FramePhase::Layout, [this] { Layout(); }));
    phases.push_back(loop.AddPhaseHandler(FramePhase::Render, [this] { Draw(); }));
}

UiSystem::~UiSystem() {
    // The handlers capture `this`, so they must be gone before the object is.
    for (auto id : phases) loop.RemovePhaseHandler(id);
    if (current == this) current = nullptr;
}

std::vector<Canvas*> UiSystem::Canvases() const {
    std::vector<Canvas*> out;
    CollectCanvases(loop.GetScene().Root(), out);
    // A stable sort keeps tree order among canvases with equal sortOrder, so their stacking does
    // not change from frame to frame.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

void UiSystem::LayoutNow(Node* node) {
    if (!node || !node->ActiveInHierarchy()) return;
    const Canvas* canvas = node->GetComponent<Canvas>();
    if (canvas) {
        const Vec2 size = canvas->Size();
        // Written through SetLayoutValue so that a resized canvas counts as a change in Layout.
        internal::SetLayoutValue(node->Rect().sizeDelta.x, size.x);
        internal::SetLayoutValue(node->Rect().sizeDelta.y, size.y);
    }
    const float scale = canvas ? canvas->ScaleFactor() : GeometryOf(node).world.ScaleX();
    const Vec2 parentSize = node->Parent() ? SizeOf(node->Parent()) : Vec2{};
    // The width is calculated and applied completely before the height, because heights can depend
    // on it: a wrapped label needs its final width to know how many lines it takes.
    for (int axis = 0; axis < 2; ++axis) {
        Calculate(node, axis, parentSize, scale);
        Apply(node, axis);
    }
}

void UiSystem::Layout() {
    const std::vector<Canvas*> canvases = Canvases();
    for (Canvas* canvas : canvases) {
        Node* node = canvas->GetNode();
        Fingerprint before;
        FingerprintNode(node, before);
        CanvasLayoutState& state = layoutStates[canvas];
        // Layout is a function of what the fingerprint covers: when the last pass found the canvas
        // already laid out and nothing changed since, this pass would change nothing either.
        if (state.settled && !before.changed && before.value == state.fingerprint) {
            ++layoutSkips;
            continue;
        }
        const uint64_t changesBefore = internal::LayoutChangeCount();
        LayoutNow(node);
        ++layoutRuns;
        // The pass writes only through SetLayoutValue: when no write changed a value, the canvas is
        // as the fingerprint found it.
        state.fingerprint = before.value;
        // A pass that wrote something has to be followed by another. After an edit, one frame runs
        // and writes, the next runs and writes nothing, which settles the canvas, and the third
        // skips it.
        state.settled = internal::LayoutChangeCount() == changesBefore;
    }
    // Forget canvases that are gone (their addresses may be reused).
    if (layoutStates.size() > canvases.size())
        std::erase_if(layoutStates, [&](const auto& entry) {
            return std::find(canvases.begin(), canvases.end(), entry.first) == canvases.end();
        });
}

void UiSystem::Draw() {
    if (!renderer || !drawEnabled) return;
    renderer->Begin(clearColor);
    for (Canvas* canvas : Canvases()) {
        UiDrawContext ctx{renderer, canvas->ScaleFactor()};
        DrawNode(canvas->GetNode(), canvas->RootGeometry(), 1.0f, ctx);
    }
    // Runs after the last canvas, so it appears above the UI.
    if (overlay) overlay(*renderer);
}

std::vector<RaycastHit> UiSystem::Raycast(Vec2 p) const {
    std::vector<RaycastHit> hits;
    for (Canvas* canvas : Canvases()) RaycastNode(canvas->GetNode(), canvas->RootGeometry(), p, hits);
    // Puts the topmost hit first, which is why callers look only at front().
    std::reverse(hits.begin(), hits.end());
    return hits;
}

PointerHandler* UiSystem::Focused() const {
    return AsHandler(focused.Get());
}

void UiSystem::SetFocus(PointerHandler* handler) {
    Behaviour* b = handler ? dynamic_cast<Behaviour*>(handler) : nullptr;
    // Focusing the same handler again sends neither OnBlur nor OnFocus.
    if (b == focused.Get()) return;
    if (PointerHandler* old = AsHandler(focused.Get())) old->OnBlur();
    // Assigned between the two calls: Focused() still gives the old handler during OnBlur and
    // already the new one during OnFocus.
    focused = b;
    if (handler) handler->OnFocus();
}

void UiSystem::ProcessInput() {
    Input& input = Input::Instance();
    input.NewFrame();
    // Replays the actions in order, so a press and release within one frame still produce both
    // events.
    for (const PointerAction& a : input.PointerActions()) {
        switch (a.kind) {
            case PointerAction::Kind::Down:
                PointerDown(a.position);
                break;
            case PointerAction::Kind::Move:
                PointerMove(a.position);
                break;
            case PointerAction::Kind::Up:
                PointerUp(a.position);
                break;
        }
    }
    if (input.WheelDelta() != 0) Scroll(input.PointerPosition(), input.WheelDelta());
    if (PointerHandler* f = Focused()) {
        auto* b = focused.Get();
        // A focused component that was disabled or deactivated loses the focus instead of
        // receiving keys.
        if (b && b->IsActiveAndEnabled())
            f->OnKeyboard(input);
        else
            SetFocus(nullptr);
    }
}

void UiSystem::PointerDown(Vec2 p) {
    const auto hits = Raycast(p);
    Node* top = hits.empty() ? nullptr : hits.front().node;
    pressHandler = FindHandler(top, PointerHandler::Down);
    clickHandler = FindHandler(top, PointerHandler::Click);
    dragHandler = FindHandler(top, PointerHandler::Drag);
    // Pressing where nothing takes focus passes null, which clears the current focus.
    SetFocus(AsHandler(FindHandler(top, PointerHandler::Focus)));
    pressed = true;
    eligibleForClick = true;
    // Resets the event data, including the dragging flag of the previous gesture.
    pointer = {};
    pointer.position = pointer.pressPosition = lastPosition = p;
    if (PointerHandler* h = AsHandler(pressHandler.Get())) h->OnPointerDown(pointer);
}

void UiSystem::PointerMove(Vec2 p) {
    pointer.delta = p - lastPosition;
    pointer.position = p;
    lastPosition = p;
    // Without a press, a move only keeps the position current for the next delta.
    if (!pressed) return;
    PointerHandler* drag = AsHandler(dragHandler.Get());
    // Measured in a straight line from the press, so small jitter does not add up to a drag.
    if (!pointer.dragging && drag && (p - pointer.pressPosition).Length() > dragThreshold) {
        pointer.dragging = true;
        // Once a drag has begun the gesture can no longer click, even if the pointer returns to
        // its start.
        eligibleForClick = false;
        drag->OnBeginDrag(pointer);
    }
    // The move that starts a drag also delivers its first OnDrag, so the distance covered so far
    // shows at once.
    if (pointer.dragging && drag) drag->OnDrag(pointer);
}

void UiSystem::PointerUp(Vec2 p) {
    // A release at a new place is first handled as a move. The drag thus gets its final position,
    // and a drag can even begin here and cancel the click.
    if (p != lastPosition) PointerMove(p);
    pointer.position = p;
    pointer.delta = {};
    // Sent while pointer.dragging still holds, because Button reads it to tell a tap from a drag.
    if (PointerHandler* h = AsHandler(pressHandler.Get())) h->OnPointerUp(pointer);
    if (eligibleForClick && clickHandler.Get()) {
        const auto hits = Raycast(p);
        Behaviour* under = FindHandler(hits.empty() ? nullptr : hits.front().node, PointerHandler::Click);
        // A click needs press and release to find the same component; the raycast is repeated
        // because the UI may have moved in between.
        if (under == clickHandler.Get())
            if (PointerHandler* h = AsHandler(under)) h->OnPointerClick(pointer);
    }
    if (pointer.dragging)
        if (PointerHandler* d = AsHandler(dragHandler.Get())) d->OnEndDrag(pointer);
    // Cleared last, since the calls above still depend on this state.
    pressed = false;
    pointer.dragging = false;
    pressHandler.Reset();
    clickHandler.Reset();
    dragHandler.Reset();
}

// Finds its target under the pointer each time and uses its own event data, so the wheel does not
// disturb a press in progress.
void UiSystem::Scroll(Vec2 p, float lines) {
    const auto hits = Raycast(p);
    Behaviour* target = FindHandler(hits.empty() ? nullptr : hits.front().node, PointerHandler::Scroll);
    if (PointerHandler* h = AsHandler(target)) {
        PointerEventData e;
        e.position = p;
        e.wheel = lines;
        h->OnScroll(e);
    }
}

}  // namespace engine
