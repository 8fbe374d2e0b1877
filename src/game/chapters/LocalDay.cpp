// Local days as instants (see LocalDay.h).
//
// The search: every zone's offset lies between UTC-12 and UTC+14, so the local day that begins at civil
// midnight M begins at some instant within M-15h .. M+15h read as UTC. The local clock is scanned over
// that window in quarter hours (offsets and transitions fall on quarter hours), then in minutes, then in
// seconds, for the first instant whose local civil value is M or later. A zone that skips midnight
// yields the instant its clocks jump past it.
#include "game/chapters/LocalDay.h"

namespace game {

using engine::DateTime;
using engine::DateTimeKind;

namespace {

constexpr int64_t kSecond = DateTime::MillisecondsPerSecond;
constexpr int64_t kMinute = DateTime::MillisecondsPerMinute;
constexpr int64_t kHour = DateTime::MillisecondsPerHour;

// The local civil value (as ticks) at a UTC instant given in ticks.
int64_t LocalTicksAt(int64_t utcTicks) {
    return DateTime::FromTicks(utcTicks, DateTimeKind::Utc).ToLocalTime().Ticks();
}

// The first t in (from, to] on a grid of `step` from `from` whose local value reaches `target`; `to`
// when none before it does. `from` itself must be before the target.
int64_t FirstReaching(int64_t from, int64_t to, int64_t step, int64_t target) {
    for (int64_t t = from + step; t < to; t += step)
        if (LocalTicksAt(t) >= target) return t;
    return to;
}

}  // namespace

DateTime FirstInstantOfLocalDate(const DateTime& localDate) {
    const int64_t midnight = localDate.Date().Ticks();
    int64_t low = midnight - 15 * kHour;
    const int64_t high = midnight + 15 * kHour;
    if (low < 0) low = 0;
    int64_t t = FirstReaching(low, high, 15 * kMinute, midnight);
    t = FirstReaching(t - 15 * kMinute, t, kMinute, midnight);
    t = FirstReaching(t - kMinute, t, kSecond, midnight);
    return DateTime::FromTicks(t, DateTimeKind::Utc);
}

namespace {
DateTime AsLocal(const DateTime& instant) {
    return instant.Kind() == DateTimeKind::Unspecified ? instant.SpecifyKind(DateTimeKind::Local) : instant.ToLocalTime();
}
}  // namespace

DateTime FirstInstantOfNextLocalDay(const DateTime& instant) {
    const DateTime local = AsLocal(instant);
    return FirstInstantOfLocalDate(local.Date().AddDays(1).SpecifyKind(DateTimeKind::Local));
}

DateTime FirstInstantOfLocalDay(const DateTime& instant) {
    return FirstInstantOfLocalDate(AsLocal(instant).Date().SpecifyKind(DateTimeKind::Local));
}

}  // namespace game
