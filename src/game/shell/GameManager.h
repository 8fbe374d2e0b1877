// GameManager: the hub. One long-lived scene object that holds every manager, the flow player and
// the in-memory save record, and runs the start-up order:
//
//   created (Awake)  30 fps, log switch, single instance, screen scalers, start cover shown
//   Start            version label, localised-label hook, story language, consent step
//   every frame      consent finished and cloud backend ready -> InitServicesPostConsent (once)
//   services         ads, notifications, game services, story references, conversants, panels,
//                    remote settings, interlude prices, device id, analytics ids, local save read,
//                    cloud-save step -> StartLoadedGameOrNewGame
//   story start      loaded game or new game, flow player started on `startOnPoint`, deferred save
//                    and upload carried out
//
// Every other part reaches a manager through `GameManager::instance`; managers never create each
// other. References are set by the scene builder (src/app/scene). Main thread only.
#pragma once

#include "dialogue/Localization.h"
#include "engine/Behaviour.h"
#include "game/ui/RichTextTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dialogue {
class ArticyFlowPlayer;
class ArticyDatabase;
class ArticyObject;
}  // namespace dialogue

namespace game {

class PrivacyManager;
class SaveProblemPanel;
class ConversationDisplayManager;
class HardCurrencyManager;
class ConversationManagerArticy;
class AdsManager;
class SocialServicesManager;
class LocalisationManager;
class NotificationsManager;
class RemoteSettingsManager;
class SaveInCloudManager;
class SoundManager;
class AnalyticsManager;
class ChaptersManager;
class InterludeManager;
class HCRewardFeedback;
class NavigationManager;
class ReadingComfort;
class PanelTweener;
class MediaContentManager;
class EndingsManager;
struct EntireSaveStructureNSS;

// Addresses of the outside pages (from configuration; empty: the page is not available).
struct OutsidePages {
    std::string storeQVA, storeQV2, storeQV3, developerPage;
    std::string facebookPage, instagramPage, supportPage, termsOfUsePage;
};

// A label the hub writes (the version). The scene builder binds it to a text component.
using TextSink = std::function<void(const std::string& text)>;

class GameManager : public engine::Behaviour {
public:
    GameManager();
    ~GameManager() override;

    static inline GameManager* instance = nullptr;

    bool buildWithDebugLogs = true;
    bool sendEngineAnalyticsEvents = true;
    bool sendFirebaseAnalyticsEvents = true;
    bool stillSendErrorsEvents = true;
    std::string playerTag = "<Player>";

    // ---- managers and the flow player (scene references) ----
    PrivacyManager* privacyManager = nullptr;
    ConversationDisplayManager* conversationDisplayManager = nullptr;
    HardCurrencyManager* hardCurrencyManager = nullptr;
    ConversationManagerArticy* conversationManager = nullptr;
    dialogue::ArticyFlowPlayer* articyFlowPlayer = nullptr;
    AdsManager* adsManager = nullptr;
    SocialServicesManager* socialServicesManager = nullptr;
    LocalisationManager* localisationManager = nullptr;
    NotificationsManager* notificationsManager = nullptr;
    RemoteSettingsManager* remoteSettingsManager = nullptr;
    SaveInCloudManager* saveInCloudManager = nullptr;
    SoundManager* soundManager = nullptr;
    AnalyticsManager* analyticsManager = nullptr;
    // Reached through the conversation manager in the design; kept here too for the start-up order.
    ChaptersManager* chaptersManager = nullptr;
    InterludeManager* interludeManager = nullptr;
    HCRewardFeedback* hcRewardFeedback = nullptr;
    NavigationManager* navigationManager = nullptr;
    // The player's reading settings (chat speed); null: the story's own timing.
    ReadingComfort* readingComfort = nullptr;
    // The story's endings and the ending screen.
    EndingsManager* endingsManager = nullptr;

    // ---- screens other parts open and close (scene panels; null while a screen doesn't exist) ----
    PanelTweener* journalScreen = nullptr;
    PanelTweener* galleryScreen = nullptr;
    PanelTweener* shopScreen = nullptr;
    PanelTweener* settingsScreen = nullptr;
    PanelTweener* cloudSaveScreen = nullptr;
    PanelTweener* leftMenu = nullptr;
    // Photos in bubbles, the gallery and the picture viewer.
    MediaContentManager* mediaContentManager = nullptr;

    // ---- panels the chapters open and close (scene references) ----
    // Shown while chapter packages load and unload.
    PanelTweener* loadingPanel = nullptr;
    // "Connect to the internet" notice, shown while an interlude cannot get internet time.
    PanelTweener* activateInternetPanel = nullptr;

    // Every screen scaler of the scene: each receives its width-or-height match.
    std::vector<std::function<void(float match)>> canvasScalers;
    // The full-screen cover shown until the game has started (null once removed).
    engine::Handle<engine::Node> ImageToFadeOutAtStart;
    // Sets the cover's opacity while it fades (bound to its opacity group by the scene).
    std::function<void(float)> startCoverOpacity;
    TextSink applicationVersion;
    dialogue::LocalizedLabel deviceIdDisplayed;
    // The outside pages opened by key (configuration).
    OutsidePages outsidePages;
    // Shows the player a short message for a moment (scene data): an outside page that cannot open.
    TextSink showNotice;
    // Width and height of the screen the scalers last followed (the window or the headless surface,
    // engine::Screen); read again on every frame, so a resize re-applies the rule.
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;

    // ---- state ----
    // The player's whole progress; null until a save is loaded, made by the first save, or put in place
    // by the cloud save.
    std::shared_ptr<EntireSaveStructureNSS> currentEntireSaveNSS;
    // Tells the player, before the story starts, that the save could not be read (scene; may be null:
    // then the game goes on with what the load left, the files concerned being kept aside).
    SaveProblemPanel* saveProblemPanel = nullptr;
    bool hasJustLoaded = false;
    dialogue::ArticyObject* loadedStartPoint = nullptr;
    bool gameIsStartingAndTryingToLoad = true;
    bool localSaveHasBeenSuccessfullyLoaded = false;
    bool hasAlreadyRated = false;
    double gameTimeFromSaveLoaded = 0.0;
    float sessionTimeToLoad = 0.0f;
    static constexpr float ratioThresholdForCanvasScalers = 0.55f;
    bool hasInitServices = false;
    bool canInitServices = false;
    bool gameLoadedAndStarted = false;
    dialogue::ArticyObject* startOnPoint = nullptr;

    // The width-or-height match for a screen: 1 when width / height >= 0.55, else 0.
    static float CanvasScalerMatchFor(float width, float height);

    // ---- operations ----
    void InitServicesPostConsent();
    void StartLoadedGameOrNewGame();
    void StartLoadedGame();
    void StartNewGame();
    void LaunchNewGame();
    void TryToLoadLaunchFromLocalSave();
    void StartingGame();
    void TryToLoadCloudSave();
    // The localised-label hook: the text after tag replacement becomes the label's rich text.
    static void AssignDialogueText(dialogue::LocalizedLabel& component, std::string_view text);
    void InitAllArticyRefs();
    void InitAllPanelTweenersStartState();
    void InitAllNPCs();
    void SetCanvasScalersMatch();
    void WriteDevideId();
    void RateGame();
    // "QVA", "QV3": the sibling titles' store pages; "QV2": this title's; "PELLIO": the developer page.
    void OpenStorePage(std::string_view key);
    void OpenFacebookPage();
    void OpenInstagramPage();
    void OpenSupportPage();
    void OpenTermsOfUse();
    void ExitGame();
    void LaunchFadeOut();

    // The platform's life-cycle hooks: the app went to the background (true) or came back (false),
    // and the app quits. Forwarded to the managers that care.
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    // Called once a story has started (QA runs hook in here).
    std::function<void()> onGameStarted;

    // Saves the game under "main" (the save code defers it until the game has started).
    void SaveGame();

    // The story database the flow player runs on (set by the scene builder).
    dialogue::ArticyDatabase* database = nullptr;
    dialogue::ArticyDatabase* Database() const { return database; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OpenPage(const std::string& address, std::string_view what);
};

}  // namespace game
