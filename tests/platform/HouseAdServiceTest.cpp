// The house ad service's own timing: a rewarded video earns its reward only at the end of its
// countdown (closed early it pays nothing), an interstitial's close appears after its delay, loads
// complete after the load time, and every event fires from Tick, on the main loop.
#include "platform/ads/AdService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests run the ad service on simulated time: Advance feeds it small Ticks, and Recorder
// writes down each event as text in the order it arrives. Comparing the whole list checks the
// order and also that nothing extra fired, such as a reward after an early close. The listeners
// capture the Recorder's address, so it must stay where it was built while the service can still
// fire events.
struct Recorder {
    std::vector<std::string> events;
    explicit Recorder(platform::IAdService& s) {
        s.onRewardedAvailable.AddListener([this] { events.push_back("available"); });
        s.onRewardedUnavailable.AddListener([this] { events.push_back("unavailable"); });
        s.onRewardedOpened.AddListener([this] { events.push_back("opened"); });
        s.onRewardedRewarded.AddListener([this] { events.push_back("rewarded"); });
        s.onRewardedClosed.AddListener([this] { events.push_back("closed"); });
        s.onRewardedShowFailed.AddListener([this](platform::AdError) { events.push_back("show failed"); });
        s.onInterstitialReady.AddListener([this] { events.push_back("interstitial ready"); });
        s.onInterstitialClosed.AddListener([this] { events.push_back("interstitial closed"); });
        s.onImpressionDataReady.AddListener([this](const platform::ImpressionData* d) {
            events.push_back(d && d->revenue == 0.0 ? "impression" : "impression with revenue");
        });
    }
};

// Time goes up in whole steps of 0.1 s, so 0.25 gives three ticks, or 0.3 s. Callers ask for
// slightly more than the limit they test, because sums of 0.1f are not exact.
void Advance(platform::HouseAdService& s, float seconds) {
    for (float t = 0; t < seconds; t += 0.1f) s.Tick(0.1f);
}

TEST(HouseAds, ARewardedVideoPaysOnlyAfterItsCountdownAndNothingWhenClosedEarly) {
    platform::HouseAdOptions o;
    o.rewardedSeconds = 5.0f;
    o.loadSeconds = 1.0f;
    platform::HouseAdService s(o);
    Recorder r(s);
    s.ShowRewardedVideo();
    Advance(s, 0.2f);
    EXPECT_EQ(r.events, (std::vector<std::string>{"show failed"})) << "nothing before the service starts";

    r.events.clear();
    s.Init("5e1d0c7a");
    EXPECT_FALSE(s.IsRewardedVideoAvailable()) << "a load takes its time";
    Advance(s, 1.1f);
    ASSERT_TRUE(s.IsRewardedVideoAvailable());
    s.ShowRewardedVideo();
    Advance(s, 2.0f);
    ASSERT_TRUE(s.Shown().has_value());
    EXPECT_FALSE(s.Shown()->canClose);
    EXPECT_TRUE(s.CloseShownAd()) << "the player may leave early";
    // No Tick runs between CloseShownAd and this comparison, so "closed" must be recorded by the
    // time that call returns.
    EXPECT_EQ(r.events, (std::vector<std::string>{"available", "opened", "unavailable", "impression", "closed"}))
        << "closed early: no reward event";

    r.events.clear();
    // The earlier video was used up by showing it, so the full load time of 1 s has to pass again.
    Advance(s, 1.1f);  // the next video loads
    s.ShowRewardedVideo();
    Advance(s, 5.2f);
    EXPECT_TRUE(s.Shown()->canClose);
    EXPECT_TRUE(s.CloseShownAd());
    EXPECT_EQ(r.events, (std::vector<std::string>{"available", "opened", "unavailable", "impression", "rewarded", "closed"}));
}

TEST(HouseAds, AnInterstitialClosesOnlyAfterItsDelay) {
    platform::HouseAdOptions o;
    o.interstitialCloseDelay = 3.0f;
    platform::HouseAdService s(o);
    Recorder r(s);
    s.Init("key");
    s.LoadInterstitial();
    Advance(s, 1.1f);
    ASSERT_TRUE(s.IsInterstitialReady());
    s.ShowInterstitial();
    Advance(s, 1.0f);
    EXPECT_FALSE(s.CloseShownAd()) << "no close before the delay";
    // With the 1.0 s above this makes 3.1 s, just past the delay of 3.
    Advance(s, 2.1f);
    EXPECT_TRUE(s.CloseShownAd());
    EXPECT_FALSE(s.Shown().has_value());
    EXPECT_EQ(r.events.back(), "interstitial closed");
}

}  // namespace
