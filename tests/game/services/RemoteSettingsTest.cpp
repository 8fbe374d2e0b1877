// Remote settings pushed into their users: getters answer defaults until an activation, then the
// remote values, with bad values keeping their defaults; the price table is overridden (never
// grown), the ads get their frequencies, the special offer and the switchable images follow.
#include "game/services/RemoteSettingsManager.h"

#include <gtest/gtest.h>

#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/chapters/InterludeManager.h"
#include "game/economy/AdsManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/FirebaseManager.h"
#include "game/shell/GameManager.h"

namespace game {
namespace {

// Holds a document; fetches finish when the test says so.
class ScriptedRemoteConfig : public platform::IRemoteConfig {
public:
    // Ignores the timeout and only stores the callback, so a fetch stays open until FinishFetch is
    // called. A second fetch before that replaces the first callback.
    void FetchAsync(double, std::function<void(platform::RemoteTaskState)> done) override {
        ++fetches;
        pendingFetch = std::move(done);
    }
    // Copies the held document into the active one and reports back before returning. Until this
    // runs, changes to held are invisible to AllKeys and GetValue.
    void ActivateAsync(std::function<void()> done) override {
        active = held;
        done();
    }
    std::vector<std::string> AllKeys() const override {
        std::vector<std::string> keys;
        for (const auto& [k, v] : active.items()) keys.push_back(k);
        return keys;
    }
    // A missing key gives an empty optional, which callers can tell apart from a key that holds a
    // JSON null.
    std::optional<nlohmann::json> GetValue(const std::string& key) const override {
        if (!active.contains(key)) return std::nullopt;
        return active[key];
    }
    platform::RemoteConfigInfo Info() const override { return info; }

    void FinishFetch(platform::RemoteTaskState state) {
        // The callback is moved out and the member cleared before the call, so a callback that
        // starts another fetch keeps its new pendingFetch. With no fetch open this does nothing.
        auto done = std::move(pendingFetch);
        pendingFetch = nullptr;
        if (done) done(state);
    }
    // What the service would deliver; it becomes readable only when activation copies it into
    // active.
    nlohmann::json held = nlohmann::json::object();
    nlohmann::json active = nlohmann::json::object();
    platform::RemoteConfigInfo info;
    std::function<void(platform::RemoteTaskState)> pendingFetch;
    int fetches = 0;
};

// Replaces the label refresh with a counter, so a test can check how often the remote settings ask
// for it without building any labels.
class CountingInterlude : public InterludeManager {
public:
    void UpdatePriceLabels() override { ++priceUpdates; }
    int priceUpdates = 0;
};

// Wires the remote settings manager to the objects it pushes values into: prices, ads, special
// offer, interlude and a switchable picture. The service and the ad service are shared with the
// rig, so tests can script the one and count requests on the other.
struct RemoteRig {
    engine::ManualLoop loop;
    GameManager* hub;
    HardCurrencyManager* hc;
    AdsManager* ads;
    RemoteSettingsManager* remote;
    CountingInterlude* interlude;
    FirebaseManager* backend;
    std::shared_ptr<ScriptedRemoteConfig> service = std::make_shared<ScriptedRemoteConfig>();
    std::shared_ptr<platform::FakeAdService> adService = std::make_shared<platform::FakeAdService>();
    engine::Node* offerShown;
    engine::Node* offerHidden;
    engine::TextLabel* offerText;
    engine::Image* picture;

    RemoteRig() {
        engine::Node* root = loop.Root()->AddChild("Scene");
        // Nothing wakes while the root is inactive, so the order of the assignments below does not
        // matter as long as they all come before the activation.
        root->SetActive(false);
        hub = root->AddChild("Hub")->AddComponent<GameManager>();
        hub->hasInitServices = true;  // the test starts the manager itself
        hc = hub->hardCurrencyManager = root->AddChild("HC")->AddComponent<HardCurrencyManager>();
        ads = hub->adsManager = root->AddChild("Ads")->AddComponent<AdsManager>();
        ads->adService = adService;
        interlude = root->AddChild("Interlude")->AddComponent<CountingInterlude>();
        hub->interludeManager = interlude;
        backend = root->AddChild("Backend")->AddComponent<FirebaseManager>();
        remote = hub->remoteSettingsManager = root->AddChild("Remote")->AddComponent<RemoteSettingsManager>();
        remote->remoteConfig = service;
        offerShown = root->AddChild("Offer");
        offerHidden = root->AddChild("NoOffer");
        offerText = root->AddChild("OfferText")->AddComponent<engine::TextLabel>();
        remote->specialOffer1Objects = {offerShown};
        remote->specialOffer1ObjectToRemove = offerHidden;
        remote->specialOffer1TextDate = offerText;
        // The position in the sprite list is the remote value: without one the picture shows ads/b
        // at index 1, and a remote 2 selects ads/c.
        remote->imagesForRemoteSettingsArray = {{"shopBanner", 1, 1, {"ads/a", "ads/b", "ads/c"}}};
        engine::Node* pictureNode = root->AddChild("Picture");
        picture = pictureNode->AddChild("Image")->AddComponent<engine::Image>();
        auto* switcher = pictureNode->AddComponent<RemoteSettingsForSprite>();
        switcher->remoteSettingsKey = "shopBanner";
        switcher->imageToChange = picture;
        root->SetActive(true);
        // One frame lets the components start before a test calls InitRemoteSettings.
        loop.Step();
    }
    // Takes one whole cycle: the first step lets the manager issue its fetch, FinishFetch ends it
    // with the given state, and the second step lets the manager handle the result. The backend
    // must already be ready, since without an open fetch FinishFetch does nothing and no value
    // arrives.
    void FetchAndActivate(platform::RemoteTaskState state = platform::RemoteTaskState::Completed) {
        remote->InitRemoteSettings();
        loop.Step();
        service->FinishFetch(state);
        loop.Step();
    }
};

TEST(RemoteSettings, DefaultsUntilActivationThenRemoteValuesReachEveryUser) {
    RemoteRig rig;
    rig.service->held = {{"frequencyAnswerAd", 3},
                         {"ChapterSkipPrice", 300},
                         {"PremiumChap99Price", 5},
                         {"additionalHCForLeftMenuAd", 10},
                         {"interstitialPostChapter", false},
                         {"minSecondsBetweenInterstitials", 45.5},
                         {"specialOffer1Active", true},
                         {"specialOffer1Text1", "Until Sunday"},
                         {"shopBanner", 2}};
    // With the values already active in the service, the two checks below show that the manager
    // itself holds them back until its own activation has run.
    rig.service->active = rig.service->held;  // the service holds values from an earlier run
    EXPECT_EQ(rig.remote->GetValueInt("frequencyAnswerAd", 0), 0) << "before any activation: the default";
    EXPECT_FALSE(rig.remote->HasRemoteKey("frequencyAnswerAd"));

    // Keeps the fetch waiting, so that the defaults pushed by InitRemoteSettings can be examined
    // on their own.
    rig.backend->isFirebaseReady = false;
    rig.remote->InitRemoteSettings();
    EXPECT_EQ(rig.offerHidden->ActiveSelf(), true) << "defaults applied at once: no special offer";
    EXPECT_EQ(rig.offerShown->ActiveSelf(), false);
    EXPECT_EQ(rig.offerText->Text(), "N/A");
    EXPECT_EQ(rig.picture->SpriteName(), "ads/b") << "the image's default index";
    rig.loop.RunFor(2.0);
    EXPECT_EQ(rig.service->fetches, 0) << "the fetch waits for the backend";
    EXPECT_EQ(rig.adService->interstitialLoads, 0) << "defaults never request ads";

    engine::LogCapture log;
    rig.backend->isFirebaseReady = true;
    // The wait for the backend is not expected to end at once; 0.6 seconds is the time the test
    // allows it to notice the change and start a single fetch.
    rig.loop.RunFor(0.6);
    ASSERT_EQ(rig.service->fetches, 1);
    rig.service->FinishFetch(platform::RemoteTaskState::Completed);
    rig.loop.Step();

    EXPECT_EQ(rig.hc->GetHCFromKey("ChapterSkipPrice"), 300);
    // The document does hold a price under this key, but only keys already in the table are
    // overridden, so the entry must be absent, not merely unchanged.
    EXPECT_EQ(rig.hc->HCPriceTableDic.count("PremiumChap99Price"), 0u) << "the table never grows";
    EXPECT_EQ(rig.ads->frequencyAnswerAd, 3);
    EXPECT_EQ(rig.ads->additionalRewardRemoteSettings, 10);
    EXPECT_FALSE(rig.ads->interstitialPostChapter);
    EXPECT_FLOAT_EQ(rig.ads->minSecondsBetweenInterstitials, 45.5f);
    EXPECT_TRUE(rig.offerShown->ActiveSelf());
    EXPECT_FALSE(rig.offerHidden->ActiveSelf());
    EXPECT_EQ(rig.offerText->Text(), "Until Sunday");
    EXPECT_EQ(rig.picture->SpriteName(), "ads/c");
    // The counter runs from the building of the rig, so a value of 1 also shows that applying the
    // defaults did not refresh the labels.
    EXPECT_EQ(rig.interlude->priceUpdates, 1) << "the interlude's price labels are refreshed";
    // The interstitial is looked for one frame later than the pushed values, so this step has to
    // come before the count is read.
    rig.loop.Step();
    EXPECT_EQ(rig.adService->interstitialLoads, 1) << "activation asks for an interstitial";
    for (const char* line : {"[RemoteConfig] Remote config fetch engaged", "[RemoteConfig] Fetch completed successfully!",
                             "[RemoteConfig] ChapterSkipPrice : 300",
                             "[RemoteConfig] Found key in remote settings for HC Price Table: ChapterSkipPrice",
                             "[RemoteConfig] HCPriceTableDic key: ChapterSkipPrice / value: 300",
                             "[RemoteConfig] Updating price texts."})
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, line)) << line;
}

TEST(RemoteSettings, WrongTypesAndOutOfRangeValuesKeepTheirDefaults) {
    RemoteRig rig;
    // Ten entries, nine of them unusable: wrong types, a fraction, negative numbers, a number
    // above 2147483647, an address that is not https, a nested object and an index beyond the
    // three sprites. Only "40" is accepted, because text that holds a whole number is parsed.
    rig.service->held = {{"frequencyAnswerAd", "three"},
                         {"ChapterSkipPrice", -5},
                         {"EndChapterReward", 1.5},
                         {"LeftMenuRVAdReward", "40"},
                         {"interstitialPostChapter", "maybe"},
                         {"minSecondsBetweenInterstitials", -1},
                         {"additionalHCForLeftMenuAd", 5000000000LL},
                         {"utcTimeServer", "http://time.example.com/"},
                         {"specialOffer1Text1", {{"nested", true}}},
                         {"shopBanner", 7}};
    engine::LogCapture log;
    rig.FetchAndActivate();
    EXPECT_EQ(rig.ads->frequencyAnswerAd, 0);
    EXPECT_EQ(rig.hc->GetHCFromKey("ChapterSkipPrice"), 450) << "a negative price keeps the built-in one";
    EXPECT_EQ(rig.hc->GetHCFromKey("EndChapterReward"), 50) << "not a whole number";
    EXPECT_EQ(rig.hc->GetHCFromKey("LeftMenuRVAdReward"), 40) << "a number written as text is read";
    EXPECT_TRUE(rig.ads->interstitialPostChapter);
    EXPECT_FLOAT_EQ(rig.ads->minSecondsBetweenInterstitials, 30.0f);
    EXPECT_EQ(rig.ads->additionalRewardRemoteSettings, 0) << "out of the 32-bit range";
    EXPECT_EQ(rig.remote->utcTimeServerToUse, RemoteConfigConsts::Values::utcTimeServer()) << "not https";
    EXPECT_EQ(rig.offerText->Text(), "N/A");
    EXPECT_EQ(rig.picture->SpriteName(), "ads/b") << "an index outside the list keeps the default picture";
    // One warning at least for each of the nine refused entries; the accepted "40" needs none. A
    // lower bound leaves room for further warnings under the same prefix.
    EXPECT_GE(log.Count(engine::LogLevel::Warning, "[RemoteConfig]"), 9) << "each bad value is reported";

    RemoteRig empty;
    empty.service->held = {{"utcTimeServer", ""}};
    // The scripted service activates whatever it holds, whatever state the fetch ended in, so the
    // held document gets through even after a fault.
    empty.FetchAndActivate(platform::RemoteTaskState::Faulted);
    EXPECT_EQ(empty.remote->utcTimeServerToUse, "") << "empty: the time service keeps its own first address";
    EXPECT_TRUE(empty.remote->isRemoteValuesFetched) << "activation runs after a failed fetch too";
}

}  // namespace
}  // namespace game
