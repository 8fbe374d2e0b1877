// The story's endings: ReachEnding finds one for good, the ending screen waits for its thread's last
// message to be seen, the transcript names it, and the save keeps what was found.
#include "ScenarioHarness.h"

#include "app/Transcript.h"
#include "game/chapters/EndingsManager.h"
#include "game/persistence/SaveBson.h"
#include "game/persistence/SaveRecords.h"
#include "game/ui/ConversationDisplayManager.h"

namespace {

using apptest::Scenario;

// Sets up a configuration with two endings, so a run that finds only "found" gives the count 1 of
// 2 that the test checks further down.
void WithEndings(nlohmann::json& config) {
    config["beginning"]["package"] = "Endings";
    config["Endings"] = nlohmann::json::array(
        {{{"Key", "found"}, {"TitleKey", "EndingFoundTitle"}, {"Picture", "lake_photo"}, {"Chapter", 0}},
         {{"Key", "other"}, {"TitleKey", "EndingOtherTitle"}, {"Picture", "lake_photo"}, {"Chapter", 0}}});
}

TEST(Endings, TheScreenWaitsForTheLastMessageThenCountsAndTheSaveKeepsIt) {
    // Capturing starts before the scenario exists, so a warning logged at any point of the run is
    // still there to be checked.
    engine::LogCapture log;
    Scenario s("FoundEnding", WithEndings);
    game::EndingsManager& endings = *s.Hub().endingsManager;
    std::vector<game::EndingEvent> shown;
    endings.endingListeners.push_back([&](const game::EndingEvent& e) { shown.push_back(e); });
    game::ConversationDisplayManager& screen = *s.Scene().screen;
    // With no reader present the thread's last message stays unseen, which holds the ending in its
    // pending state.
    screen.readerPresent = false;
    ASSERT_TRUE(s.RunUntil([&] { return endings.IsEndingPending(); })) << "the instruction after the last line ran";
    EXPECT_TRUE(endings.IsFound("found"));
    EXPECT_EQ(endings.FoundCount(), 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "ReachEnding: no ending \"nosuch\""))
        << "a key the configuration lacks warns";
    s.RunFor(20);
    EXPECT_TRUE(shown.empty()) << "nobody has seen the thread's last message yet";
    // Saving while the ending is still pending puts its key in the record, so closing the game at
    // this point does not lose the screen.
    s.Hub().SaveGame();
    EXPECT_EQ(s.Hub().currentEntireSaveNSS->EndingPending, "found") << "a relaunch now shows it still";

    screen.readerPresent = true;
    screen.CheckConversationEndSeen();
    // The wait is taken from the manager's own delay plus a second of margin, so changing the
    // delay does not break the test.
    s.RunFor(endings.delayAfterLastMessage + 1.0);
    ASSERT_EQ(shown.size(), 1u) << "the screen opens once the end is seen, after a moment";
    EXPECT_EQ(shown[0].key, "found");
    EXPECT_EQ(shown[0].found, 1);
    EXPECT_EQ(shown[0].total, 2);
    EXPECT_EQ(app::Transcript::EndingLine(shown[0]), "\t\tEnding\t1/2\t" + shown[0].title);
    EXPECT_FALSE(endings.IsEndingPending());
    s.RunFor(10);
    EXPECT_EQ(shown.size(), 1u) << "once";

    // The test has not called SaveGame since the ending was pending, so the cleared field shows
    // that opening the screen updated the save record by itself.
    EXPECT_FALSE(s.Hub().currentEntireSaveNSS->EndingPending) << "shown: saved so";
    // The save holds it under its own key, and a save read back gives it again.
    ASSERT_TRUE(s.Hub().currentEntireSaveNSS);
    ASSERT_TRUE(s.Hub().currentEntireSaveNSS->EndingsFound);
    EXPECT_EQ(*s.Hub().currentEntireSaveNSS->EndingsFound, (game::TextList{"found"}));
    // Encoding to bytes and decoding again checks that the list survives the stored form and not
    // just the structure in memory.
    auto bytes = game::EncodeSaveBson(*s.Hub().currentEntireSaveNSS, nullptr);
    ASSERT_TRUE(bytes);
    auto back = game::DecodeSaveBson(*bytes, nullptr);
    ASSERT_TRUE(back && back->EndingsFound);
    EXPECT_EQ(*back->EndingsFound, (game::TextList{"found"}));
    EXPECT_TRUE(endings.JournalText().find("1") != std::string::npos) << endings.JournalText();
}

TEST(Endings, ASaveWithoutEndingsHasNoKeyForThem) {
    game::EntireSaveStructureNSS save;
    auto bytes = game::EncodeSaveBson(save, nullptr);
    ASSERT_TRUE(bytes);
    // BSON writes key names as plain text, so searching the raw bytes shows whether a key was
    // written at all, even one with an empty value.
    const std::string text(bytes->begin(), bytes->end());
    EXPECT_EQ(text.find("EndingsFound"), std::string::npos) << "older saves and readers see what they always did";
    EXPECT_EQ(text.find("ChapterHistory"), std::string::npos);
}

}  // namespace
