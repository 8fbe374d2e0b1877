// Fade helpers; see FadeTweens.h.
#include "game/ui/FadeTweens.h"

#include "engine/Node.h"
#include "engine/ui/Graphic.h"

namespace game {

// The lambdas hold a handle, not the raw pointer, so a step that runs after the group is gone
// reads 0 and writes nothing.
engine::Tween FadeGroup(engine::OpacityGroup* group, float to, float duration) {
    engine::Handle<engine::OpacityGroup> h(group);
    return engine::Tween::To([h] { return h ? h->alpha : 0.0f; },
                             [h](float a) {
                                 if (auto* g = h.Get()) g->alpha = a;
                             },
                             to, duration)
        .SetTarget(group);
}

engine::Tween FadeGraphic(engine::Graphic* graphic, float to, float duration) {
    engine::Handle<engine::Graphic> h(graphic);
    return engine::Tween::To([h] { return h ? h->color.a : 0.0f; },
                             [h](float a) {
                                 if (auto* g = h.Get()) g->color.a = a;
                             },
                             to, duration)
        .SetTarget(graphic);
}

// Alpha drops to 0 before the tween is made, so the node is already transparent when the fade
// begins, and whatever alpha an existing group had is discarded. The node must not be null.
engine::Tween FadeInNode(engine::Node* node, float duration) {
    auto* group = node->GetComponent<engine::OpacityGroup>();
    if (!group) group = node->AddComponent<engine::OpacityGroup>();
    group->alpha = 0.0f;
    return FadeGroup(group, 1.0f, duration);
}

// A node without an opacity group is left as it is, since only FadeInNode adds one.
void ShowOpaque(engine::Node* node) {
    if (!node) return;
    if (auto* group = node->GetComponent<engine::OpacityGroup>()) group->alpha = 1.0f;
}

}  // namespace game
