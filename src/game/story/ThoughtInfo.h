// ThoughtInfo: the player's inner thoughts, shown in a thread after a short delay (or at once with
// the no-delay feature). Thoughts carry no time stamp and never move the story clock.
#pragma once

#include "engine/Behaviour.h"
#include "game/story/ArticyRef.h"
#include "game/story/NpcInfo.h"

#include <string>

namespace game {

class ThoughtInfo : public engine::Behaviour {
public:
    ArticyRef entityRef;
    dialogue::Entity* entity = nullptr;
    std::string messagePrefab;
    float thoughtDelayToAppear = 1.0f;
    engine::RoutineHandle addingRoutine;

    ConversationManagerArticy* manager = nullptr;

    void ThoughtMessageReceived(NpcInfo* conversant, dialogue::DialogueFragment* fragment);
    void InitEntityRef();
};

// The routine thoughts and narration lines share: optional delay (cut short by a skip request), then
// the entry with an empty time text.
engine::Routine DelayedLineRoutine(ConversationManagerArticy* manager, NpcInfo* conversant, std::string techName,
                                   MessageType type, bool mustBeSeen, bool noDelay, float delay);

}  // namespace game
