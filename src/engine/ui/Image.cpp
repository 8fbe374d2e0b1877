#include "engine/ui/Image.h"

#include "engine/assets/Sprites.h"
#include "engine/render/Renderer.h"

#include <cmath>

namespace engine {

void Image::SetSprite(std::string name) {
    if (name == spriteName && resolved) return;
    spriteName = std::move(name);
    resolved = false;
    sprite = nullptr;
}

const Sprite* Image::GetSprite() const {
    if (!resolved) {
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
        const float aspect = static_cast<float>(s->Width()) / s->Height();
        if (dest.width / dest.height > aspect) {
            const float w = dest.height * aspect;
            dest.x += (dest.width - w) / 2, dest.width = w;
        } else {
            const float h = dest.width / aspect;
            dest.y += (dest.height - h) / 2, dest.height = h;
        }
    }
    if (type == Type::Sliced && !s->border.IsZero() && !rotated)
        r.DrawSliced(*s, dest, c, g.world.ScaleX() / std::max(0.01f, pixelsPerUnitMultiplier));
    else
        r.DrawSprite(*s, dest, c, rotated ? degrees : 0);
}

}  // namespace engine
