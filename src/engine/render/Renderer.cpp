#include "engine/render/Renderer.h"

#include "engine/Log.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

namespace {
Renderer* current = nullptr;
std::atomic<uint64_t> nextKey{1};
}  // namespace

uint64_t NewTextureKey() {
    return nextKey.fetch_add(1);
}

Renderer* Renderer::Current() {
    return current;
}

std::unique_ptr<Renderer> Renderer::ForWindow(SDL_Window* window) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        Log::Error("[UI] Couldn't create a renderer: {0}", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Renderer> result(new Renderer());
    result->renderer = r;
    SDL_GetRendererOutputSize(r, &result->width, &result->height);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    current = result.get();
    return result;
}

std::unique_ptr<Renderer> Renderer::Offscreen(int w, int h) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    w = std::max(1, w), h = std::max(1, h);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::Error("[UI] Couldn't create an offscreen surface: {0}", SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        Log::Error("[UI] Couldn't create the offscreen renderer: {0}", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    std::unique_ptr<Renderer> result(new Renderer());
    result->renderer = r;
    result->target = surface;
    result->width = w;
    result->height = h;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    current = result.get();
    return result;
}

Renderer::~Renderer() {
    for (auto& [key, c] : textures) SDL_DestroyTexture(c.texture);
    textures.clear();
    DestroyRetired();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (target) SDL_FreeSurface(target);
    if (current == this) current = nullptr;
}

void Renderer::Resize(int w, int h) {
    w = std::max(1, w), h = std::max(1, h);
    invalid = true;
    if (!target) {
        SDL_GetRendererOutputSize(renderer, &width, &height);
        return;
    }
    if (w == width && h == height) return;
    // The software renderer draws into one surface: a new size needs a new renderer (and textures).
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!r) {
        if (surface) SDL_FreeSurface(surface);
        Log::Error("[UI] Couldn't resize the offscreen renderer: {0}", SDL_GetError());
        return;
    }
    for (auto& [key, c] : textures) SDL_DestroyTexture(c.texture);
    textures.clear();
    DestroyRetired();
    commands.clear();
    recording = false;
    invalid = true;
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    renderer = r;
    target = surface;
    width = w, height = h;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

void Renderer::Begin(Color clear) {
    if (!target) {
        int w = width, h = height;
        SDL_GetRendererOutputSize(renderer, &width, &height);
        if (w != width || h != height) invalid = true;
    }
    clips.clear();
    commands.clear();
    recording = true;
    flushed = false;
    frameHash = 1469598103934665603ull ^ (static_cast<uint64_t>(width) << 32 | static_cast<uint32_t>(height));
    Command c;
    c.type = Command::Type::Clear;
    c.r = ToByte(clear.r), c.g = ToByte(clear.g), c.b = ToByte(clear.b), c.a = ToByte(clear.a);
    Record(c);
}

namespace {
// FNV-1a over a value's bytes.
template <class T>
void HashInto(uint64_t& h, const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
}
}  // namespace

void Renderer::Record(const Command& c) {
    if (!recording) {
        // Drawing outside Begin/Present (a test drawing straight away): start an unnamed frame.
        recording = true;
        flushed = false;
        invalid = true;
    }
    commands.push_back(c);
    // Field by field: the struct's padding bytes are not part of the call.
    HashInto(frameHash, c.type);
    HashInto(frameHash, c.r), HashInto(frameHash, c.g), HashInto(frameHash, c.b), HashInto(frameHash, c.a);
    HashInto(frameHash, c.hasSource), HashInto(frameHash, c.hasClip);
    HashInto(frameHash, c.serial);
    HashInto(frameHash, c.source.x), HashInto(frameHash, c.source.y), HashInto(frameHash, c.source.w),
        HashInto(frameHash, c.source.h);
    HashInto(frameHash, c.dest.x), HashInto(frameHash, c.dest.y), HashInto(frameHash, c.dest.w),
        HashInto(frameHash, c.dest.h);
    HashInto(frameHash, c.degrees);
}

bool Renderer::Flush() {
    if (!recording || flushed) return false;
    flushed = true;
    if (!invalid && frameHash == shownHash) {
        ++framesSkipped;
        DestroyRetired();
        return false;
    }
    for (const Command& c : commands) {
        switch (c.type) {
            case Command::Type::Clear:
                SDL_RenderSetClipRect(renderer, nullptr);
                SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
                SDL_RenderClear(renderer);
                break;
            case Command::Type::Fill:
                SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
                SDL_RenderFillRectF(renderer, &c.dest);
                break;
            case Command::Type::Copy:
                SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(c.texture, c.a);
                if (c.degrees == 0)
                    SDL_RenderCopyF(renderer, c.texture, c.hasSource ? &c.source : nullptr, &c.dest);
                else
                    SDL_RenderCopyExF(renderer, c.texture, c.hasSource ? &c.source : nullptr, &c.dest, -c.degrees,
                                      nullptr, SDL_FLIP_NONE);
                break;
            case Command::Type::Clip:
                SDL_RenderSetClipRect(renderer, c.hasClip ? &c.source : nullptr);
                break;
        }
    }
    shownHash = frameHash;
    invalid = false;
    ++framesDrawn;
    DestroyRetired();
    return true;
}

void Renderer::DestroyRetired() {
    for (SDL_Texture* t : retired) SDL_DestroyTexture(t);
    retired.clear();
}

void Renderer::Present() {
    const bool drawn = Flush();
    recording = false;
    if (drawn && !target) SDL_RenderPresent(renderer);
}

SDL_FRect Renderer::ToSdl(const RectF& r) const {
    return {r.x, height - r.y - r.height, r.width, r.height};
}

void Renderer::FillRect(const RectF& rect, Color color) {
    if (color.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
    Command c;
    c.type = Command::Type::Fill;
    c.r = ToByte(color.r), c.g = ToByte(color.g), c.b = ToByte(color.b), c.a = ToByte(color.a);
    c.dest = ToSdl(rect);
    Record(c);
}

const Renderer::Cached* Renderer::TextureFor(uint64_t key, SDL_Surface* surface, uint64_t version) {
    auto it = textures.find(key);
    if (it != textures.end() && it->second.version == version) return &it->second;
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (!texture) {
        Log::Warning("[UI] Couldn't upload an image: {0}", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    const Cached fresh{texture, version, ++uploads};
    if (it != textures.end()) {
        retired.push_back(it->second.texture);
        it->second = fresh;
        return &it->second;
    }
    return &textures.emplace(key, fresh).first->second;
}

void Renderer::DrawImage(uint64_t key, SDL_Surface* surface, uint64_t version, const RectF& dest, Color tint,
                         float degrees, const SDL_Rect* source) {
    if (tint.a <= 0 || dest.width <= 0 || dest.height <= 0) return;
    if (degrees == 0 && !dest.Overlaps(Clip())) return;
    const Cached* cached = TextureFor(key, surface, version);
    if (!cached) return;
    Command c;
    c.type = Command::Type::Copy;
    c.texture = cached->texture;
    c.serial = cached->serial;
    c.r = ToByte(tint.r), c.g = ToByte(tint.g), c.b = ToByte(tint.b), c.a = ToByte(tint.a);
    if (source) c.hasSource = true, c.source = *source;
    c.dest = ToSdl(dest);
    c.degrees = degrees;
    Record(c);
}

void Renderer::DrawSprite(const Sprite& sprite, const RectF& dest, Color tint, float degrees) {
    DrawImage(sprite.textureKey, sprite.surface.get(), 0, dest, tint, degrees);
}

void Renderer::DrawSliced(const Sprite& sprite, const RectF& dest, Color tint, float borderScale) {
    const SpriteBorder& b = sprite.border;
    if (b.IsZero()) return DrawSprite(sprite, dest, tint);
    if (tint.a <= 0 || dest.width <= 0 || dest.height <= 0 || !dest.Overlaps(Clip())) return;
    const Cached* cached = TextureFor(sprite.textureKey, sprite.surface.get(), 0);
    if (!cached) return;
    Command piece;
    piece.type = Command::Type::Copy;
    piece.texture = cached->texture;
    piece.serial = cached->serial;
    piece.r = ToByte(tint.r), piece.g = ToByte(tint.g), piece.b = ToByte(tint.b), piece.a = ToByte(tint.a);
    piece.hasSource = true;
    const int sw = sprite.Width(), sh = sprite.Height();
    // Destination border sizes, shrunk together when the rectangle is smaller than both borders.
    float l = b.left * borderScale, r = b.right * borderScale, t = b.top * borderScale, bo = b.bottom * borderScale;
    if (l + r > dest.width) {
        const float k = dest.width / (l + r);
        l *= k, r *= k;
    }
    if (t + bo > dest.height) {
        const float k = dest.height / (t + bo);
        t *= k, bo *= k;
    }
    const SDL_FRect d = ToSdl(dest);
    const int sx[4] = {0, b.left, sw - b.right, sw};
    const int sy[4] = {0, b.top, sh - b.bottom, sh};
    // Snap the inner lines to whole pixels so neighbouring pieces neither overlap nor leave gaps.
    const float dx[4] = {std::round(d.x), std::round(d.x + l), std::round(d.x + d.w - r), std::round(d.x + d.w)};
    const float dy[4] = {std::round(d.y), std::round(d.y + t), std::round(d.y + d.h - bo), std::round(d.y + d.h)};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            SDL_FRect dst{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
            piece.source = src;
            piece.dest = dst;
            Record(piece);
        }
}

void Renderer::ForgetTexture(uint64_t key) {
    auto it = textures.find(key);
    if (it == textures.end()) return;
    if (recording && !flushed)
        retired.push_back(it->second.texture);
    else
        SDL_DestroyTexture(it->second.texture);
    textures.erase(it);
}

RectF Renderer::Clip() const {
    return clips.empty() ? RectF{0, 0, static_cast<float>(width), static_cast<float>(height)} : clips.back();
}

void Renderer::PushClip(const RectF& rect) {
    clips.push_back(Intersect(Clip(), rect));
    ApplyClip();
}

void Renderer::PopClip() {
    if (!clips.empty()) clips.pop_back();
    ApplyClip();
}

void Renderer::ApplyClip() {
    Command cmd;
    cmd.type = Command::Type::Clip;
    if (!clips.empty()) {
        const RectF& c = clips.back();
        // Whole pixels covering the clip; an empty clip still needs a (1-pixel, off-screen) rectangle
        // because SDL treats an empty one as "no clipping".
        int x0 = static_cast<int>(std::floor(c.x)), x1 = static_cast<int>(std::ceil(c.XMax()));
        int top = static_cast<int>(std::floor(height - c.YMax())), bottom = static_cast<int>(std::ceil(height - c.y));
        SDL_Rect r{x0, top, x1 - x0, bottom - top};
        if (r.w <= 0 || r.h <= 0) r = {-10, -10, 1, 1};
        cmd.hasClip = true;
        cmd.source = r;
    }
    Record(cmd);
}

SurfacePtr Renderer::ReadPixels() {
    Flush();  // a frame skipped as unchanged left the same pixels in place
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!out) return nullptr;
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels, out->pitch) != 0) {
        Log::Error("[UI] Couldn't read the frame: {0}", SDL_GetError());
        return nullptr;
    }
    return out;
}

bool Renderer::SavePng(const std::string& path) {
    SurfacePtr pixels = ReadPixels();
    if (!pixels) return false;
    // The screenshot is of an opaque screen: drop whatever alpha the clear colour left.
    auto* p = static_cast<uint8_t*>(pixels->pixels);
    for (int y = 0; y < pixels->h; ++y)
        for (int x = 0; x < pixels->w; ++x) p[y * pixels->pitch + x * 4 + 3] = 255;
    if (IMG_SavePNG(pixels.get(), path.c_str()) != 0) {
        Log::Error("[UI] Couldn't write the screenshot {0}: {1}", path, IMG_GetError());
        return false;
    }
    Log::Info("[UI] Screenshot written to {0}", path);
    return true;
}

}  // namespace engine
