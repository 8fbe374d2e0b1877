// The cloud-save screens, built in code as a scene editor would: the cloud-save screen (account
// status, provider buttons, both saves' summaries, load, sign-out, deletion) opened from the left
// menu, and the panels above everything, the start cover included: the save-choice panel, the
// deletion confirmation, the local sign-in sheet and the WebDAV account form.
//
//     app::BuildCloudScreens(scene);   // after BuildMenuScreens, before the scene is activated
//
// It sets the hub's cloudSaveScreen (the left menu's entry opens it) and the cloud-save manager's
// references, and the scene's openAccountSheet.
#pragma once

#include <string>

namespace game {
class PanelTweener;
}

namespace app {

struct GameScene;

struct CloudScreens {
    game::PanelTweener* screen = nullptr;
    game::PanelTweener* choice = nullptr;
    game::PanelTweener* confirmDeletion = nullptr;
    game::PanelTweener* accountSheet = nullptr;
    game::PanelTweener* webDavForm = nullptr;
};

CloudScreens BuildCloudScreens(GameScene& scene);

// The WebDAV address field starts with "https://"; a whole address typed or pasted after it keeps
// its own scheme ("https://https://host/" is "https://host/", "https://http://host/" is "http://host/").
std::string WebDavAddressTyped(const std::string& text);

}  // namespace app
