// ResponseNotifAnimation: the pulse of the badge that announces available responses. A kept
// looping sequence (wait 0.5 s, scale to 1.2 in 0.25 s, back to 1 in 0.25 s, out-back easing)
// plays while the badge is shown and is rewound to its start when it is hidden, so a badge hidden
// mid-pulse comes back at its starting scale and starts again with the pause.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Tween.h"
#include "game/ui/ComfortListener.h"

namespace game {

class ResponseNotifAnimation : public engine::Behaviour {
public:
    engine::Sequence pulseSeq;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Pulses, or stands still with reduced motion.
    void Play();
    ComfortListener comfortListener;
};

}  // namespace game
