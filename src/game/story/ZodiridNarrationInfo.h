// ZodiridNarrationInfo: Zodirid narration lines inside a thread; handled exactly as thoughts, logged
// with type Zodirid.
#pragma once

#include "engine/Behaviour.h"
#include "game/story/ArticyRef.h"
#include "game/story/NpcInfo.h"

#include <string>

namespace game {

class ZodiridNarrationInfo : public engine::Behaviour {
public:
    ArticyRef entityRef;
    dialogue::Entity* entity = nullptr;
    std::string messagePrefab;
    float narrationDelayToAppear = 1.0f;
    engine::RoutineHandle addingRoutine;

    ConversationManagerArticy* manager = nullptr;

    void ZodiridNarrationMessageReceived(NpcInfo* conversant, dialogue::DialogueFragment* fragment);
    void InitEntityRef();
};

}  // namespace game
