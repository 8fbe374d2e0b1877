/*
 * Sizes and places the children of horizontal, vertical and grid groups, and fits a node to its
 * own wishes. CalculateLayout gathers what a group needs from its children into totals; SetLayout
 * later divides the size the node really got among them. Each axis is handled by its own call, and
 * a grid's height depends on its width, so x has to be settled before y. Results are written into
 * the children's rectangles through PlaceChild.
 */
#include "engine/ui/LayoutGroups.h"

#include "engine/ui/internal/LayoutWrites.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// Both passes take their children from here, so a hidden or ignored child neither adds to the
// totals nor takes up a slot or a gap.
std::vector<Node*> LayoutChildren(const Node* node) {
    std::vector<Node*> out;
    for (Node* child : node->ActiveChildren())
        if (TakesPartInLayout(child)) out.push_back(child);
    return out;
}

// The padding before (left/top) and after (right/bottom) along an axis.
float PadBefore(const Padding& p, int axis) {
    return axis == 0 ? p.left : p.top;
}
float PadTotal(const Padding& p, int axis) {
    return axis == 0 ? p.left + p.right : p.top + p.bottom;
}

}  // namespace

// Reads the alignment as a cell of a 3x3 table, row by row: value 5 is column 2 and row 1, giving
// 1.0 across and 0.5 down.
float LayoutGroup::AlignmentFraction(int axis) const {
    const int a = static_cast<int>(childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Takes a position measured from the parent's left or top edge to the child's near edge and pins
// the anchors to that edge. Vertical positions are negated because y goes up: position 10, size 40
// and pivot 0.5 give -(10 + 20) = -30. The child's own anchors on that axis are overwritten.
void LayoutGroup::PlaceChild(Node* child, int axis, float position, float size) {
    using internal::SetLayoutValue;
    RectTransform& r = child->Rect();
    if (axis == 0) {
        SetLayoutValue(r.anchorMin.x, 0);
        SetLayoutValue(r.anchorMax.x, 0);
        SetLayoutValue(r.sizeDelta.x, size);
        SetLayoutValue(r.anchoredPosition.x, position + r.pivot.x * size);
    } else {
        SetLayoutValue(r.anchorMin.y, 1);
        SetLayoutValue(r.anchorMax.y, 1);
        SetLayoutValue(r.sizeDelta.y, size);
        SetLayoutValue(r.anchoredPosition.y, -(position + (1 - r.pivot.y) * size));
    }
}

// ---- Horizontal / vertical ----------------------------------------------------------------------

namespace {

// What each laid-out child asks for along `axis`: its layout sizes when the group controls that
// size, else its current size; forced expansion makes it at least 1 flexible.
std::vector<LayoutSizes> ChildSizes(const std::vector<Node*>& children, int axis, bool control, bool expand) {
    std::vector<LayoutSizes> sizes;
    sizes.reserve(children.size());
    for (Node* child : children) {
        LayoutSizes s;
        if (control) {
            s = LayoutSizesOf(child, axis);
        } else {
            const float current = axis == 0 ? SizeOf(child).x : SizeOf(child).y;
            // With minimum equal to preferred, a child whose size is not controlled counts in full
            // and has no range to shrink in.
            s.min = s.preferred = current;
        }
        if (expand) s.flexible = std::max(s.flexible, 1.0f);
        sizes.push_back(s);
    }
    return sizes;
}

}  // namespace

// Each field that CalculateLayout or SetLayout reads has to be in this list; a change to one left
// out would not be reported to the layout pass.
bool HorizontalOrVerticalLayoutGroup::SourceInputsChanged() {
    const auto flag = [](bool b) { return b ? 1.0f : 0.0f; };
    return RememberInputs(
        seenInputs, inputsSeen,
        {padding.left, padding.right, padding.top, padding.bottom, static_cast<float>(childAlignment), spacing,
         flag(childControlWidth), flag(childControlHeight), flag(childForceExpandWidth), flag(childForceExpandHeight)});
}

void HorizontalOrVerticalLayoutGroup::CalculateLayout(int axis, Vec2, float) {
    // True when the axis is the one the children are stacked on: y for a vertical group, x for a
    // horizontal one.
    const bool along = (axis == 1) == isVertical;
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    LayoutSizes total;
    const auto children = LayoutChildren(GetNode());
    // Stacked children add up along the group's direction; across it the largest child decides.
    for (const LayoutSizes& s : ChildSizes(children, axis, control, expand)) {
        if (along) {
            total.min += s.min;
            total.preferred += s.preferred;
            total.flexible += s.flexible;
        } else {
            total.min = std::max(total.min, s.min);
            total.preferred = std::max(total.preferred, s.preferred);
            total.flexible = std::max(total.flexible, s.flexible);
        }
    }
    // The count is unsigned, so an empty group must not reach the subtraction.
    if (along && children.size() > 1) {
        total.min += spacing * (children.size() - 1);
        total.preferred += spacing * (children.size() - 1);
    }
    total.min += PadTotal(padding, axis);
    total.preferred += PadTotal(padding, axis);
    totals[axis] = total;
}

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis) {
    const bool along = (axis == 1) == isVertical;
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const Vec2 own = SizeOf(GetNode());
    const float space = (axis == 0 ? own.x : own.y) - PadTotal(padding, axis);
    const auto children = LayoutChildren(GetNode());
    if (children.empty()) return;
    const std::vector<LayoutSizes> sizes = ChildSizes(children, axis, control, expand);
    if (!along) {
        // Across the stack each child is placed on its own. A flexible one fills the space, though
        // never below its minimum; others take their preferred size limited to the space. The
        // upper limit is raised to the minimum because std::clamp needs its bounds in order.
        for (size_t i = 0; i < children.size(); ++i) {
            const LayoutSizes& s = sizes[i];
            float size = control ? (s.flexible > 0 ? std::max(space, s.min)
                                                   : std::clamp(s.preferred, s.min, std::max(s.min, space)))
                                 : s.preferred;
            const float offset = PadBefore(padding, axis) + (space - size) * AlignmentFraction(axis);
            PlaceChild(children[i], axis, offset, size);
        }
        return;
    }
    float totalMin = 0, totalPref = 0, totalFlex = 0;
    for (const auto& s : sizes) totalMin += s.min, totalPref += s.preferred, totalFlex += s.flexible;
    const float gaps = spacing * (children.size() - 1);
    const float inner = space - gaps;
    // Children grow from minimum towards preferred at a common rate, and only then share out the
    // surplus. Two children with minimum 50, preferred 100 and flexible 1, spacing 10: a space of
    // 160 leaves 150, the rate is (150 - 100) / (200 - 100) = 0.5 and each gets 75. A space of 310
    // leaves 300, the surplus is 100 and each gets 150.
    float minToPref = 0, extraPerFlex = 0;
    if (inner < totalPref) {
        // When minimum and preferred totals are equal there is no range to divide by, so children
        // keep their preferred size and may run past the end.
        minToPref = totalPref > totalMin ? std::clamp((inner - totalMin) / (totalPref - totalMin), 0.0f, 1.0f) : 1.0f;
    } else {
        minToPref = 1;
        if (totalFlex > 0 && control) extraPerFlex = (inner - totalPref) / totalFlex;
    }
    std::vector<float> result(children.size());
    float used = gaps;
    for (size_t i = 0; i < children.size(); ++i) {
        const LayoutSizes& s = sizes[i];
        result[i] = control ? s.min + (s.preferred - s.min) * minToPref + s.flexible * extraPerFlex : s.preferred;
        used += result[i];
    }
    // Alignment only matters for space left over. When the children overflow, the max makes them
    // start at the padding instead of before it.
    float position = PadBefore(padding, axis) + std::max(0.0f, space - used) * AlignmentFraction(axis);
    for (size_t i = 0; i < children.size(); ++i) {
        PlaceChild(children[i], axis, position, result[i]);
        position += result[i] + spacing;
    }
}

// ---- Grid -----------------------------------------------------------------------------------

bool GridLayoutGroup::SourceInputsChanged() {
    return RememberInputs(
        seenInputs, inputsSeen,
        {padding.left, padding.right, padding.top, padding.bottom, static_cast<float>(childAlignment), cellSize.x,
         cellSize.y, spacing.x, spacing.y, static_cast<float>(constraint), static_cast<float>(constraintCount)});
}

// Returns the columns and rows for n cells, with no more columns than cells.
std::pair<int, int> GridLayoutGroup::ColumnsAndRows(int n, float width) const {
    if (n <= 0) return {0, 0};
    int columns;
    if (constraint == Constraint::FixedColumnCount) {
        columns = std::max(1, constraintCount);
    } else if (constraint == Constraint::FixedRowCount) {
        const int rows = std::max(1, constraintCount);
        // Rounds up: 7 cells in 3 rows need 3 columns. The row count is worked out again below and
        // can be lower than asked: 5 cells with 4 rows give 2 columns and so 3 rows.
        columns = (n + rows - 1) / rows;
    } else {
        const float inner = width - padding.left - padding.right;
        // One spacing is added because the last column has none after it: an inner width of 320
        // with cells of 100 and spacing 10 gives 330 / 110 = 3. The small constant keeps a float
        // result just under a whole number from losing a column.
        columns = std::max(1, static_cast<int>(std::floor((inner + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
    }
    columns = std::min(columns, n);
    const int rows = (n + columns - 1) / columns;
    return {columns, rows};
}

void GridLayoutGroup::CalculateLayout(int axis, Vec2 ownSize, float) {
    const int n = static_cast<int>(LayoutChildren(GetNode()).size());
    LayoutSizes s;
    if (axis == 0) {
        // The final width is not used here, so a flexible grid prefers a roughly square shape: 10
        // cells ask for ceil(3.16) = 4 columns. Its minimum is a single column, which lets it be
        // squeezed.
        int columns = constraint == Constraint::FixedColumnCount ? std::max(1, constraintCount)
                      : constraint == Constraint::FixedRowCount
                          ? (n + std::max(1, constraintCount) - 1) / std::max(1, constraintCount)
                          : static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
        columns = std::max(1, std::min(columns, std::max(1, n)));
        s.min = padding.left + padding.right +
                (constraint == Constraint::Flexible ? cellSize.x : columns * cellSize.x + (columns - 1) * spacing.x);
        s.preferred = padding.left + padding.right + columns * cellSize.x + (columns - 1) * spacing.x;
    } else {
        // The row count follows from the width passed in, so a stale width would give the wrong
        // height.
        const int rows = ColumnsAndRows(n, ownSize.x).second;
        // An empty grid has 0 rows; the max stops it from subtracting one spacing.
        s.min = s.preferred = padding.top + padding.bottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    }
    totals[axis] = s;
}

void GridLayoutGroup::SetLayout(int axis) {
    const auto children = LayoutChildren(GetNode());
    if (children.empty()) return;
    const Vec2 own = SizeOf(GetNode());
    const auto [columns, rows] = ColumnsAndRows(static_cast<int>(children.size()), own.x);
    // The whole block of cells is aligned, not each row, so a partly filled last row starts at the
    // block's left edge.
    const float blockW = columns * cellSize.x + (columns - 1) * spacing.x;
    const float blockH = rows * cellSize.y + (rows - 1) * spacing.y;
    const float startX = padding.left + (own.x - padding.left - padding.right - blockW) * AlignmentFraction(0);
    const float startY = padding.top + (own.y - padding.top - padding.bottom - blockH) * AlignmentFraction(1);
    for (size_t i = 0; i < children.size(); ++i) {
        // Cells fill row by row: with 3 columns, child 5 goes to column 2, row 1. This holds for a
        // fixed row count too.
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        if (axis == 0)
            PlaceChild(children[i], 0, startX + col * (cellSize.x + spacing.x), cellSize.x);
        else
            PlaceChild(children[i], 1, startY + row * (cellSize.y + spacing.y), cellSize.y);
    }
}

// ---- Content-size fitter ----------------------------------------------------------------------

bool ContentSizeFitter::ControllerInputsChanged() {
    return RememberInputs(seenInputs, inputsSeen, {static_cast<float>(horizontalFit), static_cast<float>(verticalFit)});
}

// Reads the merged wishes of its own node, including those of a layout group on it, so the sizes
// for this axis must have been calculated first. An unconstrained axis keeps its size.
void ContentSizeFitter::SetLayout(int axis) {
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    if (mode == FitMode::Unconstrained) return;
    const LayoutSizes s = LayoutSizesOf(GetNode(), axis);
    SetSizeAlongAxis(GetNode(), axis, mode == FitMode::MinSize ? s.min : s.preferred);
}

}  // namespace engine
