// Where UI rectangles are on screen: the affine transform of each node's rectangle, computed from
// the rectangle transforms down from its canvas, and the world corners and bounds callers use
// (screen pixels, y up from the bottom edge).
//
// A node's own rectangle, in its local space, spans (-pivot * size) to ((1 - pivot) * size).
// Nodes that are not under a Canvas are laid out as if their parent were a canvas of their own
// size (their geometry is then only meaningful relative to one another).
#pragma once

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/render/Geometry.h"

#include <array>

namespace engine {

// x' = a x + c y + tx,  y' = b x + d y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // The inverse (identity when singular).
    Affine Inverse() const;
    // The length of the transformed x axis (the scale along x, rotation ignored).
    float ScaleX() const;
    float ScaleY() const;
    // The rotation of the x axis in degrees, counter-clockwise.
    float Degrees() const;
    static Affine Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine Scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Affine Rotation(float degrees);
};

struct NodeGeometry {
    Affine world;  // local -> screen
    Vec2 size;     // the rectangle's size in its own units
    Vec2 pivot;

    Vec2 LocalMin() const { return {-pivot.x * size.x, -pivot.y * size.y}; }
    // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec2, 4> Corners() const;
    // The screen-aligned bounds of the corners.
    RectF Bounds() const;
    // True when the screen point falls inside the (possibly rotated) rectangle.
    bool Contains(Vec2 screenPoint) const;
    // A local rectangle (in this node's units) mapped to screen bounds.
    RectF ToScreen(const RectF& local) const;
};

// The size of a node's rectangle inside a parent of `parentSize`.
Vec2 RectSize(const RectTransform& rect, Vec2 parentSize);
// A child's geometry from its parent's.
NodeGeometry ChildGeometry(const NodeGeometry& parent, const RectTransform& child);
// The geometry of any node (walks up to its canvas).
NodeGeometry GeometryOf(const Node* node);
// GeometryOf for many nodes in one pass (a culling pass over a long list): siblings share their
// parent's geometry, computed once instead of walking up to the canvas for each of them. The
// results are exactly GeometryOf's. Valid while no rectangle above the nodes changes: use one for a
// single pass and drop it.
class SiblingGeometry {
public:
    NodeGeometry Of(const Node* node);

private:
    const Node* parent = nullptr;
    NodeGeometry parentGeometry;
};
// Screen corners: bottom-left, top-left, top-right, bottom-right.
std::array<Vec2, 4> GetWorldCorners(const Node* node);
RectF WorldRect(const Node* node);
// The node's size inside its parent (layout units).
Vec2 SizeOf(const Node* node);

// Sets the rectangle's size along one axis (0 = x, 1 = y) to `value`, whatever its anchors.
void SetSizeAlongAxis(Node* node, int axis, float value);

}  // namespace engine
