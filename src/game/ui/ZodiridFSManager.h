// ZodiridFSManager: Zodirid full-screen pages.
//
// Interim form: a page fragment is recorded and the flow continues on the next frame, as if the
// player had read the page and pressed continue. The pages themselves come with the Zodirid screens.
#pragma once

#include "engine/Behaviour.h"
#include "game/story/ArticyRef.h"

#include <string>
#include <vector>

namespace game {

class ZodiridFSManager : public engine::Behaviour {
public:
    ArticyRef entityRef;
    dialogue::Entity* entity = nullptr;
    std::vector<std::string> pagesShown;

    void InitEntityRef();
    void ZodiridFSMessageReceived(dialogue::DialogueFragment* fragment);
    void ClearAllPages() {}
    void TryToLaunchOutroTemplates() {}
};

}  // namespace game
