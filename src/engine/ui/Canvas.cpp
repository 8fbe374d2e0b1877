/*
 * Keeps the screen's size and safe area in file-wide state and derives from them how a canvas maps
 * reference units to pixels. RootGeometry builds the transform from ScaleFactor and Size, which
 * look at the screen on every call, so a SetSize takes effect at the next query. Canvases join a
 * shared list in Awake and leave it on destruction; On searches that list.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {
int screenWidth = 1080, screenHeight = 1920;
RectF safeArea{};
// The awake canvases (few): geometry walks ask for every ancestor, so this must be cheap.
std::vector<const Canvas*> canvases;
}  // namespace

int Screen::Width() {
    return screenWidth;
}
int Screen::Height() {
    return screenHeight;
}

RectF Screen::SafeArea() {
    const RectF full{0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
    if (safeArea.width <= 0 || safeArea.height <= 0) return full;
    // Clamped when read rather than when set, so an area stored before a SetSize still fits the
    // new screen.
    return Intersect(safeArea, full);
}

void Screen::SetSize(int w, int h) {
    screenWidth = std::max(1, w);
    screenHeight = std::max(1, h);
}

void Screen::SetSafeArea(RectF area) {
    safeArea = area;
}

float Canvas::ScaleFactor() const {
    if (cachedW == Screen::Width() && cachedH == Screen::Height() && cachedReference == referenceResolution &&
        cachedMatch == matchWidthOrHeight)
        return cachedFactor;
    cachedW = Screen::Width(), cachedH = Screen::Height();
    cachedReference = referenceResolution;
    cachedMatch = matchWidthOrHeight;
    const float rw = std::max(1.0f, referenceResolution.x), rh = std::max(1.0f, referenceResolution.y);
    // Logarithms let opposite ratios cancel: a 2160 x 960 screen on a 1080 x 1920 reference gives
    // lw = 1 and lh = -1, so match 0.5 yields a factor of 2^0 = 1.
    const float lw = std::log2(Screen::Width() / rw), lh = std::log2(Screen::Height() / rh);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    cachedFactor = std::pow(2.0f, lw + (lh - lw) * m);
    return cachedFactor;
}

Vec2 Canvas::Size() const {
    const float f = ScaleFactor();
    return {Screen::Width() / f, Screen::Height() / f};
}

NodeGeometry Canvas::RootGeometry() const {
    NodeGeometry g;
    const float f = ScaleFactor();
    g.world = Affine::Scaling({f, f});
    g.size = Size();
    g.pivot = {0, 0};
    return g;
}

const Canvas* Canvas::On(const Node* node) {
    if (!node || !node->MayHaveKinds(componentkind::Canvas)) return nullptr;
    for (const Canvas* c : canvases)
        if (c->GetNode() == node && c->Enabled()) return c;
    return nullptr;
}

Canvas::~Canvas() {
    canvases.erase(std::remove(canvases.begin(), canvases.end(), this), canvases.end());
}

// The destructor repeats this removal; erasing an absent pointer does nothing, so running both is
// harmless.
void Canvas::OnDestroy() {
    canvases.erase(std::remove(canvases.begin(), canvases.end(), this), canvases.end());
}

void Canvas::Awake() {
    canvases.push_back(this);
    // The canvas's transform mirrors what the scaler decides, for code that reads it.
    RectTransform& r = GetNode()->Rect();
    r.anchorMin = r.anchorMax = {0, 0};
    r.pivot = {0, 0};
    r.anchoredPosition = {0, 0};
    r.sizeDelta = Size();
}

}  // namespace engine
