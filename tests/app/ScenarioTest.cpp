// Scenarios on the whole game, headless, on the manual clock: routing by speaker, the repeat check,
// skip jumps, grouped threads, responses per thread, the must-be-seen hold, waiting and typing
// phases with a skip request, the skip-first after a load, the story clock and never-sent lines.
#include "ScenarioHarness.h"
#include "ZodiridDriver.h"

#include "dialogue/Database.h"
#include "engine/Device.h"
#include "game/chapters/ChaptersManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/story/PlayerInfo.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

using game::MessageType;
// One frame at the 30 frames a second the harness runs at. Phases end on a frame boundary, so
// timing checks allow 3 frames, 0.1 s.
constexpr double kFrame = 1.0 / 30.0;

std::vector<MessageType> Types(const game::ChatLogList& log) {
    std::vector<MessageType> out;
    for (const auto& e : log) out.push_back(e.Type);
    return out;
}
std::vector<std::string> Names(const game::ChatLogList& log) {
    std::vector<std::string> out;
    for (const auto& e : log) out.push_back(e.EntryTechName);
    return out;
}

TEST(ScenarioRouting, EachSpeakerReachesItsHandlerAndThread) {
    // LogCapture stands before the Scenario so that it also sees warnings from the constructor,
    // which boots the game.
    engine::LogCapture log;
    Scenario s("Routing");
    ASSERT_TRUE(WaitForPage(s)) << "the story opens on a page";
    // The flow needs a reaction at several points before it goes on: the page its control, the
    // offer a choice, the popup an answer. The waits are ASSERTs because the steps after them
    // would have nothing to act on.
    ASSERT_TRUE(AnswerPage(s)) << "its continue control";
    ASSERT_TRUE(s.WaitForResponse("AnaThread", "R_Me")) << "Ana's line is logged, then the player's line is offered";
    EXPECT_TRUE(s.Choose("AnaThread", "R_Me"));
    ASSERT_TRUE(WaitForPopup(s)) << "the popup after Ben's and the stranger's lines";
    EXPECT_TRUE(AnswerPopup(s, "R_MeZ")) << "the player's answer to the Zodirid";
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 5)) << "player, thought, narration and Ana again follow";
    // The flow has stopped by now; ten more seconds give R_Unreached or a stray entry time to
    // appear, so the checks below on what is missing mean something.
    s.RunFor(10);

    EXPECT_EQ(Names(s.Log("AnaThread")),
              (std::vector<std::string>{"R_Ana", "R_Me", "R_Thought", "R_Zod", "R_AnaAgain"}));
    EXPECT_EQ(Types(s.Log("AnaThread")),
              (std::vector<MessageType>{MessageType::Conversant, MessageType::Player, MessageType::Thought,
                                        MessageType::Zodirid, MessageType::Conversant}));
    EXPECT_EQ(Names(s.Log("BenThread")), (std::vector<std::string>{"R_Ben"})) << "Ben writes in his own thread";
    EXPECT_TRUE(s.Thread("BenThread").isButtonCurrentlyVisible) << "a logged entry shows a hidden button";
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Couldn't find entity speaking!"), 1)
        << "the stranger's line is not shown and the flow goes on";
    EXPECT_EQ(s.LoggedAt("R_Unreached"), -1.0) << "a fragment without a speaker stops the flow";
    EXPECT_EQ(s.Conversations().currentLastDialogueLogged, "R_AnaAgain");
    EXPECT_EQ(s.Log("AnaThread")[2].Time, "") << "thoughts carry no time";
    EXPECT_EQ(s.Log("AnaThread")[3].Time, "") << "narration carries no time";
    EXPECT_EQ(s.Log("AnaThread")[0].Time, "22:14");
    EXPECT_EQ(s.Thread("BenThread").notificationNewMessagesNotSeen, 1) << "Ben's thread is not on screen";
    EXPECT_EQ(s.Thread("AnaThread").notificationNewMessagesNotSeen, 2) << "player entries never raise the count";
}

TEST(ScenarioRouting, RestartOnTheLastLoggedFragmentIsNotLoggedTwice) {
    engine::LogCapture log;
    Scenario s("Routing");
    ASSERT_TRUE(WaitForPage(s)) << "the story opens on a page";
    ASSERT_TRUE(AnswerPage(s)) << "its continue control";
    ASSERT_TRUE(s.WaitForResponse("AnaThread", "R_Me"));
    dialogue::ArticyObject* last = s.session->Database()->GetObject("R_Ana");
    ASSERT_NE(last, nullptr);
    // R_Ana is both the last logged entry and the new start. The repeat check must drop the entry
    // but still let the flow branch: stopping there would leave the player with no answer to
    // choose. No frame is stepped, so this happens inside StartOn.
    s.Hub().articyFlowPlayer->StartOn(last);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "Dialogue entry coming is the same as last entry logged, not displaying it."));
    EXPECT_EQ(s.Log("AnaThread").size(), 1u) << "no second entry";
    EXPECT_NE(s.Response("AnaThread", "R_Me"), nullptr) << "the flow went on to the player's line";
}

TEST(ScenarioPhases, WaitingThenTypingAndNeverSentLinesLeaveNothing) {
    Scenario s("Phases");
    auto& ana = s.Thread("AnaThread");
    auto& conversations = s.Conversations();
    // P_NeverSent: Writing_AI 2-3, never sent.
    s.RunFor(1.0);
    // The samples at 1.0, 3.0 and 5.2 s fall within the waiting phase (0 to 2 s), the typing phase
    // (2 to 5 s) and just after both.
    EXPECT_FALSE(ana.isWriting) << "first 2 s: waiting, not typing";
    EXPECT_TRUE(conversations.isWaitingTimeOn);
    EXPECT_TRUE(s.Scene().screen->moveForwardButton->ActiveSelf()) << "the move-forward button shows while waiting";
    s.RunFor(2.0);
    EXPECT_TRUE(ana.isWriting) << "then 3 s of typing";
    EXPECT_TRUE(s.Scene().screen->writingZone->ActiveSelf()) << "the open thread shows the typing zone";
    EXPECT_TRUE(ana.buttonState.writingShown);
    s.RunFor(2.2);
    EXPECT_FALSE(ana.isWriting) << "the indicator goes away";
    EXPECT_TRUE(s.Log("AnaThread").empty()) << "a never-sent message is never logged";
    // P_NeverSentEmpty: only the pause (1 s), no typing at all.
    bool typed = false;
    // The predicate runs before each step, so typed catches typing that lasts a single frame. The
    // 6.5 s bound keeps it from stopping on an earlier pause.
    s.RunUntil([&] {
        typed = typed || ana.isWriting;
        return conversations.isWaitingTimeOn && s.Log("AnaThread").empty() && s.SinceStart() > 6.5;
    });
    s.RunFor(1.2);
    EXPECT_FALSE(typed) << "an empty Writing_AI on a never-sent line shows no typing";
    EXPECT_TRUE(s.Log("AnaThread").empty());
    // P_Logged (1-2): a skip request during the first phase ends every remaining phase.
    s.RunFor(0.3);
    ASSERT_TRUE(conversations.isWaitingTimeOn);
    // The clock is read before the skip. Cutting the phases shortens the real wait but not the
    // story time: 1 + 2 = 3 s are still added.
    engine::DateTime before = conversations.currentStoryDate;
    // The request is a flag that the running phase picks up on a later frame, hence the two steps
    // before the log is checked.
    conversations.TryToSkipCurrentWaitingTime();
    s.Step(2);
    ASSERT_EQ(s.Log("AnaThread").size(), 1u) << "logged right after the skip";
    EXPECT_EQ(s.Log("AnaThread")[0].EntryTechName, "P_Logged");
    EXPECT_NEAR(conversations.currentStoryDate.SecondsSince(before), 3.0, 0.01)
        << "the whole list moves the clock, cut phases included";
    EXPECT_FALSE(conversations.skipCurrentWaitingTime) << "leaving the waiting status clears the request";
    // P_Default right after Ana's own message: the pause only (1 s), then 0.1 s per character.
    double from = s.LoggedAt("P_Logged");
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 2));
    // P_Default's five characters at 0.1 s each give the 0.5; with the 1 s pause that is 1.5 s
    // after P_Logged.
    EXPECT_NEAR(s.LoggedAt("P_Default") - from, 1.0 + 0.5, 3 * kFrame);
    s.RunFor(1.0);
    conversations.TryToSkipCurrentWaitingTime();
    EXPECT_FALSE(conversations.skipCurrentWaitingTime) << "outside a waiting phase a skip request changes nothing";
}

TEST(ScenarioClock, DateFeaturesWaitingAndTypingMoveTheClock) {
    for (float multiplier : {1.0f, 2.0f}) {
        Scenario s("Clock", [&](nlohmann::json& c) { c["diegeticTimeMultiplier"] = multiplier; });
        ASSERT_TRUE(s.WaitForResponse("AnaThread", "C_Two", 200));
        // For the time checked next, the 90 s at x1 give 08:01:30 and the 180 s at x2 give
        // 08:03:00; the logged time drops the seconds.
        ASSERT_EQ(s.Log("AnaThread").size(), 1u);
        // 08:00:00 set by the date, then (60 + 30) s x multiplier.
        EXPECT_EQ(s.Log("AnaThread")[0].Time, multiplier == 1.0f ? "08:01" : "08:03") << "x" << multiplier;
        s.Choose("AnaThread", "C_Two");
        ASSERT_TRUE(s.WaitForResponse("AnaThread", "C_NotSent"));
        engine::DateTime afterTwo = s.Conversations().currentStoryDate;
        // C_Two counts 3 s of typing, so the clock stands at 93 s past eight at x1 and 186 s at
        // x2.
        EXPECT_NEAR(afterTwo.SecondsSince(engine::DateTime(2016, 11, 17, 8, 0, 0)),
                    90.0 * multiplier + 3.0 * multiplier, 0.01)
            << "the player's typing (1 s per character) only moves the clock";
        s.Choose("AnaThread", "C_NotSent");
        // No step follows the choice, so the missing entry and the new date are both the work of
        // the NextMessage call behind Choose.
        EXPECT_EQ(s.Log("AnaThread").size(), 2u) << "a never-sent player line logs nothing";
        EXPECT_EQ(s.Conversations().currentStoryDate.Day(), 18) << "but its date feature applies at once";
        EXPECT_EQ(s.Conversations().currentStoryDate.Hour(), 9);
        ASSERT_TRUE(s.WaitForEntries("AnaThread", 4));
        // From 08:01:33 at x1, setting the hour to 9 gives 09:01:33; from 08:03:06 at x2 it gives
        // 09:03:06. A feature that also cleared the minutes would show 09:00.
        EXPECT_EQ(s.Log("AnaThread")[2].Time, multiplier == 1.0f ? "09:01" : "09:03")
            << "the hour is set, the minutes stay; phases of 0 s last a frame and add nothing";
        engine::DateTime beforeThought = s.Conversations().currentStoryDate;
        EXPECT_EQ(s.Log("AnaThread")[3].Type, MessageType::Thought);
        EXPECT_EQ(s.Conversations().currentStoryDate, beforeThought) << "thoughts never move the clock";
    }
}

TEST(ScenarioSkip, SecondVisitJumpsToTheTargetAfterTheReadingTime) {
    Scenario s("Skips");
    ASSERT_TRUE(s.WaitForResponse("AnaThread", "S_Again"));
    EXPECT_EQ(*s.Conversations().flowsAlreadySeen, (std::vector<std::string>{"S_Once"}))
        << "recorded on the first visit";
    s.Choose("AnaThread", "S_Again");
    // The wait between the last two entries is 1.0 + 5 x 0.5 + 11 x 0.1 = 4.6 s. The reading time
    // belongs to the player's line just logged, the typing time to the line about to appear.
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 3));
    EXPECT_EQ(Names(s.Log("AnaThread")), (std::vector<std::string>{"S_Once", "S_Again", "S_Target"}))
        << "the second visit jumps, the fragment is not shown again";
    // After the player's line: pause 1 s + reading 0.5 s x 5 characters, then typing 0.1 s x 11.
    EXPECT_NEAR(s.LoggedAt("S_Target") - s.LoggedAt("S_Again"), 1.0 + 2.5 + 1.1, 3 * kFrame);
}

TEST(ScenarioGroup, MembersWriteInTheGroupThreadWithTheirOwnTiming) {
    Scenario s("Group");
    // The first member line after a load skips its first phase (yet the clock counts it).
    s.Conversations().entryLoggedListeners.push_back([&](game::NpcInfo&, const game::DialogueEntryLogged& e) {
        // The listener fires as G_Ana is logged, so the flag goes up after her own phases and
        // before those of G_Ben. His line then behaves like the first after a load.
        if (e.EntryTechName == "G_Ana") s.Hub().hasJustLoaded = true;
    });
    engine::DateTime before;
    s.Conversations().entryLoggedListeners.push_back([&](game::NpcInfo&, const game::DialogueEntryLogged& e) {
        if (e.EntryTechName == "G_Ana") before = s.Conversations().currentStoryDate;
    });
    ASSERT_TRUE(s.WaitForResponse("CrewThread", "G_Me"));
    EXPECT_EQ(Names(s.Log("CrewThread")), (std::vector<std::string>{"G_Ana", "G_Ben"}))
        << "the group's own fragment is not shown; members land in the group thread";
    EXPECT_TRUE(s.Log("AnaThread").empty());
    EXPECT_TRUE(s.Log("BenThread").empty());
    // Ben after Ana: his pause 2 s + his reading 1 s x 12 characters (skipped), then his typing 0.2 s x 6.
    EXPECT_NEAR(s.LoggedAt("G_Ben") - s.LoggedAt("G_Ana"), 1.2, 3 * kFrame) << "the first phase was skipped";
    // Ben's first phase is 2 + 12 x 1 = 14 s and his typing 6 x 0.2 = 1.2 s: the player waited 1.2
    // s, while the clock went on by 15.2 s.
    EXPECT_NEAR(s.Conversations().currentStoryDate.SecondsSince(before), 14.0 + 1.2, 0.01)
        << "the skipped phase still moves the clock";
    EXPECT_FALSE(s.Hub().hasJustLoaded) << "consumed by the routine";
    s.Choose("CrewThread", "G_Me");
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 1));
    EXPECT_EQ(Names(s.Log("CrewThread")).back(), "G_Me") << "the player answers in the group";
    EXPECT_EQ(Names(s.Log("AnaThread")), (std::vector<std::string>{"G_AnaAlone"}))
        << "after the group is finished Ana writes in her own thread";
}

TEST(ScenarioResponses, FiledPerThreadOrderedAndButtonsMovedUp) {
    engine::LogCapture log;
    Scenario s("Responses");
    ASSERT_TRUE(s.WaitForResponse("AnaThread", "Q_AnaTop"));
    auto names = [&](const std::string& thread) {
        std::vector<std::string> out;
        for (const auto& b : s.Thread(thread).currentResponsesArticy) out.push_back(b.Target->TechnicalName);
        return out;
    };
    EXPECT_EQ(names("AnaThread"), (std::vector<std::string>{"Q_AnaTop", "Q_AnaLow"}));
    EXPECT_EQ(names("BenThread"), (std::vector<std::string>{"Q_BenTop", "Q_BenLow"})) << "reordered by height";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "No conversant for response found!"));
    EXPECT_TRUE(s.Thread("BenThread").isButtonCurrentlyVisible) << "a thread with responses shows its button";
    // The buttons move to the top in turn: Ana goes to 0, then Ben goes to 0 and pushes her to 1.
    EXPECT_EQ(s.Thread("BenThread").ButtonSiblingIndex(), 0) << "buttons go to the top in array order: Ben last";
    EXPECT_EQ(s.Thread("AnaThread").ButtonSiblingIndex(), 1);
    EXPECT_EQ(s.Scene().screen->currentDisplayedResponses.size(), 2u) << "the screen shows the open thread's responses";

    // Ben's answer is chosen while Ana's two are still open, so this shows that the clearing goes
    // across threads and not just within the one answered.
    s.Choose("BenThread", "Q_BenLow");
    EXPECT_TRUE(s.Thread("AnaThread").currentResponsesArticy.empty()) << "choosing clears every thread's responses";
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 2));
    EXPECT_EQ(Names(s.Log("BenThread")), (std::vector<std::string>{"Q_BenLow"})) << "the answer lands in Ben's thread";
}

TEST(ScenarioHold, MustBeSeenHoldsTheFlowUntilTheEndIsSeen) {
    Scenario s("Hold");
    auto& ana = s.Thread("AnaThread");
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 1));
    EXPECT_TRUE(ana.mustBeSeenBeforeContinue);
    // Thirty seconds pass and then comes a direct request to continue: neither time nor a call may
    // get past the hold.
    s.RunFor(30);
    s.Conversations().TryToGoToNextMessageOrResponse();
    s.RunFor(5);
    EXPECT_EQ(s.Log("AnaThread").size(), 1u) << "no call continues the flow while a message must be seen";
    // Without a UI laid out, a reader is declared to see the end.
    s.Scene().screen->readerPresent = true;
    s.Scene().screen->CheckConversationEndSeen();
    // The reader is declared present just for this check. Left on, the next must-be-seen entry
    // could count as seen at once, and the second hold would not be tested.
    s.Scene().screen->readerPresent = false;
    EXPECT_FALSE(ana.mustBeSeenBeforeContinue);
    EXPECT_EQ(ana.notificationNewMessagesNotSeen, 0) << "seeing the end clears the unseen count";
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 3)) << "the flow goes on up to the must-be-seen thought";
    s.RunFor(10);
    EXPECT_EQ(s.Log("AnaThread").size(), 3u) << "a thought can hold the flow too";
    s.Scene().screen->readerPresent = true;
    s.Scene().screen->CheckConversationEndSeen();
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 4));
}

TEST(ScenarioEnding, ChapterMarkerOpensTheInterludeAndTheStoryWaitsForIt) {
    engine::LogCapture log;
    Scenario s("Ending");
    std::vector<std::string> opened;
    s.Scene().chapters->chapterListeners.push_back([&](const game::ChapterEvent& e) {
        if (e.kind == game::ChapterEvent::Kind::Opened) opened.push_back(e.techName);
    });
    ASSERT_TRUE(s.RunUntil([&] { return !opened.empty(); }, 60));
    EXPECT_EQ(opened, (std::vector<std::string>{"E_Interlude"}));
    EXPECT_EQ(s.Conversations().currentChapterNumber, 1) << "the chapter number is truncated";
    // Nothing in the test closes the interlude in these 20 s, so an entry logged in that time
    // would mean the flow had not been held.
    s.RunFor(20);
    EXPECT_EQ(s.LoggedAt("E_After"), -1.0) << "the story waits for the interlude";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Couldn't find package to load for this interlude."))
        << "the configuration names no chapters";
    EXPECT_NE(s.session->Database()->GetObject("E_After"), nullptr) << "the story around it stays loaded";
}

TEST(ScenarioStart, SaveAndUploadAskedBeforeTheStartAreDoneAfterItAndReported) {
    engine::LogCapture log;
    // Boot is held back because the test needs the window between the creation of the scene and
    // the start of the story, which Boot would step straight through.
    Scenario s("Ending", {}, false);
    ASSERT_TRUE(s.session->Begin());
    ASSERT_TRUE(s.RunUntil([&] { return s.session->Scene() != nullptr; }, 10));
    s.Scene().hub->SaveGame();
    s.Scene().hub->saveInCloudManager->TryToUploadSave();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Trying to save but game not loaded and started yet!"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "[CloudSave] Trying to upload save but game not loaded and started yet!"));
    ASSERT_TRUE(s.RunUntil([&] { return s.Started(); }, 20));
    std::vector<std::string> reports;
    // Start-up may send other events as well, so the reports are filtered by name; they stay in
    // the order of sending, which shows the save being made before the upload.
    for (const auto& e : s.Scene().analytics->sentEvents)
        if (e.name == "error_encountered") reports.push_back(std::get<std::string>(e.parameters[0].second));
    // The deferred save runs before any entry is logged, so it also reports the empty position.
    EXPECT_EQ(reports, (std::vector<std::string>{"tryToSaveWhenGameLoaded true", "currentLastDialogueLogged null when saving",
                                                 "tryToUploadSaveWhenGameLoaded true"}));
    EXPECT_FALSE(s.Scene().hub->saveInCloudManager->tryToUploadSaveWhenGameLoaded);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "No current save found to load, starting a new game instead."));
    // No save file exists in the fresh data folder, so the load attempt ends in a new game and
    // this flag must come down with it.
    EXPECT_FALSE(s.Hub().gameIsStartingAndTryingToLoad);
}

TEST(ScenarioStart, NewGameFromTheMenuEmptiesThreadsAndStopsRoutines) {
    Scenario s("Phases");
    ASSERT_TRUE(s.RunUntil([&] { return s.Thread("AnaThread").isWriting; }));
    s.Hub().StartNewGame();
    // No frame is stepped between the call and the two checks: the routine is stopped and its
    // state cleared inside StartNewGame.
    EXPECT_FALSE(s.Thread("AnaThread").isWriting) << "the running routine was stopped";
    EXPECT_FALSE(s.Conversations().isWaitingTimeOn);
    // These 15 s outlast the 3 s typing phase that was running, so a routine left alive would have
    // had time to go on to later lines.
    s.RunFor(15);
    EXPECT_TRUE(s.Log("AnaThread").empty()) << "nothing is logged by a stopped routine";
    EXPECT_EQ(s.Hub().startOnPoint, s.session->Database()->GetObject("Phases")) << "a new game starts on the beginning";
}

TEST(ScenarioStart, LoadedGameWithoutPositionStartsANewGameAndReports) {
    engine::LogCapture log;
    Scenario s("Ending");
    // Clearing the start point by hand stands for a loaded save whose position gave nothing to
    // start on.
    s.Hub().loadedStartPoint = nullptr;
    s.Hub().StartLoadedGame();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Game loaded but no starting point found!"));
    ASSERT_FALSE(s.Scene().analytics->sentEvents.empty());
    EXPECT_EQ(s.Scene().analytics->sentEvents.back().name, "error_encountered");
    EXPECT_EQ(std::get<std::string>(s.Scene().analytics->sentEvents.back().parameters[0].second),
              "loadedStartPoint null");
    EXPECT_EQ(s.Hub().startOnPoint, s.session->Database()->GetObject("Ending"));
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

TEST(ScenarioRouting, LinesWithoutAThreadAreDroppedAndTheFlowStays) {
    const std::pair<const char*, const char*> cases[] = {
        {"OrphanThought", "No conversant found for a Thought message!"},
        {"OrphanZod", "No conversant found for a ZodiridNarration message!"},
    };
    for (const auto& [flow, warning] : cases) {
        engine::LogCapture log;
        Scenario s(flow);
        s.RunFor(10);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, warning)) << flow;
        // The recorder behind logged listens to the whole conversation manager, so an empty list
        // speaks for all threads, not just one.
        EXPECT_TRUE(s.logged.empty()) << flow << ": nothing is logged and the flow does not go on";
    }
}

TEST(ScenarioRouting, HandlersAndLookupsRefuseWhatTheyCannotPlace) {
    Scenario s("Ending");
    engine::LogCapture log;
    auto* db = s.session->Database();
    auto* fragment = db->GetObject<dialogue::DialogueFragment>("R_Ana");
    ASSERT_NE(fragment, nullptr);
    s.Scene().player->PCMessageReceived(nullptr, db->GetObject<dialogue::DialogueFragment>("R_Me"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "No conversant found for a PC message!"));
    game::NpcInfo& crew = s.Thread("CrewThread");
    // CrewThread is a group, and a group cannot be the speaker of a line: passing it as both
    // thread and speaker must be refused without touching its log.
    crew.NPCMessageReceived(fragment, &crew);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "speakingConv is a groupedConversation!!!"));
    EXPECT_TRUE(crew.chatLog->empty());

    // Three outcomes of the lookup are told apart: an unknown name and the player's line both give
    // null but with different warnings, and Ben's line gives his very NpcInfo object.
    EXPECT_EQ(s.Conversations().FindNpcSpeakerFromTechName("No_Such_Line"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "Trying to find a dialogue fragment that couldn't be retrieved in the database, package "
                             "not loaded?"));
    EXPECT_EQ(s.Conversations().FindNpcSpeakerFromTechName("R_Me"), nullptr) << "the player is no conversant";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Couldn't find npc speaker for a dialogue fragment!"));
    EXPECT_EQ(s.Conversations().FindNpcSpeakerFromTechName("R_Ben"), &s.Thread("BenThread"));
}

// Takes the place of a label on screen: it keeps the last text handed to SetRichText so the test
// can read it.
struct CapturedText : game::RichTextTarget {
    std::string text;
    void SetRichText(const std::string& t) override { text = t; }
};

TEST(ScenarioStart, LabelsGetTheirTextAfterTagReplacement) {
    Scenario s("Ending");
    s.Scene().player->ApplyName("Alex");
    CapturedText target;
    dialogue::LocalizedLabel label;
    label.userData = &target;
    // Two kinds of tag are resolved in one call: the player tag by the name applied above, and the
    // price-tag pair, content included, by the price it names, 450. The result goes out through
    // label.userData, so the target must outlive the call.
    game::GameManager::AssignDialogueText(label, "<Player>, skip for <price-tag>ChapterSkipPrice</price-tag>");
    EXPECT_EQ(target.text, "Alex, skip for 450");
    EXPECT_EQ(s.Hub().deviceIdDisplayed.LocaKey, "SaveMenuDeviceId");
    ASSERT_EQ(s.Hub().deviceIdDisplayed.Parameters.size(), 1u);
    EXPECT_EQ(s.Hub().deviceIdDisplayed.Parameters[0], engine::Device::UniqueIdentifier());
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

TEST(ScenarioStart, StartCoverFadesAndIsRemovedOnceTheGameHasStarted) {
    Scenario s("Ending");
    ASSERT_NE(s.Hub().ImageToFadeOutAtStart.Get(), nullptr) << "shown until the game has started";
    // The times add up from the start: at 0.4 s the cover is untouched, at 1.7 s the fade (0.5 to
    // 1.5 s) has ended, and at 2.9 s the object, destroyed at 2.5 s, is gone.
    s.RunFor(0.4);
    EXPECT_TRUE(s.Hub().ImageToFadeOutAtStart.Get()->ActiveSelf()) << "the fade starts after 0.5 s";
    s.RunFor(1.3);
    // Hidden and destroyed are separate states: for one second the object still exists but is
    // inactive, so the handle must be non-null before ActiveSelf is called on it.
    ASSERT_NE(s.Hub().ImageToFadeOutAtStart.Get(), nullptr);
    EXPECT_FALSE(s.Hub().ImageToFadeOutAtStart.Get()->ActiveSelf()) << "hidden when the 1 s fade ends";
    s.RunFor(1.2);
    EXPECT_EQ(s.Hub().ImageToFadeOutAtStart.Get(), nullptr) << "destroyed 1 s later";
}

}  // namespace
}  // namespace apptest
