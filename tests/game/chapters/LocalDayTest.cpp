// Where the next local day begins, on instants, in zones with DST changes of an hour, half an hour and
// at midnight itself: the wait of an interlude ends there, never earlier and never an hour late.
#include "game/chapters/LocalDay.h"

#include <gtest/gtest.h>

#include "engine/TestTimeZone.h"

using engine::DateTime;
using engine::DateTimeKind;
using game::FirstInstantOfLocalDay;
using game::FirstInstantOfNextLocalDay;
using testing_support::TestTimeZone;

namespace {

DateTime Instant(const char* iso) {
    auto parsed = DateTime::Parse(iso);
    EXPECT_TRUE(parsed.has_value()) << iso;
    return parsed ? *parsed : DateTime();
}

struct Case {
    const char* zone;
    const char* began;     // when the chapter began, with its offset
    const char* nextDay;   // the first instant of the next local day, UTC
    double dayHours;       // how long the chapter's local day was
    const char* why;
};

TEST(LocalDay, NextDayBeginsAtTheFirstInstantOfTheNextLocalDate) {
    const Case cases[] = {
        {"Europe/Paris", "2024-05-10T23:59:00+02:00", "2024-05-10T22:00:00Z", 24, "an ordinary day"},
        {"Europe/Paris", "2026-03-29T00:30:00+01:00", "2026-03-29T22:00:00Z", 23,
         "spring: the day has 23 hours, a wall-clock difference would free an hour late"},
        {"Europe/Paris", "2026-10-25T00:30:00+02:00", "2026-10-25T23:00:00Z", 25,
         "autumn: the day has 25 hours, a wall-clock difference would free an hour early"},
        {"America/New_York", "2026-03-08T00:30:00-05:00", "2026-03-09T04:00:00Z", 23, "spring at 2:00"},
        {"America/New_York", "2026-11-01T00:30:00-04:00", "2026-11-02T05:00:00Z", 25, "autumn at 2:00"},
        {"America/Santiago", "2026-09-05T20:00:00-04:00", "2026-09-06T04:00:00Z", 24,
         "the next day has no midnight: it begins at 01:00"},
        {"America/Santiago", "2026-09-06T10:00:00-03:00", "2026-09-07T03:00:00Z", 23,
         "the day that began at 01:00"},
        {"America/Santiago", "2026-04-04T20:00:00-03:00", "2026-04-05T04:00:00Z", 25,
         "clocks go back from midnight to 23:00: the next day begins an hour after the change"},
        {"Australia/Lord_Howe", "2026-10-04T00:30:00+10:30", "2026-10-04T13:00:00Z", 23.5, "half an hour forward"},
        {"Australia/Lord_Howe", "2026-04-05T00:30:00+11:00", "2026-04-05T13:30:00Z", 24.5, "half an hour back"},
        {"Pacific/Chatham", "2026-09-27T00:30:00+12:45", "2026-09-27T10:15:00Z", 23, "a quarter-hour zone"},
        {"Pacific/Chatham", "2026-04-05T00:30:00+13:45", "2026-04-05T11:15:00Z", 25, "a quarter-hour zone, back"},
    };
    for (const Case& c : cases) {
        TestTimeZone zone(c.zone);
        const DateTime began = Instant(c.began);
        const DateTime next = FirstInstantOfNextLocalDay(began);
        EXPECT_EQ(next.Kind(), DateTimeKind::Utc);
        EXPECT_EQ(next.ToIso8601(), Instant(c.nextDay).ToIso8601()) << c.zone << " " << c.began << ": " << c.why;
        EXPECT_DOUBLE_EQ(next.SecondsSince(FirstInstantOfLocalDay(began)) / 3600.0, c.dayHours)
            << c.zone << " " << c.began << ": " << c.why;
        // Whatever moment of that day the chapter began, the deadline is the same instant.
        EXPECT_EQ(FirstInstantOfNextLocalDay(FirstInstantOfLocalDay(began)), next) << c.zone << " " << c.began;
        EXPECT_EQ(FirstInstantOfNextLocalDay(next.AddSeconds(-1)), next) << "the last second of the day";
        EXPECT_GT(FirstInstantOfNextLocalDay(next), next) << "the first second of the next day";
    }
}

TEST(LocalDay, TheSameInstantHasItsOwnDayInEachZone) {
    const DateTime began = Instant("2026-03-29T00:30:00+01:00");  // 23:30 UTC the evening before
    TestTimeZone zone("America/New_York");
    EXPECT_EQ(FirstInstantOfNextLocalDay(began).ToIso8601(), Instant("2026-03-29T04:00:00Z").ToIso8601())
        << "in New York that instant is still the 28th";
}

}  // namespace
