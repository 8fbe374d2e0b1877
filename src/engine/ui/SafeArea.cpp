/*
 * Converts a rectangle in screen pixels to anchor fractions and stretches the node over it,
 * leaving the node untouched while the area equals the last one applied.
 */
#include "engine/ui/SafeArea.h"

#include "engine/ui/Canvas.h"

#include <algorithm>

namespace engine {

std::pair<Vec2, Vec2> SafeAreaAnchors(const RectF& a, int w, int h) {
    // Clamped to 1 so a zero-sized screen cannot divide by zero.
    const float sw = static_cast<float>(std::max(1, w)), sh = static_cast<float>(std::max(1, h));
    return {{a.x / sw, a.y / sh}, {(a.x + a.width) / sw, (a.y + a.height) / sh}};
}

void SafeArea::Apply() {
    const RectF area = Screen::SafeArea();
    if (area == applied) return;
    applied = area;
    auto [mn, mx] = SafeAreaAnchors(area, Screen::Width(), Screen::Height());
    RectTransform& r = GetNode()->Rect();
    r.anchorMin = mn;
    r.anchorMax = mx;
    r.sizeDelta = {0, 0};
    r.anchoredPosition = {0, 0};
}

}  // namespace engine
