// "Send with a tap": the beginning of the starter story played with taps only, through the UI system
// as a window gives them: every Zodirid answer, continue control, the name's submit control and
// every response is sent by a tap and a second tap on the same control, and no control ever fills
// by a hold. A first tap only marks a control (a premium response is not paid by it), a tap on
// another control moves the mark, and a press that slides off before its release is no tap.
#include "UiPlay.h"
#include "engine/Files.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/ReadingComfort.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/GestureText.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/InputValidation.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TapPlay : apptest::UiPlay {
    TapPlay()
        // A folder of each test's own: ctest runs the tests of this file side by side.
        : UiPlay("data_send_with_tap_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()),
                 [](const std::string& dataDir, app::SessionSettings&) {
              // The setting as the player left it.
              std::filesystem::create_directories(dataDir);
              std::ofstream(engine::Files::Combine(dataDir, "reading_comfort.json")) << R"({"sendWithTap": true})";
          }) {
        Begin();
    }
    void Step() { Run(1.0 / 30); }

    // A press and release at the control's centre in the same frame, then a few frames.
    void Tap(game::HoldingButton* hold) {
        const engine::RectF b = engine::GeometryOf(hold->GetNode()).Bounds();
        const engine::Vec2 centre{b.x + b.width / 2, b.y + b.height / 2};
        engine::Input::Instance().PointerDown(centre);
        engine::Input::Instance().PointerUp(centre);
        Run(0.2);
    }
    // Taps the control until a tap marks it (a celebration over the screen takes the taps while it
    // lasts, as it would a player's), then once more to send it.
    void DoubleTap(game::HoldingButton* hold) {
        if (hold->fillingComplete) {  // sent: the screen goes away
            Run(0.2);
            return;
        }
        for (int tries = 0; tries < 20 && !hold->IsMarked() && !hold->fillingComplete; ++tries) {
            Tap(hold);
            if (!hold->IsMarked()) Run(0.5);
        }
        EXPECT_TRUE(hold->IsMarked()) << "a first tap marks " << hold->GetNode()->Name();
        EXPECT_FALSE(hold->fillingComplete) << "a first tap sends nothing";
        Tap(hold);
        ++sent;
    }
    static game::HoldingButton* HoldOf(game::ResponseButtonTemplate* b) {
        return b ? b->GetComponent<game::HoldingButton>() : nullptr;
    }
    // One move of a player who taps: true while there was something to do.
    bool Act() {
        game::ConversationManagerArticy& cm = *Hub().conversationManager;
        game::ZodiridPopupTemplate* popup = cm.zodiridPopupManager->popupScreen;
        if (popup && popup->IsWaitingForPlayer()) {
            auto* free = FreeResponse(popup->currentResponses);
            DoubleTap(free ? HoldOf(free) : popup->defaultContinueButton);
            return true;
        }
        if (game::ZodiridFSTemplate* page = cm.zodiridFSManager->PageWaitingForPlayer()) {
            if (!page->IntroFinished()) {
                Run(0.1);
                return true;
            }
            if (page->nameEntry && page->nameEntry->input) {
                if (page->nameEntry->input->Text().empty()) {
                    page->nameEntry->input->SetText("Robin");
                    Run(0.5);
                }
                DoubleTap(page->nameEntry->GetComponent<game::HoldingButton>());
                return true;
            }
            auto* free = FreeResponse(page->currentResponses);
            DoubleTap(free ? HoldOf(free) : page->continueButton);
            return true;
        }
        game::ConversationDisplayManager& screen = *Hub().conversationDisplayManager;
        for (game::NpcInfo* npc : cm.npcsInfoArray) {
            if (npc->currentResponsesArticy.empty() && !npc->mustBeSeenBeforeContinue) continue;
            if (screen.currentConversationDisplayed != npc) {
                screen.DisplayConversation(npc);
                Run(1.0);
                return true;
            }
            if (npc->currentResponsesArticy.empty()) continue;
            if (screen.currentDisplayedResponses.empty() || !FreeResponse(screen.currentDisplayedResponses)) {
                screen.ButtonResponseMenuClicked();
                Run(1.5);
            }
            if (auto* free = FreeResponse(screen.currentDisplayedResponses)) {
                DoubleTap(HoldOf(free));
                Run(0.5);
            }
            return true;
        }
        return false;
    }

    int sent = 0;
};

}  // namespace

TEST(SendWithTap, TheBeginningPlaysToItsInterludeWithTapsAndNoHold) {
    TapPlay play;
    ASSERT_TRUE(play.Hub().readingComfort->IsSendWithTap()) << "the stored setting is read";
    EXPECT_TRUE(play.PlayToInterlude([&] { return play.Act(); })) << "the beginning reached its interlude";
    EXPECT_GT(play.sent, 8) << "popups, the name and responses were all sent by taps";
    EXPECT_EQ(play.holds, 0) << "no control ever filled by a hold";
}

TEST(SendWithTap, AFirstTapOnlyMarksAndASlidOffPressIsNoTap) {
    TapPlay play;
    game::ZodiridFSTemplate* page = play.WaitForPage();
    ASSERT_NE(page, nullptr) << "the welcome page waits";
    ASSERT_GE(page->currentResponses.size(), 2u);
    game::HoldingButton* first = TapPlay::HoldOf(page->currentResponses[0]);
    game::HoldingButton* second = TapPlay::HoldOf(page->currentResponses[1]);

    play.Tap(first);
    EXPECT_TRUE(first->IsMarked());
    play.Run(3.0);
    EXPECT_FALSE(page->Answered()) << "a first tap sends nothing, however long one waits";
    play.Tap(second);
    EXPECT_FALSE(first->IsMarked()) << "a tap on another answer moves the mark";
    EXPECT_TRUE(second->IsMarked());

    // A press on the marked answer released off it is no tap.
    const engine::RectF b = engine::GeometryOf(second->GetNode()).Bounds();
    engine::Input::Instance().PointerDown({b.x + b.width / 2, b.y + b.height / 2});
    play.Run(0.2);
    engine::Input::Instance().PointerMove({b.x - 40, b.y - 40});
    play.Run(0.2);
    engine::Input::Instance().PointerUp({b.x - 40, b.y - 40});
    play.Run(1.0);
    EXPECT_FALSE(page->Answered()) << "a press slid off the answer sends nothing";
    play.Tap(second);
    play.Run(1.0);
    EXPECT_TRUE(page->Answered()) << "the second tap on the marked answer sends it";
    EXPECT_EQ(play.holds, 0);
}

// Every hint and label that names the gesture says what the control takes, and follows the setting
// at once: the welcome page's hint, and the conversation's reply hint built hidden.
TEST(SendWithTap, HintsNameTheGestureTheControlsTake) {
    TapPlay play;
    ASSERT_NE(play.WaitForPage(), nullptr);
    // With taps on, then with holds again: the keys every gesture label shows, and the page hint's text.
    const auto check = [&](const std::vector<const char*>& keys, const char* absent, const char* hint,
                           const char* hintText) {
        std::map<std::string, const engine::TextLabel*> shown;  // key -> the label showing it
        for (game::GestureText* g : play.session->Scene()->root->GetComponentsInChildren<game::GestureText>(true))
            if (g->ShownKey()) shown[g->ShownKey()] = g->GetNode()->GetComponent<engine::TextLabel>();
        for (const char* key : keys) EXPECT_TRUE(shown.count(key)) << key << " is shown, hidden labels too";
        EXPECT_FALSE(shown.count(absent)) << absent;
        ASSERT_TRUE(shown.count(hint)) << hint;
        EXPECT_EQ(shown[hint]->Text(), hintText);
    };
    check({"UiTapToSend", "UiTapAnAnswer", "UiTapToContinue"}, "UiHoldAnAnswer", "UiTapAnAnswer",
          "Tap an answer twice to send it");
    play.Hub().readingComfort->SetSendWithTap(false);
    play.Run(0.1);
    check({"UiHoldToSend", "UiHoldAnAnswer", "UiHoldToContinue"}, "UiTapAnAnswer", "UiHoldAnAnswer",
          "Hold an answer to send it");
}
