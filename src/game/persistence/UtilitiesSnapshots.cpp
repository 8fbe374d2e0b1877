// Utilities' snapshot operations: the snapshot functions on the hub's story variables, reports
// through the save code's reporter.
#include "dialogue/Database.h"
#include "game/persistence/SaveLoad.h"
#include "game/persistence/VariableSnapshots.h"
#include "game/shell/GameManager.h"
#include "game/story/Utilities.h"

namespace game {

namespace {

dialogue::VariableStore* HubVariables() {
    GameManager* hub = GameManager::instance;
    return hub && hub->database ? &hub->database->GetGlobalVariables().Store() : nullptr;
}

}  // namespace

VariableSnapshot Utilities::SaveChangedArticyDefaultGlobalVariables() {
    dialogue::VariableStore* store = HubVariables();
    return store ? TakeVariableSnapshot(*store) : VariableSnapshot{};
}

void Utilities::SetArticyGlobalVariablesFromChangedSet(const VariableSnapshot& changedSet) {
    if (dialogue::VariableStore* store = HubVariables()) RestoreVariableSnapshot(*store, changedSet, &SaveLoad::Report);
}

}  // namespace game
