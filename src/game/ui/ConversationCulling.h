// ThreadCulling: deactivates the lines of a long thread that are far outside the view, and says how
// tall the two spacers standing in for them must be, at a cost that follows what is shown rather
// than the length of the thread.
//
//     game::ThreadCulling culling;
//     const auto heights = culling.Cull(lines, 0, screenHeight, 50, column->spacing);
//     beforeSpacer->minHeight = heights.above;
//     afterSpacer->minHeight = heights.below;
//     ...
//     culling.Reset();  // the thread was emptied (and is built again)
//
// The lines are the children of one vertical list, top to bottom, each taking `gap` below it. A
// line takes part once its ScrollElementToOptim flag is set (it has been laid out); lines that do
// not yet are left as they are. Laid-out lines keep their place and height while culled (the spacer
// above keeps the shown ones where they were), so their positions are ordered: the shown window is
// found by binary search on them, the heights above and below come from running sums kept per line,
// and only lines whose state changes are switched. A pass looks at about log2(lines) lines plus the
// shown ones. Lines are only ever appended between resets. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {
class Node;
}

namespace game {

class ScrollElementToOptim;

class ThreadCulling {
public:
    struct Heights {
        float above = 0;  // culled lines above the view, their gaps included
        float below = 0;  // the same below
    };

    // One pass. `viewBottom` / `viewTop`: the view's edges in screen pixels (y up); lines wholly
    // more than `margin` beyond an edge are culled.
    Heights Cull(const std::vector<engine::Node*>& lines, float viewBottom, float viewTop, float margin, float gap);
    // Forgets the thread: the next pass starts over (call when the lines were emptied).
    void Reset();

    // Lines whose place or flag the last pass looked at (for tests and benchmarks).
    size_t LinesLookedAt() const { return looked; }
    // The shown window of laid-out lines after the last pass: [first, end).
    size_t FirstShown() const { return shownBegin; }
    size_t EndShown() const { return shownEnd; }

private:
    // What is known of each line seen so far, in order.
    std::vector<engine::Node*> known;
    std::vector<ScrollElementToOptim*> flags;
    // Lines [0, settled) are laid out: they take part and their places are ordered.
    size_t settled = 0;
    // Their heights (gap included) as summed into `sums` (sums[i] = heights of lines before i),
    // valid up to sums[sumsValid].
    std::vector<float> heights;
    std::vector<double> sums;
    size_t sumsValid = 0;
    // The settled lines the last pass left shown.
    size_t shownBegin = 0, shownEnd = 0;
    size_t looked = 0;
    float lastGap = 0;
};

}  // namespace game
