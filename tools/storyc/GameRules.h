// What the game itself brings to the checks of a story (see dialogue::StoryRules).
#pragma once

#include "dialogue/StorySource.h"

#include <string>

namespace storyc {

// The game's own uses of the story's variables and its price table; with `gameJson` (content/game.json),
// also its achievements, conversants' profile pictures, player tag and the sprites of the sprites
// folder beside it. False (with a message) when the file cannot be read.
bool GameRules(const std::string& gameJson, dialogue::StoryRules& rules);

}  // namespace storyc
