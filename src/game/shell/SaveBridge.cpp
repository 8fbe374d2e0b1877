// Interim save link: no save file yet, so nothing is written and no save is ever found; a save asked
// for before the game has started is still remembered, as the save code will do.
#include "game/shell/internal/SaveBridge.h"
#include "engine/Log.h"
#include "game/shell/GameManager.h"

namespace game::savebridge {

bool& TryToSaveWhenGameLoaded() {
    static bool flag = false;
    return flag;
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
