// NotificationNewMessage: the unread badge of a conversant button, and of all conversations
// together on the conversation screen.
//
//     badge->NewNotificationUpdate(3, 2);   // shown, message part with "3"
//     badge->NewNotificationUpdate(0, 2);   // shown, response part only
//     badge->NewNotificationUpdate(0, 0);   // hidden
//
// Scene: the badge node carries this component; `notifMessage` (with the number label among its
// children) and `notifResponse` are children of it. Becoming active pops the badge in, then it
// pulses; becoming inactive rewinds both. Activating a badge that is already shown does not pop it
// again. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Tween.h"
#include "game/ui/ComfortListener.h"

#include <cstdint>

namespace engine {
class TextLabel;
}

namespace game {

class NotificationNewMessage : public engine::Behaviour {
public:
    engine::TextLabel* notificationNumber = nullptr;  // found among notifMessage's children
    engine::Node* notifMessage = nullptr;
    engine::Node* notifResponse = nullptr;
    engine::Sequence popSeq;   // scale 0 -> 1 in 0.5 s (OutBack), then restarts loopSeq; kept
    engine::Sequence loopSeq;  // wait 0.5 s, 1.2 in 0.25 s, 1 in 0.25 s (OutBack), forever; kept

    // Messages not yet seen take precedence over waiting responses; the count shown is messages only.
    void NewNotificationUpdate(int32_t mess, int32_t resp);
    // Restarts the pulse loop.
    void PlayLoop();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void FindNumber();
    void BuildSequences();
    // Reduced motion switched while shown: stands still, or pulses again.
    void MotionChanged();
    ComfortListener comfortListener;
};

}  // namespace game
