/*
 * Follows rich text through its three stages: markup is parsed into styled spans, the spans are
 * laid out into lines of placed items, and the layout is drawn to a surface. Many layout tests
 * first measure a text with a width of 0, which means no limit, and derive their limits from the
 * result, so they do not depend on exact font metrics. Fonts and Sprites are singletons, so faces,
 * cached glyphs and added sprites carry over from test to test. The cache tests therefore compare
 * pixels drawn before and after heavy use.
 */
#include "engine/Log.h"
#include "engine/assets/Fonts.h"
#include "engine/assets/Sprites.h"
#include "engine/ui/RichText.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// Flattens the spans into one string so a case fits on a line: "|" between spans, a sprite's name
// in brackets, and a line break as a backslash and an n.
std::string Texts(const std::vector<TextSpan>& spans) {
    std::string out;
    for (const auto& s : spans) {
        if (!out.empty()) out += "|";
        if (s.kind == TextSpan::Kind::Sprite)
            out += "[" + s.spriteName + "]";
        else if (s.kind == TextSpan::Kind::LineBreak)
            out += "\\n";
        else
            out += EncodeUtf8(s.text);
    }
    return out;
}

// The characters of each line, with sprites and emoji as '#'.
std::vector<std::string> LineTexts(const TextLayout& layout) {
    std::vector<std::string> out;
    // A line holds no items itself: firstItem and itemCount mark its stretch of the layout's
    // single item list.
    for (const auto& line : layout.lines) {
        std::u32string text;
        for (int k = 0; k < line.itemCount; ++k) {
            const TextItem& item = layout.items[line.firstItem + k];
            text += item.kind == TextItem::Kind::Glyph ? item.codepoint : U'#';
        }
        out.push_back(EncodeUtf8(text));
    }
    return out;
}

}  // namespace

// The cases show two rules for faulty markup. An unknown tag, a bad value or a tag without its ">"
// stays as literal text; a known closing tag with nothing to close is dropped, as after the
// refused colour.
TEST(RichTextMarkup, TagsSplitTextIntoStyledSpans) {
    struct Case {
        const char* markup;
        const char* spans;
    } cases[] = {
        {"plain", "plain"},
        {"a<b>bold</b>c", "a|bold|c"},
        {"<size=50%>small</size> big", "small| big"},
        {"pay <sprite name=gold_kisses> now", "pay |[gold_kisses]| now"},
        {"<sprite name=\"gold kisses\">", "[gold kisses]"},
        {"<sprite=heart>", "[heart]"},
        {"one\ntwo<br>three", "one|\\n|two|\\n|three"},
        {"a <unknown> b", "a <unknown> b"},
        {"1 < 2 and 3 > 2", "1 < 2 and 3 > 2"},
        {"open <b never closes", "open <b never closes"},
        {"<color=#zzzzzz>x</color>", "<color=#zzzzzz>x"},
        {"<size=abc>x", "<size=abc>x"},
        {"</b>stray close", "stray close"},
    };
    for (const auto& c : cases) EXPECT_EQ(Texts(ParseRichText(c.markup)), c.spans) << "markup: " << c.markup;
}

TEST(RichTextMarkup, StylesNestAndClose) {
    // Gives six spans: B, BI, R, Big, Mid and x, at indexes 0 to 5. The scale of Mid is 200% of
    // 50%, that is 2.0 * 0.5 = 1.0.
    auto spans = ParseRichText("<b>B<i>BI</i></b><color=#ff0000>R<size=200%>Big<size=50%>Mid</size></size></color>x");
    // Fatal on purpose: the checks below index up to spans[5].
    ASSERT_EQ(spans.size(), 6u) << Texts(spans);
    EXPECT_TRUE(spans[1].bold && spans[1].italic) << "nested bold italic";
    EXPECT_FALSE(spans[2].bold) << "bold closed before the colour";
    EXPECT_EQ(spans[2].color, Color(1, 0, 0, 1)) << "colour tag";
    EXPECT_FLOAT_EQ(spans[3].sizeScale, 2.0f) << "size in percent";
    EXPECT_FLOAT_EQ(spans[4].sizeScale, 1.0f) << "a percent size nests inside the outer one";
    EXPECT_FALSE(spans[5].color.has_value()) << "colour closed";
    EXPECT_FLOAT_EQ(spans[5].sizeScale, 1.0f) << "sizes closed";
}

TEST(RichTextMarkup, Utf8DecodesAndReplacesInvalidBytes) {
    EXPECT_EQ(DecodeUtf8("é€😀"), U"é€😀") << "2, 3 and 4 byte forms";
    // Split in two literals because "\xffb" would be read as one hex escape, taking the b as a
    // digit.
    EXPECT_EQ(DecodeUtf8("a\xff"
                         "b"),
              U"a\uFFFDb")
        << "stray byte";
    // Each byte of the bad sequence gets its own replacement character, so two bytes give two. The
    // same holds for the cut sequence below, the first two bytes of a three-byte form.
    EXPECT_EQ(DecodeUtf8("\xc0\xaf"), U"\uFFFD\uFFFD") << "overlong form";
    EXPECT_EQ(DecodeUtf8("\xe2\x82"), U"\uFFFD\uFFFD") << "cut short";
    EXPECT_EQ(EncodeUtf8(U"Zoé 😀"), "Zoé 😀") << "round trip";
    // The space before the sprite tag is ordinary text and stays, so the result has one space
    // between the words.
    EXPECT_EQ(PlainText("<b>Hi</b> <sprite name=x>there"), "Hi there") << "plain text drops tags and sprites";
}

class RichTextLayout : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing font is reported
    // once and not as a string of wrong widths.
    void SetUp() override { ASSERT_TRUE(Fonts::Instance().Available()) << "the DejaVu font must be installed"; }
    // Each test gets a new fixture, so a test may change the style without affecting the next one.
    TextStyle style;
};

TEST_F(RichTextLayout, WrapsAtSpacesWithinTheWidth) {
    const int oneWord = LayoutRichText("hello", style, 1, 0).width;
    ASSERT_GT(oneWord, 0) << "a word has a width";
    const int twoWords = LayoutRichText("hello hello", style, 1, 0).width;
    // Room for two words and two pixels more, too little for the third. The space at the wrap
    // belongs to neither line, as the expected texts show.
    auto layout = LayoutRichText("hello hello hello", style, 1, static_cast<float>(twoWords + 2));
    EXPECT_EQ(LineTexts(layout), (std::vector<std::string>{"hello hello", "hello"})) << "greedy wrap";
    for (const auto& line : layout.lines) EXPECT_LE(line.width, twoWords + 2) << "no line wider than the limit";
    EXPECT_EQ(layout.height, layout.lines[0].height * 2) << "two equal lines";

    auto unlimited = LayoutRichText("hello hello hello", style, 1, 0);
    EXPECT_EQ(unlimited.lines.size(), 1u) << "no width: one line";

    // Sixteen letters in the width of "hello": there is no space to wrap at, so the word itself
    // has to be split, and each piece must still keep within the limit.
    auto longWord = LayoutRichText("abcdefghijklmnop", style, 1, static_cast<float>(oneWord));
    EXPECT_GT(longWord.lines.size(), 1u) << "a word longer than the width breaks between characters";
    for (const auto& line : longWord.lines) EXPECT_LE(line.width, oneWord);

    auto breaks = LayoutRichText("a\n\nb", style, 1, 0);
    EXPECT_EQ(LineTexts(breaks), (std::vector<std::string>{"a", "", "b"})) << "an empty line keeps its place";
    // An empty line has no glyphs to take a height from, yet it must be as tall as its neighbour
    // or the text below would move up.
    EXPECT_EQ(breaks.lines[1].height, breaks.lines[0].height) << "empty line height";
}

TEST_F(RichTextLayout, ClosingPunctuationNeverStartsALine) {
    const int word = LayoutRichText("something", style, 1, 0).width;
    const int sentence = LayoutRichText("I want something.", style, 1, 0).width;
    // The widths are measured on text without its closing mark, so the mark is what overflows. The
    // layout may let it hang over the edge or take its word along, but not start a line with it.
    const struct {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        // A word as wide as the line is, without its full stop: the stop stays with it.
        {"something.", static_cast<float>(word), {"something."}},
        {"I want something.", static_cast<float>(word), {"I want", "something."}},
        // A French space before the mark: it does not wrap alone either.
        {"Vraiment ?", static_cast<float>(LayoutRichText("Vraiment", style, 1, 0).width + 1), {"Vraiment ?"}},
        // Measured width, off by a rounding error: one line, as measured.
        {"I want something.", sentence - 0.4f, {"I want something."}},
    };
    for (const auto& c : cases) EXPECT_EQ(LineTexts(LayoutRichText(c.text, style, 1, c.width)), c.lines) << c.text;
}

// French punctuation and units keep to their word: each case is laid out in the width of `room` (plus
// a pixel), which the whole text overflows.
TEST_F(RichTextLayout, PunctuationUnitsAndNoBreakSpacesKeepToTheirWord) {
    // In the first case the limit fits "Tu viens ce soir" but not the mark. Wrapping at the last
    // space would leave "?" alone, so the break moves back one word and gives "Tu viens ce" and
    // "soir ?".
    const struct {
        const char* text;
        const char* room;
        std::vector<std::string> lines;
    } cases[] = {
        {"Tu viens ce soir ?", "Tu viens ce soir", {"Tu viens ce", "soir ?"}},
        {"Je sais pas ! Et toi ?", "Je sais pas ! Et toi", {"Je sais pas ! Et", "toi ?"}},
        {"Voilà ce qu'il a dit :", "Voilà ce qu'il a dit", {"Voilà ce qu'il a", "dit :"}},
        {"Et puis c'est fini ;", "Et puis c'est fini", {"Et puis c'est", "fini ;"}},
        {"Il a dit « oui »", "Il a dit « oui", {"Il a dit", "« oui »"}},
        {"fermeture dans 1 s", "fermeture dans 1", {"fermeture dans", "1 s"}},
        {"Ouvre dans 10 h 05 min", "Ouvre dans 10 h 05", {"Ouvre dans 10 h", "05 min"}},
        {"dans 10 heures", "dans 10", {"dans 10", "heures"}},  // a word, not a unit
        {"Je sais pas\u00A0!", "Je sais pas", {"Je sais", "pas !"}},
        {"Bon. Quoi\u202F??", "Bon. Quoi", {"Bon.", "Quoi ??"}},
        {"Et alors\u00A0»", "Et alors", {"Et", "alors »"}},
        // Longer than a line together: the mark stays on the line of its word, as it always did.
        {"Vraiment ?", "Vraiment", {"Vraiment ?"}},
    };
    for (const auto& c : cases) {
        const float width = static_cast<float>(LayoutRichText(c.room, style, 1, 0).width + 1);
        // Guards the case itself: if the whole text fitted, nothing would wrap and the expected
        // lines would prove nothing.
        ASSERT_GT(LayoutRichText(c.text, style, 1, 0).width, width) << c.text;
        EXPECT_EQ(LineTexts(LayoutRichText(c.text, style, 1, width)), c.lines) << c.text;
    }
    // A compound longer than a line breaks after a hyphen rather than inside a word.
    EXPECT_EQ(LineTexts(LayoutRichText("Somebody-lit-it-this-morning", style, 1,
                                       static_cast<float>(LayoutRichText("Somebody-lit-it-", style, 1, 0).width + 1))),
              (std::vector<std::string>{"Somebody-lit-it-", "this-morning"}));
    EXPECT_LT(LayoutRichText("a\u202Fb", style, 1, 0).width, LayoutRichText("a\u00A0b", style, 1, 0).width)
        << "the narrow no-break space is narrower";
    // A no-break space differs from an ordinary one in where lines may break, not in its width.
    EXPECT_EQ(LayoutRichText("a\u00A0b", style, 1, 0).width, LayoutRichText("a b", style, 1, 0).width);
}

TEST_F(RichTextLayout, AnEllipsisEndsAnUnwrappedLineThatDoesNotFit) {
    TextStyle cut = style;
    cut.wrap = false;
    cut.ellipsis = true;
    const int full = LayoutRichText("Are you coming tonight", cut, 1, 0).width;
    // The limit is exactly the measured width, the edge case: a line that just fits must not lose
    // letters to an ellipsis.
    auto fits = LayoutRichText("Are you coming tonight", cut, 1, static_cast<float>(full));
    EXPECT_EQ(LineTexts(fits), (std::vector<std::string>{"Are you coming tonight"})) << "a line that fits is kept";
    // Six tenths of the full width, so part of the text has to go and the ellipsis must find room
    // within the same limit.
    const float narrow = static_cast<float>(full) * 0.6f;
    auto cutLayout = LayoutRichText("Are you coming tonight", cut, 1, narrow);
    ASSERT_EQ(cutLayout.lines.size(), 1u) << "still one line";
    const std::string shown = LineTexts(cutLayout)[0];
    EXPECT_LE(cutLayout.width, static_cast<int>(narrow)) << "within the width: " << shown;
    // U+2026 takes three bytes in UTF-8, so the last three bytes are the ellipsis and the byte
    // before them is the end of the kept text.
    EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026") << "ends with an ellipsis: " << shown;
    EXPECT_NE(shown[shown.size() - 4], ' ') << "no space before the ellipsis: " << shown;
    TextStyle plain = cut;
    plain.ellipsis = false;
    // With neither wrap nor ellipsis the limit has no effect, and the reported width is that of
    // the whole line.
    EXPECT_EQ(LayoutRichText("Are you coming tonight", plain, 1, narrow).width, full) << "without it: uncut";
}

TEST_F(RichTextLayout, SmallTextKeepsItsDescenders) {
    // The ink of the drawn text is all the ink of its glyphs: nothing below the line is cut.
    auto ink = [](SDL_Surface* s) {
        // Sums the alpha bytes, the fourth of each pixel. A row cut off the drawing would take its
        // coverage with it and make the sum smaller than the glyph's own.
        long total = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) total += static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3];
        return total;
    };
    for (const char* letter : {"g", "p", "y", "j"})
        for (float size : {9.0f, 11.0f, 12.0f, 13.0f, 17.0f}) {
            TextStyle small = style;
            // Small sizes, where rounding a line's height or baseline by one pixel can already cut
            // the tail of a letter.
            small.fontSize = size;
            const TextLayout layout = LayoutRichText(letter, small, 1, 0);
            ASSERT_EQ(layout.items.size(), 1u);
            SDL_Surface* glyph = layout.items[0].face->Glyph(layout.items[0].codepoint);
            ASSERT_NE(glyph, nullptr);
            SurfacePtr drawn = RasterizeText(layout);
            ASSERT_NE(drawn, nullptr);
            EXPECT_EQ(ink(drawn.get()), ink(glyph)) << letter << " at " << size << " px";
        }
}

TEST_F(RichTextLayout, SizesSpritesAndEmojiScaleWithTheLine) {
    auto normal = LayoutRichText("Hg", style, 1, 0);
    auto big = LayoutRichText("<size=200%>Hg</size>", style, 1, 0);
    // Heights and widths are whole pixels rounded at each size, so doubling is exact only to
    // within a few pixels.
    EXPECT_NEAR(big.height, normal.height * 2, 3) << "a 200% line is twice as tall";
    auto scaled = LayoutRichText("Hg", style, 2, 0);
    EXPECT_NEAR(scaled.width, normal.width * 2, 3) << "pixel scale doubles the width";

    // The image is 40 by 20, twice as wide as tall, which is why the width is checked as exactly
    // twice the height below. It stays in the shared Sprites after the test.
    Sprites::Instance().Add("test/wide",
                            SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_RGBA32)));
    auto sprite = LayoutRichText("a<sprite name=test/wide>b", style, 1, 0);
    ASSERT_EQ(sprite.items.size(), 3u);
    const TextItem& s = sprite.items[1];
    EXPECT_EQ(s.kind, TextItem::Kind::Sprite);
    EXPECT_NEAR(s.height, normal.lines[0].height, 4) << "a sprite is as tall as the line";
    EXPECT_EQ(s.width, s.height * 2) << "and keeps its aspect";

    LogCapture log;
    // The same missing name twice in one text, to show that the second use adds no warning.
    // LineTexts would show a sprite item as "#", so "ab" also means that no item was made.
    auto missing = LayoutRichText("a<sprite name=test/nothing>b<sprite name=test/nothing>", style, 1, 0);
    EXPECT_EQ(LineTexts(missing), (std::vector<std::string>{"ab"})) << "a missing sprite draws as nothing";
    EXPECT_EQ(log.Count(LogLevel::Warning, "[UI] Missing sprite: test/nothing"), 1) << "logged once";

    auto emoji = LayoutRichText("hi 😀", style, 1, 0);
    ASSERT_EQ(emoji.items.size(), 4u) << "h, i, space, emoji";
    EXPECT_EQ(emoji.items[3].kind, TextItem::Kind::Emoji) << "emoji drawn from the colour font";
    EXPECT_GT(emoji.items[3].width, style.fontSize / 2) << "at text size";
    SurfacePtr image = RasterizeText(emoji);
    ASSERT_TRUE(image) << "the layout draws";
    // The emoji's pixels are coloured (not the white of the text).
    const auto* px = static_cast<const uint8_t*>(image->pixels);
    int coloured = 0;
    for (int y = 0; y < image->h; ++y)
        for (int x = emoji.items[3].x; x < std::min(image->w, emoji.items[3].x + emoji.items[3].width); ++x) {
            // Rows are pitch bytes apart and pixels four. The columns run over the emoji's own
            // box, cut at the image's edge so that the read stays inside the surface.
            const uint8_t* p = px + y * image->pitch + x * 4;
            // Nearly opaque with much red and little blue. White text has as much blue as red, so
            // it fails the blue test and cannot be counted.
            if (p[3] > 200 && p[2] < 100 && p[0] > 150) ++coloured;
        }
    EXPECT_GT(coloured, 20) << "yellow emoji pixels";
}

TEST_F(RichTextLayout, SymbolsAreEmojiOnlyWhenTheyDefaultToItOrAskForIt) {
    // Some symbols are emoji by default and some are text. U+FE0F after a symbol asks for the
    // emoji form and U+FE0E for the text form, so the clock turns to text and the heart to emoji.
    struct Case {
        const char* text;
        bool emoji;
    } cases[] = {{"😀", true},       {"✨", true},  {"©", false}, {"©\uFE0F", true},  {"❤", false},
                 {"❤\uFE0F", true}, {"✓", false}, {"⏰", true},  {"⏰\uFE0E", false}, {"★", false}};
    for (const auto& c : cases) {
        auto layout = LayoutRichText(c.text, style, 1, 0);
        ASSERT_FALSE(layout.items.empty()) << c.text;
        EXPECT_EQ(layout.items.front().kind == TextItem::Kind::Emoji, c.emoji) << c.text;
        // The selector steers the choice of font and must not become an item of its own, so two
        // code points still give one item.
        EXPECT_EQ(layout.items.size(), 1u) << "selectors take no room: " << c.text;
    }
}

TEST_F(RichTextLayout, AccentedAndNonLatinTextHasGlyphs) {
    for (const char* text : {"Zoé Ñandú", "Привет", "Γειά"}) {
        auto layout = LayoutRichText(text, style, 1, 0);
        ASSERT_FALSE(layout.items.empty()) << text;
        for (const auto& item : layout.items)
            EXPECT_TRUE(item.face->Metrics(item.codepoint).provided)
                << "glyph U+" << std::hex << static_cast<uint32_t>(item.codepoint);
    }
}

// A game that runs for hours keeps meeting new characters and sizes: what the font caches hold
// stays within their bounds, and text drawn after a cache was emptied is drawn the same.
namespace {

// The layout drawn, as its rows of RGBA bytes.
std::vector<uint8_t> DrawnPixels(const engine::TextLayout& layout) {
    auto surface = engine::RasterizeText(layout);
    std::vector<uint8_t> pixels;
    if (surface)
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
            // Copies width times four bytes and leaves out the padding at the end of a row, whose
            // content is not part of the picture and could make equal drawings differ. With no
            // surface the result is empty.
            pixels.insert(pixels.end(), row, row + surface->w * 4);
        }
    return pixels;
}

}  // namespace

TEST_F(RichTextLayout, FontCachesStayBoundedOverEverNewTexts) {
    engine::Fonts& fonts = engine::Fonts::Instance();
    engine::TextStyle style;
    style.fontSize = 24;
    const std::string sample = "Same text, same pixels";
    const auto drawn = [&] { return DrawnPixels(engine::LayoutRichText(sample, style, 1.0f, 400.0f)); };
    // Drawn before the caches are filled, as the reference for the comparison at the end.
    const auto before = drawn();
    size_t largestFaces = 0;
    for (int round = 0; round < 24; ++round) {
        // Sizes run from 20 in the first round to 480 in the last, so each round needs new faces
        // as well as new characters.
        std::string text = "<size=" + std::to_string(20 + round * 20) + ">";
        // Each round starts where the last one stopped: 24 rounds of 150 give 3600 different
        // characters, from U+4E00 to U+5C0F.
        for (char32_t cp = 0x4E00 + static_cast<char32_t>(round) * 150, n = 0; n < 150; ++cp, ++n) {
            // UTF-8 of a CJK ideograph: three bytes.
            text += static_cast<char>(0xE0 | (cp >> 12));
            // The middle six bits of the code point. For U+4E00 the three bytes come out as E4,
            // B8, 80.
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
        engine::TextLayout layout = engine::LayoutRichText(text, style, 1.0f, 2000.0f);
        engine::RasterizeText(layout);
        // Checked in each round and not just at the end, since a cache could overrun its budget
        // and be emptied again in between.
        EXPECT_LE(fonts.GlyphImageBytes(), engine::Fonts::kGlyphImageBudget) << "round " << round;
        EXPECT_LE(fonts.MetricsEntries(), engine::Fonts::kMetricsBudget) << "round " << round;
        largestFaces = std::max(largestFaces, fonts.FaceCount());
    }
    // The bound works out at 4 * 173 = 692 faces. The 48 multiples of 8 above 128 end at 512.
    EXPECT_LE(largestFaces, 4u * (125u + 48u)) << "faces: every size up to 128, then multiples of 8";
    EXPECT_EQ(drawn(), before) << "the same text draws the same after the caches were emptied";
}

// Ever new sizes (600 size tags) keep only a few fonts open: each open size holds the font
// library's own caches. A layout made while its faces were open still draws the same after they
// were closed and opened again.
TEST_F(RichTextLayout, EverNewSizesKeepFewFontsOpen) {
    engine::Fonts& fonts = engine::Fonts::Instance();
    engine::TextStyle style;
    style.fontSize = 24;
    // Kept across the whole test: its items still refer to their faces when it is drawn again at
    // the end.
    const engine::TextLayout early = engine::LayoutRichText("<b>early</b> text <i>kept</i>", style, 1.0f, 400.0f);
    const auto before = DrawnPixels(early);
    std::string text;
    // Sizes 4 to 603, each used once, with a bold letter added for odd n so that a second style is
    // opened too.
    for (int n = 0; n < 600; ++n) text += "<size=" + std::to_string(4 + n) + ">a" + (n % 2 ? "<b>b</b>" : "") + "</size>";
    engine::RasterizeText(engine::LayoutRichText(text, style, 1.0f, 3000.0f));
    EXPECT_LE(fonts.OpenFaceCount(), engine::Fonts::kMaxOpenFaces);
    EXPECT_LE(fonts.OpenFacePixels(), std::max<size_t>(engine::Fonts::kOpenFacePixels, 512 * 512));
    EXPECT_EQ(DrawnPixels(early), before) << "a face closed to make room opens again";
}

TEST_F(RichTextLayout, AlignmentShiftsShorterLines) {
    style.alignment = TextAlignment::Right;
    // No width limit, so the layout is as wide as its longest line, and the short second line is
    // shifted within that.
    auto layout = LayoutRichText("wide line here\nx", style, 1, 0);
    ASSERT_EQ(layout.lines.size(), 2u);
    const TextItem& x = layout.items[layout.lines[1].firstItem];
    EXPECT_EQ(x.x + layout.lines[1].width, layout.width) << "right-aligned line ends at the right edge";
    style.alignment = TextAlignment::Center;
    auto centred = LayoutRichText("wide line here\nx", style, 1, 0);
    // Half of an odd remainder is not a whole pixel, so one pixel of difference is allowed.
    EXPECT_NEAR(centred.items[centred.lines[1].firstItem].x, (centred.width - centred.lines[1].width) / 2, 1);
}

TEST_F(RichTextLayout, KerningMovesTheGlyphThatFollowsThePair) {
    // The face the layout uses for this style at pixel scale 1, so its advances and kerns can be
    // added up by hand below.
    FontFace* face = Fonts::Instance().Face(FontStyle::Regular, static_cast<int>(style.fontSize));
    ASSERT_NE(face, nullptr);
    const int a = face->Metrics(U'A').advance, v = face->Metrics(U'V').advance, dot = face->Metrics(U'.').advance;
    const int av = face->Kerning(U'A', U'V'), va = face->Kerning(U'V', U'A');
    // Both kerns must be non-zero, or the expected positions would be the same with and without
    // kerning.
    ASSERT_LT(av, 0) << "the text font kerns AV";
    ASSERT_LT(va, 0) << "and VA";
    auto xs = [](const TextLayout& l) {
        std::vector<int> out;
        for (const TextItem& item : l.items) out.push_back(item.x);
        return out;
    };

    // The pair's kern sits between its two glyphs, not after the second.
    auto avDot = LayoutRichText("AV.", style, 1, 0);
    // A stands at 0, V at A's advance plus the negative AV kern, and the stop at V's place plus
    // V's advance plus the kern of V and the stop.
    EXPECT_EQ(xs(avDot), (std::vector<int>{0, a + av, a + av + v + face->Kerning(U'V', U'.')}));
    EXPECT_EQ(avDot.width, a + av + v + face->Kerning(U'V', U'.') + dot) << "the measured width holds the kerns";
    EXPECT_EQ(LineTexts(LayoutRichText("AV.", style, 1, static_cast<float>(avDot.width))),
              (std::vector<std::string>{"AV."}))
        << "laid out at its measured width it does not wrap";

    // A change of colour keeps the pair; no kern across a line break, a wrap or a change of face.
    EXPECT_EQ(xs(LayoutRichText("A<color=red>V</color>", style, 1, 0)), (std::vector<int>{0, a + av}));
    EXPECT_EQ(xs(LayoutRichText("A\nV", style, 1, 0)), (std::vector<int>{0, 0}));
    // A larger size or bold text comes from another face, and a kern is defined within one face,
    // so V stands at the plain advance of A.
    EXPECT_EQ(xs(LayoutRichText("A<size=150%>V</size>", style, 1, 0)), (std::vector<int>{0, a}));
    EXPECT_EQ(xs(LayoutRichText("A<b>V</b>", style, 1, 0)), (std::vector<int>{0, a}));
    // Room for about three of the ten letters, so the wraps fall inside kerned pairs.
    auto wrapped = LayoutRichText("VAVAVAVAVA", style, 1, static_cast<float>(v + va + a + v + va));
    ASSERT_GT(wrapped.lines.size(), 1u);
    for (const TextLine& line : wrapped.lines) {
        EXPECT_EQ(wrapped.items[line.firstItem].x, 0) << "a line starts at its edge";
        const TextItem& last = wrapped.items[line.firstItem + line.itemCount - 1];
        // A kern towards the first glyph of the next line must not be counted, or the line would
        // come out narrower than its ink.
        EXPECT_EQ(line.width, last.x + face->Metrics(last.codepoint).advance) << "a line's width ends at its last glyph";
        EXPECT_LE(line.width, v + va + a + v + va);
    }
}
