// Small tween helpers the conversation screen's components share: fading an opacity group or a
// graphic's alpha. Each returns the tween (target: the component), which stops by itself when the
// component is destroyed.
#pragma once

#include "engine/Tween.h"

namespace engine {
class Node;
class OpacityGroup;
class Graphic;
}  // namespace engine

namespace game {

engine::Tween FadeGroup(engine::OpacityGroup* group, float to, float duration);
engine::Tween FadeGraphic(engine::Graphic* graphic, float to, float duration);

// With reduced motion, what replaces a pop-in: a fade this long.
inline constexpr float kReducedMotionFade = 0.15f;
// Fades the node in from transparent through its opacity group (added on first use).
engine::Tween FadeInNode(engine::Node* node, float duration);
// Shows the node fully opaque again (its opacity group, when it has one).
void ShowOpaque(engine::Node* node);

}  // namespace game
