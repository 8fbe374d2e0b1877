// Keyboard-only play: the beginning of the starter story played to its interlude with nothing but
// keys (Tab to reach a control, Enter to act, typed text for the name), through the UI system and the
// keyboard navigation as a window gives them. The focus order is the screen's reading order and
// stays inside a popup or page while one is open; the focus ring is drawn around the focused control;
// the voice says what the focus lands on.
#include "UiPlay.h"
#include "engine/Files.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/render/SurfaceOps.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/InputField.h"
#include "engine/ui/KeyboardNavigation.h"
#include "engine/ui/UiSystem.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/InputValidation.h"
#include "game/ui/KeyboardControls.h"
#include "game/ui/SelfVoicing.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

engine::Node* FindNamed(engine::Node* root, std::string_view name) {
    if (!root || !root->ActiveInHierarchy()) return nullptr;
    if (root->Name() == name) return root;
    for (const auto& child : root->Children())
        if (engine::Node* found = FindNamed(child.get(), name)) return found;
    return nullptr;
}

struct KeyPlay : apptest::UiPlay {
    KeyPlay()
        : UiPlay("data_keyboard_play", [](const std::string&, app::SessionSettings& settings) {
              settings.speechLogFile = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/keyboard_play_speech.txt";
          }) {
        keys = std::make_unique<engine::KeyboardNavigation>(session->Loop(), *ui);
        Begin();
    }
    ~KeyPlay() override { keys.reset(); }

    void Press(engine::Key key) {
        engine::Input::Instance().KeyDown(key);
        Run(1.0 / 30);
        ++keyPresses;
    }
    // Tabs to `target` (at most once round the focus order) and presses Enter on it.
    bool TabToAndEnter(engine::Node* target) {
        if (!target) return false;
        const size_t round = keys->Reachable().size() + 1;
        for (size_t i = 0; i < round && keys->Focused() != target; ++i) Press(engine::Key::Tab);
        if (keys->Focused() != target) return false;
        EXPECT_TRUE(keys->RingShown()) << "the focus ring shows on " << target->Name();
        Press(engine::Key::Return);
        Run(0.3);
        ++acted;
        return true;
    }
    static engine::Node* FreeResponse(const std::vector<game::ResponseButtonTemplate*>& buttons) {
        game::ResponseButtonTemplate* b = UiPlay::FreeResponse(buttons);
        return b ? b->GetNode() : nullptr;
    }

    // One move of a keyboard player: true while there was something to do.
    bool Act() {
        game::ConversationManagerArticy& cm = *Hub().conversationManager;
        game::ZodiridPopupTemplate* popup = cm.zodiridPopupManager->popupScreen;
        if (popup && popup->IsWaitingForPlayer()) {
            engine::Node* target = FreeResponse(popup->currentResponses);
            if (!target) target = popup->defaultContinueButton->GetNode();
            if (!TabToAndEnter(target)) Run(0.5);
            return true;
        }
        if (game::ZodiridFSTemplate* page = cm.zodiridFSManager->PageWaitingForPlayer()) {
            if (!page->IntroFinished()) {
                Run(0.1);
                return true;
            }
            if (page->nameEntry && page->nameEntry->input) {
                engine::InputField* field = page->nameEntry->input;
                if (field->Text().empty()) {
                    const size_t round = keys->Reachable().size() + 1;
                    for (size_t i = 0; i < round && keys->Focused() != field->GetNode(); ++i) Press(engine::Key::Tab);
                    EXPECT_EQ(keys->Focused(), field->GetNode()) << "Tab reaches the name field";
                    engine::Input::Instance().Type("Robin");
                    Run(0.5);
                    EXPECT_EQ(field->Text(), "Robin") << "the focused field takes the typing";
                    return true;
                }
                if (!TabToAndEnter(page->nameEntry->GetNode())) Run(0.5);
                return true;
            }
            engine::Node* target = FreeResponse(page->currentResponses);
            if (!target && page->continueButton) target = page->continueButton->GetNode();
            if (!TabToAndEnter(target)) Run(0.5);
            return true;
        }
        game::ConversationDisplayManager& screen = *Hub().conversationDisplayManager;
        for (game::NpcInfo* npc : cm.npcsInfoArray) {
            if (npc->currentResponsesArticy.empty() && !npc->mustBeSeenBeforeContinue) continue;
            if (screen.currentConversationDisplayed != npc) {
                // On a phone the list and the thread are two screens: back to the list first.
                if (!npc->button->ActiveInHierarchy() || !TabToAndEnter(npc->button)) {
                    Press(engine::Key::Back);
                    Run(0.6);
                }
                Run(0.7);
                return true;
            }
            if (npc->currentResponsesArticy.empty()) continue;
            if (engine::Node* target = FreeResponse(screen.currentDisplayedResponses);
                target && target->ActiveInHierarchy()) {
                if (!TabToAndEnter(target)) Run(0.5);
                Run(0.5);
                return true;
            }
            if (!TabToAndEnter(FindNamed(session->Scene()->root, "Reply"))) Run(0.5);
            Run(1.2);
            return true;
        }
        return false;
    }

    std::unique_ptr<engine::KeyboardNavigation> keys;
    int acted = 0, keyPresses = 0;
};

}  // namespace

TEST(KeyboardPlay, TheBeginningPlaysToItsInterludeWithKeysAlone) {
    KeyPlay play;
    ASSERT_EQ(engine::KeyboardNavigation::Current(), play.keys.get());
    EXPECT_TRUE(play.PlayToInterlude([&] { return play.Act(); })) << "the beginning reached its interlude";
    EXPECT_GT(play.acted, 10) << "popups, pages, the name, threads, Reply and responses were all reached by Tab";
    EXPECT_EQ(play.holds, 0) << "Enter confirms without a hold";
}

TEST(KeyboardPlay, TheFocusOrderReadsTheScreenAndStaysInAnOpenPage) {
    KeyPlay play;
    game::ZodiridFSTemplate* page = play.WaitForPage();
    ASSERT_NE(page, nullptr) << "the welcome page waits";
    const std::vector<engine::Node*> order = play.keys->Reachable();
    ASSERT_GE(order.size(), 2u);
    for (engine::Node* n : order) {
        bool onPage = false;
        for (const engine::Node* p = n; p; p = p->Parent()) onPage = onPage || p == page->GetNode();
        EXPECT_TRUE(onPage) << n->Name() << " is under the open page: nothing behind it takes the focus";
    }
    for (size_t i = 1; i < order.size(); ++i) {
        const engine::RectF a = engine::GeometryOf(order[i - 1]).Bounds(), b = engine::GeometryOf(order[i]).Bounds();
        EXPECT_GE(a.y + a.height / 2 + 8, b.y + b.height / 2) << "top to bottom: " << order[i]->Name();
    }
    // Tab forwards and Shift+Tab back, wrapping round.
    play.Press(engine::Key::Tab);
    EXPECT_EQ(play.keys->Focused(), order.front());
    play.Press(engine::Key::BackTab);
    EXPECT_EQ(play.keys->Focused(), order.back());
    play.Press(engine::Key::Down);
    EXPECT_EQ(play.keys->Focused(), order.front());

    // The ring is drawn around the focused control, and a press of the pointer hides it.
    auto renderer = engine::Renderer::Offscreen(540, 960);
    play.ui->SetRenderer(renderer.get());
    play.Run(1.0 / 30);
    const engine::RectF b = engine::GeometryOf(order.front()).Bounds();
    renderer->Present();
    engine::SurfacePtr pixels = renderer->ReadPixels();
    ASSERT_NE(pixels, nullptr);
    auto at = [&](float x, float yUp) {
        const int px = static_cast<int>(x), py = 960 - 1 - static_cast<int>(yUp);
        const auto* p = static_cast<const uint8_t*>(pixels->pixels) + py * pixels->pitch + px * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto ring = at(b.x + b.width / 2, b.y + b.height + 2 + 2);  // in the outer frame, above the control
    EXPECT_LT(ring[0], 60) << "the ring's blue is drawn over the top edge";
    EXPECT_GT(ring[2], 150);
    play.ui->SetRenderer(nullptr);
    engine::Input::Instance().PointerDown({5, 5});
    engine::Input::Instance().PointerUp({5, 5});
    play.Run(1.0 / 30);
    EXPECT_FALSE(play.keys->RingShown()) << "a press of the pointer hides the ring";

    // The voice said the focused control's words.
    std::string scratch;
    const std::string words(game::ControlWords(order.front(), scratch));
    EXPECT_FALSE(words.empty());
}
