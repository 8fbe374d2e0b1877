// The hub's link to the local save file: saving and reading back "main" and the flag of a save asked
// for before the game had started. One place to wire, so the start-up order does not change with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game::savebridge {

void Save(std::string_view saveName);
// Reads the save back into the managers; false when there is none or it cannot be read.
bool Load(std::string_view saveName);
bool& TryToSaveWhenGameLoaded();
// The language the save (or, without one, its backup) was made in, read quietly before the save is
// loaded; nothing when neither file holds one. The load that follows reports what is wrong with them.
std::optional<std::string> SavedLanguage(std::string_view saveName);
// Waits until the last save asked for is on disk (saves are written off the frame).
void FlushSaves();

// What the player must be told about the last Load before the story starts: a save that exists but
// could not be read (a new game or quitting), or one restored only in part. Given once per Load;
// nothing when the save loaded, or there was none.
struct SaveProblem {
    std::string text;  // the message shown
    std::string goOn;  // the label of the button that goes on
};
std::optional<SaveProblem> TakeSaveProblem();
// A save whose position no longer exists: a copy of the file is kept aside before a new game
// replaces it.
void KeepUnplayableSaveAside(std::string_view saveName);

}  // namespace game::savebridge
