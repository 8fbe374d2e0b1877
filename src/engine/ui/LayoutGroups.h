// Layout groups, which size and place their children, and the content-size fitter, which sizes
// its own node. The UI system runs them each frame, width first and then height (text heights
// depend on widths), only for active nodes; inactive children and those whose layout element
// ignores layout take no part.
//
// A group places a child by anchoring it to its own top-left corner. Controlling a child's size
// along an axis sets it from the child's min/preferred/flexible sizes: the space between the
// children's total min and total preferred is shared out proportionally, space beyond the
// preferred goes to flexible children (force-expand counts every child as flexible 1). When the
// children use less than the group's space, `childAlignment` places the block.
#pragma once

#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Behaviour, public LayoutSource, public LayoutController {
public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    float MinSize(int axis) const override { return totals[axis].min; }
    float PreferredSize(int axis) const override { return totals[axis].preferred; }
    float FlexibleSize(int axis) const override { return totals[axis].flexible; }
    // A group's settings are checked once, as a source.
    bool ControllerInputsChanged() override { return false; }

protected:
    // The fraction (0 left/top .. 1 right/bottom) of leftover space placed before the children.
    float AlignmentFraction(int axis) const;
    // Places a child at `position` (from the group's top-left, growing right and down) with `size`.
    static void PlaceChild(Node* child, int axis, float position, float size);

    LayoutSizes totals[2];
};

// Children in a row (horizontal) or column (vertical), in sibling order.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = true, childControlHeight = true;
    bool childForceExpandWidth = false, childForceExpandHeight = false;

    void CalculateLayout(int axis, Vec2 ownSize, float pixelScale) override;
    void SetLayout(int axis) override;
    bool SourceInputsChanged() override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : isVertical(vertical) {}
    bool isVertical;

private:
    std::array<float, 10> seenInputs{};
    bool inputsSeen = false;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

// Children in equal cells, left to right then top to bottom.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void CalculateLayout(int axis, Vec2 ownSize, float pixelScale) override;
    void SetLayout(int axis) override;
    bool SourceInputsChanged() override;
    // Columns and rows for `childCount` children in a group `width` wide.
    std::pair<int, int> ColumnsAndRows(int childCount, float width) const;

private:
    std::array<float, 11> seenInputs{};
    bool inputsSeen = false;
};

// Sets its node's width and/or height to its layout size (as for the scroll view's content).
class ContentSizeFitter : public Behaviour, public LayoutController {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayout(int axis) override;
    bool ControlsSelf() const override { return true; }
    bool ControllerInputsChanged() override;

private:
    std::array<float, 2> seenInputs{};
    bool inputsSeen = false;
};

}  // namespace engine
