// ResponseBarElement; see ResponseBarElement.h.
#include "game/story/ResponseBarElement.h"

#include "engine/FrameLoop.h"
#include "engine/Routine.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Graphic.h"
#include "game/story/ResponseBarStates.h"
#include "game/ui/FadeTweens.h"

#include <cmath>

namespace game {

namespace {

// Runs the change from one state's element to the next and keeps the bar's preferred height equal
// to the shown element's. The outgoing element's DeactivateState fades it out and hides it, then
// calls ActivateState on the element of the state the bar holds at that moment. That one waits a
// frame through AfterOneFrame before RunActivateSequence animates height and opacity. The starting
// and instant methods first kill both tweens and the pending routine, so the latest call wins.
// Between transitions Update passes later height changes on to the bar.
engine::Routine AfterOneFrame(std::function<void()> action) {
    co_await engine::NextFrame();
    action();
}

}  // namespace

void ResponseBarElement::Awake() {
    parentRect = GetNode()->Parent();
}

engine::OpacityGroup* ResponseBarElement::Group() {
    auto* group = GetComponent<engine::OpacityGroup>();
    return group ? group : GetNode()->AddComponent<engine::OpacityGroup>();
}

ResponseBarStates* ResponseBarElement::Bar() const {
    if (!parentRect) return nullptr;
    // The remembered bar counts only while it is alive and still sits on parentRect; otherwise the
    // component is searched again. A failed search is stored as null, so the next call searches
    // anew.
    if (ResponseBarStates* known = bar.Get(); known && known->GetNode() == parentRect && !known->IsDestroyed())
        return known;
    ResponseBarStates* found = parentRect->GetComponent<ResponseBarStates>();
    bar = found;
    return found;
}

void ResponseBarElement::SetAlpha(float alpha) {
    Group()->alpha = alpha;
}

void ResponseBarElement::KillTweens() {
    activateSeq.Kill();
    fadeOut.Kill();
    delayedStart.Stop();
}

void ResponseBarElement::ActivateState() {
    KillTweens();
    engine::Node* node = GetNode();
    if (!parentRect) parentRect = node->Parent();
    node->SetAsLastSibling();
    // Opacity goes to 0 before the node is shown, else it could appear at its old opacity during
    // the frame of waiting.
    SetAlpha(0.0f);
    node->SetActive(true);
    engine::Handle<ResponseBarElement> self(this);
    // The element's layout size is known one frame after it is shown.
    if (node->ActiveInHierarchy() && engine::FrameLoop::Current()) {
        delayedStart = StartRoutine(AfterOneFrame([self] {
            if (ResponseBarElement* me = self.Get()) me->RunActivateSequence();
        }));
    }
    // KillTweens stopped any earlier start, so a running routine here is the one just created.
    // Without it (inactive parent, no frame loop) the sequence begins at once with the size known
    // now.
    if (!delayedStart.IsRunning()) RunActivateSequence();
}

void ResponseBarElement::RunActivateSequence() {
    ResponseBarElement* me = this;
    engine::OpacityGroup* group = me->Group();
    me->activateSeq = engine::Sequence::Create();
    if (me->parentRect) {
        auto* barLayout = me->parentRect->GetComponent<engine::LayoutElement>();
        const engine::Vec2 barSize = engine::GeometryOf(me->parentRect).size;
        const float elementHeight = engine::GeometryOf(me->GetNode()).size.y;
        if (barLayout && std::fabs(elementHeight - barSize.y) > 0.01f) {
            engine::Handle<engine::LayoutElement> layoutHandle(barLayout);
            me->activateSeq.Append(
                engine::Tween::To(
                    [layoutHandle, barSize] {
                        auto* le = layoutHandle.Get();
                        // A negative preferred size means unset, so the bar's real size is the
                        // starting point. With -1 stored, a bar 80 high and an element 120 high,
                        // the height moves from 80 to 120, not from -1.
                        return le ? engine::Vec2{le->preferredWidth < 0 ? barSize.x : le->preferredWidth,
                                                 le->preferredHeight < 0 ? barSize.y : le->preferredHeight}
                                  : barSize;
                    },
                    [layoutHandle](engine::Vec2 v) {
                        if (auto* le = layoutHandle.Get()) {
                            le->preferredWidth = v.x;
                            le->preferredHeight = v.y;
                        }
                    },
                    engine::Vec2{barSize.x, elementHeight}, kFadeTime)
                    .SetTarget(barLayout));
        }
    }
    // Appended after the height step, so the element stays invisible until the bar has its height;
    // with equal heights the fade starts straight away.
    me->activateSeq.Append(FadeGroup(group, 1.0f, kFadeTime));
}

void ResponseBarElement::DeactivateState() {
    KillTweens();
    engine::Handle<ResponseBarElement> self(this);
    fadeOut = FadeGroup(Group(), 0.0f, kFadeTime).OnComplete([self] {
        ResponseBarElement* me = self.Get();
        if (!me) return;
        me->GetNode()->SetActive(false);
        if (ResponseBarStates* bar = me->Bar())
            if (ResponseBarElement* next = bar->ElementFor(bar->currentResponseBarState)) next->ActivateState();
    });
}

void ResponseBarElement::Update() {
    // Only the element of the bar's state, once its own change of height and fade are over.
    ResponseBarStates* bar = Bar();
    if (!bar || bar->ElementFor(bar->currentResponseBarState) != this) return;
    if (Settling()) return;
    auto* barLayout = parentRect->GetComponent<engine::LayoutElement>();
    if (!barLayout) return;
    const float elementHeight = engine::GeometryOf(GetNode()).size.y;
    // A height of 0 is not taken over, and differences up to 0.5 are left alone: 120.3 against 120
    // changes nothing, 140 against 120 is written.
    if (elementHeight > 0 && std::fabs(elementHeight - barLayout->preferredHeight) > 0.5f)
        barLayout->preferredHeight = elementHeight;
}

bool ResponseBarElement::FullyShown() {
    return GetNode()->ActiveSelf() && Group()->alpha >= 1.0f;
}

void ResponseBarElement::InstantActive() {
    // A fade-out left running would hide the node again when it completes. The bar's height is not
    // set here; Update brings it in line.
    KillTweens();
    SetAlpha(1.0f);
    GetNode()->SetActive(true);
}

void ResponseBarElement::InstantInactive() {
    KillTweens();
    SetAlpha(0.0f);
    GetNode()->SetActive(false);
}

}  // namespace game
