// GameSession: one run of the game on a frame loop: the loader, the background story load, the
// game scene with its hub, and the QA helpers (autoplay bot, transcript). RunGame drives one; the
// scenario tests drive one on the manual clock.
//
//     app::GameSession session(settings);
//     if (!session.Begin()) { print(session.Error()); return 1; }
//     while (!session.Finished()) session.Step();
#pragma once

#include "app/Autoplay.h"
#include "app/Coverage.h"
#include "app/LiveOps.h"
#include "app/InternetTime.h"
#include "app/SceneConfig.h"
#include "app/ScreenOffers.h"
#include "app/SessionRecording.h"
#include "app/StoryWatch.h"
#include "app/Transcript.h"
#include "app/scene/GameScene.h"
#include "dialogue/Database.h"
#include "engine/Clock.h"
#include "engine/FrameLoop.h"
#include "game/persistence/SaveRecords.h"
#include "platform/consent/ConsentService.h"
#include "game/shell/Launcher.h"

#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace game {
struct CloudServices;
}
namespace engine {
class Renderer;
class UiSystem;
}

namespace app {

struct SessionSettings {
    std::string configFile;  // scene configuration (JSON)
    std::string storyFile;   // story export
    std::string pagesFile;   // outside page addresses (optional)
    std::string soundsFolder;
    bool manualClock = true;  // frames of `frameSeconds` back to back (headless, tests)
    double frameSeconds = 1.0 / 30.0;
    float timeScale = 1.0f;
    std::optional<uint64_t> autoplaySeed;
    float autoplaySpend = 0.3f;  // the bot's chance to pay for a premium response or a skip
    uint64_t timingSeed = 1;       // the timing rules' random source
    std::optional<double> runFor;  // game seconds
    std::string transcriptFile;
    std::string coverageFile;
    // On the manual clock, the longest frames the loop takes while an interlude waits for midnight,
    // and the end of the session two minutes after the story has reached its end (coverage runs).
    bool fastWaits = false;
    // Every utterance of the game's own voice, one a line (empty: none).
    std::string speechLogFile;
    // "Read aloud" may speak through the desktop's speech service (a window).
    bool speech = false;
    // Load the story on a worker thread while the loader spins (tests load it on the main thread).
    bool backgroundLoad = true;
    // Draw the loader and the start cover (a window or a screenshot will show them).
    bool withVisuals = false;
    // Local notifications on the desktop's service (windowed runs) or only logged and transcribed.
    bool desktopNotifications = false;
    std::string notificationBusAddress;  // empty: the user's session bus
    // Push messages from a drop folder and an inbox address (empty: none).
    std::string pushInboxDir;
    std::string pushInboxUrl;
    // Consent: how a stored answer is treated, and whether the consent sheet may be shown.
    platform::ConsentMode consentMode = platform::ConsentMode::Stored;
    bool consentSheet = false;
    // A story language that wins over the device and the save (empty: none).
    std::string language;
    // A chat speed for this run over the stored reading settings (empty: the stored one).
    std::string chatSpeed;
    // Reduced motion ("on"/"off") and a text size ("small" ... "largest") for this run (empty: stored).
    std::string reducedMotion;
    std::string textSize;
    // Whether reduced motion follows the desktop's preference until the player chooses (a window).
    bool desktopMotion = false;
    // The services' addresses (config/services.json; empty: none).
    std::string servicesFile;
    // A frame grabber for the share button (the window's renderer; empty: nothing to capture).
    std::function<bool(const std::string& path)> captureScreen;
    std::function<bool(const std::string& text)> copyToClipboard;
    // The app goes to the background and comes back at these game times (QA).
    std::optional<double> backgroundAt;
    std::optional<double> foregroundAt;
    // The cloud; none when `cloudDir` is empty (a run without cloud saves), unless `webDavOnly`.
    std::string cloudDir;        // the local cloud folder (also where local accounts live)
    bool webDavOnly = false;     // no local cloud folder and no local accounts: WebDAV alone (the browser)
    std::string webDavUrl;       // the WebDAV folder of --cloud webdav:URL (credentials from the environment)
    std::string webDavCaFile;    // a certificate to trust for that server (its own, self-signed one)
    std::optional<game::AuthCredentialType> signIn;  // sign in at start with this kind (scripted runs)
    std::string account;         // the local account id of --sign-in local
    // The live services: their configuration (config/liveops.json; empty: everything local), the
    // embedded remote defaults (config/remote_defaults.json or --remote-config; empty: none) and the
    // analytics folder (empty: <data dir>/analytics).
    std::string liveOpsFile;
    std::string remoteConfigFile;
    std::string analyticsDir;
    // Where internet time comes from; Default: a simulated clock starting now on the manual clock,
    // the configured time services otherwise.
    InternetTimeSetting internetTime;
    // --record: the file the session's recording goes to (empty: none). Set `recordWithUi` when a
    // UI system runs on the loop (the window's, or a test's), so the replay builds one too.
    std::string recordFile;
    bool recordWithUi = false;
    // --replay: the recording this session plays back. The session then runs on a manual clock set to
    // the recorded readings, with a UI system of its own when the recording had one, feeds the recorded
    // input and internet answers at their frames, and finishes after the last recorded frame.
    std::shared_ptr<const SessionRecording> replay;
    // --watch-story: a rebuilt story file is put in place while the game runs (StoryWatch.h), read
    // off the frame when `backgroundLoad` is set.
    bool watchStory = false;
};

class GameSession {
public:
    // With `externalLoop` (the app runner's), the session builds on it and the runner steps the
    // frames; without, the session owns a loop on a manual clock (or the steady clock).
    explicit GameSession(SessionSettings settings, engine::FrameLoop* externalLoop = nullptr);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Reads the configuration, opens the transcript and starts the loader. False with Error() set
    // on a bad configuration or transcript path.
    bool Begin();
    // One frame. A story that fails to load or does not match the configuration ends the session
    // with Error() set.
    void Step();
    // Steps until `seconds` of game time have passed or the session finished.
    void RunFor(double seconds);
    // The run is over: --run-for reached, quit requested, or an error.
    bool Finished() const;
    const std::string& Error() const { return error; }

    // Game seconds since the session began.
    double GameTime() const;
    // An interlude waits for midnight; the story has reached its end (see SessionSettings::fastWaits).
    bool InterludeWaits() const;
    bool StoryAtItsEnd() const;
    engine::FrameLoop& Loop() { return *loop; }
    engine::ManualClock* ManualClock() { return manual.get(); }
    // The main scene once it has been built (null before).
    GameScene* Scene() { return scene ? &*scene : nullptr; }
    dialogue::ArticyDatabase* Database() { return database.get(); }
    const SceneConfig* Config() const { return config ? &*config : nullptr; }
    Autoplay* Bot() { return bot; }
    // The bot found nothing on screen to answer while the story waited for the player (the run ends).
    bool LockedOut() const { return bot && bot->LockedOut(); }
    // 3 with the bot's message on stderr when it was locked out, else 0.
    int LockOutExit() const;
    // Tests: the cloud of this session (a scripted one), instead of the one the settings describe.
    // Before Begin.
    void SetCloudServices(std::shared_ptr<game::CloudServices> services) { givenCloud = std::move(services); }
    // The live services (made when the main scene is built).
    LiveOpsServices* LiveOps() { return liveOps ? &*liveOps : nullptr; }
    // The simulated internet clock of this run (null with real internet time).
    // With fastWaits on a loop it does not own (a window, the browser) and a simulated internet
    // clock: moves that clock on while an interlude waits. Called once a frame.
    void LeapWhileWaiting();
    SimulatedInternetClock* InternetClock() { return internetClock.get(); }

    // The platform's life-cycle hooks (the window hidden or shown, the app closing), handed to the
    // hub once the main scene runs. Quit is handled once.
    void Pause();
    void Resume();
    void Quit();
    // The window took a new size (pixels): kept in the recording.
    void RecordResize(int width, int height);
    // The recording's frames have all been played.
    bool ReplayEnded() const { return settings.replay && replayFrame >= settings.replay->frames.size(); }

private:
    double storyEndSince = -1;  // game time the story was first seen at its end (fastWaits)
    double leapedSeconds = 0;   // how far LeapWhileWaiting has moved the internet clock
    bool storyEnded = false;
    class MainSceneLoad;
    std::shared_ptr<game::SceneLoadOperation> StartMainSceneLoad();
    void SetUpCloud();
    std::shared_ptr<game::CloudServices> givenCloud;
    void PollMainSceneLoad();
    void Fail(std::string message);
    void SetUpInternetTime();
    // --watch-story: takes a rebuilt story in once the game has started.
    void PollStoryWatch();
    std::unique_ptr<StoryWatch> storyWatch;
    std::unique_ptr<dialogue::ArticyDatabase> rebuiltStory;  // read, waiting for the game to start

    // Recording and replay (GameSessionRecording.cpp).
    struct ReplayState;
    void SetUpReplay();
    bool BeginRecording();
    void RecordEvent(RecordedEvent event);
    uint64_t EventFrame() const;
    void ReplayPhase(bool inputPhase);
    void EndRecording();
    void DropReplay();
    RecordingWriter recorder;
    std::shared_ptr<ReplayState> replayState;
    size_t replayFrame = 0;
    uint64_t randomSeed = 0;

    SessionSettings settings;
    std::unique_ptr<engine::ManualClock> manual;
    std::unique_ptr<engine::SteadyClock> steady;
    std::unique_ptr<engine::FrameLoop> ownLoop;
    engine::FrameLoop* loop = nullptr;
    std::optional<SceneConfig> config;
    OutsidePagesConfig pages;
    std::unique_ptr<dialogue::ArticyDatabase> database;
    std::future<dialogue::LoadResult> pendingStory;
    std::optional<LiveOpsServices> liveOps;
    std::optional<GameScene> scene;
    std::shared_ptr<MainSceneLoad> load;
    engine::Node* loader = nullptr;
    Autoplay* bot = nullptr;
    Transcript transcript;
    std::ofstream speechLog;
    OfferTracker offers;  // the transcript's Offered lines
    engine::FrameLoop::PhaseHandlerId offerHandler = 0;
    CoverageLog coverage;
    std::shared_ptr<SimulatedInternetClock> internetClock;
    // The frame loop the cloud's workers post their completions to, emptied when the session ends: a
    // storage may outlive the session (the sign-in's cache, a request still on its way), and a
    // completion that comes after the loop is gone is dropped instead of reaching freed memory.
    struct CloudPostTarget {
        std::mutex mutex;
        engine::FrameLoop* loop = nullptr;
    };
    std::shared_ptr<CloudPostTarget> cloudPostTarget;
    std::string error;
    double startTime = 0.0;
    engine::FrameLoop::PhaseHandlerId pollHandler = 0;
    engine::FrameLoop::PhaseHandlerId lifeCycleHandler = 0;
    bool backgroundDone = false, foregroundDone = false, quitDone = false;
    double wallAtStart = 0.0;
};

// Runs a session frame after frame until it is finished, then quits it: 0, or 1 with the session's
// error on standard error (the headless runs and the replay).
int RunSessionToEnd(const SessionSettings& settings);

}  // namespace app
