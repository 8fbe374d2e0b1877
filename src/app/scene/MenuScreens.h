// The screens over the conversation screen: the left menu (balance, video offer, the entries to the
// game's screens), the shop, and the reward celebration, with the navigation manager the back key
// goes through. Built in code as a scene editor would, with every binding wired.
//
//     app::MainScreen main = app::BuildMainScreen(scene);
//     app::MenuScreens menus = app::BuildMenuScreens(scene, main);   // before the scene is activated
//
// Every panel here registers with the navigation manager when it starts showing, so Escape closes
// the most recent one. A screen built elsewhere (journal, gallery, settings, cloud save) only has to
// set its hub panel and do the same (RegisterWithNavigation) for its left-menu entry to open it.
#pragma once

#include "engine/Math.h"

namespace engine {
class Node;
}

namespace game {
class HCRewardFeedback;
class LeftMenu;
class NavigationManager;
class PanelTweener;
}  // namespace game

namespace app {

struct GameScene;
struct MainScreen;

struct MenuScreens {
    game::NavigationManager* navigation = nullptr;
    game::PanelTweener* leftMenu = nullptr;
    game::LeftMenu* leftMenuEntries = nullptr;
    game::PanelTweener* shopScreen = nullptr;
    game::HCRewardFeedback* feedback = nullptr;
    engine::Node* leftMenuCounter = nullptr;  // the menu's balance (the icons' target while it is open)
    engine::Node* menuButton = nullptr;       // the list header's button that opens the menu
};

// Builds the menus on their own canvases under the scene's root and sets the hub's navigationManager,
// leftMenu, shopScreen and hcRewardFeedback.
MenuScreens BuildMenuScreens(GameScene& scene, MainScreen& main);

// Makes `panel` push itself on the hub's navigation stack whenever it starts showing.
void RegisterWithNavigation(game::PanelTweener* panel);

// A hidden panel on `n` that fades in over `time` seconds while it moves by `move` (the node is built
// where it rests), registered with the navigation stack.
game::PanelTweener* MakePanel(engine::Node* n, engine::Vec2 move, float time = 0.3f);

}  // namespace app
