// RunGame: the game itself, in the app runner's window (or, headless, on its offscreen surface with
// frames of 1/30 s back to back on a simulated clock, so an hour of play takes seconds).
#include "app/GameSession.h"
#include "app/InternetTime.h"
#include "app/Runners.h"
#include "app/ServicesConfig.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/render/AppRunner.h"
#include "engine/Clipboard.h"
#include "engine/render/Renderer.h"
#include "game/persistence/SaveLoad.h"

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace app {

std::string DefaultStoryFile() {
    return std::string(ZODIRID_GENERATED_CONTENT_DIR) + "/story/story.json";
}
std::string DefaultConfigFile() {
    return std::string(ZODIRID_CONTENT_DIR) + "/game.json";
}

// The local cloud's folder: beside the data directory, never in it ($XDG_DATA_HOME/zodirid-cloud);
// none without a home (--cloud names one).
std::string DefaultCloudFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return engine::Files::Combine(xdg, "zodirid-cloud");
    const char* home = std::getenv("HOME");
    return home && *home ? engine::Files::Combine(home, ".local/share/zodirid-cloud") : std::string();
}

// The data folder, made owner-only (it holds the saves, the sign-in and the analytics); false, with
// the reason printed, when there is none to use.
bool PrepareDataFolder() {
    const std::string folder = engine::Files::PersistentDataPath();
    if (folder.empty()) {
        std::fprintf(stderr,
                     "zodirid: neither HOME nor XDG_DATA_HOME is set, so there is no folder of yours to keep the "
                     "saves in; name one with --data-dir FOLDER\n");
        return false;
    }
    if (const engine::FileResult made = engine::Files::CreateDirectories(folder); !made) {
        std::fprintf(stderr, "zodirid: %s\n", made.error.c_str());
        return false;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
    return true;
}

int RunGame(const AppOptions& options) {
    if (!options.dataDir.empty()) engine::Files::SetPersistentDataPath(options.dataDir);
    if (!PrepareDataFolder()) return 2;
    // Saves are encoded and written on their worker thread; whatever way the run ends, the last one
    // asked for is on disk before the program returns.
    game::SaveLoad::SetWriteOnWorker(true);
    struct SavesWritten {
        ~SavesWritten() { game::SaveLoad::StopWorker(); }
    } savesWritten;

    if (!options.timeZone.empty()) UseTimeZone(options.timeZone);
    SessionSettings settings;
    if (!options.internetTime.empty()) {
        std::string error;
        if (auto parsed = ParseInternetTime(options.internetTime, &error)) settings.internetTime = *parsed;
    }
    // Headless runs never reach the network for the time: a simulated clock from now, unless asked.
    if (options.headless && settings.internetTime.kind == InternetTimeSetting::Kind::Default)
        settings.internetTime.kind = InternetTimeSetting::Kind::Simulated;
    settings.configFile = options.configFile.empty() ? DefaultConfigFile() : options.configFile;
    settings.storyFile = options.storyFile.empty() ? DefaultStoryFile() : options.storyFile;
    settings.pagesFile = std::string(ZODIRID_CONFIG_DIR) + "/pages.json";
    settings.timeScale = static_cast<float>(options.timeScale);
    settings.autoplaySeed = options.autoplaySeed;
    settings.autoplaySpend = static_cast<float>(options.autoplaySpend);
    if (options.autoplaySeed) settings.timingSeed = *options.autoplaySeed;
    settings.runFor = options.runFor;
    settings.transcriptFile = options.transcriptFile;
    settings.speechLogFile = options.speechLogFile;
    settings.speech = !options.headless;
    settings.coverageFile = options.coverageFile;
    settings.fastWaits = options.fastWaits;
    settings.withVisuals = !options.headless || !options.screenshotFile.empty();
    settings.cloudDir = options.cloudDir.empty() ? DefaultCloudFolder() : options.cloudDir;
    if (settings.cloudDir.empty()) engine::Log::Info("[CloudSave] No home folder: no local cloud (--cloud names one)");
    settings.webDavUrl = options.cloudWebDavUrl;
    settings.webDavCaFile = options.cloudCaFile;
    settings.account = options.account;
    if (options.signIn == "none") settings.signIn = game::AuthCredentialType::None;
    if (options.signIn == "local") settings.signIn = game::AuthCredentialType::GooglePlayGames;
    if (options.signIn == "webdav") settings.signIn = game::AuthCredentialType::WebDav;
    settings.liveOpsFile = std::string(ZODIRID_CONFIG_DIR) + "/liveops.json";
    settings.remoteConfigFile = options.remoteConfigFile.empty()
                                    ? std::string(ZODIRID_CONFIG_DIR) + "/remote_defaults.json"
                                    : options.remoteConfigFile;
    settings.analyticsDir = options.analyticsDir;
    if (!options.headless) settings.soundsFolder = std::string(ZODIRID_CONTENT_DIR) + "/sounds";
    settings.desktopNotifications = !options.headless;
    settings.pushInboxDir = options.pushInboxDir;
    settings.servicesFile = std::string(ZODIRID_CONFIG_DIR) + "/services.json";
    settings.pushInboxUrl = LoadServicesConfig(settings.servicesFile).pushInboxUrl;
    settings.language = options.language;
    settings.chatSpeed = options.chatSpeed;
    settings.reducedMotion = options.reducedMotion;
    settings.textSize = options.textSize;
    settings.desktopMotion = !options.headless;
    // A window asks for consent on the first launch; headless runs only when asked to.
    settings.consentMode = options.consent == "accept"   ? platform::ConsentMode::Accept
                           : options.consent == "refuse" ? platform::ConsentMode::Refuse
                           : options.consent == "ask"    ? platform::ConsentMode::Ask
                                                         : platform::ConsentMode::Stored;
    settings.consentSheet = !options.headless || options.consent == "ask";
    settings.watchStory = options.watchStory;
    settings.backgroundAt = options.backgroundAt;
    settings.foregroundAt = options.foregroundAt;
    if (!options.recordFile.empty()) {
        settings.recordFile = options.recordFile;
        settings.recordWithUi = !options.headless || !options.screenshotFile.empty();
        // A recording holds what the run depends on: the cloud and push messages are outside it, and a
        // story loaded on a worker would start the scene at whatever frame the worker finished.
        settings.cloudDir.clear();
        settings.pushInboxDir.clear();
        settings.pushInboxUrl.clear();
        settings.backgroundLoad = false;
        engine::Log::Info("[Record] Cloud saves and push messages are off while recording");
    }

    // Headless without a picture to take: no surface to draw, frames as fast as they run.
    // On a simulated clock frames do not wait for a worker: the story loads on the main thread, so
    // game time does not run on while it loads.
    if (options.headless) settings.backgroundLoad = false;
#ifdef __EMSCRIPTEN__
    // In the browser: no worker threads (saves are written on the frame and the story loads on it; the
    // page's storage keeps them, see web/page.js), no local cloud folder (cloud saves over WebDAV only),
    // no desktop settings to follow.
    game::SaveLoad::SetWriteOnWorker(false);
    settings.backgroundLoad = false;
    settings.desktopMotion = false;
    if (options.cloudDir.empty()) settings.cloudDir.clear();
    settings.webDavOnly = settings.cloudDir.empty();
#endif
    if (options.headless && options.screenshotFile.empty()) {
        settings.manualClock = true;
        return RunSessionToEnd(settings);
    }

    engine::AppRunnerOptions runnerOptions;
    runnerOptions.headless = options.headless;
    runnerOptions.timeScale = static_cast<float>(options.timeScale);
    runnerOptions.runFor = options.runFor;
    runnerOptions.screenshotFile = options.screenshotFile;
    runnerOptions.screenshotAt = options.screenshotAt;
    runnerOptions.width = options.windowWidth;
    runnerOptions.height = options.windowHeight;
    runnerOptions.frameClock = !options.recordFile.empty();
    // On the heap: in the browser the page runs the loop after this function's frame is gone (see
    // AppRunner::Run), so the two must outlive it there.
    auto runnerOwned = std::make_unique<engine::AppRunner>(runnerOptions);
    engine::AppRunner& runner = *runnerOwned;
    if (!runner.Start()) return 1;

    engine::Renderer* renderer = &runner.GetRenderer();
    settings.captureScreen = [renderer](const std::string& path) { return renderer->SavePng(path); };
    settings.copyToClipboard = [](const std::string& text) { return engine::SetClipboardText(text); };
    auto sessionOwned = std::make_unique<GameSession>(settings, &runner.Loop());
    GameSession& session = *sessionOwned;
    if (!session.Begin()) {
        std::fprintf(stderr, "zodirid: %s\n", session.Error().c_str());
        return 1;
    }
    auto watch = runner.Loop().AddPhaseHandler(engine::FramePhase::EndOfFrame, [&] {
        session.LeapWhileWaiting();
        if (session.Finished()) runner.Quit();
    });
    runner.onPaused.AddListener([&session] { session.Pause(); });
    runner.onResumed.AddListener([&session] { session.Resume(); });
    runner.onQuitting.AddListener([&session] { session.Quit(); });
    runner.onResized.AddListener([&session](int w, int h) { session.RecordResize(w, h); });
#ifdef __EMSCRIPTEN__
    // They live as long as the page.
    sessionOwned.release();
    runnerOwned.release();
#endif
    int code = runner.Run();
    runner.Loop().RemovePhaseHandler(watch);
    if (!session.Error().empty()) {
        std::fprintf(stderr, "zodirid: %s\n", session.Error().c_str());
        return 1;
    }
    if (const int lockedOut = session.LockOutExit()) return lockedOut;
    return code;
}

}  // namespace app
