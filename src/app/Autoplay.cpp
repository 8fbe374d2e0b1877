#include "app/Autoplay.h"

#include "dialogue/Database.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "engine/ui/InputField.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/InputValidation.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"
#include "game/ui/SaveProblemPanel.h"

#include <vector>

namespace app {

void Autoplay::Start() {
    if (game::GameManager* hub = game::GameManager::instance; hub && hub->conversationDisplayManager)
        hub->conversationDisplayManager->readerPresent = true;
}

namespace {

game::HoldingButton* HoldOf(game::ResponseButtonTemplate* button) {
    return button ? button->GetComponent<game::HoldingButton>() : nullptr;
}

}  // namespace

bool Autoplay::AnswerZodirid() {
    game::ConversationManagerArticy& conversations = *game::GameManager::instance->conversationManager;
    game::ZodiridPopupTemplate* popup =
        conversations.zodiridPopupManager ? conversations.zodiridPopupManager->popupScreen : nullptr;
    const bool popupWaits = popup && popup->IsWaitingForPlayer();
    game::ZodiridFSTemplate* page =
        conversations.zodiridFSManager ? conversations.zodiridFSManager->PageWaitingForPlayer() : nullptr;
    if (page && !page->IntroFinished()) return true;  // still fading in: read it first
    if (!popupWaits && !page) {
        zodiridTimer = -1.0f;
        return false;
    }
    if (zodiridTimer < 0.0f) zodiridTimer = thinkTimeMin + thinkTimeAdd * Uniform();
    zodiridTimer -= engine::Time::DeltaTime();
    if (zodiridTimer > 0.0f) return true;
    zodiridTimer = -1.0f;

    auto pick = [this](const std::vector<game::ResponseButtonTemplate*>& buttons) -> game::HoldingButton* {
        if (buttons.empty()) return nullptr;
        return HoldOf(buttons[std::uniform_int_distribution<size_t>(0, buttons.size() - 1)(random)]);
    };
    game::HoldingButton* hold = nullptr;
    if (popupWaits) {
        hold = popup->currentResponses.empty() ? popup->defaultContinueButton : pick(popup->currentResponses);
    } else if (page->nameEntry && page->nameEntry->input) {
        engine::InputField* field = page->nameEntry->input;
        if (game::TrimWhiteSpace(field->Text()).empty()) {
            // Types the name now; the submit control shows itself, and is held on the next turn.
            field->SetText(playerName);
            return true;
        }
        hold = page->nameEntry->GetComponent<game::HoldingButton>();
    } else {
        hold = page->currentResponses.empty() ? page->continueButton : pick(page->currentResponses);
    }
    if (!hold) {
        engine::Log::Warning("[Autoplay] A Zodirid popup or page waits without a control to answer it.");
        return true;
    }
    ++zodiridAnswers;
    hold->FillingComplete();
    return true;
}

void Autoplay::Update() {
    game::GameManager* hub = game::GameManager::instance;
    // The save could not be read: the bot goes on, as a player who wants to play would (the files
    // concerned are kept aside either way).
    if (hub && hub->saveProblemPanel && hub->saveProblemPanel->IsAsking()) {
        engine::Log::Info("[Autoplay] The save could not be read: going on");
        hub->saveProblemPanel->ChooseGoOn();
        return;
    }
    if (hub && hub->saveInCloudManager && hub->saveInCloudManager->choiceOffered) {
        // Two saves to choose from: the bot keeps the one with more play on it.
        game::SaveInCloudManager& cloud = *hub->saveInCloudManager;
        ++savesChosen;
        if (cloud.CloudCopyHasMorePlay())
            cloud.LoadCloudSave();
        else
            cloud.ChooseLocalSave();
        pendingThread = nullptr;
        return;
    }
    if (!hub || !hub->gameLoadedAndStarted || !hub->conversationManager) return;
    game::ConversationManagerArticy& conversations = *hub->conversationManager;
    if (pendingThread) {
        // The reply menu is open: the bot reads the responses, then confirms the one it picked.
        pendingTimer -= engine::Time::DeltaTime();
        if (pendingTimer > 0.0f) return;
        game::NpcInfo* thread = pendingThread;
        pendingThread = nullptr;
        for (const dialogue::Branch& b : thread->currentResponsesArticy)
            if (b.Target == pendingBranch.Target) {
                ++responsesChosen;
                dialogue::Branch chosen = b;
                conversations.NextMessage(&chosen);
                return;
            }
        return;
    }
    if (AnswerZodirid()) return;

    std::vector<game::NpcInfo*> withResponses, waitingToBeSeen;
    for (game::NpcInfo* npc : conversations.npcsInfoArray) {
        if (!npc->currentResponsesArticy.empty()) withResponses.push_back(npc);
        if (npc->mustBeSeenBeforeContinue) waitingToBeSeen.push_back(npc);
    }
    if (withResponses.empty() && waitingToBeSeen.empty()) {
        timer = -1.0f;
        return;
    }
    if (timer < 0.0f) timer = thinkTimeMin + thinkTimeAdd * Uniform();
    timer -= engine::Time::DeltaTime();
    if (timer > 0.0f) return;
    timer = -1.0f;

    game::ConversationDisplayManager* screen = hub->conversationDisplayManager;
    if (!waitingToBeSeen.empty()) {
        if (screen) screen->DisplayConversation(waitingToBeSeen.front());
        return;
    }
    game::NpcInfo* thread = withResponses[std::uniform_int_distribution<size_t>(0, withResponses.size() - 1)(random)];
    const auto& offered = thread->currentResponsesArticy;
    dialogue::Branch chosen = offered[std::uniform_int_distribution<size_t>(0, offered.size() - 1)(random)];
    if (screen) {
        if (screen->currentConversationDisplayed != thread) screen->DisplayConversation(thread);
        screen->ButtonResponseMenuClicked();
        pendingThread = thread;
        pendingBranch = chosen;
        pendingTimer = menuReadingTime;
        return;
    }
    ++responsesChosen;
    conversations.NextMessage(&chosen);
}

}  // namespace app
