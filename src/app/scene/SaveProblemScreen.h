// The small panel that says the saved game could not be read, over the main screen: a dimmed
// backdrop that takes every touch, a card with the message, and two buttons (go on / quit).
#pragma once

namespace engine {
class Node;
}
namespace game {
class SaveProblemPanel;
}

namespace app {

// Builds the panel under `canvasNode` (last, so it draws over the screen), hidden.
game::SaveProblemPanel* BuildSaveProblemPanel(engine::Node* canvasNode);

}  // namespace app
