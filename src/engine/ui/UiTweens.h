// Tween shortcuts for the UI components: fades and colours of graphics and opacity groups, and
// the scroll view's normalised position. Each tween has its component as target (killed with it,
// and by Tween::KillTarget(component)).
#pragma once

#include "engine/Tween.h"

namespace engine {

class Graphic;
class OpacityGroup;
class ScrollRect;

struct UiTween {
    // The graphic's colour alpha to `alpha`.
    static Tween Fade(Graphic* graphic, float alpha, float duration);
    // The group's alpha to `alpha`.
    static Tween Fade(OpacityGroup* group, float alpha, float duration);
    // The graphic's whole colour to `color`.
    static Tween ColorTo(Graphic* graphic, Color color, float duration);
    // The scroll view's vertical normalised position to `position`.
    static Tween VerticalScroll(ScrollRect* scroll, float position, float duration);
};

}  // namespace engine
