// InterludeManager: the interlude screen with its real-time wait and paid skip.
//
// Interim form: the operations the start-up and the conversation manager call, doing nothing.
#pragma once

#include "engine/Behaviour.h"

namespace game {

class InterludeManager : public engine::Behaviour {
public:
    // Resets the interlude screen.
    virtual void ReinitInterlude() {}
    // Refreshes the skip price labels.
    virtual void UpdatePriceLabels() {}
    // Allows the chapter-time checks to run.
    virtual void AllowCheckChapterTime() { canCheckChapterTime = true; }

    bool canCheckChapterTime = false;
};

}  // namespace game
