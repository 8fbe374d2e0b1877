/*
 * Draws a sprite or a flat colour into the node's screen rectangle. An unrotated image is composed
 * once at its whole-pixel size and then copied each frame; rotated or very large ones are drawn
 * straight from the sprite. The sprite is looked up by name on first use and remembered until the
 * name changes. The prepared surface and its texture key live as long as the image is enabled and
 * are released together.
 */
#include "engine/ui/Image.h"

#include "engine/assets/Sprites.h"
#include "engine/render/Renderer.h"

#include <cmath>

namespace engine {

Image::Image() : preparedKey(NewTextureKey()) {}

Image::~Image() {
    ReleasePrepared();
}

void Image::OnDisable() {
    ReleasePrepared();
}

// The key itself is kept, so an image enabled again prepares a new surface under the same key. The
// version is not reset and goes on counting up.
void Image::ReleasePrepared() {
    prepared.reset();
    preparedSprite = nullptr;
    if (Renderer* r = Renderer::Current()) r->ForgetTexture(preparedKey);
}

// Reuses the surface while everything that shaped its pixels is unchanged. The border scale is
// compared only for sliced images, since resampling ignores it. The version goes up with each
// rebuild because the key stays the same while the pixels differ.
SDL_Surface* Image::Prepared(const Sprite& s, int w, int h, float borderScale) {
    const bool sliced = type == Type::Sliced && !s.border.IsZero();
    if (prepared && preparedSprite == &s && preparedW == w && preparedH == h && preparedSliced == sliced &&
        (!sliced || std::fabs(preparedBorderScale - borderScale) < 1e-4f))
        return prepared.get();
    prepared = sliced ? ComposeSliced(s.surface.get(), s.border.left, s.border.bottom, s.border.right, s.border.top, w,
                                      h, borderScale)
                      : Resample(s.surface.get(), w, h);
    preparedSprite = &s;
    preparedW = w, preparedH = h;
    preparedBorderScale = borderScale;
    preparedSliced = sliced;
    ++preparedVersion;
    return prepared.get();
}

void Image::SetSprite(std::string name) {
    if (name == spriteName && resolved) return;
    spriteName = std::move(name);
    resolved = false;
    sprite = nullptr;
}

const Sprite* Image::GetSprite() const {
    if (!resolved) {
        // Set before the lookup, so a missing sprite is remembered as well and is not searched for
        // again on each draw.
        resolved = true;
        sprite = spriteName.empty() ? nullptr : Sprites::Instance().Get(spriteName);
    }
    return sprite;
}

void Image::Draw(UiDrawContext& context, const NodeGeometry& g, float alpha) {
    const Color c = DrawColor(alpha);
    if (c.a <= 0.001f || g.size.x <= 0 || g.size.y <= 0) return;
    const Sprite* s = GetSprite();
    if (!s && !spriteName.empty()) return;  // missing: nothing drawn
    Renderer& r = *context.renderer;
    const float degrees = g.world.Degrees();
    const bool rotated = std::fabs(degrees) > 0.01f;
    RectF dest;
    // The bounds of a rotated rectangle are larger than the rectangle itself, so the destination
    // is built from its centre and its scaled, unrotated size, and the angle is passed on
    // separately.
    if (rotated) {
        const Vec2 m = g.LocalMin();
        const Vec2 center = g.world.Apply({m.x + g.size.x / 2, m.y + g.size.y / 2});
        const float w = g.size.x * g.world.ScaleX(), h = g.size.y * g.world.ScaleY();
        dest = {center.x - w / 2, center.y - h / 2, w, h};
    } else {
        dest = g.Bounds();
    }
    if (!s) {
        if (rotated)
            r.DrawSprite(*Sprites::Instance().Get("ui/white"), dest, c, degrees);
        else
            r.FillRect(dest, c);
        return;
    }
    if (preserveAspect && type == Type::Simple && s->Height() > 0 && dest.height > 0) {
        // Shrinks the longer side and centres the result: a 200x100 sprite (aspect 2) in a 300x100
        // rectangle becomes 200 wide and moves right by 50.
        const float aspect = static_cast<float>(s->Width()) / s->Height();
        if (dest.width / dest.height > aspect) {
            const float w = dest.height * aspect;
            dest.x += (dest.width - w) / 2, dest.width = w;
        } else {
            const float h = dest.width / aspect;
            dest.y += (dest.height - h) / 2, dest.height = h;
        }
    }
    // The lower limit on the multiplier prevents division by zero. A world scale of 1.5 with a
    // multiplier of 2 gives borders at 0.75.
    const float borderScale = g.world.ScaleX() / std::max(0.01f, pixelsPerUnitMultiplier);
    if (!rotated) {
        // Whole pixels: one unscaled copy of the image prepared at this size (up to a screenful or so).
        // (the size is rounded apart from the position, so moving never changes it)
        const RectF snapped{std::round(dest.x), std::round(dest.y), std::round(dest.width), std::round(dest.height)};
        if (snapped.width < 1 || snapped.height < 1 || !snapped.Overlaps(r.Clip())) return;
        const int w = static_cast<int>(snapped.width), h = static_cast<int>(snapped.height);
        // The product is taken in 64 bits so that huge sizes cannot overflow before they are
        // compared with the limit.
        if (static_cast<int64_t>(w) * h <= 4096 * 4096) {
            if (SDL_Surface* image = Prepared(*s, w, h, borderScale)) {
                r.DrawImage(preparedKey, image, preparedVersion, snapped, c);
                return;
            }
        }
    }
    // Reached when the image is rotated, exceeds the size limit or could not be prepared. A
    // rotated sliced image is stretched whole, without its 9-slice borders.
    if (type == Type::Sliced && !s->border.IsZero() && !rotated)
        r.DrawSliced(*s, dest, c, borderScale);
    else
        r.DrawSprite(*s, dest, c, rotated ? degrees : 0);
}

}  // namespace engine
