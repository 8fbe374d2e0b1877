// The advertisement rules on the manual clock, with the scripted ad service: interstitial frequency
// and minimum gap, the load-to-show cap, retries, the banner only during interludes, rewards paid
// once and only after a rewarded video's end, the menu bonus, consent.
#include "game/economy/AdsManager.h"

#include <gtest/gtest.h>

#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "game/chapters/InterludeManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/PrivacyManager.h"
#include "game/shell/GameManager.h"

namespace game {
namespace {

// Replaces the interlude state by a flag, so a test opens or closes an interlude without running
// one.
class TestInterlude : public InterludeManager {
public:
    bool IsInterludeActive() const override { return active; }
    bool active = false;
};

// Starting it does nothing, so no consent flow runs; consent is whatever the flag says, and it is
// given unless a test withdraws it.
class TestPrivacy : public PrivacyManager {
public:
    void StartPrivacyManager() override {}
    bool CanRequestAds() const override { return allowed; }
    bool allowed = true;
};

// A small scene around one AdsManager. The nodes are built under an inactive root so that every
// link and the fake service are in place before activation, when the manager subscribes to its
// service. The fake answers only when a test calls a Finish or Close method or invokes an event,
// and the loop's clock moves only when a test steps it.
struct AdsRig {
    engine::ManualLoop loop;
    GameManager* hub;
    AdsManager* ads;
    HardCurrencyManager* hc;
    AnalyticsManager* analytics;
    TestInterlude* interlude;
    TestPrivacy* privacy;
    std::shared_ptr<platform::FakeAdService> service = std::make_shared<platform::FakeAdService>();
    std::vector<AdReport> reports;

    AdsRig() {
        engine::Node* root = loop.Root()->AddChild("Scene");
        root->SetActive(false);
        hub = root->AddChild("Hub")->AddComponent<GameManager>();
        hub->hasInitServices = true;  // the test starts the manager itself
        hc = hub->hardCurrencyManager = root->AddChild("HC")->AddComponent<HardCurrencyManager>();
        analytics = hub->analyticsManager = root->AddChild("Analytics")->AddComponent<AnalyticsManager>();
        interlude = root->AddChild("Interlude")->AddComponent<TestInterlude>();
        hub->interludeManager = interlude;
        privacy = root->AddChild("Privacy")->AddComponent<TestPrivacy>();
        hub->privacyManager = privacy;
        ads = hub->adsManager = root->AddChild("Ads")->AddComponent<AdsManager>();
        ads->adService = service;
        ads->appKey = "5e1d0c7a";
        // The listener holds this, so a rig has to stay where it was built and must not be copied
        // or moved.
        ads->onAdReport.AddListener([this](const AdReport& r) { reports.push_back(r); });
        root->SetActive(true);
        loop.Step();
    }
    // Gives just the names, in sending order, for checks of which events went out and which did
    // not.
    std::vector<std::string> Events() const {
        std::vector<std::string> names;
        for (const auto& e : analytics->sentEvents) names.push_back(e.name);
        return names;
    }
};

TEST(AdsInterstitials, EveryNthMenuOpeningTriesUntilOneShowsOutsideTheGap) {
    AdsRig rig;
    rig.ads->frequencyAnswerAd = 3;
    rig.service->interstitialReady = true;
    rig.ads->AnswerButtonClicked();
    rig.ads->AnswerButtonClicked();
    EXPECT_EQ(rig.service->interstitialShows, 0) << "openings 1 and 2 show nothing";
    rig.ads->AnswerButtonClicked();
    EXPECT_EQ(rig.service->interstitialShows, 1) << "opening 3 shows a ready interstitial";
    EXPECT_EQ(rig.ads->counterFrequencyAnswerAd, 0);

    // The gap is counted from this close, not from the show.
    rig.service->CloseInterstitial();
    for (int i = 0; i < 3; ++i) rig.ads->AnswerButtonClicked();
    EXPECT_EQ(rig.service->interstitialShows, 1) << "within 30 s of the close nothing shows";
    EXPECT_EQ(rig.ads->counterFrequencyAnswerAd, 3) << "the count keeps going until one shows";
    // Made ready so that only the gap can be the reason why nothing shows.
    rig.service->interstitialReady = true;
    rig.ads->ShowAdChapterReached();
    EXPECT_EQ(rig.service->interstitialShows, 1) << "a chapter reached inside the gap shows none either";
    rig.loop.RunFor(30.5);
    // The count goes from 3 to 4 here, so the rule is "at least 3 since the last show"; a test for
    // multiples of 3 would wait until opening 6.
    rig.ads->AnswerButtonClicked();
    EXPECT_EQ(rig.service->interstitialShows, 2) << "opening 4 after the gap shows";
}

TEST(AdsInterstitials, LoadToShowLapsesAfterThreeSecondsAndLoadFailuresRetryAfterTen) {
    AdsRig rig;
    rig.ads->ShowAdChapterReached();  // none ready: load, then show when ready within 3 s
    rig.loop.Step();
    EXPECT_EQ(rig.service->interstitialLoads, 1);
    // Just past the 3 s limit. The request to show has lapsed by then, but the load itself goes on
    // and its result is kept.
    rig.loop.RunFor(3.2);
    rig.service->FinishInterstitialLoad(true);
    EXPECT_EQ(rig.service->interstitialShows, 0) << "ready after 3.2 s: nothing shows";
    EXPECT_TRUE(rig.ads->IsInterstitialReady()) << "it stays loaded for the next trigger";
    rig.ads->ShowAdChapterReached();
    EXPECT_EQ(rig.service->interstitialShows, 1);

    rig.service->interstitialReady = false;
    rig.ads->ShowAdChapterReached();
    rig.loop.Step();
    rig.loop.RunFor(1.0);
    rig.service->FinishInterstitialLoad(true);
    // The second show comes about a second after the first and is not held back, because no
    // interstitial has been closed yet and the 30 s gap has not begun.
    EXPECT_EQ(rig.service->interstitialShows, 2) << "ready within 3 s: shown at once";

    rig.service->CloseInterstitial();  // preloads the next one
    rig.loop.Step();
    // Taken after the step that starts the preload, so any further load is the retry. The checks
    // at 9.5 s and 10.5 s after the failure enclose the 10 s delay.
    const int loads = rig.service->interstitialLoads;
    rig.service->FinishInterstitialLoad(false);
    rig.loop.RunFor(9.5);
    EXPECT_EQ(rig.service->interstitialLoads, loads) << "no retry before 10 s";
    rig.loop.RunFor(1.0);
    EXPECT_EQ(rig.service->interstitialLoads, loads + 1) << "a retry 10 s after the failure";
}

// Goes through each way to an interstitial: the preload, a direct load, a reached chapter and five
// menu openings. A frequency of 0 means the menu never triggers one, not that every opening does.
// The second of running time lets a delayed load show itself before the counts are read.
TEST(AdsInterstitials, OffWhenBothSettingsAreOff) {
    AdsRig rig;
    rig.ads->interstitialPostChapter = false;
    rig.ads->frequencyAnswerAd = 0;
    rig.ads->RequestAdsIFN();
    rig.ads->LoadInterstitial(false, true);
    rig.ads->ShowAdChapterReached();
    for (int i = 0; i < 5; ++i) rig.ads->AnswerButtonClicked();
    rig.loop.RunFor(1.0);
    EXPECT_EQ(rig.service->interstitialLoads, 0);
    EXPECT_EQ(rig.service->interstitialShows, 0);
    rig.ads->interstitialPostChapter = true;
    rig.ads->RequestAdsIFN();
    rig.loop.Step();
    EXPECT_EQ(rig.service->interstitialLoads, 1) << "with one setting on, the first interstitial is preloaded";
}

TEST(AdsBanner, OnlyWhileTheInterludeIsUpAndALateBannerIsHidden) {
    AdsRig rig;
    rig.ads->CheckIfShowOrHideAdBanner();
    rig.loop.Step();
    EXPECT_EQ(rig.service->bannerLoads, 0) << "no interlude: no banner";
    rig.interlude->active = true;
    rig.ads->CheckIfShowOrHideAdBanner();
    rig.loop.Step();
    EXPECT_EQ(rig.service->bannerLoads, 1) << "the first show loads it";
    // Whether the banner may be seen is decided again when the load finishes, not only when it was
    // asked for. The loaded banner is kept, so the next check displays it without a step or a new
    // load.
    rig.interlude->active = false;  // the interlude closes before the banner arrives
    rig.service->FinishBannerLoad(true);
    EXPECT_FALSE(rig.service->bannerDisplayed) << "a banner loaded after the interlude closed stays hidden";
    rig.interlude->active = true;
    rig.ads->CheckIfShowOrHideAdBanner();
    EXPECT_TRUE(rig.service->bannerDisplayed);
    rig.ads->HideAdBanner();
    EXPECT_FALSE(rig.service->bannerDisplayed);

    // A fresh rig, so its load count starts at 0 and the expected 2 is the first load plus one
    // retry.
    AdsRig failing;
    failing.interlude->active = true;
    failing.ads->ShowAdBanner();
    failing.loop.Step();
    failing.service->FinishBannerLoad(false);
    failing.loop.RunFor(10.2);
    EXPECT_EQ(failing.service->bannerLoads, 2) << "a failed banner load is tried again after 10 s";
}

// The service may report the reward and the close in either order. While the video is open the
// reward is only noted and the close pays it; if the close came first, the reward event pays on
// arrival. Both orders must end with 50, one completed ad and the same three events.
TEST(AdsRewarded, PaidOnceWhetherTheRewardComesBeforeOrAfterTheClose) {
    for (bool rewardedWhileOpen : {true, false}) {
        AdsRig rig;
        rig.service->SetRewardedAvailable(true);
        rig.ads->contextOfOffer = "zodirid ad";
        rig.ads->ShowRewardedAd("EndChapterReward");
        EXPECT_EQ(rig.service->rewardedShows, 1);
        rig.service->onRewardedOpened.Invoke();
        if (rewardedWhileOpen) {
            rig.service->onRewardedRewarded.Invoke();
            EXPECT_EQ(rig.hc->currentHardCurrency, 0) << "open: paid on the close, not before";
            rig.service->onRewardedClosed.Invoke();
        } else {
            rig.service->onRewardedClosed.Invoke();
            rig.service->onRewardedRewarded.Invoke();
        }
        rig.service->onRewardedClosed.Invoke();  // a stray second close pays nothing more
        EXPECT_EQ(rig.hc->currentHardCurrency, 50) << "EndChapterReward, once";
        EXPECT_EQ(rig.ads->totalAdsComplete, 1);
        EXPECT_EQ(rig.Events(), (std::vector<std::string>{"ad_start", "ad_complete", "hc_earned"}));
        const auto& earned = rig.analytics->sentEvents.back().parameters;
        // The offer's own text goes into name, while context_of_offer carries the fixed word "ad".
        EXPECT_EQ(earned, (AnalyticsParameters{{"context_of_offer", std::string("ad")},
                                               {"name", std::string("zodirid ad")},
                                               {"amount", int32_t{50}}}));
    }
}

TEST(AdsRewarded, ClosedEarlyOrFailedPaysNothing) {
    AdsRig rig;
    rig.service->SetRewardedAvailable(true);
    rig.ads->ShowRewardedAd("EndChapterReward");
    rig.service->onRewardedOpened.Invoke();
    rig.service->onRewardedClosed.Invoke();
    // A failure reported after the close must not bring back a payment either.
    rig.service->onRewardedShowFailed.Invoke({520, "broken"});
    EXPECT_EQ(rig.hc->currentHardCurrency, 0);
    EXPECT_EQ(rig.ads->totalAdsComplete, 0);

    // The first video is over by now, so this request is passed on to the service instead of being
    // dropped as a second one. The single ad_start in the list belongs to the first video.
    rig.service->SetRewardedAvailable(false);
    rig.ads->ShowRewardedAd("EndChapterReward");
    EXPECT_EQ(rig.service->rewardedShows, 2) << "the service is asked anyway and answers with its failure";
    EXPECT_EQ(rig.Events(), (std::vector<std::string>{"ad_start"})) << "no ad_start without a video";
    EXPECT_EQ(rig.reports.back().outcome, "unavailable");
}

TEST(AdsRewarded, MenuVideosGetTheBonusAndTheExtraStoryVideosDoNot) {
    const struct {
        bool fromMenu;
        bool timesTwo;
        int extra;
        int paid;
    } cases[] = {{true, false, 10, 35}, {true, true, 10, 60}, {true, false, 0, 25}, {false, true, 10, 25}};
    // LeftMenuRVAdReward is worth 25. From the menu the extra is added: 25 + 10 = 35. The
    // times-two bonus doubles the base only: 2 * 25 + 10 = 60, not 70. Outside the menu neither
    // applies, so the last case stays at 25.
    for (const auto& c : cases) {
        AdsRig rig;
        rig.service->SetRewardedAvailable(true);
        rig.ads->additionalRewardRemoteSettings = c.extra;
        rig.ads->SetHasTimesTwoBonusReward(c.timesTwo);
        if (c.fromMenu) rig.ads->SetAdRequestFromMenu();
        rig.ads->ShowRewardedAd("LeftMenuRVAdReward");
        // The flag serves one request. The reward event comes after it was cleared and still pays
        // the bonus, so the menu origin has to be taken over at the show.
        EXPECT_FALSE(rig.ads->adRequestFromMenu) << "cleared by the show";
        rig.service->onRewardedRewarded.Invoke();  // not open: pays at once
        EXPECT_EQ(rig.hc->currentHardCurrency, c.paid)
            << "menu " << c.fromMenu << " x2 " << c.timesTwo << " extra " << c.extra;
    }
}

// The chapter-end video offer: the player watches a story video and the interlude that follows asks
// for its interstitial while the video is still on screen (at once, or after the video opened).
TEST(AdsTogether, AnInterstitialAskedForDuringARewardedVideoShowsAfterItsCloseAndTheVideoPaysOnce) {
    for (bool afterOpened : {false, true}) {
        SCOPED_TRACE(afterOpened ? "asked after the video opened" : "asked in the frame the video was asked for");
        AdsRig rig;
        auto house = std::make_shared<platform::HouseAdService>();
        // Switching the node off and on moves the manager's subscriptions from the fake to the
        // house service; setting adService alone would leave it listening to the old one.
        rig.ads->GetNode()->SetActive(false);  // subscribed again to the house service
        rig.ads->adService = house;
        rig.ads->GetNode()->SetActive(true);
        house->Init("5e1d0c7a");
        rig.ads->RequestAdsIFN();
        // Gives the loads time to finish. Without a ready interstitial the request below would go
        // through load-to-show, and its 3 s limit would lapse during the video.
        rig.loop.RunFor(1.5);
        ASSERT_TRUE(house->IsRewardedVideoAvailable());
        ASSERT_TRUE(house->IsInterstitialReady());

        rig.ads->contextOfOffer = "zodirid ad";
        rig.ads->ShowRewardedAd("EndChapterReward");
        // Covers both sides of the opened event: the video has to block an interstitial from the
        // moment it is asked for, not just once the service reports it open.
        if (afterOpened) rig.loop.RunFor(1.0);
        rig.ads->ShowAdChapterReached();
        rig.loop.RunFor(16.0);  // the video runs to its end
        ASSERT_TRUE(house->Shown());
        EXPECT_EQ(house->Shown()->format, platform::AdFormat::RewardedVideo) << "the video is not interrupted";
        EXPECT_EQ(rig.hc->currentHardCurrency, 0) << "paid on the close";
        ASSERT_TRUE(house->CloseShownAd());
        rig.loop.Step();
        EXPECT_EQ(rig.hc->currentHardCurrency, 50);
        ASSERT_TRUE(house->Shown()) << "the interstitial follows the video";
        EXPECT_EQ(house->Shown()->format, platform::AdFormat::Interstitial);
        rig.loop.RunFor(5.5);
        ASSERT_TRUE(house->CloseShownAd());
        // Time for a late second payment to surface before the balance is read again.
        rig.loop.RunFor(2.0);
        EXPECT_EQ(rig.hc->currentHardCurrency, 50) << "paid once";
        EXPECT_EQ(rig.ads->totalAdsComplete, 1);
        std::vector<std::string> steps;
        for (const AdReport& r : rig.reports) steps.push_back(r.format + " " + r.outcome);
        // The order carries the proof: the interstitial is reported waiting before the reward, and
        // shown only after it. It waits once and is never reported as failed.
        EXPECT_EQ(steps, (std::vector<std::string>{"rewarded shown", "interstitial waiting", "rewarded rewarded",
                                                   "interstitial shown", "interstitial closed"}))
            << "nothing failed, nothing reported shown that was not";
    }

    // A video that fails to show lets the waiting interstitial through and pays nothing.
    AdsRig rig;
    // The scripted service is used here because the failure is raised by hand. Two requests during
    // the video leave one waiting interstitial, so the wait is a yes or no and not a queue, and a
    // failed show releases it just as a close does.
    rig.service->SetRewardedAvailable(true);
    rig.service->interstitialReady = true;
    rig.ads->ShowRewardedAd("EndChapterReward");
    rig.ads->ShowAdChapterReached();
    rig.ads->ShowAdChapterReached();
    EXPECT_EQ(rig.service->interstitialShows, 0);
    rig.service->onRewardedShowFailed.Invoke({520, "broken"});
    EXPECT_EQ(rig.service->interstitialShows, 1) << "one interstitial, however often it was asked for";
    EXPECT_EQ(rig.hc->currentHardCurrency, 0);
}

TEST(AdsTogether, ASecondVideoAskedForWhileOneIsOnScreenIsDroppedAndTheFirstPaysItsOwnAmount) {
    // The first pass asks for the second video before the opened event, the other after it: a
    // video counts as on screen from its request.
    for (bool opened : {false, true}) {
        AdsRig rig;
        rig.service->SetRewardedAvailable(true);
        rig.ads->ShowRewardedAd("EndChapterReward");  // 50
        if (opened) rig.service->onRewardedOpened.Invoke();
        rig.ads->SetAdRequestFromMenu();
        rig.ads->ShowRewardedAd("LeftMenuRVAdReward");  // 25
        EXPECT_EQ(rig.service->rewardedShows, 1) << "the service is not asked again";
        EXPECT_EQ(rig.reports.back().outcome, "dropped");
        // A dropped request must clear the menu flag as well, or the next video would be paid a
        // menu bonus it was not asked with.
        EXPECT_FALSE(rig.ads->adRequestFromMenu);
        // In the second pass this is a repeated opened event, which must change nothing. The 50
        // also shows that the dropped request did not overwrite the pending amount with 25.
        rig.service->onRewardedOpened.Invoke();
        rig.service->onRewardedRewarded.Invoke();
        rig.service->onRewardedClosed.Invoke();
        EXPECT_EQ(rig.hc->currentHardCurrency, 50) << "the video on screen pays its own amount, once";
        rig.ads->ShowRewardedAd("LeftMenuRVAdReward");
        EXPECT_EQ(rig.service->rewardedShows, 2) << "after the close a new video may be asked for";
    }
}

TEST(AdsStart, WaitsForConsentThenStartsTheServiceAndLogsImpressions) {
    AdsRig rig;
    rig.privacy->allowed = false;
    rig.ads->InitAdsManager();
    rig.loop.RunFor(2.0);
    EXPECT_FALSE(rig.service->initialised) << "nothing before consent";
    rig.privacy->allowed = true;
    // Consent is checked repeatedly rather than once: 0.6 s after it is given the service has been
    // started, without another call to InitAdsManager.
    rig.loop.RunFor(0.6);
    EXPECT_TRUE(rig.service->initialised);
    EXPECT_EQ(rig.service->appKey, "5e1d0c7a");
    EXPECT_EQ(rig.service->interstitialLoads + rig.service->bannerLoads, 0) << "no load at start";

    auto cloud = std::make_shared<platform::MemoryAnalyticsSink>();
    // Attached only now, so the sink holds nothing from the start-up and the impression must be
    // its sole record.
    rig.analytics->cloudSink = cloud;
    engine::LogCapture log;
    // The revenue is absent, and it is sent as a value of 0.0 rather than left out.
    const platform::ImpressionData data{"house", "rewarded_video", "ads/house_rewarded", std::nullopt};
    rig.service->onImpressionDataReady.Invoke(&data);
    ASSERT_EQ(cloud->records.size(), 1u);
    EXPECT_EQ(cloud->records[0].name, "ad_impression");
    EXPECT_EQ(cloud->records[0].params,
              (platform::AnalyticsParams{{"ad_platform", std::string("ironSource")}, {"ad_source", std::string("house")},
                                         {"ad_unit_name", std::string("rewarded_video")},
                                         {"ad_format", std::string("ads/house_rewarded")},
                                         {"currency", std::string("USD")}, {"value", 0.0}}))
        << "six parameters, no global ones, zero revenue";
    // The event passes a pointer that may be null; the handler has to log it with empty data and
    // send no second record.
    rig.service->onImpressionDataReady.Invoke(nullptr);
    EXPECT_EQ(cloud->records.size(), 1u) << "no data: logged only";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "IronSource ImpressionSuccessEvent impressionData = "));
}

}  // namespace
}  // namespace game
