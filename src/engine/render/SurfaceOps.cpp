/*
 * Scales and composites pixels on the CPU, in RGBA bytes with straight alpha. The scaling
 * functions and the 9-slice drawing work on a copy made by ConvertToRgba, so they can rely on four
 * bytes per pixel, and they hand back a new surface that the caller owns. Resample chooses between
 * a bilinear stretch and the averaging in ScaleSmooth, which is also its fallback. BlendInto
 * instead writes into the caller's target and converts its source only when the format differs.
 */
#include "engine/render/SurfaceOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

SurfacePtr ConvertToRgba(SDL_Surface* source) {
    if (!source) return nullptr;
    return SurfacePtr(SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0));
}

// Each destination pixel maps back to a box in the source, and a source pixel counts by how much
// of its area lies in that box. Shrinking 4 columns to 3 gives fx = 1.333, so column 1 covers
// 1.333 to 2.667 and takes 0.667 of source columns 1 and 2 each.
SurfacePtr ScaleSmooth(SDL_Surface* source, int width, int height) {
    if (!source || width <= 0 || height <= 0) return nullptr;
    SurfacePtr src = ConvertToRgba(source);
    SurfacePtr dst(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!src || !dst) return nullptr;
    const int sw = src->w, sh = src->h;
    const double fx = static_cast<double>(sw) / width, fy = static_cast<double>(sh) / height;
    const auto* sp = static_cast<const uint8_t*>(src->pixels);
    auto* dp = static_cast<uint8_t*>(dst->pixels);
    for (int y = 0; y < height; ++y) {
        // The cap keeps a rounding error in the product from reaching past the last source row.
        const double y0 = y * fy, y1 = std::min<double>(sh, (y + 1) * fy);
        for (int x = 0; x < width; ++x) {
            const double x0 = x * fx, x1 = std::min<double>(sw, (x + 1) * fx);
            double r = 0, g = 0, b = 0, a = 0, area = 0;
            for (int sy = static_cast<int>(y0); sy < static_cast<int>(std::ceil(y1)); ++sy) {
                const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                if (wy <= 0) continue;
                const uint8_t* row = sp + sy * src->pitch;
                for (int sx = static_cast<int>(x0); sx < static_cast<int>(std::ceil(x1)); ++sx) {
                    const double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                    if (wx <= 0) continue;
                    const double w = wx * wy;
                    const uint8_t* p = row + sx * 4;
                    const double pa = p[3] / 255.0;
                    // Colour is summed multiplied by alpha and divided by the alpha sum below, so
                    // a fully transparent pixel adds no colour but still counts in `area` and
                    // lowers the resulting alpha.
                    r += p[0] * pa * w;
                    g += p[1] * pa * w;
                    b += p[2] * pa * w;
                    a += pa * w;
                    area += w;
                }
            }
            uint8_t* q = dp + y * dst->pitch + x * 4;
            if (a <= 0 || area <= 0) {
                q[0] = q[1] = q[2] = q[3] = 0;
                continue;
            }
            q[0] = static_cast<uint8_t>(std::clamp(r / a, 0.0, 255.0));
            q[1] = static_cast<uint8_t>(std::clamp(g / a, 0.0, 255.0));
            q[2] = static_cast<uint8_t>(std::clamp(b / a, 0.0, 255.0));
            q[3] = static_cast<uint8_t>(std::clamp(a / area * 255.0 + 0.5, 0.0, 255.0));
        }
    }
    return dst;
}

SurfacePtr Resample(SDL_Surface* source, int width, int height) {
    if (!source || width <= 0 || height <= 0) return nullptr;
    // One axis is enough to choose averaging: from a width of 100, a target of 49 is averaged
    // while 50 still goes to the stretch.
    if (width * 2 < source->w || height * 2 < source->h) return ScaleSmooth(source, width, height);
    SurfacePtr src = ConvertToRgba(source);
    SurfacePtr dst(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!src || !dst) return nullptr;
    if (width == src->w && height == src->h) {
        // A surface with alpha blends by default when blitted; turning that off copies colour and
        // alpha unchanged.
        SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_NONE);
        SDL_BlitSurface(src.get(), nullptr, dst.get(), nullptr);
    } else if (SDL_SoftStretchLinear(src.get(), nullptr, dst.get(), nullptr) != 0) {
        return ScaleSmooth(source, width, height);
    }
    return dst;
}

SurfacePtr ComposeSliced(SDL_Surface* source, int left, int bottom, int right, int top, int width, int height,
                         float borderScale) {
    if (!source || width <= 0 || height <= 0) return nullptr;
    SurfacePtr src = ConvertToRgba(source);
    SurfacePtr dst(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!src || !dst) return nullptr;
    SDL_memset(dst->pixels, 0, static_cast<size_t>(dst->pitch) * dst->h);
    SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_NONE);
    float l = left * borderScale, r = right * borderScale, t = top * borderScale, b = bottom * borderScale;
    // Each axis shrinks on its own when its two borders do not fit. Borders of 20 and 20 in a
    // width of 30 give k = 0.75, so both become 15 and the centre column has no width left.
    if (l + r > width) {
        const float k = width / (l + r);
        l *= k, r *= k;
    }
    if (t + b > height) {
        const float k = height / (t + b);
        t *= k, b *= k;
    }
    const int sw = src->w, sh = src->h;
    const int sx[4] = {0, left, sw - right, sw};
    const int sy[4] = {0, top, sh - bottom, sh};
    const int dx[4] = {0, static_cast<int>(std::lround(l)), width - static_cast<int>(std::lround(r)), width};
    const int dy[4] = {0, static_cast<int>(std::lround(t)), height - static_cast<int>(std::lround(b)), height};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            SDL_Rect from{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            SDL_Rect to{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            // A slice without area, such as that centre column, is skipped; pixels that no slice
            // covers stay transparent from the memset.
            if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) continue;
            if (from.w == to.w && from.h == to.h)
                SDL_BlitSurface(src.get(), &from, dst.get(), &to);
            else
                SDL_SoftStretchLinear(src.get(), &from, dst.get(), &to);
        }
    return dst;
}

void BlendInto(SDL_Surface* target, SDL_Surface* source, int x, int y, SDL_Color tint) {
    if (!target || !source) return;
    SurfacePtr converted;
    SDL_Surface* src = source;
    // `converted` is declared outside this block because `src` points into it for the whole loop.
    if (source->format->format != SDL_PIXELFORMAT_RGBA32) {
        converted = ConvertToRgba(source);
        if (!converted) return;
        src = converted.get();
    }
    // Clips to the target. With x = -3, x0 is 0 and each row starts x0 - x = 3 pixels into the
    // source.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(target->w, x + src->w), y1 = std::min(target->h, y + src->h);
    if (x0 >= x1 || y0 >= y1) return;
    for (int ty = y0; ty < y1; ++ty) {
        const uint8_t* s = static_cast<const uint8_t*>(src->pixels) + (ty - y) * src->pitch + (x0 - x) * 4;
        uint8_t* d = static_cast<uint8_t*>(target->pixels) + ty * target->pitch + x0 * 4;
        for (int tx = x0; tx < x1; ++tx, s += 4, d += 4) {
            // The tint scales the source alpha first: 200 under a tint alpha of 128 gives 100. At
            // zero the target pixel is left as it was.
            const int sa = s[3] * tint.a / 255;
            if (sa == 0) continue;
            const int sr = s[0] * tint.r / 255, sg = s[1] * tint.g / 255, sb = s[2] * tint.b / 255;
            const int da = d[3];
            const int outA = sa + da * (255 - sa) / 255;
            if (outA == 0) continue;
            d[0] = static_cast<uint8_t>((sr * sa + d[0] * da * (255 - sa) / 255) / outA);
            d[1] = static_cast<uint8_t>((sg * sa + d[1] * da * (255 - sa) / 255) / outA);
            d[2] = static_cast<uint8_t>((sb * sa + d[2] * da * (255 - sa) / 255) / outA);
            d[3] = static_cast<uint8_t>(outA);
        }
    }
}

}  // namespace engine
