// DateTime: civil arithmetic (days from civil and back), time-zone conversion through the C library,
// formatting, and the general reader.
//
// Sections: civil helpers; construction and fields; arithmetic; time zones; formatting; reading.
#include "engine/DateTime.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace engine {

// ---- civil helpers -------------------------------------------------------------------------------------

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
    // January and February count as months of the previous year, so the leap day falls at the end
    // of the counting year and cannot shift the months after it.
    y -= m <= 2;
    // An era is 400 years, after which the calendar repeats. Integer division truncates toward
    // zero, so a negative year is lowered by 399 first to get the floor: y = -1 gives era -1, not
    // 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day within the year that starts on 1 March. The 153/5 expression adds up the month lengths:
    // March gives 0, April 31, May 61.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in an era, and 719468 the days from 0000-03-01 to 1970-01-01.
    // For 0001-01-01 the era part is 0 and doe is 306, giving -719162.
    return era * 146097 + doe - 719468;
}

struct Civil {
    int year, month, day;
};

// Inverse of DaysFromCivil, undoing its steps in reverse. Day 0 becomes 719468, which is era 4 and
// day 135080 of it, year 369 of that era and day 306 from March; that is month index 10, hence
// January 1, and the year goes up from 1969 to 1970.
constexpr Civil CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out the leap days, so that dividing by 365 cannot run into the next
    // year on the last day of a leap year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year that DaysFromCivil took them from.
    return {static_cast<int>(y + (m <= 2)), m, d};
}

constexpr int64_t FirstDay = DaysFromCivil(1, 1, 1);  // 0001-01-01 in days since 1970
// The last millisecond before 10000-01-01. Together with 0 it bounds every stored tick value.
constexpr int64_t MaxTicks = (DaysFromCivil(10000, 1, 1) - FirstDay) * DateTime::MillisecondsPerDay - 1;
// Ticks count from 0001-01-01 and Unix time from 1970-01-01; this is the distance between the two
// in milliseconds.
constexpr int64_t UnixEpochTicks = -FirstDay * DateTime::MillisecondsPerDay;

// Rounds toward minus infinity, where plain division rounds toward zero: -1 by 1000 gives -1
// instead of 0. Times before 1970 depend on this. The divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int64_t ClampTicks(int64_t t) {
    return std::clamp<int64_t>(t, 0, MaxTicks);
}

// Adds a double amount of milliseconds, rounded, saturating at the representable range.
int64_t AddRounded(int64_t ticks, double milliseconds) {
    // NaN fails both range checks below and would reach llround, so it leaves the value unchanged
    // instead.
    if (std::isnan(milliseconds)) return ticks;
    // The double sum only serves to test the range, infinities included. Tick values stay far
    // below 2^53, so converting them to double loses nothing.
    const double target = static_cast<double>(ticks) + std::round(milliseconds);
    if (target <= 0) return 0;
    if (target >= static_cast<double>(MaxTicks)) return MaxTicks;
    // Within range, the sum is made in integers. Halves round away from zero: 0.5 adds 1 and -0.5
    // takes away 1.
    return ticks + static_cast<int64_t>(std::llround(milliseconds));
}

bool FieldsValid(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    // Year and month are tested before the day because the day's upper limit comes from them.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DateTime::DaysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
           second >= 0 && second < 60 && millisecond >= 0 && millisecond < 1000;
}

// Expects fields that are already valid and checks nothing. The 64-bit constants widen each
// product, so no int multiplication can overflow.
int64_t TicksOf(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    return (DaysFromCivil(year, month, day) - FirstDay) * DateTime::MillisecondsPerDay +
           hour * DateTime::MillisecondsPerHour + minute * DateTime::MillisecondsPerMinute +
           second * DateTime::MillisecondsPerSecond + millisecond;
}

}  // namespace

// ---- construction and fields ---------------------------------------------------------------------------

bool DateTime::IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::DaysInMonth(int year, int month) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Zero days for a month that does not exist, which also keeps the table index in bounds.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind_)
    : kind(kind_) {
    assert(FieldsValid(year, month, day, hour, minute, second, millisecond) && "DateTime field out of range");
    // With asserts compiled out, these clamps are what keeps the value valid. Year and month must
    // come before the day: DaysInMonth would return 0 for a bad month, and std::clamp needs its
    // upper bound not to be below the lower one. April 31 becomes April 30.
    year = std::clamp(year, 1, 9999);
    month = std::clamp(month, 1, 12);
    day = std::clamp(day, 1, DaysInMonth(year, month));
    ticks = TicksOf(year, month, day, std::clamp(hour, 0, 23), std::clamp(minute, 0, 59), std::clamp(second, 0, 59),
                    std::clamp(millisecond, 0, 999));
}

std::optional<DateTime> DateTime::TryCreate(int year, int month, int day, int hour, int minute, int second,
                                            int millisecond, DateTimeKind kind) {
    // Checking first means the constructor's assert cannot fire for values that come from outside.
    if (!FieldsValid(year, month, day, hour, minute, second, millisecond)) return std::nullopt;
    return DateTime(year, month, day, hour, minute, second, millisecond, kind);
}

DateTime DateTime::MaxValue() {
    return FromTicks(MaxTicks);
}

// Nearly every result is built here, so this clamp keeps ticks within 0..MaxTicks. The field
// getters need that, because / and % would give negative fields for negative ticks. The new object
// starts with daylightHint -1, which is how arithmetic and SpecifyKind drop the hint.
DateTime DateTime::FromTicks(int64_t t, DateTimeKind k) {
    DateTime d;
    d.ticks = ClampTicks(t);
    d.kind = k;
    return d;
}

DateTime DateTime::Now() {
    // Going through UTC sets daylightHint, so the result converts back to the same instant even in
    // a repeated hour.
    return UtcNow().ToLocalTime();
}

DateTime DateTime::UtcNow() {
    using namespace std::chrono;
    return FromUnixMilliseconds(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

DateTime DateTime::FromUnixMilliseconds(int64_t milliseconds) {
    // Saturate before adding so huge inputs cannot overflow.
    const int64_t lo = -UnixEpochTicks, hi = MaxTicks - UnixEpochTicks;
    return FromTicks(std::clamp(milliseconds, lo, hi) + UnixEpochTicks, DateTimeKind::Utc);
}

int64_t DateTime::ToUnixMilliseconds() const {
    // Negative for instants before 1970.
    return ToUniversalTime().ticks - UnixEpochTicks;
}

int DateTime::Year() const {
    // Ticks count days from 0001-01-01 while CivilFromDays counts from 1970-01-01; adding FirstDay
    // moves from one to the other.
    return CivilFromDays(ticks / MillisecondsPerDay + FirstDay).year;
}
int DateTime::Month() const {
    return CivilFromDays(ticks / MillisecondsPerDay + FirstDay).month;
}
int DateTime::Day() const {
    return CivilFromDays(ticks / MillisecondsPerDay + FirstDay).day;
}
int DateTime::Hour() const {
    // The remainder drops the larger units and the division drops the smaller ones. At 22:14 the
    // remainder is 80040000 ms, and dividing by 3600000 gives 22.
    return static_cast<int>(ticks % MillisecondsPerDay / MillisecondsPerHour);
}
int DateTime::Minute() const {
    return static_cast<int>(ticks % MillisecondsPerHour / MillisecondsPerMinute);
}
int DateTime::Second() const {
    return static_cast<int>(ticks % MillisecondsPerMinute / MillisecondsPerSecond);
}
int DateTime::Millisecond() const {
    return static_cast<int>(ticks % MillisecondsPerSecond);
}
// 0001-01-01 was a Monday.
int DateTime::DayOfWeek() const {
    // Day 0 gives 1, Monday. 1970-01-01 is day 719162, and 719163 % 7 is 4, Thursday.
    return static_cast<int>((ticks / MillisecondsPerDay + 1) % 7);
}
int DateTime::DayOfYear() const {
    const int64_t days = ticks / MillisecondsPerDay + FirstDay;
    // Distance from 1 January of the same year, plus one: 2024-03-01 is 31 + 29 + 1 = 61.
    return static_cast<int>(days - DaysFromCivil(CivilFromDays(days).year, 1, 1) + 1);
}

DateTime DateTime::Date() const {
    return FromTicks(ticks - ticks % MillisecondsPerDay, kind);
}

// ---- arithmetic ----------------------------------------------------------------------------------------

DateTime DateTime::AddDays(double days) const {
    // Moves the civil value and asks no time-zone rules: a day is 24 hours on the clock even when
    // a Local value crosses a DST change. The other Add methods work the same way.
    return FromTicks(AddRounded(ticks, days * static_cast<double>(MillisecondsPerDay)), kind);
}
DateTime DateTime::AddHours(double hours) const {
    return FromTicks(AddRounded(ticks, hours * static_cast<double>(MillisecondsPerHour)), kind);
}
DateTime DateTime::AddMinutes(double minutes) const {
    return FromTicks(AddRounded(ticks, minutes * static_cast<double>(MillisecondsPerMinute)), kind);
}
DateTime DateTime::AddSeconds(double seconds) const {
    return FromTicks(AddRounded(ticks, seconds * static_cast<double>(MillisecondsPerSecond)), kind);
}
DateTime DateTime::AddMilliseconds(double milliseconds) const {
    return FromTicks(AddRounded(ticks, milliseconds), kind);
}

DateTime DateTime::AddMonths(int months) const {
    const Civil c = CivilFromDays(ticks / MillisecondsPerDay + FirstDay);
    // Months are counted in one number from year 0, in 64 bits so that no int argument can
    // overflow it. 2024-01 plus 1 is 24289, which splits into year 2024 and month 2.
    const int64_t index = static_cast<int64_t>(c.year) * 12 + (c.month - 1) + months;
    // Index 12 is January of year 1, so anything lower lies before MinValue.
    if (index < 12) return FromTicks(0, kind);
    if (index >= 10000 * 12) return FromTicks(MaxTicks, kind);
    const int year = static_cast<int>(index / 12), month = static_cast<int>(index % 12) + 1;
    // Clips the day to the new month: January 31 plus one month is February 29 in 2024 and
    // February 28 in 2023.
    const int day = std::min(c.day, DaysInMonth(year, month));
    // Only the date is rebuilt; the time of day is carried over unchanged.
    return FromTicks(TicksOf(year, month, day, 0, 0, 0, 0) + ticks % MillisecondsPerDay, kind);
}

DateTime DateTime::AddYears(int years) const {
    // Larger steps leave the range from any starting year. Returning here also keeps years * 12
    // from overflowing an int.
    if (years > 10000 || years < -10000) return FromTicks(years > 0 ? MaxTicks : 0, kind);
    return AddMonths(years * 12);
}

// Starts from midnight of the same day and adds clamped fields, so the result cannot spill into
// the next day. The single-field methods below pass the other three fields through unchanged.
DateTime DateTime::WithTime(int hour, int minute, int second, int millisecond) const {
    return FromTicks(Date().ticks + std::clamp(hour, 0, 23) * MillisecondsPerHour +
                         std::clamp(minute, 0, 59) * MillisecondsPerMinute +
                         std::clamp(second, 0, 59) * MillisecondsPerSecond + std::clamp(millisecond, 0, 999),
                     kind);
}
DateTime DateTime::WithHour(int hour) const {
    return WithTime(hour, Minute(), Second(), Millisecond());
}
DateTime DateTime::WithMinute(int minute) const {
    return WithTime(Hour(), minute, Second(), Millisecond());
}
DateTime DateTime::WithSecond(int second) const {
    return WithTime(Hour(), Minute(), second, Millisecond());
}
DateTime DateTime::WithMillisecond(int millisecond) const {
    return WithTime(Hour(), Minute(), Second(), millisecond);
}

double DateTime::SecondsSince(const DateTime& earlier) const {
    // Subtracting as integers first keeps the difference exact; only the division is done in
    // floating point.
    return static_cast<double>(ticks - earlier.ticks) / static_cast<double>(MillisecondsPerSecond);
}

// ---- time zones ----------------------------------------------------------------------------------------

namespace {

// The zone's offset (seconds east of UTC) and DST flag at a UTC instant given in ticks.
bool LocalOffsetAt(int64_t utcTicks, long* offset, int* isDst) {
    const int64_t unixMs = utcTicks - UnixEpochTicks;
    // The second must be floored for instants before 1970: -1 ms belongs to second -1, not to
    // second 0.
    const time_t seconds = static_cast<time_t>(FloorDiv(unixMs, 1000));
    std::tm tm{};
    tzset();  // pick up a changed TZ (localtime_r need not re-read it)
    if (localtime_r(&seconds, &tm) == nullptr) return false;
    *offset = tm.tm_gmtoff;
    *isDst = tm.tm_isdst;
    return true;
}

}  // namespace

DateTime DateTime::ToLocalTime() const {
    // An early return, so the value keeps its daylightHint. Unspecified goes on and is read as
    // UTC.
    if (kind == DateTimeKind::Local) return *this;
    long offset = 0;
    int isDst = 0;
    // If the C library cannot convert the instant, the civil value stays as it is and only the
    // kind changes.
    if (!LocalOffsetAt(ticks, &offset, &isDst)) return SpecifyKind(DateTimeKind::Local);
    DateTime result = FromTicks(ticks + static_cast<int64_t>(offset) * MillisecondsPerSecond, DateTimeKind::Local);
    // Has to be set after FromTicks, which returns a value with the hint unknown. A negative flag
    // from the library is stored as 0.
    result.daylightHint = static_cast<int8_t>(isDst > 0 ? 1 : 0);
    return result;
}

DateTime DateTime::ToUniversalTime() const {
    if (kind == DateTimeKind::Utc) return *this;
    const Civil c = CivilFromDays(ticks / MillisecondsPerDay + FirstDay);
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0.
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = Hour();
    tm.tm_min = Minute();
    tm.tm_sec = Second();
    // In a repeated hour this chooses the pass. Where clocks go back from +02:00 to +01:00, 02:30
    // with hint 1 is 00:30 UTC and with hint 0 is 01:30 UTC. With -1, mktime decides by itself.
    tm.tm_isdst = daylightHint;
    tzset();
    // -1 is also the proper result for 1969-12-31 23:59:59 UTC, so only errno tells that from a
    // failure. A value left over from an earlier call would make the valid time look failed.
    errno = 0;
    const time_t seconds = mktime(&tm);
    if (seconds == static_cast<time_t>(-1) && errno != 0) {
        // The C library could not place this time: fall back to the offset of the same civil value read as UTC.
        long offset = 0;
        int isDst = 0;
        if (!LocalOffsetAt(ticks, &offset, &isDst)) offset = 0;
        return FromTicks(ticks - static_cast<int64_t>(offset) * MillisecondsPerSecond, DateTimeKind::Utc);
    }
    // mktime works in whole seconds, so the milliseconds are added back here before moving to the
    // 0001 origin.
    return FromTicks(static_cast<int64_t>(seconds) * MillisecondsPerSecond + Millisecond() + UnixEpochTicks,
                     DateTimeKind::Utc);
}

// The offset is looked up by UTC instant, so a Local or Unspecified value is converted first.
// Returns 0 when the lookup fails.
int DateTime::UtcOffsetSeconds() const {
    const DateTime utc = ToUniversalTime();
    long offset = 0;
    int isDst = 0;
    if (!LocalOffsetAt(utc.ticks, &offset, &isDst)) return 0;
    return static_cast<int>(offset);
}

// ---- formatting ----------------------------------------------------------------------------------------

namespace {

// Index is month - 1. Both Format and MonthFromName use this table, so a change here also changes
// which texts Parse accepts.
constexpr const char* MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday comes first to match the numbering of DayOfWeek; LongDayNames must keep the same order.
constexpr const char* DayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

// Walks the pattern from left to right, taking a quoted section, an escaped character or a run of
// one repeated letter at each step. The length of the run selects the form, so "d" and "ddd" are
// different tokens.
std::string DateTime::Format(std::string_view pattern) const {
    std::string out;
    out.reserve(pattern.size() + 8);
    const Civil c = CivilFromDays(ticks / MillisecondsPerDay + FirstDay);
    size_t i = 0;
    while (i < pattern.size()) {
        const char ch = pattern[i];
        if (ch == '\'') {
            const size_t end = pattern.find('\'', i + 1);
            // Without a closing quote, the rest of the pattern is copied as text.
            const size_t stop = end == std::string_view::npos ? pattern.size() : end;
            out.append(pattern.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        // A backslash copies the next character literally. One at the very end has nothing to
        // escape and is copied itself by the default case.
        if (ch == '\\' && i + 1 < pattern.size()) {
            out.push_back(pattern[i + 1]);
            i += 2;
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == ch) ++run;
        const int n = static_cast<int>(run);
        switch (ch) {
            case 'y':
                // Exactly two letters give the last two digits, 2007 as "07". Otherwise the run
                // length is the minimum width, and the year is never cut.
                if (n == 2)
                    out += fmt::format("{:02}", c.year % 100);
                else
                    out += fmt::format("{:0{}}", c.year, std::max(n, 1));
                break;
            case 'M':
                // Three or more letters give the short English name, whatever the system locale.
                if (n >= 3)
                    out += MonthNames[c.month - 1];
                else
                    out += fmt::format("{:0{}}", c.month, n);
                break;
            case 'd':
                // Three letters give "Fri", four or more "Friday", and fewer the day number padded
                // to that width.
                if (n == 3)
                    out += DayNames[DayOfWeek()];
                else if (n >= 4)
                    out += LongDayNames[DayOfWeek()];
                else
                    out += fmt::format("{:0{}}", c.day, n);
                break;
            case 'H':
                out += fmt::format("{:0{}}", Hour(), std::min(n, 2));
                break;
            case 'h':
                // Maps 0..23 to 12, 1..11, 12, 1..11: hour 0 gives 11 % 12 + 1 = 12, and hour 13
                // gives 24 % 12 + 1 = 1.
                out += fmt::format("{:0{}}", (Hour() + 11) % 12 + 1, std::min(n, 2));
                break;
            case 'm':
                out += fmt::format("{:0{}}", Minute(), std::min(n, 2));
                break;
            case 's':
                out += fmt::format("{:0{}}", Second(), std::min(n, 2));
                break;
            case 'f': {
                // Padded to three digits first, then cut to the run length, so shorter forms
                // truncate rather than round: 987 ms with "f" gives "9", and 7 ms gives "0".
                const std::string ms = fmt::format("{:03}", Millisecond());
                out += ms.substr(0, std::min<size_t>(run, 3));
                break;
            }
            case 't':
                out += Hour() < 12 ? (n == 1 ? "A" : "AM") : (n == 1 ? "P" : "PM");
                break;
            // Separators and letters that are not tokens are copied with their full run.
            default:
                out.append(run, ch);
                break;
        }
        i += run;
    }
    return out;
}

std::string DateTime::ToIso8601() const {
    std::string text = Format("yyyy-MM-dd'T'HH:mm:ss.fff");
    if (kind == DateTimeKind::Utc) {
        text += 'Z';
    } else if (kind == DateTimeKind::Local) {
        // The offset valid at this value's own instant, so summer and winter dates can print
        // different ones.
        const int offset = UtcOffsetSeconds();
        // The sign is taken off before splitting, or both parts could come out negative: -12600
        // seconds becomes 210 minutes and prints "-03:30".
        const int a = std::abs(offset) / 60;
        text += fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', a / 60, a % 60);
    }
    return text;
}

// ---- reading -------------------------------------------------------------------------------------------

namespace {

// A cursor over the text with the small steps every form needs.
struct Reader {
    // Only a view: the text must outlive the reader and the words taken from it.
    std::string_view s;
    size_t i = 0;

    bool AtEnd() const { return i >= s.size(); }
    // Returns '\0' at the end, so callers can compare a character without checking the bounds
    // first.
    char Peek() const { return AtEnd() ? '\0' : s[i]; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++i;
        return true;
    }
    // Tells whether at least one blank was skipped; forms that need a separator test the result,
    // others ignore it.
    bool TakeSpaces() {
        const size_t start = i;
        while (!AtEnd() && (s[i] == ' ' || s[i] == '\t')) ++i;
        return i > start;
    }
    // Exactly `min`..`max` digits.
    bool Digits(int min, int max, int* value, int* count = nullptr) {
        // The callers ask for at most 4 digits, so the int cannot overflow. Digits beyond `max`
        // stay unread for the next step.
        int v = 0, n = 0;
        while (n < max && !AtEnd() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        // On failure the digits stay consumed and the outputs untouched. Callers therefore give up
        // on the whole form instead of trying another step.
        if (n < min) return false;
        *value = v;
        if (count) *count = n;
        return true;
    }
    // May be empty, in which case the cursor has not moved.
    std::string_view Word() {
        const size_t start = i;
        while (!AtEnd() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
        return s.substr(start, i - start);
    }
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Must come first: the loop indexes `b` by the length of `a`.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Returns 1..12 for a short or full English name in any letter case, and 0 for anything else, the
// empty word included.
int MonthFromName(std::string_view name) {
    static constexpr const char* longNames[12] = {"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
    for (int m = 0; m < 12; ++m)
        if (EqualsNoCase(name, MonthNames[m]) || EqualsNoCase(name, longNames[m])) return m + 1;
    return 0;
}

// Only recognizes the word. The forms that use it do not compare the day name with the date.
bool IsDayName(std::string_view name) {
    for (int d = 0; d < 7; ++d)
        if (EqualsNoCase(name, DayNames[d]) || EqualsNoCase(name, LongDayNames[d])) return true;
    return false;
}

// What a form read: civil fields and, when the text had one, the offset from UTC in minutes.
struct Parsed {
    // The defaults stand for parts the text leaves out, so a date alone means midnight.
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // Kept apart from the seconds because 59.9996 rounds to 1000 ms; Parse adds it to the ticks,
    // where it carries over into the next second.
    int64_t fractionMs = 0;  // rounded, may be 1000
    // Empty means that the text named no zone, which is different from an offset of 0; Parse picks
    // the kind by it.
    std::optional<int> offsetMinutes;
};

// [.,]digits -> milliseconds, rounded.
bool Fraction(Reader& r, Parsed& p) {
    // A missing fraction is fine and leaves 0 ms.
    if (!(r.Peek() == '.' || r.Peek() == ',')) return true;
    ++r.i;
    // The first digit is worth 100 ms and each further one a tenth of the one before: ".5" is 500,
    // and ".1234" is 123.4, rounded to 123.
    double scale = 100, ms = 0;
    int digits = 0;
    while (!r.AtEnd() && std::isdigit(static_cast<unsigned char>(r.Peek()))) {
        ms += (r.Peek() - '0') * scale;
        scale /= 10;
        ++r.i;
        ++digits;
    }
    // A separator with no digit after it is an error.
    if (digits == 0) return false;
    p.fractionMs = std::llround(ms);
    return true;
}

// hh:mm[:ss[.fff]]
bool TimeOfDay(Reader& r, Parsed& p, bool secondsRequired) {
    if (!r.Digits(1, 2, &p.hour) || !r.Take(':') || !r.Digits(2, 2, &p.minute)) return false;
    // Once the second colon is there, seconds must follow: "23:30" passes and "23:30:" does not.
    if (r.Take(':')) {
        if (!r.Digits(2, 2, &p.second)) return false;
        return Fraction(r, p);
    }
    return !secondsRequired;
}

// Z | +hh[:mm] | +hhmm | -...
bool NumericOrZuluOffset(Reader& r, Parsed& p) {
    if (r.Peek() == 'Z' || r.Peek() == 'z') {
        ++r.i;
        p.offsetMinutes = 0;
        return true;
    }
    // No offset at all counts as success and leaves offsetMinutes empty.
    if (r.Peek() != '+' && r.Peek() != '-') return true;
    const int sign = r.Peek() == '-' ? -1 : 1;
    ++r.i;
    int hh = 0, mm = 0, n = 0;
    if (!r.Digits(2, 4, &hh, &n)) return false;
    // Four digits were read as one number: "+0130" gives 130, split into 1 hour and 30 minutes.
    // Three digits are rejected below.
    if (n == 4) {
        mm = hh % 100;
        hh /= 100;
    } else if (n == 2 && r.Take(':')) {
        if (!r.Digits(2, 2, &mm)) return false;
    } else if (n != 2) {
        return false;
    }
    if (hh > 23 || mm > 59) return false;
    // The sign applies to hours and minutes together: "-03:30" is -210.
    p.offsetMinutes = sign * (hh * 60 + mm);
    return true;
}

// Checks the shape only; month 13 passes here and is rejected later by TryCreate.
bool Iso8601(std::string_view text, Parsed& p) {
    Reader r{text};
    if (!r.Digits(4, 4, &p.year) || !r.Take('-') || !r.Digits(2, 2, &p.month) || !r.Take('-') ||
        !r.Digits(2, 2, &p.day))
        return false;
    if (r.AtEnd()) return true;
    if (r.Peek() == 'T' || r.Peek() == 't' || r.Peek() == ' ') {
        ++r.i;
        if (!TimeOfDay(r, p, false)) return false;
        // Allows a blank before the designator, as in "23:30:00 +01:00".
        r.TakeSpaces();
    }
    if (!NumericOrZuluOffset(r, p)) return false;
    return r.AtEnd();
}

// GMT, UTC, UT, Z or a numeric offset; nothing at all is allowed only when `optional`.
bool ZoneWord(Reader& r, Parsed& p, bool optional) {
    r.TakeSpaces();
    if (r.AtEnd()) return optional;
    if (r.Peek() == '+' || r.Peek() == '-') return NumericOrZuluOffset(r, p) && p.offsetMinutes.has_value();
    const std::string_view w = r.Word();
    // Other zone names, such as "EST", are refused rather than guessed.
    if (EqualsNoCase(w, "GMT") || EqualsNoCase(w, "UTC") || EqualsNoCase(w, "UT") || EqualsNoCase(w, "Z")) {
        p.offsetMinutes = 0;
        r.TakeSpaces();
        if (r.Peek() == '+' || r.Peek() == '-') {  // "GMT+01:00"
            Parsed extra;
            if (!NumericOrZuluOffset(r, extra)) return false;
            // The numeric part replaces the 0 set above, so "GMT+01:00" ends up as 60.
            p.offsetMinutes = extra.offsetMinutes;
        }
        return true;
    }
    return false;
}

// [Day,] dd Mon yyyy hh:mm[:ss] zone  and  Day, dd-Mon-yy hh:mm:ss zone
bool Rfc1123(std::string_view text, Parsed& p) {
    Reader r{text};
    const size_t start = r.i;
    const std::string_view first = r.Word();
    if (!first.empty()) {
        if (!IsDayName(first)) return false;
        r.Take(',');
        r.TakeSpaces();
    } else {
        r.i = start;
    }
    if (!r.Digits(1, 2, &p.day)) return false;
    // The character after the day decides the form, and the same separator is then required after
    // the month: "01-Mar-24" or "01 Mar 2024", but no mixture.
    const bool dashed = r.Take('-');
    if (!dashed && !r.TakeSpaces()) return false;
    p.month = MonthFromName(r.Word());
    if (p.month == 0) return false;
    if (dashed ? !r.Take('-') : !r.TakeSpaces()) return false;
    int yearDigits = 0;
    if (!r.Digits(2, 4, &p.year, &yearDigits) || yearDigits == 3) return false;
    // Two-digit years below 70 belong to the 2000s and the rest to the 1900s: 24 is 2024 and 94 is
    // 1994.
    if (yearDigits == 2) p.year += p.year < 70 ? 2000 : 1900;
    if (!r.TakeSpaces() || !TimeOfDay(r, p, false)) return false;
    if (!ZoneWord(r, p, true)) return false;
    r.TakeSpaces();
    return r.AtEnd();
}

// Day Mon d hh:mm:ss yyyy (always UTC: it is an HTTP date form)
bool Asctime(std::string_view text, Parsed& p) {
    Reader r{text};
    if (!IsDayName(r.Word()) || !r.TakeSpaces()) return false;
    p.month = MonthFromName(r.Word());
    // TakeSpaces accepts several blanks, which the padded day in "Mar  1" needs.
    if (p.month == 0 || !r.TakeSpaces() || !r.Digits(1, 2, &p.day) || !r.TakeSpaces()) return false;
    if (!TimeOfDay(r, p, true) || !r.TakeSpaces() || !r.Digits(4, 4, &p.year)) return false;
    p.offsetMinutes = 0;
    return r.AtEnd();
}

// M/d/yyyy [h:mm[:ss] [AM|PM]]
bool Invariant(std::string_view text, Parsed& p) {
    Reader r{text};
    if (!r.Digits(1, 2, &p.month) || !r.Take('/') || !r.Digits(1, 2, &p.day) || !r.Take('/') ||
        !r.Digits(4, 4, &p.year))
        return false;
    if (r.AtEnd()) return true;
    if (!r.TakeSpaces() || !TimeOfDay(r, p, false)) return false;
    r.TakeSpaces();
    const std::string_view ampm = r.Word();
    if (!ampm.empty()) {
        const bool pm = EqualsNoCase(ampm, "PM");
        if (!pm && !EqualsNoCase(ampm, "AM")) return false;
        // With AM or PM the hour has to be 1..12, so "13:00 PM" is refused.
        if (p.hour < 1 || p.hour > 12) return false;
        // Twelve counts as zero before the half day is added: 12 AM is 0, 12 PM is 12 and 1 PM is
        // 13.
        p.hour = p.hour % 12 + (pm ? 12 : 0);
    }
    r.TakeSpaces();
    return r.AtEnd();
}

}  // namespace

std::optional<DateTime> DateTime::Parse(std::string_view text, std::string* error) {
    // Quotes the text as given, not the trimmed one. `error` is written only on failure.
    const auto fail = [&](std::string_view why) -> std::optional<DateTime> {
        if (error) *error = fmt::format("String '{0}' was not recognized as a valid DateTime{1}", text, why);
        return std::nullopt;
    };
    std::string_view trimmed = text;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) trimmed.remove_prefix(1);
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.remove_suffix(1);
    if (trimmed.empty()) return fail(" (empty text).");

    Parsed p;
    // The forms are tried in turn until one matches. A failed form may have filled in some fields,
    // so `p` is reset before the next attempt.
    if (!(Iso8601(trimmed, p) || (p = Parsed{}, Rfc1123(trimmed, p)) || (p = Parsed{}, Asctime(trimmed, p)) ||
          (p = Parsed{}, Invariant(trimmed, p))))
        return fail(".");
    // The ranges are checked here for every form. Milliseconds are passed as 0 because a rounded
    // fraction of 1000 would be refused.
    const auto civil = TryCreate(p.year, p.month, p.day, p.hour, p.minute, p.second, 0);
    if (!civil) return fail(" (a field is out of range).");
    const int64_t civilTicks = civil->ticks + p.fractionMs;
    if (p.offsetMinutes) {
        // Local time is UTC plus offset, so the offset is subtracted: 23:30 at +01:00 is 22:30
        // UTC. FromTicks clamps results that leave the range at either end.
        return FromTicks(civilTicks - static_cast<int64_t>(*p.offsetMinutes) * MillisecondsPerMinute,
                         DateTimeKind::Utc);
    }
    return FromTicks(civilTicks, DateTimeKind::Local);
}

}  // namespace engine
