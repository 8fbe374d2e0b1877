// DateTime: the game's one date-and-time value type.
//
// A civil (proleptic Gregorian) date and time with millisecond precision, from 0001-01-01 00:00:00.000
// (MinValue, also the default value) to 9999-12-31 23:59:59.999 (MaxValue), plus a kind that says how
// to read it: Local (the device's time zone), Utc, or Unspecified.
//
// Conversions between local time and UTC go through the system's time-zone rules (the TZ environment
// variable or /etc/localtime), DST included, evaluated at the moment of conversion: a stored UTC
// instant comes back as the same instant in the device's current zone. Converting an Unspecified value
// to UTC treats it as local time; converting it to local time treats it as UTC.
//
// Arithmetic that would leave the representable range clamps to MinValue / MaxValue instead of failing.
// Comparisons and differences look at the civil value only and ignore the kind, so compare values of
// the same kind (convert first).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

class DateTime {
public:
    static constexpr int64_t MillisecondsPerSecond = 1000;
    static constexpr int64_t MillisecondsPerMinute = 60 * MillisecondsPerSecond;
    static constexpr int64_t MillisecondsPerHour = 60 * MillisecondsPerMinute;
    static constexpr int64_t MillisecondsPerDay = 24 * MillisecondsPerHour;

    // MinValue, Unspecified.
    constexpr DateTime() = default;
    // Fields out of range (month 13, day 31 of April, hour 24, ...) are a programmer error: asserted in
    // debug builds and clamped into range otherwise. Use TryCreate for values from outside.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
        : DateTime(year, month, day, hour, minute, second, 0, kind) {}

    // Nothing when a field is out of range.
    static std::optional<DateTime> TryCreate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                             int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue();

    // The device clock. Only for things that may use it (logs, session time): chapter waits use internet time.
    static DateTime Now();
    static DateTime UtcNow();

    // A UTC value from milliseconds since 1970-01-01T00:00:00Z (clamped to the representable range).
    static DateTime FromUnixMilliseconds(int64_t milliseconds);
    // This instant as milliseconds since 1970-01-01T00:00:00Z (Local and Unspecified are converted first).
    int64_t ToUnixMilliseconds() const;

    // Milliseconds since 0001-01-01 00:00:00 of the civil value, and the value from them.
    int64_t Ticks() const { return ticks; }
    static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    DateTimeKind Kind() const { return kind; }
    // The same civil value with another kind (no conversion).
    DateTime SpecifyKind(DateTimeKind newKind) const { return FromTicks(ticks, newKind); }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    // 0 = Sunday ... 6 = Saturday.
    int DayOfWeek() const;
    // 1 ... 366.
    int DayOfYear() const;

    // Midnight of the same day, same kind.
    DateTime Date() const;

    // Calendar arithmetic on the civil value; fractions are rounded to the nearest millisecond.
    DateTime AddDays(double days) const;
    DateTime AddHours(double hours) const;
    DateTime AddMinutes(double minutes) const;
    DateTime AddSeconds(double seconds) const;
    DateTime AddMilliseconds(double milliseconds) const;
    // Month and year steps keep the day, clipped to the last day of the resulting month.
    DateTime AddMonths(int months) const;
    DateTime AddYears(int years) const;

    // The same day with one time field replaced (values out of range are clamped into range).
    DateTime WithHour(int hour) const;
    DateTime WithMinute(int minute) const;
    DateTime WithSecond(int second) const;
    DateTime WithMillisecond(int millisecond) const;
    DateTime WithTime(int hour, int minute, int second, int millisecond = 0) const;

    // Time-zone conversion through the system's rules at the converted instant.
    DateTime ToLocalTime() const;
    DateTime ToUniversalTime() const;
    // The device zone's offset from UTC, in seconds, at this instant (Local/Unspecified read as local).
    int UtcOffsetSeconds() const;

    // (this - earlier) in seconds of the civil values; negative when `earlier` is later.
    double SecondsSince(const DateTime& earlier) const;

    // Formatting with a pattern of these tokens: yyyy, MM, M, dd, d, HH, H, hh, h, mm, m, ss, s, fff, tt;
    // text in single quotes and any other character are copied. "HH:mm" gives "22:14".
    std::string Format(std::string_view pattern) const;
    // ISO 8601 with milliseconds: "2016-11-17T22:14:00.000" then "Z" for Utc, the offset ("+01:00")
    // for Local, nothing for Unspecified.
    std::string ToIso8601() const;

    // A general date-time reader for text from outside (web services, tools). Accepts
    //   ISO 8601: 2024-03-01, 2024-03-01T23:30, 2024-03-01T23:30:00, with ',' or '.' fractions, 'T' or a
    //     space between date and time, and an optional designator: Z, +hh:mm, +hhmm, +hh;
    //   RFC 1123 / HTTP dates: "Fri, 01 Mar 2024 23:30:00 GMT" (also "UTC", "UT", "Z" or a numeric offset,
    //     the day name optional), the RFC 850 form "Friday, 01-Mar-24 23:30:00 GMT" and the asctime form
    //     "Fri Mar  1 23:30:00 2024";
    //   the invariant culture form "03/01/2024 23:30:00" (month first, optional seconds and AM/PM).
    // Surrounding white space is ignored. With a designator or offset the result is that instant as a
    // Utc value; without one the text is device-local time (a Local value). On failure, nothing and a
    // message in `error` (when given).
    static std::optional<DateTime> Parse(std::string_view text, std::string* error = nullptr);

    friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks == b.ticks; }
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) { return a.ticks <=> b.ticks; }

private:
    int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
    // For a Local value made by ToLocalTime: whether that instant was in daylight time (1) or not (0),
    // so that a local time in the repeated hour of a DST change converts back to the same instant.
    // -1 when unknown (any arithmetic clears it). Not part of equality.
    int8_t daylightHint = -1;
};

}  // namespace engine
