// LastMessageDisplayed: what the previous element of the thread was, for grouping.
#pragma once

#include "game/story/DialogueEntryLogged.h"

#include <optional>

namespace game {

class TextingLineTemplate;

struct LastMessageDisplayed {
    // The previous element's message bubble, or none when it has no such view.
    TextingLineTemplate* messageTemplate = nullptr;
    std::optional<DialogueEntryLogged> dialogueInfo;
};

}  // namespace game
