// The internet-time and time-zone flags: what they accept, and the usage error for anything else.
#include "app/CommandLine.h"
#include "app/InternetTime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

app::ParsedCommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "zodirid");
    return app::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

// Each text is tried twice: on the parser itself, for its kind, start and error, and through the
// whole command line, for the exit code.
TEST(InternetTimeFlags, ModesInstantsAndZones) {
    using Kind = app::InternetTimeSetting::Kind;
    struct Case {
        const char* text;
        bool ok;
        Kind kind;
        // Compared only for simulated time; the other rows leave it empty.
        const char* startUtc;
    };
    // The offset is taken off to get UTC: 00:30 at +02:00 is 22:30 on the day before, so the date
    // moves back as well. The refused instant has the month 13.
    const Case cases[] = {
        {"offline", true, Kind::Offline, ""},
        {"real", true, Kind::Real, ""},
        {"2026-10-25T00:30:00+02:00", true, Kind::Simulated, "2026-10-24T22:30:00.000Z"},
        {"2026-10-25T23:00:00Z", true, Kind::Simulated, "2026-10-25T23:00:00.000Z"},
        {"tomorrow", false, Kind::Default, ""},
        {"2026-13-01T00:00:00Z", false, Kind::Default, ""},
        {"", false, Kind::Default, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto parsed = app::ParseInternetTime(c.text, &error);
        // Fatal, so that below this line a missing result always belongs to a row that expects
        // one.
        ASSERT_EQ(parsed.has_value(), c.ok) << c.text << ": " << error;
        if (!parsed) {
            EXPECT_NE(error.find("--internet-time"), std::string::npos) << "the error names the flag";
            EXPECT_EQ(Parse({"--internet-time", c.text}).exitCode, 2) << c.text;
            continue;
        }
        EXPECT_EQ(parsed->kind, c.kind) << c.text;
        if (c.kind == Kind::Simulated) {
            EXPECT_EQ(parsed->start.ToIso8601(), c.startUtc) << c.text;
        }
        EXPECT_FALSE(Parse({"--internet-time", c.text}).exitCode.has_value()) << c.text;
    }
    // Besides region names, a POSIX rule is accepted: CET-1CEST is one hour ahead of UTC, with
    // summer time from the last Sunday of March to the last Sunday of October.
    for (const char* zone : {"Europe/Paris", "America/Santiago", "Pacific/Chatham", "CET-1CEST,M3.5.0,M10.5.0/3", "UTC"})
        EXPECT_FALSE(Parse({"--time-zone", zone}).exitCode.has_value()) << zone;
    // Refused are an unknown region, a relative and an absolute path, an empty text and a city
    // without its region.
    for (const char* zone : {"Mars/Olympus", "../../etc/passwd", "/etc/localtime", "", "Paris"})
        EXPECT_EQ(Parse({"--time-zone", zone}).exitCode, 2) << zone;
}

}  // namespace
