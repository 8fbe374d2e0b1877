// The interim Zodirid page and popup managers (see ZodiridFSManager.h, ZodiridPopupManager.h).
#include "engine/Log.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

namespace game {

namespace {

dialogue::ArticyDatabase* Db() {
    return GameManager::instance ? GameManager::instance->Database() : nullptr;
}

engine::Routine ContinueNextFrame() {
    co_await engine::NextFrame();
    if (GameManager::instance && GameManager::instance->conversationManager)
        GameManager::instance->conversationManager->TryToGoToNextMessageOrResponse();
}

}  // namespace

void ZodiridFSManager::InitEntityRef() {
    entity = entityRef.GetEntity(Db());
}

void ZodiridFSManager::ZodiridFSMessageReceived(dialogue::DialogueFragment* fragment) {
    if (!fragment) return;
    pagesShown.push_back(fragment->TechnicalName);
    if (GameManager::instance && GameManager::instance->conversationManager)
        GameManager::instance->conversationManager->previousMessageTypeReceived = MessageType::ZodiridFS;
    StartRoutine(ContinueNextFrame());
}

void ZodiridPopupManager::InitEntityRef() {
    entity = entityRef.GetEntity(Db());
}

void ZodiridPopupManager::ZodiridPopupMessageReceived(dialogue::DialogueFragment* fragment) {
    if (!fragment) return;
    popupsShown.push_back(fragment->TechnicalName);
    if (GameManager::instance && GameManager::instance->conversationManager)
        GameManager::instance->conversationManager->previousMessageTypeReceived = MessageType::ZodiridPopup;
    StartRoutine(ContinueNextFrame());
}

}  // namespace game
