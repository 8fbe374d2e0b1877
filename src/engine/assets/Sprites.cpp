/*
 * Maps names to RGBA32 images with 9-slice borders, drawn in code or read from disk. Get and Has
 * both go through Load, which registers the generated shapes, then tries the cache, then the set
 * of known missing names, and only then the files. Whatever is found enters the map through Add,
 * which gives it a fresh texture key. When a sprite is replaced or cleared, the current renderer
 * is told to forget the old key.
 */
#include "engine/assets/Sprites.h"

#include "engine/Log.h"
#include "engine/render/Renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace engine {

namespace {

// Vets a name before it is joined to the content path: a leading slash would replace the base
// folder and ".." could climb out of it. Inner slashes are allowed, as in "ui/rounded".
bool IsSafeName(std::string_view name) {
    if (name.empty() || name.size() > 200) return false;
    if (name.front() == '/' || name.find("..") != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20) return false;
    return true;
}

// Coverage of a pixel by a rounded rectangle (w x h, corner radius r), 4x4 supersampled.
float RoundedCoverage(int px, int py, int w, int h, float r, float inset = 0) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const float x = px + (sx + 0.5f) / 4, y = py + (sy + 0.5f) / 4;
            const float cx = std::clamp(x, r + inset, w - r - inset), cy = std::clamp(y, r + inset, h - r - inset);
            const float dx = x - cx, dy = y - cy;
            if (x >= inset && x <= w - inset && y >= inset && y <= h - inset && dx * dx + dy * dy <= r * r) ++inside;
        }
    return inside / 16.0f;
}

// Returns a fully transparent surface, or null when SDL cannot allocate it.
SurfacePtr MakeSurface(int w, int h) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (s) SDL_memset(s->pixels, 0, static_cast<size_t>(s->pitch) * h);
    return s;
}

// Overwrites one pixel without blending or bounds checks. The byte order holds only for RGBA32
// surfaces. Alpha is rounded: 0.5 becomes 128.
void Put(SDL_Surface* s, int x, int y, uint8_t r, uint8_t g, uint8_t b, float a) {
    auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = static_cast<uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255 + 0.5f);
}

SurfacePtr Rounded(int radius) {
    // The two extra pixels keep a straight strip between the corners: radius 32 gives a 66 x 66
    // image.
    const int size = radius * 2 + 2;
    SurfacePtr s = MakeSurface(size, size);
    if (!s) return s;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) Put(s.get(), x, y, 255, 255, 255, RoundedCoverage(x, y, size, size, radius));
    return s;
}

}  // namespace

Sprites& Sprites::Instance() {
    static Sprites instance;
    return instance;
}

Sprites::Sprites() : contentFolder(ZODIRID_CONTENT_DIR) {}

void Sprites::SetContentFolder(std::string folder) {
    contentFolder = std::move(folder);
    Clear();
}

void Sprites::Clear() {
    // Must run while the sprites still exist, since their keys are read here. Sprite pointers
    // handed out earlier dangle after the clear.
    if (Renderer* r = Renderer::Current())
        for (auto& [name, sprite] : sprites) r->ForgetTexture(sprite->textureKey);
    sprites.clear();
    missing.clear();
    loggedMissing.clear();
    // The next lookup generates the shapes again; sprites registered by other code have to be
    // added anew.
    builtinsAdded = false;
}

const Sprite* Sprites::Add(std::string name, SurfacePtr surface, SpriteBorder border) {
    if (surface && surface->format->format != SDL_PIXELFORMAT_RGBA32) surface = ConvertToRgba(surface.get());
    auto sprite = std::make_unique<Sprite>();
    sprite->name = name;
    sprite->surface = std::move(surface);
    sprite->border = border;
    sprite->textureKey = NewTextureKey();
    // Replacing a sprite destroys the old object, so pointers to it must not be kept. Its texture
    // key is read first, while the slot still holds it.
    auto& slot = sprites[name];
    if (slot)
        if (Renderer* r = Renderer::Current()) r->ForgetTexture(slot->textureKey);
    slot = std::move(sprite);
    missing.erase(name);
    return slot.get();
}

void Sprites::AddBuiltins() {
    if (builtinsAdded) return;
    builtinsAdded = true;
    Add("ui/rounded", Rounded(32), {33, 33, 33, 33});
    Add("ui/pill", Rounded(64), {65, 65, 65, 65});
    {
        SurfacePtr s = MakeSurface(128, 128);
        if (s)
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x) Put(s.get(), x, y, 255, 255, 255, RoundedCoverage(x, y, 128, 128, 64));
        Add("ui/circle", std::move(s));
    }
    {
        SurfacePtr s = MakeSurface(128, 128);
        if (s)
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x) {
                    const float outer = RoundedCoverage(x, y, 128, 128, 64);
                    const float inner = RoundedCoverage(x, y, 128, 128, 50, 14);
                    const float angle = std::atan2(y + 0.5f - 64, x + 0.5f - 64);  // -pi..pi
                    const float t = (angle + 3.14159265f) / (2 * 3.14159265f);     // 0..1 round the ring
                    // Outer minus inner disc leaves a band 14 pixels wide. Its alpha is 0 for
                    // about the first 13% of the turn, 0.425 at t = 0.5, and 1 at the end.
                    Put(s.get(), x, y, 255, 255, 255, (outer - inner) * std::clamp(t * 1.15f - 0.15f, 0.0f, 1.0f));
                }
        Add("ui/ring", std::move(s));
    }
    {
        SurfacePtr s = MakeSurface(1, 1);
        if (s) Put(s.get(), 0, 0, 255, 255, 255, 1);
        Add("ui/white", std::move(s));
    }
    {
        const int size = 96, r = 40;
        SurfacePtr s = MakeSurface(size, size);
        if (s)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const float cx = std::clamp(x + 0.5f, 48.0f, 48.0f), cy = std::clamp(y + 0.5f, 48.0f, 48.0f);
                    const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                    // Full strength up to 16 pixels from the centre, then a linear fall to 0 at
                    // 40. Squaring softens the edge: at distance 28, a is 0.5 and the alpha 0.25 *
                    // 0.35 = 0.0875.
                    const float a = std::clamp(1.0f - (d - (r - 24)) / 24.0f, 0.0f, 1.0f);
                    Put(s.get(), x, y, 0, 0, 0, a * a * 0.35f);
                }
        Add("ui/shadow", std::move(s), {47, 47, 47, 47});
    }
}

const Sprite* Sprites::Get(std::string_view name) {
    return Load(name, true);
}

bool Sprites::Has(std::string_view name) {
    return Load(name, false) != nullptr;
}

const Sprite* Sprites::Load(std::string_view name, bool logMissing) {
    AddBuiltins();
    std::string key(name);
    auto it = sprites.find(key);
    // The map comes first, so a sprite registered in code hides a file of the same name.
    if (it != sprites.end()) return it->second.get();
    // Has records a missing name without logging it; the first Get afterwards still gives the
    // warning, through loggedMissing.
    if (missing.count(key)) {
        if (logMissing && loggedMissing.insert(key).second) Log::Warning("[UI] Missing sprite: {0}", key);
        return nullptr;
    }
    SurfacePtr surface;
    SpriteBorder border;
    if (IsSafeName(name)) {
        const std::filesystem::path base = std::filesystem::path(contentFolder) / "sprites" / key;
        std::error_code ec;
        for (const char* ext : {".png", ".jpg"}) {
            std::filesystem::path file = base;
            // Appends instead of replacing an extension, so a name containing a dot stays whole.
            file += ext;
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            SDL_Surface* loaded = IMG_Load(file.string().c_str());
            if (!loaded) {
                Log::Warning("[UI] Couldn't load sprite {0}: {1}", file.string(), IMG_GetError());
                // A PNG that fails to decode ends the search; the JPG is not tried.
                break;
            }
            surface = ConvertToRgba(loaded);
            SDL_FreeSurface(loaded);
            std::filesystem::path slice = base;
            slice += ".slice";
            std::ifstream in(slice);
            int l, b, r, t;
            // All four numbers must parse, be non-negative and fit the image, or the border stays
            // zero. With a width of 66, 33 + 33 is accepted and 34 + 33 is not.
            if (in >> l >> b >> r >> t && surface && l >= 0 && b >= 0 && r >= 0 && t >= 0 && l + r <= surface->w &&
                b + t <= surface->h)
                border = {l, b, r, t};
            break;
        }
    }
    if (!surface) {
        // Remembered until Clear or an Add of that name, so a file created later is not noticed
        // before then.
        missing.insert(key);
        if (logMissing && loggedMissing.insert(key).second) Log::Warning("[UI] Missing sprite: {0}", key);
        return nullptr;
    }
    return Add(key, std::move(surface), border);
}

}  // namespace engine
