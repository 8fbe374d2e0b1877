// The story runtime's reports reach the game's log, under the one log switch.
#include "ScenarioHarness.h"

#include "dialogue/Log.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

TEST(DialogueLog, RuntimeLinesGoThroughTheGameLog) {
    Scenario s("Routing");
    engine::LogCapture log;
    dialogue::LogWarning("[Dialogue] Missing localisation key '{0}' (en)", "NoSuchKey");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[Dialogue] Missing localisation key 'NoSuchKey' (en)"))
        << "a runtime warning must arrive in the game's log with its level";

    engine::Log::SetEnabled(false);
    dialogue::LogWarning("[Dialogue] hidden");
    engine::Log::SetEnabled(true);
    EXPECT_FALSE(log.Contains("[Dialogue] hidden")) << "the log switch silences the runtime too";
}

}  // namespace
}  // namespace apptest
