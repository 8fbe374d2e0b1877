// The starter story, played by the autoplay bot headless: it reaches its interlude with every kind
// of entry in the right threads, the transcript lines are well formed, and the same seed gives the
// same run.
#include "StarterSession.h"
#include "app/GameSession.h"
#include "engine/Files.h"
#include "game/chapters/ChaptersManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <set>
#include <sstream>

namespace {

std::vector<std::vector<std::string>> ReadTranscript(const std::string& path) {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) fields.push_back(field);
        if (!line.empty() && line.back() == '\t') fields.push_back("");
        lines.push_back(fields);
    }
    return lines;
}

std::vector<std::vector<std::string>> Play(uint64_t seed, const std::string& transcript,
                                           std::vector<std::string>* interludes = nullptr) {
    // A new game each time: no save of an earlier play.
    apptest::FreshDataDir("data_starter");
    app::SessionSettings settings = apptest::StarterSettings();
    settings.autoplaySeed = seed;
    // The story loads before the first frame: internet time at each moment of the run is the same each time.
    settings.backgroundLoad = false;
    settings.timingSeed = seed;
    settings.runFor = 3600;
    settings.transcriptFile = transcript;
    app::GameSession session(settings);
    EXPECT_TRUE(session.Begin()) << session.Error();
    while (!session.Finished()) session.Step();
    EXPECT_EQ(session.Error(), "");
    auto lines = ReadTranscript(transcript);
    if (interludes)
        for (const auto& f : lines)
            if (f.size() == 5 && f[2] == "Chapter") interludes->push_back(f[0]);
    return lines;
}

TEST(StarterStory, AutoplayReachesTheInterludeWithEveryKindOfEntry) {
    std::string path = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/starter_1.tsv";
    std::vector<std::string> interludes;
    auto lines = Play(1, path, &interludes);
    ASSERT_FALSE(interludes.empty());
    EXPECT_EQ(interludes.front(), "Interlude_01") << "the story plays to its interlude marker";
    // Each answer the bot gives was offered on screen first; the rest of the checks read the story's lines.
    const auto offered = std::count_if(lines.begin(), lines.end(), [](const auto& f) { return f[2] == "Offered"; });
    const auto answered = std::count_if(lines.begin(), lines.end(), [](const auto& f) {
        return f[2] == "Player" || f[2] == "ZodiridFS" || f[2] == "ZodiridPopup";
    });
    EXPECT_GE(offered, answered - 2) << "an Offered line before the answers (two never-sent answers log nothing)";
    EXPECT_GT(offered, 5);
    std::erase_if(lines, [](const auto& f) { return f[2] == "Offered"; });
    ASSERT_GT(lines.size(), 15u);
    std::set<std::string> types, threads;
    std::vector<std::vector<std::string>> chat;
    for (const auto& f : lines) {
        ASSERT_EQ(f.size(), 5u) << "thread, time, type, speaker, text";
        if (f[2] == "Chapter" || f[2] == "Unlocked") continue;
        chat.push_back(f);
        types.insert(f[2]);
        threads.insert(f[0]);
        if (f[2] == "Thought" || f[2] == "Zodirid" || f[2] == "ZodiridFS" || f[2] == "ZodiridPopup" ||
            f[2] == "Currency" || f[2] == "Ad" ||
            f[2] == "Photo") {
            EXPECT_EQ(f[1], "") << "no time on " << f[4];
        } else {
            EXPECT_EQ(f[1].size(), 5u) << "HH:mm on " << f[4];
        }
        EXPECT_EQ(f[4].find("<Player>"), std::string::npos) << "the player tag is replaced: " << f[4];
        if (f[2] == "Player") {
            EXPECT_EQ(f[3], "You");
        }
    }
    types.erase("Ad");  // the offered video's lines, when the bot watches it
    EXPECT_EQ(types, (std::set<std::string>{"Conversant", "Currency", "Player", "Thought", "Zodirid", "ZodiridFS",
                                            "ZodiridPopup", "Photo"}));
    EXPECT_TRUE(threads.count("LakeCrew")) << "the group thread";
    EXPECT_GE(threads.size(), 4u) << "Maya, Leo, Nora and the group";
    // The welcome page, the name page (answered with the typed name), the tip popup, then Maya.
    ASSERT_EQ(lines[1][2], "ZodiridFS");
    const std::string typed = lines[1][4].substr(lines[1][4].rfind(" -> ") + 4);
    EXPECT_FALSE(typed.empty()) << "the bot types a name";
    EXPECT_EQ(lines[2][2], "ZodiridPopup");
    // Then the welcome gift (its popup and the balance line) before Maya's first message.
    EXPECT_EQ(lines[3][2], "ZodiridPopup");
    EXPECT_EQ(lines[4][2], "Currency");
    EXPECT_EQ(lines[5][4], "Hey " + typed + ", you still up?") << "the name is asked before it is used";
    const auto lastMessage = std::find_if(lines.rbegin(), lines.rend(),
                                          [](const auto& f) { return f[1] != "" && f[2] != "Unlocked"; });
    ASSERT_NE(lastMessage, lines.rend());
    EXPECT_EQ((*lastMessage)[1].substr(0, 2), "08") << "the last messages are the next morning";
    const auto photo = std::find_if(lines.begin(), lines.end(), [](const auto& f) { return f[2] == "Photo"; });
    ASSERT_NE(photo, lines.end());
    EXPECT_EQ((*photo)[4], "lake_photo") << "the first photo unlocks as its bubble shows";
    EXPECT_EQ((*(photo - 1))[4], "Someone posted this an hour ago.") << "right after the message carrying it";

    auto again = Play(1, std::string(ZODIRID_TEST_BINARY_DIR) + "/app/starter_1b.tsv");
    std::erase_if(again, [](const auto& f) { return f[2] == "Offered"; });
    EXPECT_EQ(again, lines) << "the same seed plays the same run";
}

}  // namespace
