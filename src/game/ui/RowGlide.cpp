// RowGlide; see RowGlide.h.
#include "game/ui/RowGlide.h"

#include "engine/Ease.h"
#include "engine/FrameLoop.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "game/story/ReadingComfort.h"

#include <cmath>

namespace game {

void RowGlide::Start() {
    if (engine::FrameLoop* current = engine::FrameLoop::Current()) {
        loop = current;
        engine::Handle<RowGlide> self(this);
        handler = loop->AddPhaseHandler(engine::FramePhase::Layout, [self] {
            if (RowGlide* g = self.Get()) g->AfterLayout(engine::Time::UnscaledDeltaTime());
        });
    }
}

void RowGlide::OnDestroy() {
    if (loop && handler && engine::FrameLoop::Current() == loop) loop->RemovePhaseHandler(handler);
}

void RowGlide::AfterLayout(float deltaTime) {
    engine::Node* n = GetNode();
    if (!n || !n->ActiveInHierarchy()) {
        placed = false;  // shown again: it starts where the layout puts it
        return;
    }
    const float y = n->Rect().anchoredPosition.y;
    if (!placed) {
        placed = true;
        target = shown = y;
        offset = 0;
        return;
    }
    // The layout moved the row (a position other than the one drawn): glide from where it was seen.
    // (Its own place again only means the layout ran once more: the glide goes on.)
    if (std::fabs(y - shown) > 0.01f && std::fabs(y - target) > 0.01f) {
        const float seenAt = shown;
        target = y;
        from = ReducedMotion() ? 0.0f : seenAt - target;
        elapsed = 0;
        offset = from;
    }
    if (offset != 0.0f) {
        elapsed += deltaTime;
        const float t = glideTime > 0 ? std::fmin(1.0f, elapsed / glideTime) : 1.0f;
        offset = t >= 1.0f ? 0.0f : from * (1.0f - engine::Evaluate(engine::Ease::OutQuad, t));
    }
    shown = target + offset;
    if (std::fabs(shown - y) > 0.01f) n->Rect().anchoredPosition.y = shown;
}

}  // namespace game
