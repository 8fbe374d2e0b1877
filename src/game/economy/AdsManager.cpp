// AdsManager (see AdsManager.h). Sections: start and frames, rewarded videos, menu amounts,
// interstitials, banner, service events.
#include "game/economy/AdsManager.h"

#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextLabel.h"
#include "game/chapters/InterludeManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/PrivacyManager.h"
#include "game/shell/GameManager.h"
#include "game/ui/ConversationDisplayManager.h"

#include <fmt/format.h>

namespace game {

namespace {

// May be null, so callers test it, and the managers it holds, before use.
GameManager* Hub() {
    return GameManager::instance;
}

// Without a hub or currency manager the amount is 0, so callers need no test of their own.
int32_t HCFromKey(const std::string& key) {
    GameManager* hub = Hub();
    return hub && hub->hardCurrencyManager ? hub->hardCurrencyManager->GetHCFromKey(key) : 0;
}

void SendEvent(std::string_view name, const AnalyticsParameters& parameters) {
    if (GameManager* hub = Hub(); hub && hub->analyticsManager)
        hub->analyticsManager->LogEventWithGlobalParameters(name, parameters);
}

}  // namespace

// The report is a temporary that lives only while the listeners run; a listener that wants it
// later must copy it.
void AdsManager::Report(std::string format, std::string placement, std::string outcome, int32_t reward) {
    onAdReport.Invoke(AdReport{std::move(format), std::move(placement), std::move(outcome), reward});
}

// ---- start and frames ----

namespace {

// Runs as a routine so that start-up is not held up while the player decides. The hub is fetched
// again on each pass and no pointer to it is kept across the wait.
engine::Routine InitWhenConsented(AdsManager* ads) {
    while (true) {
        GameManager* hub = Hub();
        if (!hub || !hub->privacyManager || hub->privacyManager->CanRequestAds()) break;
        co_await engine::RealSeconds(0.5f);
    }
    engine::Log::Info("[Ads] Consent allows ads: starting the ad service.");
    // Tested after the wait, when the service is about to be used.
    if (!ads->adService) {
        engine::Log::Warning("[Ads] No ad service in the scene: no advertisements.");
        co_return;
    }
    if (Hub() && Hub()->buildWithDebugLogs) ads->adService->ValidateIntegration();
    engine::Log::Info("[Ads] Ad service version {0}; initialising it.", ads->adService->Version());
    ads->adService->Init(ads->appKey);
}

}  // namespace

void AdsManager::InitAdsManager() {
    // Stands before the started test, so each further call still refreshes the badge while the
    // service is started only once.
    UpdateAdditionalRewardRemoteSettings();
    if (initStarted) return;
    initStarted = true;
    if (GetNode() && GetNode()->ActiveInHierarchy())
        StartRoutine(InitWhenConsented(this));
    else
        engine::Log::Warning("[Ads] The advertisement manager is not active: no advertisements.");
}

// The service must be set before the manager is enabled: Subscribe does nothing without one, and
// this is its only caller.
void AdsManager::OnEnable() {
    Subscribe();
}

void AdsManager::OnDisable() {
    Unsubscribe();
    // The close of a video on screen now would go unheard: the next request is the service's to judge.
    isRVShowing = false;
}

void AdsManager::Subscribe() {
    // Clears earlier listeners first, because a handler registered twice would run twice for each
    // event and, for a reward, could pay twice.
    Unsubscribe();
    if (!adService) return;
    platform::IAdService& s = *adService;
    // Each undo function holds this shared pointer along with a reference to an event inside the
    // service, so the service outlives the reference even if `adService` is replaced.
    std::shared_ptr<platform::IAdService> keep = adService;
    // Registers one handler and stores the matching removal, so adding an event takes one line
    // below and Unsubscribe needs no list of its own.
    auto on = [&](auto& event, auto handler) {
        const int id = event.AddListener(handler);
        unsubscribers.push_back([keep, &event, id] { event.RemoveListener(id); });
    };
    on(s.onImpressionDataReady, [this](const platform::ImpressionData* d) { ImpressionSuccessEvent(d); });
    on(s.onRewardedOpened, [this] { RewardedVideoAdOpenedEvent(); });
    on(s.onRewardedClosed, [this] { RewardedVideoAdClosedEvent(); });
    on(s.onRewardedAvailable, [this] { RewardedVideoAvailableEvent(); });
    on(s.onRewardedUnavailable, [this] { RewardedVideoUnavailableEvent(); });
    on(s.onRewardedRewarded, [this] { RewardedVideoAdRewardedEvent(); });
    on(s.onRewardedShowFailed, [this](platform::AdError e) { RewardedVideoAdShowFailedEvent(e); });
    on(s.onInterstitialReady, [this] { InterstitialAdReadyEvent(); });
    on(s.onInterstitialLoadFailed, [this](platform::AdError e) { InterstitialAdLoadFailedEvent(e); });
    on(s.onInterstitialShowFailed, [this](platform::AdError e) { InterstitialAdShowFailedEvent(e); });
    on(s.onInterstitialClosed, [this] { InterstitialAdClosedEvent(); });
    on(s.onBannerLoaded, [this] { BannerAdLoadedEvent(); });
    on(s.onBannerLoadFailed, [this](platform::AdError e) { BannerAdLoadFailedEvent(e); });
}

void AdsManager::Unsubscribe() {
    for (auto& off : unsubscribers) off();
    unsubscribers.clear();
}

void AdsManager::OnApplicationPause(bool paused) {
    if (adService) adService->OnApplicationPause(paused);
}

void AdsManager::Update() {
    const float dt = engine::Time::DeltaTime();
    // Runs only while an interstitial is wanted as soon as it loads; InterstitialAdReadyEvent
    // compares it with the time cap.
    if (showInterstitialAfterLoading) timeElapsedToShowInterstitialAfterLoad += dt;
    // The largest float stands for no interstitial closed yet, so the first request passes the
    // minimum gap. Counting begins when a close sets the value to 0.
    if (timeSinceLastInterstitialShown < std::numeric_limits<float>::max()) timeSinceLastInterstitialShown += dt;
    // The service gets unscaled time, while the two counters above follow the game's scaled time.
    if (adService) adService->Tick(engine::Time::UnscaledDeltaTime());
}

// ---- rewarded videos ----

void AdsManager::ShowRewardedAd(const std::string& specialHCRewardKey) {
    if (isRVShowing || isRVOpened) {
        // One video at a time: a second request would change what the one on screen pays, and its
        // failure would mark that one closed. It is dropped; the video on screen pays its own amount.
        engine::Log::Warning("[Ads] A rewarded video is already on screen: the request for \"{0}\" is dropped.",
                             specialHCRewardKey);
        // Cleared here as well, or the menu bonus would be applied to the next video, which may be
        // a story one.
        adRequestFromMenu = false;
        Report("rewarded", contextOfOffer, "dropped", 0);
        return;
    }
    // The key's amount must be in place before the menu bonus, which replaces it or adds to it.
    rewardHC = HCFromKey(specialHCRewardKey);
    rewardKey = specialHCRewardKey;
    if (adRequestFromMenu) TryToApplySpecialBonusForAdFromMenu();
    // The mark counts for one request only.
    adRequestFromMenu = false;
    const bool available = IsRVLoaded();
    if (available)
        SendEvent("ad_start", {{"context_of_offer", contextOfOffer}, {"hc_reward", rewardHC}});
    Report("rewarded", contextOfOffer, available ? "shown" : "unavailable", 0);
    // Asked even without a video: the service answers with its show-failed event.
    if (adService) {
        // Set before the call, because a show-failed event raised inside it clears the flag; set
        // afterwards, the flag would stay true and block later videos. Without a video nothing
        // will be on screen, so it stays false.
        if (available) isRVShowing = true;
        adService->ShowRewardedVideo();
    }
}

void AdsManager::SetAdRequestFromMenu() {
    adRequestFromMenu = true;
    contextOfOffer = "menu ad";
}

// The remote extra is added last and is not doubled. With a key amount of 25, an offer amount of
// 50 and an extra of 10, the video pays 35 normally and 60 while the bonus is on.
void AdsManager::TryToApplySpecialBonusForAdFromMenu() {
    if (hasTimesTwoBonusReward) {
        rewardHC = HCFromKey("LeftMenuRVAdSpecialOfferReward");
        // The key changes with the amount, so the balance change is recorded under the offer that
        // was really paid.
        rewardKey = "LeftMenuRVAdSpecialOfferReward";
    }
    rewardHC += additionalRewardRemoteSettings;
}

// Pays the amount fixed when the video was asked for. Called from the close event or the rewarded
// event, whichever comes last.
void AdsManager::RewardPlayerForAd() {
    engine::Log::Info("RV rewarded");
    totalAdsComplete += 1;
    SendEvent("ad_complete", {{"context_of_offer", contextOfOffer}, {"hc_reward", rewardHC}});
    GameManager* hub = Hub();
    if (hub && hub->hardCurrencyManager) hub->hardCurrencyManager->AddToHC(rewardHC, rewardKey);
    SendEvent("hc_earned", {{"context_of_offer", std::string("ad")}, {"name", contextOfOffer}, {"amount", rewardHC}});
    Report("rewarded", contextOfOffer, "rewarded", rewardHC);
    if (hub) {
        // The currency is added above before saving, and the save is made before the upload, so
        // both the local and the cloud copy hold the reward.
        hub->SaveGame();
        if (hub->saveInCloudManager) hub->saveInCloudManager->TryToUploadSave();
    }
}

bool AdsManager::IsRVLoaded() const {
    return IsRewardedVideoAvailable();
}

bool AdsManager::IsRewardedVideoAvailable() const {
    return adService && adService->IsRewardedVideoAvailable();
}

// Called when the service says a video has become available; undoes each setting made by
// DisableVideoAdLM.
void AdsManager::EnableVideoAdLM() {
    if (!videoButtonLMCanvas) return;
    videoButtonLMCanvas->alpha = 1.0f;
    videoButtonLMCanvas->interactable = true;
    videoButtonLMCanvas->blocksRaycasts = true;
}

// The button stays visible but faint, and neither reacts to nor catches touches until a video is
// available again.
void AdsManager::DisableVideoAdLM() {
    if (!videoButtonLMCanvas) return;
    videoButtonLMCanvas->alpha = alphaVideoButtonLMNA;
    videoButtonLMCanvas->interactable = false;
    videoButtonLMCanvas->blocksRaycasts = false;
}

// ---- menu amounts ----

void AdsManager::SetHasTimesTwoBonusReward(bool has) {
    hasTimesTwoBonusReward = has;
    SetLeftMenuRVRewardText();
}

// Shows the amount without the remote extra, which has its own badge. Must run again whenever the
// bonus changes, as SetHasTimesTwoBonusReward does.
void AdsManager::SetLeftMenuRVRewardText() {
    if (rewardLeftMenuVideoText)
        rewardLeftMenuVideoText->SetText(fmt::format(
            "{0}", HCFromKey(hasTimesTwoBonusReward ? "LeftMenuRVAdSpecialOfferReward" : "LeftMenuRVAdReward")));
    if (timeTwoIndicationShopOffer) {
        // The shop's hint is shown only while the player does not have the bonus.
        timeTwoIndicationShopOffer->SetActive(!hasTimesTwoBonusReward);
        if (hasTimesTwoBonusReward && rewardLeftMenuVideoSpecialOfferShopText)
            rewardLeftMenuVideoSpecialOfferShopText->SetText(
                fmt::format("{0}", HCFromKey("LeftMenuRVAdSpecialOfferReward")));
    }
}

void AdsManager::UpdateAdditionalRewardRemoteSettings() {
    if (!additionalHCText) return;
    // The badge is the text's parent node, so hiding it removes the background together with the
    // number.
    engine::Node* badge = additionalHCText->GetNode() ? additionalHCText->GetNode()->Parent() : nullptr;
    if (additionalRewardRemoteSettings == 0) {
        if (badge) badge->SetActive(false);
        return;
    }
    additionalHCText->SetText(fmt::format("+{0}", additionalRewardRemoteSettings));
    if (badge) badge->SetActive(true);
}

// ---- interstitials ----

bool AdsManager::AreInterstitialsOn() const {
    return interstitialPostChapter || frequencyAnswerAd > 0;
}

// Loads ahead without showing, so an interstitial can be ready when one is first wanted.
void AdsManager::RequestAdsIFN() {
    if (AreInterstitialsOn()) LoadInterstitial(false, false);
}

bool AdsManager::IsInterstitialReady() const {
    return adService && adService->IsInterstitialReady();
}

namespace {

// Waits ten seconds for a retry and one frame otherwise, so a load asked for inside a service
// event reaches the service after that event has been handled.
engine::Routine DelayedInterstitialLoad(AdsManager* ads, bool delay, bool showAfterLoading) {
    if (delay)
        co_await engine::Seconds(AdsManager::delayBetweenTryingToLoadNewAd);
    else
        co_await engine::NextFrame();
    // Cleared before the service is asked: if the load failed inside that call, the failure
    // handler would find the flag still set and schedule no retry.
    ads->isRequestingInterstitialDelayed = false;
    ads->showInterstitialAfterLoading = showAfterLoading;
    // Counted from the moment the load is asked for, so the waiting time before it does not use up
    // the cap.
    if (showAfterLoading) ads->timeElapsedToShowInterstitialAfterLoad = 0.0f;
    if (ads->adService) ads->adService->LoadInterstitial();
}

}  // namespace

void AdsManager::LoadInterstitial(bool delay, bool showAfterLoading) {
    if (!AreInterstitialsOn()) return;
    // One load is scheduled at a time; a second routine would ask the service twice.
    if (isRequestingInterstitialDelayed) {
        showInterstitialAfterLoading = showAfterLoading;
        if (showAfterLoading) timeElapsedToShowInterstitialAfterLoad = 0.0f;
        return;
    }
    // LoadInterstitial and ShowInterstitialAd call each other, but this one goes on to show only
    // when an ad is ready and the other goes on to load only when none is, so they do not circle.
    if (IsInterstitialReady()) {
        if (showAfterLoading) {
            showInterstitialAfterLoading = false;
            ShowInterstitialAd(true);
        }
        return;
    }
    // Must come before the flag is set: with no routine started, nothing would clear it and later
    // loads would be refused.
    if (!GetNode() || !GetNode()->ActiveInHierarchy()) return;
    isRequestingInterstitialDelayed = true;
    StartRoutine(DelayedInterstitialLoad(this, delay, showAfterLoading));
}

// Tests in turn for a video on screen, a loaded ad and the minimum gap. `loadToShowIFN` matters
// only when nothing is loaded: it says whether the ad should appear as soon as it arrives.
void AdsManager::ShowInterstitialAd(bool loadToShowIFN) {
    // This call settles any earlier wish to show after loading; LoadInterstitial below sets a new
    // one if needed.
    showInterstitialAfterLoading = false;
    if (isRVShowing || isRVOpened) {
        // The service shows one full-screen ad at a time: asked now, the interstitial would fail.
        if (!interstitialWaitingForRV) {
            engine::Log::Info("[Ads] A rewarded video is on screen: the interstitial waits for its close.");
            // Reported once, however many requests arrive while the same video is up. They merge
            // into one waiting interstitial.
            Report("interstitial", interstitialPlacement, "waiting");
        }
        interstitialWaitingForRV = true;
        return;
    }
    if (!IsInterstitialReady()) {
        LoadInterstitial(false, loadToShowIFN);
        return;
    }
    // The time counts from the last close. With the default gap of 30 seconds, a request 12
    // seconds after a close does nothing and one at 30 seconds goes through.
    if (timeSinceLastInterstitialShown >= minSecondsBetweenInterstitials) {
        // Reset only when an ad is really asked for. With a frequency of 3, if the third opening
        // falls inside the gap, the count stays at 3 and the fourth opening tries again.
        counterFrequencyAnswerAd = 0;
        Report("interstitial", interstitialPlacement, "shown");
        if (adService) adService->ShowInterstitial();
    }
    // Inside the minimum gap the request is dropped, not postponed.
}

// Call only after both video flags are cleared; otherwise ShowInterstitialAd would put the
// interstitial back to waiting.
void AdsManager::ShowWaitingInterstitial() {
    if (!interstitialWaitingForRV) return;
    interstitialWaitingForRV = false;
    // Asked again because the settings may have turned interstitials off during the video.
    if (AreInterstitialsOn()) ShowInterstitialAd(true);
}

void AdsManager::ShowAdChapterReached() {
    if (!interstitialPostChapter) return;
    // Set before the call, since the reports made during it and by later service events read this
    // text.
    interstitialPlacement = "chapter reached";
    ShowInterstitialAd(true);
}

void AdsManager::AnswerButtonClicked() {
    // Zero or less turns this trigger off, and openings are then not counted either.
    if (frequencyAnswerAd <= 0) return;
    counterFrequencyAnswerAd += 1;
    if (counterFrequencyAnswerAd >= frequencyAnswerAd) {
        engine::Log::Info("Showing Answer Video Ad");
        interstitialPlacement = "answer menu";
        ShowInterstitialAd(true);
    }
}

void AdsManager::ShowUnskippableVideoAd() {
    engine::Log::Info("Showing Answer Video Ad");
    // Takes the common path, so the wait behind a rewarded video and the minimum gap apply here
    // too.
    ShowInterstitialAd(true);
}

// ---- banner ----

void AdsManager::CheckIfShowOrHideAdBanner() {
    GameManager* hub = Hub();
    const bool interlude = hub && hub->interludeManager && hub->interludeManager->IsInterludeActive();
    // A missing conversation manager counts as not covered.
    const bool covered = hub && hub->conversationDisplayManager && hub->conversationDisplayManager->IsConversationThreadHidden();
    if (interlude && !covered) {
        ShowAdBanner();
    } else {
        if (adService) adService->HideBanner();
        isBannerDisplayed = false;
    }
}

void AdsManager::ShowAdBanner() {
    if (isBannerLoaded) {
        if (adService) adService->DisplayBanner();
        // Stays false without a service, so screens do not keep room free for a banner that cannot
        // appear.
        isBannerDisplayed = adService != nullptr;
    } else {
        // Nothing is displayed yet: BannerAdLoadedEvent checks the screens again once the banner
        // has arrived.
        LoadBanner(false);
    }
}

// `isBannerLoaded` is kept, so showing the banner again needs no new load.
void AdsManager::HideAdBanner() {
    if (adService) adService->HideBanner();
    isBannerDisplayed = false;
}

namespace {

engine::Routine DelayedBannerLoad(AdsManager* ads, bool delay) {
    if (delay)
        co_await engine::Seconds(AdsManager::delayBetweenTryingToLoadNewAd);
    else
        co_await engine::NextFrame();
    // Cleared before the load for the same reason as the interstitial's flag: a failure must be
    // able to schedule the next try.
    ads->isRequestingBannerDelayed = false;
    if (ads->adService) ads->adService->LoadBanner();
}

}  // namespace

void AdsManager::LoadBanner(bool delay) {
    // A loaded banner is kept and shown again, so no load is made until a failure clears
    // `isBannerLoaded`.
    if (isRequestingBannerDelayed || isBannerLoaded) return;
    if (!GetNode() || !GetNode()->ActiveInHierarchy()) return;
    isRequestingBannerDelayed = true;
    StartRoutine(DelayedBannerLoad(this, delay));
}

// ---- service events ----

void AdsManager::ImpressionSuccessEvent(const platform::ImpressionData* impressionData) {
    engine::Log::Info("IronSource ImpressionSuccessEvent impressionData = {0}",
                      impressionData ? impressionData->ToString() : std::string());
    // Missing data is still logged, as an empty text, but no analytics event is sent for it.
    if (!impressionData) return;
    GameManager* hub = Hub();
    if (!hub || !hub->analyticsManager) return;
    // An impression that carries no revenue is sent with the value 0.0, so the field is present in
    // each event.
    hub->analyticsManager->LogCloudEventDirect(
        "ad_impression", {{"ad_platform", std::string("ironSource")},
                          {"ad_source", impressionData->adNetwork},
                          {"ad_unit_name", impressionData->adUnit},
                          {"ad_format", impressionData->instanceName},
                          {"currency", std::string("USD")},
                          {"value", impressionData->revenue.value_or(0.0)}});
}

void AdsManager::RewardedVideoAdOpenedEvent() {
    // From here until the close, a reward is held back and not paid at once.
    isRVOpened = true;
    engine::Log::Info("IronSource RewardedVideoAdOpenedEvent");
}

void AdsManager::RewardedVideoAdClosedEvent() {
    engine::Log::Info("IronSource RewardedVideoAdClosedEvent");
    // Both flags fall before anything else, because the waiting interstitial at the end is shown
    // only when no video is marked as on screen.
    isRVOpened = false;
    isRVShowing = false;
    if (canOfferRewardWhenRVClosed) {
        // Cleared before paying, so a second close event finds nothing left to pay.
        canOfferRewardWhenRVClosed = false;
        RewardPlayerForAd();
    } else {
        // No reward has been reported so far. If it arrives after this close,
        // RewardedVideoAdRewardedEvent pays it, and the transcript then shows "closed" followed by
        // "rewarded".
        Report("rewarded", contextOfOffer, "closed", 0);
    }
    // Comes after the payment, so the reward is added and saved before another full-screen ad
    // starts.
    ShowWaitingInterstitial();
}

void AdsManager::RewardedVideoAvailableEvent() {
    EnableVideoAdLM();
}

void AdsManager::RewardedVideoUnavailableEvent() {
    DisableVideoAdLM();
}

// The service may report the reward before or after the close. Before it, the video is still open
// and the payment is left to the close event; after it, no close will follow, so the payment is
// made here.
void AdsManager::RewardedVideoAdRewardedEvent() {
    engine::Log::Info("IronSource RewardedVideoAdRewardedEvent");
    if (!isRVOpened)
        RewardPlayerForAd();
    else
        canOfferRewardWhenRVClosed = true;
}

// Also the answer to a request made without a video. Clearing both flags lets the next request
// through, and an interstitial held back behind this video gets its turn.
void AdsManager::RewardedVideoAdShowFailedEvent(const platform::AdError& error) {
    engine::Log::Info("IronSource: I got RewardedVideoAdShowFailedEvent, code: {0}, description : {1}", error.code,
                      error.description);
    isRVOpened = false;
    isRVShowing = false;
    Report("rewarded", contextOfOffer, "failed", 0);
    ShowWaitingInterstitial();
}

void AdsManager::InterstitialAdReadyEvent() {
    // With the cap of 3 seconds, an ad ready after 2.5 is shown, while one ready after 4 stays
    // loaded for the next request and does not interrupt the player late.
    if (showInterstitialAfterLoading && timeElapsedToShowInterstitialAfterLoad < timeCapToShowInterstitialAfterLoad)
        ShowInterstitialAd(false);
    // Cleared in both cases, so a later load made only to have an ad in stock does not show
    // itself.
    showInterstitialAfterLoading = false;
}

void AdsManager::InterstitialAdLoadFailedEvent(const platform::AdError& error) {
    engine::Log::Info("IronSource: I got InterstitialAdLoadFailedEvent, code: {0}, description : {1}", error.code,
                      error.description);
    // Asks only for a load, not for a show: after the ten-second wait the moment for this ad has
    // passed.
    LoadInterstitial(true, false);
}

void AdsManager::InterstitialAdShowFailedEvent(const platform::AdError& error) {
    engine::Log::Info("IronSource: I got InterstitialAdShowFailedEvent, code: {0}, description : {1}", error.code,
                      error.description);
    Report("interstitial", interstitialPlacement, "failed");
    // Loads a replacement without showing it; asking to show it could lead from one failure
    // straight into the next.
    LoadInterstitial(false, false);
}

void AdsManager::InterstitialAdClosedEvent() {
    // The minimum gap starts at the close, so the time spent watching the ad does not count
    // towards it.
    timeSinceLastInterstitialShown = 0.0f;
    Report("interstitial", interstitialPlacement, "closed");
    // Fetches the next ad right away, so it has the whole gap to load.
    LoadInterstitial(false, false);
}

void AdsManager::BannerAdLoadedEvent() {
    isBannerLoaded = true;
    // The interlude may have ended or been covered while the banner loaded, so the screens are
    // checked again before it is displayed.
    CheckIfShowOrHideAdBanner();
}

void AdsManager::BannerAdLoadFailedEvent(const platform::AdError& error) {
    // Must come before LoadBanner, which returns at once while a banner is marked as loaded.
    isBannerLoaded = false;
    engine::Log::Info("IronSource: I got BannerAdLoadFailedEvent, code: {0}, description : {1}", error.code,
                      error.description);
    // Each failure schedules one more try ten seconds later, so loading goes on until a banner
    // arrives or the manager is no longer active.
    LoadBanner(true);
}

}  // namespace game
