// Small tween helpers the conversation screen's components share: fading an opacity group or a
// graphic's alpha. Each returns the tween (target: the component), which stops by itself when the
// component is destroyed.
#pragma once

#include "engine/Tween.h"

namespace engine {
class OpacityGroup;
class Graphic;
}  // namespace engine

namespace game {

engine::Tween FadeGroup(engine::OpacityGroup* group, float to, float duration);
engine::Tween FadeGraphic(engine::Graphic* graphic, float to, float duration);

}  // namespace game
