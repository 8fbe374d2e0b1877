/*
 * Works out where a node's rectangle lands on screen by composing affine transforms. GeometryOf
 * climbs the parents until it meets a canvas or a node without a grandparent, then ChildGeometry
 * applies each rectangle on the way back down. Corners, bounds and hit tests are all read from the
 * resulting world matrix, size and pivot. Nothing is cached between calls except inside a
 * SiblingGeometry, which keeps one parent's result.
 */
#include "engine/ui/Geometry.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/internal/LayoutWrites.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;
}

// Inverts the 2x2 part by its determinant, then sends the translation through that inverse and
// negates it. A determinant near zero (a scale of 0 on some axis) returns the identity instead of
// dividing by it.
Affine Affine::Inverse() const {
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return {};
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

float Affine::ScaleX() const {
    return std::sqrt(a * a + b * b);
}
float Affine::ScaleY() const {
    return std::sqrt(c * c + d * d);
}
float Affine::Degrees() const {
    return std::atan2(b, a) * 180.0f / kPi;
}

Affine Affine::Rotation(float degrees) {
    const float r = degrees * kPi / 180.0f, cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

std::array<Vec2, 4> NodeGeometry::Corners() const {
    const Vec2 m = LocalMin();
    return {world.Apply(m), world.Apply({m.x, m.y + size.y}), world.Apply({m.x + size.x, m.y + size.y}),
            world.Apply({m.x + size.x, m.y})};
}

RectF NodeGeometry::Bounds() const {
    const auto c = Corners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec2& p : c)
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Tests in local space, so rotation and scale need no special handling. The left and bottom edges
// count as inside and the right and top edges do not, so a zero-sized rectangle contains nothing.
bool NodeGeometry::Contains(Vec2 p) const {
    const Vec2 local = world.Inverse().Apply(p);
    const Vec2 m = LocalMin();
    return local.x >= m.x && local.x < m.x + size.x && local.y >= m.y && local.y < m.y + size.y;
}

// All four corners are mapped because under rotation any of them can become the extreme one.
RectF NodeGeometry::ToScreen(const RectF& r) const {
    const Vec2 p0 = world.Apply({r.x, r.y}), p1 = world.Apply({r.XMax(), r.YMax()});
    const Vec2 p2 = world.Apply({r.x, r.YMax()}), p3 = world.Apply({r.XMax(), r.y});
    const float x0 = std::min({p0.x, p1.x, p2.x, p3.x}), x1 = std::max({p0.x, p1.x, p2.x, p3.x});
    const float y0 = std::min({p0.y, p1.y, p2.y, p3.y}), y1 = std::max({p0.y, p1.y, p2.y, p3.y});
    return {x0, y0, x1 - x0, y1 - y0};
}

// The anchors' span of the parent plus sizeDelta: anchors 0 to 1 in a parent 1080 wide with a
// sizeDelta of -40 give 1040. Equal anchors leave just sizeDelta.
Vec2 RectSize(const RectTransform& rect, Vec2 parentSize) {
    return {(rect.anchorMax.x - rect.anchorMin.x) * parentSize.x + rect.sizeDelta.x,
            (rect.anchorMax.y - rect.anchorMin.y) * parentSize.y + rect.sizeDelta.y};
}

NodeGeometry ChildGeometry(const NodeGeometry& parent, const RectTransform& r) {
    const Vec2 pmin = parent.LocalMin();
    const Vec2 amin{pmin.x + r.anchorMin.x * parent.size.x, pmin.y + r.anchorMin.y * parent.size.y};
    const Vec2 amax{pmin.x + r.anchorMax.x * parent.size.x, pmin.y + r.anchorMax.y * parent.size.y};
    NodeGeometry g;
    g.size = RectSize(r, parent.size);
    g.pivot = r.pivot;
    // The child's pivot picks the point between the two anchors. With a parent 200 wide and pivot
    // 0.5, anchors 0 to 1, child pivot 0.5 and anchoredPosition 10, x is -100 + 200 * 0.5 + 10 =
    // 10.
    const Vec2 pivotPos{amin.x + (amax.x - amin.x) * r.pivot.x + r.anchoredPosition.x,
                        amin.y + (amax.y - amin.y) * r.pivot.y + r.anchoredPosition.y};
    // Points are scaled first, then rotated, then moved. The local origin is the pivot, so scale
    // and rotation both act around it; another order would skew or displace the child.
    Affine local = Affine::Translation(pivotPos);
    if (r.rotation != 0) local = local * Affine::Rotation(r.rotation);
    if (r.scale.x != 1 || r.scale.y != 1) local = local * Affine::Scaling(r.scale);
    g.world = parent.world * local;
    return g;
}

NodeGeometry GeometryOf(const Node* node) {
    if (!node) return {};
    if (const Canvas* canvas = Canvas::On(node)) return canvas->RootGeometry();
    if (!node->Parent() || !node->Parent()->Parent()) {
        // Not under a canvas: a stand-alone rectangle with its pivot at the origin.
        NodeGeometry parent;
        parent.size = node->Rect().sizeDelta;
        parent.pivot = node->Rect().pivot;
        NodeGeometry g;
        g.size = node->Rect().sizeDelta;
        g.pivot = node->Rect().pivot;
        Affine local;
        if (node->Rect().rotation != 0) local = local * Affine::Rotation(node->Rect().rotation);
        local = local * Affine::Scaling(node->Rect().scale);
        g.world = local;
        return g;
    }
    return ChildGeometry(GeometryOf(node->Parent()), node->Rect());
}

NodeGeometry SiblingGeometry::Of(const Node* node) {
    // The same cases as GeometryOf: a canvas or a node without a grandparent is not a plain child.
    if (!node || Canvas::On(node) || !node->Parent() || !node->Parent()->Parent()) return GeometryOf(node);
    // The checks above ensure that the node has a parent, so the initial null never matches and
    // the first plain child fills the cache. Nodes grouped by parent get the most from it.
    if (node->Parent() != parent) {
        parent = node->Parent();
        parentGeometry = GeometryOf(parent);
    }
    return ChildGeometry(parentGeometry, node->Rect());
}

std::array<Vec2, 4> GetWorldCorners(const Node* node) {
    return GeometryOf(node).Corners();
}
RectF WorldRect(const Node* node) {
    return GeometryOf(node).Bounds();
}
Vec2 SizeOf(const Node* node) {
    return GeometryOf(node).size;
}

// Solves RectSize for sizeDelta: a value of 100 with anchors 0 to 1 in a parent 300 wide stores
// -200. Without a parent its size counts as zero, so the value is stored as it is.
void SetSizeAlongAxis(Node* node, int axis, float value) {
    RectTransform& r = node->Rect();
    const Vec2 parentSize = node->Parent() ? SizeOf(node->Parent()) : Vec2{};
    if (axis == 0)
        internal::SetLayoutValue(r.sizeDelta.x, value - (r.anchorMax.x - r.anchorMin.x) * parentSize.x);
    else
        internal::SetLayoutValue(r.sizeDelta.y, value - (r.anchorMax.y - r.anchorMin.y) * parentSize.y);
}

}  // namespace engine
