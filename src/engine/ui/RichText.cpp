/*
 * Turns UTF-8 text, with or without markup, into positioned items and then into one image.
 * ParseRichText splits markup into spans of one style, LayoutRichText breaks the spans into
 * measured pieces, gathers these into lines and places them, and RasterizeText blends the placed
 * items onto a surface. The helpers in between decide which tags count, which spaces may break a
 * line and how wide a piece is where it stands. A layout refers to font faces and sprites by
 * pointer, so these must still exist when it is rasterized. Positions and widths are whole pixels,
 * with y growing downwards from the top of the first line.
 */
#include "engine/ui/RichText.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

// ---- UTF-8 ----------------------------------------------------------------------------------

std::u32string DecodeUtf8(std::string_view s) {
    // Bad input is not refused: a byte that starts no valid sequence becomes U+FFFD and only that
    // byte is skipped, so decoding picks up again at the next valid lead byte. There is at most
    // one code point per input byte, which is what the reserve relies on.
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length, and 0 marks a stray continuation
        // byte or an impossible lead. For "é" (C3 A9), C3 >> 5 is 6, so the length is 2; the lead
        // keeps 3, and (3 << 6) | 0x29 gives U+00E9.
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < length; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid too.
        static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The table is indexed by length and holds the smallest value that needs that many bytes.
        // C0 80 decodes to 0, below 0x80, so C0 becomes U+FFFD; the 80 is then read by itself and
        // becomes a second one.
        if (!ok || cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

// Writes the shortest form for each value: U+2026 takes three bytes, E2 80 A6. Surrogates and
// values past U+10FFFF are not checked for here; text that came through DecodeUtf8 holds none.
std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// ---- Markup ---------------------------------------------------------------------------------

namespace {

// Works byte by byte and keeps the length, so an offset found in the result also fits the original
// text; ApplyTag depends on that. The cast matters because tolower is undefined for negative char
// values.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Strips one pair of matching quotes, and only when both ends carry the same mark; spaces inside
// the quotes stay.
std::string_view Unquote(std::string_view s) {
    s = Trim(s);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return s;
}

std::optional<Color> NamedOrHexColor(std::string_view value) {
    value = Unquote(value);
    // A value from ParseColor counts only when it is written with a '#'; anything else has to be
    // in the name table, whatever its case. An empty or unknown value gives nullopt, which makes
    // the whole tag show as text.
    if (auto c = ParseColor(value); c && !value.empty() && value.front() == '#') return c;
    static const std::pair<const char*, uint32_t> names[] = {
        {"white", 0xFFFFFF},  {"black", 0x000000},  {"red", 0xFF0000},    {"green", 0x00FF00}, {"blue", 0x0000FF},
        {"yellow", 0xFFFF00}, {"orange", 0xFFA500}, {"purple", 0xA020F0}, {"grey", 0x808080},  {"gray", 0x808080}};
    const std::string lower = Lower(value);
    for (const auto& [name, rgb] : names)
        if (lower == name) return ColorFromHex(rgb);
    return std::nullopt;
}

// Reads plain decimals only: digits with at most one dot, no sign and no exponent. "1.5" builds 1,
// then adds 5 * 0.1; ".5" and "5." pass, while "." fails for want of a digit. The length cap
// bounds how large the value can grow.
std::optional<float> ParseNumber(std::string_view s) {
    s = Trim(s);
    if (s.empty() || s.size() > 16) return std::nullopt;
    float value = 0, fraction = 0.1f;
    bool dot = false, digits = false;
    for (char c : s) {
        if (c == '.' && !dot) {
            dot = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (dot)
                value += (c - '0') * fraction, fraction /= 10;
            else
                value = value * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    return value;
}

// The styles open at the current point of the markup. Bold and italic are counters, so
// "<b><b>x</b>y</b>" keeps y bold; sizes and colours are stacks whose last entry applies, so a
// closing tag brings back the enclosing value.
struct ParseState {
    int bold = 0, italic = 0;
    std::vector<std::pair<float, float>> sizes;  // (scale, pixels)
    std::vector<Color> colors;
};

// Handles the tag between '<' and '>' (exclusive). False when it is not a tag we know.
bool ApplyTag(std::string_view tag, ParseState& st, std::vector<TextSpan>& out, const auto& currentSpan) {
    // Returning false leaves both the state and the output untouched, so the caller can show the
    // '<' as text. A closing tag with nothing open is still consumed: counters stop at 0 and empty
    // stacks are left alone.
    const std::string lower = Lower(Trim(tag));
    if (lower == "b") return ++st.bold, true;
    if (lower == "/b") return st.bold = std::max(0, st.bold - 1), true;
    if (lower == "i") return ++st.italic, true;
    if (lower == "/i") return st.italic = std::max(0, st.italic - 1), true;
    if (lower == "br" || lower == "br/" || lower == "br /") {
        TextSpan span = currentSpan();
        span.kind = TextSpan::Kind::LineBreak;
        out.push_back(std::move(span));
        return true;
    }
    if (lower == "/size") {
        if (!st.sizes.empty()) st.sizes.pop_back();
        return true;
    }
    if (lower == "/color") {
        if (!st.colors.empty()) st.colors.pop_back();
        return true;
    }
    // The '=' is located in the lowered copy but the value is cut from the original at the same
    // offset, so a sprite name keeps its case.
    const size_t eq = lower.find('=');
    if (eq == std::string::npos) return false;
    const std::string name(Trim(std::string_view(lower).substr(0, eq)));
    const std::string_view rawValue = Trim(Trim(tag).substr(eq + 1));
    if (name == "size") {
        std::string_view v = Unquote(rawValue);
        const bool percent = !v.empty() && v.back() == '%';
        if (percent) v.remove_suffix(1);
        auto number = ParseNumber(v);
        if (!number || *number <= 0 || *number > 10000) return false;
        // A percentage multiplies the enclosing size, an absolute size replaces it. Inside
        // <size=40>, <size=150%> pushes scale 1.5 and 60 pixels, and layout prefers the pixels
        // when they are above 0. With no size open, 50% pushes (0.5, 0), so the scale applies to
        // the style's own font size.
        const float parentScale = st.sizes.empty() ? 1.0f : st.sizes.back().first;
        const float parentPixels = st.sizes.empty() ? 0.0f : st.sizes.back().second;
        if (percent)
            st.sizes.emplace_back(parentScale * *number / 100.0f, parentPixels * *number / 100.0f);
        else
            st.sizes.emplace_back(1.0f, *number);
        return true;
    }
    if (name == "color" || name == "colour") {
        auto c = NamedOrHexColor(rawValue);
        if (!c) return false;
        st.colors.push_back(*c);
        return true;
    }
    if (name == "sprite" || name == "sprite name") {
        // `<sprite=NAME>` or `<sprite name=NAME>` (other attributes after the name are ignored).
        std::string_view v = rawValue;
        // An unquoted name ends at its first space; when there is none, find returns npos and
        // substr keeps the whole value.
        if (!v.empty() && v.front() != '"' && v.front() != '\'') v = v.substr(0, v.find(' '));
        v = Unquote(v);
        if (v.empty()) return false;
        TextSpan span = currentSpan();
        span.kind = TextSpan::Kind::Sprite;
        span.spriteName = std::string(v);
        out.push_back(std::move(span));
        return true;
    }
    return false;
}

}  // namespace

// Walks the markup once, collecting text bytes until the style may change or a line ends. Unclosed
// tags simply stay in force to the end of the text.
std::vector<TextSpan> ParseRichText(std::string_view markup) {
    std::vector<TextSpan> out;
    ParseState st;
    auto current = [&st]() {
        TextSpan span;
        span.bold = st.bold > 0;
        span.italic = st.italic > 0;
        if (!st.sizes.empty()) span.sizeScale = st.sizes.back().first, span.sizePixels = st.sizes.back().second;
        if (!st.colors.empty()) span.color = st.colors.back();
        return span;
    };
    // Holding raw bytes is fine because text is only cut at '\n' or '<'. These are ASCII and never
    // occur inside a multi-byte UTF-8 sequence, so valid characters are not split between spans.
    std::string pending;  // UTF-8 text of the current style
    auto flush = [&]() {
        if (pending.empty()) return;
        TextSpan span = current();
        span.text = DecodeUtf8(pending);
        pending.clear();
        // A run with the same style as the text span before it is joined to it. This mends the cut
        // made when something that looked like a tag turned out not to be one, and "a<b></b>b"
        // ends up as the single span "ab".
        if (!out.empty() && out.back().kind == TextSpan::Kind::Text && out.back().bold == span.bold &&
            out.back().italic == span.italic && out.back().sizeScale == span.sizeScale &&
            out.back().sizePixels == span.sizePixels && out.back().color == span.color)
            out.back().text += span.text;
        else
            out.push_back(std::move(span));
    };
    size_t i = 0;
    while (i < markup.size()) {
        const char c = markup[i];
        if (c == '\n') {
            flush();
            TextSpan span = current();
            span.kind = TextSpan::Kind::LineBreak;
            out.push_back(std::move(span));
            ++i;
            continue;
        }
        if (c == '<') {
            const size_t close = markup.find('>', i + 1);
            const size_t nextOpen = markup.find('<', i + 1);
            // A '<' can open a tag only if its '>' comes before the next '<'. In "a < b <b>c</b>"
            // the first '<' is therefore plain text and the bold tag after it still works.
            if (close != std::string_view::npos && (nextOpen == std::string_view::npos || close < nextOpen)) {
                const std::string_view tag = markup.substr(i + 1, close - i - 1);
                // The escape written by EscapeRichText. It adds to the pending text without a
                // flush, since the style does not change.
                if (tag == "lt" || tag == "LT") {
                    pending.push_back('<');
                    i = close + 1;
                    continue;
                }
                // The flush has to come before ApplyTag: the pending text belongs to the style in
                // force before this tag, and current() reads the state as it is at the moment of
                // the call.
                flush();
                std::vector<TextSpan> produced;
                if (ApplyTag(tag, st, produced, current)) {
                    for (auto& s : produced) out.push_back(std::move(s));
                    i = close + 1;
                    continue;
                }
            }
            pending.push_back('<');  // not a tag: shown as it stands
            ++i;
            continue;
        }
        pending.push_back(c);
        ++i;
    }
    flush();
    return out;
}

// Only '<' needs escaping, since a '>' with no tag opened before it is read as text. "a<b>"
// becomes "a<lt>b>", which parses back to "a<b>". Newlines pass through and still break lines.
std::string EscapeRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            out += "<lt>";
        else
            out += c;
    }
    return out;
}

// Goes through the same parser as the display, so unknown tags stay visible in the result as they
// do on screen. Sprites leave nothing behind, and both <br> and '\n' come out as a newline.
std::string PlainText(std::string_view markup) {
    std::string out;
    for (const TextSpan& span : ParseRichText(markup)) {
        if (span.kind == TextSpan::Kind::Text)
            out += EncodeUtf8(span.text);
        else if (span.kind == TextSpan::Kind::LineBreak)
            out += '\n';
    }
    return out;
}

// ---- Layout ---------------------------------------------------------------------------------

namespace {

// The smallest unit that line breaking handles. The advance and vertical metrics are fixed when
// the piece is made, but the kern counts only once it is known whether the piece starts a line, so
// each width sum adds it separately.
struct Piece {
    TextItem item;
    int advance = 0;
    // The kerning pair with the glyph before it in the same run, applied before this glyph is placed;
    // dropped where the piece starts a line.
    int kern = 0;
    int ascent = 0, descent = 0, lineSkip = 0;
    bool space = false, lineBreak = false;
    bool noBreakSpace = false;
};

// Punctuation that belongs to the end of the word before it.
bool IsClosingPunctuation(const Piece& p) {
    if (p.item.kind != TextItem::Kind::Glyph) return false;
    switch (p.item.codepoint) {
        case U'.': case U',': case U'!': case U'?': case U';': case U':': case U')': case U']': case U'}':
        case U'\u2026': case U'\u201D': case U'\u2019': case U'\u00BB': case U'\u203A':
            return true;
        default:
            return false;
    }
}

// Closes a guillemet quote with the space after it ("« Oui »"): the space never breaks.
bool IsOpeningGuillemet(const Piece& p) {
    return p.item.kind == TextItem::Kind::Glyph && (p.item.codepoint == U'\u00AB' || p.item.codepoint == U'\u2039');
}

bool IsHyphen(const Piece& p) {
    return p.item.kind == TextItem::Kind::Glyph && (p.item.codepoint == U'-' || p.item.codepoint == U'\u2010');
}

bool IsDigit(const Piece& p) {
    return p.item.kind == TextItem::Kind::Glyph && p.item.codepoint >= U'0' && p.item.codepoint <= U'9';
}

// A unit written after a number ("1 s", "10 h 05 min", "25 %"), closing punctuation after it left out.
bool IsUnit(const std::vector<Piece>& pieces, size_t begin, size_t end) {
    while (end > begin && IsClosingPunctuation(pieces[end - 1])) --end;
    // The longest unit in the table has three characters, so longer words are turned away early.
    // "kg." has already lost its full stop here and is compared as "kg"; a word of punctuation
    // alone ends up empty and is no unit.
    if (end == begin || end - begin > 3) return false;
    std::u32string word;
    for (size_t k = begin; k < end; ++k) {
        if (pieces[k].item.kind != TextItem::Kind::Glyph) return false;
        word += pieces[k].item.codepoint;
    }
    static const std::u32string units[] = {U"s",  U"ms", U"min", U"h",  U"j",  U"%",  U"\u2030", U"\u20AC", U"$",
                                           U"\u00A3", U"\u00B0", U"\u00B0C", U"km", U"m",  U"cm", U"mm", U"kg",  U"g",
                                           U"px", U"Mo", U"Go", U"Ko", U"MB", U"GB", U"KB"};
    for (const auto& unit : units)
        if (word == unit) return true;
    return false;
}

// The spaces that never break a line: before closing punctuation ("Vraiment ?", "Oui !", "« Non »"),
// after an opening guillemet, and between a number and its unit.
std::vector<bool> GluedSpaces(const std::vector<Piece>& pieces) {
    // The result runs parallel to the pieces, one flag each. A run of several spaces is judged as
    // a whole, by the piece before it and the word after it, and gets the same flag throughout.
    std::vector<bool> glued(pieces.size(), false);
    const size_t n = pieces.size();
    size_t k = 0;
    while (k < n) {
        if (!pieces[k].space) {
            ++k;
            continue;
        }
        const size_t first = k;
        while (k < n && pieces[k].space) ++k;
        // Spaces at either end of the text or next to a line break have no word on both sides to
        // hold together, so they stay breakable. The check also keeps the lookups at first - 1 and
        // k in range.
        if (first == 0 || k == n || pieces[first - 1].lineBreak || pieces[k].lineBreak) continue;
        size_t next = k;
        while (next < n && !pieces[next].space && !pieces[next].lineBreak) ++next;
        const Piece& before = pieces[first - 1];
        // In "25 %" the space follows a digit and comes before a unit, so it is glued; in "3 cats"
        // the next word is too long for a unit and the space may break.
        const bool glue = IsClosingPunctuation(pieces[k]) || IsOpeningGuillemet(before) ||
                          (IsDigit(before) && IsUnit(pieces, k, next));
        for (size_t g = first; g < k && glue; ++g) glued[g] = true;
    }
    return glued;
}

FontStyle StyleOf(bool bold, bool italic) {
    return bold && italic ? FontStyle::BoldItalic
           : bold         ? FontStyle::Bold
           : italic       ? FontStyle::Italic
                          : FontStyle::Regular;
}

}  // namespace

// Sizes are in pixels after pixelScale, and maxWidth is compared with them directly; 0 or less
// means no limit. Without fonts the result is an empty layout with no lines.
TextLayout LayoutRichText(std::string_view markup, const TextStyle& style, float pixelScale, float maxWidth) {
    TextLayout layout;
    Fonts& fonts = Fonts::Instance();
    if (!fonts.Available()) return layout;
    std::vector<TextSpan> spans;
    if (style.richText) {
        spans = ParseRichText(markup);
    } else {
        // Text without markup takes the same path as parsed spans: one text span per line with a
        // break between. An empty line gives an empty span, which adds no pieces.
        TextSpan span;
        for (char32_t cp : DecodeUtf8(markup)) {
            if (cp != '\n') {
                span.text.push_back(cp);
                continue;
            }
            spans.push_back(span);
            span.text.clear();
            TextSpan lineBreak;
            lineBreak.kind = TextSpan::Kind::LineBreak;
            spans.push_back(lineBreak);
        }
        spans.push_back(span);
    }

    // 1. Pieces: one per glyph, emoji, sprite or line break, with its size.
    std::vector<Piece> pieces;
    // The face of the style itself, apart from any tags. It sets the height of an empty last line
    // and serves an ellipsis that has no glyph to copy its face from.
    FontFace* baseFace =
        fonts.Face(StyleOf(style.bold, style.italic), static_cast<int>(std::lround(style.fontSize * pixelScale)));
    // The glyph before, for kerning: pairs kern within one face (a colour change keeps it; a change of
    // weight, slant or size, a sprite, an emoji or a line break ends it).
    char32_t previous = 0;
    FontFace* previousFace = nullptr;
    for (const TextSpan& span : spans) {
        // A pixel size from a tag wins over the scale. Font size 20 with scale 1.5 and pixelScale
        // 2 gives 60.
        const float em = (span.sizePixels > 0 ? span.sizePixels : style.fontSize * span.sizeScale) * pixelScale;
        FontFace* face = fonts.Face(StyleOf(style.bold || span.bold, style.italic || span.italic),
                                    std::max(1, static_cast<int>(std::lround(em))));
        if (!face) continue;
        const Color color = span.color ? *span.color : WithAlpha(style.color, 1);
        Piece base;
        base.ascent = face->Ascent();
        base.descent = face->Descent();
        base.lineSkip = static_cast<int>(std::lround(face->LineSkip() * style.lineSpacing));
        base.item.color = color;
        if (face != previousFace) previous = 0;
        previousFace = face;
        if (span.kind == TextSpan::Kind::LineBreak) {
            previous = 0;
            Piece p = base;
            p.lineBreak = true;
            pieces.push_back(p);
            continue;
        }
        if (span.kind == TextSpan::Kind::Sprite) {
            const Sprite* sprite = Sprites::Instance().Get(span.spriteName);
            // The height test also keeps the division for the width away from zero. Skipping
            // before `previous` is cleared lets the glyphs on either side of a missing sprite
            // still kern as neighbours.
            if (!sprite || sprite->Height() <= 0) continue;  // a missing sprite draws as nothing
            previous = 0;
            Piece p = base;
            p.item.kind = TextItem::Kind::Sprite;
            p.item.sprite = sprite;
            p.item.height = face->Height();
            // The sprite is fitted to the face's height and keeps its proportions: 64 by 32 at
            // height 20 becomes 40 wide.
            p.item.width = std::max(1, sprite->Width() * p.item.height / sprite->Height());
            p.item.color = span.color ? *span.color : Color::White();
            p.advance = p.item.width + std::max(1, face->PixelSize() / 12);
            pieces.push_back(p);
            continue;
        }
        for (size_t k = 0; k < span.text.size(); ++k) {
            char32_t cp = span.text[k];
            if (cp == '\r' || cp == 0xFE0F || cp == 0xFE0E || cp == 0x200D || cp == 0x2060 || cp == 0xFEFF)
                continue;  // joiners, selectors
            Piece p = base;
            if (cp == '\t') cp = ' ';
            // Taken from the raw text, so IsEmoji is still handed a variation selector that the
            // loop itself skips on its next turn.
            const char32_t next = k + 1 < span.text.size() ? span.text[k + 1] : 0;
            if (fonts.IsEmoji(cp, next)) {
                p.item.kind = TextItem::Kind::Emoji;
                p.item.codepoint = cp;
                p.item.height = std::max(1, static_cast<int>(std::lround(face->Height() * 0.92f)));
                p.item.width = fonts.EmojiAdvance(cp, p.item.height);
                // An emoji stays white even inside a colour tag, whereas a sprite takes the tag's
                // colour.
                p.item.color = Color::White();
                p.advance = p.item.width + std::max(1, face->PixelSize() / 16);
                previous = 0;
            } else if (cp == 0x00A0 || cp == 0x202F || cp == 0x2007) {
                // A no-break space: drawn as a space (the narrow one narrower), never broken at.
                p.item.kind = TextItem::Kind::Glyph;
                p.item.face = face;
                p.item.codepoint = ' ';
                p.item.ascent = face->Ascent();
                const int space = face->Metrics(' ').advance;
                p.advance = cp == 0x202F ? std::max(1, static_cast<int>(std::lround(space * 0.6f))) : space;
                // `space` stays false, so wrapping measures this as part of the word and does not
                // trim it at a line's end. The flag keeps a long word from being split at this
                // piece when it is the one that overflows.
                p.noBreakSpace = true;
                previous = 0;
            } else {
                p.item.kind = TextItem::Kind::Glyph;
                p.item.face = face;
                p.item.codepoint = cp;
                p.item.ascent = face->Ascent();
                p.advance = face->Metrics(cp).advance;
                p.kern = face->Kerning(previous, cp);
                p.space = cp == ' ' || cp == 0x3000;
                previous = cp;
            }
            pieces.push_back(p);
        }
    }

    // 2. Lines: greedy wrapping at the spaces that may break.
    const std::vector<bool> glued = GluedSpaces(pieces);
    const bool wrap = style.wrap && maxWidth > 0;
    const bool ellipsize = !style.wrap && style.ellipsis && maxWidth > 0;
    // Advances are whole pixels, so the limit is rounded to the nearest one: 99.6 allows 100, 99.4
    // allows 99.
    const int limit = maxWidth > 0 ? static_cast<int>(std::floor(maxWidth + 0.5f)) : 0;
    std::vector<std::pair<size_t, size_t>> lineRanges;  // [begin, end) of pieces, trailing spaces dropped
    size_t lineStart = 0;
    int lineWidth = 0;
    size_t i = 0;
    // A piece's width where it stands: its kern counts unless it starts the line.
    auto widthAt = [&](size_t k) { return pieces[k].advance + (k > lineStart ? pieces[k].kern : 0); };
    // Only records the range. The caller must then move lineStart and reset lineWidth, because
    // widthAt reads lineStart to decide whether a kern counts.
    auto endLine = [&](size_t end) {
        size_t trimmed = end;
        while (trimmed > lineStart && pieces[trimmed - 1].space) --trimmed;
        lineRanges.emplace_back(lineStart, trimmed);
    };
    while (i < pieces.size()) {
        if (pieces[i].lineBreak) {
            endLine(i);
            lineRanges.back().second = std::max(lineRanges.back().second, lineRanges.back().first);
            ++i;
            lineStart = i;
            lineWidth = 0;
            continue;
        }
        if (pieces[i].space) {
            // Spaces never start a new line themselves, even past the limit. Their width counts
            // against the next word, and if that word moves down they are trimmed from the end of
            // this line.
            lineWidth += widthAt(i);
            ++i;
            continue;
        }
        // A word: pieces up to the next space or break. Its width leaves out the kern with the piece
        // before it, which only counts if the word stays on this line.
        // Words joined by spaces that never break go together, unless together they are longer than a
        // whole line.
        size_t end = i;
        int wordWidth = 0;
        const auto measure = [&](bool withGlue) {
            end = i;
            wordWidth = 0;
            while (end < pieces.size() && !(pieces[end].space && !(withGlue && glued[end])) && !pieces[end].lineBreak) {
                wordWidth += pieces[end].advance + (end > i ? pieces[end].kern : 0);
                ++end;
            }
        };
        // First tries the word with its glued neighbours, so "25 %" moves as one. If that is wider
        // than a whole line, the second pass stops at glued spaces too, and they may break after
        // all.
        measure(true);
        if (wrap && wordWidth > limit) measure(false);
        const int leadKern = i > lineStart ? pieces[i].kern : 0;
        // A "word" of closing punctuation alone ("Really ?") stays on the line it closes.
        bool onlyPunctuation = true;
        for (size_t k = i; k < end && onlyPunctuation; ++k) onlyPunctuation = IsClosingPunctuation(pieces[k]);
        // With a limit of 100, a line at 75 including its last space and a word of 30 make 105, so
        // the word moves down. A closing mark alone stays and may run past the limit.
        if (wrap && lineWidth + leadKern + wordWidth > limit && lineWidth > 0 && !onlyPunctuation) {
            // The spaces before the word stay on the previous line (and are trimmed there).
            bool onlySpaces = true;
            // A line that holds nothing but spaces is not ended, since that would leave an empty
            // line above the word.
            for (size_t k = lineStart; k < i; ++k) onlySpaces = onlySpaces && pieces[k].space;
            if (!onlySpaces) {
                endLine(i);
                lineStart = i;
                lineWidth = 0;
            }
        }
        if (wrap && wordWidth > limit) {
            // Longer than a whole line: break after its last hyphen that fits, else between characters.
            for (size_t k = i; k < end; ++k) {
                // Requiring k > lineStart puts at least one piece on each line, so a limit
                // narrower than a single glyph still makes progress. Closing punctuation is let
                // past the limit rather than begin a line.
                if (lineWidth + widthAt(k) > limit && k > lineStart && !IsClosingPunctuation(pieces[k]) &&
                    !pieces[k].noBreakSpace) {
                    size_t cut = k;
                    // Searches back from the overflow for a hyphen that is not the first piece of
                    // the word or line. With 10-pixel pieces and a limit of 60, "well-known"
                    // overflows at "n"; the hyphen before "k" is found, and "well-" ends the line.
                    for (size_t h = k; h > std::max(i, lineStart) + 1; --h)
                        if (IsHyphen(pieces[h - 1])) {
                            cut = h;
                            break;
                        }
                    endLine(cut);
                    lineStart = cut;
                    lineWidth = 0;
                    // The pieces between the hyphen and k have moved to the new line, so their
                    // width is counted again there. lineStart must already be set, as the first of
                    // them now loses its kern.
                    for (size_t m = cut; m < k; ++m) lineWidth += widthAt(m);
                }
                lineWidth += widthAt(k);
            }
        } else {
            lineWidth += (i > lineStart ? pieces[i].kern : 0) + wordWidth;
        }
        // The word holds at least the piece at i, which is neither a space nor a break, so the
        // loop always advances.
        i = end;
    }
    // Runs even when there are no pieces, so empty text still gives one line with a height, and
    // text ending in a break gets an empty last line.
    endLine(pieces.size());

    // 3. Positions: each line as tall as its tallest piece, baseline below the largest ascent.
    const int emptyAscent = baseFace ? baseFace->Ascent() : 0, emptyDescent = baseFace ? baseFace->Descent() : 0;
    const int emptySkip = baseFace ? static_cast<int>(std::lround(baseFace->LineSkip() * style.lineSpacing)) : 0;
    int y = 0;
    for (size_t li = 0; li < lineRanges.size(); ++li) {
        // Plain variables, not a structured binding: the lambdas below capture them (clang 14 cannot
        // capture a binding).
        size_t begin = lineRanges[li].first, end = lineRanges[li].second;
        if (ellipsize) {
            int full = 0;
            for (size_t k = begin; k < end; ++k) full += pieces[k].advance + (k > begin ? pieces[k].kern : 0);
            if (full > limit && end > begin) {
                // Cut where the rest and the ellipsis fit, dropping the spaces before the cut.
                Piece ellipsis = pieces[end - 1].item.kind == TextItem::Kind::Glyph ? pieces[end - 1] : Piece{};
                FontFace* face = ellipsis.item.face ? ellipsis.item.face : baseFace;
                if (face) {
                    ellipsis.item.kind = TextItem::Kind::Glyph;
                    ellipsis.item.face = face;
                    ellipsis.item.codepoint = U'\u2026';
                    ellipsis.item.ascent = face->Ascent();
                    ellipsis.ascent = face->Ascent();
                    ellipsis.descent = face->Descent();
                    ellipsis.lineSkip = static_cast<int>(std::lround(face->LineSkip() * style.lineSpacing));
                    ellipsis.advance = face->Metrics(U'\u2026').advance;
                    ellipsis.kern = 0;
                    ellipsis.space = false;
                    ellipsis.lineBreak = false;
                    if (ellipsis.item.color.a <= 0) ellipsis.item.color = WithAlpha(style.color, 1);
                    int kept = full;
                    // Structured bindings by name: clang 14 (the web build's) captures none.
                    auto drop = [&, &begin = begin, &end = end] {
                        // end moves first, so pieces[end] is the piece being dropped. Its kern is
                        // taken off under the same rule by which it was added to the full width.
                        // With a limit of 100 and an ellipsis of 12, pieces go until 88 or less is
                        // kept; if nothing fits, the ellipsis stands alone.
                        --end;
                        kept -= pieces[end].advance + (end > begin ? pieces[end].kern : 0);
                    };
                    while (end > begin && kept + ellipsis.advance > limit) drop();
                    while (end > begin && pieces[end - 1].space) drop();
                    // The dropped pieces stay in the vector after the ellipsis but lie in no
                    // line's range, so they are neither measured nor drawn.
                    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(end), ellipsis);
                    // Later lines move up by one piece.
                    for (size_t lj = li + 1; lj < lineRanges.size(); ++lj) {
                        ++lineRanges[lj].first;
                        ++lineRanges[lj].second;
                    }
                    ++end;
                }
            }
        }
        TextLine line;
        int ascent = 0, descent = 0, skip = 0, width = 0;
        for (size_t k = begin; k < end; ++k) {
            ascent = std::max(ascent, pieces[k].ascent);
            descent = std::max(descent, pieces[k].descent);
            skip = std::max(skip, pieces[k].lineSkip);
            width += pieces[k].advance + (k > begin ? pieces[k].kern : 0);
        }
        if (begin == end) {
            // An empty line (two breaks in a row) keeps the height of the text around it.
            const Piece* ref = begin < pieces.size() ? &pieces[begin] : nullptr;
            ascent = ref ? ref->ascent : emptyAscent;
            descent = ref ? ref->descent : emptyDescent;
            skip = ref ? ref->lineSkip : emptySkip;
        }
        line.top = y;
        // Line spacing can widen a line but not squeeze it below its glyphs. With ascent 20,
        // descent 5 and skip 31 the height is 31, and half of the spare 6 goes above, which puts
        // the baseline 23 below the top; a skip of 18 would still give 25.
        line.height = std::max(skip, ascent + descent);
        line.baseline = y + ascent + (line.height - ascent - descent) / 2;
        line.width = width;
        line.firstItem = static_cast<int>(layout.items.size());
        int x = 0;
        for (size_t k = begin; k < end; ++k) {
            TextItem item = pieces[k].item;
            if (k > begin) x += pieces[k].kern;
            item.x = x;
            if (item.kind == TextItem::Kind::Glyph) {
                // Each glyph hangs from the shared baseline by its own face's ascent, so different
                // sizes on one line stand on the same level.
                item.y = line.baseline - item.ascent;
            } else {
                // Emoji and sprites have no baseline of their own, so they are centred in the
                // ascent-to-descent box of the face they were set in. In a box of 25, an image 23
                // high starts 1 pixel down.
                const int boxTop = line.baseline - pieces[k].ascent, boxHeight = pieces[k].ascent + pieces[k].descent;
                item.y = boxTop + (boxHeight - item.height) / 2;
            }
            x += pieces[k].advance;
            layout.items.push_back(item);
        }
        line.itemCount = static_cast<int>(layout.items.size()) - line.firstItem;
        layout.width = std::max(layout.width, width);
        y += line.height;
        layout.lines.push_back(line);
    }
    layout.height = y;
    // 4. Alignment of the lines within the widest one.
    if (style.alignment != TextAlignment::Left)
        for (TextLine& line : layout.lines) {
            // With a widest line of 200, a line of 120 shifts by 40 when centred and by 80 when
            // set right. maxWidth plays no part, so placing the whole block in a wider area is
            // left to the caller.
            const int shift =
                style.alignment == TextAlignment::Center ? (layout.width - line.width) / 2 : layout.width - line.width;
            for (int k = 0; k < line.itemCount; ++k) layout.items[line.firstItem + k].x += shift;
        }
    return layout;
}

// Returns null when there is nothing to draw or the surface cannot be made. The image can be
// larger than the layout says: the right margin is a sixth of the average line height, at least 2
// (60 pixels over two lines gives 5), and a low descender can add rows below. Items keep their
// layout coordinates from the top left.
SurfacePtr RasterizeText(const TextLayout& layout) {
    if (layout.width <= 0 || layout.height <= 0 || layout.items.empty()) return nullptr;
    // A little room on the right for italic overhang.
    const int pad = std::max(2, layout.height / std::max<int>(1, static_cast<int>(layout.lines.size())) / 6);
    Fonts& fonts = Fonts::Instance();
    // At small sizes a glyph's image can reach below the font's descent ("g", "p", "y"): the image
    // grows to hold it rather than cutting the descender off.
    int height = layout.height;
    for (const TextItem& item : layout.items)
        if (item.kind == TextItem::Kind::Glyph)
            if (SDL_Surface* glyph = item.face->Glyph(item.codepoint)) height = std::max(height, item.y + glyph->h);
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, layout.width + pad, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface) return nullptr;
    // Clears by pitch rather than width, because a row may be padded; blending then starts from
    // full transparency.
    SDL_memset(surface->pixels, 0, static_cast<size_t>(surface->pitch) * surface->h);
    for (const TextItem& item : layout.items) {
        SDL_Color tint{ToByte(item.color.r), ToByte(item.color.g), ToByte(item.color.b), ToByte(item.color.a)};
        if (item.kind == TextItem::Kind::Glyph) {
            // A glyph without an image is passed over; its advance is already part of the
            // positions of the items after it.
            if (SDL_Surface* glyph = item.face->Glyph(item.codepoint))
                BlendInto(surface.get(), glyph, item.x, item.y, tint);
        } else if (item.kind == TextItem::Kind::Emoji) {
            if (SDL_Surface* e = fonts.Emoji(item.codepoint, item.height))
                BlendInto(surface.get(), e, item.x, item.y, tint);
        } else if (item.sprite && item.sprite->surface) {
            SurfacePtr scaled = ScaleSmooth(item.sprite->surface.get(), item.width, item.height);
            BlendInto(surface.get(), scaled.get(), item.x, item.y, tint);
        }
    }
    return surface;
}

}  // namespace engine
