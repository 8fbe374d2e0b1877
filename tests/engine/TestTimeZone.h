// Sets the process time zone (TZ) for the life of a test and puts the previous one back.
// Use POSIX zone strings ("CET-1CEST,M3.5.0,M10.5.0/3") so the tests need no time-zone database.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testing_support {

class TestTimeZone {
public:
    explicit TestTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TestTimeZone() {
        if (previous)
            setenv("TZ", previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TestTimeZone(const TestTimeZone&) = delete;
    TestTimeZone& operator=(const TestTimeZone&) = delete;

    // Central Europe: UTC+1, daylight time UTC+2 from the last Sunday of March 02:00 to the last Sunday of
    // October 03:00 local.
    static constexpr const char* CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
    // US Eastern: UTC-5, daylight UTC-4 from the second Sunday of March to the first Sunday of November.
    static constexpr const char* UsEastern = "EST5EDT,M3.2.0,M11.1.0";
    static constexpr const char* Tokyo = "JST-9";

private:
    std::optional<std::string> previous;
};

}  // namespace testing_support
