// Restoring the game from a save file put in the data directory before start-up: the fallbacks for
// a conversant, a displayed thread or a position the save does not hold.
#include <gtest/gtest.h>

#include <limits>

#include "ScenarioHarness.h"
#include "dialogue/Database.h"
#include "game/chapters/ChaptersManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/persistence/SaveNumbers.h"
#include "game/persistence/SaveLoad.h"
#include "game/services/AnalyticsManager.h"
#include "game/ui/ConversationDisplayManager.h"

using apptest::Scenario;
using game::EntireSaveStructureNSS;
using game::SaveLoad;

namespace {

// The save the tests share: one thread, BenThread, with a single logged message and no entry at
// all for AnaThread. Some tests use it as it is, others override the fields they are about, so a
// change here reaches every test in the file.
EntireSaveStructureNSS BenOnlySave() {
    EntireSaveStructureNSS save;
    // R_Ben is found in the Scenes package, so this position resolves directly only while Scenes
    // is among the loaded chapters below.
    save.LastPositionInFlow = "R_Ben";
    save.LoadedChapters = {"All_Time_Refs", "Scenes"};
    save.HardCurrency = 33;
    save.CurrentConversationsInfo.LastConversant = "Nobody";  // names no conversant
    save.CurrentConversationsInfo.CurrentStoryDate = engine::DateTime(2016, 11, 18, 7, 30, 0);
    save.CurrentConversationsInfo.CurrentArticyGlobalVariables.Set("player.name", std::string("Robin"));
    save.CurrentConversationsInfo.CurrentArticyGlobalVariables.Set("player.gone", true);  // no longer declared
    game::ConversationStructure ben;
    // A new ConversationStructure already owns a ChatLog, so it can be pushed to at once.
    ben.ChatLog->push_back({"R_Ben", game::MessageType::Conversant, "07:30"});
    ben.NotificationNewMessagesNotSeen = 1;
    ben.ConversantButtonVisibility = true;
    save.CurrentConversationsInfo.Conversations.Set("BenThread", ben);
    return save;
}

// Boots a scenario game after putting `save` in its data directory.
void BootWithSave(Scenario& s, const EntireSaveStructureNSS& save) {
    // The file has to be in place before Boot, which is where the game looks for a save. Callers
    // therefore build the Scenario with `false` as its last argument, which leaves it unbooted.
    SaveLoad::SaveDataToJSON(save, SaveLoad::SaveFilePath("main"));
    s.Boot();
}

// Collects the first parameter of every error_encountered event, in the order sent. That parameter
// must exist and hold a string: std::get throws on any other alternative.
std::vector<std::string> Reports(Scenario& s) {
    std::vector<std::string> names;
    for (const auto& e : s.Scene().analytics->sentEvents)
        if (e.name == "error_encountered") names.push_back(std::get<std::string>(e.parameters[0].second));
    return names;
}

// Compares whole strings, so a test has to give the complete report text, not a part of it.
bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

TEST(SaveRestore, MissingConversantAndDisplayFallBackToTheFirstVisibleButton) {
    // A running game restored from the file, inspected before the flow moves on.
    Scenario s("Routing");
    // The Scenario has booted already, so this save is read only by the direct Load call below,
    // which leaves the restored state to be inspected without any further steps of the game.
    SaveLoad::SaveDataToJSON(BenOnlySave(), SaveLoad::SaveFilePath("main"));
    // With nothing on display, Load has to choose a thread itself, which is the second fallback
    // checked here.
    s.Scene().screen->currentConversationDisplayed = nullptr;
    engine::LogCapture log;
    ASSERT_TRUE(SaveLoad::Load("main"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "No Last Conversant Found When Loading!"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "No Current Conversant Displayed Found When Loading!"));
    // BenThread is visible too, as the save says so. AnaThread wins by coming earlier in the
    // array, and having no saved thread does not rule it out.
    EXPECT_EQ(s.Conversations().lastConversant, &s.Thread("AnaThread"))
        << "the first conversant, in array order, whose button is visible";
    EXPECT_EQ(s.Scene().screen->currentConversationDisplayed, &s.Thread("AnaThread")) << "and it is shown";
    EXPECT_TRUE(s.Log("AnaThread").empty()) << "a conversant without a saved thread has an empty one";
    EXPECT_TRUE(s.Thread("AnaThread").isButtonCurrentlyVisible) << "with its button as it was";
    ASSERT_EQ(s.Log("BenThread").size(), 1u) << "the saved thread";
    EXPECT_EQ(s.Thread("BenThread").notificationNewMessagesNotSeen, 1) << "its badge";
    EXPECT_TRUE(s.Thread("BenThread").isButtonCurrentlyVisible) << "its button";
    EXPECT_EQ(s.Hub().hardCurrencyManager->currentHardCurrency, 33) << "scalars";
    EXPECT_EQ(s.Hub().database->GetGlobalVariables().Store().GetByFullName("player.name")->AsString(), "Robin")
        << "story variables";
    // player.gone is in the save but not declared by the story. It costs a report, not the load:
    // Load returned true and player.name was still set.
    EXPECT_TRUE(Has(Reports(s), "articy variable name not found to set 01")) << "the undeclared one is reported";
}

TEST(SaveRestore, APositionOutsideTheLoadedPackagesLoadsItsPackage) {
    // Created before the Scenario so that it also hears what is logged during Boot, where the
    // restore takes place.
    engine::LogCapture log;
    Scenario s("Routing", {}, false);
    EntireSaveStructureNSS save = BenOnlySave();
    // Without Scenes in the list, R_Ben cannot be found at first, and the search through the
    // packages has to bring it in.
    save.LoadedChapters = {"All_Time_Refs"};
    BootWithSave(s, save);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "Object to start conversation hasn't been found in loaded packages!!! NSS"));
    EXPECT_TRUE(Has(Reports(s), "currentLastDialogueLogged object not found in loaded packages NSS"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Trying to find correct package with package: Scenes"))
        << "the packages are tried one by one";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Obj loaded for this tech name: R_Ben"));
    EXPECT_FALSE(
        log.Contains(engine::LogLevel::Warning, "Object to start conversation hasn't been found in any package!!!"))
        << "found once its package is loaded";
    // The position survives the search: the game goes on at R_Ben instead of falling back to a new
    // game, as it does when no package holds the position.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "it resumes where it was, at 'R_Ben'"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Start local loaded game.")) << "the loaded game starts";
}

TEST(SaveRestore, UnknownOrEmptyPositionIsReportedAndTheHubStartsANewGame) {
    struct Case {
        const char* what;
        // nullopt stands for a save with no position at all, which takes a different path from a
        // name that matches nothing. Each path sends its own report before both end in the same
        // fallback.
        game::NullableText position;
        const char* report;
    };
    const Case cases[] = {
        {"unknown position", std::string("No_Such_Fragment"),
         "currentLastDialogueLogged object not found in LaunchFromLoadedSave NSS"},
        {"no position", std::nullopt, "currentLastDialogueLogged is null or empty in currentEntireSaveNSS"},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        // Built anew for each case, so a report sent in the first case cannot satisfy the checks
        // of the second.
        Scenario s("Routing", {}, false);
        EntireSaveStructureNSS save = BenOnlySave();
        save.LastPositionInFlow = c.position;
        BootWithSave(s, save);
        const auto reports = Reports(s);
        EXPECT_TRUE(Has(reports, c.report)) << c.what;
        EXPECT_TRUE(Has(reports, "loadedStartPoint null")) << c.what << ": the hub falls back to a new game";
        EXPECT_TRUE(s.Started()) << c.what;
    }
}

// Numbers no story can hold, from an edited or foreign file: they come into the story's range before
// the game uses them (the chapter after 2147483647 would overflow).
TEST(SaveRestore, HostileNumbersAreClampedToTheStorysRange) {
    Scenario s("Routing");
    EntireSaveStructureNSS save = BenOnlySave();
    save.CurrentChapterNumber = 2147483647;
    save.HighestChapterReachedNumber = 2147483647;
    save.TimesJournalUsed = -5;
    save.TotalAdsComplete = -1;
    save.TotalGameTime = -std::numeric_limits<double>::infinity();
    SaveLoad::SaveDataToJSON(save, SaveLoad::SaveFilePath("main"));
    // Capturing starts after the file is written, so the warning checked below comes from loading
    // the numbers, not from saving them.
    engine::LogCapture log;
    ASSERT_TRUE(SaveLoad::Load("main"));
    const int32_t chapters = game::SaveNumberRanges::kMaxChapters;
    EXPECT_EQ(s.Conversations().currentChapterNumber, chapters) << "the last chapter any story can have";
    EXPECT_EQ(s.Conversations().highestChapterReachedNumber, chapters);
    EXPECT_EQ(s.Scene().chapters->timesJournalUsed, 0);
    // Fails for a negative time and also for NaN, since every comparison with NaN is false.
    EXPECT_GE(s.Hub().gameTimeFromSaveLoaded, 0.0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[Save] CurrentChapterNumber 2147483647 is out of range"));
    // There is no result to check: the call itself is the test. Adding 1 to 2147483647 would
    // overflow a signed 32-bit integer, while the clamped chapter leaves room for it.
    s.Scene().chapters->AnalyticsChapterReached(s.Conversations().currentChapterNumber);  // no overflow on +1
}

// Of two saves offered, the QA bot keeps the one further in the story: a new chapter starts with empty
// threads, so a chapter-1 save may hold more messages than a chapter-4 one.
TEST(SaveRestore, TheSaveFurtherInTheStoryCountsAsTheOneWithMorePlay) {
    Scenario s("Routing");
    game::SaveInCloudManager& cloud = *s.Hub().saveInCloudManager;
    EntireSaveStructureNSS early = BenOnlySave(), late = BenOnlySave();
    early.CurrentChapterNumber = early.HighestChapterReachedNumber = 1;
    // The early save ends up with 41 messages against 1 in the late one, so message count and
    // chapter number point to opposite winners.
    for (int i = 0; i < 40; ++i)
        early.CurrentConversationsInfo.Conversations.Find("BenThread")->ChatLog->push_back(
            {"R_Ben", game::MessageType::Conversant, "07:30"});
    late.CurrentChapterNumber = late.HighestChapterReachedNumber = 4;
    // The local side of the comparison is the main save file, the cloud side is
    // downloadedSaveToCompareNSS. Both are set before each call, then swapped to check the other
    // direction.
    SaveLoad::SaveDataToJSON(early, SaveLoad::SaveFilePath("main"));
    cloud.downloadedSaveToCompareNSS = late;
    EXPECT_TRUE(cloud.CloudCopyHasMorePlay()) << "the chapter-4 cloud copy, with fewer messages";
    SaveLoad::SaveDataToJSON(late, SaveLoad::SaveFilePath("main"));
    cloud.downloadedSaveToCompareNSS = early;
    // Judged by messages, the cloud copy would win here by 41 to 1; chapter 4 against chapter 1
    // decides instead.
    EXPECT_FALSE(cloud.CloudCopyHasMorePlay()) << "the local chapter-4 save";
}
