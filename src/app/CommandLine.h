// The zodirid command line: the game's options and its QA surface (headless runs, autoplay,
// transcripts, screenshots). Documented in the README.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct AppOptions {
    std::string dataDir;                   // empty: the per-user data directory
    std::string configFile;                // empty: the built-in scene configuration
    std::string storyFile;                 // empty: the compiled starter story
    bool headless = false;                 // no window; frames back to back on a simulated clock (1/30 s each)
    double timeScale = 1.0;                // the engine's time scale
    std::optional<uint64_t> autoplaySeed;  // a bot answers every choice with a seeded random valid response
    double autoplaySpend = 0.3;            // the bot's chance to pay for a premium response or a skip
    std::optional<double> runFor;          // quit cleanly after this many seconds of game time
    std::string transcriptFile;            // every chat-log entry appended as one tab-separated line
    std::string speechLogFile;             // every utterance of the game's own voice, one a line
    bool fastWaits = false;                // headless: long frames through interlude waits, quit at the story's end
    std::string coverageFile;              // the tech name of every fragment the flow pauses on, appended
    std::string screenshotFile;            // write a PNG of the frame at `screenshotAt`
    double screenshotAt = 0.0;             // seconds of game time
    bool uiDemo = false;                   // the widget showcase instead of the game
    int windowWidth = 540;                 // window (or headless surface) size in screen points
    int windowHeight = 960;
    std::string pushInboxDir;              // a drop folder of push messages (*.json, one message each)
    std::optional<double> backgroundAt;    // the app goes to the background at this game time (seconds)
    std::optional<double> foregroundAt;    // and comes back at this one
    std::string cloudDir;                  // the local cloud folder (empty: the per-user default)
    std::string cloudWebDavUrl;            // --cloud webdav:URL; empty: the local cloud
    std::string cloudCaFile;               // a certificate to trust for the WebDAV server
    std::string signIn;                    // "", "none", "local" or "webdav"
    std::string account;                   // the local account id for --sign-in local
    std::string consent;                   // "accept", "refuse", "ask" or empty: the stored answer
    std::string language;                  // the story language ("fr"), over the device and the save
    std::string remoteConfigFile;          // the embedded remote settings (default: config/remote_defaults.json)
    std::string analyticsDir;              // where analytics files go (default: <data dir>/analytics)
    std::string chatSpeed;                 // "relaxed" ... "instant" for this run (empty: the stored setting)
    std::string reducedMotion;             // "on"/"off" for this run (empty: the stored setting or the desktop's)
    std::string textSize;                  // "small" ... "largest" for this run (empty: the stored setting)
    std::string internetTime;              // "offline", "real" or an ISO 8601 instant; empty: by mode
    std::string timeZone;                  // the device zone for the run (TZ); empty: the system's
    std::string recordFile;                // --record: the session's recording goes there
    std::string replayFile;                // --replay: play this recording back headless
    bool watchStory = false;               // reload the story in place each time its file is rebuilt
};

struct ParsedCommandLine {
    AppOptions options;
    // Set when the program must stop at once: 0 after --help, 2 for a bad command line.
    std::optional<int> exitCode;
};

// Parses argv. Unknown flags and bad values print the usage message to standard error and give exit code 2.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace app
