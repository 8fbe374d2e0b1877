// HighContrast: the screen's colours at strong contrast (the player's "High contrast" setting).
//
// The theme is a table of the colours the screens are designed in, each with its high-contrast
// counterpart (text darker on light grounds, the accent and the player's bubbles deep enough for
// white text, dividers and placeholders readable), and the text-on-ground pairs the screens draw,
// each with the WCAG AA minimum it must reach in the theme (4.5:1 for text, 3:1 for large text and
// the edges of controls). A sprite tinted white (the player's bubble) has its own entry: its
// drawn colour is the sprite's times the tint.
//
// HighContrastPainter, a component on the scene's root, recolours every graphic of the scene (shown
// or pooled) whose colour is one of the table's while the setting is on, and puts the designed
// colours back when it goes off (a colour's alpha is kept). Elements made later follow within a
// few frames. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Math.h"

#include <string_view>
#include <vector>

namespace game {

struct ThemeColor {
    std::string_view role;
    engine::Color standard;
    engine::Color highContrast;
    std::string_view sprite;  // non-empty: only images showing this sprite (tinted)
};

struct ContrastPair {
    std::string_view foreground, background;  // roles (or a sprite's drawn colour: "sprite:NAME")
    float minimum;
};

const std::vector<ThemeColor>& HighContrastTheme();
const std::vector<ContrastPair>& ThemeContrastPairs();
// The role's colour in the standard or the high-contrast palette (white for an unknown role).
engine::Color ThemeRoleColor(std::string_view role, bool highContrast);
// WCAG 2 contrast ratio of two opaque colours (1 … 21).
float ContrastRatio(engine::Color a, engine::Color b);

class HighContrastPainter : public engine::Behaviour {
public:
    // Recolours the scene at once for `on` (also what Update does when the setting changed).
    void Paint(bool on);
    bool Painted() const { return painted; }

protected:
    void Update() override;

private:
    bool painted = false;
    int framesToNextPass = 0;
};

}  // namespace game
