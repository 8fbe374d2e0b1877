// A player's input outside the thread, given through the UI system as the window gives it: the
// Zodirid's answers and the interlude's paid skip confirm after a held press, and a press that slides
// off the control lets go however long the pointer then stays down (nothing answered, nothing spent);
// the back key closes the journal's replay question before the journal under it; the side menu opens
// from the interlude's page during a wait.
// The game runs headless on the manual clock with the UI laid out on a 540 x 960 screen.
#include "ZodiridDriver.h"

#include "engine/ui/Canvas.h"
#include "engine/input/Input.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/UiSystem.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/ui/PanelTweener.h"

#include <gtest/gtest.h>

#include <memory>

namespace apptest {
namespace {

// A scenario whose pointer input goes through the UI system (ray-cast, pointer triggers).
struct UiScenario {
    UiScenario(const std::string& flow, const std::function<void(nlohmann::json&)>& tweak,
               const std::function<void(app::SessionSettings&)>& tweakSettings = {})
        : s(flow, tweak, /*boot=*/false, tweakSettings) {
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

void Chapters(nlohmann::json& c) {
    c["beginning"]["package"] = "ChapBegin";
    c["chapters"] = nlohmann::json::array({
        {{"interlude", "C_Interlude1"}, {"package", "ChapOne"}, {"savedChapter", true}},
        {{"interlude", "C_Interlude2"}, {"package", "ChapTwo"}, {"savedChapter", true}},
    });
}

TEST(HoldOffTheControl, TheInterludesPaidSkipSlidOffSpendsNothing) {
    UiScenario t("ChapStart", Chapters);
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

TEST(BackKey, ClosesTheJournalsReplayQuestionBeforeTheJournal) {
    UiScenario t("ChapStart", Chapters);
    ASSERT_TRUE(t.s.RunUntil([&] { return t.s.Scene().interlude->IsInterludeActive(); }, 60.0));
    game::ChaptersManager& chapters = *t.s.Scene().chapters;
    game::PanelTweener& journal = *t.s.Hub().journalScreen;
    game::PanelTweener& question = *chapters.tweenerPopupConfirmation;
    journal.SetActive();
    t.s.RunFor(0.5);
    ASSERT_FALSE(chapters.listChapterElementsSpawned.empty()) << "the journal lists the beginning";
    chapters.listChapterElementsSpawned[0]->SetChosenChapter();
    t.s.RunFor(0.5);
    ASSERT_TRUE(question.stateIsActive) << "a replay asks first";
    auto back = [&] {
        engine::Input::Instance().KeyDown(engine::Key::Back);
        t.s.RunFor(0.5);
    };
    back();
    EXPECT_FALSE(question.stateIsActive) << "first press: the question";
    EXPECT_TRUE(journal.stateIsActive) << "the journal stays under it";
    back();
    EXPECT_FALSE(journal.stateIsActive) << "second press: the journal";
    EXPECT_EQ(chapters.timesJournalUsed, 0) << "nothing was replayed";
}


// Online the page waits with its paid skip; offline it also shows the notice to connect, at the top.
TEST(InterludeMenu, TheSideMenuOpensFromTheInterludesPageDuringAWaitOnlineOrOffline) {
    for (const bool offline : {false, true}) {
        UiScenario t("ChapStart", Chapters, [&](app::SessionSettings& settings) {
            if (offline) settings.internetTime.kind = app::InternetTimeSetting::Kind::Offline;
        });
        game::InterludeTemplate& page = *t.s.Scene().interlude;
        const auto state = offline ? game::InterludeButtonState::OfflineContent : game::InterludeButtonState::PayingContent;
        ASSERT_TRUE(t.s.RunUntil([&] { return page.IsInterludeActive() && page.currentButtonState == state; }, 60.0))
            << "the interlude waits, offline: " << offline;
        t.s.RunFor(1.5);
        engine::Node* menu = FindNamed(page.GetNode(), "Menu");
        ASSERT_NE(menu, nullptr) << "the page has the menu button";
        const engine::RectF b = engine::GeometryOf(menu).Bounds();
        if (offline) {
            game::PanelTweener* internet = t.s.Hub().activateInternetPanel;
            ASSERT_TRUE(internet && internet->stateIsActive) << "offline: the notice to connect is shown";
            const engine::RectF n = engine::GeometryOf(internet->GetNode()).Bounds();
            const bool overlap = b.x < n.x + n.width && n.x < b.x + b.width && b.y < n.y + n.height && n.y < b.y + b.height;
            EXPECT_FALSE(overlap) << "the notice leaves the menu button uncovered";
        }
        auto& input = engine::Input::Instance();
        input.PointerDown({b.x + b.width / 2, b.y + b.height / 2});
        t.s.Step();
        input.PointerUp({b.x + b.width / 2, b.y + b.height / 2});
        t.s.RunFor(1.0);
        game::PanelTweener& leftMenu = *t.s.Hub().leftMenu;
        EXPECT_TRUE(leftMenu.stateIsActive) << "a tap opens the side menu over the page, offline: " << offline;
        input.KeyDown(engine::Key::Back);
        t.s.RunFor(1.0);
        EXPECT_FALSE(leftMenu.stateIsActive) << "the back key closes it";
        EXPECT_TRUE(page.IsInterludeActive()) << "the wait goes on under it";
    }
}

}  // namespace
}  // namespace apptest
