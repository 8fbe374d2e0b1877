// Remote configuration: a document of key -> value that operators change to tune the live game.
//
// `IRemoteConfig` is what the game uses, shaped like a cloud backend's remote-configuration service:
// fetch (with a cache expiration), activate the fetched values, list the active keys, read a value,
// and an information record on the last fetch. Completions arrive later, on the main loop.
//
// `LocalRemoteConfig` is the implementation the game runs on. It holds, from lowest to highest:
//   1. the embedded defaults: a local JSON file (config/remote_defaults.json or --remote-config FILE);
//   2. the last good answer of the server, cached in the data directory (with its ETag and time), so
//      that the next start has it before its own fetch;
// and, when an address is configured, fetches the document over HTTPS with If-None-Match. A 304
// keeps the cached answer; a body that is not a JSON object, too large, or an error status fails the
// fetch and keeps the cache. Without an address the fetch succeeds at once on what is held.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/DateTime.h"
#include "platform/web/WebRequests.h"

namespace platform {

enum class RemoteFetchStatus { Success, Failure, Pending };
enum class RemoteFetchFailureReason { None, Throttled, Error };
// How the asynchronous fetch operation itself ended.
enum class RemoteTaskState { Completed, Faulted, Canceled };

struct RemoteConfigInfo {
    RemoteFetchStatus lastFetchStatus = RemoteFetchStatus::Pending;
    RemoteFetchFailureReason lastFetchFailureReason = RemoteFetchFailureReason::None;
    // Fetches are refused until then (after a 429 or 503 answer).
    engine::DateTime throttledEndTime;
    // Time (UTC) of the last fetch that reached the server or the local file; minimum when none.
    engine::DateTime fetchTime;
};

class IRemoteConfig {
public:
    virtual ~IRemoteConfig() = default;
    // Brings the held values up to date: answers newer than `cacheExpirationSeconds` are reused
    // without contacting the server. `done` runs later on the main loop.
    virtual void FetchAsync(double cacheExpirationSeconds, std::function<void(RemoteTaskState)> done) = 0;
    // Makes the held values the active ones; `done` runs later on the main loop.
    virtual void ActivateAsync(std::function<void()> done) = 0;
    // Keys of the active values, sorted.
    virtual std::vector<std::string> AllKeys() const = 0;
    // The active value of `key` (any JSON type), none when the key is not active.
    virtual std::optional<nlohmann::json> GetValue(const std::string& key) const = 0;
    virtual RemoteConfigInfo Info() const = 0;
};

struct LocalRemoteConfigOptions {
    // The embedded defaults (a JSON object; keys starting with "_" are comments). Empty: none.
    std::string defaultsFile;
    // Where the last good server answer is kept. Empty: not kept.
    std::string cacheFile;
    // The document's address: https, or http on the loopback address (tests). Empty: no server.
    std::string url;
    // Larger answers fail the fetch.
    size_t maxBodyBytes = 256 * 1024;
};

class LocalRemoteConfig final : public IRemoteConfig {
public:
    // `web` runs the requests (may be null when there is no address); `post` delivers completions on
    // the main loop; `now` gives the current UTC time (default: the system clock).
    LocalRemoteConfig(LocalRemoteConfigOptions options, std::shared_ptr<IWebRequests> web, MainThreadPoster post,
                      std::function<engine::DateTime()> now = {});
    ~LocalRemoteConfig() override;

    void FetchAsync(double cacheExpirationSeconds, std::function<void(RemoteTaskState)> done) override;
    void ActivateAsync(std::function<void()> done) override;
    std::vector<std::string> AllKeys() const override;
    std::optional<nlohmann::json> GetValue(const std::string& key) const override;
    RemoteConfigInfo Info() const override;

    // Addresses the fetch accepts: https, or http on 127.0.0.1 / localhost.
    static bool IsAcceptedAddress(const std::string& url);
    // Why the defaults or the cache could not be read at construction (empty when both were fine).
    const std::string& LoadProblems() const { return loadProblems; }

private:
    struct State;
    void Deliver(std::function<void()> action);
    void SaveCache();
    LocalRemoteConfigOptions options;
    std::shared_ptr<IWebRequests> web;
    MainThreadPoster post;
    std::function<engine::DateTime()> now;
    std::shared_ptr<State> state;
    std::string loadProblems;
};

}  // namespace platform
