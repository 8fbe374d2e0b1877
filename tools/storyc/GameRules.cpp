#include "GameRules.h"

namespace storyc {

dialogue::StoryRules GameRules() {
    dialogue::StoryRules rules;
    // The name screen stores the name the player types (and the one it replaces); the rating popup
    // and a save's "already rated" set player.rating, which the game also watches; CheckIfRVAvailable()
    // sets player.rvadavailable.
    rules.gameWrites = {"player.name", "player.old_name", "player.rating", "player.rvadavailable"};
    rules.gameReads = {"player.name", "player.rating"};
    return rules;
}

}  // namespace storyc
