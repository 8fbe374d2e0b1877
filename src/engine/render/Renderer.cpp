#include "engine/render/Renderer.h"

#include "engine/Log.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__linux__) && !defined(__ANDROID__)
#include <unistd.h>
#endif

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

bool ParseWindowBackend(std::string_view name, WindowBackend& out) {
    if (name == "auto") out = WindowBackend::Auto;
    else if (name == "accelerated") out = WindowBackend::Accelerated;
    else if (name == "software") out = WindowBackend::Software;
    else return false;
    return true;
}

bool Renderer::IsSoftwareGlName(std::string_view glRenderer) {
    // Mesa's llvmpipe, softpipe and swrast, its OpenSWR and lavapipe, and Microsoft's GDI fallback.
    for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR", "lavapipe",
                                      "GDI Generic"})
        if (glRenderer.find(software) != std::string_view::npos) return true;
    return false;
}

namespace {
// The name the renderer's GL driver gives itself ("" when it does not draw through GL). The GL
// renderers of SDL leave their context current once made.
std::string GlRendererName(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name) return {};
    const std::string_view name = info.name;
    if (name.rfind("opengl", 0) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// True when the machine surely has no graphics card to draw with: on a desktop Linux, no device
// node of a GPU driver (a virtual display, a container, a server). GL there can only be a software
// one, and making a context just to learn so costs more than the first frame.
bool NoGraphicsDevice() {
#if defined(__linux__) && !defined(__ANDROID__)
    for (const char* device : {"/dev/dri", "/dev/nvidiactl", "/dev/nvidia0", "/dev/dxg"})
        if (access(device, F_OK) == 0) return false;
    return true;
#else
    return false;
#endif
}

SDL_Renderer* SoftwareWindowRenderer(SDL_Window* window) {
    // Straight into the window's pixels (no GL texture in between): the surface keeps them from one
    // frame to the next, so a frame draws only what changed.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}
}  // namespace

std::unique_ptr<Renderer> Renderer::ForWindow(SDL_Window* window, WindowBackend backend) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Renderer* r = nullptr;
    if (backend == WindowBackend::Auto && NoGraphicsDevice()) {
        Log::Info("[UI] No graphics card: using the software renderer");
        backend = WindowBackend::Software;
    }
    if (backend != WindowBackend::Software) {
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (r && backend == WindowBackend::Auto) {
            const std::string gl = GlRendererName(r);
            if (IsSoftwareGlName(gl)) {
                Log::Info("[UI] The GL driver draws on the processor ({0}): using the software renderer", gl);
                SDL_DestroyRenderer(r);
                r = nullptr;
            }
        }
    }
    if (!r) r = SoftwareWindowRenderer(window);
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
            SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(c.texture, c.a);
            if (Replaces(c)) {
                // Blending a pixel of full alpha gives that pixel: copying it is the same, faster.
                SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
                SDL_RenderCopyF(renderer, c.texture, c.hasSource ? &c.source : nullptr, &c.dest);
                SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            } else if (CopyInPieces(c)) {
            } else if (c.degrees == 0)
                SDL_RenderCopyF(renderer, c.texture, c.hasSource ? &c.source : nullptr, &c.dest);
            else
                SDL_RenderCopyExF(renderer, c.texture, c.hasSource ? &c.source : nullptr, &c.dest, -c.degrees, nullptr,
                                  SDL_FLIP_NONE);
            break;
        case Command::Type::Clip:
            if (within) {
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

bool Empty(const SDL_Rect& r) {
    return r.w <= 0 || r.h <= 0;
}

int64_t Area(const SDL_Rect& r) {
    return Empty(r) ? 0 : static_cast<int64_t>(r.w) * r.h;
}

SDL_Rect Overlap(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{0, 0, 0, 0};
    if (Empty(a) || Empty(b) || !SDL_IntersectRect(&a, &b, &out)) return {0, 0, 0, 0};
    return out;
}

// Grows `into` to cover `r` (an empty `into` becomes `r`).
void Cover(SDL_Rect& into, const SDL_Rect& r) {
    if (Empty(r)) return;
    if (Empty(into))
        into = r;
    else
        SDL_UnionRect(&into, &r, &into);
}

// Rectangles whose union is no larger than the two together are joined until none are (and all of
// them when there are many), so that few pixels are drawn twice and none that need not be.
void Join(std::vector<SDL_Rect>& rects) {
    rects.erase(std::remove_if(rects.begin(), rects.end(), Empty), rects.end());
    if (rects.size() > 16) {
        SDL_Rect all{0, 0, 0, 0};
        for (const SDL_Rect& r : rects) Cover(all, r);
        rects.assign(1, all);
        return;
    }
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t a = 0; a < rects.size() && !joined; ++a)
            for (size_t b = a + 1; b < rects.size() && !joined; ++b) {
                SDL_Rect both;
                SDL_UnionRect(&rects[a], &rects[b], &both);
                if (Area(both) > Area(rects[a]) + Area(rects[b])) continue;
                rects[a] = both;
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(b));
                joined = true;
            }
    }
}

}  // namespace

std::vector<Renderer::Placed> Renderer::Place(const std::vector<Command>& list) const {
    const SDL_Rect screen{0, 0, width, height};
    std::vector<Placed> out;
    out.reserve(list.size());
    SDL_Rect clip = screen;
    for (const Command& c : list) {
        if (c.type == Command::Type::Clip) clip = c.hasClip ? c.source : screen;
        out.push_back({clip, Touched(c, clip)});
    }
    return out;
}

bool Renderer::ExactWithin(const std::vector<Placed>& now, const SDL_Rect& within) const {
    for (size_t j = 0; j < commands.size(); ++j) {
        const Command& c = commands[j];
        if (c.type != Command::Type::Copy || Empty(Overlap(now[j].touched, within))) continue;
        const int sw = c.hasSource ? c.source.w : c.textureWidth, sh = c.hasSource ? c.source.h : c.textureHeight;
        if (c.degrees != 0 || c.dest.w != static_cast<float>(sw) || c.dest.h != static_cast<float>(sh)) return false;
    }
    return true;
}

bool Renderer::Replaces(const Command& c) const {
    if (!partialRedraw || c.type != Command::Type::Copy || !c.opaque || c.degrees != 0) return false;
    if ((c.r & c.g & c.b & c.a) != 255) return false;
    const int sw = c.hasSource ? c.source.w : c.textureWidth, sh = c.hasSource ? c.source.h : c.textureHeight;
    return c.dest.w == static_cast<float>(sw) && c.dest.h == static_cast<float>(sh);
}

size_t Renderer::FirstShowing(const SDL_Rect* region) const {
    const SDL_Rect screen{0, 0, width, height};
    const SDL_Rect wanted = region ? Overlap(*region, screen) : screen;
    if (Empty(wanted)) return 0;
    for (size_t k = commands.size(); k-- > 1;) {
        const Command& c = commands[k];
        if (!Replaces(c)) continue;
        const SDL_FRect& d = c.dest;
        if (d.x != std::floor(d.x) || d.y != std::floor(d.y)) continue;  // placed in whole pixels: exactly there
        SDL_Rect drawn{static_cast<int>(d.x), static_cast<int>(d.y), static_cast<int>(d.w), static_cast<int>(d.h)};
        for (size_t i = k; i-- > 0;)
            if (commands[i].type == Command::Type::Clip) {
                if (commands[i].hasClip) drawn = Overlap(drawn, commands[i].source);
                break;
            }
        SDL_Rect covered;
        if (SDL_IntersectRect(&drawn, &wanted, &covered) && SameRect(covered, wanted)) return k;
    }
    return 0;
}

bool Renderer::CopyInPieces(const Command& c) {
    if (!partialRedraw || c.degrees != 0 || (c.r & c.g & c.b & c.a) != 255) return false;
    const SDL_Rect whole{0, 0, c.textureWidth, c.textureHeight};
    const SDL_Rect s = c.hasSource ? Overlap(c.source, whole) : whole;
    if (Empty(s) || c.dest.w != static_cast<float>(s.w) || c.dest.h != static_cast<float>(s.h) ||
        c.dest.x != std::floor(c.dest.x) || c.dest.y != std::floor(c.dest.y))
        return false;
    const SDL_Rect rows = Overlap(c.solidRows, s), columns = Overlap(c.solidColumns, s);
    // Worth it for a good share of solid pixels (each piece is one more blit).
    constexpr int64_t kWorthFrom = 2048;
    if (std::max(Area(rows), Area(columns)) < std::max(kWorthFrom, Area(s) / 4)) return false;
    // Cut at the bands' edges; a cell inside either band is solid.
    int xs[6] = {s.x, s.x + s.w, rows.x, rows.x + rows.w, columns.x, columns.x + columns.w};
    int ys[6] = {s.y, s.y + s.h, rows.y, rows.y + rows.h, columns.y, columns.y + columns.h};
    const auto cuts = [](int* v, int lo, int hi) {
        for (int i = 0; i < 6; ++i) v[i] = std::clamp(v[i], lo, hi);
        std::sort(v, v + 6);
        return static_cast<int>(std::unique(v, v + 6) - v);
    };
    const int nx = cuts(xs, s.x, s.x + s.w), ny = cuts(ys, s.y, s.y + s.h);
    const auto within = [](const SDL_Rect& cell, const SDL_Rect& band) {
        return !Empty(band) && cell.x >= band.x && cell.y >= band.y && cell.x + cell.w <= band.x + band.w &&
               cell.y + cell.h <= band.y + band.h;
    };
    const auto blit = [&](const SDL_Rect& from, bool solid) {
        SDL_SetTextureBlendMode(c.texture, solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        const SDL_FRect to{c.dest.x + static_cast<float>(from.x - s.x), c.dest.y + static_cast<float>(from.y - s.y),
                           static_cast<float>(from.w), static_cast<float>(from.h)};
        SDL_RenderCopyF(renderer, c.texture, &from, &to);
    };
    for (int j = 0; j + 1 < ny; ++j) {
        // Neighbouring cells of a row drawn the same way go as one piece.
        SDL_Rect piece{xs[0], ys[j], 0, ys[j + 1] - ys[j]};
        bool pieceSolid = false;
        for (int i = 0; i + 1 < nx; ++i) {
            const SDL_Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            const bool solid = within(cell, rows) || within(cell, columns);
            if (piece.w > 0 && solid != pieceSolid) {
                blit(piece, pieceSolid);
                piece = {cell.x, cell.y, 0, cell.h};
            }
            pieceSolid = solid;
            piece.w += cell.w;
        }
        if (piece.w > 0) blit(piece, pieceSolid);
    }
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
    return true;
}

void Renderer::StartAt(size_t from, const SDL_Rect* region) {
    if (from == 0) return;  // the clear sets the clip
    Command clip;
    clip.type = Command::Type::Clip;  // none, unless one is in force
    for (size_t i = from; i-- > 0;)
        if (commands[i].type == Command::Type::Clip) {
            clip = commands[i];
            break;
        }
    Execute(clip, region);
}

void Renderer::DrawWithin(const std::vector<Placed>& now, const SDL_Rect& within) {
    const size_t from = FirstShowing(&within);
    StartAt(from, &within);
    for (size_t j = from; j < commands.size(); ++j) {
        const Command& c = commands[j];
        const bool draws = c.type == Command::Type::Fill || c.type == Command::Type::Copy;
        if (draws && Empty(Overlap(now[j].touched, within))) continue;
        Execute(c, &within);
    }
}

SDL_Surface* Renderer::KeptPixels() const {
    if (target) return target;
    // A software renderer for a window draws straight into the window's surface.
    SDL_Window* window = partialRedraw ? SDL_RenderGetWindow(renderer) : nullptr;
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    return surface && surface->w == width && surface->h == height ? surface : nullptr;
}

bool Renderer::SameCall(const Placed& pa, const Placed& pb, const Command& a, const Command& b) {
    if (a.type != b.type || !SameRect(pa.clip, pb.clip)) return false;
    switch (a.type) {
        case Command::Type::Clear:
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        case Command::Type::Clip:
            return a.hasClip == b.hasClip && (!a.hasClip || SameRect(a.source, b.source));
        case Command::Type::Fill:
        case Command::Type::Copy:
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a && a.serial == b.serial &&
                   a.hasSource == b.hasSource && (!a.hasSource || SameRect(a.source, b.source)) &&
                   std::memcmp(&a.dest, &b.dest, sizeof a.dest) == 0 && a.degrees == b.degrees;
    }
    return false;
}

bool Renderer::FlushChangedPart() {
    if (shown.empty() || commands.empty()) return false;
    const Command& clear = commands.front();
    const Command& shownClear = shown.front();
    if (clear.type != Command::Type::Clear || shownClear.type != Command::Type::Clear || clear.r != shownClear.r ||
        clear.g != shownClear.g || clear.b != shownClear.b || clear.a != shownClear.a)
        return false;
    const SDL_Rect screen{0, 0, width, height};
    const std::vector<Placed> before = Place(shown), now = Place(commands);
    const auto same = [&](size_t i, size_t j) { return SameCall(before[i], now[j], shown[i], commands[j]); };
    // The calls both frames share at their start and at their end draw the same pixels; those
    // between them mark what changed.
    const size_t n = shown.size(), m = commands.size();
    size_t prefix = 0;
    while (prefix < n && prefix < m && same(prefix, prefix)) ++prefix;
    size_t suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && same(n - 1 - suffix, m - 1 - suffix)) ++suffix;
    SDL_Rect dirty{0, 0, 0, 0};
    for (size_t i = prefix; i < n - suffix; ++i) Cover(dirty, before[i].touched);
    for (size_t j = prefix; j < m - suffix; ++j) Cover(dirty, now[j].touched);
    const SDL_Rect within = Overlap(dirty, screen);
    lastPixelsMoved = 0;
    if (Empty(within)) {
        lastPixelsDrawn = 0;  // the calls changed, the pixels did not
        return true;
    }
    // A large change may be a list that moved: moving its pixels may cost less than drawing them.
    constexpr int64_t kWorthMovingFrom = 4096;
    if (Area(within) >= kWorthMovingFrom && FlushMoved(before, now, Area(within))) return true;
    if (SameRect(within, screen) || !ExactWithin(now, within)) return false;
    DrawWithin(now, within);
    lastPixelsDrawn = Area(within);
    return true;
}

bool Renderer::FlushMoved(const std::vector<Placed>& before, const std::vector<Placed>& now, int64_t partArea) {
    const SDL_Rect screen{0, 0, width, height};
    // The frames as runs of calls under one clip; the run of the new frame with the most drawing is
    // the one that may have moved, matched with the old frame's largest run under the same clip.
    struct Run {
        size_t begin = 0, end = 0, draws = 0;
        SDL_Rect clip{0, 0, 0, 0};
    };
    const auto isDraw = [](const Command& c) { return c.type == Command::Type::Fill || c.type == Command::Type::Copy; };
    const auto largest = [&](const std::vector<Command>& list, const std::vector<Placed>& placed,
                             const SDL_Rect* clip) {
        Run best, run;
        for (size_t k = 0; k <= list.size(); ++k) {
            if (k == list.size() || list[k].type == Command::Type::Clip) {
                run.end = k;
                if (run.draws > best.draws && (!clip || SameRect(*clip, run.clip))) best = run;
                if (k == list.size()) break;
                run = {k, k, 0, placed[k].clip};
            }
            if (isDraw(list[k])) ++run.draws;
        }
        return best;
    };
    const Run news = largest(commands, now, nullptr);
    if (news.draws == 0) return false;
    const Run olds = largest(shown, before, &news.clip);
    if (olds.draws == 0) return false;
    const SDL_Rect area = Overlap(news.clip, screen);
    if (Area(area) == 0) return false;

    // The distance the run moved: the one most of its calls agree on (a call matches one of the old
    // run's with the same texture, colour and size at the same x, at most a few candidates each).
    const auto keyOf = [](const Command& c) {
        uint64_t h = 1469598103934665603ull;
        HashInto(h, c.type);
        HashInto(h, c.r), HashInto(h, c.g), HashInto(h, c.b), HashInto(h, c.a);
        HashInto(h, c.serial), HashInto(h, c.hasSource);
        if (c.hasSource) HashInto(h, c.source.x), HashInto(h, c.source.y), HashInto(h, c.source.w), HashInto(h, c.source.h);
        HashInto(h, c.dest.x), HashInto(h, c.dest.w), HashInto(h, c.dest.h), HashInto(h, c.degrees);
        return h;
    };
    std::vector<std::pair<uint64_t, size_t>> keyed;
    keyed.reserve(olds.draws);
    for (size_t i = olds.begin; i < olds.end; ++i)
        if (isDraw(shown[i])) keyed.emplace_back(keyOf(shown[i]), i);
    std::sort(keyed.begin(), keyed.end());
    const auto candidates = [&](const Command& c) {
        const uint64_t key = keyOf(c);
        return std::equal_range(keyed.begin(), keyed.end(), std::pair<uint64_t, size_t>{key, 0},
                                [](const auto& a, const auto& b) { return a.first < b.first; });
    };
    std::vector<std::pair<int, int>> votes;  // distance, calls agreeing
    for (size_t j = news.begin; j < news.end; ++j) {
        if (!isDraw(commands[j])) continue;
        auto [from, to] = candidates(commands[j]);
        for (int tries = 0; from != to && tries < 4; ++from, ++tries) {
            const float d = commands[j].dest.y - shown[from->second].dest.y;
            if (d == 0 || d != std::floor(d) || std::fabs(d) >= static_cast<float>(area.h)) continue;
            const int dy = static_cast<int>(d);
            auto it = std::find_if(votes.begin(), votes.end(), [dy](const auto& v) { return v.first == dy; });
            if (it == votes.end())
                votes.emplace_back(dy, 1);
            else
                ++it->second;
        }
    }
    if (votes.empty()) return false;
    const auto best = std::max_element(votes.begin(), votes.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const int dy = best->first;
    if (best->second * 4 < static_cast<int>(news.draws)) return false;  // mostly not a move

    // A call gives the old one's pixels moved by dy when it is the same call dy lower on the screen,
    // placed in whole pixels the same way (same fraction, no truncation across zero), and a scaled
    // image in neither frame cut by the clip.
    const auto inside = [&area](const SDL_FRect& d) {
        return d.x >= static_cast<float>(area.x) && d.y >= static_cast<float>(area.y) &&
               d.x + d.w <= static_cast<float>(area.x + area.w) && d.y + d.h <= static_cast<float>(area.y + area.h);
    };
    const auto movedCopy = [&](const Command& a, const Command& b) {
        if (b.dest.y != a.dest.y + static_cast<float>(dy) || a.degrees != 0 || b.degrees != 0) return false;
        if (b.dest.y - std::floor(b.dest.y) != a.dest.y - std::floor(a.dest.y)) return false;
        if (b.dest.y != std::floor(b.dest.y) && (a.dest.y < 0 || b.dest.y < 0)) return false;
        if (b.type == Command::Type::Copy) {
            const int sw = b.hasSource ? b.source.w : b.textureWidth, sh = b.hasSource ? b.source.h : b.textureHeight;
            const bool scaled = b.dest.w != static_cast<float>(sw) || b.dest.h != static_cast<float>(sh);
            if (scaled && (!inside(a.dest) || !inside(b.dest))) return false;
        }
        return true;  // the rest is in the key
    };
    // Match in order: each new call with the first old one after the last match that it moves.
    std::vector<char> oldMatched(olds.end - olds.begin, 0), newMatched(news.end - news.begin, 0);
    size_t next = olds.begin;
    for (size_t j = news.begin; j < news.end; ++j) {
        if (!isDraw(commands[j])) continue;
        auto [from, to] = candidates(commands[j]);
        from = std::lower_bound(from, to, std::pair<uint64_t, size_t>{from == to ? 0 : from->first, next});
        for (; from != to; ++from)
            if (movedCopy(shown[from->second], commands[j])) {
                oldMatched[from->second - olds.begin] = newMatched[j - news.begin] = 1;
                next = from->second + 1;
                break;
            }
    }

    // What the move does not give.
    std::vector<SDL_Rect> dirty;
    const auto moved = [dy](SDL_Rect r) {
        r.y += dy;
        return r;
    };
    // The strip uncovered at one end.
    if (dy < 0)
        dirty.push_back({area.x, area.y + area.h + dy, area.w, -dy});
    else
        dirty.push_back({area.x, area.y, area.w, dy});
    for (size_t i = olds.begin; i < olds.end; ++i)
        if (isDraw(shown[i]) && !oldMatched[i - olds.begin]) dirty.push_back(Overlap(moved(before[i].touched), area));
    for (size_t j = news.begin; j < news.end; ++j)
        if (isDraw(commands[j]) && !newMatched[j - news.begin]) dirty.push_back(Overlap(now[j].touched, area));
    // Calls before and after the run: those that differ (as the whole frame's are compared).
    const auto differ = [&](size_t i0, size_t i1, size_t j0, size_t j1) {
        size_t p = 0;
        while (i0 + p < i1 && j0 + p < j1 && SameCall(before[i0 + p], now[j0 + p], shown[i0 + p], commands[j0 + p])) ++p;
        size_t s = 0;
        while (s < i1 - i0 - p && s < j1 - j0 - p &&
               SameCall(before[i1 - 1 - s], now[j1 - 1 - s], shown[i1 - 1 - s], commands[j1 - 1 - s]))
            ++s;
        for (size_t i = i0 + p; i < i1 - s; ++i) dirty.push_back(before[i].touched);
        for (size_t j = j0 + p; j < j1 - s; ++j) dirty.push_back(now[j].touched);
    };
    differ(0, olds.begin, 0, news.begin);
    differ(olds.end, shown.size(), news.end, commands.size());
    // Calls outside the run that reach into its clip stay where they are while the pixels move: where
    // they were and where they moved to is drawn again, unless they are the same everywhere there (a
    // plain fill over the whole clip).
    const auto stays = [&](const Command& c, const Placed& p) {
        if (!isDraw(c) || Empty(Overlap(p.touched, area))) return;
        if (c.type == Command::Type::Fill) {
            // Placed in whole pixels it covers exactly its rectangle; otherwise up to a pixel less at
            // its start and two at its end.
            const SDL_FRect& d = c.dest;
            const bool whole = d.x == std::floor(d.x) && d.y == std::floor(d.y) && d.w == std::floor(d.w) &&
                               d.h == std::floor(d.h);
            const float start = whole ? 0.0f : 1.0f, end = whole ? 0.0f : 2.0f;
            if (d.x + start <= static_cast<float>(area.x) && d.y + start <= static_cast<float>(area.y) &&
                d.x + d.w - end >= static_cast<float>(area.x + area.w) &&
                d.y + d.h - end >= static_cast<float>(area.y + area.h))
                return;
        }
        dirty.push_back(Overlap(p.touched, area));
        dirty.push_back(Overlap(moved(p.touched), area));
    };
    for (size_t i = 0; i < shown.size(); ++i)
        if (i < olds.begin || i >= olds.end) stays(shown[i], before[i]);
    for (size_t j = 0; j < commands.size(); ++j)
        if (j < news.begin || j >= news.end) stays(commands[j], now[j]);
    for (SDL_Rect& r : dirty) r = Overlap(r, screen);
    Join(dirty);
    int64_t drawn = 0;
    for (const SDL_Rect& r : dirty) drawn += Area(r);
    // Moving rows costs a fraction of drawing them.
    const int64_t movedArea = Area(area) - static_cast<int64_t>(std::abs(dy)) * area.w;
    if (drawn + movedArea / 4 >= partArea) return false;
    for (const SDL_Rect& r : dirty)
        if (!ExactWithin(now, r)) return false;

    SDL_Surface* pixels = KeptPixels();
    if (!pixels) return false;
    SDL_RenderFlush(renderer);  // the calls SDL still holds land before the pixels move
    if (SDL_MUSTLOCK(pixels) && SDL_LockSurface(pixels) != 0) return false;
    const int bytes = pixels->format->BytesPerPixel;
    auto* base = static_cast<uint8_t*>(pixels->pixels) + static_cast<ptrdiff_t>(area.x) * bytes;
    const size_t rowBytes = static_cast<size_t>(area.w) * bytes;
    const auto row = [&](int y) { return base + static_cast<ptrdiff_t>(y) * pixels->pitch; };
    // Row y takes the pixels of row y - dy: upwards in order from the top, downwards from the bottom.
    if (dy < 0)
        for (int y = area.y; y < area.y + area.h + dy; ++y) std::memcpy(row(y), row(y - dy), rowBytes);
    else
        for (int y = area.y + area.h - 1; y >= area.y + dy; --y) std::memcpy(row(y), row(y - dy), rowBytes);
    if (SDL_MUSTLOCK(pixels)) SDL_UnlockSurface(pixels);
    for (const SDL_Rect& r : dirty) DrawWithin(now, r);
    lastPixelsDrawn = drawn;
    lastPixelsMoved = movedArea;
    ++framesMoved;
    return true;
}

bool Renderer::Flush() {
    if (!recording || flushed) return false;
    flushed = true;
    if (!invalid && frameHash == shownHash) {
        ++framesSkipped;
        DestroyRetired();
        return false;
    }
    if (!invalid && partialRedraw && FlushChangedPart()) {
        ++framesDrawnInPart;
    } else {
        const size_t from = FirstShowing(nullptr);
        StartAt(from, nullptr);
        for (size_t j = from; j < commands.size(); ++j) Execute(commands[j], nullptr);
        lastPixelsDrawn = static_cast<int64_t>(width) * height;
        lastPixelsMoved = 0;
    }
    // The frame's calls stay as the ones on screen (compared by upload serial, never carried out again).
    shown = commands;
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

namespace {

// No pixel of the surface lets what is below show through.
bool Opaque(SDL_Surface* s) {
    if (SDL_HasColorKey(s) || SDL_ISPIXELFORMAT_INDEXED(s->format->format)) return false;
    const Uint32 mask = s->format->Amask;
    if (mask == 0) return true;
    if (s->format->BytesPerPixel != 4 || (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)) return false;
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & mask) != mask) {
                opaque = false;
                break;
            }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return opaque;
}

// The solid bands of a 4-byte surface with alpha (locked): from the middle pixel, the run of solid
// pixels along its row grown up and down while the rows stay solid over it, and the same turned.
void SolidBands(SDL_Surface* s, SDL_Rect& rows, SDL_Rect& columns) {
    rows = columns = {0, 0, 0, 0};
    const Uint32 mask = s->format->Amask;
    const auto solid = [&](int x, int y) {
        return (reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x] & mask) ==
               mask;
    };
    const int mx = s->w / 2, my = s->h / 2;
    if (s->w == 0 || s->h == 0 || !solid(mx, my)) return;
    const auto rowSolid = [&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            if (!solid(x, y)) return false;
        return true;
    };
    const auto columnSolid = [&](int x, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            if (!solid(x, y)) return false;
        return true;
    };
    int x0 = mx, x1 = mx + 1;
    while (x0 > 0 && solid(x0 - 1, my)) --x0;
    while (x1 < s->w && solid(x1, my)) ++x1;
    int y0 = my, y1 = my + 1;
    while (y0 > 0 && rowSolid(y0 - 1, x0, x1)) --y0;
    while (y1 < s->h && rowSolid(y1, x0, x1)) ++y1;
    rows = {x0, y0, x1 - x0, y1 - y0};
    y0 = my, y1 = my + 1;
    while (y0 > 0 && solid(mx, y0 - 1)) --y0;
    while (y1 < s->h && solid(mx, y1)) ++y1;
    x0 = mx, x1 = mx + 1;
    while (x0 > 0 && columnSolid(x0 - 1, y0, y1)) --x0;
    while (x1 < s->w && columnSolid(x1, y0, y1)) ++x1;
    columns = {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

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
    Cached fresh{texture, version, ++uploads};
    fresh.width = surface->w, fresh.height = surface->h;
    // What is solid in the picture only serves a software target's copies without blending: a GPU
    // renderer blends anyway, so its uploads skip the scans.
    if (partialRedraw) {
        fresh.opaque = Opaque(surface);
        if (fresh.opaque) {
            fresh.solidRows = fresh.solidColumns = {0, 0, surface->w, surface->h};
        } else if (surface->format->Amask && surface->format->BytesPerPixel == 4 && !SDL_HasColorKey(surface) &&
                   (!SDL_MUSTLOCK(surface) || SDL_LockSurface(surface) == 0)) {
            SolidBands(surface, fresh.solidRows, fresh.solidColumns);
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        }
    }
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
    c.textureWidth = cached->width, c.textureHeight = cached->height;
    c.opaque = cached->opaque;
    c.solidRows = cached->solidRows, c.solidColumns = cached->solidColumns;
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
    piece.opaque = cached->opaque;
    piece.solidRows = cached->solidRows, piece.solidColumns = cached->solidColumns;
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
