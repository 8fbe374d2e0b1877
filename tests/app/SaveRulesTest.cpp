// The rules of saving and resuming that keep a player's progress whole: a relaunch neither replays
// an instruction whose effect the save holds nor takes the skip jump of the line it resumes on; a
// save that cannot be used starts a clean new game or asks the player first; the list comes back in
// its saved order; restoring never empties the record it restores from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <numeric>

#include "ScenarioHarness.h"
#include "ZodiridDriver.h"
#include "dialogue/Database.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/SaveLoad.h"
#include "game/story/NpcInfo.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/SaveProblemPanel.h"

using apptest::AnswerPopup;
using apptest::Scenario;
using apptest::WaitForPopup;
using game::EntireSaveStructureNSS;
using game::SaveLoad;

namespace {

// Runs after the harness has set the starting point, so it changes only the package and leaves the
// chosen flow as it is.
void SavesBeginning(nlohmann::json& config) {
    config["beginning"]["package"] = "Saves";
}

// Reads the file on disk, not the hub's record in memory, so a test sees just what a relaunch
// would find. The load's own result is dropped: callers test the optional before they use it.
std::optional<EntireSaveStructureNSS> SavedRecord() {
    std::optional<EntireSaveStructureNSS> saved;
    SaveLoad::TryLoadDataFromJSON(SaveLoad::SaveFilePath("main"), saved);
    return saved;
}

// Gives -1 when the variable is absent or holds no integer, so a missing value cannot pass for a
// trust of 0. Both integer widths are accepted, because the check is about the number and not
// about the type it was read back as.
int32_t SavedTrust(const EntireSaveStructureNSS& save) {
    const auto* v = save.CurrentConversationsInfo.CurrentArticyGlobalVariables.Find("player.trust");
    if (!v) return -1;
    if (const auto* i = std::get_if<int32_t>(v)) return *i;
    if (const auto* l = std::get_if<int64_t>(v)) return static_cast<int32_t>(*l);
    return -1;
}

// The game is quit (the process ends) and launched again on the same save file.
std::unique_ptr<Scenario> Relaunch(std::unique_ptr<Scenario> running, const std::string& flow,
                                   const std::function<void(nlohmann::json&)>& tweak = SavesBeginning) {
    // The order matters. The bytes are taken before the old session is torn down, so nothing
    // written during teardown reaches the next launch. The new Scenario gives the test a fresh
    // data folder, so the file has to be put back after construction, and boot is off so that this
    // happens before the loader looks for a save.
    const auto bytes = engine::Files::ReadAllBytes(SaveLoad::SaveFilePath("main"));
    running.reset();
    auto next = std::make_unique<Scenario>(flow, tweak, false);
    std::filesystem::create_directories(engine::Files::DirectoryName(SaveLoad::SaveFilePath("main")));
    if (bytes) engine::Files::WriteAllBytes(SaveLoad::SaveFilePath("main"), *bytes);
    next->Boot();
    return next;
}

// The value in the running game's variable store, as opposed to SavedTrust, which looks into a
// save record; -1 when the name is unknown.
int32_t LiveInt(Scenario& s, const char* name) {
    const auto v = s.Hub().database->GetGlobalVariables().Store().GetByFullName(name);
    return v ? v->AsInt() : -1;
}

int32_t Balance(Scenario& s) {
    return s.Hub().hardCurrencyManager->currentHardCurrency;
}

// Any save while nothing is logged (the mute switch, a language change, a push gift), then the app
// goes to the background, which puts it on disk.
void SaveAndLeave(Scenario& s) {
    // SaveGame comes first so that the pause has this moment's state to put on disk; callers read
    // the file straight afterwards.
    s.Hub().SaveGame();
    s.Hub().OnApplicationPause(true);
}

}  // namespace

TEST(SaveRules, ARelaunchDoesNotRunAgainAnInstructionWhoseEffectTheSaveHolds) {
    auto s = std::make_unique<Scenario>("Gift", SavesBeginning);
    // "do player.trust += 1; SaveGame()" between two lines: quit right after its save.
    ASSERT_TRUE(s->RunUntil([] {
        // Loads the file again after every step, and stops at the first save that already holds
        // the increment.
        auto saved = SavedRecord();
        return saved && SavedTrust(*saved) == 1;
    }));
    // This is the delicate state: trust is already 1 while the position is still the line before
    // the instruction. Going on from V_Gift by running everything after it would make trust 2.
    ASSERT_EQ(SavedRecord()->LastPositionInFlow, "V_Gift") << "the restart point is the line before";
    s = Relaunch(std::move(s), "Gift");
    ASSERT_TRUE(s->WaitForEntries("AnaThread", 2)) << "the story goes on after the resumed line";
    EXPECT_EQ(s->Log("AnaThread").back().EntryTechName, "V_After");
    EXPECT_EQ(LiveInt(*s, "player.trust"), 1) << "the gift is given once";
    // Waits for a save made after the resumed flow moved on; the file carried over by Relaunch
    // also has trust 1 and would prove nothing.
    ASSERT_TRUE(s->RunUntil([] { return SavedRecord() && SavedRecord()->LastPositionInFlow == "V_After"; }));
    EXPECT_EQ(SavedTrust(*SavedRecord()), 1) << "and saved once";
}

TEST(SaveRules, AGiftBeforeALineBeingTypedIsPaidOnceAfterASaveAndARelaunch) {
    // "do AddToHardCurrency(...)" and "do player.trust += 1" between a line and one typed for 4 s.
    // A save from before the flag existed resumes as it always did: the instructions run again (the
    // gift, being a story gift, is still paid only once per save).
    for (const bool oldSave : {false, true}) {
        SCOPED_TRACE(oldSave ? "a save without the flag" : "a save with the flag");
        auto s = std::make_unique<Scenario>("GiftThenTyping", SavesBeginning);
        const int32_t before = Balance(*s);
        ASSERT_TRUE(s->WaitForEntries("AnaThread", 1));
        // The typing indicator shows that the flow has passed both instructions while G_Typed is
        // not logged yet, so the effects are in and the restart point still lies before them.
        ASSERT_TRUE(s->RunUntil([&] { return s->Thread("AnaThread").isWriting; }, 30)) << "the next line is typed";
        ASSERT_EQ(Balance(*s), before + 100);
        ASSERT_EQ(LiveInt(*s, "player.trust"), 1);
        SaveAndLeave(*s);
        auto saved = SavedRecord();
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->LastPositionInFlow, "G_Gift") << "the restart point is the gift line";
        EXPECT_TRUE(saved->FlowWentOnFromPosition) << "saved after the flow went on from it";
        EXPECT_EQ(saved->HardCurrency, before + 100);
        if (oldSave) {
            // Only the flag is changed in the record just read, then the file is written over.
            // Both rounds therefore resume from the same position, balance and trust.
            saved->FlowWentOnFromPosition = false;
            SaveLoad::SaveDataToJSON(*saved, SaveLoad::SaveFilePath("main"));
        }
        s = Relaunch(std::move(s), "GiftThenTyping");
        ASSERT_TRUE(s->WaitForEntries("AnaThread", 2)) << "the typed line follows the resumed one";
        EXPECT_EQ(s->Log("AnaThread").back().EntryTechName, "G_Typed");
        // With the flag, trust is restored as 1 and the increment is not run, which leaves 1.
        // Without it, the restored 1 is incremented again to 2, while the balance stays at before
        // + 100 in both rounds.
        const int32_t times = oldSave ? 2 : 1;
        EXPECT_EQ(Balance(*s), before + 100) << "the gift, once per save";
        EXPECT_EQ(LiveInt(*s, "player.trust"), times) << "the increment";
        // A position of G_Typed can only come from a save made after the relaunch, since the file
        // carried over says G_Gift.
        ASSERT_TRUE(s->RunUntil([] { return SavedRecord() && SavedRecord()->LastPositionInFlow == "G_Typed"; }));
        EXPECT_EQ(SavedRecord()->HardCurrency, before + 100) << "and saved so";
        EXPECT_FALSE(SavedRecord()->FlowWentOnFromPosition) << "a new line logged: the flow has not gone on yet";
    }
}

TEST(SaveRules, AGiftAfterAPopupSavedBeforeItsContinueIsPaidOnResumeOnce) {
    auto s = std::make_unique<Scenario>("GiftAfterPopup", SavesBeginning);
    const int32_t before = Balance(*s);
    // Here the save is made ahead of the instructions, the reverse of the typed-line case: they
    // have not run, so the resume must run them.
    ASSERT_TRUE(WaitForPopup(*s));
    SaveAndLeave(*s);
    ASSERT_EQ(SavedRecord()->LastPositionInFlow, "P_Popup") << "the popup reached is the restart point";
    ASSERT_EQ(SavedRecord()->HardCurrency, before) << "nothing paid before the continue";
    s = Relaunch(std::move(s), "GiftAfterPopup");
    ASSERT_TRUE(WaitForPopup(*s)) << "the popup comes back";
    ASSERT_TRUE(AnswerPopup(*s));
    ASSERT_TRUE(s->WaitForEntries("AnaThread", 2));
    EXPECT_EQ(s->Log("AnaThread").back().EntryTechName, "P_After");
    EXPECT_EQ(Balance(*s), before + 100) << "paid on resume, once";
    EXPECT_EQ(LiveInt(*s, "player.trust"), 1);
}

TEST(SaveRules, TheResumedLineDoesNotTakeItsSkipJump) {
    auto s = std::make_unique<Scenario>("StillThere", SavesBeginning);
    ASSERT_TRUE(s->WaitForResponse("AnaThread", "W_Me"));
    ASSERT_EQ(SavedRecord()->LastPositionInFlow, "W_Still") << "quit while 'Still there?' is the last line";
    s = Relaunch(std::move(s), "StillThere");
    EXPECT_TRUE(s->WaitForResponse("AnaThread", "W_Me", 30)) << "the pending answer is offered again";
    // LoggedAt gives -1 for an entry never logged. The recorder belongs to the relaunched
    // Scenario, so it tells nothing about entries from before the quit.
    EXPECT_LT(s->LoggedAt("W_Leo"), 0) << "no jump past the scene";
    ASSERT_TRUE(s->Choose("AnaThread", "W_Me"));
    EXPECT_TRUE(s->WaitForEntries("BenThread", 1)) << "Ben's scene follows";
}

TEST(SaveRules, ASaveWhosePositionIsGoneStartsACleanNewGameAndKeepsTheOldFile) {
    // Each part of this record would leave a trace if it leaked into the new game: two old entries
    // in the log, a badge of 2, and W_Still among the seen flows, which would set off the skip
    // jump.
    EntireSaveStructureNSS old;
    old.LastPositionInFlow = "No_Such_Fragment";
    old.LoadedChapters = {"All_Time_Refs", "Saves"};
    old.FlowsAlreadySeen->push_back("W_Still");
    game::ConversationStructure ana;
    for (const char* id : {"W_First", "W_Still"}) ana.ChatLog->push_back({id, game::MessageType::Conversant, "22:14"});
    ana.NotificationNewMessagesNotSeen = 2;
    old.CurrentConversationsInfo.Conversations.Set("AnaThread", ana);
    // Constructed before the save is written, because the constructor sets up a fresh data folder,
    // and not booted, so that the loader finds the file.
    auto s = std::make_unique<Scenario>("StillThere", SavesBeginning, false);
    SaveLoad::SaveDataToJSON(old, SaveLoad::SaveFilePath("main"));
    const auto oldBytes = *engine::Files::ReadAllBytes(SaveLoad::SaveFilePath("main"));
    s->Boot();
    EXPECT_FALSE(s->Hub().hasJustLoaded) << "a new game is no loaded game";
    EXPECT_EQ(s->Thread("AnaThread").notificationNewMessagesNotSeen, 0) << "no badge from the old threads";
    ASSERT_TRUE(s->WaitForEntries("AnaThread", 1));
    EXPECT_EQ(s->Log("AnaThread").front().EntryTechName, "W_First") << "the new game's first line, alone";
    ASSERT_TRUE(s->WaitForResponse("AnaThread", "W_Me")) << "no skip jump from the old game's seen flows";
    const auto saved = SavedRecord();
    ASSERT_TRUE(saved);
    const auto* thread = saved->CurrentConversationsInfo.Conversations.Find("AnaThread");
    ASSERT_NE(thread, nullptr);
    // The old thread also held two entries, so a log merged with it would show four.
    EXPECT_EQ(thread->ChatLog->size(), 2u) << "the next save holds each entry once";
    std::optional<EntireSaveStructureNSS> backup;
    ASSERT_TRUE(SaveLoad::TryLoadDataFromJSON(SaveLoad::GetBackupFile(SaveLoad::SaveFilePath("main")), backup));
    // The backup is one save behind: the main file has moved on to the second line, and the backup
    // holds the new game's first.
    EXPECT_EQ(backup->LastPositionInFlow, "W_First") << "the backup rotates on";
    bool copyKept = false;
    for (const auto& e : std::filesystem::directory_iterator(
             engine::Files::DirectoryName(SaveLoad::SaveFilePath("main"))))
        if (e.path().filename().string().find(".unplayable-") != std::string::npos)
            copyKept = *engine::Files::ReadAllBytes(e.path().string()) == oldBytes;
    EXPECT_TRUE(copyKept) << "the old file is kept, byte for byte";
}

TEST(SaveRules, AnUnreadableSaveAsksThePlayerBeforeAnythingIsWritten) {
    for (bool quit : {false, true}) {
        auto s = std::make_unique<Scenario>("StillThere", SavesBeginning, false);
        const std::string path = SaveLoad::SaveFilePath("main");
        std::filesystem::create_directories(engine::Files::DirectoryName(path));
        const std::vector<uint8_t> garbage(300, 0x5A);
        engine::Files::WriteAllBytes(path, garbage);
        engine::Device::ClearQuitRequest();
        // Begin is called directly because Boot fails the test when the story does not start, and
        // here it must not start until the player has answered.
        ASSERT_TRUE(s->session->Begin());
        // Looked up afresh on each call, since the scene and its hub do not exist during the first
        // frames.
        const auto panelOf = [&]() -> game::SaveProblemPanel* {
            return s->session->Scene() && s->session->Scene()->hub ? s->Hub().saveProblemPanel : nullptr;
        };
        // Also ends when the game starts by itself, so that mistake is reported by the checks
        // below without waiting out the 30 seconds.
        s->RunUntil([&] { return (panelOf() && panelOf()->IsAsking()) || s->Started(); }, 30);
        // Gives a game that would start behind the question another 30 frames to do so.
        s->Step(30);
        game::SaveProblemPanel* panel = panelOf();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->IsAsking()) << "the player is told";
        EXPECT_FALSE(s->Started()) << "nothing starts before the player chose";
        EXPECT_FALSE(engine::Files::FileExists(path)) << "the unreadable file moved out of the way";
        if (quit) {
            panel->ChooseQuit();
            EXPECT_TRUE(engine::Device::IsQuitRequested()) << "quit";
            engine::Device::ClearQuitRequest();
        } else {
            panel->ChooseGoOn();
            s->Step(5);
            EXPECT_TRUE(s->Started()) << "a new game";
            ASSERT_TRUE(s->WaitForEntries("AnaThread", 1));
        }
        // Counts just the copies whose bytes match, so 1 rules out a lost file, an altered one and
        // a second identical copy.
        size_t kept = 0;
        for (const auto& e : std::filesystem::directory_iterator(engine::Files::DirectoryName(path)))
            if (e.path().filename().string().find(".damaged-") != std::string::npos)
                kept += *engine::Files::ReadAllBytes(e.path().string()) == garbage;
        EXPECT_EQ(kept, 1u) << "the file is kept as it was";
    }
}

TEST(SaveRules, TheListComesBackInItsSavedOrderForEveryOrder) {
    Scenario s("Routing", [](nlohmann::json& config) {
        // A fourth thread, giving 4! = 24 orders.
        config["conversants"].push_back({{"objectName", "StrangerThread"}, {"entity", "Stranger"}, {"buttonVisible", true}});
    });
    const std::vector<std::string> names = {"AnaThread", "BenThread", "CrewThread", "StrangerThread"};
    std::vector<int> order(names.size());
    // next_permutation visits every order only when it starts from the ascending one, here 0, 1,
    // 2, 3; it returns false after the last.
    std::iota(order.begin(), order.end(), 0);
    int wrong = 0;
    do {
        EntireSaveStructureNSS save;
        save.LastPositionInFlow = "R_Ana";
        save.LoadedChapters = {"All_Time_Refs", "Scenes"};
        for (size_t i = 0; i < names.size(); ++i) {
            game::ConversationStructure thread;
            // order[i] is the place of names[i]: with 1, 0, 2, 3, BenThread comes first and
            // AnaThread second.
            thread.ConversantButtonPosition = order[i];
            save.CurrentConversationsInfo.Conversations.Set(names[i], thread);
        }
        SaveLoad::SaveDataToJSON(save, SaveLoad::SaveFilePath("main"));
        // Loads into the same running game each time, so every order is restored over the one
        // before it and not over a fresh list.
        ASSERT_TRUE(SaveLoad::Load("main"));
        for (size_t i = 0; i < names.size(); ++i)
            if (s.Thread(names[i]).ButtonSiblingIndex() != order[i]) {
                // An order counts once, however many of its threads are misplaced.
                ++wrong;
                break;
            }
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(wrong, 0) << "orders restored wrongly, of 24";
}

TEST(SaveRules, RestoringFromTheRecordInMemoryKeepsItsThreads) {
    Scenario s("Responses");
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 1));
    s.Hub().SaveGame();
    // A shared owner, so the record can still be examined after the restore even if the hub lets
    // go of it.
    std::shared_ptr<EntireSaveStructureNSS> record = s.Hub().currentEntireSaveNSS;
    ASSERT_TRUE(record);
    // Taken as a number before the restore, because the list itself is what might be emptied.
    const size_t entries = record->CurrentConversationsInfo.Conversations.Find("AnaThread")->ChatLog->size();
    ASSERT_GT(entries, 0u);
    ASSERT_TRUE(SaveLoad::LaunchFromLoadedSaveNSS()) << "as the cloud save's download does";
    EXPECT_EQ(record->CurrentConversationsInfo.Conversations.Find("AnaThread")->ChatLog->size(), entries)
        << "the record keeps its entries";
    EXPECT_EQ(s.Log("AnaThread").size(), entries) << "and the thread has them back";
}

TEST(SaveRules, ExtremeUnreadCountsFromASaveAreShownWithoutOverflow) {
    // The two ends of the range: 2147483647 overflows when one more message is added, and
    // -2147483648 has no positive counterpart in 32 bits.
    for (int32_t count : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        Scenario s("Routing", {}, false);
        EntireSaveStructureNSS save;
        save.LastPositionInFlow = "R_Ana";
        save.LoadedChapters = {"All_Time_Refs", "Scenes"};
        for (const char* name : {"AnaThread", "BenThread"}) {
            game::ConversationStructure thread;
            thread.NotificationNewMessagesNotSeen = count;
            save.CurrentConversationsInfo.Conversations.Set(name, thread);
        }
        SaveLoad::SaveDataToJSON(save, SaveLoad::SaveFilePath("main"));
        s.Boot();
        s.RunFor(5);  // badges refresh and new messages come in
        // A count that wrapped round from the maximum would be negative here, and so would the
        // minimum if it were taken over unchanged.
        EXPECT_GE(s.Thread("BenThread").notificationNewMessagesNotSeen, 0) << count;
    }
}
