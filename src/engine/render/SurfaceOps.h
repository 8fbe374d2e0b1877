// Pixel operations on SDL surfaces that the text and sprite code shares: owned-surface handles,
// conversion to RGBA and smooth (area-averaging) scaling for emoji and inline sprites.
#pragma once

#include <SDL2/SDL.h>

#include <memory>

namespace engine {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A new surface in SDL_PIXELFORMAT_RGBA32 with the same pixels; nullptr on failure.
SurfacePtr ConvertToRgba(SDL_Surface* source);

// A new RGBA32 surface of `width` x `height` with `source` resampled by averaging the covered
// source pixels (weighted by alpha, so transparent edges do not darken). Nullptr on failure.
SurfacePtr ScaleSmooth(SDL_Surface* source, int width, int height);

// A new RGBA32 surface of `width` x `height` with `source` resampled: bilinear when enlarging or
// shrinking a little, area-averaging when shrinking by more than half. Nullptr on failure.
SurfacePtr Resample(SDL_Surface* source, int width, int height);

// A new RGBA32 surface of `width` x `height` drawn from a 9-slice image: corners scaled by
// `borderScale` (shrunk together to fit), edges stretched one way, the centre both ways.
// `left`, `bottom`, `right`, `top` are the borders in the source's pixels.
SurfacePtr ComposeSliced(SDL_Surface* source, int left, int bottom, int right, int top, int width, int height,
                         float borderScale);

// Blends `source` (any format) into `target` (RGBA32) at (x, y), multiplying the source colour by
// `tint` (bytes) and its alpha by `alpha`. Source-over compositing in straight alpha.
void BlendInto(SDL_Surface* target, SDL_Surface* source, int x, int y, SDL_Color tint);

}  // namespace engine
