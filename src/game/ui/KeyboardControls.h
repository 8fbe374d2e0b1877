// KeyboardControls: the game's side of keyboard-only play (engine/ui/KeyboardNavigation.h). Enter on
// a hold-to-confirm control confirms it at once (a premium response not paid yet asks first: the
// first Enter marks it and the voice says its price, a second Enter pays and sends it); the focus
// landing on a control says its words aloud (SelfVoicing); the interlude's countdown is a place the
// focus may rest on, so a player can ask for it. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace engine {
class KeyboardNavigation;
class Node;
}  // namespace engine

namespace game {

// Binds the game's controls to `keys` (replacing any earlier binding).
void UseKeyboardControls(engine::KeyboardNavigation& keys);
// What a voice says for a control: the words shown on it, in their order.
std::string_view ControlWords(engine::Node* node, std::string& scratch);
// Enter on a hold-to-confirm control; false when the node has none.
bool ConfirmHoldByKey(engine::Node* node);

}  // namespace game
