// AdsManager: the single place that decides about advertisements, driving the ad service in three
// formats:
//   rewarded videos   the player chooses to watch; they pay hard currency (a story video the amount of
//                     its own key; a menu video the left menu's amount, or the special offer's while
//                     the times-two bonus is on, plus the remote extra). A reward is paid exactly once:
//                     at once when the service reports it after the close, on the close otherwise.
//   interstitials     when a chapter is reached and after every `frequencyAnswerAd` openings of the
//                     response menu, never within `minSecondsBetweenInterstitials` of the last one's
//                     close (such a request is dropped). Loads retry 10 s after a failure.
//   the banner        only while the interlude is on screen and nothing covers the conversation.
// One full-screen ad at a time: a second rewarded video asked for while one is on screen is dropped;
// an interstitial asked for while a rewarded video is being shown (the chapter-end video offer runs
// into the interlude's interstitial) waits for the video's close or failure, then is shown as if asked
// for at that moment; the video pays as it would alone.
// The service only loads, shows and reports (its events are handled while the manager is enabled).
// Nothing is requested before consent allows ads. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "platform/ads/AdService.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class TextLabel;
class OpacityGroup;
}  // namespace engine

namespace game {

// One reported step of an ad, for the QA transcript: format ("rewarded", "interstitial", "banner"),
// placement (where it was offered), outcome ("shown", "rewarded", "closed", "failed", "unavailable",
// "dropped", "waiting": held back behind a rewarded video) and the reward paid (0 when none).
// The banner strip's height in the screens' reference units (1080 × 1920): screens keep it free at
// their bottom while the banner is displayed.
inline constexpr float kBannerHeight = 135.0f;

struct AdReport {
    std::string format;
    std::string placement;
    std::string outcome;
    int32_t reward = 0;
};

class AdsManager : public engine::Behaviour {
public:
    virtual ~AdsManager() = default;

    // ---- fields ----
    int32_t rewardHC = 25;
    bool hasTimesTwoBonusReward = false;
    engine::Node* timeTwoIndicationShopOffer = nullptr;
    engine::TextLabel* rewardLeftMenuVideoText = nullptr;
    engine::TextLabel* rewardLeftMenuVideoSpecialOfferShopText = nullptr;
    int32_t additionalRewardRemoteSettings = 0;
    engine::TextLabel* additionalHCText = nullptr;
    bool adRequestFromMenu = false;
    int32_t totalAdsComplete = 0;
    std::string contextOfOffer = "not set";
    engine::OpacityGroup* videoButtonLMCanvas = nullptr;
    static constexpr float alphaVideoButtonLMNA = 0.25f;
    static constexpr float delayBetweenTryingToLoadNewAd = 10.0f;
    bool isRequestingInterstitialDelayed = false;
    bool isRequestingBannerDelayed = false;
    bool isBannerLoaded = false;
    int32_t frequencyAnswerAd = 0;
    int32_t counterFrequencyAnswerAd = 0;
    bool interstitialPostChapter = true;
    bool canOfferRewardWhenRVClosed = false;
    bool isRVOpened = false;
    bool showInterstitialAfterLoading = false;
    float timeElapsedToShowInterstitialAfterLoad = 0.0f;
    static constexpr float timeCapToShowInterstitialAfterLoad = 3.0f;
    float timeSinceLastInterstitialShown = std::numeric_limits<float>::max();
    float minSecondsBetweenInterstitials = 30.0f;
    // A rewarded video was asked for and has not yet closed or failed (it is on screen, or about to be).
    bool isRVShowing = false;
    // An interstitial asked for while the rewarded video was showing, to show once it is gone.
    bool interstitialWaitingForRV = false;
    // The service was last asked to display the banner (not to hide it).
    bool isBannerDisplayed = false;

    // The ad service (set by the scene builder) and its application key (configuration).
    std::shared_ptr<platform::IAdService> adService;
    std::string appKey;

    // ---- operations ----
    // The hub's start-up call.
    virtual void Init() { InitAdsManager(); }
    void InitAdsManager();
    // Shows a rewarded video whose reward is the amount of that hard-currency key (the story's
    // PlayAdFromFlow, the menus' video buttons).
    virtual void ShowRewardedAd(const std::string& specialHCRewardKey);
    // Marks the next video as asked for from the menu (its button calls it right before ShowRewardedAd).
    virtual void SetAdRequestFromMenu();
    void TryToApplySpecialBonusForAdFromMenu();
    void RewardPlayerForAd();
    // Whether a rewarded video can be shown now (the menus dim their video buttons otherwise).
    virtual bool IsRVLoaded() const;
    // The service's answer (IsRVLoaded asks it; stand-ins in tests override it).
    virtual bool IsRewardedVideoAvailable() const;
    void EnableVideoAdLM();
    void DisableVideoAdLM();
    void SetHasTimesTwoBonusReward(bool has);
    void SetLeftMenuRVRewardText();
    void UpdateAdditionalRewardRemoteSettings();
    bool AreInterstitialsOn() const;
    void RequestAdsIFN();
    void LoadInterstitial(bool delay, bool showAfterLoading);
    void ShowInterstitialAd(bool loadToShowIFN);
    void ShowAdChapterReached();
    virtual void AnswerButtonClicked();
    void ShowUnskippableVideoAd();
    bool IsInterstitialReady() const;
    virtual void CheckIfShowOrHideAdBanner();
    void ShowAdBanner();
    virtual void HideAdBanner();
    void LoadBanner(bool delay);
    void OnApplicationPause(bool paused);

    // Every reported ad step (the QA transcript and autoplay listen).
    engine::Event<const AdReport&> onAdReport;

    // ---- service events ----
    void ImpressionSuccessEvent(const platform::ImpressionData* impressionData);
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAvailableEvent();
    void RewardedVideoUnavailableEvent();
    void RewardedVideoAdRewardedEvent();
    void RewardedVideoAdShowFailedEvent(const platform::AdError& error);
    void InterstitialAdReadyEvent();
    void InterstitialAdLoadFailedEvent(const platform::AdError& error);
    void InterstitialAdShowFailedEvent(const platform::AdError& error);
    void InterstitialAdClosedEvent();
    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(const platform::AdError& error);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    // Shows the interstitial held back behind the rewarded video that has just gone.
    void ShowWaitingInterstitial();
    void Report(std::string format, std::string placement, std::string outcome, int32_t reward = 0);
    void Subscribe();
    void Unsubscribe();
    std::vector<std::function<void()>> unsubscribers;
    std::string interstitialPlacement = "not set";
    // The key the current video's reward was read from (labels the balance change).
    std::string rewardKey;
    bool initStarted = false;
};

}  // namespace game
