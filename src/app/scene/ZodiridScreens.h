// The Zodirid's screens, built in code as a scene editor would: the popup box over the conversation
// screen (its layer, the one popup template and its answer buttons) and the full-screen pages (the
// default page with answers or a continue control, and the name page), each on the Zodirid canvas
// above the main screen.
//
//     app::BuildZodiridScreens(scene);   // after BuildMainScreen, before the scene is activated
//
// Page templates by tutorial step: "ChooseName" -> the name page; every other step -> the default
// page.
#pragma once

namespace app {

struct GameScene;

inline constexpr const char* kNamePageTutoStep = "ChooseName";

void BuildZodiridScreens(GameScene& scene);

}  // namespace app
