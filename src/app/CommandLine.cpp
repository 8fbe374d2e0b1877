#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include "platform/auth/LocalAccounts.h"
#include "platform/cloud/WebDavStorage.h"

#include <iostream>

namespace app {

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine result;
    AppOptions& o = result.options;
    CLI::App cli{"Zodirid: a story told in text messages"};
    cli.add_option("--data-dir", o.dataDir, "Folder for saves and settings (default: the per-user data directory)");
    cli.add_option("--config", o.configFile, "Scene configuration file (default: content/game.json)")
        ->check(CLI::ExistingFile);
    cli.add_option("--story", o.storyFile, "Compiled story export (default: the starter story)")
        ->check(CLI::ExistingFile);
    cli.add_flag("--headless", o.headless, "No window: frames run back to back on a simulated clock");
    cli.add_option("--time-scale", o.timeScale, "Game time scale")->check(CLI::Range(0.0, 1000.0));
    cli.add_option("--autoplay", o.autoplaySeed, "A bot answers every choice, seeded by SEED");
    cli.add_option("--autoplay-spend", o.autoplaySpend,
                   "The bot's chance (0 to 1) to pay gold kisses for a premium response or a skip (default 0.3)")
        ->check(CLI::Range(0.0, 1.0));
    cli.add_option("--run-for", o.runFor, "Quit cleanly after SECONDS of game time")->check(CLI::NonNegativeNumber);
    cli.add_option("--transcript", o.transcriptFile, "Write every chat-log entry to FILE, one line each");
    cli.add_option("--coverage", o.coverageFile,
                   "Append the tech name of every dialogue fragment the flow pauses on to FILE (for storyc coverage)");
    cli.add_option("--screenshot", o.screenshotFile, "Write a PNG of one frame to FILE");
    cli.add_option("--screenshot-at", o.screenshotAt, "Game time of the screenshot, in seconds")
        ->check(CLI::NonNegativeNumber);
    cli.add_flag("--ui-demo", o.uiDemo, "Show the widget showcase screen");
    cli.add_option("--window-width", o.windowWidth,
                   "Window width in points (a wide window shows list and thread side by side)")
        ->check(CLI::Range(240, 8192));
    cli.add_option("--window-height", o.windowHeight, "Window height in points")->check(CLI::Range(240, 8192));
    cli.add_option("--push-inbox", o.pushInboxDir, "Read push messages (*.json, one message each) from DIR");
    cli.add_option("--background-at", o.backgroundAt, "The app goes to the background at SECONDS of game time")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--foreground-at", o.foregroundAt, "The app comes back to the foreground at SECONDS of game time")
        ->check(CLI::NonNegativeNumber);
    std::string cloud;
    cli.add_option("--cloud-dir", o.cloudDir,
                   "Folder of the local cloud (default: $XDG_DATA_HOME/zodirid-cloud); two data folders on one cloud "
                   "folder are two devices of one player");
    cli.add_option("--cloud", cloud, "Where cloud saves go: local (the cloud folder) or webdav:URL (credentials from "
                                     "ZODIRID_WEBDAV_USER and ZODIRID_WEBDAV_PASSWORD)")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                if (v == "local") return {};
                if (v.rfind("webdav:", 0) == 0 && platform::IsAcceptableWebDavAddress(v.substr(7))) return {};
                return "must be local or webdav:https://... (http:// only for this machine)";
            },
            "local|webdav:URL"));
    cli.add_option("--cloud-ca", o.cloudCaFile, "Certificate file to trust for the WebDAV server")
        ->check(CLI::ExistingFile);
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
    cli.add_option("--language", o.language, "Story language (a code the story has, e.g. fr)");
    try {
        cli.parse(argc, argv);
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
