// AdsManager: rewarded, interstitial and banner advertisements.
//
// Interim form: nothing is ever shown; initialising and hiding the banner do nothing.
#pragma once

#include "engine/Behaviour.h"

namespace game {

class AdsManager : public engine::Behaviour {
public:
    virtual ~AdsManager() = default;
    virtual void Init() {}
    virtual void HideAdBanner() {}
    // The conversation screen's calls: the banner rule when an overlay comes or goes, and the
    // reply button's click (the advertisement work fills them in).
    virtual void CheckIfShowOrHideAdBanner() {}
    virtual void AnswerButtonClicked() {}
    virtual bool IsRewardedVideoAvailable() const { return false; }
};

}  // namespace game
