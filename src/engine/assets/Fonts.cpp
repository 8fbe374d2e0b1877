/*
 * Finds fonts on disk, opens them through SDL_ttf on demand and caches glyph metrics, glyph images
 * and scaled emoji. One shared Fonts hands out FontFace objects by style and size; the faces
 * update its running totals, which decide when something must go. A face outlives its TTF_Font:
 * CloseOldFaces may close the font, and FontFace::Font reopens it when next needed, with cached
 * results intact. A cache that would pass its budget is emptied whole, so surfaces handed out are
 * borrowed and a later lookup may free them. Colour emoji come from one separate face of fixed
 * size.
 */
#include "engine/assets/Fonts.h"

#include "engine/Log.h"

#include <algorithm>
#include <filesystem>

namespace engine {

namespace {
// Tried after the configured folders. The search does not descend into subfolders, so each one is
// listed by itself.
const char* const kSystemFolders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/noto",
                                      "/usr/share/fonts/dejavu",          "/usr/share/fonts/noto",
                                      "/usr/share/fonts/truetype",        "/usr/local/share/fonts"};
// Rows are indexed by the integer value of FontStyle, with Regular at 0, so their order must match
// the enum. Within a row the first name is preferred.
const char* const kStyleFiles[4][2] = {{"DejaVuSans.ttf", "NotoSans-Regular.ttf"},
                                       {"DejaVuSans-Bold.ttf", "NotoSans-Bold.ttf"},
                                       {"DejaVuSans-Oblique.ttf", "NotoSans-Italic.ttf"},
                                       {"DejaVuSans-BoldOblique.ttf", "NotoSans-BoldItalic.ttf"}};
// The emoji font's bitmap strike; opening at this size selects it.
constexpr int kEmojiStrikeSize = 109;
}  // namespace

// Copies the line measurements out of the open font, so they stay readable after CloseOldFaces has
// closed it. The font must not be null.
FontFace::FontFace(TTF_Font* f, int size, bool synthetic) : font(f), pixelSize(size) {
    (void)synthetic;
    ascent = TTF_FontAscent(font);
    // SDL_ttf reports descent as a negative number; it is stored here as a positive distance below
    // the baseline.
    descent = std::abs(TTF_FontDescent(font));
    // Some fonts report a skip smaller than their own height, which would make lines overlap. With
    // ascent 15, descent 4 and a reported skip of 18, the result is 19.
    lineSkip = std::max(TTF_FontLineSkip(font), ascent + descent);
    kerning = TTF_GetFontKerning(font) != 0;
}

namespace {

// Uses the pitch rather than the width, so row padding counts too. A null surface costs 0; callers
// add a fixed amount per entry so that empty entries still count towards the budget.
size_t SurfaceBytes(const SDL_Surface* s) {
    return s ? static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h) + sizeof(SDL_Surface) : 0;
}

}  // namespace

FontFace::~FontFace() {
    Fonts& fonts = Fonts::Instance();
    // The totals are unsigned, so each subtraction is capped to stop at 0 instead of wrapping
    // round.
    fonts.glyphImageBytes -= std::min(fonts.glyphImageBytes, glyphBytes);
    fonts.metricsEntries -= std::min(fonts.metricsEntries, metrics.size());
    glyphs.clear();
    if (font) {
        TTF_CloseFont(font);
        // Only faces with a file name were counted as open; the emoji strike has none. A face
        // whose font is already closed skips this block, since CloseOldFaces has lowered the
        // counters for it.
        if (!file.empty()) {
            fonts.openFaces -= std::min<size_t>(fonts.openFaces, 1);
            fonts.openPixels -= std::min<size_t>(fonts.openPixels, SquarePixels());
        }
    }
}

// Every use of the TTF_Font goes through here, because the font may have been closed since the
// last call. Reopening uses the same file, size and style, so cached metrics and glyphs still
// match. Returns null if the file can't be reopened; the next call tries again.
TTF_Font* FontFace::Font() {
    Fonts& fonts = Fonts::Instance();
    lastUse = ++fonts.useClock;
    if (!font && !file.empty()) {
        font = fonts.OpenFont(file, pixelSize, ttfStyle);
        if (font) {
            ++fonts.openFaces;
            fonts.openPixels += SquarePixels();
            // Passing this face as the one to keep stops it from being closed again before the
            // caller has used it.
            fonts.CloseOldFaces(this);
        }
    }
    return font;
}

GlyphMetrics FontFace::Metrics(char32_t cp) {
    auto it = metrics.find(cp);
    if (it != metrics.end()) return it->second;
    GlyphMetrics m;
    TTF_Font* font = Font();
    // Nothing is cached on this path, so a later call can still succeed.
    if (!font) return m;
    m.provided = TTF_GlyphIsProvided32(font, cp) != 0;
    if (TTF_GlyphMetrics32(font, cp, &m.minX, &m.maxX, &m.minY, &m.maxY, &m.advance) != 0) m = GlyphMetrics{};
    // Room is made before the insertion: the purge empties this face's map as well and would take
    // the new entry with it.
    Fonts::Instance().MakeRoomForMetrics();
    metrics.emplace(cp, m);
    ++Fonts::Instance().metricsEntries;
    return m;
}

int FontFace::Kerning(char32_t previous, char32_t cp) {
    // A previous code point of 0 means there is no left neighbour, as at the start of a run.
    if (!kerning || previous == 0) return 0;
    TTF_Font* font = Font();
    return font ? TTF_GetFontKerningSizeGlyphs32(font, previous, cp) : 0;
}

// The glyph is rendered in white, so it can be tinted when drawn. The cache owns the surface. Null
// is a normal result, for instance for spaces, and is cached too, so the lookup isn't repeated.
SDL_Surface* FontFace::Glyph(char32_t cp) {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second.get();
    SurfacePtr surface;
    TTF_Font* font = cp != ' ' && cp != '\t' && cp != 0xA0 ? Font() : nullptr;
    if (font) {
        SDL_Surface* s = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
        if (s) surface = ConvertToRgba(s), SDL_FreeSurface(s);
    }
    const size_t bytes = SurfaceBytes(surface.get()) + 32;
    // Must come before the counters are raised: a purge sets both this face's glyphBytes and the
    // shared total to 0, and the new image has to be counted after that.
    Fonts::Instance().MakeRoomForGlyph(bytes);
    glyphBytes += bytes;
    Fonts::Instance().glyphImageBytes += bytes;
    return glyphs.emplace(cp, std::move(surface)).first->second.get();
}

Fonts& Fonts::Instance() {
    static Fonts instance;
    return instance;
}

// The faces go while the library is whole: their destructors update its counters.
Fonts::~Fonts() {
    Clear();
}

Fonts::Fonts() {
    folders.push_back(std::string(ZODIRID_CONTENT_DIR) + "/fonts");
}

// Clear destroys the faces, so FontFace pointers obtained earlier are invalid afterwards.
// Resetting both flags makes the next request search the new folders.
void Fonts::SetSearchFolders(std::vector<std::string> f) {
    Clear();
    folders = std::move(f);
    filesSearched = false;
    searchedEmoji = false;
}

// Names are the outer loop, so a preferred name found in the last folder wins over the second name
// in the first folder. Returns an empty string if nothing matches.
std::string Fonts::FindFile(const std::vector<std::string>& names) {
    std::vector<std::string> all = folders;
    for (const char* f : kSystemFolders) all.emplace_back(f);
    for (const auto& name : names)
        for (const auto& folder : all) {
            // The error-code overload keeps an unreadable or absent folder from throwing; it just
            // counts as no match.
            std::error_code ec;
            std::filesystem::path p = std::filesystem::path(folder) / name;
            if (std::filesystem::is_regular_file(p, ec)) return p.string();
        }
    return {};
}

// Not a passive check: it initialises SDL_ttf, searches the folders and opens a face if that
// hasn't happened yet.
bool Fonts::Available() {
    return Face(FontStyle::Regular, 16) != nullptr;
}

int Fonts::FaceSize(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 4, 512);
    // Large sizes are rounded to the nearest multiple of 8, so that text changing size gradually
    // shares faces. 131 gives 135 / 8 = 16, so 128; 133 gives 137 / 8 = 17, so 136.
    if (pixelSize > 128) pixelSize = (pixelSize + 4) / 8 * 8;
    return std::min(pixelSize, 512);
}

void Fonts::MakeRoomForGlyph(size_t bytes) {
    // The budget covers all faces together, so going over it empties every face rather than just
    // the one asking.
    if (glyphImageBytes + bytes <= kGlyphImageBudget) return;
    for (auto& [key, face] : faces) {
        face->glyphs.clear();
        face->glyphBytes = 0;
    }
    if (emojiStrike) {
        emojiStrike->glyphs.clear();
        emojiStrike->glyphBytes = 0;
    }
    glyphImageBytes = 0;
}

void Fonts::MakeRoomForMetrics() {
    if (metricsEntries + 1 <= kMetricsBudget) return;
    for (auto& [key, face] : faces) face->metrics.clear();
    if (emojiStrike) emojiStrike->metrics.clear();
    metricsEntries = 0;
}

// The returned face belongs to Fonts and stays at the same address until Clear, even while its
// font is closed. Failures return null and aren't cached, so each call tries again, but
// loggedMissingText limits the log to one error.
FontFace* Fonts::Face(FontStyle style, int pixelSize) {
    pixelSize = FaceSize(pixelSize);
    auto key = std::make_pair(static_cast<int>(style), pixelSize);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second.get();
    if (!ttfReady) {
        if (TTF_WasInit() == 0 && TTF_Init() != 0) {
            if (!loggedMissingText) Log::Error("[UI] Text rendering unavailable: {0}", TTF_GetError());
            loggedMissingText = true;
            return nullptr;
        }
        ttfReady = true;
    }
    if (!filesSearched) {
        filesSearched = true;
        for (int i = 0; i < 4; ++i) files[i] = FindFile({kStyleFiles[i][0], kStyleFiles[i][1]});
    }
    std::string file = files[static_cast<int>(style)];
    bool synthetic = false;
    // Without a file for this style, the regular one is used and SDL_ttf imitates bold or italic
    // through the style flags.
    if (file.empty()) {
        file = files[0];
        synthetic = style != FontStyle::Regular;
    }
    if (file.empty()) {
        if (!loggedMissingText) Log::Error("[UI] No text font found (looked for DejaVuSans.ttf)");
        loggedMissingText = true;
        return nullptr;
    }
    int ttfStyle = TTF_STYLE_NORMAL;
    if (synthetic) {
        if (style == FontStyle::Bold || style == FontStyle::BoldItalic) ttfStyle |= TTF_STYLE_BOLD;
        if (style == FontStyle::Italic || style == FontStyle::BoldItalic) ttfStyle |= TTF_STYLE_ITALIC;
    }
    TTF_Font* font = OpenFont(file, pixelSize, ttfStyle);
    if (!font) {
        if (!loggedMissingText) Log::Error("[UI] Couldn't open font {0}: {1}", file, TTF_GetError());
        loggedMissingText = true;
        return nullptr;
    }
    auto face = std::make_unique<FontFace>(font, pixelSize, synthetic);
    face->file = file;
    face->ttfStyle = ttfStyle;
    face->lastUse = ++useClock;
    FontFace* made = faces.emplace(key, std::move(face)).first->second.get();
    ++openFaces;
    openPixels += made->SquarePixels();
    CloseOldFaces(made);
    return made;
}

TTF_Font* Fonts::OpenFont(const std::string& file, int pixelSize, int ttfStyle) {
    TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
    if (!font) return nullptr;
    if (ttfStyle != TTF_STYLE_NORMAL) TTF_SetFontStyle(font, ttfStyle);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    return font;
}

void Fonts::CloseOldFaces(const FontFace* keep) {
    // The pixel limit applies only while more than one face is open, so a single very large face
    // can't force itself shut.
    while (openFaces > kMaxOpenFaces || (openPixels > kOpenFacePixels && openFaces > 1)) {
        FontFace* oldest = nullptr;
        // Picks the face with the smallest lastUse. The emoji strike isn't in this map, so it is
        // never closed here, which matters because it has no file name to reopen from.
        for (auto& [key, face] : faces)
            if (face.get() != keep && face->font && (!oldest || face->lastUse < oldest->lastUse)) oldest = face.get();
        if (!oldest) return;
        TTF_CloseFont(oldest->font);
        oldest->font = nullptr;
        --openFaces;
        openPixels -= std::min(openPixels, oldest->SquarePixels());
    }
}

FontFace* Fonts::EmojiStrike() {
    if (emojiStrike || searchedEmoji) return emojiStrike.get();
    // Set before the attempt, so a failed search is not repeated, nor its warning logged again,
    // until Clear or SetSearchFolders resets it.
    searchedEmoji = true;
    // Called for its side effect as well: it gets SDL_ttf initialised before the emoji font is
    // opened directly below.
    if (!Available()) return nullptr;
    std::string file = FindFile({"NotoColorEmoji.ttf"});
    if (file.empty()) {
        Log::Warning("[UI] No colour emoji font found (looked for NotoColorEmoji.ttf); emoji fall back to text");
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFont(file.c_str(), kEmojiStrikeSize);
    if (!font) {
        Log::Warning("[UI] Couldn't open emoji font {0}: {1}", file, TTF_GetError());
        return nullptr;
    }
    emojiStrike = std::make_unique<FontFace>(font, kEmojiStrikeSize, false);
    return emojiStrike.get();
}

namespace {

// Symbols below U+1F000 that show as emoji even without the emoji selector (U+FE0F).
bool DefaultEmojiPresentation(char32_t cp) {
    static const char32_t ranges[][2] = {
        {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE}, {0x2614, 0x2615},
        {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE},
        {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5},
        {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C},
        {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
        {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}};
    for (const auto& r : ranges)
        if (cp >= r[0] && cp <= r[1]) return true;
    return false;
}

}  // namespace

// Decides from the code point and the one after it. U+2713 alone is text but with U+FE0F it is an
// emoji, while U+231A is one by itself.
bool Fonts::IsEmoji(char32_t cp, char32_t next) {
    if (next == 0xFE0E) return false;  // text presentation asked for
    bool emoji;
    if (cp >= 0x1F000 && cp <= 0x1FAFF) {
        emoji = true;
    } else {
        const bool symbol = (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF) ||
                            (cp >= 0x2300 && cp <= 0x23FF) || (cp >= 0x25A0 && cp <= 0x25FF) || cp == 0x00A9 ||
                            cp == 0x00AE || cp == 0x203C || cp == 0x2049 || cp == 0x2122 || cp == 0x2139 ||
                            (cp >= 0x2194 && cp <= 0x21AA);
        // Symbols that are also ordinary text (©, ☺, ✓, ▶…) are emoji only with the emoji selector.
        emoji = symbol && (next == 0xFE0F || DefaultEmojiPresentation(cp));
    }
    if (!emoji) return false;
    FontFace* strike = EmojiStrike();
    // Without a glyph in the emoji font the answer is false, so the character is handled as text.
    return strike && strike->Metrics(cp).provided;
}

SDL_Surface* Fonts::Emoji(char32_t cp, int pixelHeight) {
    pixelHeight = std::clamp(pixelHeight, 1, 512);
    auto key = std::make_pair(cp, pixelHeight);
    auto it = emojiScaled.find(key);
    if (it != emojiScaled.end()) return it->second.get();
    SurfacePtr scaled;
    if (FontFace* strike = EmojiStrike()) {
        if (SDL_Surface* glyph = strike->Glyph(cp)) {
            // Keeps the proportions: a 136 x 128 glyph at height 32 becomes 136 * 32 / 128 = 34
            // wide. The inner max avoids dividing by zero, the outer one a width of 0.
            const int w = std::max(1, glyph->w * pixelHeight / std::max(1, glyph->h));
            scaled = ScaleSmooth(glyph, w, pixelHeight);
        }
    }
    const size_t bytes = SurfaceBytes(scaled.get()) + 48;
    // The new image isn't in the map yet, so it survives the purge. This budget is separate from
    // the one for glyph images.
    if (emojiBytes + bytes > kEmojiBudget) {
        emojiScaled.clear();
        emojiBytes = 0;
    }
    emojiBytes += bytes;
    return emojiScaled.emplace(key, std::move(scaled)).first->second.get();
}

// Scales by the strike's line height, whereas Emoji scales by the height of the glyph image.
// Returns 0 without an emoji font, otherwise at least 1.
int Fonts::EmojiAdvance(char32_t cp, int pixelHeight) {
    FontFace* strike = EmojiStrike();
    if (!strike) return 0;
    const GlyphMetrics m = strike->Metrics(cp);
    return std::max(1, m.advance * pixelHeight / std::max(1, strike->Height()));
}

// Frees every face and surface handed out so far. The font file paths already found are kept; only
// the emoji search is run again.
void Fonts::Clear() {
    emojiScaled.clear();
    emojiBytes = 0;
    emojiStrike.reset();
    faces.clear();
    searchedEmoji = false;
}

}  // namespace engine
