// The high-contrast theme: every text-on-ground pair the screens draw reaches its WCAG AA minimum in
// the theme (4.5:1 for text, 3:1 for the edges of controls), and the painter recolours a scene's
// graphics, shown or pooled, into the theme and back to the designed colours, keeping each alpha.
#include "engine/FrameLoop.h"
#include "engine/render/Color.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/ui/HighContrast.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

TEST(HighContrast, EveryPairOfTheThemeReachesWcagAa) {
    int below = 0;
    for (const game::ContrastPair& p : game::ThemeContrastPairs()) {
        const float ratio = game::ContrastRatio(game::ThemeRoleColor(p.foreground, true),
                                                game::ThemeRoleColor(p.background, true));
        EXPECT_GE(ratio, p.minimum) << p.foreground << " on " << p.background;
        // The designed colours are not all at AA: the theme is there for that.
        if (game::ContrastRatio(game::ThemeRoleColor(p.foreground, false), game::ThemeRoleColor(p.background, false)) <
            p.minimum)
            ++below;
    }
    EXPECT_GT(below, 0) << "the theme changes what the designed colours leave below AA";
    EXPECT_NEAR(game::ContrastRatio(Color::White(), ColorFromHex(0x000000)), 21.0f, 0.01f);
    EXPECT_NEAR(game::ContrastRatio(ColorFromHex(0x777777), Color::White()), 4.48f, 0.02f);
    for (const game::ContrastPair& p : game::ThemeContrastPairs()) {
        bool known[2] = {false, false};
        for (const game::ThemeColor& c : game::HighContrastTheme()) {
            known[0] = known[0] || c.role == p.foreground;
            known[1] = known[1] || c.role == p.background;
        }
        EXPECT_TRUE(known[0] && known[1]) << "roles of the theme: " << p.foreground << ", " << p.background;
    }
}

TEST(HighContrast, ThePainterRecoloursTheSceneAndPutsTheDesignBack) {
    ManualLoop loop;
    Node* canvas = loop.Root()->AddChild("Canvas");
    canvas->AddComponent<Canvas>();
    auto* painter = canvas->AddComponent<game::HighContrastPainter>();
    auto* ink = canvas->AddChild("Text")->AddComponent<TextLabel>();
    ink->color = game::ThemeRoleColor("ink", false);
    Node* pooled = canvas->AddChild("Pooled");
    pooled->SetActive(false);
    auto* soft = pooled->AddComponent<Image>();
    soft->color = WithAlpha(game::ThemeRoleColor("accent", false), 0.22f);
    auto* bubble = canvas->AddChild("Bubble")->AddComponent<Image>();
    bubble->SetSprite("bubbles/bubble_right");
    auto* photo = canvas->AddChild("Photo")->AddComponent<Image>();
    photo->SetSprite("photos/lake_photo");

    painter->Paint(true);
    EXPECT_EQ(ink->color, game::ThemeRoleColor("ink", true));
    EXPECT_TRUE(std::fabs(soft->color.b - game::ThemeRoleColor("accent", true).b) < 0.002f) << "a pooled graphic too";
    EXPECT_FLOAT_EQ(soft->color.a, 0.22f) << "its alpha kept";
    EXPECT_LT(bubble->color.r, 0.6f) << "the player's bubble sprite is darkened through its tint";
    EXPECT_EQ(photo->color, Color::White()) << "a picture keeps its colours";

    painter->Paint(false);
    EXPECT_EQ(ink->color, game::ThemeRoleColor("ink", false));
    EXPECT_TRUE(std::fabs(soft->color.b - game::ThemeRoleColor("accent", false).b) < 0.002f);
    EXPECT_EQ(bubble->color, Color::White());
}
