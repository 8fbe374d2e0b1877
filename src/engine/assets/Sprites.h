// Sprites by name: PNG files under the content folder's sprites/ ("bubble_left" ->
// content/sprites/bubble_left.png, with an optional bubble_left.slice text file "left bottom right
// top" giving the 9-slice borders in pixels), plus sprites the code registers (generated shapes).
//
// A missing sprite is logged once ("[UI] Missing sprite: NAME") and Get returns nullptr; callers
// draw nothing for it. Main thread only.
#pragma once

#include "engine/render/SurfaceOps.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace engine {

// 9-slice borders in the sprite's pixels; all zero for a simple sprite.
struct SpriteBorder {
    int left = 0, bottom = 0, right = 0, top = 0;
    bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

struct Sprite {
    std::string name;
    SurfacePtr surface;  // RGBA32
    SpriteBorder border;
    uint64_t textureKey = 0;  // the renderer's cache key for this image

    int Width() const { return surface ? surface->w : 0; }
    int Height() const { return surface ? surface->h : 0; }
};

class Sprites {
public:
    static Sprites& Instance();

    // The folder whose sprites/ subfolder holds the PNG files (the source content folder by default).
    void SetContentFolder(std::string folder);

    // The sprite of that name, loaded on first use; nullptr when there is none (logged once per name).
    const Sprite* Get(std::string_view name);
    // True when a sprite of that name exists (loads it; logs nothing).
    bool Has(std::string_view name);
    // Registers (or replaces) a sprite made in code. Returns it.
    const Sprite* Add(std::string name, SurfacePtr surface, SpriteBorder border = {});

    // The generated shapes every screen uses, registered on first use of the library:
    //   "ui/rounded"  white rounded rectangle (radius 32 px, 9-slice borders 32) for bubbles, buttons, panels
    //   "ui/pill"     white rounded rectangle (radius 64 px, borders 64)
    //   "ui/circle"   white disc, 128 px
    //   "ui/ring"     white ring with a gap (a spinner), 128 px
    //   "ui/white"    1 px white (flat colour fills)
    //   "ui/shadow"   soft dark rounded shadow (9-slice)
    void AddBuiltins();

    // Forgets every loaded sprite and the missing-name memory (tests).
    void Clear();

private:
    Sprites();
    const Sprite* Load(std::string_view name, bool logMissing);

    std::string contentFolder;
    bool builtinsAdded = false;
    std::unordered_map<std::string, std::unique_ptr<Sprite>> sprites;
    std::unordered_set<std::string> missing, loggedMissing;
};

}  // namespace engine
