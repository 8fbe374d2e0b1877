/*
 * Records a frame's draw calls as commands and carries them out only when the picture may differ
 * from the one shown. Begin starts the list and a running hash, the draw methods append through
 * Record, and Flush compares the hash with that of the last drawn frame: it then skips the frame,
 * redraws the changed rectangle or draws everything. Textures are cached by key and version, and
 * replaced ones wait in a retired list because recorded commands may still point to them.
 * Coordinates arrive with y up and are flipped as commands are recorded.
 */
#include "engine/render/Renderer.h"

#include "engine/Log.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
// The renderer made last; a destructor clears it only if it still points to the one being
// destroyed, so a newer renderer stays current.
Renderer* current = nullptr;
// Counting starts at 1, so the first key differs from a zero value, and the atomic add gives
// distinct keys to concurrent callers.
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
    // The software renderer draws straight into the window's surface, which keeps its pixels from
    // one frame to the next; a graphics card's back buffer does not.
    SDL_RendererInfo info;
    result->partialRedraw = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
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
    result->partialRedraw = true;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    current = result.get();
    return result;
}

Renderer::~Renderer() {
    // Textures belong to the SDL renderer and the software renderer draws into target, so they go
    // in this order: textures, renderer, surface.
    for (auto& [key, c] : textures) SDL_DestroyTexture(c.texture);
    textures.clear();
    DestroyRetired();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (target) SDL_FreeSurface(target);
    if (current == this) current = nullptr;
}

void Renderer::Resize(int w, int h) {
    w = std::max(1, w), h = std::max(1, h);
    // Set ahead of the early returns, so the next frame is drawn whole even if the size turns out
    // to be the same.
    invalid = true;
    // SDL manages a window's output itself, so only its size is read back; w and h are not used in
    // this case.
    if (!target) {
        SDL_GetRendererOutputSize(renderer, &width, &height);
        return;
    }
    if (w == width && h == height) return;
    // The software renderer draws into one surface: a new size needs a new renderer (and textures).
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // The new surface and renderer are made before the old ones are released, so a failure leaves
    // the old pair working at the old size.
    SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!r) {
        if (surface) SDL_FreeSurface(surface);
        Log::Error("[UI] Couldn't resize the offscreen renderer: {0}", SDL_GetError());
        return;
    }
    // Textures cannot move to another SDL renderer. TextureFor uploads them again when next drawn,
    // and both command lists are emptied because they hold pointers to the old ones.
    for (auto& [key, c] : textures) SDL_DestroyTexture(c.texture);
    textures.clear();
    DestroyRetired();
    commands.clear();
    shown.clear();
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
    // Catches a change of output size that came without a call to Resize.
    if (!target) {
        int w = width, h = height;
        SDL_GetRendererOutputSize(renderer, &width, &height);
        if (w != width || h != height) invalid = true;
    }
    clips.clear();
    commands.clear();
    recording = true;
    flushed = false;
    // The size is part of the seed, width in the upper 32 bits and height in the lower, so the
    // same calls at another size do not count as the same frame.
    frameHash = 1469598103934665603ull ^ (static_cast<uint64_t>(width) << 32 | static_cast<uint32_t>(height));
    // The clear is recorded as the first command, which FlushChangedPart needs in order to compare
    // two frames.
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
    // The serial stands for the texture, since SDL may give a new texture the address of a
    // destroyed one and a hashed pointer would then look unchanged.
    HashInto(frameHash, c.serial);
    HashInto(frameHash, c.source.x), HashInto(frameHash, c.source.y), HashInto(frameHash, c.source.w),
        HashInto(frameHash, c.source.h);
    HashInto(frameHash, c.dest.x), HashInto(frameHash, c.dest.y), HashInto(frameHash, c.dest.w),
        HashInto(frameHash, c.dest.h);
    HashInto(frameHash, c.degrees);
}

void Renderer::Execute(const Command& c, const SDL_Rect* within) {
    switch (c.type) {
        case Command::Type::Clear:
            if (within) {
                // Only the changed rectangle: a fill that replaces the pixels, as the clear does.
                SDL_RenderSetClipRect(renderer, within);
                // With blending left on, a translucent clear colour would mix with the old pixels,
                // whereas SDL_RenderClear replaces them.
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
                SDL_RenderFillRect(renderer, within);
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            } else {
                SDL_RenderSetClipRect(renderer, nullptr);
                SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
                SDL_RenderClear(renderer);
            }
            break;
        case Command::Type::Fill:
            SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
            SDL_RenderFillRectF(renderer, &c.dest);
            break;
        case Command::Type::Copy:
            // Colour and alpha factors stay on the texture between draws, so each copy sets both,
            // or it would inherit the last tint.
            SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(c.texture, c.a);
            // SDL turns clockwise for positive angles; the negated value makes positive degrees
            // turn counter-clockwise. The null centre means the middle of dest.
            if (c.degrees == 0)
                SDL_RenderCopyF(renderer, c.texture, c.hasSource ? &c.source : nullptr, &c.dest);
            else
                SDL_RenderCopyExF(renderer, c.texture, c.hasSource ? &c.source : nullptr, &c.dest, -c.degrees, nullptr,
                                  SDL_FLIP_NONE);
            break;
        case Command::Type::Clip:
            if (within) {
                // Starts as the whole redrawn rectangle, so a command that lifts the clip still
                // cannot draw outside it. A clip that misses the rectangle becomes one off-screen
                // pixel, which hides what follows.
                SDL_Rect clip = *within;
                if (c.hasClip && !SDL_IntersectRect(&c.source, within, &clip)) clip = {-10, -10, 1, 1};
                SDL_RenderSetClipRect(renderer, &clip);
            } else {
                SDL_RenderSetClipRect(renderer, c.hasClip ? &c.source : nullptr);
            }
            break;
    }
}

SDL_Rect Renderer::Touched(const Command& c, const SDL_Rect& clip) const {
    if (c.type != Command::Type::Fill && c.type != Command::Type::Copy) return {0, 0, 0, 0};
    float x0 = c.dest.x, y0 = c.dest.y, x1 = c.dest.x + c.dest.w, y1 = c.dest.y + c.dest.h;
    if (c.degrees != 0) {
        // Turned about its centre: within the circle through its corners.
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, radius = std::hypot(c.dest.w, c.dest.h) / 2;
        x0 = cx - radius, x1 = cx + radius, y0 = cy - radius, y1 = cy + radius;
    }
    // Rounded outwards with one more pixel on each side for filtering and rounding: x from 10.4 to
    // 15.4 gives left 9 and width 8, up to 17.
    const int left = static_cast<int>(std::floor(x0)) - 1, top = static_cast<int>(std::floor(y0)) - 1;
    const SDL_Rect around{left, top, static_cast<int>(std::ceil(x1)) + 1 - left, static_cast<int>(std::ceil(y1)) + 1 - top};
    SDL_Rect out{0, 0, 0, 0};
    if (!SDL_IntersectRect(&around, &clip, &out)) return {0, 0, 0, 0};
    return out;
}

namespace {

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

}  // namespace

// Returns false when the frame has to be drawn whole, and true when the target now shows it, even
// if nothing needed drawing. It relies on the target still holding the pixels of the shown list,
// so Flush calls it only with partialRedraw set and invalid clear.
bool Renderer::FlushChangedPart() {
    if (shown.empty() || commands.empty()) return false;
    const Command& clear = commands.front();
    const Command& shownClear = shown.front();
    // Another clear colour can change pixels anywhere on the screen, so there is no smaller part
    // to find.
    if (clear.type != Command::Type::Clear || shownClear.type != Command::Type::Clear || clear.r != shownClear.r ||
        clear.g != shownClear.g || clear.b != shownClear.b || clear.a != shownClear.a)
        return false;
    // Each call with the clip in force and the pixels it may touch.
    struct Placed {
        SDL_Rect clip, touched;
    };
    const SDL_Rect screen{0, 0, width, height};
    const auto place = [&](const std::vector<Command>& list) {
        std::vector<Placed> out;
        out.reserve(list.size());
        SDL_Rect clip = screen;
        for (const Command& c : list) {
            // The list is walked in order because a draw call's pixels depend on the last clip
            // before it. The same call under another clip counts as changed.
            if (c.type == Command::Type::Clip) clip = c.hasClip ? c.source : screen;
            out.push_back({clip, Touched(c, clip)});
        }
        return out;
    };
    const std::vector<Placed> before = place(shown), now = place(commands);
    const auto same = [&](size_t i, size_t j) {
        const Command &a = shown[i], &b = commands[j];
        if (a.type != b.type || !SameRect(before[i].clip, now[j].clip)) return false;
        switch (a.type) {
            case Command::Type::Clear:
                return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
            case Command::Type::Clip:
                return a.hasClip == b.hasClip && (!a.hasClip || SameRect(a.source, b.source));
            case Command::Type::Fill:
            case Command::Type::Copy:
                // Textures are compared by serial; the pointer in a shown command may belong to a
                // destroyed texture and must not be used.
                return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a && a.serial == b.serial &&
                       a.hasSource == b.hasSource && (!a.hasSource || SameRect(a.source, b.source)) &&
                       std::memcmp(&a.dest, &b.dest, sizeof a.dest) == 0 && a.degrees == b.degrees;
        }
        return false;
    };
    // The calls both frames share at their start and at their end draw the same pixels; those
    // between them mark what changed.
    const size_t n = shown.size(), m = commands.size();
    // With A B C D shown and A X C D recorded, the prefix is 1 and the suffix 2, so only B and X
    // mark changes.
    size_t prefix = 0;
    while (prefix < n && prefix < m && same(prefix, prefix)) ++prefix;
    // Limited to what the prefix left over, so no command is counted twice: A A against A gives
    // prefix 1 and suffix 0.
    size_t suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && same(n - 1 - suffix, m - 1 - suffix)) ++suffix;
    // One rectangle around all changes, so two small changes in opposite corners can grow it to
    // nearly the whole screen.
    SDL_Rect dirty{0, 0, 0, 0};
    const auto add = [&dirty](const SDL_Rect& r) {
        if (r.w <= 0 || r.h <= 0) return;
        if (dirty.w <= 0 || dirty.h <= 0)
            dirty = r;
        else
            SDL_UnionRect(&dirty, &r, &dirty);
    };
    // The old places count as well as the new ones: something that moved or vanished must have the
    // pixels it used to cover repainted.
    for (size_t i = prefix; i < n - suffix; ++i) add(before[i].touched);
    for (size_t j = prefix; j < m - suffix; ++j) add(now[j].touched);
    if (dirty.w <= 0 || dirty.h <= 0) {
        lastPixelsDrawn = 0;  // the calls changed, the pixels did not
        return true;
    }
    SDL_Rect within{0, 0, 0, 0};
    // The off-screen pixel that stands for an empty clip can put the dirty rectangle outside the
    // screen, where there is nothing to draw.
    if (!SDL_IntersectRect(&dirty, &screen, &within)) {
        lastPixelsDrawn = 0;
        return true;
    }
    if (SameRect(within, screen)) return false;
    // A scaled or turned image is sampled from where its clip starts: drawn whole, it could differ
    // by a rounding from the same image drawn in part.
    for (size_t j = 0; j < m; ++j) {
        const Command& c = commands[j];
        if (c.type != Command::Type::Copy) continue;
        SDL_Rect overlap;
        if (!SDL_IntersectRect(&now[j].touched, &within, &overlap)) continue;
        const int sw = c.hasSource ? c.source.w : c.textureWidth, sh = c.hasSource ? c.source.h : c.textureHeight;
        // A 64 by 64 source drawn at 64 by 64 passes; drawn at 65 by 64 it sends the whole frame
        // to a full redraw.
        if (c.degrees != 0 || c.dest.w != static_cast<float>(sw) || c.dest.h != static_cast<float>(sh)) return false;
    }
    for (size_t j = 0; j < m; ++j) {
        const Command& c = commands[j];
        SDL_Rect overlap;
        // Only draws can be left out. Clear and Clip commands are carried out whatever they touch,
        // because the draws after them depend on them.
        const bool draws = c.type == Command::Type::Fill || c.type == Command::Type::Copy;
        if (draws && !SDL_IntersectRect(&now[j].touched, &within, &overlap)) continue;
        Execute(c, &within);
    }
    // Widened before multiplying, so the product is not computed in int.
    lastPixelsDrawn = static_cast<int64_t>(within.w) * within.h;
    return true;
}

bool Renderer::Flush() {
    // A frame is carried out at most once: after ReadPixels has flushed it, the call from Present
    // does nothing more.
    if (!recording || flushed) return false;
    flushed = true;
    // The hash covers the clear colour, clips, geometry, tints and upload serials, so an equal
    // value is taken to mean an equal picture. The recorded commands are then not run, and retired
    // textures can go.
    if (!invalid && frameHash == shownHash) {
        ++framesSkipped;
        DestroyRetired();
        return false;
    }
    if (!invalid && partialRedraw && FlushChangedPart()) {
        ++framesDrawnInPart;
    } else {
        for (const Command& c : commands) Execute(c, nullptr);
        lastPixelsDrawn = static_cast<int64_t>(width) * height;
    }
    // The frame's calls stay as the ones on screen (compared by upload serial, never carried out again).
    shown = commands;
    shownHash = frameHash;
    invalid = false;
    // Counts frames drawn in part too, so framesDrawnInPart is a share of this number.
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
    // From here a draw call without Begin makes Record start a frame of its own, which is drawn
    // whole.
    recording = false;
    if (drawn && !target) SDL_RenderPresent(renderer);
}

SDL_FRect Renderer::ToSdl(const RectF& r) const {
    // SDL wants the top edge measured downwards: at height 960, a rectangle with y 100 and height
    // 50 starts at 810.
    return {r.x, height - r.y - r.height, r.width, r.height};
}

void Renderer::FillRect(const RectF& rect, Color color) {
    // Calls that cannot show are not recorded, so they neither change the hash nor cause a redraw.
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
    // Without a surface there is nothing to upload; the callers then draw nothing, even if an
    // older version is cached.
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (!texture) {
        Log::Warning("[UI] Couldn't upload an image: {0}", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    // Each upload takes a new serial, so new pixels under an old key change the frame's hash.
    Cached fresh{texture, version, ++uploads};
    fresh.width = surface->w, fresh.height = surface->h;
    if (it != textures.end()) {
        // Commands recorded earlier in this frame may still use the old texture, so it is kept
        // until Flush has finished with them.
        retired.push_back(it->second.texture);
        it->second = fresh;
        return &it->second;
    }
    return &textures.emplace(key, fresh).first->second;
}

void Renderer::DrawImage(uint64_t key, SDL_Surface* surface, uint64_t version, const RectF& dest, Color tint,
                         float degrees, const SDL_Rect* source) {
    if (tint.a <= 0 || dest.width <= 0 || dest.height <= 0) return;
    // A turned image can reach beyond dest, so only an unturned one may be dropped by this test.
    if (degrees == 0 && !dest.Overlaps(Clip())) return;
    const Cached* cached = TextureFor(key, surface, version);
    if (!cached) return;
    Command c;
    c.type = Command::Type::Copy;
    c.texture = cached->texture;
    c.serial = cached->serial;
    c.textureWidth = cached->width, c.textureHeight = cached->height;
    c.r = ToByte(tint.r), c.g = ToByte(tint.g), c.b = ToByte(tint.b), c.a = ToByte(tint.a);
    if (source) c.hasSource = true, c.source = *source;
    c.dest = ToSdl(dest);
    c.degrees = degrees;
    Record(c);
}

void Renderer::DrawSprite(const Sprite& sprite, const RectF& dest, Color tint, float degrees) {
    // The version is fixed at 0, so a surface edited in place under the same key is not uploaded
    // again until ForgetTexture drops the entry.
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
    piece.textureWidth = cached->width, piece.textureHeight = cached->height;
    piece.r = ToByte(tint.r), piece.g = ToByte(tint.g), piece.b = ToByte(tint.b), piece.a = ToByte(tint.a);
    piece.hasSource = true;
    const int sw = sprite.Width(), sh = sprite.Height();
    // Destination border sizes, shrunk together when the rectangle is smaller than both borders.
    float l = b.left * borderScale, r = b.right * borderScale, t = b.top * borderScale, bo = b.bottom * borderScale;
    if (l + r > dest.width) {
        // Borders of 20 and 20 in a width of 30 give k 0.75 and become 15 each, leaving no middle
        // column.
        const float k = dest.width / (l + r);
        l *= k, r *= k;
    }
    if (t + bo > dest.height) {
        const float k = dest.height / (t + bo);
        t *= k, bo *= k;
    }
    const SDL_FRect d = ToSdl(dest);
    // Cut lines in the image: a width of 100 with borders of 10 gives 0, 10, 90, 100. Corners take
    // their size from the borders, and the pieces between them stretch.
    const int sx[4] = {0, b.left, sw - b.right, sw};
    const int sy[4] = {0, b.top, sh - b.bottom, sh};
    // Snap the inner lines to whole pixels so neighbouring pieces neither overlap nor leave gaps.
    const float dx[4] = {std::round(d.x), std::round(d.x + l), std::round(d.x + d.w - r), std::round(d.x + d.w)};
    const float dy[4] = {std::round(d.y), std::round(d.y + t), std::round(d.y + d.h - bo), std::round(d.y + d.h)};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            SDL_FRect dst{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            // A border of zero, or borders that meet, leaves pieces without area, and these are
            // skipped.
            if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
            piece.source = src;
            piece.dest = dst;
            Record(piece);
        }
}

void Renderer::ForgetTexture(uint64_t key) {
    auto it = textures.find(key);
    if (it == textures.end()) return;
    // While a frame is recorded but not flushed, its commands may hold this texture, so it is
    // retired; otherwise no command will run with it again and it can go at once.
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
    // Cut by the clip already in force, so a nested clip can only narrow it: 0 to 100 and then 50
    // to 200 leaves 50 to 100.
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
        // Flipped and rounded outwards: at height 960, y from 100.5 to 200.5 gives rows 759 to
        // 860.
        int top = static_cast<int>(std::floor(height - c.YMax())), bottom = static_cast<int>(std::ceil(height - c.y));
        SDL_Rect r{x0, top, x1 - x0, bottom - top};
        if (r.w <= 0 || r.h <= 0) r = {-10, -10, 1, 1};
        cmd.hasClip = true;
        // A Clip command carries its rectangle in source, already in SDL's coordinates, and
        // Execute reads it from there.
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
    // RGBA32 stores the bytes in the order R, G, B, A on either endianness, so offset 3 is alpha.
    // Rows are stepped by pitch because they may be padded.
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
