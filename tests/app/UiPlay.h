// A player on the starter story through the UI system, as a window gives input: the session on a
// 540 x 960 screen with a UI system (and whatever the test adds on it), the frames stepped while
// counting every frame a hold control filled by a hold, and the questions the players of the
// keyboard and tap tests ask of the screen.
#pragma once

#include "StarterSession.h"
#include "app/GameSession.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/ZodiridFSManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

struct UiPlay {
    // `prepare` runs on the fresh data folder and the settings before the session begins.
    explicit UiPlay(const std::string& dataName,
                    const std::function<void(const std::string& dataDir, app::SessionSettings&)>& prepare = {}) {
        // A folder per test: ctest runs the tests of one file side by side, and a shared folder let one
        // test load the save another had just written.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string dataDir = FreshDataDir(dataName + (test ? std::string("_") + test->name() : std::string()));
        app::SessionSettings settings = StarterSettings();
        settings.backgroundLoad = false;
        if (prepare) prepare(dataDir, settings);
        session = std::make_unique<app::GameSession>(settings);
        engine::Screen::SetSize(540, 960);
        ui = std::make_unique<engine::UiSystem>(session->Loop());
    }
    // Begins the session once the test's own parts are on the loop.
    void Begin() {
        EXPECT_TRUE(session->Begin()) << session->Error();
        while (!game::GameManager::instance || !game::GameManager::instance->conversationManager) session->Step();
    }
    virtual ~UiPlay() {
        engine::Input::Instance().Reset();
        ui.reset();
        session.reset();
    }
    game::GameManager& Hub() { return *game::GameManager::instance; }

    void Run(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 30) {
            session->Step();
            for (game::HoldingButton* h : session->Scene()->root->GetComponentsInChildren<game::HoldingButton>())
                if (h->IsHeld()) ++holds;
        }
    }
    bool InterludeReached() {
        game::InterludeTemplate* interlude = Hub().chaptersManager->interludeScreen;
        return interlude && interlude->IsInterludeActive();
    }
    // Plays `act` (a player's move: false when there was nothing to do) until the interlude opens.
    bool PlayToInterlude(const std::function<bool()>& act, int turns = 4000) {
        for (int turn = 0; turn < turns && !InterludeReached(); ++turn)
            if (!act()) Run(0.5);
        return InterludeReached();
    }
    // The first page that waits for the player with its intro played (null after a minute).
    game::ZodiridFSTemplate* WaitForPage() {
        for (int frame = 0; frame < 30 * 60; ++frame) {
            Run(1.0 / 30);
            game::ZodiridFSTemplate* page = Hub().conversationManager->zodiridFSManager->PageWaitingForPlayer();
            if (page && page->IntroFinished()) return page;
        }
        return nullptr;
    }
    // The first free response shown (not locked, nothing to pay).
    static game::ResponseButtonTemplate* FreeResponse(const std::vector<game::ResponseButtonTemplate*>& buttons) {
        for (auto* b : buttons)
            if (b && b->GetNode()->ActiveInHierarchy() && !b->choiceLocked && (b->choicePrice == 0 || b->AlreadyPaid()))
                return b;
        return nullptr;
    }

    std::unique_ptr<app::GameSession> session;
    std::unique_ptr<engine::UiSystem> ui;
    int holds = 0;
};

}  // namespace apptest
