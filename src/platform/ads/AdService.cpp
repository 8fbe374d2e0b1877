// The house ad service (see AdService.h): loads are timers, shows are panels the app draws.
#include "platform/ads/AdService.h"

#include <fmt/format.h>

#include <algorithm>

namespace platform {

// The doubled braces are fmt's escape for literal ones; a missing revenue prints as none, which
// keeps it apart from a known zero.
std::string ImpressionData::ToString() const {
    return fmt::format("{{adNetwork='{0}', adUnit='{1}', instanceName='{2}', revenue={3}}}", adNetwork, adUnit,
                       instanceName, revenue ? fmt::format("{0}", *revenue) : std::string("none"));
}

namespace {
constexpr int kNoFill = 509;
constexpr int kNotReady = 1023;
constexpr int kNotInitialised = 508;
}  // namespace

HouseAdService::HouseAdService(HouseAdOptions o) : options(std::move(o)) {}

// Queues an action for a later Tick and never runs it here. Even a delay of 0 waits for the next
// Tick, so callers get their result events after their own call has returned. Negative delays
// count as 0.
void HouseAdService::After(float seconds, std::function<void()> action) {
    timers.push_back({clock + std::max(0.0f, seconds), std::move(action)});
}

void HouseAdService::Changed() {
    if (onPresentationChanged) onPresentationChanged();
}

// Takes the pictures in turn: with two entries the index runs 0, 1, 2 and picks the first, the
// second, then the first again. An empty list gives an empty name and leaves the index alone.
std::string HouseAdService::Next(const std::vector<std::string>& list, size_t& index) const {
    if (list.empty()) return {};
    return list[index++ % list.size()];
}

// Only the rewarded video loads by itself from here; interstitials and banners wait for their Load
// calls. The key is ignored, and a repeated call does nothing.
void HouseAdService::Init(const std::string&) {
    if (initialised) return;
    initialised = true;
    rewardedLoading = true;
    After(options.loadSeconds, [this] {
        rewardedLoading = false;
        // Set before the event, so that a listener may call ShowRewardedVideo from its handler.
        rewardedReady = true;
        onRewardedAvailable.Invoke();
    });
}

void HouseAdService::ValidateIntegration() {}

void HouseAdService::ShowRewardedVideo() {
    // One full-screen ad at a time: a ready video is also refused while an interstitial is up, and
    // stays ready for a later call.
    if (!rewardedReady || shown) {
        const AdError error = !initialised ? AdError{kNotInitialised, "Ad service not initialised"}
                                           : AdError{kNotReady, "No rewarded video ready"};
        After(0.0f, [this, error] { onRewardedShowFailed.Invoke(error); });
        return;
    }
    rewardedReady = false;
    // Cleared for each showing, because Tick pays the reward only while this is false.
    rewardEarned = false;
    shown = Showing{AdFormat::RewardedVideo, Next(options.rewardedCreatives, rewardedIndex), options.rewardedSeconds,
                    false};
    // Copied because the ad may already be closed, and `shown` empty, when the timer runs.
    const std::string creative = shown->creative;
    Changed();
    After(0.0f, [this, creative] {
        onRewardedOpened.Invoke();
        onRewardedUnavailable.Invoke();
        const ImpressionData data{"house", "rewarded_video", creative, 0.0};
        onImpressionDataReady.Invoke(&data);
    });
}

// Calls made while a load is running or an ad is waiting are ignored, so one load at most is
// pending.
void HouseAdService::LoadInterstitial() {
    if (interstitialLoading || interstitialReady) return;
    if (!initialised) {
        After(0.0f, [this] { onInterstitialLoadFailed.Invoke({kNotInitialised, "Ad service not initialised"}); });
        return;
    }
    interstitialLoading = true;
    After(options.loadSeconds, [this] {
        interstitialLoading = false;
        interstitialReady = true;
        onInterstitialReady.Invoke();
    });
}

void HouseAdService::ShowInterstitial() {
    if (!interstitialReady || shown) {
        const AdError error = shown ? AdError{kNotReady, "Another ad is on screen"}
                                    : AdError{kNotReady, "No interstitial ready"};
        After(0.0f, [this, error] { onInterstitialShowFailed.Invoke(error); });
        return;
    }
    // Uses up the loaded ad. Unlike the rewarded video, nothing reloads it on close: the caller
    // must call LoadInterstitial again.
    interstitialReady = false;
    // With a delay of 0 or less the close is allowed from the start, and Tick then skips the
    // countdown.
    shown = Showing{AdFormat::Interstitial, Next(options.interstitialCreatives, interstitialIndex),
                    options.interstitialCloseDelay, options.interstitialCloseDelay <= 0.0f};
    const std::string creative = shown->creative;
    Changed();
    After(0.0f, [this, creative] {
        const ImpressionData data{"house", "interstitial", creative, 0.0};
        onImpressionDataReady.Invoke(&data);
    });
}

void HouseAdService::LoadBanner() {
    if (bannerLoading || bannerLoaded) return;
    if (!initialised) {
        After(0.0f, [this] { onBannerLoadFailed.Invoke({kNotInitialised, "Ad service not initialised"}); });
        return;
    }
    bannerLoading = true;
    After(options.loadSeconds, [this] {
        bannerLoading = false;
        // The picture is chosen once per load, so hiding and displaying the banner again shows the
        // same one.
        bannerCreative = Next(options.bannerCreatives, bannerIndex);
        if (bannerCreative.empty()) {
            onBannerLoadFailed.Invoke({kNoFill, "No banner picture"});
            return;
        }
        bannerLoaded = true;
        onBannerLoaded.Invoke();
    });
}

// Each change from hidden to visible counts as one impression, reported inside this call and not
// through a timer.
void HouseAdService::DisplayBanner() {
    if (!bannerLoaded || bannerVisible) return;
    bannerVisible = true;
    bannerShown = bannerCreative;
    Changed();
    const ImpressionData data{"house", "banner", bannerCreative, 0.0};
    onImpressionDataReady.Invoke(&data);
}

void HouseAdService::HideBanner() {
    if (!bannerVisible) return;
    bannerVisible = false;
    bannerShown.clear();
    Changed();
}

bool HouseAdService::CloseShownAd() {
    if (!shown) return false;
    if (shown->format == AdFormat::Interstitial) {
        if (!shown->canClose) return false;
        // Cleared before the callbacks, so that a listener sees a free screen and can show the
        // next ad at once.
        shown.reset();
        Changed();
        onInterstitialClosed.Invoke();
        return true;
    }
    // A rewarded video: closed early it pays nothing (the rewarded event never came).
    shown.reset();
    Changed();
    onRewardedClosed.Invoke();
    rewardedLoading = true;
    After(options.loadSeconds, [this] {
        rewardedLoading = false;
        rewardedReady = true;
        onRewardedAvailable.Invoke();
    });
    return true;
}

// Runs the countdown first and the due timers after it. A pause stops only the countdown; the
// clock goes on, so loads still finish.
void HouseAdService::Tick(float realSeconds) {
    if (realSeconds > 0.0f) clock += realSeconds;
    if (shown && !shown->canClose && !isPaused) {
        // Stops at zero: 5 s left with ticks of 2 s gives 3, 1, then 0, which allows the close.
        shown->remaining = std::max(0.0f, shown->remaining - std::max(0.0f, realSeconds));
        if (shown->remaining <= 0.0f) {
            shown->canClose = true;
            if (shown->format == AdFormat::RewardedVideo && !rewardEarned) {
                rewardEarned = true;
                onRewardedRewarded.Invoke();
            }
        }
        Changed();
    }
    // Timers due now, in the order they were set; actions may set new ones.
    std::vector<Timer> due;
    // Due timers are moved out before any runs, because an action may call After and so change
    // `timers` during the walk. What it adds waits for the next Tick, even with no delay.
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->due <= clock) {
            due.push_back(std::move(*it));
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& t : due) t.action();
}

}  // namespace platform
