// The reading settings' file: kept across runs, unreadable or unknown values fall back to the
// story's own timing with an error, other entries of the file survive a change.
#include "game/story/ReadingComfort.h"

#include "engine/Files.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace game {
namespace {

std::string FreshFile(const std::string& name) {
    const std::string dir = std::string(ZODIRID_TEST_BINARY_DIR) + "/game/comfort_" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir + "/reading_comfort.json";
}

TEST(ReadingComfortFile, ChatSpeedIsKeptAndRestored) {
    engine::ManualLoop loop;
    const std::string file = FreshFile("kept");
    auto* comfort = loop.Root()->AddChild("A")->AddComponent<ReadingComfort>();
    comfort->Load(file);
    EXPECT_EQ(comfort->GetChatSpeed(), ChatSpeed::Normal) << "no file: the story's own timing";
    EXPECT_EQ(comfort->ChatTimingFactor(), 1.0f);
    int changed = 0;
    comfort->onChanged.AddListener([&] { ++changed; });
    comfort->SetChatSpeed(ChatSpeed::Fast);
    EXPECT_EQ(changed, 1);
    comfort->OverrideChatSpeed(ChatSpeed::Relaxed);
    EXPECT_EQ(comfort->ChatTimingFactor(), 1.5f) << "an override applies at once";

    auto* again = loop.Root()->AddChild("B")->AddComponent<ReadingComfort>();
    again->Load(file);
    EXPECT_EQ(again->GetChatSpeed(), ChatSpeed::Fast) << "the last chosen step, not the run's override";
}

TEST(ReadingComfortFile, BadContentFallsBackAndIsRewrittenKeepingOtherEntries) {
    engine::ManualLoop loop;
    const struct {
        const char* content;
        const char* error;  // empty: silently the defaults
    } cases[] = {
        {"{not json", "are not a JSON object"},
        {"[1, 2]", "are not a JSON object"},
        {R"({"chatSpeed": "warp"})", "The chat speed \"warp\""},
        {R"({"chatSpeed": 3})", "The chat speed 3"},
        {R"({"other": true})", ""},
        {"", "are not a JSON object"},
    };
    for (const auto& c : cases) {
        const std::string file = FreshFile("bad");
        std::ofstream(file) << c.content;
        engine::LogCapture log;
        auto* comfort = loop.Root()->AddChild("C")->AddComponent<ReadingComfort>();
        comfort->Load(file);
        EXPECT_EQ(comfort->GetChatSpeed(), ChatSpeed::Normal) << c.content;
        if (*c.error)
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.error)) << c.content;
        else
            EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "[Comfort]")) << c.content;
        comfort->SetChatSpeed(ChatSpeed::Instant);
        comfort->Load(file);
        EXPECT_EQ(comfort->GetChatSpeed(), ChatSpeed::Instant) << "rewritten after " << c.content;
    }
    const std::string file = FreshFile("other");
    std::ofstream(file) << R"({"other": true, "chatSpeed": "calm"})";
    auto* comfort = loop.Root()->AddChild("D")->AddComponent<ReadingComfort>();
    comfort->Load(file);
    EXPECT_EQ(comfort->GetChatSpeed(), ChatSpeed::Calm);
    comfort->SetChatSpeed(ChatSpeed::Brisk);
    EXPECT_NE(engine::Files::ReadAllText(file).value_or("").find("\"other\": true"), std::string::npos);
}

}  // namespace
}  // namespace game
