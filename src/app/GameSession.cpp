// One run of the game (see GameSession.h). Sections: the main-scene load, begin, frames.
#include "app/GameSession.h"
#include "game/story/ConversationManagerArticy.h"

#include <cstdio>

#include "app/scene/LoaderScene.h"

#include "dialogue/Log.h"
#include "dialogue/Objects.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/chapters/EndingsManager.h"
#include "game/chapters/UTime.h"
#include "game/persistence/FirebaseManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "engine/Files.h"
#include "platform/auth/AuthBackend.h"
#include "platform/cloud/LocalCloudStorage.h"
#include "platform/cloud/WebDavStorage.h"
#include "game/shell/GameManager.h"
#include "game/services/NotificationsManager.h"
#include "game/shell/Launcher.h"
#include "game/story/Utilities.h"
#include "game/ui/SelfVoicing.h"
#include "game/ui/ScreenTexts.h"
#include "game/shell/StoryReload.h"
#include "game/ui/KeyboardControls.h"
#include "engine/ui/KeyboardNavigation.h"

#include <chrono>
#include <random>
#include <utility>
#include <thread>

namespace app {

// ---- the main-scene load ----

// Progress of the main scene: 0.1 while the story loads, 0.9 once the scene is built (activation
// held back), 1 once it is active.
class GameSession::MainSceneLoad final : public game::SceneLoadOperation {
public:
    float Progress() const override { return progress; }
    bool IsDone() const override { return done; }
    float progress = 0.1f;
    bool done = false;
};

// Called by the launcher through its loadSceneAsync hook. The operation handed back is shared:
// PollMainSceneLoad moves its progress on frame by frame while the launcher reads it. Either
// branch below leaves the result in pendingStory, so the poll has a single path to follow.
std::shared_ptr<game::SceneLoadOperation> GameSession::StartMainSceneLoad() {
    load = std::make_shared<MainSceneLoad>();
    std::string path = settings.storyFile;
    // The version about to be read is the one the watch compares with.
    if (settings.watchStory) {
        storyWatch = std::make_unique<StoryWatch>(path, settings.backgroundLoad);
        // The watch can refuse a rebuilt story before there is a scene, or in a scene without a
        // notice hook, hence both tests.
        storyWatch->onRefused = [this] {
            if (scene && scene->showNotice) scene->showNotice(game::UiText(game::ui::kStoryRefused));
        };
    }
    if (settings.backgroundLoad) {
        // The worker gets its own copy of the path and touches no member of the session. The
        // destructor still waits for it.
        pendingStory = std::async(std::launch::async, [path] { return dialogue::ArticyDatabase::LoadFromFile(path); });
    } else {
        // The file is read right here, before the launcher gets its operation back; the future is
        // ready at the first poll.
        std::promise<dialogue::LoadResult> now;
        now.set_value(dialogue::ArticyDatabase::LoadFromFile(path));
        pendingStory = now.get_future();
    }
    return load;
}

void GameSession::PollMainSceneLoad() {
    // Runs every frame and goes quiet once the scene is active or an error is set. A failed load
    // never reaches done: the error makes Finished() true instead.
    if (!load || load->done || !error.empty()) return;
    if (!scene) {
        // A wait of zero seconds only asks whether the story is there, so the loader's frames go
        // on during a background load. After get() the future is no longer valid, but by then
        // either the scene or an error keeps the poll out of this block.
        if (!pendingStory.valid() || pendingStory.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        dialogue::LoadResult result = pendingStory.get();
        if (!result) return Fail(result.error);
        database = std::move(result.database);
        // The scene configuration and the story are separate files, so they are compared before
        // anything is built from them; a mismatch ends the run with its message.
        std::string mismatch = CheckSceneConfigAgainstStory(*config, *database, settings.configFile);
        if (!mismatch.empty()) return Fail(mismatch);
        LiveOpsSettings live;
        live.configFile = settings.liveOpsFile;
        live.remoteDefaultsFile = settings.remoteConfigFile;
        live.analyticsDir = settings.analyticsDir;
        // A replay keeps the live services offline.
        live.offline = settings.replay != nullptr;
        liveOps = MakeLiveOpsServices(live, *loop);
        SceneOptions options;
        // The scene gets a pointer into the session's liveOps, which is why the services are made
        // first.
        options.liveOps = &*liveOps;
        options.soundsFolder = settings.soundsFolder;
        options.outsidePages = pages;
        options.withVisuals = settings.withVisuals;
        options.notifications = settings.desktopNotifications ? SceneOptions::Notifications::Desktop
                                                              : SceneOptions::Notifications::Logged;
        options.notificationBusAddress = settings.notificationBusAddress;
        options.pushInboxDir = settings.pushInboxDir;
        options.pushInboxUrl = settings.pushInboxUrl;
        options.consentMode = settings.consentMode;
        options.consentSheet = settings.consentSheet;
        options.language = settings.language;
        options.chatSpeed = settings.chatSpeed;
        options.reducedMotion = settings.reducedMotion;
        options.textSize = settings.textSize;
        options.desktopMotion = settings.desktopMotion;
        options.speech = settings.speech;
        options.captureScreen = settings.captureScreen;
        options.copyToClipboard = settings.copyToClipboard;
        options.autoplay = settings.autoplaySeed.has_value();
        options.storyNotice = settings.watchStory;
        options.services = LoadServicesConfig(settings.servicesFile, settings.configFile);
        // On the simulated clock, notification times follow its real time from the session's start.
        if (manual || recorder.IsOpen()) options.wallClock = [this] { return wallAtStart + loop->RealtimeSinceStartup(); };
        // The scene is built on the session's own config and database, so both must outlive it;
        // the destructor drops the scene before the database.
        scene = BuildGameScene(loop->GetScene().Root(), *config, *database, options);
        if (settings.autoplaySeed) {
            bot = scene->root->AddChild("Autoplay")->AddComponent<Autoplay>(*settings.autoplaySeed, settings.autoplaySpend);
            bot->backToList = scene->backToList;
        }
        // Everything that listens to the scene is attached here, before SetActive(true) below, so
        // that what happens on activation is already followed. Services the scene was built
        // without are skipped one by one.
        if (!settings.transcriptFile.empty()) {
            transcript.Attach(*scene->conversations, *database, scene->hub->mediaContentManager, scene->screen);
            if (scene->hub->notificationsManager && scene->hub->notificationsManager->Service())
                transcript.AttachNotifications(*scene->hub->notificationsManager->Service(),
                                               [this] { return GameTime(); },
                                               scene->hub->notificationsManager->wallClock);
            if (scene->hardCurrency) transcript.AttachCurrency(*scene->hardCurrency);
            if (scene->hub->saveInCloudManager) transcript.AttachCloud(*scene->hub->saveInCloudManager);
            if (scene->ads) transcript.AttachAds(*scene->ads);
            if (scene->chapters) transcript.AttachChapters(*scene->chapters);
            // Offers are looked for at the end of each frame, and not before the game has loaded
            // and started. The handler captures the session, so the destructor has to remove it.
            offerHandler = loop->AddPhaseHandler(engine::FramePhase::EndOfFrame, [this] {
                if (!scene || !scene->hub || !scene->hub->gameLoadedAndStarted) return;
                for (const ScreenOffer& offer : offers.NewlyOffered(*scene->hub, scene->backToList))
                    transcript.WriteOffer(offer, scene->conversations->StoryTimeStamp());
            });
            if (scene->hub && scene->hub->endingsManager) transcript.AttachEndings(*scene->hub->endingsManager);
        }
        if (engine::KeyboardNavigation* keys = engine::KeyboardNavigation::Current()) game::UseKeyboardControls(*keys);
        if (speechLog.is_open() && scene->selfVoicing)
            scene->selfVoicing->speechLog = [this](const std::string& utterance) {
                speechLog << utterance << '\n';
                // Flushed after each utterance, so a run that is killed keeps what was spoken
                // until then.
                speechLog.flush();
            };
        if (!settings.coverageFile.empty()) {
            // Every pause, before the conversation manager routes it.
            auto route = std::move(scene->flowPlayer->OnFlowPlayerPaused);
            // Wraps the handler that BuildGameScene installed, so this must come after the build.
            // The wrapper has taken that handler over and must pass the pause on, or the story
            // would stop at its first fragment; calling an empty std::function would throw, hence
            // the test.
            scene->flowPlayer->OnFlowPlayerPaused = [this, route = std::move(route)](dialogue::ArticyObject* object) {
                coverage.Record(object);
                if (route) route(object);
            };
        }
        // On a simulated clock the machine never sleeps between frames: coming back is only what a
        // test makes of it.
        if ((manual || recorder.IsOpen()) && scene->interlude) scene->interlude->wallClock = [] { return engine::Time::RealtimeSinceStartup(); };
        // Fast waits in a window: each leap of the internet clock reads to the page as a sleep of the
        // device, after which it asks the time again (see LeapWhileWaiting).
        if (settings.fastWaits && !manual && !recorder.IsOpen() && scene->interlude)
            scene->interlude->wallClock = [this] { return engine::Time::RealtimeSinceStartup() + leapedSeconds; };
        load->progress = 0.9f;
    }
    // Outside the block above because the launcher may hold activation back: later polls skip the
    // build, since scene is set, and come here until it is allowed. If it already is, the scene is
    // built and activated in the same frame.
    if (load->allowSceneActivation) {
        scene->root->SetActive(true);
        load->progress = 1.0f;
        load->done = true;
        if (loader) loader->Destroy();
        // Cleared because the destructor destroys the loader too if the pointer is still set.
        loader = nullptr;
    }
}

// ---- the story watch ----

void GameSession::PollStoryWatch() {
    // A reload needs a finished main scene to work on, so nothing is polled during the load or
    // after an error.
    if (!storyWatch || !scene || !load || !load->done || !error.empty()) return;
    // A rebuilt story is held here until the game has started, and the watch is not asked again
    // while one is held. Moving it out below empties the slot, so polling resumes on the next
    // frame.
    if (!rebuiltStory) rebuiltStory = storyWatch->Poll(loop->RealtimeSinceStartup());
    if (!rebuiltStory || !scene->hub || !scene->hub->gameLoadedAndStarted) return;
    std::unique_ptr<dialogue::ArticyDatabase> fresh = std::move(rebuiltStory);
    // Checked as at the first load, but a mismatch here is not fatal: the new story is dropped,
    // the watch is told why, and the game goes on with the one it has.
    if (std::string mismatch = CheckSceneConfigAgainstStory(*config, *fresh, settings.configFile); !mismatch.empty())
        return storyWatch->Refuse(mismatch);
    // A flow player of its own, bound as the old one was (the coverage log's hook included).
    auto player = std::make_unique<dialogue::ArticyFlowPlayer>(*fresh);
    player->SetMethodProvider(scene->flowPlayer->MethodProvider());
    // The handlers are moved, not copied: from here on the old player reports to nobody.
    player->OnFlowPlayerPaused = std::move(scene->flowPlayer->OnFlowPlayerPaused);
    player->OnBranchesUpdated = std::move(scene->flowPlayer->OnBranchesUpdated);
    std::unique_ptr<dialogue::ArticyFlowPlayer> oldPlayer = std::exchange(scene->flowPlayer, std::move(player));
    // The old story stays alive in this local until the function returns, because
    // ReloadStoryInPlace needs both versions to compare them and find where to resume.
    std::unique_ptr<dialogue::ArticyDatabase> old = std::exchange(database, std::move(fresh));
    const game::StoryReloadOutcome outcome = game::ReloadStoryInPlace(*scene->hub, *database, *scene->flowPlayer, *old);
    const char* lines = outcome.linesChanged == 1 ? "line" : "lines";
    if (outcome.removedLine.empty())
        engine::Log::Info("[Story] Reloaded {0}: {1} {2} changed; the game resumes at '{3}'.", settings.storyFile,
                          outcome.linesChanged, lines, outcome.resumedAt);
    else
        engine::Log::Info("[Story] Reloaded {0}: {1} {2} changed; the line '{3}' is gone: the game resumes at '{4}'.",
                          settings.storyFile, outcome.linesChanged, lines, outcome.removedLine, outcome.resumedAt);
    if (scene->showNotice) {
        // Zero and one have texts of their own; 3 changed lines take the third text with "3"
        // filled in.
        const int n = outcome.linesChanged;
        scene->showNotice(n == 0   ? game::UiText(game::ui::kStoryReloadedNone)
                          : n == 1 ? game::UiText(game::ui::kStoryReloadedOne)
                                   : game::UiText(game::ui::kStoryReloadedMany, {std::to_string(n)}));
    }
}

// ---- begin ----

GameSession::GameSession(SessionSettings s, engine::FrameLoop* externalLoop) : settings(std::move(s)) {
    // Three ways to get a loop: the runner's, one on a simulated clock, or one on the real clock.
    // Two facts set here are tested throughout: a null ownLoop means that somebody else steps the
    // frames, and a non-null manual means that game time moves only when Step() advances it. A
    // replay takes the simulated clock whatever manualClock says, starting at the recorded
    // clockStart.
    if (externalLoop) {
        loop = externalLoop;
    } else if (settings.manualClock || settings.replay) {
        manual = std::make_unique<engine::ManualClock>(settings.replay ? settings.replay->clockStart : 0.0);
        ownLoop = std::make_unique<engine::FrameLoop>(*manual);
    } else {
        steady = std::make_unique<engine::SteadyClock>();
        ownLoop = std::make_unique<engine::FrameLoop>(*steady);
    }
    if (ownLoop) loop = ownLoop.get();
    // Held by a shared pointer so that copies of the function below draw from one generator; the
    // same timingSeed gives the same sequence. The source is global to the game, so the destructor
    // takes it out again.
    auto random = std::make_shared<std::mt19937_64>(settings.timingSeed);
    game::Utilities::SetRandomSource(
        [random] { return std::uniform_real_distribution<float>(0.0f, std::nextafter(1.0f, 2.0f))(*random); });
    if (settings.replay || !settings.recordFile.empty()) SetUpReplay();
}

GameSession::~GameSession() {
    // A story still loading is waited for before anything is torn down; once the result has been
    // taken the future is invalid and there is nothing to wait for.
    if (pendingStory.valid()) pendingStory.wait();
    EndRecording();
    DropReplay();
    // Ends the internet-time worker now, while the frame loop its completions are posted to still exists.
    game::UTime::Reset();
    // Ends the live services' web worker for the same reason.
    if (liveOps) liveOps->Shutdown();
    if (internetClock) game::UTime::SetWebRequests(nullptr);
    internetClock.reset();
    // These handlers capture the session. On the runner's loop, which lives on, one left behind
    // would call into a destroyed object.
    if (loop && pollHandler) loop->RemovePhaseHandler(pollHandler);
    if (loop && lifeCycleHandler) loop->RemovePhaseHandler(lifeCycleHandler);
    if (loop && offerHandler) loop->RemovePhaseHandler(offerHandler);
    // Cloud workers may still finish after this. They post through the shared target, and with its
    // loop cleared under the lock their late answers are dropped instead of reaching a loop that
    // is gone.
    if (cloudPostTarget) {
        std::lock_guard lock(cloudPostTarget->mutex);
        cloudPostTarget->loop = nullptr;
    }
    if (ownLoop) {
        ownLoop.reset();
    } else if (loop) {
        // The runner's loop outlives the session: take our nodes out of it now.
        if (scene && scene->root) scene->root->Destroy();
        if (loader) loader->Destroy();
        // The runner may not step another frame, so the destroys asked for above are carried out
        // now, while the scene and the database they may refer to still exist.
        loop->GetScene().FlushDestroys();
    }
    scene.reset();
    // The cloud's workers go with the session (its scene, whose completions they posted to, is gone).
    game::FirebaseManager::SetServices(nullptr);
    // After the scene, which was built on references into it.
    database.reset();
    game::Utilities::SetRandomSource(nullptr);
}

void GameSession::Fail(std::string message) {
    // The first failure is the one kept, as later ones are often its consequences. A non-empty
    // error also makes Finished() true, which ends the run.
    if (error.empty()) error = std::move(message);
    engine::Log::Error("{0}", error);
}

// Must succeed before the first frame. On false the caller prints Error() and drops the session.
// What can fail for a bad file is tried first, before the cloud, the clock and the loader are set
// up.
bool GameSession::Begin() {
    // The story runtime reports bad content through the game's log, so the log switch covers it too.
    dialogue::SetLogSink([](dialogue::LogLevel level, std::string_view text) {
        switch (level) {
            case dialogue::LogLevel::Info: engine::Log::Info(text); break;
            case dialogue::LogLevel::Warning: engine::Log::Warning(text); break;
            case dialogue::LogLevel::Error: engine::Log::Error(text); break;
        }
    });
    SceneConfigResult parsed = LoadSceneConfig(settings.configFile);
    if (!parsed.config) {
        error = parsed.error;
        return false;
    }
    config = std::move(parsed.config);
    if (!settings.pagesFile.empty()) pages = LoadOutsidePages(settings.pagesFile);
    if (!settings.transcriptFile.empty() && !transcript.Open(settings.transcriptFile, &error)) return false;
    if (!settings.coverageFile.empty() && !coverage.Open(settings.coverageFile, &error)) return false;
    if (!settings.speechLogFile.empty()) {
        // Started anew on each run, unlike the coverage log, which is appended to.
        speechLog.open(settings.speechLogFile, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!speechLog) {
            error = settings.speechLogFile + ": cannot be written";
            return false;
        }
    }

    SetUpCloud();
    engine::Time::SetTimeScale(settings.timeScale);
    // GameTime() counts from here, because the runner's loop may have been running before the
    // session began.
    startTime = engine::Time::TimeSinceStart();
    SetUpInternetTime();

    // The loader scene: its spinner and fading group; the main scene loads behind it.
    loader = loop->GetScene().Root()->AddChild("Loader");
    // Kept inactive while the hooks are filled in, so the launcher finds all of them in place when
    // the loader is switched on below.
    loader->SetActive(false);
    auto* launcher = loader->AddComponent<game::Launcher>();
    if (settings.withVisuals) {
        LoaderVisuals visuals = BuildLoaderVisuals(loader);
        launcher->containerOpacity = [group = visuals.container] { return group->alpha; };
        launcher->setContainerOpacity = [group = visuals.container](float a) { group->alpha = a; };
        launcher->canvasScaler = [canvas = visuals.canvas](float m) { canvas->matchWidthOrHeight = m; };
        launcher->progressElement = visuals.spinner;
    } else {
        // With no visuals there is no group to fade, so the getter and the setter share one
        // number: the launcher still reads back the opacity it wrote and its fade can run its
        // course.
        auto opacity = std::make_shared<float>(0.0f);
        launcher->containerOpacity = [opacity] { return *opacity; };
        launcher->setContainerOpacity = [opacity](float a) { *opacity = a; };
        launcher->progressElement = loader->AddChild("Spinner");
    }
    launcher->loadSceneAsync = [this](int) { return StartMainSceneLoad(); };
    loader->SetActive(true);

    // The load comes first: the story watch does nothing until load->done, so in the frame that
    // activates the scene it can already take its first look.
    pollHandler = loop->AddPhaseHandler(engine::FramePhase::Update, [this] {
        PollMainSceneLoad();
        PollStoryWatch();
    });
    // Read once. On a simulated clock or while recording, the scene's wall clock is this moment
    // plus the loop's real time: 90 s into the run it says start + 90 s, however fast the frames
    // went by.
    wallAtStart = platform::SystemWallClock();
    if (!BeginRecording()) return false;
    if (settings.backgroundAt || settings.foregroundAt)
        lifeCycleHandler = loop->AddPhaseHandler(engine::FramePhase::Update, [this] {
            // Sums of short frames can land a hair under the mark (thirty frames of 1/30 s need
            // not add up to exactly 1.0), so the comparisons allow 1e-9 s.
            const double t = GameTime();
            // Put off until there is a scene to pause, so a time that falls within the load takes
            // effect after it.
            if (settings.backgroundAt && !backgroundDone && t + 1e-9 >= *settings.backgroundAt && Scene()) {
                backgroundDone = true;
                Pause();
            }
            // Coming back needs a pause first. With the background at 10 s and the foreground at 5
            // s, both happen in the frame that reaches 10 s; a foreground time alone does nothing.
            if (settings.foregroundAt && !foregroundDone && backgroundDone && t + 1e-9 >= *settings.foregroundAt) {
                foregroundDone = true;
                Resume();
            }
        });
    return true;
}

// ---- life cycle ----

void GameSession::Pause() {
    // Noted before the game reacts, so the event precedes in the recording whatever the pause
    // brings about.
    RecordEvent(RecordedEvent::Of(RecordedEvent::Kind::Pause));
    engine::Log::Info("[App] The app goes to the background at {0:.1f} s.", GameTime());
    if (scene && scene->hub) scene->hub->OnApplicationPause(true);
}

void GameSession::Resume() {
    RecordEvent(RecordedEvent::Of(RecordedEvent::Kind::Resume));
    engine::Log::Info("[App] The app comes back at {0:.1f} s.", GameTime());
    if (scene && scene->hub) scene->hub->OnApplicationPause(false);
}

void GameSession::Quit() {
    // Both the runner's quit event and RunSessionToEnd can lead here; the game must hear of the
    // quit once.
    if (quitDone) return;
    quitDone = true;
    if (scene && scene->hub) scene->hub->OnApplicationQuit();
    // A last upload may be on its way: its answers are handled here, for a few seconds at most.
    game::SaveInCloudManager* cloud = scene && scene->hub ? scene->hub->saveInCloudManager : nullptr;
    // Measured on the machine's clock: no frames are stepped here, so game time stands still and
    // could never end the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (cloud && cloud->uploadInFlight && std::chrono::steady_clock::now() < end) {
        // The upload's answer arrives as an action on the loop's queue, which no frame empties any
        // more, so it is run by hand. The short sleep keeps the wait from spinning while the queue
        // is empty.
        if (loop->Queue().RunPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EndRecording();
}

// Gives 0 unless autoplay is locked out; 3 sets that case apart from the 1 that callers return for
// an error.
int GameSession::LockOutExit() const {
    if (!LockedOut()) return 0;
    std::fprintf(stderr, "zodirid: autoplay: %s\n", bot->LockOutMessage().c_str());
    return 3;
}

// ---- the cloud ----

void GameSession::SetUpCloud() {
    // Services handed to the session replace everything below, the folder checks included.
    if (givenCloud) {
        game::FirebaseManager::SetServices(givenCloud);
        return;
    }
    const bool localFolder = !settings.cloudDir.empty();
    // Cloud saves need a local folder or webDavOnly. RunGame clears the folder while recording,
    // which switches them off here.
    if (!localFolder && !settings.webDavOnly) {
        game::FirebaseManager::SetServices(nullptr);
        return;
    }
    // The local cloud folder holds the saves and the accounts of whoever shares it: one that is not the
    // player's own, or that others can write to, could have links planted in it; it is not used.
    if (localFolder) {
        // The two subfolders are checked as well as the folder itself; the first problem found
        // turns cloud saves off for the whole run, while the game goes on without them.
        for (const std::string& folder : {settings.cloudDir, engine::Files::Combine(settings.cloudDir, "accounts"),
                                          engine::Files::Combine(settings.cloudDir, "saves")}) {
            if (std::string problem = engine::Files::FolderNotPrivate(folder); !problem.empty()) {
                engine::Log::Error("[CloudSave] Cloud saves are off: {0}.", problem);
                game::FirebaseManager::SetServices(nullptr);
                return;
            }
        }
    }
    if (!cloudPostTarget) cloudPostTarget = std::make_shared<CloudPostTarget>();
    cloudPostTarget->loop = loop;
    // Called from worker threads. The lock is held across the test and the Post, so the destructor
    // cannot take the loop away between the two. The lambda shares ownership of the target, which
    // therefore outlives the session if a worker does.
    platform::CloudPoster post = [target = cloudPostTarget](std::function<void()> action) {
        std::lock_guard lock(target->mutex);
        if (target->loop) target->loop->Queue().Post(std::move(action));
    };
    auto services = std::make_shared<game::CloudServices>();
    services->dataDirectory = engine::Files::PersistentDataPath();
    // Without a local folder the sign-in knows WebDAV accounts alone (it never reads the accounts folder).
    const std::string accountsFolder = localFolder ? engine::Files::Combine(settings.cloudDir, "accounts") : std::string();
    // The sign-in session is kept in the data directory, apart from the accounts in the cloud
    // folder.
    services->auth = std::make_shared<platform::LocalAuthBackend>(
        engine::Files::Combine(services->dataDirectory, "CloudAuth", "session.json"), accountsFolder, post);
    services->signInAtStart = settings.signIn;
    services->accountAtStart = settings.account;
    if (localFolder) {
        services->localStorage = std::make_shared<platform::LocalCloudStorage>(settings.cloudDir, post);
        services->accounts = std::make_shared<platform::LocalAccounts>(accountsFolder);
        auto accounts = services->accounts;
        const std::string account = settings.account;
        // An account named in the settings answers at once, without a sheet. Otherwise the player
        // picks in the scene's sheet, and where no sheet exists the answer is "none picked". Each
        // path must call done or hand it on, since the sign-in waits for it.
        services->pickAccount = [this, accounts, account](std::function<void(std::optional<platform::LocalAccount>)> done) {
            if (!account.empty()) {
                auto picked = accounts->FindOrCreate(account);
                if (!picked) engine::Log::Warning("[Auth] \"{0}\" cannot be a local account id.", account);
                return done(picked);
            }
            if (scene && scene->openAccountSheet) return scene->openAccountSheet(std::move(done));
            done(std::nullopt);
        };
    }
    if (!settings.webDavUrl.empty()) {
        // The settings give only the URL; the user and the password come from the environment. If
        // they are not there this is a warning, and the rest of the cloud is still set up.
        services->webDavAccount = platform::WebDavAccount::FromEnvironment(settings.webDavUrl);
        if (!services->webDavAccount)
            engine::Log::Warning(
                "[Auth] --cloud webdav: needs ZODIRID_WEBDAV_USER and ZODIRID_WEBDAV_PASSWORD in the environment.");
    }
    const std::string caFile = settings.webDavCaFile;
    services->makeWebDavStorage = [post, caFile](const platform::WebDavAccount& a) {
        return std::make_shared<platform::WebDavStorage>(platform::WebDavOptions{a.url, a.user, a.password, caFile},
                                                         post);
    };
    services->checkWebDavAccount = [post, caFile](const platform::WebDavAccount& a,
                                                  std::function<void(const platform::CloudAnswer&)> done) {
        // The callback below holds the storage it is called by. Letting go of it only after done()
        // keeps the object alive through the answer and then breaks that circle.
        auto storage = std::make_shared<platform::WebDavStorage>(
            platform::WebDavOptions{a.url, a.user, a.password, caFile}, post);
        // The storage lives until its answer has been handled (on the main thread).
        storage->CheckAccount([storage, done](const platform::CloudAnswer& answer) mutable {
            done(answer);
            storage.reset();
        });
    };
    game::FirebaseManager::SetServices(std::move(services));
}

void GameSession::SetUpInternetTime() {
    InternetTimeSetting time = settings.internetTime;
    // An unset time follows the clock: simulated with a simulated clock, real otherwise.
    if (time.kind == InternetTimeSetting::Kind::Default)
        time.kind = manual ? InternetTimeSetting::Kind::Simulated : InternetTimeSetting::Kind::Real;
    game::UTime::Reset();
    if (time.kind == InternetTimeSetting::Kind::Real) {
        internetClock.reset();
        game::UTime::SetWebRequests(nullptr);
        return;
    }
    engine::FrameLoop* frameLoop = loop;
    // MinValue stands for "no start given": the simulated time then begins at the present.
    const engine::DateTime start = time.start == engine::DateTime::MinValue() ? engine::DateTime::UtcNow() : time.start;
    // Driven by unscaled time, so the time scale does not speed it up. The functions capture the
    // loop and not the session; the destructor uninstalls the clock before the loop goes.
    internetClock = std::make_shared<SimulatedInternetClock>(
        start, [frameLoop] { return frameLoop->GetTime().unscaledTime; },
        [frameLoop](std::function<void()> action) { frameLoop->Queue().Post(std::move(action)); });
    internetClock->offline = time.kind == InternetTimeSetting::Kind::Offline;
    game::UTime::SetWebRequests(internetClock);
}

// ---- frames ----

namespace {
// A wait of six hours, 21600 s, takes 12 leaps, that is 12 frames.
constexpr double kFastWaitLeapSeconds = 1800.0;
}

void GameSession::Step() {
    // With an external loop this does nothing, as its runner steps the frames. Asking Finished()
    // first also stops a replay that has ended before another frame time is read.
    if (Finished() || !ownLoop) return;
    if (settings.replay) {
        // A replay takes the recorded frame times as they are, so its frames are as long as those
        // of the recorded run.
        manual->SleepUntil(settings.replay->frames[replayFrame++]);
    } else if (manual) {
        // Only the waiting is shortened: while an interlude waits, each frame is as long as the
        // loop's maximumDeltaTime, and frameSeconds applies again as soon as the wait ends.
        const bool waits = settings.fastWaits && InterludeWaits();
        manual->Advance(waits ? loop->GetTime().maximumDeltaTime : settings.frameSeconds);
    }
    loop->Step();
    if (settings.fastWaits && manual) {
        // The end has to last 120 s of game time without a break: reached at 300 s, it finishes
        // the run at 420 s. If a branch opens up in between, the count goes back to -1, meaning
        // "not at the end", and starts over.
        if (!StoryAtItsEnd()) storyEndSince = -1;
        else if (storyEndSince < 0) storyEndSince = GameTime();
        else if (GameTime() - storyEndSince >= 120) storyEnded = true;  // its last line is logged by then
    }
}

void GameSession::LeapWhileWaiting() {
    // A window's frames keep their real length: the simulated internet clock leaps instead, half an
    // hour a frame, so a wait for midnight passes in a few seconds.
    if (!settings.fastWaits || manual || !internetClock || !InterludeWaits()) return;
    internetClock->Advance(kFastWaitLeapSeconds);
    // Kept in step with the clock's leap, because the interlude's wallClock adds this sum: both
    // must jump by the same amount for the page to take the leap as a sleep.
    leapedSeconds += kFastWaitLeapSeconds;
}

bool GameSession::InterludeWaits() const {
    return scene && load && load->done && scene->interlude && scene->interlude->isActive &&
           scene->interlude->currentButtonState == game::InterludeButtonState::PayingContent;
}

bool GameSession::StoryAtItsEnd() const {
    if (!scene || !load || !load->done || !scene->flowPlayer) return false;
    dialogue::ArticyFlowPlayer& player = *scene->flowPlayer;
    // Only a pause on a dialogue fragment can be the end; a pause on another kind of object does
    // not count. The fragment is an end when none of its branches is valid, which includes having
    // no branches at all.
    if (!player.CurrentObject() || !player.CurrentObject()->As<dialogue::DialogueFragment>()) return false;
    for (const dialogue::Branch& b : player.AvailableBranches())
        if (b.IsValid) return false;
    return true;
}

void GameSession::RunFor(double seconds) {
    // For a session that steps its own loop: with an external one Step() does nothing and time
    // would not advance here. The 1e-9 in the test below avoids an extra frame when the sum of the
    // frames falls just short of the end.
    double end = GameTime() + seconds;
    while (!Finished() && GameTime() < end - 1e-9) Step();
}

double GameSession::GameTime() const {
    return loop->GetTime().time - startTime;
}

bool GameSession::Finished() const {
    // An error comes first, so it ends the run whatever else is going on. Without runFor, and with
    // none of the other causes, the run has no end of its own.
    if (!error.empty()) return true;
    if (LockedOut()) return true;
    if (engine::Device::IsQuitRequested()) return true;
    if (ReplayEnded()) return true;
    if (storyEnded) return true;
    return settings.runFor && GameTime() >= *settings.runFor - 1e-9;
}

int RunSessionToEnd(const SessionSettings& settings) {
    // No external loop is passed, so the session owns its loop and Step() below really advances
    // it.
    GameSession session(settings);
    if (!session.Begin()) {
        std::fprintf(stderr, "zodirid: %s\n", session.Error().c_str());
        return 1;
    }
    while (!session.Finished()) session.Step();
    // Before the error is looked at, so a run that failed midway also tells the game it is
    // quitting and gives a last upload its few seconds.
    session.Quit();
    if (!session.Error().empty()) {
        std::fprintf(stderr, "zodirid: %s\n", session.Error().c_str());
        return 1;
    }
    return session.LockOutExit();
}

}  // namespace app
