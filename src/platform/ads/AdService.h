// Advertisements: the ad service the game's advertisement manager drives, in three formats
// (rewarded video, interstitial, banner).
//
// `IAdService` loads, shows and reports; every decision (when, how much, retries) is the game's.
// Its events fire on the main loop, from the service's `Tick`, like a real SDK's callbacks:
// rewarded opened / closed / available / unavailable / rewarded / show failed; interstitial ready /
// load failed / show failed / closed; banner loaded / load failed; impression data.
//
// Two implementations:
//   HouseAdService  our own promotion of the sibling titles and of the game (pictures drawn by the
//                   art scripts): a rewarded video is a full-screen panel with a countdown of a
//                   configured length whose close grants the reward only after the end, an
//                   interstitial's close appears after a short delay, a banner sits at the bottom.
//                   It is logic only: the app draws `Showing()` and wires the close button to
//                   `CloseShownAd`. Impressions carry zero revenue.
//   FakeAdService   for tests: each step waits for the test, which can make it succeed or fail.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"

namespace platform {

struct AdError {
    int code = 0;
    std::string description;
};

struct ImpressionData {
    std::string adNetwork;
    std::string adUnit;
    std::string instanceName;
    std::optional<double> revenue;
    std::string ToString() const;
};

enum class AdFormat { RewardedVideo, Interstitial, Banner };

class IAdService {
public:
    virtual ~IAdService() = default;

    virtual void Init(const std::string& appKey) = 0;
    virtual void ValidateIntegration() = 0;
    virtual std::string Version() const = 0;
    virtual void OnApplicationPause(bool paused) = 0;

    virtual bool IsRewardedVideoAvailable() const = 0;
    virtual void ShowRewardedVideo() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void LoadInterstitial() = 0;
    virtual void ShowInterstitial() = 0;
    // A banner of adaptive size at the bottom of the screen.
    virtual void LoadBanner() = 0;
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;

    // Advances the service's own timers by `realSeconds` and fires what became due. Each frame.
    virtual void Tick(float realSeconds) { (void)realSeconds; }

    engine::Event<const ImpressionData*> onImpressionDataReady;
    engine::Event<> onRewardedOpened, onRewardedClosed, onRewardedAvailable, onRewardedUnavailable, onRewardedRewarded;
    engine::Event<AdError> onRewardedShowFailed;
    engine::Event<> onInterstitialReady;
    engine::Event<AdError> onInterstitialLoadFailed, onInterstitialShowFailed;
    engine::Event<> onInterstitialClosed;
    engine::Event<> onBannerLoaded;
    engine::Event<AdError> onBannerLoadFailed;
};

struct HouseAdOptions {
    // Length of a rewarded video's countdown.
    float rewardedSeconds = 15.0f;
    // Delay before an interstitial's close appears.
    float interstitialCloseDelay = 5.0f;
    // Time a load takes (pictures are local; a short wait keeps the flow like a network's).
    float loadSeconds = 1.0f;
    // The pictures the panels show, by format, taken in turn (sprite names).
    std::vector<std::string> rewardedCreatives = {"ads/house_rewarded"};
    std::vector<std::string> interstitialCreatives = {"ads/house_interstitial"};
    std::vector<std::string> bannerCreatives = {"ads/house_banner"};
};

class HouseAdService final : public IAdService {
public:
    // What is on screen now.
    struct Showing {
        AdFormat format = AdFormat::RewardedVideo;
        std::string creative;
        // Seconds until the reward is earned (rewarded) or the close appears (interstitial).
        float remaining = 0.0f;
        // The close may be pressed; for a rewarded video the reward was earned when it is.
        bool canClose = false;
    };

    explicit HouseAdService(HouseAdOptions options = {});

    void Init(const std::string& appKey) override;
    void ValidateIntegration() override;
    std::string Version() const override { return "house-ads 1.0"; }
    void OnApplicationPause(bool paused) override { isPaused = paused; }

    bool IsRewardedVideoAvailable() const override { return rewardedReady; }
    void ShowRewardedVideo() override;
    bool IsInterstitialReady() const override { return interstitialReady; }
    void LoadInterstitial() override;
    void ShowInterstitial() override;
    void LoadBanner() override;
    void DisplayBanner() override;
    void HideBanner() override;
    void Tick(float realSeconds) override;

    // The full-screen ad on screen (none when nothing is shown).
    const std::optional<Showing>& Shown() const { return shown; }
    // The banner picture while the banner is displayed (empty otherwise).
    const std::string& BannerShown() const { return bannerShown; }
    // The close button: a rewarded video closed before its end pays nothing; an interstitial's close
    // works only once it has appeared. False when there is nothing to close (or not yet).
    bool CloseShownAd();
    // Any change of what is shown (for the panels to redraw).
    std::function<void()> onPresentationChanged;

private:
    struct Timer {
        float due;
        std::function<void()> action;
    };
    void After(float seconds, std::function<void()> action);
    void Changed();
    std::string Next(const std::vector<std::string>& list, size_t& index) const;
    HouseAdOptions options;
    bool initialised = false;
    bool isPaused = false;
    bool rewardedReady = false;
    bool rewardedLoading = false;
    bool interstitialReady = false;
    bool interstitialLoading = false;
    bool bannerLoaded = false;
    bool bannerLoading = false;
    bool bannerVisible = false;
    bool rewardEarned = false;
    std::optional<Showing> shown;
    std::string bannerShown;
    std::string bannerCreative;
    size_t rewardedIndex = 0, interstitialIndex = 0, bannerIndex = 0;
    float clock = 0.0f;
    std::vector<Timer> timers;
};

// The scripted service: every load and show waits until the test finishes it.
class FakeAdService final : public IAdService {
public:
    void Init(const std::string& key) override { appKey = key; initialised = true; }
    void ValidateIntegration() override { validated = true; }
    std::string Version() const override { return "fake 0"; }
    void OnApplicationPause(bool paused) override { pauseStates.push_back(paused); }

    bool IsRewardedVideoAvailable() const override { return rewardedAvailable; }
    void ShowRewardedVideo() override { ++rewardedShows; }
    bool IsInterstitialReady() const override { return interstitialReady; }
    void LoadInterstitial() override { ++interstitialLoads; }
    void ShowInterstitial() override { ++interstitialShows; }
    void LoadBanner() override { ++bannerLoads; }
    void DisplayBanner() override { bannerDisplayed = true; ++bannerDisplays; }
    void HideBanner() override { bannerDisplayed = false; ++bannerHides; }

    // ---- the test's side ----
    void SetRewardedAvailable(bool available) {
        rewardedAvailable = available;
        if (available) onRewardedAvailable.Invoke(); else onRewardedUnavailable.Invoke();
    }
    void FinishInterstitialLoad(bool ok) {
        interstitialReady = ok;
        if (ok) onInterstitialReady.Invoke(); else onInterstitialLoadFailed.Invoke({509, "no fill"});
    }
    void CloseInterstitial() { interstitialReady = false; onInterstitialClosed.Invoke(); }
    void FailInterstitialShow() { onInterstitialShowFailed.Invoke({520, "show failed"}); }
    void FinishBannerLoad(bool ok) {
        if (ok) onBannerLoaded.Invoke(); else onBannerLoadFailed.Invoke({606, "no banner"});
    }

    std::string appKey;
    bool initialised = false, validated = false;
    bool rewardedAvailable = false, interstitialReady = false, bannerDisplayed = false;
    int rewardedShows = 0, interstitialLoads = 0, interstitialShows = 0;
    int bannerLoads = 0, bannerDisplays = 0, bannerHides = 0;
    std::vector<bool> pauseStates;
};

}  // namespace platform
