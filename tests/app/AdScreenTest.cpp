// The house ads' panels over the running game: the banner strip makes way for a full-screen ad (the
// rewarded video's reward line is not hidden under it) and comes back once the ad is closed.
#include "ScenarioHarness.h"

#include "app/scene/HouseAdScreen.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

TEST(AdScreen, TheBannerMakesWayForAFullScreenAdAndComesBackAfter) {
    Scenario s(
        "Thread", [](nlohmann::json& c) { c["beginning"]["package"] = "Screen"; }, true,
        [](app::SessionSettings& settings) { settings.withVisuals = true; });
    app::HouseAdView* view = s.Scene().houseAds;
    ASSERT_NE(view, nullptr) << "the house ads have their panels";
    platform::HouseAdService& ads = *view->service;
    ASSERT_TRUE(s.RunUntil([&] { return ads.IsRewardedVideoAvailable(); }, 20)) << "a video loads";
    ads.LoadBanner();
    ASSERT_TRUE(s.RunUntil([&] {
        ads.DisplayBanner();
        return view->banner->ActiveSelf();
    }, 20)) << "the banner shows";

    ads.ShowRewardedVideo();
    ASSERT_TRUE(s.RunUntil([&] { return view->fullScreen->ActiveSelf(); }, 5)) << "the video shows";
    EXPECT_FALSE(view->banner->ActiveSelf()) << "no banner over the video";
    EXPECT_TRUE(view->rewardLine->GetNode()->ActiveInHierarchy()) << "the reward line is on screen";

    ASSERT_TRUE(s.RunUntil([&] { return ads.Shown() && ads.Shown()->canClose; }, 60));
    ASSERT_TRUE(ads.CloseShownAd());
    s.RunFor(0.5);
    EXPECT_FALSE(view->fullScreen->ActiveSelf());
    EXPECT_TRUE(view->banner->ActiveSelf()) << "the banner is back";
}

}  // namespace
}  // namespace apptest
