// --coverage: every fragment the flow pauses on is appended by tech name, and runs add up in one file.
#include "StarterSession.h"
#include "app/GameSession.h"
#include "dialogue/Database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

namespace {

// A file that can't be opened gives an empty list, which the size check after the first run turns
// into a failure.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Plays one whole session with both seeds fixed, so that two calls make the same choices at the
// same times. The data directory is set up afresh for each call, or the second run could go on
// from the first one's save.
void PlayWithCoverage(const std::string& coverage) {
    apptest::FreshDataDir("data_coverage");
    app::SessionSettings settings = apptest::StarterSettings();
    settings.autoplaySeed = 3;
    settings.timingSeed = 3;
    settings.runFor = 3600;
    settings.coverageFile = coverage;
    app::GameSession session(settings);
    EXPECT_TRUE(session.Begin()) << session.Error();
    while (!session.Finished()) session.Step();
    EXPECT_EQ(session.Error(), "");
}

}  // namespace

TEST(Coverage, EveryPauseIsAppendedByTechNameAndRunsAddUp) {
    const std::string path = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/coverage.txt";
    // Runs append, so a file left by an earlier test run would spoil the counts below.
    std::remove(path.c_str());
    PlayWithCoverage(path);
    const auto first = Lines(path);
    ASSERT_GT(first.size(), 10u) << "an hour of the starter story pauses on many lines";
    auto story = dialogue::ArticyDatabase::LoadFromFile(apptest::StarterSettings().storyFile);
    ASSERT_TRUE(story) << story.error;
    // Loads every package first, so that a name from any of them can be looked up.
    for (const std::string& p : story.database->GetPackagesNames()) story.database->LoadPackage(p);
    for (const std::string& name : first)
        EXPECT_NE(story.database->GetObject<dialogue::DialogueFragment>(name), nullptr) << name << " is no fragment";
    PlayWithCoverage(path);
    const auto both = Lines(path);
    ASSERT_EQ(both.size(), 2 * first.size()) << "a second run of the same seed appends the same pauses";
    EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin() + static_cast<std::ptrdiff_t>(first.size())));
}
