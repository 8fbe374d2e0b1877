#include "game/ui/ConversationDisplayManager.h"

#include "engine/Log.h"
#include "game/chapters/ChaptersManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"

namespace game {

namespace {
ConversationManagerArticy* Conversations() {
    return GameManager::instance ? GameManager::instance->conversationManager : nullptr;
}
}  // namespace

void ConversationDisplayManager::Start() {
    if (currentConversationDisplayed) return;
    GameManager* hub = GameManager::instance;
    if (hub && hub->chaptersManager)
        currentConversationDisplayed = hub->chaptersManager->beginningConversationToDisplay;
    if (!currentConversationDisplayed) {
        engine::Log::Info("No first conversation chosen, trying the first one found by default");
        if (ConversationManagerArticy* c = Conversations(); c && !c->npcsInfoArray.empty())
            currentConversationDisplayed = c->npcsInfoArray.front();
    }
}

void ConversationDisplayManager::DisplayConversation(NpcInfo* conversant) {
    if (conversant) currentConversationDisplayed = conversant;
    if (!currentConversationDisplayed) {
        engine::Log::Warning("DisplayConversation called but currentConversationDisplayed is null!");
        return;
    }
    currentConversationDisplayed->ShowWritingAttempts();
    DisplayResponses();
    if (readerPresent) CheckConversationEndSeen();
}

void ConversationDisplayManager::NewMessageIncoming(NpcInfo* conversant, const DialogueEntryLogged&, MessageType) {
    if (conversant == currentConversationDisplayed && !threadHidden && readerPresent) CheckConversationEndSeen();
    UpdateNotificationNewMessageDisplay();
}

void ConversationDisplayManager::DisplayResponses() {
    HideResponses();
    displayedResponses = currentConversationDisplayed
                             ? static_cast<int32_t>(currentConversationDisplayed->currentResponsesArticy.size())
                             : 0;
    UpdateNotificationNewMessageDisplay();
}

void ConversationDisplayManager::HideResponses() {
    displayedResponses = 0;
}

void ConversationDisplayManager::UpdateNotificationNewMessageDisplay() {
    totalUnseenMessages = 0;
    totalPendingResponses = 0;
    ConversationManagerArticy* c = Conversations();
    if (!c) return;
    for (NpcInfo* npc : c->npcsInfoArray) {
        npc->UpdateNotificationNewMessageAndResponse();
        totalUnseenMessages += npc->notificationNewMessagesNotSeen;
        if (npc != currentConversationDisplayed)
            totalPendingResponses += static_cast<int32_t>(npc->currentResponsesArticy.size());
    }
}

void ConversationDisplayManager::CheckConversationEndSeen() {
    NpcInfo* shown = currentConversationDisplayed;
    if (!shown || threadHidden) return;
    if (shown->notificationNewMessagesNotSeen != 0) {
        shown->notificationNewMessagesNotSeen = 0;
        UpdateNotificationNewMessageDisplay();
    }
    if (shown->mustBeSeenBeforeContinue) {
        shown->mustBeSeenBeforeContinue = false;
        if (ConversationManagerArticy* c = Conversations()) c->TryToGoToNextMessageOrResponse();
    }
}

}  // namespace game
