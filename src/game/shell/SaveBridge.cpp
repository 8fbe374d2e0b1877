// The hub's link to the local save file: SaveLoad's Save and Load under the save name.
#include "game/shell/internal/SaveBridge.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/persistence/SaveBson.h"
#include "game/persistence/SaveLoad.h"
#include "game/shell/GameManager.h"
#include "game/ui/ScreenTexts.h"

namespace game::savebridge {

namespace {
// Set once the outcome of the latest load has been asked for; Load clears it, so each load is told
// at most once.
bool problemTold = false;
}  // namespace

// Returns a reference, so a caller that assigns to it changes SaveLoad's own flag.
bool& TryToSaveWhenGameLoaded() {
    return game::SaveLoad::tryToSaveWhenGameLoaded;
}

void Save(std::string_view saveName) {
    game::SaveLoad::Save(std::string(saveName));
}

void FlushSaves() {
    game::SaveLoad::Flush();
}

// Reads the language straight from disk, without going through Load. The backup is tried when the
// main file is absent, cannot be read or decoded, or holds no language or an empty one.
std::optional<std::string> SavedLanguage(std::string_view saveName) {
    const std::string path = game::SaveLoad::SaveFilePath(std::string(saveName));
    for (const std::string& file : {path, game::SaveLoad::GetBackupFile(path)}) {
        if (!engine::Files::FileExists(file)) continue;
        const auto bytes = engine::Files::ReadAllBytes(file, nullptr, game::SaveLoad::maxReadBytes);
        const auto record = bytes ? game::DecodeSaveBson(*bytes, nullptr) : std::nullopt;
        if (record && record->LocLanguage && !record->LocLanguage->empty()) return *record->LocLanguage;
    }
    return std::nullopt;
}

bool Load(std::string_view saveName) {
    problemTold = false;
    return game::SaveLoad::Load(std::string(saveName));
}

std::optional<SaveProblem> TakeSaveProblem() {
    if (problemTold) return std::nullopt;
    // Set before the outcome is looked at, so a load without a problem also uses up its one
    // answer.
    problemTold = true;
    const SaveLoadOutcome& outcome = SaveLoad::lastLoadOutcome;
    std::string kept = " " + UiText(outcome.keptAside.empty() ? ui::kSaveKeptAside : ui::kSaveFileKeptAside);
    // Each later check replaces the sentence before it: with writing held and the disk failed,
    // only the disk sentence is shown.
    if (SaveLoad::writingHeld) kept = " " + UiText(ui::kSaveNotMoved);
    if (outcome.diskFailed) kept = " " + UiText(ui::kSaveDiskFailed);
    switch (outcome.kind) {
        case SaveLoadOutcome::Kind::Unreadable:
            return SaveProblem{UiText(ui::kSaveUnreadable) + kept + "\n\n" + UiText(ui::kSaveStartOrQuit),
                               UiText(ui::kSaveStartAnew)};
        case SaveLoadOutcome::Kind::Recovered:
            return SaveProblem{UiText(ui::kSaveRecovered) + kept, UiText(ui::kSaveContinue)};
        // Any other kind gives no message, and the sentence built above is dropped.
        default:
            return std::nullopt;
    }
}

// Hands over the main save's path only, not the backup's.
void KeepUnplayableSaveAside(std::string_view saveName) {
    SaveLoad::KeepCopyAside(SaveLoad::SaveFilePath(std::string(saveName)), "unplayable");
}

}  // namespace game::savebridge
