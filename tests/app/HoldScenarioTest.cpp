// Hold-to-confirm controls outside the thread, pressed through the UI as a player does: the Zodirid's
// answers and the interlude's paid skip confirm after a held press, and a press that slides off the
// control lets go however long the pointer then stays down (nothing answered, nothing spent).
// The game runs headless on the manual clock with the UI laid out on a 540 x 960 screen.
#include "ZodiridDriver.h"

#include "engine/ui/Canvas.h"
#include "engine/input/Input.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/UiSystem.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/economy/HardCurrencyManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace apptest {
namespace {

// A scenario whose pointer input goes through the UI system (ray-cast, pointer triggers).
struct UiScenario {
    UiScenario(const std::string& flow, const std::function<void(nlohmann::json&)>& tweak)
        : s(flow, tweak, /*boot=*/false) {
        engine::Screen::SetSize(540, 960);
        ui = std::make_unique<engine::UiSystem>(s.session->Loop());
        s.Boot();
    }
    ~UiScenario() {
        engine::Input::Instance().Reset();
        ui.reset();
    }

    // Presses the hold's control at its centre and keeps the pointer down for a second, first sliding
    // it just left of the control when `slideOff`; then releases it where it is.
    void PressFor1s(game::HoldingButton* hold, bool slideOff) {
        const engine::RectF b = engine::GeometryOf(hold->GetNode()).Bounds();
        const engine::Vec2 centre{b.x + b.width / 2, b.y + b.height / 2};
        const engine::Vec2 off{b.x - 6, centre.y};
        auto& input = engine::Input::Instance();
        input.PointerDown(centre);
        s.RunFor(0.15);
        if (slideOff) input.PointerMove(off);
        s.RunFor(1.0);
        input.PointerUp(slideOff ? off : centre);
        s.RunFor(0.5);
        input.Reset();
    }

    Scenario s;
    std::unique_ptr<engine::UiSystem> ui;
};

TEST(HoldOffTheControl, AZodiridAnswerSlidOffIsNotSentAndAHeldOneIs) {
    UiScenario t("PopupTwo", [](nlohmann::json& c) { c["beginning"]["package"] = "ZodiridScenes"; });
    ASSERT_TRUE(WaitForPopup(t.s));
    t.s.RunFor(1.0);  // the popup's intro has played
    game::HoldingButton* second = AnswerHold(Popup(t.s).currentResponses, "Z_Second");
    ASSERT_NE(second, nullptr) << "the popup offers Z_Second";

    t.PressFor1s(second, /*slideOff=*/true);
    EXPECT_FALSE(second->fillingComplete) << "a hold slid off the answer lets go";
    EXPECT_TRUE(Popup(t.s).IsWaitingForPlayer()) << "the popup still waits for an answer";

    t.PressFor1s(second, /*slideOff=*/false);
    EXPECT_TRUE(second->fillingComplete) << "a press held on the answer sends it";
    EXPECT_TRUE(t.s.RunUntil([&] { return Popup(t.s).shownFragment &&
                                          Popup(t.s).shownFragment->TechnicalName == "Z_Popup2"; }, 10.0))
        << "the chosen branch plays";
}

TEST(HoldOffTheControl, TheInterludesPaidSkipSlidOffSpendsNothing) {
    UiScenario t("ChapStart", [](nlohmann::json& c) {
        c["beginning"]["package"] = "ChapBegin";
        c["chapters"] = nlohmann::json::array({
            {{"interlude", "C_Interlude1"}, {"package", "ChapOne"}, {"savedChapter", true}},
            {{"interlude", "C_Interlude2"}, {"package", "ChapTwo"}, {"savedChapter", true}},
        });
    });
    game::InterludeTemplate& page = *t.s.Scene().interlude;
    ASSERT_TRUE(t.s.RunUntil([&] {
        return page.IsInterludeActive() && page.currentButtonState == game::InterludeButtonState::PayingContent;
    }, 60.0)) << "the interlude waits with its paid skip";
    t.s.RunFor(1.5);  // the page's intro has played
    game::HardCurrencyManager& currency = *t.s.Scene().hardCurrency;
    currency.currentHardCurrency = 500;

    t.PressFor1s(page.payingButton, /*slideOff=*/true);
    EXPECT_EQ(currency.currentHardCurrency, 500) << "a hold slid off the skip spends nothing";
    EXPECT_EQ(page.currentButtonState, game::InterludeButtonState::PayingContent) << "the wait goes on";

    t.PressFor1s(page.payingButton, /*slideOff=*/false);
    EXPECT_EQ(currency.currentHardCurrency, 50) << "a press held on the skip buys it";
}

}  // namespace
}  // namespace apptest
