/*
 * Builds tweens that read and write one property of a component through a pair of callbacks. The
 * callbacks hold a Handle and test it at each step, so a step that finds the component gone reads
 * a default and writes nothing; a null component gives an empty tween.
 */
#include "engine/ui/UiTweens.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"

namespace engine {

Tween UiTween::Fade(Graphic* g, float alpha, float duration) {
    if (!g) return {};
    Handle<Graphic> h = g;
    return Tween::To([h] { return h ? h->color.a : 0.0f; },
                     [h](float a) {
                         // Only the alpha is written, so red, green and blue may change while the
                         // fade runs.
                         if (h) h->color.a = a;
                     },
                     alpha, duration)
        .SetTarget(g);
}

Tween UiTween::Fade(OpacityGroup* group, float alpha, float duration) {
    if (!group) return {};
    Handle<OpacityGroup> h = group;
    return Tween::To([h] { return h ? h->alpha : 0.0f; },
                     [h](float a) {
                         if (h) h->alpha = a;
                     },
                     alpha, duration)
        .SetTarget(group);
}

Tween UiTween::ColorTo(Graphic* g, Color color, float duration) {
    if (!g) return {};
    Handle<Graphic> h = g;
    return Tween::To([h] { return h ? h->color : Color{}; },
                     [h](const Color& c) {
                         // This writes the alpha too, so it competes with a Fade running on the
                         // same graphic.
                         if (h) h->color = c;
                     },
                     color, duration)
        .SetTarget(g);
}

Tween UiTween::VerticalScroll(ScrollRect* scroll, float position, float duration) {
    if (!scroll) return {};
    Handle<ScrollRect> h = scroll;
    return Tween::To([h] { return h ? h->VerticalNormalizedPosition() : 0.0f; },
                     [h](float v) {
                         if (h) h->SetVerticalNormalizedPosition(v);
                     },
                     position, duration)
        .SetTarget(scroll);
}

}  // namespace engine
