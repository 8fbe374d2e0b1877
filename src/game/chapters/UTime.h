// UTime: the current UTC time from internet time services, so chapter waits never depend on the
// device clock.
//
// Five configured services (config/time_servers.json) are asked in turn: the one at `timeServerIndex`
// answers every request until it fails, then the next one is used, wrapping after the fifth. A remote
// setting may replace the first address. The answer's whole body is read as a date and time (ISO 8601
// with or without a designator or offset, or an HTTP date; no designator = device-local time) and
// handed back in UTC. A body that is no date still counts when the response carries the standard HTTP
// Date header (RFC 9110), so any HTTPS site can serve (config/README.md lists the shipped services).
//
// Main thread only: requests run on the web layer's worker and their callbacks come back through the
// main-thread queue.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/DateTime.h"
#include "platform/web/WebRequests.h"

namespace game {

class UTime {
public:
    static constexpr int TimeServerCount = 5;
    // On success (true, "", the time in UTC); on failure (false, the reason, the minimum date).
    using TimeCallback = std::function<void(bool success, const std::string& error, engine::DateTime time)>;

    // Addresses in order, filled from the configuration when the class is first used.
    static std::array<std::string, TimeServerCount> timeServers;
    // An answer is plausible only from this instant on (no build of the game is older).
    static engine::DateTime earliestPlausible;
    // An answer more than this past the last plausible one (as it would stand now) counts only when
    // the next service agrees with it within `agreement` seconds.
    static constexpr double maxJumpSeconds = 24.0 * 3600.0;
    static constexpr double agreement = 300.0;
    // The service to ask next.
    static int timeServerIndex;

    // The address that stands first in the configuration.
    static std::string DefaultTimeServer();

    // Asks the current service; `callback` runs later on the main loop. Logs the request line.
    static void GetUtcTimeAsync(TimeCallback callback);
    // The remote setting's address (when set and not empty) goes into the first slot, then the address
    // at the current index.
    static std::string GetTimeServer();
    // Next service, wrapping to the first after the last.
    static void IncreaseTimeServerIndex();
    // One GET; `callback` runs on the main loop when it has finished.
    static void Download(const std::string& url, std::function<void(const platform::WebResponse&)> callback);

    // The runner that hosts the requests, made on first use.
    static UTime& Instance();

    // ---- wiring ----
    // Reads the five addresses from a configuration file ({"timeServers": [five texts]}). False, with an
    // error logged, when the file is missing or malformed; the addresses are then empty and every
    // request fails until a good configuration is read.
    static bool LoadTimeServers(const std::string& path);
    static void SetTimeServers(const std::array<std::string, TimeServerCount>& servers);
    // Where the remote setting "utcTimeServer" is read (the hub wires its remote settings manager's
    // `utcTimeServerToUse`); none means no remote value.
    static void SetRemoteTimeServerSource(std::function<std::string()> source);
    // The web requests to use; none means libcurl posting to the current frame loop's queue.
    static void SetWebRequests(std::shared_ptr<platform::IWebRequests> requests);
    // Plausibility of an answer: false (with `why`) before `earliestPlausible` or, without
    // `confirmed`, more than `maxJumpSeconds` past the last plausible answer. Pure; for tests.
    static bool IsPlausible(const engine::DateTime& utc, bool confirmed, std::string* why);
    // The last plausible answer and the steady time it came (seconds); none before the first.
    static void NoteSoundAnswer(const engine::DateTime& utc);
    // Back to the state of a fresh launch (index 0, configuration unread, no runner).
    static void Reset();

private:
    static void EnsureConfigured();
    std::shared_ptr<platform::IWebRequests> web;
};

}  // namespace game
