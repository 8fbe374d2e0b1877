// TextLabel: rich text (see RichText.h) in the node's rectangle, wrapped in its width, aligned
// horizontally by the style and vertically by `verticalAlignment`. The label's colour is the text's
// colour (colour tags override it); its alpha fades the whole label.
//
// As a layout source it wishes for its unwrapped width and for its wrapped height at its current
// width. Layout and drawing are cached: an unchanged label costs one texture copy per frame, and
// its texture is released while the label is disabled.
#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"

#include <string>

namespace engine {

class TextLabel : public Graphic, public LayoutSource {
public:
    enum class VerticalAlignment { Top, Middle, Bottom };

    TextLabel();
    ~TextLabel() override;

    void SetText(std::string text);
    const std::string& Text() const { return text; }
    // The style (size, bold, italic, alignment, spacing, wrapping); its colour is ignored in
    // favour of the label's colour.
    TextStyle style;
    VerticalAlignment verticalAlignment = VerticalAlignment::Top;
    bool richText = true;  // false: tags show as they are typed (text fields)
    // Caps the preferred width (0 = none), so a layout group wraps long text at that width; text
    // wrapped at the cap wishes for the width of its widest line.
    float maxPreferredWidth = 0;

    // The laid-out text at the canvas scale `pixelScale` in a width of `width` units (<= 0: unlimited).
    const TextLayout& LayoutFor(float width, float pixelScale);
    // Sizes in reference units.
    float PreferredWidth(float pixelScale);
    float PreferredHeight(float width, float pixelScale);

    void CalculateLayout(int axis, Vec2 ownSize, float pixelScale) override;
    float MinSize(int) const override { return 0; }
    float PreferredSize(int axis) const override { return axis == 0 ? preferred.x : preferred.y; }
    float FlexibleSize(int) const override { return -1; }
    bool SourceInputsChanged() override;

    void Draw(UiDrawContext& context, const NodeGeometry& geometry, float alpha) override;
    // The left edge of the character at `index` (code points) on the last laid-out line containing
    // it, in local units from the text's top-left, and that line's top and height (for carets).
    RectF CaretRect(size_t index) const;
    // The screen pixels the text's image occupied at the last draw (empty before).
    RectF LastDrawnBounds() const { return lastDrawn; }

protected:
    void OnDisable() override;

private:
    void ReleaseImage();

    // What the last SourceInputsChanged saw.
    struct SeenInputs {
        std::string text;
        TextStyle style;
        Color color;
        bool richText = true;
        float maxPreferredWidth = 0;
        VerticalAlignment verticalAlignment = VerticalAlignment::Top;
    };
    SeenInputs seenInputs;
    bool inputsSeen = false;

    std::string text;
    Vec2 preferred;
    // Layout cache.
    TextLayout layout;
    bool layoutValid = false;
    std::string laidText;
    TextStyle laidStyle;
    float laidScale = 0, laidWidth = 0;
    std::string unwrappedText;
    TextStyle unwrappedStyle;
    float unwrappedScale = 0, unwrappedWidth = 0;
    // The widest line when wrapped at maxPreferredWidth, and what it was measured for.
    std::string cappedText;
    TextStyle cappedStyle;
    Color cappedColor;
    float cappedScale = 0, cappedCap = 0, cappedWidth = 0;
    // Image cache.
    SurfacePtr image;
    uint64_t textureKey;
    uint64_t imageVersion = 0;
    bool imageValid = false;
    Color imageColor;
    float imageScale = 0;
    RectF lastDrawn;
};

}  // namespace engine
