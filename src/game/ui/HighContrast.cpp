// HighContrast; see HighContrast.h.
#include "game/ui/HighContrast.h"

#include "engine/Node.h"
#include "engine/render/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "game/shell/GameManager.h"
#include "game/story/ReadingComfort.h"

#include <algorithm>
#include <cmath>

namespace game {

using engine::ColorFromHex;

// Built on the first call and kept for the life of the program, so references and views into it
// stay valid. Recolour walks the rows from the top and takes the first match, which makes the
// order of the rows part of the data. A row with one colour for both palettes and no sprite is
// passed over there; it still serves ThemeRoleColor, for example as the ground of a contrast pair.
const std::vector<ThemeColor>& HighContrastTheme() {
    static const std::vector<ThemeColor> theme{
        // light screens
        {"ink", ColorFromHex(0x1F2937), ColorFromHex(0x000000), {}},
        {"muted", ColorFromHex(0x6B7280), ColorFromHex(0x374151), {}},
        {"accent", ColorFromHex(0x4F6DF5), ColorFromHex(0x1E3A8A), {}},
        {"accentDeep", ColorFromHex(0x3B4FC4), ColorFromHex(0x1E3A8A), {}},
        {"screen", ColorFromHex(0xF3F4F8), ColorFromHex(0xF3F4F8), {}},  // grounds keep the screens' structure
        {"card", ColorFromHex(0xFFFFFF), ColorFromHex(0xFFFFFF), {}},
        {"divider", ColorFromHex(0xE5E7EB), ColorFromHex(0x6B7280), {}},
        {"field", ColorFromHex(0xEEF0F4), ColorFromHex(0xEEF0F4), {}},  // stays: it marks the field on white
        {"placeholder", ColorFromHex(0x9CA3AF), ColorFromHex(0x4B5563), {}},
        {"placeholderSoft", ColorFromHex(0xB0B5C6), ColorFromHex(0x4B5563), {}},
        {"softAccent", ColorFromHex(0xE8ECFE), ColorFromHex(0xE8ECFE), {}},
        {"gold", ColorFromHex(0xB7791F), ColorFromHex(0x7A4F0A), {}},
        {"thoughtText", ColorFromHex(0x5B4B8A), ColorFromHex(0x2E1F5E), {}},
        {"narrationText", ColorFromHex(0x7C4A03), ColorFromHex(0x4A2C00), {}},
        {"zodirid", ColorFromHex(0x6D4FE0), ColorFromHex(0x3B1FA8), {}},
        {"cloudAccent", ColorFromHex(0x0EA5E9), ColorFromHex(0x075985), {}},
        {"danger", ColorFromHex(0xDC2626), ColorFromHex(0x991B1B), {}},
        // the sprites' own colours (drawn times a white tint)
        {"sprite:bubbles/bubble_right", ColorFromHex(0x4F6DF5), ColorFromHex(0x1E3A8A), "bubbles/bubble_right"},
        {"sprite:bubbles/bubble_left", ColorFromHex(0xFFFFFF), ColorFromHex(0xFFFFFF), "bubbles/bubble_left"},
        {"sprite:bubbles/bubble_thought", ColorFromHex(0xF0EBFF), ColorFromHex(0xF0EBFF), "bubbles/bubble_thought"},
        {"sprite:bubbles/bubble_narration", ColorFromHex(0xFFF7E0), ColorFromHex(0xFFF7E0), "bubbles/bubble_narration"},
        {"sprite:bubbles/response_premium", ColorFromHex(0xFFFAE8), ColorFromHex(0xFFFAE8), "bubbles/response_premium"},
        {"sprite:bubbles/response_locked", ColorFromHex(0xE5E7EB), ColorFromHex(0xE5E7EB), "bubbles/response_locked"},
        {"zodiridSoft", ColorFromHex(0xEFEAFE), ColorFromHex(0xEFEAFE), {}},
        {"white", ColorFromHex(0xFFFFFF), ColorFromHex(0xFFFFFF), {}},
        // the interlude's night page
        {"night", ColorFromHex(0x141A33), ColorFromHex(0x141A33), {}},  // the moon's crescent is cut in it
        {"nightText", ColorFromHex(0xF5F3FF), ColorFromHex(0xFFFFFF), {}},
        {"nightMuted", ColorFromHex(0xB8B5D6), ColorFromHex(0xE4E2F5), {}},
        {"nightGold", ColorFromHex(0xE0A93B), ColorFromHex(0xF4C762), {}},
    };
    return theme;
}

// The minimums are meant for the high-contrast column, not the standard one. For "divider" on
// "card", 0x6B7280 on white gives about 4.8 and passes the 3.0, while the standard 0xE5E7EB on
// white gives only about 1.2. Both names of a pair must match a role in HighContrastTheme letter
// for letter, the "sprite:" prefix included.
const std::vector<ContrastPair>& ThemeContrastPairs() {
    static const std::vector<ContrastPair> pairs{
        // the thread: bubbles and their text
        {"ink", "sprite:bubbles/bubble_left", 4.5f},
        {"muted", "sprite:bubbles/bubble_left", 4.5f},
        {"white", "sprite:bubbles/bubble_right", 4.5f},
        {"thoughtText", "sprite:bubbles/bubble_thought", 4.5f},
        {"narrationText", "sprite:bubbles/bubble_narration", 4.5f},
        {"muted", "card", 4.5f},
        {"accent", "card", 4.5f},
        // responses and buttons
        {"ink", "card", 4.5f},
        {"ink", "sprite:bubbles/response_premium", 4.5f},
        {"gold", "sprite:bubbles/response_premium", 4.5f},
        {"muted", "sprite:bubbles/response_locked", 4.5f},
        {"white", "accent", 4.5f},
        {"white", "accentDeep", 4.5f},
        {"accent", "softAccent", 4.5f},
        {"gold", "card", 4.5f},
        {"divider", "card", 3.0f},
        // menus, settings, fields
        {"ink", "screen", 4.5f},
        {"muted", "screen", 4.5f},
        {"placeholder", "field", 4.5f},
        {"placeholderSoft", "field", 4.5f},
        {"zodirid", "zodiridSoft", 4.5f},
        {"zodirid", "card", 4.5f},
        {"ink", "zodiridSoft", 4.5f},
        {"white", "zodirid", 4.5f},
        {"cloudAccent", "card", 4.5f},
        {"white", "cloudAccent", 4.5f},
        {"danger", "card", 4.5f},
        // the interlude
        {"nightText", "night", 4.5f},
        {"nightMuted", "night", 4.5f},
        {"nightGold", "night", 4.5f},
    };
    return pairs;
}

engine::Color ThemeRoleColor(std::string_view role, bool highContrast) {
    for (const ThemeColor& c : HighContrastTheme())
        if (c.role == role) return highContrast ? c.highContrast : c.standard;
    // An unknown role raises no error, so a mistyped name in a contrast pair would be measured as
    // if it were white.
    return engine::Color::White();
}

// The order of the two colours does not matter, because the lighter one is put on top of the
// fraction. Alpha plays no part, so a translucent colour has to be blended with its ground before
// it is passed in.
float ContrastRatio(engine::Color a, engine::Color b) {
    auto luminance = [](engine::Color c) {
        // Undoes the sRGB curve, since the weights below apply to linear light. It expects
        // channels from 0 to 1; the weights add up to 1, so white has luminance 1 and black 0.
        auto channel = [](float v) {
            return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
        };
        return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
    };
    const float la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black is 1.05 / 0.05 = 21, and two
    // equal colours give 1.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

namespace {

// The tolerance absorbs rounding, such as that of the divided tints in Recolour, yet stays below
// one step of an 8-bit channel (1/255, about 0.0039), so neighbouring hex colours remain distinct.
// Alpha is left out so that a half-faded graphic is still recognised.
bool SameRgb(const engine::Color& a, const engine::Color& b) {
    return std::fabs(a.r - b.r) < 0.002f && std::fabs(a.g - b.g) < 0.002f && std::fabs(a.b - b.b) < 0.002f;
}

// The colour a graphic should take: the other palette's one for a colour of `from` (alpha kept).
bool Recolour(engine::Graphic& graphic, bool toHighContrast) {
    // Graphics that are not images get an empty name and so can never match a sprite row.
    const auto* image = dynamic_cast<engine::Image*>(&graphic);
    const std::string_view sprite = image ? std::string_view(image->SpriteName()) : std::string_view();
    for (const ThemeColor& c : HighContrastTheme()) {
        // Sprite rows stay in play even when both colours agree. They turn white into white and
        // end the search, which keeps later plain rows from recolouring that bubble.
        if (c.standard == c.highContrast && c.sprite.empty()) continue;
        engine::Color from = toHighContrast ? c.standard : c.highContrast;
        engine::Color to = toHighContrast ? c.highContrast : c.standard;
        if (!c.sprite.empty()) {
            // A sprite drawn in its own colours is darkened through its tint (white as designed).
            if (sprite != c.sprite) continue;
            // The tint that turns the sprite's own colour into the high-contrast one when the two
            // are multiplied. For the right bubble, red is 0x1E / 0x4F = 30 / 79, about 0.38, and
            // 79 times 0.38 gives 30 again. The floor of 0.01 prevents a division by zero for a
            // channel that is 0.
            const engine::Color tint{c.highContrast.r / std::max(c.standard.r, 0.01f),
                                     c.highContrast.g / std::max(c.standard.g, 0.01f),
                                     c.highContrast.b / std::max(c.standard.b, 0.01f), 1};
            from = toHighContrast ? engine::Color::White() : tint;
            to = toHighContrast ? tint : engine::Color::White();
        }
        if (!SameRgb(graphic.color, from)) continue;
        // Writing the colour and returning at once means one change per pass: the new colour is
        // not compared with the rows further down.
        graphic.color = {to.r, to.g, to.b, graphic.color.a};
        return true;
    }
    return false;
}

}  // namespace

void HighContrastPainter::Paint(bool on) {
    painted = on;
    // Restarted by each pass, whatever caused it. Update counts it down only while the setting is
    // on, so the next pass comes on the sixth frame after this one.
    framesToNextPass = 6;
    // The argument true brings in hidden elements too, so a pooled bubble already has the right
    // colours when it is shown again.
    for (engine::Graphic* g : GetNode()->GetComponentsInChildren<engine::Graphic>(true)) Recolour(*g, on);
}

void HighContrastPainter::Update() {
    GameManager* hub = GameManager::instance;
    // Without a game manager or reading settings the answer is off, so the painter works in scenes
    // that lack them and keeps the designed palette.
    const bool on = hub && hub->readingComfort && hub->readingComfort->IsHighContrast();
    // Comparing with what was last painted catches a change in either direction, whoever made it,
    // without a listener.
    if (on != painted) {
        Paint(on);
        return;
    }
    // Elements made since (bubbles, responses) come in the designed colours.
    if (on && --framesToNextPass <= 0) Paint(true);
}

}  // namespace game
