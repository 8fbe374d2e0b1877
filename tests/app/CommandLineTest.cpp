/*
 * Checks how command-line arguments turn into session options or an exit code. A small helper puts
 * a program name in front of the arguments and calls the parser, so a case lists only what a user
 * would type. One test reads good values back from the options. The other feeds in bad ones with
 * stderr captured, and expects exit code 2 together with the usage text. That second test also
 * creates a FIFO on disk, which has to exist while its cases run.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <vector>

namespace {

// The list is taken by value, so the added program name never reaches the caller's copy. Without
// that first entry a case's own flag would sit in the argv[0] slot. No null pointer follows the
// last argument, so the count is the only bound.
app::ParsedCommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "zodirid");
    return app::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, QaFlagsAreRead) {
    auto r = Parse({"--headless", "--autoplay", "7", "--run-for", "3600", "--transcript", "t.tsv", "--time-scale", "2",
                    "--screenshot", "s.png", "--screenshot-at", "12.5"});
    // Checked first and fatally: an exit code would mean the parse was refused, and the options
    // below would say nothing.
    ASSERT_FALSE(r.exitCode.has_value());
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.autoplaySeed, 7u);
    EXPECT_EQ(r.options.runFor, 3600.0);
    EXPECT_EQ(r.options.transcriptFile, "t.tsv");
    EXPECT_EQ(r.options.timeScale, 2.0);
    EXPECT_EQ(r.options.screenshotFile, "s.png");
    EXPECT_EQ(r.options.screenshotAt, 12.5);
    auto wide = Parse({"--window-width", "1600", "--window-height", "900"});
    EXPECT_EQ(wide.options.windowWidth, 1600) << "window width";
    EXPECT_EQ(wide.options.windowHeight, 900) << "window height";
}

// The number cases sit on the limits: 18446744073709551616 is 2^64, one more than a 64-bit seed
// can hold, and 1e999 overflows a double. The C number functions would accept "+3" and " 3", yet
// both are refused here. The replay case with --record names a file that exists, so a missing file
// can't be the reason for its refusal.
TEST(CommandLine, BadInputExitsWithTwo) {
    // Values that once hung the game, passed as good or ended it otherwise, with the plain bad ones.
    std::vector<std::vector<const char*>> cases = {{"--no-such-flag"},
                                                         {"--autoplay", "x"},
                                                         {"--autoplay", "-1"},
                                                         {"--autoplay", "18446744073709551616"},
                                                         {"--autoplay", ""},
                                                         {"--autoplay", "+3"},
                                                         {"--run-for", "-1"},
                                                         {"--run-for", "nan"},
                                                         {"--run-for", "inf"},
                                                         {"--run-for", "1e999"},
                                                         {"--time-scale", "fast"},
                                                         {"--time-scale", "0"},
                                                         {"--time-scale", "nan"},
                                                         {"--time-scale", "-2"},
                                                         {"--screenshot-at", "nan"},
                                                         {"--screenshot-at", " 3"},
                                                         {"--background-at", "nan"},
                                                         {"--autoplay-spend", "nan"},
                                                         {"--data-dir", ""},
                                                         {"--data-dir", "  "},
                                                         {"--data-dir", "/"},
                                                         {"--transcript", ""},
                                                         {"stray"},
                                                         {"--story", "/no/such/story.json"},
                                                         {"--window-width", "10"},
                                                         {"--window-height", "tall"},
                                                         {"--record", ""},
                                                         {"--replay", "/no/such/session.rec"},
                                                         {"--replay", ZODIRID_TEST_DIR "/app/CommandLineTest.cpp",
                                                          "--record", "again.rec"},
                                                         {"--watch-story", "--record", "live.rec"}};
    // A FIFO as a file to read would block the start for ever: refused like a missing file.
    const std::string fifo = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/remote_config.fifo";
    // A run that stopped halfway may have left the FIFO behind, and mkfifo fails on a path that
    // already exists.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The cases keep the bare pointer, so the path string must stay alive and unchanged until the
    // loop is done.
    cases.push_back({"--remote-config", fifo.c_str()});
    cases.push_back({"--config", fifo.c_str()});
    cases.push_back({"--remote-config", ZODIRID_TEST_DIR "/app"});
    for (const auto& c : cases) {
        // Captured anew for each case, so the usage text found below was printed by this parse and
        // not by an earlier one.
        testing::internal::CaptureStderr();
        auto r = Parse(c);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string what = std::string(c[0]) + (c.size() > 1 ? std::string(" '") + c[1] + "'" : "");
        // An empty optional is unequal to 2, so an input wrongly taken as good fails here without
        // being dereferenced.
        EXPECT_EQ(r.exitCode, 2) << what;
        EXPECT_NE(err.find("Usage"), std::string::npos) << what << ": the usage is printed";
    }
    std::filesystem::remove(fifo);
    // The edges that stay good.
    for (const std::vector<const char*>& c : std::vector<std::vector<const char*>>{
             {"--autoplay", "18446744073709551615"}, {"--run-for", "0"}, {"--time-scale", "0.01"},
             {"--data-dir", "relative/dir"}}) {
        // Each edge lies just inside a limit tested above: 2^64 - 1 fits the seed, a run time of 0
        // passes where -1 fails, and 0.01 passes where a scale of 0 fails.
        EXPECT_FALSE(Parse(c).exitCode.has_value()) << c[0] << " " << c[1];
    }
}

}  // namespace
