// The scene configuration: every wrong or missing entry is an error that names it.
#include "app/SceneConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

// Checks the scene configuration parser against one fixture: the untouched file must parse into
// the expected values, and copies with one entry broken must yield no config and an error naming
// the entry. Base supplies both tests with a freshly parsed JSON tree, which they edit if needed
// and dump back to text for the parser. If the fixture can't be read, the text stays empty and the
// JSON parse throws, so the test fails before reaching the parser.
nlohmann::json Base() {
    std::ifstream in(std::string(ZODIRID_TEST_DIR) + "/app/fixtures/scenario_config.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

TEST(SceneConfig, ReadsTheFixture) {
    app::SceneConfigResult r = app::ParseSceneConfig(Base().dump(), "game.json");
    // Stops the test here on failure, since the lines below dereference config; the parser's own
    // error is printed.
    ASSERT_TRUE(r.config) << r.error;
    // Also guards the indexes 1 and 2 used below.
    ASSERT_EQ(r.config->conversants.size(), 3u);
    EXPECT_EQ(r.config->conversants[1].objectName, "BenThread");
    EXPECT_FLOAT_EQ(r.config->conversants[1].timing.timeBeforeWritingMin, 2.0f);
    EXPECT_TRUE(r.config->conversants[2].grouped);
    EXPECT_EQ(r.config->beginningDate, engine::DateTime(2016, 11, 17, 22, 14, 0, engine::DateTimeKind::Local))
        << "a date without zone is device-local";
    EXPECT_EQ(r.config->beginningDate.Hour(), 22);
}

TEST(SceneConfig, NamesTheEntryThatIsWrong) {
    struct Case {
        const char* what;
        // Edits the tree in place, so it must be handed a copy that no other case uses.
        std::function<void(nlohmann::json&)> breakIt;
        const char* expected;
    };
    // Paths in the messages count from zero, and a duplicate name is reported at the later entry.
    // The button position 4294967296 is 2^32: cut to 32 bits it would become 0 and look valid, so
    // the range must be checked before narrowing.
    const Case cases[] = {
        {"missing entity", [](auto& j) { j["conversants"][1].erase("entity"); },
         "game.json: conversants[1].entity: missing"},
        {"entity not text", [](auto& j) { j["player"]["entity"] = 3; }, "game.json: player.entity: must be a text"},
        {"negative delay", [](auto& j) { j["thought"]["thoughtDelayToAppear"] = -1; },
         "game.json: thought.thoughtDelayToAppear: must not be negative"},
        {"no beginning", [](auto& j) { j.erase("beginning"); }, "game.json: beginning: missing"},
        {"unknown conversation", [](auto& j) { j["beginning"]["conversation"] = "Nobody"; },
         "game.json: beginning.conversation: \"Nobody\" is no conversant's objectName"},
        {"bad date", [](auto& j) { j["beginning"]["date"] = "yesterday"; },
         "game.json: beginning.date: \"yesterday\" is not a date"},
        {"twice the same name", [](auto& j) { j["conversants"][1]["objectName"] = "AnaThread"; },
         "game.json: conversants[1].objectName: \"AnaThread\" is used twice"},
        {"grouped not bool", [](auto& j) { j["conversants"][2]["grouped"] = "yes"; },
         "game.json: conversants[2].grouped: must be true or false"},
        {"no conversants", [](auto& j) { j["conversants"] = nlohmann::json::array(); },
         "game.json: conversants: must name at least one conversant"},
        {"a delay that never ends", [](auto& j) { j["thought"]["thoughtDelayToAppear"] = 1.8e19; },
         "game.json: thought.thoughtDelayToAppear: must be at most 3600"},
        {"a typing time of centuries", [](auto& j) { j["conversants"][0]["timing"]["writingTimeAdd"] = 1e12; },
         "game.json: conversants[0].timing.writingTimeAdd: must be at most 3600"},
        {"a position beyond int", [](auto& j) { j["conversants"][0]["buttonPosition"] = 4294967296ull; },
         "game.json: conversants[0].buttonPosition: is out of range"},
    };
    for (const Case& c : cases) {
        // Reloaded for each case, so one case's damage can't cause the next one's error.
        nlohmann::json j = Base();
        c.breakIt(j);
        app::SceneConfigResult r = app::ParseSceneConfig(j.dump(), "game.json");
        EXPECT_FALSE(r.config) << c.what;
        // A substring match: the error may hold more text around the expected part.
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.what << ": got \"" << r.error << "\"";
    }
    app::SceneConfigResult notJson = app::ParseSceneConfig("{ nope", "game.json");
    EXPECT_EQ(notJson.error, "game.json: not valid JSON");
    // With no separate name passed in, the path itself prefixes the error.
    EXPECT_EQ(app::LoadSceneConfig("/no/such/game.json").error, "/no/such/game.json: cannot be read");
}

}  // namespace
