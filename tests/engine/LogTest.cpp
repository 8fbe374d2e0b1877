/*
 * Checks that a capture records formatted lines with their level, matches them by fragment, and
 * that lines logged while the log is off are dropped, not held back.
 */
#include "engine/Log.h"

#include <gtest/gtest.h>

using engine::Log;
using engine::LogCapture;
using engine::LogLevel;

TEST(Log, CaptureSeesLinesWithLevelAndExactText) {
    LogCapture log;
    Log::Info("[Save] Saved {0} bytes", 12);
    Log::Warning("Couldn't find entity speaking!");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Save] Saved 12 bytes")) << "formatted info line";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Couldn't find entity speaking!")) << "warning line";
    EXPECT_FALSE(log.Contains(LogLevel::Error, "Couldn't find")) << "level is part of the match";
}

TEST(Log, SwitchOffDropsEveryLine) {
    LogCapture log;
    Log::SetEnabled(false);
    Log::Error("dropped");
    // The switch is shared by the whole process, so it has to be on again for later tests.
    Log::SetEnabled(true);
    Log::Error("kept");
    EXPECT_FALSE(log.Contains("dropped")) << "a line logged while the log is off must vanish";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "kept"));
}
