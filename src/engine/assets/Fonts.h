// The font library: finds the game's fonts (content/fonts/ first, then the system's DejaVu Sans and
// Noto Color Emoji), opens each face once per pixel size, and caches glyph metrics and glyph images.
//
// Sizes are pixels per em. The colour-emoji font is a bitmap font with a single strike: its glyphs
// are rendered at that strike and scaled smoothly to the size asked for (and cached per size).
// Everything here runs on the main thread. Without any usable font the library reports itself
// unavailable and text measures as empty (logged once).
//
// The caches are bounded, since a game that runs for hours meets ever new texts: glyph images of
// all faces together stay under kGlyphImageBudget bytes, glyph metrics under kMetricsBudget entries
// and scaled emoji under kEmojiBudget bytes; a cache that would pass its bound is emptied and fills
// again from what is drawn next. Sizes above 128 pixels are rounded to multiples of 8, so the faces
// opened stay few; at most kMaxOpenFaces of them hold their font open at once, and large sizes count
// for more (the font library keeps rendered glyphs per open font: their pixel sizes squared stay
// under kOpenFacePixels): the one used longest ago is closed, and opened again when it is used next. A face pointer is good until Clear(); a glyph image pointer until the next call into the
// library.
#pragma once

#include "engine/render/SurfaceOps.h"

#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

enum class FontStyle { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

struct GlyphMetrics {
    int advance = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool provided = false;
};

// One font file at one pixel size.
class FontFace {
public:
    FontFace(TTF_Font* font, int pixelSize, bool synthetic);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int PixelSize() const { return pixelSize; }
    int Ascent() const { return ascent; }    // pixels above the baseline
    int Descent() const { return descent; }  // pixels below the baseline (positive)
    int Height() const { return ascent + descent; }
    int LineSkip() const { return lineSkip; }  // baseline to baseline

    GlyphMetrics Metrics(char32_t codepoint);
    int Kerning(char32_t previous, char32_t codepoint);
    // The glyph in white with alpha (cached; owned by the face). Nullptr for blanks and failures.
    SDL_Surface* Glyph(char32_t codepoint);

private:
    // The open font, opened again when it was closed to make room; nullptr when it cannot be.
    TTF_Font* Font();
    size_t SquarePixels() const { return static_cast<size_t>(pixelSize) * static_cast<size_t>(pixelSize); }
    TTF_Font* font;
    std::string file;  // where it is opened again from (empty: never closed)
    int ttfStyle = 0;
    uint64_t lastUse = 0;
    int pixelSize, ascent, descent, lineSkip;
    bool kerning;
    std::unordered_map<char32_t, GlyphMetrics> metrics;
    std::unordered_map<char32_t, SurfacePtr> glyphs;
    size_t glyphBytes = 0;
    friend class Fonts;
};

class Fonts {
public:
    static Fonts& Instance();
    ~Fonts();

    // Folders searched before the system font folders (the content folder's fonts/ by default).
    void SetSearchFolders(std::vector<std::string> folders);

    // True when the regular text font was found and opened.
    bool Available();
    // The text face of that style at that size (clamped to 4..512), or nullptr when no font exists.
    FontFace* Face(FontStyle style, int pixelSize);

    // True for code points drawn from the emoji font when it has them: pictographs, and symbols
    // that default to emoji or are followed by the emoji selector U+FE0F (`next`: the code point
    // after it, 0 at the end). U+FE0E after any of them asks for the text form.
    bool IsEmoji(char32_t codepoint, char32_t next = 0);
    // The emoji at `pixelHeight` pixels high (width keeps the glyph's aspect), cached. Nullptr when
    // the emoji font is missing or lacks the glyph.
    SDL_Surface* Emoji(char32_t codepoint, int pixelHeight);
    // The advance of an emoji drawn `pixelHeight` high.
    int EmojiAdvance(char32_t codepoint, int pixelHeight);

    // Drops every opened face and cached glyph (fonts are reopened on demand).
    void Clear();

    static constexpr size_t kGlyphImageBudget = size_t{48} << 20;
    static constexpr size_t kMetricsBudget = 65536;
    static constexpr size_t kEmojiBudget = size_t{24} << 20;
    static constexpr size_t kMaxOpenFaces = 12;
    static constexpr size_t kOpenFacePixels = 8 * 96 * 96;
    // What the caches hold now (for tests and benchmarks).
    size_t GlyphImageBytes() const { return glyphImageBytes; }
    size_t MetricsEntries() const { return metricsEntries; }
    size_t EmojiBytes() const { return emojiBytes; }
    size_t FaceCount() const { return faces.size(); }
    size_t OpenFaceCount() const { return openFaces; }
    size_t OpenFacePixels() const { return openPixels; }
    // The pixel size a face is opened at for a size asked for.
    static int FaceSize(int pixelSize);

private:
    Fonts();
    std::string FindFile(const std::vector<std::string>& names);
    FontFace* EmojiStrike();

    bool ttfReady = false;
    bool loggedMissingText = false, searchedEmoji = false;
    std::vector<std::string> folders;
    std::map<std::pair<int, int>, std::unique_ptr<FontFace>> faces;
    std::string files[4];
    bool filesSearched = false;
    std::unique_ptr<FontFace> emojiStrike;
    std::map<std::pair<char32_t, int>, SurfacePtr> emojiScaled;
    size_t glyphImageBytes = 0, metricsEntries = 0, emojiBytes = 0;
    size_t openFaces = 0, openPixels = 0;
    uint64_t useClock = 0;
    TTF_Font* OpenFont(const std::string& file, int pixelSize, int ttfStyle);
    // Closes the fonts used longest ago (never `keep`'s) until at most kMaxOpenFaces are open.
    void CloseOldFaces(const FontFace* keep);
    // Called by a face before it caches: empties the caches that would pass their bound.
    void MakeRoomForGlyph(size_t bytes);
    void MakeRoomForMetrics();
    friend class FontFace;
};

}  // namespace engine
