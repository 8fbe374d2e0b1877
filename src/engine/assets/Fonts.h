// The font library: finds the game's fonts (content/fonts/ first, then the system's DejaVu Sans and
// Noto Color Emoji), opens each face once per pixel size, and caches glyph metrics and glyph images.
//
// Sizes are pixels per em. The colour-emoji font is a bitmap font with a single strike: its glyphs
// are rendered at that strike and scaled smoothly to the size asked for (and cached per size).
// Everything here runs on the main thread. Without any usable font the library reports itself
// unavailable and text measures as empty (logged once).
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

    const GlyphMetrics& Metrics(char32_t codepoint);
    int Kerning(char32_t previous, char32_t codepoint);
    // The glyph in white with alpha (cached; owned by the face). Nullptr for blanks and failures.
    SDL_Surface* Glyph(char32_t codepoint);
    TTF_Font* Raw() const { return font; }

private:
    TTF_Font* font;
    int pixelSize, ascent, descent, lineSkip;
    bool kerning;
    std::unordered_map<char32_t, GlyphMetrics> metrics;
    std::unordered_map<char32_t, SurfacePtr> glyphs;
};

class Fonts {
public:
    static Fonts& Instance();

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
};

}  // namespace engine
