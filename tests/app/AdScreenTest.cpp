// The house ads' panels and the shop's video offers over the running game: the banner strip makes
// way for a full-screen ad (the rewarded video's reward line is not hidden under it) and comes back
// once the ad is closed; the shop's special-offer video is on sale only while the remote settings run
// the offer.
#include "ScenarioHarness.h"

#include "app/scene/HouseAdScreen.h"
#include "engine/ui/TextLabel.h"
#include "game/ui/PanelTweener.h"

#include <fstream>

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


TEST(ShopScreen, TheSpecialOfferVideoIsOnSaleOnlyWhileTheRemoteSettingsRunTheOffer) {
    for (const bool running : {false, true}) {
        const std::string remote = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/remote_special_offer.json";
        std::ofstream(remote) << nlohmann::json{{"specialOffer1Active", running}}.dump();
        Scenario s(
            "Thread", [](nlohmann::json& c) { c["beginning"]["package"] = "Screen"; }, true,
            [&](app::SessionSettings& settings) { settings.remoteConfigFile = remote; });
        s.RunFor(5);  // the remote settings are activated shortly after the start
        engine::Node* shop = s.Hub().shopScreen->GetNode();
        engine::Node* special = FindNamed(shop, "SpecialVideo");
        ASSERT_NE(special, nullptr);
        EXPECT_EQ(special->ActiveSelf(), running) << "the special offer's video, offer running: " << running;
        ASSERT_NE(FindNamed(shop, "Video"), nullptr);
        EXPECT_TRUE(FindNamed(shop, "Video")->ActiveSelf()) << "the everyday video is always on sale";
    }
}

}  // namespace
}  // namespace apptest
