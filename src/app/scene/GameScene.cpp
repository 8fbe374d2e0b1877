// Building the game scene (see GameScene.h).
#include "app/scene/GameScene.h"

#include "app/scene/CloudScreens.h"
#include "app/scene/StoryNotice.h"
#include "app/LiveOps.h"
#include "app/scene/HouseAdScreen.h"
#include "app/scene/GalleryScreens.h"
#include "app/scene/ChapterScreens.h"
#include "app/scene/LoaderScene.h"
#include "app/scene/MainScreen.h"
#include "app/scene/MenuScreens.h"
#include "app/scene/ServicesScreens.h"
#include "app/scene/ZodiridScreens.h"

#include "engine/Files.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/EndingsManager.h"
#include "game/chapters/InterludeManager.h"
#include "game/chapters/UTime.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/economy/AdsManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/FirebaseManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/LocalisationManager.h"
#include "game/services/NotificationsManager.h"
#include "game/services/PrivacyManager.h"
#include "game/story/ReadingComfort.h"
#include "game/ui/ScreenMirror.h"
#include "game/ui/SelfVoicing.h"
#include "platform/speech/PageMirror.h"
#include "game/ui/HighContrast.h"
#include "platform/speech/SpeechOutput.h"
#include "platform/desktop/DesktopMotion.h"
#include "platform/web/PlatformWebRequests.h"
#include "game/services/RemoteSettingsManager.h"
#include "game/services/SocialServicesManager.h"
#include "game/services/SoundManager.h"
#include "game/shell/GameManager.h"
#include "platform/gameservices/GameServices.h"
#include "game/story/ArticyMethodsManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "game/story/ThoughtInfo.h"
#include "game/story/ZodiridNarrationInfo.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/MediaContentManager.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

#include <algorithm>
#include <numeric>

namespace app {

// Builds the game as one inactive node tree: the hub, the managers with their services, the
// conversation with its speakers, the screens, and last the flow player that feeds the
// conversation manager. Story data comes from SceneConfig and the settings of the run from
// SceneOptions. The parts find one another through pointers placed in the hub, the conversation
// manager and the returned GameScene, so a part has to be created before the step that reads its
// pointer. Conversant finds a conversant by its node's exact name, takes the first match and gives
// null when there is none, so it is useful only after the conversants are added.
game::NpcInfo* GameScene::Conversant(std::string_view objectName) const {
    for (game::NpcInfo* npc : conversants)
        if (npc->GetNode()->Name() == objectName) return npc;
    return nullptr;
}

namespace {

// Puts a new component on a child node of its own, named for it, and returns the component so the
// caller can wire it. The node tree holds it, so the pointer is not for the caller to delete.
template <class T>
T* AddManager(engine::Node* parent, const char* name) {
    return parent->AddChild(name)->AddComponent<T>();
}

// Completions of the local services arrive on the next frame, as a real SDK's would.
std::function<void(std::function<void()>)> NextFramePoster() {
    // The queue is looked up once, here, so the scene has to be built while the frame loop that
    // will run it is current.
    engine::MainThreadQueue* queue = engine::FrameLoop::Current() ? &engine::FrameLoop::Current()->Queue() : nullptr;
    // Without a loop the result is an empty function, not one that does nothing. Calling it would
    // throw, so whoever receives it has to test it first.
    if (!queue) return {};
    return [queue](std::function<void()> action) { queue->Post(std::move(action)); };
}

// Gives the privacy manager a consent service that works on a local file, consent.json in the data
// directory, in the mode the options ask for. The options are moved into the service and the
// service into the manager, which then owns it.
void BuildConsentService(game::PrivacyManager& privacy, const SceneOptions& options) {
    platform::LocalConsentOptions consent;
    consent.file = engine::Files::Combine(engine::Files::PersistentDataPath(), "consent.json");
    consent.mode = options.consentMode;
    consent.post = NextFramePoster();
    privacy.SetConsentService(std::make_unique<platform::LocalConsentService>(std::move(consent)));
}

// Gives the social manager local game services with achievements.json as their file, then the list
// that ties a story key to its key in either store.
void BuildGameServices(game::SocialServicesManager& social, const SceneOptions& options) {
    platform::LocalGameServicesOptions services;
    services.file = engine::Files::Combine(engine::Files::PersistentDataPath(), "achievements.json");
    services.post = NextFramePoster();
    social.SetGameServices(std::make_unique<platform::LocalGameServices>(std::move(services)));
    // The entries are added to whatever the list already holds, so a second call on the same
    // manager would list them twice.
    for (const AchievementConfig& a : options.services.achievements)
        social.achievements.push_back({a.articyKey, a.googlePlayKey, a.appStoreKey});
}

void SetLanguageIdentifiers(game::LocalisationManager& loc, const SceneOptions& options) {
    const ServicesConfig& c = options.services;
    loc.frenchIdentifier = c.frenchIdentifier;
    loc.germanIdentifier = c.germanIdentifier;
    loc.spanishIdentifier = c.spanishIdentifier;
    loc.ptbrIdentifier = c.ptbrIdentifier;
    loc.russianIdentifier = c.russianIdentifier;
    // An empty setting would leave no language to fall back on, so English stands in.
    loc.defaultIdentifier = c.defaultIdentifier.empty() ? "en" : c.defaultIdentifier;
    loc.forcedLanguage = options.language;
}

// The notification and push services the options ask for, their state in the data directory.
void BuildNotificationServices(game::NotificationsManager& manager, const SceneOptions& options) {
    // One clock for the manager and the service, so a clock set in the options, for example a
    // test's, moves both and they cannot disagree on when a notification is due.
    platform::WallClock clock = options.wallClock ? options.wallClock : platform::WallClock(platform::SystemWallClock);
    manager.wallClock = clock;
    const std::string dataDir = engine::Files::PersistentDataPath();
    if (options.notifications == SceneOptions::Notifications::Desktop) {
        platform::DesktopNotificationOptions desktop;
        desktop.busAddress = options.notificationBusAddress;
        desktop.handedOverFile = engine::Files::Combine(dataDir, "notification_timers.json");
        // Both names lead to the same picture, so a notification looks alike whichever of the two
        // it asks for.
        desktop.icons = {{"icon_small", std::string(ZODIRID_CONTENT_DIR) + "/sprites/icons/reply.png"},
                         {"icon_large", std::string(ZODIRID_CONTENT_DIR) + "/sprites/icons/reply.png"}};
        manager.SetService(std::make_unique<platform::DesktopNotifications>(clock, std::move(desktop)));
    } else {
        // Whatever the setting, if it is not Desktop the logged service is used, so the manager is
        // never left without one.
        manager.SetService(std::make_unique<platform::LoggedNotifications>(clock));
    }
    platform::PushInboxOptions push;
    push.dropFolder = options.pushInboxDir;
    push.inboxUrl = options.pushInboxUrl;
    push.appliedFile = engine::Files::Combine(dataDir, "push_applied.json");
    std::unique_ptr<platform::IWebRequests> web;
    // Web requests are made only when there is an address to ask. With a drop folder alone, web
    // stays null and the inbox is given no web access.
    if (!push.inboxUrl.empty()) {
        engine::MainThreadQueue* queue = engine::FrameLoop::Current() ? &engine::FrameLoop::Current()->Queue() : nullptr;
        // Completions go through the main thread's queue, so the code that handles a reply runs on
        // the same thread as the game.
        web = platform::MakeWebRequests([queue](std::function<void()> action) {
            if (queue) queue->Post(std::move(action));
        });
        // The inbox borrows this pointer and does not own the object. Moving the unique_ptr below
        // leaves the object at the same address, so the pointer stays good.
        push.web = web.get();
    }
    // The manager takes the inbox and the web requests together, because the inbox must not
    // outlive the requests it points to.
    manager.SetInbox(std::make_unique<platform::PushInbox>(std::move(push)), std::move(web));
}

}  // namespace

// Assembles the scene and returns it still inactive, for the caller to activate. The database is
// kept by address in the hub and by the flow player, so it has to outlive the scene. The callbacks
// set here capture component pointers and not s itself, because s is handed to the caller and its
// address may change.
GameScene BuildGameScene(engine::Node* parent, const SceneConfig& config, dialogue::ArticyDatabase& database,
                         const SceneOptions& options) {
    GameScene s;
    s.root = parent->AddChild("MainScene");
    // While the root is inactive, components added below it do not wake, so none of them runs
    // before the fields and pointers it needs are set.
    s.root->SetActive(false);

    // The hub first: its Awake makes it the single instance before any other manager wakes.
    s.hub = s.root->AddChild("GameManager")->AddComponent<game::GameManager>();
    game::GameManager& hub = *s.hub;
    hub.buildWithDebugLogs = config.buildWithDebugLogs;
    hub.playerTag = config.playerTag;
    hub.database = &database;
    // Filled by position, so the order here must follow the order of the fields in the hub's
    // struct; swapping two would compile and open the wrong page.
    hub.outsidePages = {options.outsidePages.storeQVA,     options.outsidePages.storeQV2,
                        options.outsidePages.storeQV3,     options.outsidePages.developerPage,
                        options.outsidePages.facebookPage, options.outsidePages.instagramPage,
                        options.outsidePages.supportPage,  options.outsidePages.termsOfUsePage};

    engine::Node* managers = s.root->AddChild("Managers");
    hub.privacyManager = AddManager<game::PrivacyManager>(managers, "PrivacyManager");
    BuildConsentService(*hub.privacyManager, options);
    // No pointer is kept: this manager is only placed in the tree and nothing below refers to it.
    AddManager<game::FirebaseManager>(managers, "FirebaseManager");
    hub.hardCurrencyManager = s.hardCurrency = AddManager<game::HardCurrencyManager>(managers, "HardCurrencyManager");
    hub.adsManager = s.ads = AddManager<game::AdsManager>(managers, "AdsManager");
    hub.socialServicesManager = AddManager<game::SocialServicesManager>(managers, "SocialServicesManager");
    BuildGameServices(*hub.socialServicesManager, options);
    hub.localisationManager = AddManager<game::LocalisationManager>(managers, "LocalisationManager");
    SetLanguageIdentifiers(*hub.localisationManager, options);
    hub.notificationsManager = AddManager<game::NotificationsManager>(managers, "NotificationsManager");
    BuildNotificationServices(*hub.notificationsManager, options);
    hub.notificationsManager->LoadSwitch(engine::Files::Combine(engine::Files::PersistentDataPath(), "notifications.json"));
    hub.remoteSettingsManager = s.remoteSettings =
        AddManager<game::RemoteSettingsManager>(managers, "RemoteSettingsManager");
    hub.saveInCloudManager = AddManager<game::SaveInCloudManager>(managers, "SaveInCloudManager");
    hub.analyticsManager = s.analytics = AddManager<game::AnalyticsManager>(managers, "AnalyticsManager");
    hub.soundManager = AddManager<game::SoundManager>(managers, "SoundManager");
    // Without a folder Init is not called at all.
    if (!options.soundsFolder.empty()) hub.soundManager->Init(options.soundsFolder, true);
    hub.readingComfort = AddManager<game::ReadingComfort>(managers, "ReadingComfort");
    hub.readingComfort->Load(engine::Files::Combine(engine::Files::PersistentDataPath(), "reading_comfort.json"));
    // The saved choices are loaded first and the run's options laid over them. An option that is
    // empty or not a known name yields no value, and the saved choice stands.
    if (auto speed = game::ChatSpeedFromName(options.chatSpeed)) hub.readingComfort->OverrideChatSpeed(*speed);
    if (auto on = game::SwitchFromName(options.reducedMotion)) hub.readingComfort->OverrideReducedMotion(*on);
    if (auto size = game::TextSizeFromName(options.textSize)) hub.readingComfort->OverrideTextSize(*size);
    // An answer from the environment goes before the desktop's, and "no" is an answer too: a value
    // of false still enters this branch, so the desktop is not followed.
    if (std::optional<bool> env = platform::ReducedMotionFromEnvironment())
        hub.readingComfort->SetDesktopReducedMotion(*env);
    else if (options.desktopMotion)
        hub.readingComfort->FollowDesktop(&platform::ReadDesktopReducedMotion);
    // The screen reader is followed whatever the environment said about motion, since that covers
    // a different setting.
    if (options.desktopMotion) hub.readingComfort->FollowDesktopScreenReader(&platform::ScreenReaderRunning);
    s.selfVoicing = AddManager<game::SelfVoicing>(managers, "SelfVoicing");
    s.root->AddComponent<game::HighContrastPainter>();
    if (options.speech) s.selfVoicing->openOutput = &platform::OpenSpeechDispatcher;
    // The mirror exists only where a page can be opened; otherwise no ScreenMirror node is made.
    if (auto page = platform::OpenPageMirror())
        AddManager<game::ScreenMirror>(managers, "ScreenMirror")->Attach(std::move(page), *s.selfVoicing);
    s.scriptMethods = AddManager<game::ArticyMethodsManager>(managers, "ArticyMethodsManager");

    // Chapters.
    s.chapters = AddManager<game::ChaptersManager>(managers, "ChaptersManager");
    hub.chaptersManager = s.chapters;
    s.chapters->entityRef.techName = config.chaptersEntity;
    s.chapters->beginningStartingPoint.techName = config.beginningStartingPoint;
    s.chapters->beginningStartingPackage = config.beginningPackage;
    s.chapters->beginningDate = config.beginningDate;
    // Turns configured pictures into the managers' form and keeps their order; it serves the
    // beginning's pictures as well as the chapters'.
    auto pictures = [](const std::vector<PictureConfig>& images) {
        std::vector<game::ImageElement> out;
        for (const PictureConfig& p : images) out.push_back({p.sprite, p.gallery, p.tag});
        return out;
    };
    // Chapters keep the configuration's order, so a chapter's place in this list is its place in
    // the configuration.
    for (const auto& chapter : config.chapters)
        s.chapters->chaptersInfos.push_back(
            {{chapter.interlude}, chapter.package, chapter.savedChapter, pictures(chapter.images)});
    s.chapters->beginningImagesInChapter = pictures(config.beginningImages);
    // An empty title leaves the manager's own default key in place.
    if (!config.beginningGalleryTitle.empty()) s.chapters->beginningChapterTitleKey = config.beginningGalleryTitle;
    hub.endingsManager = AddManager<game::EndingsManager>(managers, "EndingsManager");
    for (const SceneConfig::Ending& ending : config.endings)
        hub.endingsManager->endings.push_back({ending.key, ending.titleKey, ending.picture, ending.chapter});
    hub.mediaContentManager = AddManager<game::MediaContentManager>(managers, "MediaContentManager");

    // The conversation screen and the Zodirid pages.
    engine::Node* screenNode = s.root->AddChild("ConversationScreen");
    s.screen = screenNode->AddComponent<game::ConversationDisplayManager>();
    hub.conversationDisplayManager = s.screen;
    // The parent of the conversation buttons. It is made here because the buttons are added below,
    // before the screen's views are built.
    engine::Node* conversationList = screenNode->AddChild("ConversationList");
    s.zodiridPages = AddManager<game::ZodiridFSManager>(s.root, "ZodiridPages");
    s.zodiridPages->entityRef.techName = config.zodiridPageEntity;
    s.zodiridPopups = AddManager<game::ZodiridPopupManager>(s.root, "ZodiridPopups");
    s.zodiridPopups->entityRef.techName = config.zodiridPopupEntity;

    // The conversation manager with its conversants and handlers.
    engine::Node* conversationsNode = s.root->AddChild("Conversations");
    game::ConversationManagerArticy& conversations =
        *conversationsNode->AddComponent<game::ConversationManagerArticy>();
    s.conversations = &conversations;
    hub.conversationManager = s.conversations;
    conversations.diegeticTimeMultiplier = config.diegeticTimeMultiplier;
    conversations.pcResponseToZodiridEntityRef.techName = config.pcResponseToZodiridEntity;
    conversations.chaptersManager = s.chapters;
    conversations.zodiridFSManager = s.zodiridPages;
    conversations.zodiridPopupManager = s.zodiridPopups;
    // The same date as the chapters' beginningDate, so the conversation and the chapters start
    // from one day.
    conversations.currentStoryDate = config.beginningDate;

    // Buttons go into the list in their beginning order; ties keep the configuration's order.
    std::vector<size_t> order(config.conversants.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // A negative position means "where the configuration has it". With buttonPosition 2, -1 and 0
    // for A, B and C the positions are 2, 1 and 0, so the buttons come out as C, B, A.
    auto position = [&](size_t i) {
        int p = config.conversants[i].buttonPosition;
        return p < 0 ? static_cast<int>(i) : p;
    };
    // The sort has to be stable: an entry at index 0 with -1 and one at index 1 with 0 both get
    // position 0, and the first must stay first.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return position(a) < position(b); });
    std::vector<engine::Node*> buttons(config.conversants.size());
    // The children are added in sorted order but stored under the configuration's index, so
    // buttons[i] always belongs to conversants[i].
    for (size_t i : order) buttons[i] = conversationList->AddChild("Button_" + config.conversants[i].objectName);

    for (size_t i = 0; i < config.conversants.size(); ++i) {
        const ConversantConfig& cc = config.conversants[i];
        auto* npc = conversationsNode->AddChild(cc.objectName)->AddComponent<game::NpcInfo>();
        npc->manager = s.conversations;
        npc->entityRef.techName = cc.entity;
        npc->isGroupedConversation = cc.grouped;
        npc->isButtonVisibleForBeginning = cc.buttonVisible;
        // Both flags start equal: one keeps the beginning's state, the other follows the game.
        npc->isButtonCurrentlyVisible = cc.buttonVisible;
        npc->messagePrefab = cc.messagePrefab;
        npc->threadBackground = cc.threadBackground;
        npc->profilePictures.pictures = cc.profilePictures;
        npc->profilePictures.names = cc.profilePictureNames;
        npc->profilePictures.fullSizePictures = cc.profilePicturesFull;
        npc->profilePictures.owner = cc.objectName;
        // The current picture starts as the beginning's one, and the two are set together so that
        // they cannot differ at the start.
        npc->profilePictures.beginningIndex = npc->profilePictures.currentIndex = cc.profilePictureAtStart;
        npc->writingTimeMin = cc.timing.writingTimeMin;
        npc->writingTimeAdd = cc.timing.writingTimeAdd;
        npc->timeBeforeWritingMin = cc.timing.timeBeforeWritingMin;
        npc->timeBeforeWritingAdd = cc.timing.timeBeforeWritingAdd;
        npc->readingTimeMin = cc.timing.readingTimeMin;
        npc->readingTimeAdd = cc.timing.readingTimeAdd;
        npc->button = buttons[i];
        // Read after the whole list is filled, so the index is the final one: in the example above
        // A gets 2 and C gets 0. Reading it while buttons were still being added could record a
        // place that later changes.
        npc->buttonSiblingIndexForBeginning = buttons[i]->SiblingIndex();
        s.conversants.push_back(npc);
    }
    conversations.npcsInfoArray = s.conversants;
    // The lookup goes through s.conversants, so it has to follow the loop. A name that matches no
    // conversant leaves null here.
    s.chapters->beginningConversationToDisplay = s.Conversant(config.beginningConversation);

    // The player, the thought and the narration are separate fields and not part of s.conversants,
    // so Conversant does not search them.
    s.player = conversationsNode->AddChild("Player")->AddComponent<game::PlayerInfo>();
    s.player->manager = s.conversations;
    s.player->entityRef.techName = config.playerEntity;
    s.player->pcMessageDelayToAppear = config.pcMessageDelayToAppear;
    s.player->writingTimeMin = config.playerWritingTimeMin;
    s.player->writingTimeAdd = config.playerWritingTimeAdd;
    s.player->messagePrefab = config.playerMessagePrefab;
    s.player->profilePictures.pictures = config.playerProfilePictures;
    s.player->profilePictures.names = config.playerProfilePictureNames;
    s.player->profilePictures.fullSizePictures = config.playerProfilePicturesFull;
    // The player's pictures are owned under the player's tag, where a conversant's go under its
    // object name.
    s.player->profilePictures.owner = config.playerTag;
    conversations.playerInfo = s.player;

    // Linked both ways, as the player is: the speaker knows its manager and the manager knows the
    // speaker.
    s.thought = conversationsNode->AddChild("Thought")->AddComponent<game::ThoughtInfo>();
    s.thought->manager = s.conversations;
    s.thought->entityRef.techName = config.thoughtEntity;
    s.thought->thoughtDelayToAppear = config.thoughtDelayToAppear;
    s.thought->messagePrefab = config.thoughtMessagePrefab;
    conversations.thoughtInfo = s.thought;

    s.narration = conversationsNode->AddChild("ZodiridNarration")->AddComponent<game::ZodiridNarrationInfo>();
    s.narration->manager = s.conversations;
    s.narration->entityRef.techName = config.narrationEntity;
    s.narration->narrationDelayToAppear = config.narrationDelayToAppear;
    s.narration->messagePrefab = config.narrationMessagePrefab;
    conversations.zodiridNarrationInfo = s.narration;

    // The conversation screen's views, the Zodirid's screens and the menus over them.
    MainScreen mainScreen = BuildMainScreen(s);
    s.backToList = mainScreen.backToList;
    BuildZodiridScreens(s);
    // Needs the media manager already in the hub; without it the builder returns and no photo
    // screens exist.
    BuildGalleryScreens(s);
    // Takes the main screen's parts as an argument, which fixes its place after BuildMainScreen.
    BuildMenuScreens(s, mainScreen);
    BuildCloudScreens(s);
    BuildServicesScreens(s, options);
    // The interlude page, the journal and their panels, above the main screen.
    BuildChapterScreens(s);

    // The live services: remote settings, the two analytics services, the ads and their panels.
    if (const LiveOpsServices* live = options.liveOps) {
        s.remoteSettings->remoteConfig = live->remoteConfig;
        s.analytics->cloudSink = live->cloudAnalytics;
        s.analytics->engineSink = live->engineAnalytics;
        s.ads->adService = live->ads;
        s.ads->appKey = live->adsAppKey;
        // The cast gives null when the ads come from another kind of service, and the builder is
        // called with that null.
        if (options.withVisuals)
            s.houseAds =
                BuildHouseAdScreen(s.root, std::dynamic_pointer_cast<platform::HouseAdService>(live->ads), &hub);
    }
    // The time service's first address may come from remote settings (only when the remote side
    // names one: otherwise the configured list stays as it is).
    game::UTime::SetRemoteTimeServerSource([] {
        // The source is held by UTime and not by the scene, so it may be asked when no scene is
        // awake. It therefore goes through the current instance on every call and answers with an
        // empty string when there is no hub, no manager or no remote value.
        game::GameManager* h = game::GameManager::instance;
        game::RemoteSettingsManager* r = h ? h->remoteSettingsManager : nullptr;
        return r && r->HasRemoteKey("utcTimeServer") ? r->utcTimeServerToUse : std::string();
    });

    // The start cover.
    if (options.withVisuals) {
        engine::OpacityGroup* coverOpacity = nullptr;
        hub.ImageToFadeOutAtStart = BuildStartCover(s.root, &coverOpacity);
        // The pointer is captured by value, so this must come after BuildStartCover has filled it
        // in; captured earlier, it would still be null.
        hub.startCoverOpacity = [coverOpacity](float a) { coverOpacity->alpha = a; };
    } else {
        // Without visuals a bare node takes the cover's place, so the hub's pointer is set either
        // way, while startCoverOpacity is not.
        hub.ImageToFadeOutAtStart = s.root->AddChild("StartCover");
    }

    // One notice for the game: an outside page that cannot open, and the story's reloads (--watch-story).
    std::function<void(const std::string&)> notice = BuildStoryNotice(s);
    // The hub gets the notice in either case; the scene's own copy is set only when the options
    // ask for story notices.
    hub.showNotice = notice;
    if (options.storyNotice) s.showNotice = notice;

    // The flow player, driven by the conversation manager.
    s.flowPlayer = std::make_unique<dialogue::ArticyFlowPlayer>(database);
    // Calls made from the story's scripts are answered by the ArticyMethodsManager created above.
    s.flowPlayer->SetMethodProvider(s.scriptMethods);
    game::ConversationManagerArticy* cm = s.conversations;
    // Both handlers hold the conversation manager's pointer and pass the player's events on
    // unchanged, so the choice of what happens next lies with that manager.
    s.flowPlayer->OnFlowPlayerPaused = [cm](dialogue::ArticyObject* object) { cm->OnFlowPlayerPaused(object); };
    s.flowPlayer->OnBranchesUpdated = [cm](const std::vector<dialogue::Branch>& b) { cm->OnBranchesUpdated(b); };
    // The scene owns the player and the hub only borrows it. Returning the scene moves the owning
    // pointer but not the player, so the hub's pointer holds for as long as the caller keeps the
    // GameScene.
    hub.articyFlowPlayer = s.flowPlayer.get();

    return s;
}

}  // namespace app
