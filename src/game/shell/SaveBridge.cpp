// Interim save link: until the save code gathers and restores the managers, nothing is written and
// no save is found; a save asked for before the game has started sets the save code's flag.
#include "game/shell/internal/SaveBridge.h"
#include "engine/Log.h"
#include "game/persistence/SaveLoad.h"
#include "game/shell/GameManager.h"

namespace game::savebridge {

bool& TryToSaveWhenGameLoaded() {
    return game::SaveLoad::tryToSaveWhenGameLoaded;
}

void Save(std::string_view) {
    GameManager* hub = GameManager::instance;
    if (!hub || !hub->gameLoadedAndStarted) {
        TryToSaveWhenGameLoaded() = true;
        engine::Log::Warning("Trying to save but game not loaded and started yet!");
    }
}

bool Load(std::string_view) {
    return false;
}

}  // namespace game::savebridge
