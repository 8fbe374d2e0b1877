// Where a run gets its internet time (--internet-time) and its device zone (--time-zone).
//
//   real       the configured public time services (config/time_servers.json) over the network
//   offline    every request fails, as without a connection
//   simulated  an internet clock that starts at an instant and advances with the frame loop's real
//              (unscaled) time; headless runs and tests use it by default, starting now
//
// The simulated clock answers like a time service: a GET yields the current instant as ISO 8601 UTC,
// delivered through the main-thread queue on the next frame. It can be switched offline and back.
#pragma once

#include "engine/DateTime.h"
#include "platform/web/WebRequests.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace app {

struct InternetTimeSetting {
    enum class Kind { Default, Real, Offline, Simulated };
    Kind kind = Kind::Default;
    // Simulated: the instant the clock starts at (MinValue: the device clock's now).
    engine::DateTime start;
};

// "offline", "real" or an ISO 8601 instant with a designator or offset ("2026-03-29T00:30:00+01:00");
// an instant without one is device-local time. Nothing, with `error` set, for anything else.
std::optional<InternetTimeSetting> ParseInternetTime(const std::string& text, std::string* error);

// True when the process can use `zone` as its time zone: a zone of the system's time-zone database
// ("Europe/Paris") or a POSIX rule ("CET-1CEST,M3.5.0,M10.5.0/3").
bool IsKnownTimeZone(const std::string& zone);
// Makes `zone` the device zone of this process (TZ).
void UseTimeZone(const std::string& zone);

class SimulatedInternetClock final : public platform::IWebRequests,
                                     public std::enable_shared_from_this<SimulatedInternetClock> {
public:
    // `realSeconds` reads the frame loop's unscaled seconds; `post` hands answers to the main thread.
    SimulatedInternetClock(engine::DateTime startUtc, std::function<double()> realSeconds,
                           platform::MainThreadPoster post);

    void Get(const std::string& url, platform::WebCallback done) override;

    // The clock's instant now (Utc).
    engine::DateTime Now() const;
    // Moves the clock by `seconds` (a test's shortcut through a long wait without stepping frames).
    void Advance(double seconds) { offset += seconds; }

    // While set, every request fails as without a connection.
    bool offline = false;
    int requests = 0;

private:
    engine::DateTime startUtc;
    std::function<double()> realSeconds;
    platform::MainThreadPoster post;
    double origin = 0.0;
    double offset = 0.0;
};

}  // namespace app
