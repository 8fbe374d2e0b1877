// The hub's link to the local save file: saving and reading back "main" and the flag of a save asked
// for before the game had started. One place to wire, so the start-up order does not change with it.
#pragma once

#include <string_view>

namespace game::savebridge {

void Save(std::string_view saveName);
// Reads the save back into the managers; false when there is none or it cannot be read.
bool Load(std::string_view saveName);
bool& TryToSaveWhenGameLoaded();

}  // namespace game::savebridge
