// KeyboardNavigation; see KeyboardNavigation.h.
#include "engine/ui/KeyboardNavigation.h"

#include "engine/Node.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

KeyboardNavigation* current = nullptr;

bool IsControl(const Node* node) {
    return node->GetComponent<Button>() || node->GetComponent<PointerTrigger>() || node->GetComponent<InputField>();
}

// Own flags and the opacity groups above (as a selectable reads them).
bool Interactable(const Node* node) {
    if (auto* s = node->GetComponent<Selectable>(); s && !s->IsInteractable()) return false;
    if (auto* f = node->GetComponent<InputField>(); f && !f->interactable()) return false;
    for (const Node* n = node; n; n = n->Parent()) {
        if (auto* g = n->GetComponent<OpacityGroup>()) {
            if (!g->interactable || g->alpha <= 0.01f) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

bool Inside(Vec2 p, const RectF& r) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

Vec2 Centre(const RectF& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

bool IsUnder(const Node* node, const Node* ancestor) {
    for (const Node* n = node; n; n = n->Parent())
        if (n == ancestor) return true;
    return false;
}

void Collect(Node* node, const std::function<bool(Node*)>& readable, std::vector<Node*>& out) {
    if (!node->ActiveInHierarchy()) return;
    if (IsControl(node) || (readable && readable(node))) out.push_back(node);
    for (const auto& child : node->Children()) Collect(child.get(), readable, out);
}

}  // namespace

KeyboardNavigation::KeyboardNavigation(FrameLoop& l, UiSystem& u) : loop(l), ui(u) {
    current = this;
    phase = loop.AddPhaseHandler(FramePhase::Input, [this] { ProcessKeys(); });
    ui.overlay = [this](Renderer& r) { DrawRing(r); };
}

KeyboardNavigation::~KeyboardNavigation() {
    loop.RemovePhaseHandler(phase);
    ui.overlay = nullptr;
    if (current == this) current = nullptr;
}

KeyboardNavigation* KeyboardNavigation::Current() {
    return current;
}

// What covers the control's centre, when it is something other than the control's own scroll
// view and covers less than half of `view` (a strip the content can scroll clear of).
const Node* KeyboardNavigation::Cover(Node* node, const RectF& view) const {
    const std::vector<RaycastHit> hits = ui.Raycast(Centre(GeometryOf(node).Bounds()));
    if (hits.empty() || IsUnder(hits.front().node, node)) return nullptr;
    auto* scroll = node->GetComponentInParent<ScrollRect>();
    if (scroll && IsUnder(hits.front().node, scroll->GetNode())) return nullptr;
    // The strip: the outermost node over the centre that is wide but short of half the view's height.
    const Node* strip = nullptr;
    for (const Node* n = hits.front().node; n; n = n->Parent()) {
        const RectF b = GeometryOf(n).Bounds();
        if (b.height >= view.height / 2) break;
        if (b.width >= view.width / 2) strip = n;
    }
    return strip;
}

bool KeyboardNavigation::PartlyCovered(Node* node, const RectF& view) const {
    return Cover(node, view) != nullptr;
}

bool KeyboardNavigation::IsReachable(Node* node) const {
    const RectF bounds = GeometryOf(node).Bounds();
    if (bounds.width <= 0 || bounds.height <= 0) return false;
    const bool control = IsControl(node);
    if (control && !Interactable(node)) return false;
    // What the pointer would hit at the control's centre: the control itself (or something in it).
    auto reaches = [this, node](Vec2 at) {
        const std::vector<RaycastHit> hits = ui.Raycast(at);
        return !hits.empty() && IsUnder(hits.front().node, node);
    };
    const Vec2 centre = Centre(bounds);
    if (reaches(centre)) return true;
    if (control) {
        // Scrolled out of its scroll view: reachable when the scroll view is (it scrolls to it).
        auto* scroll = node->GetComponentInParent<ScrollRect>();
        if (!scroll) return false;
        // So is one under a strip over part of the scroll view (a banner): it scrolls clear of it.
        Node* view = scroll->viewport ? scroll->viewport : scroll->GetNode();
        const RectF viewBounds = GeometryOf(view).Bounds();
        if (Inside(centre, viewBounds) && !PartlyCovered(node, viewBounds)) return false;
        const std::vector<RaycastHit> hits = ui.Raycast(Centre(viewBounds));
        return !hits.empty() && IsUnder(hits.front().node, scroll->GetNode());
    }
    // A readable label (no ray-cast target of its own) counts when what is hit at its centre is its
    // own background (a sibling's or an ancestor's), not something over it.
    const std::vector<RaycastHit> hits = ui.Raycast(centre);
    return hits.empty() || IsUnder(node, hits.front().node->Parent());
}

std::vector<Node*> KeyboardNavigation::Reachable() const {
    std::vector<Node*> all;
    for (Canvas* canvas : ui.Canvases()) Collect(canvas->GetNode(), readable, all);
    std::vector<std::pair<RectF, Node*>> found;
    for (Node* n : all)
        if (IsReachable(n)) found.push_back({GeometryOf(n).Bounds(), n});
    // A wide window shows two columns (the list beside the thread): the left one first.
    const float width = static_cast<float>(Screen::Width()), height = static_cast<float>(Screen::Height());
    const bool columns = height > 0 && width / height >= 1.25f;
    const float split = width * 0.36f;
    auto column = [&](const RectF& r) { return columns && r.x + r.width <= split + 1 ? 0 : 1; };
    std::stable_sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
        const int ca = column(a.first), cb = column(b.first);
        if (ca != cb) return ca < cb;
        // Rows from the top (y grows upwards); controls whose middles are within a few pixels share a row.
        const float ya = a.first.y + a.first.height / 2, yb = b.first.y + b.first.height / 2;
        if (std::fabs(ya - yb) > 8) return ya > yb;
        return a.first.x < b.first.x;
    });
    std::vector<Node*> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

void KeyboardNavigation::Focus(Node* node) {
    if (node == focused.Get()) return;
    // A text field takes the typing while it has the focus, and lets go when the focus moves on.
    if (Node* old = focused.Get())
        if (auto* field = old->GetComponent<InputField>(); field && ui.Focused() == field) ui.SetFocus(nullptr);
    focused = node;
    if (node) {
        ScrollIntoView(node);
        if (auto* field = node->GetComponent<InputField>()) ui.SetFocus(field);
    }
    if (onFocusChanged) onFocusChanged(node);
}

void KeyboardNavigation::Move(int step) {
    const std::vector<Node*> order = Reachable();
    ringShown = true;
    if (order.empty()) {
        Focus(nullptr);
        return;
    }
    const int n = static_cast<int>(order.size());
    const auto at = std::find(order.begin(), order.end(), focused.Get());
    int index;
    if (at == order.end() && lastCentre) {
        // The focused control went away (a panel closed, the responses replaced the Reply button):
        // the focus goes on from the control nearest to where it was.
        float best = 0;
        index = 0;
        for (int i = 0; i < n; ++i) {
            const Vec2 c = Centre(GeometryOf(order[static_cast<size_t>(i)]).Bounds());
            const float d = (c.x - lastCentre->x) * (c.x - lastCentre->x) + (c.y - lastCentre->y) * (c.y - lastCentre->y);
            if (i == 0 || d < best) best = d, index = i;
        }
    } else if (at == order.end())
        index = step > 0 ? 0 : n - 1;
    else
        index = ((static_cast<int>(at - order.begin()) + step) % n + n) % n;
    Focus(order[static_cast<size_t>(index)]);
}

void KeyboardNavigation::Activate() {
    Node* node = focused.Get();
    if (!node || !IsReachable(node)) return;
    ringShown = true;
    if (activate && activate(node)) return;
    if (auto* button = node->GetComponent<Button>()) {
        if (button->IsInteractable()) button->onClick.Invoke();
        return;
    }
    if (auto* trigger = node->GetComponent<PointerTrigger>()) {
        trigger->onPointerDown.Invoke();
        trigger->onPointerUp.Invoke();
        trigger->onPointerClick.Invoke();
        return;
    }
    if (auto* field = node->GetComponent<InputField>()) ui.SetFocus(field);
}

void KeyboardNavigation::ScrollIntoView(Node* node) {
    auto* scroll = node->GetComponentInParent<ScrollRect>();
    if (!scroll || !scroll->content || !scroll->vertical) return;
    const RectF view = GeometryOf(scroll->viewport ? scroll->viewport : scroll->GetNode()).Bounds();
    const RectF content = GeometryOf(scroll->content).Bounds();
    const RectF r = GeometryOf(node).Bounds();
    const float travel = content.height - view.height;
    if (travel <= 1) return;
    // Out of the view, or under a strip over it: the control comes to the middle of the view, clear
    // of banners and bars at its edges.
    const bool inside = r.y >= view.y && r.y + r.height <= view.y + view.height;
    if (inside && !Cover(node, view)) return;
    const float up = (view.y + view.height / 2) - (r.y + r.height / 2);  // how far the content moves up
    // The content moves up as the normalised position falls (0 = its bottom at the bottom).
    const float p = scroll->VerticalNormalizedPosition() - up / travel;
    scroll->StopMovement();
    scroll->SetVerticalNormalizedPosition(std::clamp(p, 0.0f, 1.0f));
}

void KeyboardNavigation::ProcessKeys() {
    const Input& input = Input::Instance();
    if (input.PointerWentDown()) ringShown = false;
    Node* node = focused.Get();
    if (node) lastCentre = Centre(GeometryOf(node).Bounds());
    if (node && !IsReachable(node)) {
        focused.Reset();
        if (onFocusChanged) onFocusChanged(nullptr);
    }
    const bool typing = ui.Focused() && dynamic_cast<InputField*>(ui.Focused()) != nullptr;
    if (input.KeyPressed(Key::BackTab) || input.KeyPressed(Key::Up) || (!typing && input.KeyPressed(Key::Left)))
        Move(-1);
    else if (input.KeyPressed(Key::Tab) || input.KeyPressed(Key::Down) || (!typing && input.KeyPressed(Key::Right)))
        Move(1);
    else if ((input.KeyPressed(Key::Return) || (!typing && input.KeyPressed(Key::Space))) && focused.Get() &&
             !(typing && ui.Focused() == dynamic_cast<PointerHandler*>(focused->GetComponent<InputField>())))
        Activate();
}

void KeyboardNavigation::DrawRing(Renderer& r) const {
    Node* node = focused.Get();
    if (!ringShown || !node || !node->ActiveInHierarchy()) return;
    const RectF b = GeometryOf(node).Bounds();
    auto frame = [&r](RectF o, float w, Color c) {
        r.FillRect({o.x, o.y, o.width, w}, c);
        r.FillRect({o.x, o.y + o.height - w, o.width, w}, c);
        r.FillRect({o.x, o.y + w, w, o.height - 2 * w}, c);
        r.FillRect({o.x + o.width - w, o.y + w, w, o.height - 2 * w}, c);
    };
    const float w = ringWidth, inner = std::max(1.0f, ringWidth / 2);
    RectF outer{b.x - w - inner, b.y - w - inner, b.width + 2 * (w + inner), b.height + 2 * (w + inner)};
    // A control at the edge of the screen (a list row) keeps its whole ring on the screen.
    const float right = std::min(outer.x + outer.width, static_cast<float>(Screen::Width()));
    const float top = std::min(outer.y + outer.height, static_cast<float>(Screen::Height()));
    outer.x = std::max(outer.x, 0.0f), outer.y = std::max(outer.y, 0.0f);
    outer.width = right - outer.x, outer.height = top - outer.y;
    if (outer.width <= 3 * w || outer.height <= 3 * w) return;
    frame(outer, w, ringColor);
    frame({outer.x + w, outer.y + w, outer.width - 2 * w, outer.height - 2 * w}, inner, ringInner);
}

}  // namespace engine
