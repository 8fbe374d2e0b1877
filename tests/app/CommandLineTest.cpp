#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

app::ParsedCommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "zodirid");
    return app::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, QaFlagsAreRead) {
    auto r = Parse({"--headless", "--autoplay", "7", "--run-for", "3600", "--transcript", "t.tsv", "--time-scale", "2",
                    "--screenshot", "s.png", "--screenshot-at", "12.5"});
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

TEST(CommandLine, BadInputExitsWithTwo) {
    const std::vector<std::vector<const char*>> cases = {{"--no-such-flag"},
                                                         {"--autoplay", "x"},
                                                         {"--run-for", "-1"},
                                                         {"--time-scale", "fast"},
                                                         {"stray"},
                                                         {"--story", "/no/such/story.json"},
                                                         {"--window-width", "10"},
                                                         {"--window-height", "tall"}};
    for (const auto& c : cases) {
        auto r = Parse(c);
        EXPECT_EQ(r.exitCode, 2) << "for " << c[0];
    }
}

}  // namespace
