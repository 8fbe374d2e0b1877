// The hub (see GameManager.h). Sections: creation and start, services, story start, start cover,
// outside pages, screen scalers.
#include "game/shell/GameManager.h"

#include "dialogue/Database.h"
#include "dialogue/FlowPlayer.h"
#include "dialogue/Localization.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/InterludeManager.h"
#include "game/economy/AdsManager.h"
#include "game/persistence/FirebaseManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/LocalisationManager.h"
#include "game/services/NotificationsManager.h"
#include "game/services/PrivacyManager.h"
#include "game/services/RemoteSettingsManager.h"
#include "game/services/SocialServicesManager.h"
#include "game/services/SoundManager.h"
#include "game/shell/internal/SaveBridge.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "game/story/ThoughtInfo.h"
#include "game/story/Utilities.h"
#include "game/story/ZodiridNarrationInfo.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/SaveProblemPanel.h"
#include "game/ui/ScreenTexts.h"
#include "game/ui/UiTexts.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

#include <algorithm>

namespace game {

GameManager::GameManager() = default;

GameManager::~GameManager() {
    // Only the hub that owns the pointer clears it; a duplicate being destroyed must leave the
    // first hub's `instance` in place.
    if (instance == this) instance = nullptr;
}

// ---- creation and start ----

void GameManager::Awake() {
    engine::Time::SetTargetFrameRate(30);
    engine::Log::SetEnabled(buildWithDebugLogs);
    // A second hub asks for its node's destruction and never takes `instance`. The `instance !=
    // this` checks in Start, Update and the pause and quit handlers keep it idle if they still run
    // on it.
    if (instance && instance != this) {
        GetNode()->Destroy();
        return;
    }
    instance = this;
    SetCanvasScalersMatch();
    // The cover goes up here, before any service or save is touched, and stays until LaunchFadeOut
    // removes it.
    if (engine::Node* cover = ImageToFadeOutAtStart.Get()) cover->SetActive(true);
}

void GameManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void GameManager::Start() {
    if (instance != this) return;
    if (applicationVersion) applicationVersion("v. " + engine::Device::ApplicationVersion());
    // Installed before the language is set and the consent step starts, so label texts assigned
    // from then on reach the screen through AssignDialogueText.
    dialogue::Localization::SetTextAssignmentHook(
        [](dialogue::LocalizedLabel& label, const std::string& text) { AssignDialogueText(label, text); });
    if (localisationManager) {
        localisationManager->SetLanguageFromDevice();
        // The consent sheet comes before the save is read: it speaks the language the player chose,
        // which the save keeps, over the device's (one asked for on the command line wins).
        if (localisationManager->forcedLanguage.empty())
            if (auto saved = savebridge::SavedLanguage("main")) localisationManager->ApplyLanguage(*saved);
    }
    if (privacyManager) {
        privacyManager->StartPrivacyManager();
    } else {
        engine::Log::Warning("No consent step in the scene: services start without it.");
        // Raises the flag that Update polls. With a consent step in the scene this branch is
        // skipped, and Update waits until the flag is raised elsewhere.
        canInitServices = true;
    }
}

void GameManager::Update() {
    if (instance != this) return;
    // A resized window (or a turned phone) gets the rule again.
    if (static_cast<float>(engine::Screen::Width()) != screenWidth ||
        static_cast<float>(engine::Screen::Height()) != screenHeight)
        SetCanvasScalersMatch();
    // Polled each frame because consent and Firebase can become ready in either order.
    // InitServicesPostConsent lowers the flag, so the call is not repeated on the next frame.
    if (canInitServices && FirebaseManager::instance && FirebaseManager::instance->isFirebaseReady)
        InitServicesPostConsent();
}

void GameManager::AssignDialogueText(dialogue::LocalizedLabel& component, std::string_view text) {
    // The cast is unchecked: whoever fills `userData` must store a RichTextTarget pointer there.
    // Null means the label has no target on screen, and the text is dropped.
    if (auto* target = static_cast<RichTextTarget*>(component.userData))
        target->SetRichText(Utilities::ReplaceTags(text));
}

// ---- services ----

void GameManager::InitServicesPostConsent() {
    canInitServices = false;
    // Makes the start a one-time step even if `canInitServices` is raised again later.
    if (hasInitServices) return;
    if (adsManager) adsManager->Init();
    if (notificationsManager) notificationsManager->InitNotifications();
    if (socialServicesManager) socialServicesManager->InitGameServices();
    // The references are resolved before the characters are initialised, and both come before the
    // save is loaded below.
    InitAllArticyRefs();
    InitAllNPCs();
    InitAllPanelTweenersStartState();
    if (remoteSettingsManager) remoteSettingsManager->Init();
    if (interludeManager) interludeManager->UpdatePriceLabels();
    WriteDevideId();
    if (interludeManager) interludeManager->AllowCheckChapterTime();
    if (analyticsManager) analyticsManager->SetUserIds();
    // Raised before the load because StartLoadedGame and LaunchNewGame read it to tell a launch
    // from a later reload. They lower it once the game has started.
    gameIsStartingAndTryingToLoad = true;
    hasInitServices = true;
    // The result is kept rather than acted on here; StartLoadedGameOrNewGame reads it when the
    // story starts.
    localSaveHasBeenSuccessfullyLoaded = savebridge::Load("main");
    if (saveInCloudManager) {
        // With a cloud step, the story is not started from this method; only the branch without
        // one goes straight to StartLoadedGameOrNewGame.
        saveInCloudManager->StartCloudSaveStep();
    } else {
        engine::Log::Warning("No cloud-save step in the scene: starting from the local save.");
        StartLoadedGameOrNewGame();
    }
}

void GameManager::InitAllArticyRefs() {
    if (database) {
        auto loaded = database->GetLoadedPackagesNames();
        // Loaded only if absent, and before the InitEntityRef calls below, so the shared entities
        // are available when those look them up.
        if (std::find(loaded.begin(), loaded.end(), "All_Time_Refs") == loaded.end())
            database->LoadPackage("All_Time_Refs");
    }
    ConversationManagerArticy* c = conversationManager;
    if (!c) return;
    c->InitEntityRef();
    if (c->playerInfo) c->playerInfo->InitEntityRef();
    if (c->zodiridFSManager) c->zodiridFSManager->InitEntityRef();
    if (c->zodiridNarrationInfo) c->zodiridNarrationInfo->InitEntityRef();
    if (c->zodiridPopupManager) c->zodiridPopupManager->InitEntityRef();
    if (c->thoughtInfo) c->thoughtInfo->InitEntityRef();
    if (c->chaptersManager) c->chaptersManager->InitEntityRef();
    // Entries are used without a null check, here and in InitAllNPCs, so the array must hold valid
    // pointers only.
    for (NpcInfo* npc : c->npcsInfoArray) npc->InitEntityRef();
}

void GameManager::InitAllNPCs() {
    if (!conversationManager) return;
    for (NpcInfo* npc : conversationManager->npcsInfoArray) npc->InitNPC();
}

void GameManager::InitAllPanelTweenersStartState() {
    if (!GetNode() || !GetNode()->GetScene()) return;
    // Only panels whose object is active now: a hidden screen keeps the state its owner gave it.
    for (PanelTweener* panel : GetNode()->GetScene()->Root()->GetComponentsInChildren<PanelTweener>(false))
        panel->InitStartState();
}

void GameManager::WriteDevideId() {
    deviceIdDisplayed.SetLocaKey("SaveMenuDeviceId", {engine::Device::UniqueIdentifier()});
}

// ---- app life cycle ----

void GameManager::OnApplicationPause(bool paused) {
    if (instance != this) return;
    // A phone may end an app in the background without a word: the last save is on disk first.
    if (paused) savebridge::FlushSaves();
    // The managers hear of both pausing and resuming, while the flush above and the upload at the
    // end happen on pausing only. The upload comes after the flush, so the local save is written
    // first.
    if (notificationsManager) notificationsManager->OnApplicationPause(paused);
    // A video's countdown stops while the app is hidden; the analytics queue goes out before it may end.
    if (adsManager) adsManager->OnApplicationPause(paused);
    if (analyticsManager) analyticsManager->OnApplicationPause(paused);
    if (paused && saveInCloudManager) saveInCloudManager->UploadBeforeLeaving();
}

void GameManager::OnApplicationQuit() {
    if (instance != this) return;
    // Same order as on pausing: the local save first, the cloud upload last.
    savebridge::FlushSaves();
    if (notificationsManager) notificationsManager->OnApplicationQuit();
    if (analyticsManager) analyticsManager->OnApplicationQuit();
    if (saveInCloudManager) saveInCloudManager->UploadBeforeLeaving();
}

// ---- story start ----

void GameManager::StartLoadedGameOrNewGame() {
    // A save that exists but could not be read (or only in part): the player hears of it first.
    if (auto problem = savebridge::TakeSaveProblem()) {
        engine::Log::Warning("[Save] {0}", problem->text);
        // Without a panel the problem is only logged and the start goes on below.
        if (saveProblemPanel) {
            LaunchFadeOut();  // the start cover would hide the question
            // The answer comes later, when the hub may be gone; the handle then yields null and
            // the answer does nothing.
            engine::Handle<GameManager> self(this);
            saveProblemPanel->Ask(
                problem->text, problem->goOn,
                [self] {
                    // Going on runs this method again from the top, so the story starts once no
                    // further problem is reported.
                    if (GameManager* hub = self.Get()) hub->StartLoadedGameOrNewGame();
                },
                [self] {
                    if (GameManager* hub = self.Get()) hub->ExitGame();
                });
            // Nothing has started yet: `gameLoadedAndStarted` stays as it was until the player
            // answers.
            return;
        }
    }
    if (localSaveHasBeenSuccessfullyLoaded) {
        engine::Log::Info("Start local loaded game.");
        StartLoadedGame();
    } else {
        engine::Log::Warning("No current save found to load, starting a new game instead.");
        StartNewGame();
    }
    gameLoadedAndStarted = true;
    // Both branches above choose `startOnPoint`, so the flow player must start after them.
    if (articyFlowPlayer) articyFlowPlayer->StartOn(startOnPoint);

    // A save asked for before the game was ready is made now, once the flow has started. The flag
    // is lowered before SaveGame, so the request is served once.
    if (savebridge::TryToSaveWhenGameLoaded()) {
        if (analyticsManager)
            analyticsManager->SendErrorEvent("tryToSaveWhenGameLoaded true", "in StartLoadedGameOrNewGame");
        savebridge::TryToSaveWhenGameLoaded() = false;
        SaveGame();
    }
    // The same for a postponed upload, placed after the save so that a pending local save is made
    // first.
    if (saveInCloudManager && saveInCloudManager->tryToUploadSaveWhenGameLoaded) {
        if (analyticsManager)
            analyticsManager->SendErrorEvent("tryToUploadSaveWhenGameLoaded true", "in StartLoadedGameOrNewGame");
        saveInCloudManager->tryToUploadSaveWhenGameLoaded = false;
        saveInCloudManager->TryToUploadSave();
    }
    // Called last, when the flow has started and postponed saves have been handled. It is not
    // reached while the save question is open.
    if (onGameStarted) onGameStarted();
}

void GameManager::StartLoadedGame() {
    // A save without a start point cannot be resumed, so everything it restored is cleared and a
    // new game begins.
    if (!loadedStartPoint) {
        engine::Log::Warning(
            "Game loaded but no starting point found! Actually this could have happenned before if save is made before "
            "any first log while changing volume or language.");
        if (analyticsManager) analyticsManager->SendErrorEvent("loadedStartPoint null", "in StartLoadedGame");
        if (chaptersManager) chaptersManager->UnloadAllChapterPackages();
        // A clean new game, not one on top of the restored threads; the old file stays as the backup
        // after the next save, and a copy of it is kept aside.
        savebridge::KeepUnplayableSaveAside("main");
        if (conversationManager) {
            conversationManager->CleanFlowScreens();
            conversationManager->StopAllAddingRoutines();
            conversationManager->ReinitConversationsState();
            // New lists replace the old ones instead of clearing them, so anything else that
            // shares the old lists keeps its contents.
            conversationManager->flowsAlreadySeen = std::make_shared<std::vector<std::string>>();
            conversationManager->paidChoicesTechNames = std::make_shared<std::vector<std::string>>();
        }
        if (articyFlowPlayer) articyFlowPlayer->SetInstructionsAlreadyDone({});
        currentEntireSaveNSS = std::make_shared<EntireSaveStructureNSS>();
        hasJustLoaded = false;
        // StartNewGame would skip its own cleaning during a launch, hence the cleaning above and
        // the direct call. LaunchNewGame also sets `startOnPoint`, so the caller can go on as
        // usual.
        LaunchNewGame();
        return;
    }
    // Only a launch has a cover to fade and a loading time to report; a later reload finds the
    // flag lowered and skips both.
    if (gameIsStartingAndTryingToLoad) {
        engine::Log::Info("launching fade out after startloadedgame");
        LaunchFadeOut();
        if (analyticsManager)
            analyticsManager->LogEventWithGlobalParameters(
                "loading_finished", {{"loading_type", std::string("game launch")},
                                     {"loading_time", static_cast<float>(engine::Time::RealtimeSinceStartup())}});
    }
    if (soundManager) soundManager->introAS.Play();
    gameIsStartingAndTryingToLoad = false;
    if (chaptersManager) chaptersManager->CheckWaitingTimeChapter(false);
    // Only chosen here; StartLoadedGameOrNewGame starts the flow on it after this returns.
    startOnPoint = loadedStartPoint;
}

void GameManager::StartNewGame() {
    // Outside a launch, the conversations of the game in progress must be cleared, and their
    // adding routines stopped, before the new one begins.
    if (!gameIsStartingAndTryingToLoad && conversationManager) {
        conversationManager->CleanFlowScreens();
        conversationManager->StopAllAddingRoutines();
        conversationManager->ReinitConversationsState();
    }
    LaunchNewGame();
}

void GameManager::LaunchNewGame() {
    if (chaptersManager) {
        chaptersManager->InitNewGameState();
        // The first package must be loaded before the starting point is looked up in the database
        // below; otherwise the lookup finds nothing.
        chaptersManager->ArticyLoadPackageIfNotLoaded(chaptersManager->beginningStartingPackage);
    }
    if (gameIsStartingAndTryingToLoad) {
        if (analyticsManager)
            analyticsManager->LogEventWithGlobalParameters(
                "loading_finished", {{"loading_type", std::string("game launch")},
                                     {"loading_time", static_cast<float>(engine::Time::RealtimeSinceStartup())}});
        engine::Log::Info("launching fade out after startnewgame");
        LaunchFadeOut();
    }
    if (soundManager) soundManager->introAS.Play();
    if (conversationManager) conversationManager->saveOnNextZodiridFSReached = true;
    // Lowered only after the launch block above has read it, so a later new game neither fades the
    // cover nor reports a loading time.
    gameIsStartingAndTryingToLoad = false;
    if (chaptersManager) {
        if (conversationDisplayManager)
            conversationDisplayManager->DisplayConversation(chaptersManager->beginningConversationToDisplay);
        startOnPoint = chaptersManager->beginningStartingPoint.GetObject(database);
        // The start is not aborted here: the error is logged and `startOnPoint` stays null when
        // the caller passes it on.
        if (!startOnPoint)
            engine::Log::Error("The story's beginning \"{0}\" is not in a loaded package.",
                               chaptersManager->beginningStartingPoint.techName);
    }
}

// Reads the local save again and starts from it without a cloud step; if the load fails, a new
// game starts.
void GameManager::TryToLoadLaunchFromLocalSave() {
    localSaveHasBeenSuccessfullyLoaded = savebridge::Load("main");
    StartLoadedGameOrNewGame();
}

void GameManager::StartingGame() {
    // Marks the coming start as a launch, so the cover fade and the loading event apply to it.
    gameIsStartingAndTryingToLoad = true;
    TryToLoadCloudSave();
}

void GameManager::TryToLoadCloudSave() {
    // The local save is read before the cloud step, so its result is already known when the start
    // is decided.
    localSaveHasBeenSuccessfullyLoaded = savebridge::Load("main");
    if (saveInCloudManager) saveInCloudManager->StartCloudSaveStep();
}

void GameManager::SaveGame() {
    savebridge::Save("main");
}

// ---- start cover ----

namespace {

// Waits 0.5 s, fades for about 1 s, hides the cover and destroys it 1 s later. The parameters are
// taken by value because the routine outlives the call that starts it, and the handle is checked
// after each wait because the cover may have gone.
engine::Routine FadeOutCover(engine::Handle<engine::Node> cover, std::function<void(float)> opacity) {
    co_await engine::Seconds(0.5f);
    float t = 0.0f;
    while (t < 1.0f) {
        if (opacity) opacity(1.0f - t);
        co_await engine::NextFrame();
        // Adds the frame's real share of the second, so the fade lasts about as long at any frame
        // rate: at 30 frames per second, roughly 30 steps of 0.033.
        t += engine::Time::DeltaTime();
    }
    // The loop ends without passing a final 0: after a step at t = 0.97 the opacity is still 0.03.
    if (opacity) opacity(0.0f);
    if (engine::Node* n = cover.Get()) n->SetActive(false);
    co_await engine::Seconds(1.0f);
    if (engine::Node* n = cover.Get()) n->Destroy();
}

}  // namespace

void GameManager::LaunchFadeOut() {
    // Once the cover has been destroyed, further calls do nothing. The hub's node must be active,
    // as the routine runs on it.
    if (!ImageToFadeOutAtStart.Get() || !GetNode() || !GetNode()->ActiveInHierarchy()) return;
    StartRoutine(FadeOutCover(ImageToFadeOutAtStart, startCoverOpacity));
}

// ---- outside pages ----

void GameManager::OpenPage(const std::string& address, std::string_view what) {
    // A page that does not open says so: the tap would do nothing otherwise.
    if (address.empty()) {
        engine::Log::Warning("No address configured for the {0} page.", what);
        if (showNotice) showNotice(UiText(ui::kPageNotAvailable));
        return;
    }
    // The opening comes first in the condition, so the page is tried even when no `showNotice` is
    // set; the notice follows only a failure.
    if (!engine::Device::OpenURL(address) && showNotice) showNotice(UiText(ui::kPageNoBrowser));
}

// Maps a button's key to its configured address. An unknown key does nothing, while a known key
// with an empty address gets OpenPage's notice.
void GameManager::OpenStorePage(std::string_view key) {
    if (key == "QVA")
        OpenPage(outsidePages.storeQVA, "QVA store");
    else if (key == "QV3")
        OpenPage(outsidePages.storeQV3, "QV3 store");
    else if (key == "QV2")
        OpenPage(outsidePages.storeQV2, "QV2 store");
    else if (key == "PELLIO")
        OpenPage(outsidePages.developerPage, "developer");
}

void GameManager::RateGame() {
    OpenStorePage("QV2");
}
void GameManager::OpenFacebookPage() {
    OpenPage(outsidePages.facebookPage, "social");
}
void GameManager::OpenInstagramPage() {
    OpenPage(outsidePages.instagramPage, "photo-sharing");
}
void GameManager::OpenSupportPage() {
    OpenPage(outsidePages.supportPage, "support");
}
void GameManager::OpenTermsOfUse() {
    OpenPage(outsidePages.termsOfUsePage, "terms of use");
}
void GameManager::ExitGame() {
    engine::Device::Quit();
}

// ---- screen scalers ----

float GameManager::CanvasScalerMatchFor(float width, float height) {
    // Avoids dividing by zero when the window has no height; such a window counts as wide.
    if (height <= 0.0f) return 1.0f;
    // A ratio equal to the threshold counts as wide. With a threshold of 0.6, for example, 1080 x
    // 1920 gives 0.5625 and so 0, while 1200 x 1920 gives 0.625 and so 1.
    return width / height >= ratioThresholdForCanvasScalers ? 1.0f : 0.0f;
}

void GameManager::SetCanvasScalersMatch() {
    // The size is remembered so that Update can compare against it and call this again only after
    // a change.
    screenWidth = static_cast<float>(engine::Screen::Width());
    screenHeight = static_cast<float>(engine::Screen::Height());
    float match = CanvasScalerMatchFor(screenWidth, screenHeight);
    // Empty entries are skipped; every other scaler gets the same match value.
    for (const auto& scaler : canvasScalers)
        if (scaler) scaler(match);
}

}  // namespace game
