// ThreadCulling; see ConversationCulling.h.
#include "game/ui/ConversationCulling.h"

#include "engine/Node.h"
#include "engine/ui/Geometry.h"
#include "game/ui/ConversationDisplayManagerRules.h"
#include "game/ui/Widgets.h"

#include <algorithm>

namespace game {

namespace {

struct Place {
    float top = 0, bottom = 0, height = 0;
};

}  // namespace

void ThreadCulling::Reset() {
    known.clear();
    flags.clear();
    heights.clear();
    sums.assign(1, 0.0);
    settled = 0;
    sumsValid = 0;
    shownBegin = shownEnd = 0;
}

ThreadCulling::Heights ThreadCulling::Cull(const std::vector<engine::Node*>& lines, float viewBottom, float viewTop,
                                           float margin, float gap) {
    looked = 0;
    // Lines are only appended between resets: anything else is another thread.
    if (lines.size() < known.size() || (!known.empty() && (lines.front() != known.front() ||
                                                           lines[known.size() - 1] != known.back())) ||
        gap != lastGap || sums.empty())
        Reset();
    lastGap = gap;
    while (known.size() < lines.size()) {
        engine::Node* line = lines[known.size()];
        ScrollElementToOptim* flag = nullptr;
        if (line) {
            // The flag sits on the line itself; looking there first saves a subtree search.
            flag = line->GetComponent<ScrollElementToOptim>();
            if (!flag) flag = line->GetComponentInChildren<ScrollElementToOptim>(true);
        }
        known.push_back(line);
        flags.push_back(flag);
    }

    // The lines' content: its geometry is worked out once for the whole pass.
    engine::SiblingGeometry geometries;
    const auto placeOf = [&](size_t i) {
        ++looked;
        const engine::NodeGeometry g = geometries.Of(known[i]);
        const auto corners = g.Corners();  // bottom-left, top-left, ...
        return Place{std::max(corners[0].y, corners[1].y), std::min(corners[0].y, corners[1].y), g.size.y + gap};
    };

    // Heights of the lines shown since the last pass may have changed (text wrapped anew); lines
    // laid out since then join the settled ones. The sums are redone from the first change.
    for (size_t i = shownBegin; i < shownEnd; ++i) {
        const float h = placeOf(i).height;
        if (h != heights[i]) {
            heights[i] = h;
            sumsValid = std::min(sumsValid, i);
        }
    }
    const size_t settledBefore = settled;
    while (settled < known.size() && known[settled] && flags[settled] && flags[settled]->activeForOptimization) {
        heights.push_back(placeOf(settled).height);
        ++settled;
    }
    sumsValid = std::min(sumsValid, settledBefore);
    sums.resize(settled + 1);
    for (size_t i = sumsValid; i < settled; ++i) sums[i + 1] = sums[i] + heights[i];
    sumsValid = settled;

    // The shown window: the first line not wholly above the view and margin, then the first one
    // wholly below them (places decrease down the list).
    const float aboveFrom = viewTop + margin, belowFrom = viewBottom - margin;
    size_t lo = 0, hi = settled;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (placeOf(mid).bottom > aboveFrom)
            lo = mid + 1;
        else
            hi = mid;
    }
    const size_t begin = lo;
    hi = settled;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (placeOf(mid).top < belowFrom)
            hi = mid;
        else
            lo = mid + 1;
    }
    const size_t end = lo;

    // Switch only what changes: the lines shown before (and those settled just now, which were
    // never culled) that fall outside the window, and the window itself.
    const auto hideOutside = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (i < begin || i >= end) known[i]->SetActive(false);
    };
    hideOutside(shownBegin, shownEnd);
    hideOutside(settledBefore, settled);
    for (size_t i = begin; i < end; ++i) known[i]->SetActive(true);
    shownBegin = begin;
    shownEnd = end;

    Heights out;
    out.above = static_cast<float>(sums[begin]);
    out.below = static_cast<float>(sums[settled] - sums[end]);

    // Lines after the settled ones (not laid out yet, or following one that is not) go one by one.
    if (settled < known.size()) {
        std::vector<CullingElement> tail(known.size() - settled);
        for (size_t i = settled; i < known.size(); ++i) {
            CullingElement& e = tail[i - settled];
            e.participates = known[i] && flags[i] && flags[i]->activeForOptimization;
            if (!e.participates) continue;
            const Place p = placeOf(i);
            // As PlanCulling sees it: the view from 0 to its height.
            e.topY = p.top - viewBottom;
            e.bottomY = p.bottom - viewBottom;
            e.height = p.height;
        }
        const CullingResult plan = PlanCulling(tail, viewTop - viewBottom, margin);
        for (size_t i = settled; i < known.size(); ++i) switch (plan.actions[i - settled]) {
                case CullingAction::Skip:
                    break;
                case CullingAction::Activate:
                    known[i]->SetActive(true);
                    break;
                case CullingAction::DeactivateAbove:
                case CullingAction::DeactivateBelow:
                    known[i]->SetActive(false);
                    break;
            }
        out.above += plan.aboveHeight;
        out.below += plan.belowHeight;
    }
    return out;
}

}  // namespace game
