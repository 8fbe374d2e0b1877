// The hub's link to the local save file: SaveLoad's Save and Load under the save name.
#include "game/shell/internal/SaveBridge.h"
#include "engine/Log.h"
#include "game/persistence/SaveLoad.h"
#include "game/shell/GameManager.h"

namespace game::savebridge {

bool& TryToSaveWhenGameLoaded() {
    return game::SaveLoad::tryToSaveWhenGameLoaded;
}

void Save(std::string_view saveName) {
    game::SaveLoad::Save(std::string(saveName));
}

bool Load(std::string_view saveName) {
    return game::SaveLoad::Load(std::string(saveName));
}

}  // namespace game::savebridge
