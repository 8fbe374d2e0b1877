#include "app/Autoplay.h"

#include "dialogue/Database.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "game/ui/ConversationDisplayManager.h"

#include <vector>

namespace app {

void Autoplay::Start() {
    if (game::GameManager* hub = game::GameManager::instance; hub && hub->conversationDisplayManager)
        hub->conversationDisplayManager->readerPresent = true;
}

void Autoplay::Update() {
    game::GameManager* hub = game::GameManager::instance;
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
    if (!named && conversations.playerInfo) {
        named = true;
        conversations.playerInfo->ApplyName(playerName);
        if (dialogue::ArticyDatabase* db = hub->Database(); db && db->GetGlobalVariables().Store().Find("player.name"))
            db->GetGlobalVariables().SetByFullName("player.name", dialogue::Value(playerName));
    }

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
