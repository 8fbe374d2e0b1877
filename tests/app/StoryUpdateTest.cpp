// Saves of the starter story as it shipped (the frozen copy in tests/app/fixtures/starter/) loaded
// into the game's own story as it is now: the game loads them, says in one line what it kept, dropped
// and where it goes on, and goes on. The game's story keeps changing, so nothing here names its lines.
#include "ScenarioHarness.h"

#include "app/GameSession.h"
#include "dialogue/Database.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/persistence/SaveBson.h"
#include "game/persistence/SaveMigration.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

size_t SavedEntries(const game::EntireSaveStructureNSS& save) {
    size_t n = 0;
    for (const auto& [conversant, thread] : save.CurrentConversationsInfo.Conversations)
        if (thread.ChatLog) n += thread.ChatLog->size();
    return n;
}

std::optional<game::EntireSaveStructureNSS> ReadSave(const std::string& dataDir) {
    auto bytes = engine::Files::ReadAllBytes(dataDir + "/Saves/main_player_nss.save");
    if (!bytes) return std::nullopt;
    std::string error;
    return game::DecodeSaveBson(*bytes, &error);
}

app::SessionSettings ContentSettings() {
    app::SessionSettings settings = apptest::StarterSettings();
    settings.configFile = std::string(ZODIRID_CONTENT_DIR) + "/game.json";
    settings.storyFile = std::string(ZODIRID_GENERATED_CONTENT_DIR) + "/story/story.json";
    return settings;
}

// Plays the frozen starter story with the bot until `done` holds (or `limit` game seconds), then
// closes the game; its save stays in the data folder.
bool PlayStarter(const std::function<bool(app::GameSession&, const engine::LogCapture&)>& done, double limit) {
    app::SessionSettings settings = apptest::StarterSettings();
    settings.backgroundLoad = false;
    settings.autoplaySeed = 1;
    engine::LogCapture log;
    app::GameSession session(settings);
    if (!session.Begin()) return false;
    while (!session.Finished() && session.GameTime() < limit && !done(session, log)) session.Step();
    const bool reached = done(session, log);
    session.Quit();
    return reached;
}

struct Case {
    const char* name;
    std::function<bool(app::GameSession&, const engine::LogCapture&)> done;
    double limit;
};

TEST(StoryUpdate, StarterSavesLoadIntoTheGamesStoryAndGoOn) {
    engine::Log::SetEnabled(true);
    const Case cases[] = {
        {"into the beginning",
         [](app::GameSession& s, const engine::LogCapture&) {
             return s.Scene() && s.Scene()->hub && s.Scene()->hub->gameLoadedAndStarted && s.GameTime() > 90.0;
         },
         300.0},
        {"at the first interlude",
         [](app::GameSession&, const engine::LogCapture& log) { return log.Contains("Interlude reached"); }, 7200.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dataDir = apptest::FreshDataDir(std::string("story_update_") + (c.name[0] == 'i' ? "a" : "b"));
        ASSERT_TRUE(PlayStarter(c.done, c.limit)) << "the starter story was played " << c.name;
        auto saved = ReadSave(dataDir);
        ASSERT_TRUE(saved) << "a save of the starter story";
        ASSERT_GT(SavedEntries(*saved), 0u);

        // What the update does to that save, worked out on the side.
        dialogue::LoadResult story = dialogue::ArticyDatabase::LoadFromFile(ContentSettings().storyFile);
        ASSERT_TRUE(story) << story.error;
        game::EntireSaveStructureNSS migrated = *saved;
        const game::SaveMigration expected = game::MigrateSaveToStory(migrated, *story.database);
        EXPECT_EQ(SavedEntries(migrated) + static_cast<size_t>(expected.droppedEntries), SavedEntries(*saved))
            << "every entry is kept or counted as dropped";
        if (!expected.movedTo.empty()) {
            EXPECT_NE(story.database->FindObject(expected.movedTo), nullptr) << "it resumes at a line of the story";
        }

        // The game on its own story, from that save.
        engine::LogCapture log;
        app::SessionSettings settings = ContentSettings();
        settings.backgroundLoad = false;
        app::GameSession session(settings);
        ASSERT_TRUE(session.Begin()) << session.Error();
        for (int i = 0; i < 30 * 30 && !(session.Scene() && session.Scene()->hub->gameLoadedAndStarted); ++i)
            session.Step();
        ASSERT_TRUE(session.Scene() && session.Scene()->hub->gameLoadedAndStarted) << session.Error();
        EXPECT_TRUE(log.Contains("Start local loaded game.")) << "the save loaded (no new game)";
        const bool summary = log.Contains(engine::LogLevel::Info, "[Save] The save fits the story:") ||
                             log.Contains(engine::LogLevel::Warning, "[Save] The story changed since this save:");
        EXPECT_TRUE(summary) << "one line says what the save kept and where it goes on";
        EXPECT_TRUE(log.Contains("chat-log entries kept in")) << "with the count of entries kept";
        if (expected.movedFrom.empty()) {
            EXPECT_TRUE(log.Contains("it resumes where it was")) << "the saved position is still in the story";
        } else if (!expected.movedTo.empty()) {
            EXPECT_TRUE(log.Contains("is gone: it resumes at '" + expected.movedTo + "'"));
        }
        game::GameManager& hub = *session.Scene()->hub;
        if (!expected.movedTo.empty() || expected.movedFrom.empty()) {
            EXPECT_NE(hub.loadedStartPoint, nullptr) << "the game goes on from a line of the story";
        }
        // And runs on from there (the player away) without losing what was kept.
        session.RunFor(120.0);
        EXPECT_TRUE(session.Error().empty()) << session.Error();
        size_t shown = 0;
        for (const game::NpcInfo* npc : session.Scene()->conversations->npcsInfoArray)
            if (npc && npc->chatLog) shown += npc->chatLog->size();
        EXPECT_GE(shown, SavedEntries(migrated)) << "the kept entries are all in the threads";
        session.Quit();
    }
}

}  // namespace
