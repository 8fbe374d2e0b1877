// AdsManager: rewarded, interstitial and banner advertisements.
//
// Interim form: nothing is ever shown; initialising and hiding the banner do nothing.
#pragma once

#include "engine/Behaviour.h"

#include <string>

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
    // Shows a rewarded video whose reward is the amount of that hard-currency key (the story's
    // PlayAdFromFlow, the menus' video buttons).
    virtual void ShowRewardedAd(const std::string& specialHCRewardKey) { (void)specialHCRewardKey; }
    // Marks the next video as asked for from the menu (its button calls it right before ShowRewardedAd).
    virtual void SetAdRequestFromMenu() { contextOfOffer = "menu ad"; }
    // Whether a rewarded video can be shown now (the menus dim their video buttons otherwise).
    virtual bool IsRVLoaded() const { return IsRewardedVideoAvailable(); }

    // Where the current video was offered: "not set", "menu ad" or "zodirid ad".
    std::string contextOfOffer = "not set";
};

}  // namespace game
