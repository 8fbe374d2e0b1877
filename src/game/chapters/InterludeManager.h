// InterludeManager: the interlude screen with its real-time wait and paid skip.
//
// Interim form: the operations the start-up and the conversation manager call, doing nothing.
#pragma once

#include "engine/Behaviour.h"

#include <string>

namespace game {

class InterludeManager : public engine::Behaviour {
public:
    // Resets the interlude screen.
    virtual void ReinitInterlude() {}
    // Refreshes the skip price labels.
    virtual void UpdatePriceLabels() {}
    // Allows the chapter-time checks to run.
    virtual void AllowCheckChapterTime() { canCheckChapterTime = true; }
    // Buys the skip of the wait with gold kisses (a priced group's hold button, the QA bot).
    virtual void PayingButtonSelected(const std::string& nameForAnalytics) { (void)nameForAnalytics; }
    // Whether the paid skip is on offer now (the priced group is shown): the QA bot asks.
    virtual bool IsPaidSkipOffered() const { return false; }
    // The page is on screen showing a chapter (the banner rule asks).
    virtual bool IsInterludeActive() const { return false; }

    bool canCheckChapterTime = false;
};

}  // namespace game
