// HandlingResponses; see HandlingResponses.h.
#include "game/story/HandlingResponses.h"

#include "engine/Log.h"
#include "engine/ui/Graphic.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"

namespace game {

void HandlingResponses::SetButtonsInteractable(bool interactable) {
    auto* group = GetComponent<engine::OpacityGroup>();
    // A node without a group gets one here on first use, so blocking works on a node set up
    // without it.
    if (!group) group = GetNode()->AddComponent<engine::OpacityGroup>();
    group->interactable = interactable;
}

void HandlingResponses::SetChosenBranch(const dialogue::Branch& branch) {
    chosenBranch = branch;
    SetButtonsInteractable(false);
}

// An empty choice must stop here, because NextMessage takes null as "continue along the first
// available branch" and the story would move on without the player. The branch stays stored after
// it is played, until Reinit clears it.
void HandlingResponses::PlayChosenBranch() {
    if (!chosenBranch) {
        engine::Log::Warning("Chosen branch stored is null!");
        return;
    }
    GameManager* hub = GameManager::instance;
    if (hub && hub->conversationManager) hub->conversationManager->NextMessage(&*chosenBranch);
}

void HandlingResponses::Reinit() {
    chosenBranch.reset();
    SetButtonsInteractable(true);
}

}  // namespace game
