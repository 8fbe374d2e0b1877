/*
 * Shows a panel by playing one kept sequence forwards and hides it by playing the same sequence
 * backwards, so a hide during a show turns round from where it stands. The stateIsActive flag and
 * the start events change at the request, not when the animation ends. The node takes its
 * inactive-state setting only once the sequence is back at its start, and the instant variants
 * jump straight to either end.
 */
#include "game/ui/PanelTweener.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiTweens.h"
#include "game/story/ReadingComfort.h"

namespace game {

using engine::Sequence;
using engine::Tween;

void PanelTweener::Awake() {
    InitSequence();
}

void PanelTweener::OnDestroy() {
    if (sequenceBuilt) activingSeq.Kill();
}

// Can be called again to rebuild from the current settings; the previous sequence is killed first
// so that two never drive the node.
void PanelTweener::InitSequence() {
    if (sequenceBuilt) activingSeq.Kill();
    engine::Node* node = GetNode();
    activingSeq = Sequence::Create();
    activingSeq.SetAutoKill(false);
    activingSeq.Pause();
    sequenceBuilt = true;
    bool first = true;
    // The first tween is appended and the others join it, so all run together: a move and a fade
    // with tweenTime 0.3 finish in 0.3 seconds, not 0.6.
    auto add = [&](const Tween& t) {
        if (first)
            activingSeq.Append(t);
        else
            activingSeq.Join(t);
        first = false;
    };
    if (changePosition) add(Tween::Move(node, endRelativePosition, tweenTime).SetRelative());
    if (changeRotation) add(Tween::Rotate(node, endRelativeRotation.z, tweenTime).SetRelative());
    if (changeFade) {
        // An OpacityGroup is preferred over an Image; with neither on the node, no fade is added.
        if (auto* group = node->GetComponent<engine::OpacityGroup>())
            add(engine::UiTween::Fade(group, endFade, tweenTime));
        else if (auto* image = node->GetComponent<engine::Image>())
            add(engine::UiTween::Fade(image, endFade, tweenTime));
    }
    if (changeScale) add(Tween::Scale(node, engine::Vec2{endLocalScale.x, endLocalScale.y}, tweenTime));
    engine::Handle<PanelTweener> self = this;
    // Runs when a backwards play reaches the start, which is what lets the hiding animation stay
    // visible to its end.
    activingSeq.OnRewind([self] {
        if (self) self->GetNode()->SetActive(self->GameObjectActiveStateInInactiveState);
    });
    activingSeq.OnComplete([self] {
        if (self) self->EndIntroEvent.Invoke();
    });
}

void PanelTweener::InitStartState() {
    // Start state can be applied before Awake has run, and both instant paths need the sequence.
    if (!sequenceBuilt) InitSequence();
    if (!StartStateIsActive)
        SetInstantInactive();
    else
        SetInstantActive();
}

// With reduced motion a panel that slides, turns or grows shows and hides at once; a panel that
// only fades keeps its fade.
bool PanelTweener::StandsStill() const {
    return (changePosition || changeRotation || changeScale) && ReducedMotion();
}

void PanelTweener::SetActive() {
    stateIsActive = true;
    StartIntroEvent.Invoke();
    GetNode()->SetActive(true);
    if (StandsStill()) {
        activingSeq.Complete();
        return;
    }
    activingSeq.PlayForward();
}

void PanelTweener::SetInactive() {
    stateIsActive = false;
    StartOutroEvent.Invoke();
    // A sequence already at its start has nothing to play back, so the last branch sets the node's
    // state directly instead of waiting for the rewind callback.
    if (!activingSeq.IsAtStart() && StandsStill()) {
        activingSeq.Rewind();
        GetNode()->SetActive(GameObjectActiveStateInInactiveState);
    } else if (!activingSeq.IsAtStart()) {
        activingSeq.PlayBackwards();
    } else {
        GetNode()->SetActive(GameObjectActiveStateInInactiveState);
        activingSeq.Pause();
    }
}

void PanelTweener::SetInstantActive() {
    stateIsActive = true;
    // A panel shown at once must be visible even when hiding had deactivated its node.
    GetNode()->SetActive(true);
    // Jumps to the end pose; both intro events follow at once, so listeners see a complete
    // showing.
    activingSeq.Goto(activingSeq.Duration());
    StartIntroEvent.Invoke();
    EndIntroEvent.Invoke();
}

void PanelTweener::SetInstantInactive() {
    stateIsActive = false;
    GetNode()->SetActive(GameObjectActiveStateInInactiveState);
    activingSeq.Rewind();
    StartOutroEvent.Invoke();
}

void PanelTweener::ToggleState() {
    if (stateIsActive)
        SetInactive();
    else
        SetActive();
}

}  // namespace game
