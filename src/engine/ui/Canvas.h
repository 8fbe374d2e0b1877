// Canvas: the root of a UI tree, with its scaler. The canvas's rectangle covers the screen; its
// units are reference pixels, mapped to screen pixels by the scale factor:
//     factor = 2 ^ lerp(log2(screenW / refW), log2(screenH / refH), matchWidthOrHeight)
// (match 0 follows the width, 1 the height). Canvases draw in ascending sortOrder, then in the
// order of the tree. Screen holds the screen's size and safe area, set by the app runner.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/render/Geometry.h"
#include "engine/ui/Geometry.h"

namespace engine {

class Screen {
public:
    static int Width();
    static int Height();
    // The part of the screen not covered by notches and rounded corners, in pixels, y up from the
    // bottom edge. The whole screen unless set.
    static RectF SafeArea();
    static void SetSize(int width, int height);
    // Sets the safe area (clamped to the screen); an empty rectangle means the whole screen.
    static void SetSafeArea(RectF area);
};

class Canvas : public Behaviour {
public:
    Canvas() { AddComponentKind(componentkind::Canvas); }
    ~Canvas() override;
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;

    // The scale factor for the current screen.
    float ScaleFactor() const;
    // The canvas's own geometry: origin at the screen's bottom-left, size = screen / factor.
    NodeGeometry RootGeometry() const;
    // The canvas's size in reference pixels.
    Vec2 Size() const;

    // The enabled canvas on exactly this node, or nullptr (a quick lookup for geometry walks).
    static const Canvas* On(const Node* node);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // The last factor and what it was computed from (geometry walks ask for it often).
    mutable float cachedFactor = 1;
    mutable int cachedW = -1, cachedH = -1;
    mutable Vec2 cachedReference{-1, -1};
    mutable float cachedMatch = -1;
};

template <>
struct ComponentKindOf<Canvas> {
    static constexpr uint32_t value = componentkind::Canvas;
};

}  // namespace engine
