// What the game itself brings to the checks of a story (see dialogue::StoryRules).
#pragma once

#include "dialogue/StorySource.h"

namespace storyc {

// The game's own uses of the story's variables.
dialogue::StoryRules GameRules();

}  // namespace storyc
