/*
 * Turns the program's arguments into an options struct, plus an exit code when the run should stop
 * before it starts. The validators at the top look at an argument's raw text and return an empty
 * string to accept it or a message to refuse it. ParseCommandLine binds options to fields of the
 * result and attaches these checks, so a bad value ends the parse before a caller can act on it.
 * The validators are namespace-level objects built during static initialisation, so the parser
 * must not be called from another file's static initialiser.
 */
#include "app/CommandLine.h"

#include <filesystem>

#include "app/InternetTime.h"

#include <CLI/CLI.hpp>

#include "platform/auth/LocalAccounts.h"
#include "platform/cloud/WebDavStorage.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace app {

namespace {

// A number of seconds or a scale: the whole text is a finite decimal number (no nan, no inf).
bool ReadFinite(const std::string& text, double& value) {
    // strtod skips leading white space, so " 5" would otherwise pass; an empty text would leave
    // the end pointer at its start and look fully read.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE from
    // an earlier call would refuse a good number.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The end pointer must reach the last character: "1.5s" stops at the "s" and is refused.
    // "1e999" overflows and sets ERANGE. "inf" and "nan" are read whole without a range error, so
    // only isfinite stops them.
    return end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(value);
}

// For times and durations: 0 passes, "-1" does not. The parsed number is used for the test only;
// the library converts the text again for the option's field.
const CLI::Validator FiniteSeconds(
    [](std::string& text) -> std::string {
        double v = 0;
        if (!ReadFinite(text, v) || v < 0) return "a number of seconds (0 or more) is needed, not '" + text + "'";
        return {};
    },
    "SECONDS");

// Sets no bounds of its own, so an option that needs them adds a range check beside it.
const CLI::Validator FiniteNumber(
    [](std::string& text) -> std::string {
        double v = 0;
        if (!ReadFinite(text, v)) return "a finite number is needed, not '" + text + "'";
        return {};
    },
    "NUMBER");

// Zero is refused but 1000 itself is allowed: "0.001" and "1000" pass, "0" and "1000.5" do not.
const CLI::Validator TimeScale(
    [](std::string& text) -> std::string {
        double v = 0;
        if (!ReadFinite(text, v) || v <= 0 || v > 1000) return "the time scale is a number above 0 and up to 1000, not '" + text + "'";
        return {};
    },
    "SCALE");

// A seed: decimal digits only (no sign) that fit in 64 bits.
const CLI::Validator Seed(
    [](std::string& text) -> std::string {
        const std::string bad = "the seed is a whole number from 0 to 18446744073709551615, not '" + text + "'";
        // This must come before strtoull, which accepts a minus sign and wraps the value round:
        // "-1" would become the largest 64-bit number without an error.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return bad;
        errno = 0;
        // The result is dropped on purpose; the call is made for errno alone. 18446744073709551615
        // fits, while 18446744073709551616 sets ERANGE and is refused.
        std::strtoull(text.c_str(), nullptr, 10);
        if (errno == ERANGE) return bad;
        return {};
    },
    "SEED");

// Looks at the text only and never at the disk, so it suits outputs that need not exist yet. One
// character other than a space, tab or newline is enough to pass.
const CLI::Validator NonEmpty(
    [](std::string& text) -> std::string {
        if (text.find_first_not_of(" \t\n") == std::string::npos) return "an empty value is not a path";
        return {};
    },
    "PATH");

// An input file must be a regular file: a FIFO or a device would block the start for ever (its open
// waits for a writer) or never end.
const CLI::Validator RegularFile(
    [](std::string& text) -> std::string {
        // With an error code passed in, status reports a failure here instead of throwing a
        // filesystem exception out of the validator.
        std::error_code ec;
        // status follows symbolic links, so a link to a regular file is accepted. It does not open
        // the file, so testing a FIFO here cannot block.
        const auto status = std::filesystem::status(text, ec);
        if (ec || status.type() == std::filesystem::file_type::not_found) return "File does not exist: " + text;
        if (status.type() != std::filesystem::file_type::regular) return "'" + text + "' is not a regular file";
        return {};
    },
    "FILE");

// A data folder named by an unset variable ("", "$X/" -> "/") must never fall back to another one.
const CLI::Validator DataDir(
    [](std::string& text) -> std::string {
        // Tested before the root case because an empty text also has no character other than "/",
        // and would get the wrong message there.
        if (text.find_first_not_of(" \t\n") == std::string::npos)
            return "the data folder is empty (an unset variable?); name a folder";
        // Catches "/" as well as repeated slashes such as "//".
        if (text.find_first_not_of('/') == std::string::npos)
            return "the data folder '" + text + "' is the file system's root (an unset variable?); name a folder";
        return {};
    },
    "DIR");

}  // namespace

// Does not end the process itself: help goes to the standard output with exit code 0, a parse
// error to the error stream with exit code 2. After a good parse the exit code keeps its initial
// value. After an error the options may be partly filled, so the caller must look at the exit code
// before using them.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine result;
    AppOptions& o = result.options;
    CLI::App cli{"Zodirid: a story told in text messages"};
    cli.add_option("--data-dir", o.dataDir, "Folder for saves and settings (default: the per-user data directory)")
        ->check(DataDir);
    cli.add_option("--config", o.configFile, "Scene configuration file (default: content/game.json)")
        ->check(RegularFile);
    cli.add_option("--story", o.storyFile, "Compiled story export (default: the starter story)")
        ->check(RegularFile);
    cli.add_flag("--headless", o.headless, "No window: frames run back to back on a simulated clock");
    cli.add_option("--time-scale", o.timeScale, "Game time scale (above 0, up to 1000)")->check(TimeScale);
    cli.add_option("--autoplay", o.autoplaySeed, "A bot answers every choice, seeded by SEED")->check(Seed);
    // Two checks are needed: comparisons with nan are false, so a test against the bounds alone
    // can let it through, and FiniteNumber refuses it.
    cli.add_option("--autoplay-spend", o.autoplaySpend,
                   "The bot's chance (0 to 1) to pay gold kisses for a premium response or a skip (default 0.3)")
        ->check(CLI::Range(0.0, 1.0))
        ->check(FiniteNumber);
    cli.add_option("--run-for", o.runFor, "Quit cleanly after SECONDS of game time")->check(FiniteSeconds);
    cli.add_option("--transcript", o.transcriptFile, "Write every chat-log entry to FILE, one line each")
        ->check(NonEmpty);
    cli.add_option("--speech-log", o.speechLogFile,
                   "Write every utterance the game's own voice would speak to FILE, one a line")
        ->check(NonEmpty);
    cli.add_flag("--fast-waits", o.fastWaits,
                 "Headless: the longest frames (a third of a second) while an interlude waits for midnight, and "
                 "quit two minutes after the story has reached its end (coverage runs); in a window or a browser "
                 "with a simulated --internet-time: that clock leaps half an hour a frame while an interlude waits");
    cli.add_option("--coverage", o.coverageFile,
                   "Append the tech name of every dialogue fragment the flow pauses on to FILE (for storyc coverage)")
        ->check(NonEmpty);
    cli.add_option("--screenshot", o.screenshotFile, "Write a PNG of one frame to FILE")->check(NonEmpty);
    cli.add_option("--screenshot-at", o.screenshotAt, "Game time of the screenshot, in seconds")
        ->check(FiniteSeconds);
    cli.add_flag("--ui-demo", o.uiDemo, "Show the widget showcase screen");
    // Both bounds are included: 240 is accepted and 239 is refused.
    cli.add_option("--window-width", o.windowWidth,
                   "Window width in points (a wide window shows list and thread side by side)")
        ->check(CLI::Range(240, 8192));
    cli.add_option("--window-height", o.windowHeight, "Window height in points")->check(CLI::Range(240, 8192));
    cli.add_option("--push-inbox", o.pushInboxDir, "Read push messages (*.json, one message each) from DIR")
        ->check(NonEmpty);
    cli.add_option("--background-at", o.backgroundAt, "The app goes to the background at SECONDS of game time")
        ->check(FiniteSeconds);
    cli.add_option("--foreground-at", o.foregroundAt, "The app comes back to the foreground at SECONDS of game time")
        ->check(CLI::NonNegativeNumber);
    // Holds the raw --cloud text until the parse is over, as its address part goes to a separate
    // option. The library keeps a reference to it, so it must stay alive until parse returns.
    std::string cloud;
    cli.add_option("--cloud-dir", o.cloudDir,
                   "Folder of the local cloud (default: $XDG_DATA_HOME/zodirid-cloud); two data folders on one cloud "
                   "folder are two devices of one player");
    cli.add_option("--cloud", cloud, "Where cloud saves go: local (the cloud folder) or webdav:URL (credentials from "
                                     "ZODIRID_WEBDAV_USER and ZODIRID_WEBDAV_PASSWORD)")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                if (v == "local") return {};
                // rfind from position 0 is a "starts with" test. It also guarantees at least seven
                // characters, so substr(7) cannot throw; with nothing after the colon the address
                // check gets an empty text.
                if (v.rfind("webdav:", 0) == 0 && platform::IsAcceptableWebDavAddress(v.substr(7))) return {};
                return "must be local or webdav:https://... (http:// only for this machine)";
            },
            "local|webdav:URL"));
    cli.add_option("--cloud-ca", o.cloudCaFile, "Certificate file to trust for the WebDAV server")
        ->check(RegularFile);
    cli.add_option("--sign-in", o.signIn, "Sign in at start: none, local (the account of --account) or webdav")
        ->check(CLI::IsMember({"none", "local", "webdav"}));
    cli.add_option("--account", o.account, "Local account id for --sign-in local (lower case letters, digits, -)")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                return platform::LocalAccounts::IsValidId(v) ? std::string() : "not a local account id";
            },
            "ID"));
    cli.add_option("--consent", o.consent, "Answer the consent sheet: accept, refuse, or ask (show it again)")
        ->check(CLI::IsMember({"accept", "refuse", "ask"}));
    // Not checked here, since the valid codes depend on the story and this function does not load
    // one.
    cli.add_option("--language", o.language, "Story language (a code the story has, e.g. fr)");
    cli.add_option("--remote-config", o.remoteConfigFile,
                   "Remote settings to hold before any remote answer (default: config/remote_defaults.json)")
        ->check(RegularFile);
    cli.add_option("--analytics-dir", o.analyticsDir, "Folder of the analytics files (default: <data dir>/analytics)");
    // Names are matched exactly, so "Fast" is refused where "fast" passes.
    cli.add_option("--chat-speed", o.chatSpeed,
                   "Chat speed for this run: relaxed, calm, normal, brisk, fast or instant (the stored setting "
                   "is left as it is)")
        ->check(CLI::IsMember({"relaxed", "calm", "normal", "brisk", "fast", "instant"}));
    cli.add_option("--reduced-motion", o.reducedMotion,
                   "Reduced motion for this run: on or off (the stored setting is left as it is)")
        ->check(CLI::IsMember({"on", "off"}));
    cli.add_option("--text-size", o.textSize,
                   "Text size for this run: small, default, large or largest (the stored setting is left as it is)")
        ->check(CLI::IsMember({"small", "default", "large", "largest"}));
    // The parser is run here only to test the text. Its error message becomes the validator's
    // answer, so a failure must fill it: an empty message would count as acceptance.
    cli.add_option("--internet-time", o.internetTime,
                   "Internet time: offline, real, or an ISO 8601 instant a simulated clock starts at "
                   "(headless default: simulated from now)")
        ->check([](const std::string& value) {
            std::string error;
            return ParseInternetTime(value, &error) ? std::string() : error;
        });
    cli.add_option("--time-zone", o.timeZone, "Device time zone for the run (Europe/Paris, or a POSIX TZ rule)")
        ->check([](const std::string& value) {
            return IsKnownTimeZone(value) ? std::string() : "--time-zone: unknown time zone \"" + value + "\"";
        });
    cli.add_option("--record", o.recordFile,
                   "Record the session to FILE (input, frame times, internet answers, the starting save) for --replay")
        ->check(NonEmpty);
    // excludes looks the other option up by name at once and throws when it is not there, so
    // --record must be added before this. The exclusion works both ways, whichever comes first on
    // the command line.
    cli.add_option("--replay", o.replayFile, "Play a --record FILE back headless (with --transcript to compare)")
        ->check(RegularFile)
        ->excludes("--record");
    // Added after --record and --replay for the same lookup; moving it above them would throw
    // outside the try block below.
    cli.add_flag("--watch-story", o.watchStory,
                 "Reload the story in place while the game runs, each time its file (--story, or the starter "
                 "story) is rebuilt, e.g. by storyc watch: the save is kept, the game resumes at the same line, "
                 "and a file that does not read is refused (the log says why)")
        ->excludes("--record")
        ->excludes("--replay");
    try {
        cli.parse(argc, argv);
        // Reached only when the whole parse succeeded, so the address has passed its check.
        // "local", or no --cloud at all, leaves the WebDAV address as it was.
        if (cloud.rfind("webdav:", 0) == 0) o.cloudWebDavUrl = cloud.substr(7);
    } catch (const CLI::CallForHelp& e) {
        std::cout << cli.help();
        result.exitCode = 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "zodirid: " << e.what() << "\n\n" << cli.help();
        result.exitCode = 2;
    }
    return result;
}

}  // namespace app
