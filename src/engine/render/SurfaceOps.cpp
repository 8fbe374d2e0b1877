#include "engine/render/SurfaceOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

SurfacePtr ConvertToRgba(SDL_Surface* source) {
    if (!source) return nullptr;
    return SurfacePtr(SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0));
}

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

void BlendInto(SDL_Surface* target, SDL_Surface* source, int x, int y, SDL_Color tint) {
    if (!target || !source) return;
    SurfacePtr converted;
    SDL_Surface* src = source;
    if (source->format->format != SDL_PIXELFORMAT_RGBA32) {
        converted = ConvertToRgba(source);
        if (!converted) return;
        src = converted.get();
    }
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(target->w, x + src->w), y1 = std::min(target->h, y + src->h);
    if (x0 >= x1 || y0 >= y1) return;
    for (int ty = y0; ty < y1; ++ty) {
        const uint8_t* s = static_cast<const uint8_t*>(src->pixels) + (ty - y) * src->pitch + (x0 - x) * 4;
        uint8_t* d = static_cast<uint8_t*>(target->pixels) + ty * target->pitch + x0 * 4;
        for (int tx = x0; tx < x1; ++tx, s += 4, d += 4) {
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
