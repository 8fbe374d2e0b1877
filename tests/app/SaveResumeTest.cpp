// A headless autoplay run killed in the middle of the story, then started again on the same data
// directory: the game resumes at the last logged entry with its threads, badges, clock and variables.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "StarterSession.h"
#include "app/GameSession.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/persistence/SaveLoad.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"

namespace {

// The killed run and the resumed one both call this with seed 5, so they share the same settings
// and differ only in what the data folder holds. The seed drives both the autoplay choices and the
// timing.
app::SessionSettings StarterSettings(uint64_t seed) {
    app::SessionSettings settings = apptest::StarterSettings();
    settings.autoplaySeed = seed;
    settings.timingSeed = seed;
    settings.runFor = 3600;
    settings.backgroundLoad = false;
    return settings;
}

// Plays in a child process and kills it right after its `entries`-th chat-log entry was logged (and saved).
void PlayAndKill(const std::string& dataDir, int entries) {
    // The pipe carries one byte per logged entry from child to parent, which lets the parent count
    // progress without sharing memory.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        engine::Log::SetEnabled(false);
        // Set after the fork, so it changes the child's copy only; the parent sets its own path
        // later.
        engine::Files::SetPersistentDataPath(dataDir);
        app::GameSession session(StarterSettings(5));
        // _exit leaves at once, without running the exit handlers and static destructors that the
        // child inherited from the test process.
        if (!session.Begin()) _exit(2);
        bool attached = false;
        while (!session.Finished()) {
            session.Step();
            // The scene is null during the first steps, so the listener is added as soon as one
            // exists. The flag keeps it from being added again, which would send two bytes for
            // each entry.
            if (!attached && session.Scene()) {
                attached = true;
                session.Scene()->conversations->entryLoggedListeners.push_back(
                    [fd = fds[1]](game::NpcInfo&, const game::DialogueEntryLogged&) {
                        const char one = 1;
                        if (write(fd, &one, 1) != 1) _exit(3);
                    });
            }
        }
        _exit(0);
    }
    // The parent has to close its own copy of the write end. Otherwise read would never report end
    // of file if the child stopped early, and the loop below would wait forever.
    close(fds[1]);
    // Counting ends at the wanted number or at end of file, so a child that finishes too soon
    // leaves seen below entries and fails the check.
    int seen = 0;
    char byte;
    while (seen < entries && read(fds[0], &byte, 1) == 1) ++seen;
    // SIGKILL cannot be caught, so no quit or clean-up code runs and the folder holds just what
    // was saved during play.
    kill(pid, SIGKILL);
    int status = 0;
    // Once this returns, the child is gone and can no longer write to the data folder.
    waitpid(pid, &status, 0);
    close(fds[0]);
    ASSERT_EQ(seen, entries) << "the run logged enough entries before it was killed";
    // False for a child that had already exited by itself, even though a signal was sent to it.
    ASSERT_TRUE(WIFSIGNALED(status)) << "killed, not finished";
}

// Matches on the technical name alone. The cast turns the signed result of count_if into the
// unsigned type that the checks compare.
size_t Count(const game::ChatLogList& log, const std::string& techName) {
    return static_cast<size_t>(std::count_if(
        log.begin(), log.end(), [&](const game::DialogueEntryLogged& e) { return e.EntryTechName == techName; }));
}

}  // namespace

// The save is first read back on its own as the reference; then a new session starts on the same
// folder and is compared with it, once right after the restore and again after more play.
TEST(SaveResume, AKilledAutoplayRunResumesAtTheLastLoggedEntry) {
    const std::string dataDir = apptest::FreshDataDir("data_resume");
    PlayAndKill(dataDir, 14);

    engine::Files::SetPersistentDataPath(dataDir);
    std::optional<game::EntireSaveStructureNSS> saved;
    ASSERT_TRUE(game::SaveLoad::TryLoadDataFromJSON(game::SaveLoad::SaveFilePath("main"), saved))
        << "the killed run left main_player_nss.save";
    ASSERT_TRUE(saved->LastPositionInFlow.has_value());
    const std::string last = *saved->LastPositionInFlow;
    // Entries are spread over several threads, so their sizes are added up before being compared
    // with the count at the kill.
    size_t savedEntries = 0;
    for (const auto& [name, thread] : saved->CurrentConversationsInfo.Conversations)
        savedEntries += thread.ChatLog->size();
    EXPECT_EQ(savedEntries, 14u) << "a save after every entry: the last one holds all fourteen";

    engine::LogCapture log;
    app::GameSession session(StarterSettings(5));
    ASSERT_TRUE(session.Begin()) << session.Error();
    // At most 30 * 120 = 3600 steps. The scene may still be null, so it is tested before the hub
    // is read. Stopping as soon as the game has started keeps the state close to what was
    // restored.
    for (int i = 0;
         i < 30 * 120 && !session.Finished() && !(session.Scene() && session.Scene()->hub->gameLoadedAndStarted); ++i)
        session.Step();
    ASSERT_TRUE(session.Scene() && session.Scene()->hub->gameLoadedAndStarted) << "the game started again";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Start local loaded game.")) << "from the save, not a new game";

    game::ConversationManagerArticy& conversations = *session.Scene()->conversations;
    EXPECT_EQ(conversations.currentLastDialogueLogged, last) << "position restored";
    EXPECT_EQ(conversations.currentStoryDate, saved->CurrentConversationsInfo.CurrentStoryDate) << "story clock";
    // Walks the game's conversants and not the save's threads, so one that the save left out fails
    // the null check before it is dereferenced. The logs are compared by content, entry by entry.
    for (game::NpcInfo* npc : conversations.npcsInfoArray) {
        const game::ConversationStructure* thread =
            saved->CurrentConversationsInfo.Conversations.Find(npc->GetNode()->Name());
        ASSERT_NE(thread, nullptr) << npc->GetNode()->Name();
        EXPECT_EQ(*npc->chatLog, *thread->ChatLog) << "thread " << npc->GetNode()->Name();
        EXPECT_EQ(npc->notificationNewMessagesNotSeen, thread->NotificationNewMessagesNotSeen) << "badge";
        EXPECT_EQ(npc->isButtonCurrentlyVisible, thread->ConversantButtonVisibility) << "button";
    }
    auto& variables = session.Scene()->hub->database->GetGlobalVariables().Store();
    for (const auto& [name, value] : saved->CurrentConversationsInfo.CurrentArticyGlobalVariables) {
        if (name == "player.rating") continue;  // set from the hub's flag after the restore
        // Empty when the name is not declared in the story, which fails here with the variable's
        // name.
        const auto now = variables.GetByFullName(name);
        ASSERT_TRUE(now.has_value()) << name;
        // The saved value tells which type to compare as: bool, integer or string.
        if (const auto* b = std::get_if<bool>(&value)) {
            EXPECT_EQ(now->AsBool(), *b) << name;
        } else if (const auto* i = std::get_if<int64_t>(&value)) {
            EXPECT_EQ(now->AsInt(), *i) << name;
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            EXPECT_EQ(now->AsString(), *s) << name;
        }
    }

    session.RunFor(120);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Dialogue entry coming is the same as last entry logged"))
        << "the flow restarts on the saved position and does not show it again";
    // Both totals cover all threads. A repeated last entry would make copiesOfLast 2, wherever it
    // was logged, and entriesNow has to exceed the saved 14 to show that play went on.
    size_t entriesNow = 0, copiesOfLast = 0;
    for (game::NpcInfo* npc : conversations.npcsInfoArray) {
        entriesNow += npc->chatLog->size();
        copiesOfLast += Count(*npc->chatLog, last);
    }
    EXPECT_EQ(copiesOfLast, 1u) << "no duplicate of the last entry";
    EXPECT_GT(entriesNow, savedEntries) << "the story goes on from there";
    engine::Files::SetPersistentDataPath("");
}
