// ZodiridPopupManager: Zodirid popups.
//
// Interim form: a popup fragment is recorded and the flow continues on the next frame.
#pragma once

#include "engine/Behaviour.h"
#include "game/story/ArticyRef.h"

#include <string>
#include <vector>

namespace game {

class ZodiridPopupManager : public engine::Behaviour {
public:
    ArticyRef entityRef;
    dialogue::Entity* entity = nullptr;
    std::vector<std::string> popupsShown;

    void InitEntityRef();
    void ZodiridPopupMessageReceived(dialogue::DialogueFragment* fragment);
    void ResetPopup() {}
};

}  // namespace game
