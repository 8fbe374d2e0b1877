// Local days as instants: where a device-local calendar day begins, found with the time-zone rules in
// force on that date (DST included) rather than by subtracting wall-clock values.
//
// A day does not always begin at 00:00 (zones such as America/Santiago move their clocks at midnight,
// so that day starts at 01:00) and is not always 24 hours long (23, 23.5, 24.5 or 25 hours on DST
// change days). Chapter waits end at the first instant of the local day after the one a chapter
// began on, so these helpers work on UTC instants throughout.
#pragma once

#include "engine/DateTime.h"

namespace game {

// The first instant (a Utc value) whose device-local date is `localDate`'s calendar date or later.
// Only the civil date of `localDate` is read (its time and kind are ignored).
engine::DateTime FirstInstantOfLocalDate(const engine::DateTime& localDate);

// The first instant (Utc) of the device-local day that follows the local day of `instant` (a Utc or
// Local value; Unspecified counts as local).
engine::DateTime FirstInstantOfNextLocalDay(const engine::DateTime& instant);

// The first instant (Utc) of the device-local day of `instant`.
engine::DateTime FirstInstantOfLocalDay(const engine::DateTime& instant);

}  // namespace game
