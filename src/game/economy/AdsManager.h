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
    virtual bool IsRewardedVideoAvailable() const { return false; }
};

}  // namespace game
