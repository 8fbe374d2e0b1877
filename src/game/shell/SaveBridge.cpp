// The hub's link to the local save file: SaveLoad's Save and Load under the save name.
#include "game/shell/internal/SaveBridge.h"
#include "engine/Log.h"
#include "game/persistence/SaveLoad.h"
#include "game/shell/GameManager.h"

namespace game::savebridge {

namespace {
bool problemTold = false;
}  // namespace

bool& TryToSaveWhenGameLoaded() {
    return game::SaveLoad::tryToSaveWhenGameLoaded;
}

void Save(std::string_view saveName) {
    game::SaveLoad::Save(std::string(saveName));
}

bool Load(std::string_view saveName) {
    problemTold = false;
    return game::SaveLoad::Load(std::string(saveName));
}

std::optional<SaveProblem> TakeSaveProblem() {
    if (problemTold) return std::nullopt;
    problemTold = true;
    const SaveLoadOutcome& outcome = SaveLoad::lastLoadOutcome;
    std::string kept = outcome.keptAside.empty() ? std::string(" It has been kept aside, untouched.")
                                                 : std::string(" The file has been kept aside, untouched.");
    if (SaveLoad::writingHeld) kept = " It could not be moved aside, so the game will not save this time.";
    switch (outcome.kind) {
        case SaveLoadOutcome::Kind::Unreadable:
            return SaveProblem{"Your saved game could not be read." + kept +
                                   "\n\nStart a new game, or quit and try again later.",
                               "Start anew"};
        case SaveLoadOutcome::Kind::Recovered:
            return SaveProblem{"Part of your saved game was damaged. What could be read has been restored." + kept,
                               "Continue"};
        default:
            return std::nullopt;
    }
}

void KeepUnplayableSaveAside(std::string_view saveName) {
    SaveLoad::KeepCopyAside(SaveLoad::SaveFilePath(std::string(saveName)), "unplayable");
}

}  // namespace game::savebridge
