// The 2-D renderer: SDL's renderer drawing either into a window or into an offscreen surface
// (the software renderer, no display needed), with the same calls for both.
//
// Coordinates are screen pixels with y up from the bottom edge (the UI's convention). Images are
// uploaded as textures once per cache key and kept until forgotten or until the renderer goes.
//
// A frame's drawing calls are recorded between Begin() and Present() and carried out only when the
// frame differs from the one on screen (its calls are compared by a running hash), so a still
// screen costs no drawing and no present. Reading pixels carries out the recorded frame first.
// On a software target (offscreen, or a window without a graphics card), whose pixels stay from one
// frame to the next, only the part that changed is drawn again: the calls that differ from the
// last frame's mark a rectangle, which is cleared and redrawn by every call that touches it. The
// pixels come out exactly as a whole redraw would leave them (frames with a scaled or rotated image
// in that rectangle are drawn whole). When the calls under one clip are the last frame's moved up or
// down by whole pixels (a scrolled or grown list), the pixels already drawn there are moved instead,
// and only the strip the move uncovered and the calls that differ besides are drawn again. There,
// images without a see-through pixel are copied rather than blended, and what such an image hides
// wholly (the clear included) is not drawn at all.
// One renderer is current at a time (the latest one created); components reach it through
// Current() to forget their textures when they go. Main thread only.
#pragma once

#include "engine/assets/Sprites.h"
#include "engine/render/Color.h"
#include "engine/render/Geometry.h"
#include "engine/render/WindowBackend.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// A process-wide unique key for a cached texture.
uint64_t NewTextureKey();

class Renderer {
public:
    // A renderer for the window, as `backend` says (see WindowBackend.h). Nullptr on failure (logged).
    static std::unique_ptr<Renderer> ForWindow(SDL_Window* window, WindowBackend backend = WindowBackend::Auto);
    // True for the name a GL driver gives itself when it draws on the processor.
    static bool IsSoftwareGlName(std::string_view glRenderer);
    // True when this draws through SDL's software renderer (offscreen, or a window's own pixels).
    bool IsSoftware() const { return partialRedraw; }
    // A software renderer drawing into a new width x height RGBA surface. Nullptr on failure.
    static std::unique_ptr<Renderer> Offscreen(int width, int height);
    // The renderer in use, or nullptr.
    static Renderer* Current();

    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    int Width() const { return width; }
    int Height() const { return height; }
    bool IsOffscreen() const { return target != nullptr; }
    // Follows a resized window (or makes a new offscreen surface of that size).
    void Resize(int width, int height);

    // Starts a frame: clears to `clear` and drops every clip.
    void Begin(Color clear);
    // Carries out the frame's drawing if it differs from the last one carried out (or the screen
    // was invalidated) and shows it in the window (nothing is shown for offscreen).
    void Present();
    // The next frame is drawn even if it equals the last one (the window was exposed or resized).
    void Invalidate() { invalid = true; }
    // Frames carried out and frames skipped as unchanged since the renderer was made.
    uint64_t FramesDrawn() const { return framesDrawn; }
    uint64_t FramesSkipped() const { return framesSkipped; }
    // Of the frames drawn, those drawn only where they changed, and the pixels of the last frame
    // drawn (the whole screen, or its changed rectangle).
    uint64_t FramesDrawnInPart() const { return framesDrawnInPart; }
    int64_t LastPixelsDrawn() const { return lastPixelsDrawn; }
    // Of the frames drawn in part, those that moved already drawn pixels, and the pixels the last
    // frame moved (0 when it moved none).
    uint64_t FramesMoved() const { return framesMoved; }
    int64_t LastPixelsMoved() const { return lastPixelsMoved; }

    void FillRect(const RectF& rect, Color color);
    // Draws `surface` (uploaded under `key`; uploaded again when `version` changes) into `dest`,
    // tinted by `tint`, rotated by `degrees` counter-clockwise about the rectangle's centre.
    // `source` selects part of the surface in its own pixels (rows from the top); empty = whole.
    void DrawImage(uint64_t key, SDL_Surface* surface, uint64_t version, const RectF& dest, Color tint,
                   float degrees = 0, const SDL_Rect* source = nullptr);
    void DrawSprite(const Sprite& sprite, const RectF& dest, Color tint, float degrees = 0);
    // A 9-slice drawing: corners keep their size times `borderScale` (shrunk to fit small rectangles),
    // edges stretch one way, the centre both ways.
    void DrawSliced(const Sprite& sprite, const RectF& dest, Color tint, float borderScale);
    // Drops a cached texture (safe for unknown keys).
    void ForgetTexture(uint64_t key);
    size_t CachedTextureCount() const { return textures.size(); }

    // Clipping: each push intersects with the current clip; pop restores the previous one.
    void PushClip(const RectF& rect);
    void PopClip();
    // The current clip (the whole screen when none).
    RectF Clip() const;

    // Writes the current frame as a PNG. False (logged) on failure.
    bool SavePng(const std::string& path);
    // The current frame as a new RGBA32 surface (rows from the top).
    SurfacePtr ReadPixels();

    SDL_Renderer* Raw() const { return renderer; }

private:
    Renderer() = default;
    struct Cached {
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        uint64_t serial = 0;  // unique per upload: tells a frame's images apart even at a reused address
        int width = 0, height = 0;
        bool opaque = false;  // no pixel lets what is below show through
        // Two solid bands (rectangles of fully opaque pixels, in the texture's pixels): the widest
        // across its middle row, the tallest through its middle column. Empty when there are none.
        SDL_Rect solidRows{0, 0, 0, 0}, solidColumns{0, 0, 0, 0};
    };
    const Cached* TextureFor(uint64_t key, SDL_Surface* surface, uint64_t version);
    SDL_FRect ToSdl(const RectF& r) const;
    void ApplyClip();

    // One recorded drawing call.
    struct Command {
        enum class Type : uint8_t { Clear, Fill, Copy, Clip } type = Type::Clear;
        uint8_t r = 0, g = 0, b = 0, a = 0;  // draw colour, or the texture's colour and alpha mod
        bool hasSource = false, hasClip = false;
        SDL_Texture* texture = nullptr;
        uint64_t serial = 0;
        SDL_Rect source{};  // Copy: part of the texture; Clip: the clip rectangle
        SDL_FRect dest{};
        float degrees = 0;
        int textureWidth = 0, textureHeight = 0;  // Copy: the whole texture's size (not hashed: the serial says it)
        bool opaque = false;                      // Copy: the texture has no see-through pixel (nor is it hashed)
        SDL_Rect solidRows{0, 0, 0, 0}, solidColumns{0, 0, 0, 0};  // Copy: its solid bands (nor these)
    };
    // The pixels a call may touch: its destination (whole pixels, a pixel of slack around it) within
    // the clip in force. Empty for clip changes and the clear.
    SDL_Rect Touched(const Command& c, const SDL_Rect& clip) const;
    // A recorded call with the clip in force and the pixels it may touch.
    struct Placed {
        SDL_Rect clip, touched;
    };
    std::vector<Placed> Place(const std::vector<Command>& list) const;
    // The two calls draw the same pixels.
    static bool SameCall(const Placed& pa, const Placed& pb, const Command& a, const Command& b);
    // Carries out `commands` only inside the rectangle in which they differ from `shown`; false when
    // the frame must be drawn whole instead.
    bool FlushChangedPart();
    // Moves the pixels under the clip whose calls moved by whole pixels since `shown`, then draws
    // again what the move does not give; false (nothing done) when that would not draw less than
    // `partArea` pixels or cannot give the exact pixels.
    bool FlushMoved(const std::vector<Placed>& before, const std::vector<Placed>& now, int64_t partArea);
    // True when no scaled or turned image touches `within` (such an image drawn in part could differ
    // by a rounding from the same image drawn whole).
    bool ExactWithin(const std::vector<Placed>& now, const SDL_Rect& within) const;
    // Draws `commands` inside `within` only (clears it first).
    void DrawWithin(const std::vector<Placed>& now, const SDL_Rect& within);
    // The call replaces every pixel it draws (an opaque image copied unscaled and untinted, on a
    // software target: copied without blending).
    bool Replaces(const Command& c) const;
    // The first call to carry out inside `region` (nullptr: the screen): the last one that replaces
    // all of it, what comes before being hidden, or the first call.
    size_t FirstShowing(const SDL_Rect* region) const;
    // Before carrying out the calls from `from` on inside `region` (nullptr: everywhere): sets the
    // clip in force there (nothing for the first call, the clear).
    void StartAt(size_t from, const SDL_Rect* region);
    // Copies an unscaled, untinted image at whole pixels in pieces on a software target: its solid
    // bands without blending, the rest blended. False (nothing done) when it does not apply.
    bool CopyInPieces(const Command& c);
    // The pixels the software target keeps (the offscreen surface or the window's), or nullptr.
    SDL_Surface* KeptPixels() const;
    void Execute(const Command& c, const SDL_Rect* within);
    void Record(const Command& c);
    // Carries out the recorded frame when it differs from the last one carried out. True when drawn.
    bool Flush();
    void DestroyRetired();

    SDL_Renderer* renderer = nullptr;
    SDL_Surface* target = nullptr;  // offscreen only
    int width = 0, height = 0;
    std::unordered_map<uint64_t, Cached> textures;
    std::vector<RectF> clips;
    std::vector<Command> commands;
    std::vector<Command> shown;  // the calls of the frame on screen
    bool partialRedraw = false;  // the target keeps its pixels between frames (software)
    // Textures replaced or forgotten while a frame is recorded: the frame may still draw them.
    std::vector<SDL_Texture*> retired;
    uint64_t frameHash = 0, shownHash = 0;
    bool recording = false, flushed = false, invalid = true;
    uint64_t framesDrawn = 0, framesSkipped = 0, uploads = 0, framesDrawnInPart = 0, framesMoved = 0;
    int64_t lastPixelsDrawn = 0, lastPixelsMoved = 0;
};

}  // namespace engine
