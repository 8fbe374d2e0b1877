// Rich text: the markup of every label, laid out in a width and drawn into one image.
//
// Markup: `<b>…</b>`, `<i>…</i>`, `<size=N%>…</size>` (or `<size=N>` in pixels), `<color=#rrggbb>…
// </color>` (also #rrggbbaa and a few names: white, black, red, green, blue, yellow, orange, purple,
// grey), `<sprite name=NAME>` (also `name="NAME"` or `<sprite=NAME>`): the sprite drawn inline at
// the line's height, `<br>` / '\n' for a new line and `<lt>` for a '<' shown as it stands (what
// EscapeRichText puts in place of every '<' of a text from outside). Tag names ignore case. Anything
// else in angle brackets, or a '<' that never closes, is shown as text. Text is UTF-8; invalid bytes show as
// U+FFFD. Emoji code points come from the colour-emoji font.
//
// Layout wraps greedily at spaces within the width (a word longer than the width is broken after a
// hyphen, else between characters) and works in device pixels: sizes in the style are multiplied by
// `pixelScale`. Closing punctuation (". , ! ? ; : …" and closing quotes and brackets) never starts a
// line: it stays with the word before it, even when that overhangs the width by it. A space never
// breaks before closing punctuation ("Vraiment ?"), after "«" or between a number and its unit ("1 s",
// "10 h"), unless the words it joins are longer than a line together; the no-break spaces U+00A0 and
// U+202F (drawn narrower) never break. A width within half a pixel of the text's own counts as enough
// (a label laid out at its measured width never wraps).
#pragma once

#include "engine/assets/Fonts.h"
#include "engine/assets/Sprites.h"
#include "engine/render/Color.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TextAlignment { Left, Center, Right };

struct TextStyle {
    float fontSize = 36;  // pixels per em at scale 1
    Color color = Color::White();
    bool bold = false;
    bool italic = false;
    TextAlignment alignment = TextAlignment::Left;
    float lineSpacing = 1.0f;  // multiplies the font's line height
    bool wrap = true;
    // Without wrapping: a line wider than the width ends in "…" where it is cut (list previews).
    bool ellipsis = false;
    bool richText = true;  // false: the text is shown as it stands, tags included
    bool operator==(const TextStyle&) const = default;
};

// One parsed piece of markup.
struct TextSpan {
    enum class Kind { Text, Sprite, LineBreak };
    Kind kind = Kind::Text;
    std::u32string text;     // Text
    std::string spriteName;  // Sprite
    bool bold = false, italic = false;
    float sizeScale = 1.0f;      // relative to the style's size (percent tags multiply)
    float sizePixels = 0;        // an absolute size tag in pixels (0 = none)
    std::optional<Color> color;  // a colour tag
};

std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
std::vector<TextSpan> ParseRichText(std::string_view markup);
// `text` as markup that shows it exactly as it stands: no tag of it is applied (a name, a text from
// a save or a server put into a label).
std::string EscapeRichText(std::string_view text);
// The text a reader sees, without tags (sprites become nothing, breaks '\n').
std::string PlainText(std::string_view markup);

struct TextItem {
    enum class Kind { Glyph, Emoji, Sprite };
    Kind kind = Kind::Glyph;
    FontFace* face = nullptr;        // Glyph
    char32_t codepoint = 0;          // Glyph, Emoji
    const Sprite* sprite = nullptr;  // Sprite
    int x = 0, y = 0;                // top-left of the item's image, pixels from the layout's top-left
    int width = 0, height = 0;       // Emoji, Sprite: the drawn size
    int ascent = 0;                  // Glyph: distance from the image's top to the baseline
    Color color;
};

struct TextLine {
    int top = 0, height = 0, baseline = 0, width = 0;
    int firstItem = 0, itemCount = 0;
};

struct TextLayout {
    int width = 0, height = 0;  // the laid-out text's extent in pixels
    std::vector<TextLine> lines;
    std::vector<TextItem> items;
};

// Lays out `markup` in at most `maxWidth` pixels (<= 0: no limit). Without fonts the layout is empty.
TextLayout LayoutRichText(std::string_view markup, const TextStyle& style, float pixelScale, float maxWidth);

// Draws the layout into a new RGBA32 surface of layout.width x layout.height (taller when a glyph
// reaches below the last line, so no descender is cut), the text in its colours (the style's colour
// with full alpha where no colour tag applies). Nullptr for an empty layout.
SurfacePtr RasterizeText(const TextLayout& layout);

}  // namespace engine
