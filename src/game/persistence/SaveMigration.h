// Saves that survive story updates: a save names fragments, chapters, packages and variables by
// tech name, and a new version of the story may rename, move or remove them. Before a loaded save is
// restored, its names are brought in line with the story loaded now.
//
//     SaveMigration m = MigrateSaveToStory(save, database);   // logs one summary line (a warning when
//                                                             // anything changed)
#pragma once

#include "game/persistence/SaveRecords.h"

#include <string>

namespace dialogue {
class ArticyDatabase;
}

namespace game {

struct SaveMigration {
    int renamed = 0;         // names the story renamed (`renamed OLD -> NEW`), followed
    int droppedEntries = 0;  // chat-log entries whose line is gone from the story
    std::string movedFrom;   // the saved position when it is gone ("" when it stayed)
    std::string movedTo;     // where the game resumes instead ("" when nothing fits: a new game)
    bool Changed() const { return renamed || droppedEntries || !movedFrom.empty(); }
};

// Renames every story name of `save` the story renamed (position, chapter, packages, chat-log
// entries, flows seen, paid choices, saved chapters, variable names), drops chat-log entries whose
// fragment no longer exists, and when the saved position was a line of the threads that no longer
// exists resumes at the latest remaining entry of the thread that was receiving messages (else of any
// thread), else at the start of the saved chapter. (A position naming nothing the threads showed is
// left to the restore, which starts a new game.) Variables the story no longer declares are left for the restore, which ignores
// them; new ones keep their defaults. A save made with the story as it is comes out unchanged.
SaveMigration MigrateSaveToStory(EntireSaveStructureNSS& save, const dialogue::ArticyDatabase& database);

}  // namespace game
