// Analytics sinks: where the game's analytics events end up.
//
// `IAnalyticsSink` takes one event (a name and its typed parameters, in order), the user id, and a
// flush. Three implementations:
//   JsonlAnalyticsSink  one JSON object per line in <dir>/events-YYYY-MM-DD.jsonl (the device's local
//                       date), a new file each day; a day's file stops growing at a size bound (the
//                       events past it are counted and the count is written when the day ends or the
//                       sink is flushed), and only the newest few day files are kept;
//   HttpAnalyticsSink   batches of events POSTed as JSON to a collector, behind a bounded on-disk queue
//                       (<dir>/queue.jsonl) that survives restarts and offline periods; when full, the
//                       oldest events go and their count travels with the next batch;
//   MemoryAnalyticsSink keeps what it was given (tests).
// A line carries: "service" (the sink's label), "event", "time" (UTC, ISO 8601), "user_id" when
// set, and "params". Parameters whose name looks like a credential ("password", "token", "secret",
// ...) are never written, and values equal to a registered secret are masked.
//
// Main thread only; the HTTP sink's requests run on the web layer's worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/DateTime.h"
#include "platform/web/WebRequests.h"

namespace platform {

// A parameter value as a service receives it; monostate is a null.
using AnalyticsParamValue = std::variant<std::monostate, std::string, int64_t, int32_t, double, float, bool>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsParamValue>>;

class IAnalyticsSink {
public:
    virtual ~IAnalyticsSink() = default;
    virtual void LogEvent(std::string_view name, const AnalyticsParams& params) = 0;
    virtual void SetUserId(const std::string& userId) = 0;
    // Writes or sends what is pending (app paused or quitting).
    virtual void Flush() = 0;
    // Lets time-driven work run (batching, retries); `nowSeconds` is a monotonic real time. Each frame.
    virtual void Tick(double nowSeconds) { (void)nowSeconds; }
};

// Masking credentials out of events.
class AnalyticsPrivacy {
public:
    // A parameter name that names a credential ("password", "passwd", "secret", "token", "credential",
    // "authorization", "api_key"), in any case.
    static bool IsCredentialName(std::string_view name);
    // A value the game knows to be secret (a WebDAV password): any parameter holding or containing it
    // is written as "[removed]". Empty values are ignored.
    static void RegisterSecret(const std::string& value);
    static void ClearSecrets();
    // The event as a JSON line's object (without the trailing line break).
    static nlohmann::ordered_json EventObject(std::string_view service, std::string_view name,
                                              const AnalyticsParams& params, const std::string& userId,
                                              const engine::DateTime& utcTime);
};

struct JsonlSinkOptions {
    std::string directory;
    std::string service = "analytics";
    // A day's file stops growing past this size.
    uint64_t maxBytesPerDay = 8u << 20;
    // Day files kept (older ones are deleted when a new day starts).
    int maxDayFiles = 14;
};

class JsonlAnalyticsSink final : public IAnalyticsSink {
public:
    // `localNow` gives the device's local time (tests fix it); default: the system clock.
    explicit JsonlAnalyticsSink(JsonlSinkOptions options, std::function<engine::DateTime()> localNow = {});
    ~JsonlAnalyticsSink() override;
    void LogEvent(std::string_view name, const AnalyticsParams& params) override;
    void SetUserId(const std::string& id) override { userId = id; }
    void Flush() override;

    // The file events of `localDay` go to.
    std::string FileFor(const engine::DateTime& localDay) const;
    uint64_t DroppedToday() const { return droppedToday; }

private:
    void StartDay(const engine::DateTime& localNow);
    void AppendLine(const std::string& line);
    void WriteDroppedNote();
    void PruneOldFiles();
    JsonlSinkOptions options;
    std::function<engine::DateTime()> localNow;
    std::string userId;
    std::string currentFile;
    uint64_t currentSize = 0;
    uint64_t droppedToday = 0;
    bool warnedFull = false;
};

struct HttpSinkOptions {
    std::string collectorUrl;
    // Folder of the on-disk queue.
    std::string queueDirectory;
    std::string service = "analytics";
    size_t batchSize = 50;
    // A partial batch goes after this many seconds.
    double flushIntervalSeconds = 10.0;
    // Events held at most; the oldest go first.
    size_t maxQueuedEvents = 2000;
    // Waits after a failed POST: doubling from the first to the last.
    double firstRetrySeconds = 5.0;
    double maxRetrySeconds = 300.0;
};

class HttpAnalyticsSink final : public IAnalyticsSink {
public:
    HttpAnalyticsSink(HttpSinkOptions options, std::shared_ptr<IWebRequests> web);
    ~HttpAnalyticsSink() override;
    void LogEvent(std::string_view name, const AnalyticsParams& params) override;
    void SetUserId(const std::string& id) override { userId = id; }
    // Sends a batch now without waiting for it to fill (or for a retry's wait), as a request that
    // outlives the app where the platform has such (WebRequest::keepalive).
    void Flush() override;
    void Tick(double nowSeconds) override;

    size_t Queued() const;
    // Events dropped from the full queue and not yet reported to the collector.
    uint64_t DroppedUnreported() const;
    bool InFlight() const;
    const std::string& QueueFile() const { return queueFile; }

private:
    struct State;
    void Persist();
    HttpSinkOptions options;
    std::shared_ptr<IWebRequests> web;
    std::string userId;
    std::string queueFile;
    std::string stateFile;
    std::shared_ptr<State> state;
};

class MemoryAnalyticsSink final : public IAnalyticsSink {
public:
    struct Record {
        std::string name;
        AnalyticsParams params;
    };
    void LogEvent(std::string_view name, const AnalyticsParams& params) override {
        records.push_back({std::string(name), params});
    }
    void SetUserId(const std::string& id) override { userId = id; }
    void Flush() override { ++flushes; }
    std::vector<Record> records;
    std::string userId;
    int flushes = 0;
};

}  // namespace platform
