// The main screen: the conversation list, the open thread with its header and background, the
// response bar and the thread's bubbles, built in code as a scene editor would, with every
// reference and control binding of the conversation screen wired.
//
//     app::GameScene scene = app::BuildGameScene(...);
//     app::MainScreen screen = app::BuildMainScreen(scene);   // before the scene is activated
//
// Layout: a portrait phone shows the list and the thread as two screens (a conversant's button
// opens the thread, the back key or the header's back arrow returns to the list); a wide window
// shows them side by side. Buttons sit in the lower half for thumbs: the response bar and its
// buttons at the bottom, the go-to-bottom and move-forward buttons just above it.
//
// Templates (spawned through the pool): "MessageConversant", "MessagePlayer", "MessageThought",
// "MessageNarration" (bubbles), "ResponseButton", "ResponseButtonLocked", "ResponseButtonPremium".
#pragma once

#include "engine/ObjectPool.h"

#include <map>
#include <memory>
#include <string>

namespace engine {
class Button;
class Node;
}  // namespace engine

namespace game {
class ConversationDisplayManager;
}  // namespace game

namespace app {

struct GameScene;
class ScreenSwitcher;

// The screen's templates by name over the engine's object pool. Despawned instances wait under
// `storage` (an inactive node), out of the thread's and the response container's children.
class TemplatePool {
public:
    explicit TemplatePool(engine::Node* storage) : storage(storage) {}
    void Register(const std::string& name, engine::NodeTemplate::Factory factory);
    bool Has(const std::string& name) const { return templates.count(name) != 0; }
    // An active instance (under the storage until the caller moves it); null, with a warning, for an
    // unknown template.
    engine::Node* Spawn(const std::string& name);
    void Despawn(engine::Node* instance);
    size_t Made(const std::string& name) const;
    size_t Available(const std::string& name) const;

private:
    engine::Node* storage;
    engine::ObjectPool pool;
    std::map<std::string, std::unique_ptr<engine::NodeTemplate>> templates;
};

struct MainScreen {
    engine::Node* root = nullptr;  // the screen's node under the canvas
    game::ConversationDisplayManager* display = nullptr;
    ScreenSwitcher* switcher = nullptr;
    engine::Button* backToList = nullptr;  // the thread header's back arrow (shown on narrow screens)
    engine::Node* listHeader = nullptr;  // the list's top bar (title, balance, mute)
    engine::Node* coins = nullptr;       // the balance in that bar
    std::shared_ptr<TemplatePool> pool;
};

// The bubble templates' names, as conversants, the player, thoughts and narration refer to them.
inline constexpr const char* kMessageConversantTemplate = "MessageConversant";
inline constexpr const char* kMessagePlayerTemplate = "MessagePlayer";
inline constexpr const char* kMessageThoughtTemplate = "MessageThought";
inline constexpr const char* kMessageNarrationTemplate = "MessageNarration";

// Builds the screen on its own canvas under the scene's root and wires the scene's conversation
// screen controller to it. Each conversant's button node (NpcInfo::button) moves into the list,
// keeping its order, and becomes a conversation button; handlers whose message template is not
// one of ours get the matching bubble template. Call it before the scene is activated.
MainScreen BuildMainScreen(GameScene& scene);

}  // namespace app
