// A new version of the story put in place while the game runs (the writer's live preview): the
// player's progress is kept, the threads are drawn again from the new texts, and the flow resumes
// at the line it was on.
//
//     StoryReloadOutcome r = ReloadStoryInPlace(*hub, *fresh, *freshPlayer, *old);
//     // the hub, its managers and `freshPlayer` now run on `fresh`; `old` may go
//
// Main thread only, between frames (never from inside a flow callback).
#pragma once

#include <string>

namespace dialogue {
class ArticyDatabase;
class ArticyObject;
class ArticyFlowPlayer;
}  // namespace dialogue

namespace game {

class GameManager;

struct StoryReloadOutcome {
    // Lines (dialogue fragments) whose text or menu text differs, added or removed.
    int linesChanged = 0;
    // Where the flow went on: the line it was on, or the one that takes the place of a removed one.
    std::string resumedAt;
    // The line the flow was on when it is gone from the new story ("" when it is still there).
    std::string removedLine;
};

// The lines of `fresh` that differ from `old` in the current language of each (set the two to the
// same language first), with the lines each has that the other has not.
int CountChangedLines(const dialogue::ArticyDatabase& old, const dialogue::ArticyDatabase& fresh);

// Where the flow goes on when the line `position` of `old` is gone from `fresh`: the first line
// after it (through hubs, jumps and the ends of flows, in the order the flow takes them) that
// `fresh` still has, unless that is one of the player's responses (then "", for the save's own rule,
// which resumes on the latest line left so the responses are offered again); when nothing after it
// is left, the flow it lies in, from its start. "" when neither is left.
std::string NextSurvivingLine(const dialogue::ArticyDatabase& old, const dialogue::ArticyDatabase& fresh,
                              const std::string& position, const dialogue::ArticyObject* playerEntity);

// Saves, puts `fresh` (and the flow player made on it) in place of the story the hub runs on, and
// restores the save on it as a loaded game is (the threads, variables, chapter and packages), then
// starts the flow again where it was. The language stays the one shown.
StoryReloadOutcome ReloadStoryInPlace(GameManager& hub, dialogue::ArticyDatabase& fresh,
                                      dialogue::ArticyFlowPlayer& freshPlayer, const dialogue::ArticyDatabase& old);

}  // namespace game
