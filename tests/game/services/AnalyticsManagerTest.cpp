// The analytics manager on its own: the two switches and the error switch, the global parameters
// (names, order, types), value conversions for each service, the frame-rate sampling, the user id.
#include "game/services/AnalyticsManager.h"

#include <gtest/gtest.h>

#include "engine/Device.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/services/PrivacyManager.h"
#include "platform/consent/ConsentService.h"
#include "game/shell/GameManager.h"

namespace game {
namespace {

// Sends events through the analytics manager in a small scene and reads back what reached two
// in-memory sinks, one for each service. Each test builds its own rig, adjusts the hub, its
// consent or the manager's state, and then checks the records or the user id. The rig builds its
// nodes under an inactive root, so the sinks, the hub links and the balance are in place before
// activation wakes the components. The rig shares ownership of the sinks with the manager, which
// keeps the records readable from the test.
struct AnalyticsRig {
    engine::ManualLoop loop;
    GameManager* hub;
    AnalyticsManager* analytics;
    std::shared_ptr<platform::MemoryAnalyticsSink> cloud = std::make_shared<platform::MemoryAnalyticsSink>();
    std::shared_ptr<platform::MemoryAnalyticsSink> engineSide = std::make_shared<platform::MemoryAnalyticsSink>();

    AnalyticsRig() {
        engine::Node* root = loop.Root()->AddChild("Scene");
        root->SetActive(false);
        hub = root->AddChild("Hub")->AddComponent<GameManager>();
        hub->hasInitServices = true;
        hub->hardCurrencyManager = root->AddChild("HC")->AddComponent<HardCurrencyManager>();
        hub->hardCurrencyManager->currentHardCurrency = 120;
        analytics = hub->analyticsManager = root->AddChild("Analytics")->AddComponent<AnalyticsManager>();
        analytics->cloudSink = cloud;
        analytics->engineSink = engineSide;
        root->SetActive(true);
    }
};

// Uses the index of the held variant alternative to look up its name, so the table must follow the
// order in which AnalyticsParamValue declares its alternatives. An int64_t has index 2 and gives
// "int64". A new alternative needs a name at the same position, or the later types are reported
// wrongly.
std::string TypeOf(const platform::AnalyticsParamValue& v) {
    static const char* names[] = {"null", "string", "int64", "int32", "double", "float", "bool"};
    return names[v.index()];
}

TEST(Analytics, GlobalParametersComeFirstWithTheirTypesForEachService) {
    AnalyticsRig rig;
    // Both values are passed as int32_t on purpose: the cloud must widen them to int64 while the
    // engine side keeps them as int32, so one event shows both conversions.
    rig.analytics->LogEventWithGlobalParameters("journal_used", {{"from_chapter", int32_t{3}}, {"to_chapter", int32_t{1}}});
    ASSERT_EQ(rig.cloud->records.size(), 1u);
    const auto& cloud = rig.cloud->records[0].params;
    // Slots 0 to 9 are the global parameters and slots 10 and 11 are the caller's own. Other tests
    // index records by this layout, so adding a global moves their slots too.
    const std::vector<std::pair<std::string, std::string>> cloudShape = {
        {"current_chapter_number", "int64"}, {"highest_chapter_reached_number", "int64"},
        {"hard_currency_balance", "int64"},  {"photos_unlocked_total", "int64"},
        {"game_time_total", "double"},       {"ads_complete_total", "int64"},
        {"game_framerate", "double"},        {"current_flow_position", "string"},
        {"facebook_id", "string"},           {"times_journal_used", "int64"},
        {"from_chapter", "int64"},           {"to_chapter", "int64"}};
    // An assertion, not an expectation, because the loop below indexes both lists with the same
    // counter and must not run past the shorter one.
    ASSERT_EQ(cloud.size(), cloudShape.size());
    for (size_t i = 0; i < cloud.size(); ++i) {
        EXPECT_EQ(cloud[i].first, cloudShape[i].first) << "slot " << i;
        EXPECT_EQ(TypeOf(cloud[i].second), cloudShape[i].second) << cloud[i].first;
    }
    EXPECT_EQ(std::get<int64_t>(cloud[2].second), 120) << "the balance";
    EXPECT_EQ(std::get<std::string>(cloud[7].second), "null") << "no flow position before the story starts";

    const auto& engineSide = rig.engineSide->records.at(0).params;
    // Seven globals and then the caller's two. The flow position, the facebook id and the journal
    // count reach only the cloud, so the caller's parameters start at slot 7 here and at slot 10
    // there.
    const std::vector<std::pair<std::string, std::string>> engineShape = {
        {"current_chapter_number", "int32"}, {"highest_chapter_reached_number", "int32"},
        {"hard_currency_balance", "int32"},  {"photos_unlocked_total", "int32"},
        {"game_time_total", "double"},       {"ads_complete_total", "int32"},
        {"game_framerate", "float"},         {"from_chapter", "int32"},
        {"to_chapter", "int32"}};
    ASSERT_EQ(engineSide.size(), engineShape.size());
    for (size_t i = 0; i < engineSide.size(); ++i) {
        EXPECT_EQ(engineSide[i].first, engineShape[i].first) << "entry " << i;
        EXPECT_EQ(TypeOf(engineSide[i].second), engineShape[i].second) << engineSide[i].first;
    }
}

TEST(Analytics, SwitchesAndTheErrorSwitch) {
    // The error switch matters only for a service that is off. With the cloud off and the engine
    // on, the cloud gets 1 event (the error) if errors are still sent and 0 if not, while the
    // engine gets 2 both times.
    const struct {
        bool cloudOn, engineOn, errorsAnyway;
        size_t cloudEvents, engineEvents;  // after one ordinary event and one error
    } cases[] = {
        {true, true, true, 2, 2}, {false, true, true, 1, 2}, {true, false, true, 2, 1},
        {false, false, true, 1, 1}, {false, false, false, 0, 0}, {false, true, false, 0, 2},
    };
    for (const auto& c : cases) {
        // A new rig for each row starts both sinks at zero records, so the counts belong to that
        // row alone.
        AnalyticsRig rig;
        rig.hub->sendFirebaseAnalyticsEvents = c.cloudOn;
        rig.hub->sendEngineAnalyticsEvents = c.engineOn;
        rig.hub->stillSendErrorsEvents = c.errorsAnyway;
        rig.analytics->LogEventWithGlobalParameters("chapter_reached");
        rig.analytics->SendErrorEvent("save nss too big", "1200000");
        EXPECT_EQ(rig.cloud->records.size(), c.cloudEvents) << c.cloudOn << c.engineOn << c.errorsAnyway;
        EXPECT_EQ(rig.engineSide->records.size(), c.engineEvents) << c.cloudOn << c.engineOn << c.errorsAnyway;
        // A count of one does not say which event got through; the name proves that the ordinary
        // event was dropped and the error kept.
        if (c.cloudEvents == 1) {
            EXPECT_EQ(rig.cloud->records[0].name, "error_encountered");
        }
    }
}

TEST(Analytics, ARefusedConsentKeepsEveryEventFromBothServices) {
    AnalyticsRig rig;
    auto* privacy = rig.hub->GetNode()->AddChild("Privacy")->AddComponent<PrivacyManager>();
    platform::LocalConsentOptions options;
    options.mode = platform::ConsentMode::Refuse;
    privacy->SetConsentService(std::make_unique<platform::LocalConsentService>(options));
    // Only this test gives the hub a privacy manager; the others reach both sinks without one. It
    // must be linked before the first event is logged, since the refusal is expected to stop that
    // event as well.
    rig.hub->privacyManager = privacy;
    rig.analytics->LogEventWithGlobalParameters("chapter_reached");
    rig.analytics->SendErrorEvent("save nss too big", "1200000");
    EXPECT_TRUE(rig.cloud->records.empty());
    EXPECT_TRUE(rig.engineSide->records.empty()) << "not even the error reports";
}

TEST(Analytics, ValuesTheCloudCannotTakeBecomeTextsWithAWarning) {
    AnalyticsRig rig;
    // The capture has to exist before the event is logged, because the warnings are written during
    // the conversion.
    engine::LogCapture log;
    rig.analytics->LogEventWithGlobalParameters(
        "menu_action", {{"action_name", std::string("shop")}, {"flag", true}, {"nothing", std::monostate{}},
                        {"ratio", 0.5f}, {"big", int64_t{1} << 40}});
    // After ten globals, action_name is in slot 10, so flag, nothing, ratio and big are in slots
    // 11 to 14.
    const auto& cloud = rig.cloud->records.at(0).params;
    EXPECT_EQ(std::get<std::string>(cloud.at(11).second), "not a valid type");
    EXPECT_EQ(std::get<std::string>(cloud.at(12).second), "null");
    // 0.5 has an exact binary form, so widening the float to double loses nothing and plain
    // equality holds.
    EXPECT_EQ(std::get<double>(cloud.at(13).second), 0.5);
    // 2 to the power 40 does not fit in 32 bits, so a narrowing step anywhere on the way would
    // show here.
    EXPECT_EQ(std::get<int64_t>(cloud.at(14).second), int64_t{1} << 40);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Parameter is not a valid type for firebase analytics."));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Parameter is null."));
    const auto& engineSide = rig.engineSide->records.at(0).params;
    // Slot 8 follows seven globals and action_name.
    EXPECT_EQ(std::get<bool>(engineSide.at(8).second), true) << "the engine analytics gets the bool as it is";
}

TEST(Analytics, FrameRateAveragesTenSamplesAndTheUserIdIsTheDevice) {
    AnalyticsRig rig;
    rig.loop.Step();  // the first frame starts the components
    // Clearing the samples and the write index removes what the first frame recorded, so the
    // average depends only on the steps below: (3 x 30 + 7 x 0) / 10 = 9.
    rig.analytics->previousFrames.fill(0.0f);
    rig.analytics->indexFramesArray = 0;
    rig.loop.Steps(3);
    EXPECT_NEAR(rig.analytics->GetFPS(), 9.0f, 0.01f) << "three samples of 30 and seven zeros";
    // Twenty more samples go round the ten slots twice, so no zero is left to pull the average
    // down.
    rig.loop.Steps(20);
    EXPECT_NEAR(rig.analytics->GetFPS(), 30.0f, 0.01f);
    rig.analytics->SetUserIds();
    EXPECT_EQ(rig.cloud->userId, engine::Device::UniqueIdentifier());
}

}  // namespace
}  // namespace game
