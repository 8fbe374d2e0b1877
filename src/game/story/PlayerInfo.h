// PlayerInfo: the player's own messages. A player line waits its fixed delay (1 s, not skippable,
// no typing shown), moves the story clock by its diegetic typing time and is logged.
#pragma once

#include "engine/Behaviour.h"
#include "game/story/ArticyRef.h"
#include "game/story/NpcInfo.h"

#include <string>

namespace game {

class PlayerInfo : public engine::Behaviour {
public:
    std::string playerName;
    ArticyRef entityRef;
    dialogue::Entity* entity = nullptr;
    std::string messagePrefab;
    float pcMessageDelayToAppear = 1.0f;
    float writingTimeMin = 0.1f;
    float writingTimeAdd = 0.05f;
    engine::RoutineHandle addingRoutine;
    ProfilePictures profilePictures;

    ConversationManagerArticy* manager = nullptr;

    void PCMessageReceived(NpcInfo* conversant, dialogue::DialogueFragment* fragment);
    void InitEntityRef();
    // Sets `playerName`.
    void ApplyName(const std::string& name);

private:
    engine::Routine AddingRoutine(NpcInfo* conversant, std::string techName, float typingTime);
};

}  // namespace game
