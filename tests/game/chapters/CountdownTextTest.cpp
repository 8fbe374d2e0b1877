// The interlude's countdown words: minutes rounded up carry into the hours.
#include "game/chapters/InterludeTemplate.h"

#include <gtest/gtest.h>

namespace {

TEST(CountdownText, RoundsTheMinutesUpAndCarriesIntoTheHours) {
    struct Case {
        int64_t secondsLeft;
        const char* shown;
    };
    const Case cases[] = {
        {10 * 3600 + 59 * 60 + 40, "Opens in 11 h 00 min"},  // 10:59:40: the carry reaches the hours
        {11 * 3600 + 59 * 60 + 32, "Opens in 12 h 00 min"},  // 11:59:32
        {11 * 3600 + 25 * 60 + 28, "Opens in 11 h 26 min"},  // 11:25:28
        {11 * 3600 + 25 * 60, "Opens in 11 h 25 min"},       // whole minutes stay
        {23 * 3600 + 59 * 60 + 1, "Opens in 24 h 00 min"},
        {3600, "Opens in 1 h 00 min"},
        {3601, "Opens in 1 h 01 min"},
        {3599, "Opens in 59:59"},  // under an hour: minutes and seconds
        {61, "Opens in 01:01"},
        {0, "Opens in 00:00"},
        {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game::InterludeTemplate::CountdownText(c.secondsLeft), c.shown) << c.secondsLeft << " s left";
}

}  // namespace
