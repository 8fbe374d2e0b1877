// InterludeManager: what the start-up order and the conversation manager ask of the interlude page
// (InterludeTemplate, which fills these in).
#pragma once

#include "engine/Behaviour.h"

#include <string>

namespace game {

class InterludeManager : public engine::Behaviour {
public:
    ~InterludeManager() override = default;
    // Hides and resets the page.
    virtual void ReinitInterlude() {}
    // Shows the current skip price.
    virtual void UpdatePriceLabels() {}
    // Allows the chapter-time checks (start-up).
    virtual void AllowCheckChapterTime() {}
    // The page shows a chapter.
    virtual bool IsInterludeActive() const { return false; }
    // Buys the skip of the wait with gold kisses (a priced group's hold button, the QA bot).
    virtual void PayingButtonSelected(const std::string& nameForAnalytics) { (void)nameForAnalytics; }
    // Whether the paid skip is on offer now (the paying or the offline group is shown): the QA bot asks.
    virtual bool IsPaidSkipOffered() const { return false; }
};

}  // namespace game
