// UTime: service rotation, the request line, and reading the answer as a date.
#include "game/chapters/UTime.h"

#include <chrono>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "platform/web/PlatformWebRequests.h"

namespace game {

using engine::DateTime;
using engine::Log;

namespace {
// The last plausible answer and when it came.
std::optional<DateTime> lastSound;
// Read from the steady clock, so changing the device's date does not alter the elapsed time
// measured from the last accepted answer.
std::chrono::steady_clock::time_point lastSoundAt;
}  // namespace

std::array<std::string, UTime::TimeServerCount> UTime::timeServers;
int UTime::timeServerIndex = 0;

namespace {

// True once a load or SetTimeServers has been tried, whether or not it gave usable addresses.
bool configured = false;
// The first address as configured, kept apart because GetTimeServer may overwrite slot 0 with the
// remote value.
std::string configuredFirst;
std::function<std::string()> remoteTimeServerSource;
std::shared_ptr<platform::IWebRequests> injectedWeb;
std::unique_ptr<UTime> runner;

}  // namespace

bool UTime::LoadTimeServers(const std::string& path) {
    // Set before the read, so a missing or malformed file is tried once and not again on every
    // request.
    configured = true;
    std::string error;
    const auto text = engine::Files::ReadAllText(path, &error);
    std::array<std::string, TimeServerCount> servers;
    if (!text) {
        Log::Error("Time servers configuration missing: {0}", error);
        SetTimeServers(servers);
        return false;
    }
    // With exceptions turned off, text that is not JSON gives a discarded value, which fails the
    // is_object tests below like any other wrong shape.
    const nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    const auto list = json.is_object() ? json.find("timeServers") : json.end();
    // The tests run left to right and stop at the first failure, so the list is only looked into
    // once it is known to exist. The size must match exactly: four or six addresses are refused.
    bool ok = json.is_object() && list != json.end() && list->is_array() && list->size() == TimeServerCount;
    if (ok) {
        for (int i = 0; i < TimeServerCount; ++i) {
            const auto& entry = (*list)[static_cast<size_t>(i)];
            if (!entry.is_string() || entry.get<std::string>().empty()) {
                ok = false;
                break;
            }
            servers[static_cast<size_t>(i)] = entry.get<std::string>();
        }
    }
    if (!ok) {
        Log::Error("Time servers configuration must list {0} addresses under \"timeServers\": {1}", TimeServerCount,
                   path);
        // All or nothing: if the fourth entry is empty, the first three are already copied and are
        // dropped here.
        servers = {};
    }
    SetTimeServers(servers);
    return ok;
}

// Leaves `timeServerIndex` where it stands, so a new list is used from the current position and
// not from its first entry.
void UTime::SetTimeServers(const std::array<std::string, TimeServerCount>& servers) {
    configured = true;
    timeServers = servers;
    configuredFirst = servers[0];
}

void UTime::EnsureConfigured() {
    if (!configured) LoadTimeServers(engine::Files::Combine(ZODIRID_CONFIG_DIR, "time_servers.json"));
}

std::string UTime::DefaultTimeServer() {
    EnsureConfigured();
    return configuredFirst;
}

void UTime::SetRemoteTimeServerSource(std::function<std::string()> source) {
    remoteTimeServerSource = std::move(source);
}

void UTime::SetWebRequests(std::shared_ptr<platform::IWebRequests> requests) {
    injectedWeb = std::move(requests);
    // A runner that already exists is switched over too; otherwise the injected requests would
    // only count after the next Reset.
    if (runner) runner->web = injectedWeb;
}

// The remote source and the injected web requests are wiring, not state, and survive this call.
void UTime::Reset() {
    lastSound.reset();
    configured = false;
    configuredFirst.clear();
    timeServers = {};
    timeServerIndex = 0;
    runner.reset();
}

UTime& UTime::Instance() {
    if (!runner) {
        runner = std::make_unique<UTime>();
        if (injectedWeb) {
            runner->web = injectedWeb;
        } else {
            runner->web = platform::MakeWebRequests([](std::function<void()> action) {
                // The loop is looked up for each action, so the runner holds no pointer to a loop
                // that may have been replaced since.
                if (engine::FrameLoop* loop = engine::FrameLoop::Current()) loop->Queue().Post(std::move(action));
            });
        }
    }
    return *runner;
}

std::string UTime::GetTimeServer() {
    EnsureConfigured();
    // Each call, so a later remote value takes effect at once.
    if (remoteTimeServerSource) {
        const std::string remote = remoteTimeServerSource();
        // An empty remote value leaves slot 0 as it is.
        if (!remote.empty()) timeServers[0] = remote;
    }
    return timeServers[static_cast<size_t>(timeServerIndex)];
}

void UTime::IncreaseTimeServerIndex() {
    ++timeServerIndex;
    // From index 4 the step gives 5, which becomes 0, so the index stays valid for the array
    // access in GetTimeServer.
    if (timeServerIndex >= TimeServerCount) timeServerIndex = 0;
}

void UTime::Download(const std::string& url, std::function<void(const platform::WebResponse&)> callback) {
    Instance().web->Get(url, std::move(callback));
}

namespace {

// The answer's time in UTC, from its body or its Date header; none (with `error`) when neither is one.
std::optional<DateTime> AnswerTime(const platform::WebResponse& response, std::string* error) {
    auto parsed = DateTime::Parse(response.body, error);
    // A site whose body is no date still tells the time in its Date header (always UTC).
    const auto dateHeader = response.headers.find("date");
    if (!parsed && dateHeader != response.headers.end() && !dateHeader->second.empty()) {
        // A separate text, so that when the header fails too the caller still gets the reason the
        // body was refused.
        std::string headerError;
        parsed = DateTime::Parse(dateHeader->second, &headerError);
        // A header read as anything but UTC is refused, since converting it would bring in the
        // device's time zone.
        if (parsed && parsed->Kind() != engine::DateTimeKind::Utc) parsed.reset();
    }
    if (!parsed) return std::nullopt;
    return parsed->ToUniversalTime();
}

}  // namespace

DateTime UTime::earliestPlausible(2024, 1, 1, 0, 0, 0, engine::DateTimeKind::Utc);

// Only a jump forward is measured. If the last answer was 10:00 and two hours have passed, 12:00
// is expected, and anything up to 12:00 the next day is accepted.
bool UTime::IsPlausible(const DateTime& utc, bool confirmed, std::string* why) {
    if (utc < earliestPlausible) {
        if (why) *why = "the internet time " + utc.ToIso8601() + " is before this build of the game";
        return false;
    }
    if (lastSound && !confirmed) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - lastSoundAt).count();
        const DateTime expected = lastSound->AddSeconds(elapsed);
        if (utc.SecondsSince(expected) > maxJumpSeconds) {
            if (why) *why = "the internet time " + utc.ToIso8601() + " is more than a day past the last one";
            return false;
        }
    }
    return true;
}

void UTime::NoteSoundAnswer(const DateTime& utc) {
    lastSound = utc;
    lastSoundAt = std::chrono::steady_clock::now();
}

// One call reports to `callback` once and does not retry by itself after a failure; it moves the
// index, so the caller's next request goes to another service.
void UTime::GetUtcTimeAsync(TimeCallback callback) {
    const std::string url = GetTimeServer();
    Log::Info("Requesting network time from: " + url);
    // The lambda is mutable because the callback is moved on into the second request when the
    // answer needs confirming.
    Download(url, [callback = std::move(callback)](const platform::WebResponse& response) mutable {
        if (!response.ok) {
            IncreaseTimeServerIndex();
            if (callback) callback(false, response.error, DateTime::MinValue());
            return;
        }
        std::string error;
        const auto time = AnswerTime(response, &error);
        if (!time) {
            IncreaseTimeServerIndex();
            if (callback) callback(false, error, DateTime::MinValue());
            return;
        }
        if (IsPlausible(*time, false, &error)) {
            NoteSoundAnswer(*time);
            if (callback) callback(true, std::string(), *time);
            return;
        }
        // An answer this early is wrong whatever a second service says, so no confirmation is
        // asked.
        if (*time < earliestPlausible) {
            Log::Warning("[Time] " + error + ": not used");
            IncreaseTimeServerIndex();
            if (callback) callback(false, error, DateTime::MinValue());
            return;
        }
        // A jump: counted only when the next service tells the same time.
        Log::Warning("[Time] " + error + ": asking the next service");
        IncreaseTimeServerIndex();
        const std::string second = GetTimeServer();
        // From here the callback belongs to the inner lambda, and the outer one must not use it
        // again.
        Download(second, [callback = std::move(callback), first = *time](const platform::WebResponse& again) {
            std::string secondError;
            const auto other = again.ok ? AnswerTime(again, &secondError) : std::nullopt;
            // With a first answer of 12:00:00, a second of 12:04:30 is 270 seconds off and agrees,
            // while 12:06:00 is 360 off and does not. Passing `confirmed` skips the jump test,
            // which the first answer has already failed.
            if (other && std::fabs(other->SecondsSince(first)) <= agreement && IsPlausible(*other, true, nullptr)) {
                // The second answer is the one kept, and the index stays on the service that gave
                // it.
                NoteSoundAnswer(*other);
                if (callback) callback(true, std::string(), *other);
                return;
            }
            // Both services are now passed over: a request that began at index 1 leaves the index
            // at 3.
            IncreaseTimeServerIndex();
            const std::string why = "the internet time " + first.ToIso8601() + " is not confirmed by a second service";
            Log::Warning("[Time] " + why + ": not used");
            if (callback) callback(false, why, DateTime::MinValue());
        });
    });
}

}  // namespace game
