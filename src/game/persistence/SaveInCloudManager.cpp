#include "game/persistence/SaveInCloudManager.h"

#include "engine/Log.h"
#include "game/shell/GameManager.h"

namespace game {

void SaveInCloudManager::StartCloudSaveStep() {
    if (GameManager::instance) GameManager::instance->StartLoadedGameOrNewGame();
}

void SaveInCloudManager::TryToUploadSave() {
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->gameLoadedAndStarted) {
        tryToUploadSaveWhenGameLoaded = true;
        engine::Log::Warning("[CloudSave] Trying to upload save but game not loaded and started yet!");
    }
}

}  // namespace game
