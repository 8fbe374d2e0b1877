// NotificationNewMessage; see NotificationNewMessage.h.
#include "game/ui/NotificationNewMessage.h"

#include "engine/ui/TextLabel.h"
#include "game/story/ReadingComfort.h"
#include "game/ui/FadeTweens.h"
#include "game/ui/ConversationDisplayManagerRules.h"

#include <string>

namespace game {

// Keeps a label that is already set or found. While there is none, each call searches again,
// inactive children included.
void NotificationNewMessage::FindNumber() {
    if (!notificationNumber && notifMessage)
        notificationNumber = notifMessage->GetComponentInChildren<engine::TextLabel>(true);
}

void NotificationNewMessage::Awake() {
    FindNumber();
    GetNode()->Rect().scale = {0.0f, 0.0f};
}

// Builds each sequence once and leaves it paused. Auto-kill is off because both are rewound and
// restarted each time the badge shows.
void NotificationNewMessage::BuildSequences() {
    engine::Node* node = GetNode();
    if (!loopSeq) {
        loopSeq = engine::Sequence::Create();
        // One pulse cycle lasts 0.5 + 0.25 + 0.25 = 1 second.
        loopSeq.AppendInterval(0.5f)
            .Append(engine::Tween::Scale(node, engine::Vec2{1.2f, 1.2f}, 0.25f).SetEase(engine::Ease::OutBack))
            .Append(engine::Tween::Scale(node, engine::Vec2{1.0f, 1.0f}, 0.25f).SetEase(engine::Ease::OutBack))
            .SetLoops(-1)
            .SetAutoKill(false);
        loopSeq.Pause();
    }
    if (!popSeq) {
        // The callbacks hold a weak handle, so one that runs after the component is gone does
        // nothing.
        engine::Handle<NotificationNewMessage> self(this);
        popSeq = engine::Sequence::Create();
        popSeq
            .AppendCallback([self] {
                if (auto* me = self.Get()) me->GetNode()->Rect().scale = {0.0f, 0.0f};
            })
            .Append(engine::Tween::Scale(node, engine::Vec2{1.0f, 1.0f}, 0.5f).SetEase(engine::Ease::OutBack))
            .OnComplete([self] {
                if (auto* me = self.Get()) me->PlayLoop();
            })
            .SetAutoKill(false);
        popSeq.Pause();
    }
}

void NotificationNewMessage::OnEnable() {
    BuildSequences();
    // Stops a pulse left from earlier, since both sequences drive the same node's scale.
    loopSeq.Rewind();
    comfortListener.Listen([this] { MotionChanged(); });
    if (ReducedMotion()) {
        // Fades in and stays still: no pop, no pulse.
        popSeq.Rewind();
        // Set after the rewinds, which may put the scale back to a tween's starting value.
        GetNode()->Rect().scale = {1.0f, 1.0f};
        FadeInNode(GetNode(), kReducedMotionFade);
        return;
    }
    // A fade from an earlier showing with reduced motion may have left the node partly
    // transparent; the pop changes scale only.
    ShowOpaque(GetNode());
    GetNode()->Rect().scale = {0.0f, 0.0f};
    popSeq.Restart();
}

void NotificationNewMessage::MotionChanged() {
    const bool moving = popSeq.IsPlaying() || loopSeq.IsPlaying();
    // Leaves when the badge already matches the setting: still with reduced motion, or moving
    // without it. Otherwise both sequences are reset and the badge goes straight to full size,
    // without a second pop.
    if (ReducedMotion() == !moving) return;
    popSeq.Rewind();
    loopSeq.Rewind();
    GetNode()->Rect().scale = {1.0f, 1.0f};
    ShowOpaque(GetNode());
    PlayLoop();  // nothing with reduced motion
}

void NotificationNewMessage::OnDisable() {
    // Listening lasts only while the badge is enabled; OnEnable starts it again and reads the
    // current setting itself.
    comfortListener.Stop();
    popSeq.Rewind();
    loopSeq.Rewind();
}

void NotificationNewMessage::OnDestroy() {
    popSeq.Kill();
    loopSeq.Kill();
}

void NotificationNewMessage::PlayLoop() {
    BuildSequences();
    if (ReducedMotion()) return;
    loopSeq.Restart();
}

void NotificationNewMessage::NewNotificationUpdate(int32_t mess, int32_t resp) {
    // DecideBadge picks the mode from both counts. The node is activated before its parts are
    // chosen, and Hidden leaves the parts as they were, since the next shown mode sets both.
    switch (DecideBadge(mess, resp)) {
        case BadgeMode::Messages:
            GetNode()->SetActive(true);
            if (notifMessage) notifMessage->SetActive(true);
            if (notifResponse) notifResponse->SetActive(false);
            FindNumber();
            if (notificationNumber) notificationNumber->SetText(std::to_string(mess));
            break;
        case BadgeMode::Responses:
            GetNode()->SetActive(true);
            if (notifMessage) notifMessage->SetActive(false);
            if (notifResponse) notifResponse->SetActive(true);
            break;
        case BadgeMode::Hidden:
            GetNode()->SetActive(false);
            break;
    }
}

}  // namespace game
