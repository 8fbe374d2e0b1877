// RunReplay (--replay FILE): a recorded session played back headless, from the data files it
// started with, on the recorded frame times, with its input and internet answers, into a fresh
// data folder. With --transcript it writes the transcript the recorded run wrote; the save it
// leaves is the recorded run's save, byte for byte.
#include "app/GameSession.h"
#include "app/InternetTime.h"
#include "app/Runners.h"
#include "app/SessionRecording.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace app {

std::string DefaultStoryFile();
std::string DefaultConfigFile();

namespace {

int Refuse(const std::string& message) {
    std::fprintf(stderr, "zodirid: --replay: %s\n", message.c_str());
    return 2;
}

double FromHex(const std::string& text, double fallback) {
    if (text.empty()) return fallback;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end && *end == '\0' ? v : fallback;
}

// The folder the replay plays in: the one asked for (missing or empty: a replay never writes over
// a player's saves), else a new one under the temporary folder.
std::string ReplayFolder(const std::string& asked, std::string* error) {
    std::error_code ec;
    if (!asked.empty()) {
        if (std::filesystem::exists(asked, ec) && !std::filesystem::is_empty(asked, ec)) {
            *error = "the data folder " + asked + " is not empty; a replay starts from the recording's files only";
            return {};
        }
        std::filesystem::create_directories(asked, ec);
        if (ec) *error = "cannot make the data folder " + asked + ": " + ec.message();
        return ec ? std::string() : asked;
    }
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "zodirid-replay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        *error = "cannot make a data folder under the temporary folder";
        return {};
    }
    return pattern;
}

}  // namespace

int RunReplay(const AppOptions& options) {
    std::string error;
    auto recording = ReadRecording(options.replayFile, &error);
    if (!recording) return Refuse(error);
    const std::string story = options.storyFile.empty() ? DefaultStoryFile() : options.storyFile;
    const std::string config = options.configFile.empty() ? DefaultConfigFile() : options.configFile;
    if (HashFile(story) != recording->storyHash)
        return Refuse(options.replayFile + " was recorded with another story than " + story + " (recorded " +
                      HashText(recording->storyHash) + ", this one " + HashText(HashFile(story)) +
                      "); replay it on the build that made it, or name its story with --story");
    if (HashFile(config) != recording->configHash)
        return Refuse(options.replayFile + " was recorded with another scene configuration than " + config +
                      " (recorded " + HashText(recording->configHash) + ", this one " + HashText(HashFile(config)) +
                      "); name the recorded one with --config");

    const std::string folder = ReplayFolder(options.dataDir, &error);
    if (folder.empty()) return Refuse(error);
    engine::Files::SetPersistentDataPath(folder);
    for (const RecordedFile& f : recording->files) {
        if (!IsReplayedDataFile(f.path)) {
            // Only a hand-made recording holds one: accounts, sessions and settings never come from it.
            engine::Log::Warning("[Replay] {0} is not a file a replay starts from; left out", f.path);
            continue;
        }
        const std::string path = engine::Files::Combine(folder, f.path);
        engine::Files::CreateDirectories(engine::Files::DirectoryName(path));
        if (const engine::FileResult written = engine::Files::WriteAllBytes(path, f.bytes); !written.ok)
            return Refuse("cannot write " + path + ": " + written.error);
    }

    // The recorded device: its zone and language.
    const std::string zone = recording->Setting("time-zone");
    if (!zone.empty() && IsKnownTimeZone(zone)) UseTimeZone(zone);
    if (const std::string language = recording->Setting("device-language"); !language.empty())
        setenv("LANGUAGE", language.c_str(), 1);

    SessionSettings settings;
    settings.configFile = config;
    settings.storyFile = story;
    // The build's own configuration, never the files a recording names: a recording comes from
    // outside, and its checksums prove nothing about who wrote it.
    const std::string configDir = ZODIRID_CONFIG_DIR;
    settings.pagesFile = configDir + "/pages.json";
    settings.timeScale = static_cast<float>(FromHex(recording->Setting("time-scale"), 1.0));
    if (const std::string seed = recording->Setting("autoplay"); !seed.empty())
        settings.autoplaySeed = std::strtoull(seed.c_str(), nullptr, 10);
    settings.autoplaySpend = static_cast<float>(FromHex(recording->Setting("autoplay-spend"), 0.3));
    settings.timingSeed = std::strtoull(recording->Setting("timing-seed", "1").c_str(), nullptr, 10);
    settings.transcriptFile = options.transcriptFile;
    settings.coverageFile = options.coverageFile;
    settings.speechLogFile = options.speechLogFile;
    settings.withVisuals = recording->Setting("visuals") == "1";
    settings.backgroundLoad = false;
    settings.manualClock = true;
    settings.liveOpsFile = configDir + "/liveops.json";
    settings.remoteConfigFile =
        options.remoteConfigFile.empty() ? configDir + "/remote_defaults.json" : options.remoteConfigFile;
    settings.analyticsDir = options.analyticsDir;
    settings.servicesFile = configDir + "/services.json";
    settings.language = recording->Setting("language");
    settings.chatSpeed = recording->Setting("chat-speed");
    const std::string consent = recording->Setting("consent-mode", "0");
    settings.consentMode = consent == "1"   ? platform::ConsentMode::Ask
                           : consent == "2" ? platform::ConsentMode::Accept
                           : consent == "3" ? platform::ConsentMode::Refuse
                                            : platform::ConsentMode::Stored;
    settings.consentSheet = recording->Setting("consent-sheet") == "1";
    // The recorded answers stand in for internet time.
    settings.internetTime.kind = InternetTimeSetting::Kind::Simulated;
    settings.replay = std::make_shared<const SessionRecording>(std::move(*recording));

    const size_t frames = settings.replay->frames.size();
    if (!settings.replay->complete) {
        // The run that made it stopped without closing it (a crash, a kill): the frames up to its
        // last checksum are whole, and the replay plays those.
        engine::Log::Warning("[Replay] The recording {0} ends early (the session did not finish it): replaying its "
                             "first {1} frames, up to its last checksum",
                             options.replayFile, frames);
        std::fprintf(stderr,
                     "zodirid: --replay: %s ends early (the session did not finish it): replaying its first %zu "
                     "frames\n",
                     options.replayFile.c_str(), frames);
    }
    engine::Log::Info("[Replay] Playing {0} ({1} frames) in {2}", options.replayFile, frames, folder);
    // A replay sends nothing anywhere (the live services are offline, above) and opens no outside page.
    engine::Device::SetUrlOpener([](const std::string& url) {
        engine::Log::Info("[Replay] Not opening {0}: a replay opens no outside page", url);
        return false;
    });
    const int code = RunSessionToEnd(settings);
    engine::Device::SetUrlOpener(nullptr);
    if (code != 0) return code;
    std::fprintf(stdout, "zodirid: replayed %zu frames of %s%s; its data folder is %s\n", frames,
                 options.replayFile.c_str(), settings.replay->complete ? "" : " (all it holds: it ends early)",
                 folder.c_str());
    return 0;
}

}  // namespace app
