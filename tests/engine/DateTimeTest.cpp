/*
 * Checks the date-time value through calendar arithmetic, Unix milliseconds, local and UTC
 * conversion, formatting and parsing. Values are mostly compared as text: Civil shows the bare
 * calendar reading, while ToIso8601 also shows the UTC mark or local offset. Tests that depend on
 * the device's zone create a TestTimeZone first and keep it alive during the conversions, so the
 * expected strings hold on a machine set to another zone. Parsed texts are brought to UTC before
 * they are compared, so one expected form serves different input layouts.
 */
#include "engine/DateTime.h"

#include <gtest/gtest.h>

#include "engine/TestTimeZone.h"

using engine::DateTime;
using engine::DateTimeKind;
using testing_support::TestTimeZone;

namespace {

// Leaves out kind and offset, so a local and an unspecified value with the same reading compare
// equal.
std::string Civil(const DateTime& d) {
    return d.Format("yyyy-MM-dd HH:mm:ss.fff");
}

}  // namespace

TEST(DateTime, CalendarArithmetic) {
    // Built without a kind, hence Unspecified, which the arithmetic has to carry along.
    const DateTime story(2016, 11, 17, 22, 14, 0);
    struct Case {
        const char* what;
        DateTime result;
        const char* expected;
    };
    // AddSeconds(1.2345) is 1234.5 ms and goes up to 1235. A month added to 31 January 2024 would
    // name 31 February, so the day is cut back to 29. Results outside years 1 to 9999 stop at the
    // nearest limit instead of wrapping round.
    const Case cases[] = {
        {"start of the story clock", story, "2016-11-17 22:14:00.000"},
        {"days across a month end", story.AddDays(14), "2016-12-01 22:14:00.000"},
        {"fractional day", story.AddDays(0.5), "2016-11-18 10:14:00.000"},
        {"hours across a year end", DateTime(2016, 12, 31, 23).AddHours(2), "2017-01-01 01:00:00.000"},
        {"negative minutes", story.AddMinutes(-15), "2016-11-17 21:59:00.000"},
        {"seconds rounded to the millisecond", story.AddSeconds(1.2345), "2016-11-17 22:14:01.235"},
        {"leap day", DateTime(2024, 2, 28).AddDays(1), "2024-02-29 00:00:00.000"},
        {"no leap day in 1900", DateTime(1900, 2, 28).AddDays(1), "1900-03-01 00:00:00.000"},
        {"leap day in 2000", DateTime(2000, 2, 28).AddDays(1), "2000-02-29 00:00:00.000"},
        {"month end clipped", DateTime(2024, 1, 31, 8).AddMonths(1), "2024-02-29 08:00:00.000"},
        {"years from a leap day", DateTime(2024, 2, 29).AddYears(1), "2025-02-28 00:00:00.000"},
        {"midnight of the day", story.Date(), "2016-11-17 00:00:00.000"},
        {"hour replaced", story.WithHour(3), "2016-11-17 03:14:00.000"},
        {"time replaced", story.WithTime(0, 0, 0), "2016-11-17 00:00:00.000"},
        {"minimum saturates", DateTime::MinValue().AddDays(-1), "0001-01-01 00:00:00.000"},
        {"maximum saturates", DateTime::MaxValue().AddSeconds(10), "9999-12-31 23:59:59.999"},
        {"huge step saturates", story.AddDays(1e300), "9999-12-31 23:59:59.999"},
    };
    for (const Case& c : cases) EXPECT_EQ(Civil(c.result), c.expected) << c.what;

    EXPECT_EQ(story.AddDays(1).Kind(), DateTimeKind::Unspecified) << "arithmetic keeps the kind";
    EXPECT_EQ(story.DayOfWeek(), 4) << "17 Nov 2016 was a Thursday";
    EXPECT_EQ(DateTime(2024, 12, 31).DayOfYear(), 366) << "leap year length";
    EXPECT_DOUBLE_EQ(story.AddMinutes(90).SecondsSince(story), 5400.0) << "difference in seconds";
    EXPECT_DOUBLE_EQ(story.SecondsSince(story.AddMilliseconds(500)), -0.5) << "negative difference";
    EXPECT_LT(story, story.AddMilliseconds(1)) << "ordering by value";
    EXPECT_EQ(DateTime(), DateTime::MinValue()) << "default is the minimum date";
    EXPECT_FALSE(DateTime::TryCreate(2023, 2, 29).has_value()) << "29 Feb of a common year";
    EXPECT_FALSE(DateTime::TryCreate(2024, 4, 1, 24).has_value()) << "hour 24";
}

TEST(DateTime, UnixMillisecondsOfUtcValues) {
    const DateTime noNetwork(1911, 1, 1, 0, 0, 0, DateTimeKind::Utc);
    // 1911 to 1970 is 59 years with 15 leap days: 21550 days of 86400 s, or 1861920000 s before
    // the epoch.
    EXPECT_EQ(noNetwork.ToUnixMilliseconds(), -1861920000000) << "a date before 1970 is negative";
    EXPECT_EQ(DateTime::FromUnixMilliseconds(0), DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind::Utc)) << "epoch";
    // One millisecond before the epoch belongs to the previous second and day; truncating toward
    // zero would show 1 January 1970 instead.
    EXPECT_EQ(DateTime::FromUnixMilliseconds(-1).ToIso8601(), "1969-12-31T23:59:59.999Z") << "floor below epoch";
    EXPECT_EQ(DateTime::FromUnixMilliseconds(INT64_MIN), DateTime::MinValue()) << "clamped, no overflow";
    EXPECT_EQ(DateTime::FromUnixMilliseconds(INT64_MAX), DateTime::MaxValue()) << "clamped, no overflow";
    EXPECT_EQ(DateTime::FromUnixMilliseconds(1234).Kind(), DateTimeKind::Utc);
}

TEST(DateTime, LocalAndUtcFollowTheZoneRulesIncludingDaylightTime) {
    TestTimeZone zone(TestTimeZone::CentralEurope);
    struct Case {
        const char* what;
        DateTime local;
        const char* utc;
    };
    // Central Europe is ahead of UTC, so conversion subtracts: 00:30 on 1 January less one hour
    // falls in the previous year.
    const Case cases[] = {
        {"winter, UTC+1", DateTime(2016, 11, 17, 22, 14, 0, DateTimeKind::Local), "2016-11-17T21:14:00.000Z"},
        {"summer, UTC+2", DateTime(2024, 7, 1, 12, 0, 0, DateTimeKind::Local), "2024-07-01T10:00:00.000Z"},
        {"day changes", DateTime(2024, 1, 1, 0, 30, 0, DateTimeKind::Local), "2023-12-31T23:30:00.000Z"},
        {"unspecified counts as local", DateTime(2024, 7, 1, 12, 0, 0), "2024-07-01T10:00:00.000Z"},
        {"milliseconds kept", DateTime(2024, 7, 1, 12, 0, 0, 789, DateTimeKind::Local), "2024-07-01T10:00:00.789Z"},
    };
    for (const Case& c : cases) {
        const DateTime utc = c.local.ToUniversalTime();
        EXPECT_EQ(utc.ToIso8601(), c.utc) << c.what;
        EXPECT_EQ(utc.Kind(), DateTimeKind::Utc) << c.what;
        EXPECT_EQ(Civil(utc.ToLocalTime()), Civil(c.local)) << c.what << ": back to local";
    }

    // The repeated hour when daylight time ends (27 Oct 2024, 03:00 CEST -> 02:00 CET): two instants
    // with the same local reading must each convert back to themselves.
    for (int minutes : {0, 30, 59, 60, 90, 119}) {
        // Offsets 30 and 90 are 00:30Z and 01:30Z, which both read 02:30 locally. The local value
        // therefore has to keep which of the two passes it belongs to, or one would come back an
        // hour off.
        const DateTime instant = DateTime(2024, 10, 27, 0, 0, 0, DateTimeKind::Utc).AddMinutes(minutes);
        EXPECT_EQ(instant.ToLocalTime().ToUniversalTime(), instant)
            << "round trip through the repeated hour, +" << minutes << " min";
    }
    EXPECT_EQ(DateTime(2024, 10, 27, 0, 30, 0, DateTimeKind::Utc).ToLocalTime().ToIso8601(),
              "2024-10-27T02:30:00.000+02:00")
        << "first 02:30 is daylight time";
    EXPECT_EQ(DateTime(2024, 10, 27, 1, 30, 0, DateTimeKind::Utc).ToLocalTime().ToIso8601(),
              "2024-10-27T02:30:00.000+01:00")
        << "second 02:30 is standard time";

    // A local time inside the spring gap still converts to some nearby instant without failing.
    const DateTime gap(2024, 3, 31, 2, 30, 0, DateTimeKind::Local);
    // Clocks jump from 02:00 to 03:00 at 01:00Z. Taking 02:30 as UTC+1 gives 01:30Z and as UTC+2
    // gives 00:30Z; both are 1800 s from 01:00Z, so either choice passes.
    EXPECT_NEAR(gap.ToUniversalTime().SecondsSince(DateTime(2024, 3, 31, 1, 0, 0)), 0, 3600) << "gap time";
}

TEST(DateTime, StoredInstantComesBackInTheNewZone) {
    int64_t stored = 0;
    {
        // The inner scope ends the Eastern zone before Tokyo is set up; only the millisecond
        // count, which carries no zone, crosses over.
        TestTimeZone zone(TestTimeZone::UsEastern);
        stored = DateTime(2016, 11, 17, 22, 14, 0, DateTimeKind::Local).ToUnixMilliseconds();
    }
    TestTimeZone zone(TestTimeZone::Tokyo);
    const DateTime loaded = DateTime::FromUnixMilliseconds(stored).ToLocalTime();
    EXPECT_EQ(Civil(loaded), "2016-11-18 12:14:00.000") << "22:14 EST is 03:14Z, 12:14 in Tokyo";
    EXPECT_EQ(loaded.Kind(), DateTimeKind::Local);
    EXPECT_EQ(loaded.ToUnixMilliseconds(), stored) << "same instant";
}

TEST(DateTime, Formatting) {
    TestTimeZone zone(TestTimeZone::Tokyo);
    // Single-digit fields tell padded tokens from short ones: HH gives 09 and h gives 9. The 42 ms
    // must print as 042.
    const DateTime d(2016, 11, 7, 9, 5, 3, 42);
    EXPECT_EQ(d.Format("HH:mm"), "09:05") << "chat time stamp";
    EXPECT_EQ(d.Format("d/M/yy h:m:s tt"), "7/11/16 9:5:3 AM") << "short tokens";
    EXPECT_EQ(d.Format("ddd, dd MMM yyyy 'at' HH"), "Mon, 07 Nov 2016 at 09") << "names and quoted text";
    EXPECT_EQ(d.ToIso8601(), "2016-11-07T09:05:03.042") << "unspecified has no designator";
    EXPECT_EQ(d.SpecifyKind(DateTimeKind::Utc).ToIso8601(), "2016-11-07T09:05:03.042Z") << "UTC designator";
    EXPECT_EQ(d.SpecifyKind(DateTimeKind::Local).ToIso8601(), "2016-11-07T09:05:03.042+09:00") << "local offset";
}

TEST(DateTime, ParseAcceptsCommonFormsAndHonoursOffsets) {
    // Five hours off UTC, so an offset that is ignored or a local time taken for UTC shows up in
    // the result.
    TestTimeZone zone(TestTimeZone::UsEastern);
    struct Case {
        const char* text;
        const char* expectedUtc;
    };
    // Texts with a designator: the result is that instant whatever the device's zone.
    const Case utcCases[] = {
        {"2024-03-01T23:30:00Z", "2024-03-01T23:30:00.000Z"},
        {"  2024-03-01T23:30:00.1234567Z\n", "2024-03-01T23:30:00.123Z"},
        {"2024-03-01 23:30:00+02:00", "2024-03-01T21:30:00.000Z"},
        {"2024-03-01T23:30-0130", "2024-03-02T01:00:00.000Z"},
        {"2024-03-01T23:30:00,5+05", "2024-03-01T18:30:00.500Z"},
        {"Fri, 01 Mar 2024 23:30:00 GMT", "2024-03-01T23:30:00.000Z"},
        {"01 Mar 2024 23:30:00 +0100", "2024-03-01T22:30:00.000Z"},
        {"Friday, 01-Mar-24 23:30:00 GMT", "2024-03-01T23:30:00.000Z"},
        {"Fri Mar  1 23:30:00 2024", "2024-03-01T23:30:00.000Z"},
        {"2024-03-01T23:59:59.9999Z", "2024-03-02T00:00:00.000Z"},
    };
    // An offset is subtracted to reach UTC: 23:30-0130 becomes 01:00 the next day. Fractions round
    // to the millisecond, so .1234567 gives .123 but .9999 carries into the next day. The text
    // 'Fri Mar  1 23:30:00 2024' names no zone and is still read as UTC.
    for (const Case& c : utcCases) {
        std::string error;
        const auto parsed = DateTime::Parse(c.text, &error);
        ASSERT_TRUE(parsed.has_value()) << c.text << ": " << error;
        EXPECT_EQ(parsed->ToUniversalTime().ToIso8601(), c.expectedUtc) << c.text;
    }
    // Texts without one are device-local (EST, UTC-5, in March).
    const Case localCases[] = {
        {"2024-03-01T23:30:00", "2024-03-02T04:30:00.000Z"},
        {"2024-03-01", "2024-03-01T05:00:00.000Z"},
        {"03/01/2024 23:30:00", "2024-03-02T04:30:00.000Z"},
        {"3/1/2024 11:30 PM", "2024-03-02T04:30:00.000Z"},
    };
    // Slash dates are read month first, and a bare date means local midnight, which is 05:00Z
    // here.
    for (const Case& c : localCases) {
        const auto parsed = DateTime::Parse(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->Kind(), DateTimeKind::Local) << c.text;
        EXPECT_EQ(parsed->ToUniversalTime().ToIso8601(), c.expectedUtc) << c.text;
    }
}

TEST(DateTime, ParseRejectsWhatIsNotADate) {
    // A date inside other text is not picked out, as the JSON case shows, and text after a
    // complete date spoils it. Impossible parts are refused, not carried over: 30 February does
    // not become 1 March.
    const char* bad[] = {"",
                         "   ",
                         "hello",
                         "<html><body>503 Service Unavailable</body></html>",
                         "{\"datetime\":\"2024-03-01T23:30:00Z\"}",
                         "2024-02-30T00:00:00Z",
                         "2024-13-01",
                         "2024-03-01T25:00:00",
                         "2024-03-01T23:30:00Zjunk",
                         "2024-03-01T23:30:00+25:00",
                         "Fri, 01 Foo 2024 23:30:00 GMT",
                         "13/45/2024",
                         "0000-01-01"};
    for (const char* text : bad) {
        // Fresh for each text, so a message left from the one before cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(DateTime::Parse(text, &error).has_value()) << "'" << text << "' must not parse";
        EXPECT_NE(error.find("was not recognized as a valid DateTime"), std::string::npos)
            << "a message for '" << text << "'";
    }
}
