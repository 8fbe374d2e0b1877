// ResponseNotifAnimation; see ResponseNotifAnimation.h.
#include "game/story/ResponseNotifAnimation.h"

#include "game/story/ReadingComfort.h"

namespace game {

// Builds the pulse once and leaves it paused, so nothing moves until Play. One round lasts 0.5 +
// 0.25 + 0.25 = 1 s. Auto-kill is off because the same sequence is rewound and restarted each time
// the badge is shown.
void ResponseNotifAnimation::Awake() {
    engine::Node* node = GetNode();
    pulseSeq = engine::Sequence::Create();
    pulseSeq.AppendInterval(0.5f)
        .Append(engine::Tween::Scale(node, engine::Vec2{1.2f, 1.2f}, 0.25f).SetEase(engine::Ease::OutBack))
        .Append(engine::Tween::Scale(node, engine::Vec2{1.0f, 1.0f}, 0.25f).SetEase(engine::Ease::OutBack))
        .SetLoops(-1)
        .SetAutoKill(false);
    pulseSeq.Pause();
}

void ResponseNotifAnimation::OnEnable() {
    Play();
    comfortListener.Listen([this] { Play(); });
}

void ResponseNotifAnimation::Play() {
    if (ReducedMotion()) {
        // Stands still at its size.
        pulseSeq.Rewind();
        // Set after the rewind, so the scale is 1 whatever the rewind restored.
        GetNode()->Rect().scale = {1.0f, 1.0f};
        return;
    }
    pulseSeq.Restart();
}

void ResponseNotifAnimation::OnDisable() {
    // Stopped before the rewind, so a settings change can't restart the pulse while hidden.
    comfortListener.Stop();
    pulseSeq.Rewind();
}

void ResponseNotifAnimation::OnDestroy() {
    // A sequence without auto-kill has to be ended explicitly.
    pulseSeq.Kill();
}

}  // namespace game
