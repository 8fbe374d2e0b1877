// The reading settings' file: kept across runs, unreadable or unknown values fall back to the
// story's own timing with an error, other entries of the file survive a change.
#include "game/story/ReadingComfort.h"

#include "engine/Files.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace game {
namespace {

// Returns the path of a file that does not exist yet. The directory is wiped and made again on
// each call, so neither an earlier run nor an earlier loop round with the same name leaves content
// behind. Tests that need content write it themselves before Load.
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
    // Attached after Load, so the counter sees only what the setters announce.
    comfort->onChanged.AddListener([&] { ++changed; });
    comfort->SetChatSpeed(ChatSpeed::Fast);
    EXPECT_EQ(changed, 1);
    // Comes after the stored choice on purpose: the step in effect is now Relaxed while the file
    // must still say Fast. The second component below can only report Fast if the override was
    // never written.
    comfort->OverrideChatSpeed(ChatSpeed::Relaxed);
    EXPECT_EQ(comfort->ChatTimingFactor(), 1.5f) << "an override applies at once";

    // A second component reading the same file stands in for the next run of the game, as it
    // shares no state with the first.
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
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before Load opens the file.
        std::ofstream(file) << c.content;
        // Made anew in each round, so an error logged for one case can't satisfy the check of the
        // next.
        engine::LogCapture log;
        auto* comfort = loop.Root()->AddChild("C")->AddComponent<ReadingComfort>();
        comfort->Load(file);
        EXPECT_EQ(comfort->GetChatSpeed(), ChatSpeed::Normal) << c.content;
        // Tests the first character: an empty error text means that this content must load without
        // any error from the component. A file that merely lacks the chatSpeed entry is valid,
        // while an empty file is not, since it holds no JSON object.
        if (*c.error)
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.error)) << c.content;
        else
            EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "[Comfort]")) << c.content;
        // Choosing a step must replace even content that could not be parsed. The following Load
        // then reads the new file, so a write that failed or kept the broken text would show up
        // there.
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
    // If the file can't be read, value_or gives an empty text and the search fails the check. The
    // searched text includes the space after the colon, so it also depends on how the JSON is
    // written out.
    EXPECT_NE(engine::Files::ReadAllText(file).value_or("").find("\"other\": true"), std::string::npos);
}

// Stored choices and a run's overrides are held apart: the getters answer with the override while
// it is set, and the file receives only the choices. The test sets both to opposite values, saves,
// and reads the file with a second component to see which one got through.
TEST(ReadingComfortFile, TextSizeAndReducedMotionAreKeptButARunsOverridesAreNot) {
    engine::ManualLoop loop;
    const std::string file = FreshFile("sizes");
    auto* comfort = loop.Root()->AddChild("E")->AddComponent<ReadingComfort>();
    comfort->Load(file);
    EXPECT_EQ(comfort->GetTextSize(), TextSize::Default) << "no file: the designed sizes";
    EXPECT_EQ(comfort->TextScale(), 1.0f);
    EXPECT_FALSE(comfort->IsReducedMotion()) << "no file, no desktop answer: full motion";
    EXPECT_FALSE(comfort->ReducedMotionChosen());
    int changes = 0;
    // Counts one announcement per setter, so two setters make 2. It also goes up on later changes,
    // which is why it is checked before the overrides.
    comfort->onChanged.AddListener([&] { ++changes; });
    comfort->SetTextSize(TextSize::Largest);
    comfort->SetReducedMotion(true);
    EXPECT_EQ(changes, 2) << "each change is announced at once";
    comfort->OverrideTextSize(TextSize::Small);
    comfort->OverrideReducedMotion(false);
    EXPECT_EQ(comfort->TextScale(), StepOf(TextSize::Small).factor);
    EXPECT_FALSE(comfort->IsReducedMotion());
    // This save happens while the Small and full-motion overrides are in effect. It must still
    // write Largest and reduced motion, because each save carries all the chosen values and not
    // just the one that changed.
    comfort->SetChatSpeed(ChatSpeed::Fast);  // writes the file again
    auto* again = loop.Root()->AddChild("F")->AddComponent<ReadingComfort>();
    again->Load(file);
    EXPECT_EQ(again->GetTextSize(), TextSize::Largest) << "the chosen size, not the run's";
    EXPECT_TRUE(again->IsReducedMotion()) << "the chosen motion, not the run's";
    EXPECT_TRUE(again->ReducedMotionChosen());
    EXPECT_EQ(again->GetChatSpeed(), ChatSpeed::Fast);
    EXPECT_EQ(TextSizeFromName("largest"), TextSize::Largest);
    // An unknown name gives nullopt instead of a default, so the caller can tell a bad value from
    // a valid one and decide on the fallback itself.
    EXPECT_EQ(TextSizeFromName("huge"), std::nullopt);
    EXPECT_EQ(SwitchFromName("on"), true);
    EXPECT_EQ(SwitchFromName("off"), false);
    EXPECT_EQ(SwitchFromName("maybe"), std::nullopt);
}

// Each case holds one bad entry, and three of the four pair it with a good one. The bad entry must
// give its own default and an error quoting the value, while the good one is still applied. For
// example, size "huge" with speed "calm" loads as Default and Calm.
TEST(ReadingComfortFile, ABadTextSizeOrMotionFallsBackAloneWithAnError) {
    engine::ManualLoop loop;
    const struct {
        const char* content;
        const char* error;
        TextSize size;
        // Whether the file holds a usable motion choice. The text "yes" is not a boolean, so that
        // case counts as not chosen, the same as having no entry.
        bool chosen;
        ChatSpeed speed;
    } cases[] = {
        {R"({"textSize": "huge", "chatSpeed": "calm"})", "The text size \"huge\"", TextSize::Default, false,
         ChatSpeed::Calm},
        {R"({"textSize": 2, "reducedMotion": true})", "The text size 2", TextSize::Default, true, ChatSpeed::Normal},
        {R"({"reducedMotion": "yes", "textSize": "large"})", "The reduced motion \"yes\"", TextSize::Large, false,
         ChatSpeed::Normal},
        {R"({"chatSpeed": "warp", "textSize": "small"})", "The chat speed \"warp\"", TextSize::Small, false,
         ChatSpeed::Normal},
    };
    for (const auto& c : cases) {
        const std::string file = FreshFile("badsize");
        std::ofstream(file) << c.content;
        engine::LogCapture log;
        auto* comfort = loop.Root()->AddChild("G")->AddComponent<ReadingComfort>();
        comfort->Load(file);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.error)) << c.content;
        EXPECT_EQ(comfort->GetTextSize(), c.size) << c.content;
        EXPECT_EQ(comfort->ReducedMotionChosen(), c.chosen) << c.content;
        EXPECT_EQ(comfort->GetChatSpeed(), c.speed) << c.content;
    }
}

// Motion has three sources, and the strongest wins: a run's override, then the player's stored
// choice, then the desktop's answer. Without any of them the game shows full motion. The test goes
// through them in turn and checks the reported source as well as the value.
TEST(ReadingComfortDesktop, TheDesktopsAnswerArrivesOffTheFrameAndCountsUntilThePlayerChooses) {
    engine::ManualLoop loop;
    auto* comfort = loop.Root()->AddChild("H")->AddComponent<ReadingComfort>();
    comfort->Load(FreshFile("desktop"));
    // A desktop that takes its time: the frames go on meanwhile.
    auto gate = std::make_shared<std::promise<void>>();
    // A shared_future can be copied and waited on through a const copy, so the lambda that
    // captures it stays copyable and needs no mutable.
    std::shared_future<void> open = gate->get_future().share();
    comfort->FollowDesktop([open]() -> std::optional<bool> {
        // Blocks whichever thread runs the query. If that were the frame's thread, the five steps
        // below would never return, because the gate opens only after them.
        open.wait();
        return true;
    });
    loop.Steps(5);
    EXPECT_TRUE(comfort->DesktopAnswerPending());
    EXPECT_FALSE(comfort->IsReducedMotion()) << "full motion until the desktop answers";
    gate->set_value();
    // The answer comes from another thread, so the number of frames it takes is not fixed.
    // Yielding gives that thread time and stepping lets the frame pick up the result. The upper
    // bound turns an answer that never arrives into a failed ASSERT instead of an endless loop.
    for (int i = 0; i < 100000 && comfort->DesktopAnswerPending(); ++i) {
        std::this_thread::yield();
        loop.Step();
    }
    ASSERT_FALSE(comfort->DesktopAnswerPending());
    EXPECT_TRUE(comfort->IsReducedMotion()) << "the desktop asks for less motion";
    EXPECT_FALSE(comfort->ReducedMotionChosen());
    EXPECT_TRUE(comfort->ReducedMotionFromDesktop()) << "the settings row says it comes from the system";
    // The override has the same value as the desktop's answer, so the motion stays reduced and
    // only the reported source can change.
    comfort->OverrideReducedMotion(true);
    EXPECT_FALSE(comfort->ReducedMotionFromDesktop()) << "a run's override is not the system's";
    comfort->SetReducedMotion(false);
    // The desktop answers again after the player chose full motion. A late or repeated answer must
    // not undo that choice.
    comfort->SetDesktopReducedMotion(true);
    EXPECT_FALSE(comfort->IsReducedMotion()) << "the player's choice wins over the desktop's";

    // A desktop without an answer changes nothing.
    auto* other = loop.Root()->AddChild("I")->AddComponent<ReadingComfort>();
    other->Load(FreshFile("silent"));
    // nullopt means the desktop could not tell. The query still has to finish, but the default of
    // full motion stays.
    other->FollowDesktop([]() -> std::optional<bool> { return std::nullopt; });
    for (int i = 0; i < 100000 && other->DesktopAnswerPending(); ++i) {
        std::this_thread::yield();
        loop.Step();
    }
    EXPECT_FALSE(other->IsReducedMotion());
}

}  // namespace
}  // namespace game
