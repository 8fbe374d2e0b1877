// The live services in a whole game: an autoplay run over the starter story writes analytics files
// whose events carry the global parameters, every event the game sends has the names and types of
// the event table, the story's offered rewarded video pays once, and a remote skip price reaches
// the price table.
#include "StarterSession.h"
#include "app/GameSession.h"
#include "engine/Log.h"
#include "game/economy/AdsManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/RemoteSettingsManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Each event's own parameters and their types ("text", "integer", "float"), as every sender must
// send them.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& EventTable() {
    // Built on the first call and kept for the rest of the program, so each call returns the same
    // map. The lookup below needs that, since it compares an iterator from one call with end()
    // from another. Within a row the order counts as well as the names, because rows are compared
    // as vectors.
    static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> table = {
        {"loading_finished", {{"loading_type", "text"}, {"loading_time", "float"}}},
        {"choice_made", {{"choice_name", "text"}, {"response_chosen", "text"}}},
        {"step_reached", {{"step_name", "text"}}},
        {"story_reached", {{"story_name", "text"}}},
        {"name_chosen", {{"user_name", "text"}}},
        {"premium_choice_presented", {{"choice_name", "text"}, {"choice_price", "integer"}}},
        {"ad_presented", {{"context_of_offer", "text"}, {"hc_reward", "integer"}}},
        {"hc_earned", {{"context_of_offer", "text"}, {"name", "text"}, {"amount", "integer"}}},
        {"hc_spent", {{"context_of_offer", "text"}, {"name", "text"}, {"amount", "integer"}}},
        {"chapter_reached", {}},
        {"journal_used", {{"from_chapter", "integer"}, {"to_chapter", "integer"}}},
        {"chapter_free_unlocked", {}},
        {"ad_start", {{"context_of_offer", "text"}, {"hc_reward", "integer"}}},
        {"ad_complete", {{"context_of_offer", "text"}, {"hc_reward", "integer"}}},
        {"upload_save", {{"success", "text"}, {"cloud_id", "text"}}},
        {"menu_action", {{"action_name", "text"}}},
        {"error_encountered", {{"error_name", "text"}, {"error_description", "text"}}},
    };
    return table;
}

// Folds the variant's alternatives into the table's three words, so a sender may use either
// integer width or either floating width. Anything else gives "other", which no row holds, so such
// a value fails the shape comparison instead of slipping through.
std::string Kind(const game::AnalyticsValue& v) {
    if (std::holds_alternative<std::string>(v)) return "text";
    if (std::holds_alternative<int32_t>(v) || std::holds_alternative<int64_t>(v)) return "integer";
    if (std::holds_alternative<float>(v) || std::holds_alternative<double>(v)) return "float";
    return "other";
}

// The order is part of the check, because keys are compared by index. Cloud lines must begin with
// all ten names and the other service's lines with the first seven, so the three names sent to the
// cloud alone have to stay at the end.
const char* kCloudGlobals[] = {"current_chapter_number", "highest_chapter_reached_number", "hard_currency_balance",
                               "photos_unlocked_total",  "game_time_total",               "ads_complete_total",
                               "game_framerate",         "current_flow_position",          "facebook_id",
                               "times_journal_used"};

// Ordered JSON keeps the keys as they were written, which the prefix check on the globals needs.
// Parsing is told not to throw: a broken line becomes a discarded value, which is no object and so
// fails the caller's is_object assertion. The directory is walked in no fixed order, so nothing
// may depend on the order of events across files.
std::vector<nlohmann::ordered_json> ReadJsonl(const std::string& dir) {
    std::vector<nlohmann::ordered_json> events;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".jsonl") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) events.push_back(nlohmann::ordered_json::parse(line, nullptr, false));
    }
    return events;
}

TEST(LiveOps, AutoplayEventsCarryTheGlobalParametersMatchTheTableAndTheOfferedVideoPaysOnce) {
    const std::string dataDir = apptest::FreshDataDir("data_liveops");
    std::filesystem::create_directories(dataDir);
    app::SessionSettings settings = apptest::StarterSettings();
    settings.autoplaySeed = 2;  // this seed watches the video the Zodirid offers
    settings.timingSeed = 2;
    settings.runFor = 3600;
    settings.backgroundLoad = false;
    settings.transcriptFile = dataDir + "/transcript.tsv";
    settings.analyticsDir = dataDir + "/events";
    app::GameSession session(settings);
    ASSERT_TRUE(session.Begin()) << session.Error();
    while (!session.Finished()) session.Step();
    ASSERT_EQ(session.Error(), "");

    // Every event sent has the names and types of the table.
    std::set<std::string> seen;
    // These are the events with their own parameters alone. The globals are looked for in the
    // files further down; if they were part of this list, no shape would equal its row.
    for (const auto& event : session.Scene()->analytics->sentEvents) {
        seen.insert(event.name);
        auto row = EventTable().find(event.name);
        // Has to be fatal, because row->second is read a few lines below and end() must not be
        // dereferenced.
        ASSERT_NE(row, EventTable().end()) << "an event outside the table: " << event.name;
        std::vector<std::pair<std::string, std::string>> shape;
        for (const auto& [name, value] : event.parameters) shape.emplace_back(name, Kind(value));
        // Vector equality checks count, order, names and kinds together. An hc_earned whose amount
        // is an int64_t still matches, since Kind gives "integer" for it, while the same event
        // with name and amount swapped does not.
        EXPECT_EQ(shape, row->second) << event.name;
    }
    // The loop above judges just the events that were sent, so a run that sent none would pass it.
    // These five prove that the run really went through loading and the rewarded video.
    for (const char* expected : {"loading_finished", "ad_presented", "ad_start", "ad_complete", "hc_earned"})
        EXPECT_TRUE(seen.count(expected)) << expected << " is sent in this run";

    // The files: every event with the global parameters first (the impression goes without them).
    const auto lines = ReadJsonl(settings.analyticsDir);
    ASSERT_FALSE(lines.empty()) << "events were written";
    size_t cloudLines = 0, engineLines = 0;
    for (const auto& line : lines) {
        ASSERT_TRUE(line.is_object());
        // Skipped before the counting, so an impression does not disturb the comparison of the two
        // services' totals.
        if (line["event"] == "ad_impression") {
            EXPECT_EQ(line["params"].size(), 6u);
            continue;
        }
        std::vector<std::string> keys;
        for (const auto& [k, v] : line["params"].items()) keys.push_back(k);
        // Any service other than "cloud" is held to the shorter list. A chapter_reached event has
        // no parameters of its own, so its cloud line may hold just the ten globals, hence "at
        // least" in the assertion that follows.
        const size_t globals = line["service"] == "cloud" ? 10 : 7;
        (line["service"] == "cloud" ? cloudLines : engineLines)++;
        // Fatal because the loop below indexes keys up to globals - 1.
        ASSERT_GE(keys.size(), globals) << line.dump();
        for (size_t i = 0; i < globals; ++i) EXPECT_EQ(keys[i], kCloudGlobals[i]) << line.dump();
    }
    EXPECT_GT(cloudLines, 0u);
    EXPECT_EQ(cloudLines, engineLines) << "both services get every event";

    // The offered video paid its reward once.
    EXPECT_EQ(session.Scene()->ads->totalAdsComplete, 1);
    // The session is still alive while its transcript is read, so the lines must have reached the
    // disk by the time the run finishes.
    std::ifstream transcript(settings.transcriptFile);
    std::string line;
    int paid = 0, credited = 0;
    while (std::getline(transcript, line)) {
        // Each comparison adds 0 or 1. The Ad line is known in full, but the Currency line has
        // text between its prefix and its suffix that is not fixed here, so just its two ends are
        // matched.
        paid += line == "\t\tAd\trewarded\tzodirid ad / rewarded / 50";
        credited += line.starts_with("\t\tCurrency\t") && line.ends_with("\t+50 EndChapterReward");
    }
    EXPECT_EQ(paid, 1) << "one Ad line for the reward";
    EXPECT_EQ(credited, 1) << "the balance grew by EndChapterReward once";
}

TEST(LiveOps, ARemoteSkipPriceReachesThePriceTableAndBadValuesKeepTheirDefaults) {
    const std::string dataDir = apptest::FreshDataDir("data_liveops_price");
    const std::string remote = dataDir + "/remote.json";
    std::filesystem::create_directories(dataDir);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // session reads it. It mixes one usable price with a negative frequency and a non-HTTP time
    // server, which shows that a refused value does not take the good one down with it.
    std::ofstream(remote) << R"({"ChapterSkipPrice": 300, "frequencyAnswerAd": -2, "utcTimeServer": "ftp://x"})";
    app::SessionSettings settings = apptest::StarterSettings();
    settings.remoteConfigFile = remote;
    settings.runFor = 10;
    settings.backgroundLoad = false;
    app::GameSession session(settings);
    // Starts before Begin, so that a price line logged during start-up is caught too.
    engine::LogCapture log;
    ASSERT_TRUE(session.Begin()) << session.Error();
    while (!session.Finished()) session.Step();
    ASSERT_EQ(session.Error(), "");
    EXPECT_EQ(session.Scene()->hardCurrency->GetHCFromKey("ChapterSkipPrice"), 300);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[RemoteConfig] HCPriceTableDic key: ChapterSkipPrice / value: 300"));
    EXPECT_EQ(session.Scene()->ads->frequencyAnswerAd, 0) << "a negative frequency keeps the default";
    EXPECT_EQ(session.Scene()->remoteSettings->utcTimeServerToUse,
              game::RemoteConfigConsts::Values::utcTimeServer());
}

}  // namespace
