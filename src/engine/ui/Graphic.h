// The drawable UI components' base (images, text labels), the opacity group, the rectangular mask
// and the layout element, and the interfaces the layout pass talks to.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/ui/Geometry.h"

#include <array>
#include <cstddef>

namespace engine {

class Renderer;

struct UiDrawContext {
    Renderer* renderer = nullptr;
    float canvasScale = 1;  // screen pixels per reference pixel of the canvas being drawn
};

// Something drawn in the node's rectangle. `color` tints it (alpha fades it); `raycastTarget`
// makes it catch the pointer. Selectables tint it further through `stateTint`.
class Graphic : public Behaviour {
public:
    Graphic() { AddComponentKind(componentkind::Graphic); }
    Color color = Color::White();
    bool raycastTarget = true;
    Color stateTint = Color::White();

    // Draws at `geometry` with the opacity of the groups above multiplied into `alpha`.
    virtual void Draw(UiDrawContext& context, const NodeGeometry& geometry, float alpha) = 0;
    // The colour actually drawn (colour x state tint, alpha x `alpha`).
    Color DrawColor(float alpha) const;
};

// Multiplies the opacity of everything below it; `interactable` false makes the selectables below
// non-interactable; `blocksRaycasts` false lets the pointer through everything below.
class OpacityGroup : public Behaviour {
public:
    OpacityGroup() { AddComponentKind(componentkind::OpacityGroup); }
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

// Clips the drawing of its children (and their hits) to its rectangle (its screen bounds).
class RectMask : public Behaviour {};

// Size wishes a component has for the layout groups (0 = x, 1 = y). Calculate runs bottom-up
// before the parent reads the sizes; `ownSize` is the node's current size, `pixelScale` the
// canvas's scale factor.
class LayoutSource {
public:
    virtual ~LayoutSource() = default;
    virtual void CalculateLayout(int axis, Vec2 ownSize, float pixelScale) {
        (void)axis, (void)ownSize, (void)pixelScale;
    }
    virtual float MinSize(int axis) const = 0;
    virtual float PreferredSize(int axis) const = 0;
    virtual float FlexibleSize(int axis) const = 0;
    // Higher priority wins per value (a layout element's set values override the others).
    virtual int LayoutPriority() const { return 0; }
    // True when a value the layout reads from this component changed since the last call (the
    // first call answers true). The layout pass skips a canvas in which nothing changed; sources
    // that cannot tell keep the default, which lays their canvas out every frame.
    virtual bool SourceInputsChanged() { return true; }
};

// Components that set sizes and positions: groups (their children) and fitters (their own node).
class LayoutController {
public:
    virtual ~LayoutController() = default;
    // Runs top-down after the sizes were calculated.
    virtual void SetLayout(int axis) = 0;
    // Fitters (self) run before groups (children) on the same node.
    virtual bool ControlsSelf() const { return false; }
    // As LayoutSource::SourceInputsChanged, for the values the controller reads.
    virtual bool ControllerInputsChanged() { return true; }
};

// Explicit sizes for the layout: values below 0 are unset. `ignoreLayout` takes the node out of its
// parent group's layout.
class LayoutElement : public Behaviour, public LayoutSource {
public:
    LayoutElement() { AddComponentKind(componentkind::LayoutElement); }
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;

    float MinSize(int axis) const override { return axis == 0 ? minWidth : minHeight; }
    float PreferredSize(int axis) const override { return axis == 0 ? preferredWidth : preferredHeight; }
    float FlexibleSize(int axis) const override { return axis == 0 ? flexibleWidth : flexibleHeight; }
    int LayoutPriority() const override { return 1; }
    bool SourceInputsChanged() override;

private:
    std::array<float, 7> seenInputs{};
    bool inputsSeen = false;
};

// Stores `now` in `seen` and says whether it differed (always true the first time): the change
// check behind SourceInputsChanged / ControllerInputsChanged.
template <size_t N>
bool RememberInputs(std::array<float, N>& seen, bool& known, const std::array<float, N>& now) {
    const bool changed = !known || seen != now;
    seen = now;
    known = true;
    return changed;
}

template <>
struct ComponentKindOf<Graphic> {
    static constexpr uint32_t value = componentkind::Graphic;
};
template <>
struct ComponentKindOf<OpacityGroup> {
    static constexpr uint32_t value = componentkind::OpacityGroup;
};
template <>
struct ComponentKindOf<LayoutElement> {
    static constexpr uint32_t value = componentkind::LayoutElement;
};

struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};
// The merged sizes of a node's layout sources along `axis` (preferred is at least min).
LayoutSizes LayoutSizesOf(const Node* node, int axis);
// True when a group should lay the node out (active and not ignoring layout).
bool TakesPartInLayout(const Node* node);

}  // namespace engine
