/*
 * Measures a text, lays it out and draws it as one cached image. LayoutFor holds the single shared
 * layout in device pixels, used for both height and drawing; replacing it invalidates the image,
 * which Draw then rasterises again. Widths and heights are multiplied by the pixel scale on the
 * way in and divided by it on the way out. Changed fields are found by comparing them with the
 * values last used, so setters need not invalidate anything.
 */
#include "engine/ui/TextLabel.h"

#include "engine/render/Color.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

TextLabel::TextLabel() : textureKey(NewTextureKey()) {}

TextLabel::~TextLabel() {
    ReleaseImage();
}

void TextLabel::SetText(std::string t) {
    if (t == text) return;
    text = std::move(t);
}

void TextLabel::ReleaseImage() {
    image.reset();
    imageValid = false;
    // There may be no current renderer, for instance when a label is destroyed after it. The
    // layout itself is kept.
    if (Renderer* r = Renderer::Current()) r->ForgetTexture(textureKey);
}

void TextLabel::OnDisable() {
    ReleaseImage();
}

// Returns the shared layout, rebuilt only when an input differs. The reference shows new contents
// after a later call with another width or scale.
const TextLayout& TextLabel::LayoutFor(float width, float pixelScale) {
    TextStyle s = style;
    // Alpha is left out of the comparison, so fading a label does not lay it out again.
    s.color = WithAlpha(color, 1);
    s.richText = richText;
    const float maxWidth = width > 0 ? width * pixelScale : 0;
    if (!layoutValid || laidText != text || !(laidStyle == s) || laidScale != pixelScale ||
        std::fabs(laidWidth - maxWidth) > 0.01f) {
        layout = LayoutRichText(text, s, pixelScale, s.wrap || s.ellipsis ? maxWidth : 0);
        layoutValid = true;
        laidText = text;
        laidStyle = s;
        laidScale = pixelScale;
        laidWidth = maxWidth;
        imageValid = false;
    }
    return layout;
}

float TextLabel::PreferredWidth(float pixelScale) {
    if (pixelScale <= 0) return 0;
    // The unwrapped width: laid out without a limit (this replaces the cached layout only when the
    // label is laid out without a width anyway; otherwise measure apart).
    TextStyle s = style;
    s.color = WithAlpha(color, 1);
    s.richText = richText;
    if (layoutValid && laidText == text && laidStyle == s && laidScale == pixelScale && laidWidth == 0)
        return layout.width / pixelScale;
    // A separate one-entry cache, so asking for the unwrapped width does not throw away the
    // wrapped layout.
    if (unwrappedText == text && unwrappedStyle == s && unwrappedScale == pixelScale) return unwrappedWidth;
    unwrappedText = text;
    unwrappedStyle = s;
    unwrappedScale = pixelScale;
    unwrappedWidth = LayoutRichText(text, s, pixelScale, 0).width / pixelScale;
    return unwrappedWidth;
}

float TextLabel::PreferredHeight(float width, float pixelScale) {
    if (pixelScale <= 0) return 0;
    return LayoutFor(width, pixelScale).height / pixelScale;
}

// Reports a change once: the call stores the current values, so the next one returns false until
// something is edited. The first call returns true.
bool TextLabel::SourceInputsChanged() {
    SeenInputs& s = seenInputs;
    const bool changed = !inputsSeen || s.text != text || !(s.style == style) || !(s.color == color) ||
                         s.richText != richText || s.maxPreferredWidth != maxPreferredWidth ||
                         s.verticalAlignment != verticalAlignment;
    if (changed) {
        s.text = text;
        s.style = style;
        s.color = color;
        s.richText = richText;
        s.maxPreferredWidth = maxPreferredWidth;
        s.verticalAlignment = verticalAlignment;
        inputsSeen = true;
    }
    return changed;
}

// The width pass comes first, because the height depends on the width finally given in ownSize.x.
void TextLabel::CalculateLayout(int axis, Vec2 ownSize, float pixelScale) {
    if (axis == 0) {
        preferred.x = PreferredWidth(pixelScale);
        // With a cap of 300, a text 420 wide that wraps to a widest line of 280 asks for 280. The
        // result is cached apart because the height pass then lays out at another width; without
        // it the shared layout would be rebuilt back and forth.
        if (maxPreferredWidth > 0 && preferred.x > maxPreferredWidth) {
            // Wrapped at the cap: as wide as its widest line, so a bubble hugs its text (greedy
            // wrapping gives the same lines at that width).
            if (cappedText != text || cappedScale != pixelScale || cappedCap != maxPreferredWidth ||
                !(cappedStyle == style) || !(cappedColor == color)) {
                cappedText = text;
                cappedScale = pixelScale;
                cappedCap = maxPreferredWidth;
                cappedStyle = style;
                cappedColor = color;
                cappedWidth = LayoutFor(maxPreferredWidth, pixelScale).width / pixelScale;
            }
            // Closing punctuation may overhang the wrap width, so the widest line can exceed the
            // cap.
            preferred.x = std::min(maxPreferredWidth, cappedWidth);
        }
    } else {
        preferred.y = PreferredHeight(ownSize.x, pixelScale);
    }
}

void TextLabel::Draw(UiDrawContext& context, const NodeGeometry& g, float alpha) {
    // Cleared first, so a label that is skipped below reports an empty rectangle.
    lastDrawn = {};
    const Color c = DrawColor(alpha);
    if (c.a <= 0.001f || text.empty()) return;
    // Nothing to lay out or rasterise for a label outside the clip (scrolled away).
    if (!g.Bounds().Overlaps(context.renderer->Clip())) return;
    const float scale = context.canvasScale;
    const TextLayout& l = LayoutFor(g.size.x, scale);
    if (l.items.empty()) return;
    const Color rgb = WithAlpha(Tint(color, stateTint), 1);
    if (!imageValid || !(imageColor == rgb) || imageScale != scale) {
        // The colour is baked into the image (colour tags keep theirs); alpha is applied when drawing.
        TextLayout tinted = l;
        for (TextItem& item : tinted.items)
            if (item.kind == TextItem::Kind::Glyph && item.color == WithAlpha(color, 1)) item.color = rgb;
        image = RasterizeText(tinted);
        imageValid = true;
        imageColor = rgb;
        imageScale = scale;
        // The texture key stays the same for the label's lifetime; the version marks the new
        // pixels.
        ++imageVersion;
    }
    if (!image) return;
    const Vec2 m = g.LocalMin();
    // The image can be taller than the text because of descenders. Alignment uses the text's size,
    // so the extra rows hang below and do not shift the lines.
    const float w = image->w / scale, h = image->h / scale, textW = l.width / scale, textH = l.height / scale;
    float x = m.x;
    if (style.alignment == TextAlignment::Center)
        x += (g.size.x - textW) / 2;
    else if (style.alignment == TextAlignment::Right)
        x += g.size.x - textW;
    // y points up, so this starts at the box's top edge. In a box 100 high, text 40 high moves
    // down by 30 for the middle and 60 for the bottom.
    float top = m.y + g.size.y;
    if (verticalAlignment == VerticalAlignment::Middle)
        top -= (g.size.y - textH) / 2;
    else if (verticalAlignment == VerticalAlignment::Bottom)
        top -= g.size.y - textH;
    const RectF local{x, top - h, w, h};
    const float degrees = g.world.Degrees();
    RectF dest;
    if (std::fabs(degrees) > 0.01f) {
        // A turned label is placed by its centre, with its unrotated size and the angle passed
        // separately.
        const Vec2 center = g.world.Apply({local.x + w / 2, local.y + h / 2});
        const float sw = w * g.world.ScaleX(), sh = h * g.world.ScaleY();
        dest = {center.x - sw / 2, center.y - sh / 2, sw, sh};
    } else {
        dest = g.ToScreen(local);
        // Whole pixels keep unscaled text crisp.
        dest.x = std::round(dest.x), dest.y = std::round(dest.y);
    }
    lastDrawn = dest;
    context.renderer->DrawImage(textureKey, image.get(), imageVersion, dest, WithAlpha(Color::White(), c.a), degrees);
}

// `index` counts layout items, not bytes. The result is in label units from the layout's top-left,
// with y downwards and zero width; an index past the end gives the end of the last line.
RectF TextLabel::CaretRect(size_t index) const {
    if (!layoutValid || laidScale <= 0) return {};
    const float s = laidScale;
    const TextLine* line = layout.lines.empty() ? nullptr : &layout.lines.front();
    float x = 0;
    size_t counted = 0;
    for (const TextLine& l : layout.lines) {
        line = &l;
        x = 0;
        for (int k = 0; k < l.itemCount; ++k) {
            const TextItem& item = layout.items[l.firstItem + k];
            if (counted == index) return {item.x / s, l.top / s, 0, l.height / s};
            ++counted;
            // An item ends where the next one starts, or at the line's width for the last.
            const int advance = k + 1 < l.itemCount ? layout.items[l.firstItem + k + 1].x - item.x : l.width - item.x;
            x = static_cast<float>(item.x + advance);
        }
    }
    // No lines yet: an estimated line height still gives the caret a size.
    if (!line) return {0, 0, 0, style.fontSize * 1.2f};
    return {x / s, line->top / s, 0, line->height / s};
}

}  // namespace engine
