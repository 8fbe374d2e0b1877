// SaveNumbers: the numbers a save carries, brought into the ranges the game can use before anything
// reads them: chapter numbers within the range any story can have, counters not negative, the play time a
// finite, non-negative number of seconds. A save from anywhere (this device, the cloud, an edited
// file) may hold any value; 2147483647 as the chapter would overflow the next chapter's number.
//
//     for (const std::string& fix : game::ClampSaveNumbers(save, {chapterCount})) Log::Warning(fix);
#pragma once

#include "game/persistence/SaveRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

struct SaveNumberRanges {
    // The story's last chapter number (they run from 0, the beginning, to this); negative when the
    // story is not known (the save inspector): `kMaxChapters` then. (A negative balance is the
    // currency manager's to set right, with its own message.)
    int32_t chapters = -1;
    static constexpr int32_t kMaxChapters = 1000;
};

// Clamps every out-of-range number of `save` in place; one line per value changed
// ("CurrentChapterNumber 2147483647 is out of range (0 to 5): 5").
std::vector<std::string> ClampSaveNumbers(EntireSaveStructureNSS& save, const SaveNumberRanges& ranges);

}  // namespace game
