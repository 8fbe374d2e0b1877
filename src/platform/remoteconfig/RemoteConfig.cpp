// LocalRemoteConfig (see RemoteConfig.h). Sections: loading, fetch, activation and reads, cache.
#include "platform/remoteconfig/RemoteConfig.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <span>

#include "engine/Files.h"

namespace platform {

// Owned by the config object through a shared_ptr. Delivered completions and the web callback keep
// only weak_ptrs to it, so they can tell when the object is gone.
struct LocalRemoteConfig::State {
    nlohmann::json defaults = nlohmann::json::object();
    // The last good server answer and what came with it.
    nlohmann::json cached = nlohmann::json::object();
    // Belongs to `cached`: replaced together with it, and cleared when a new answer brings no
    // ETag.
    std::string etag;
    // Age of `cached`, the basis of the freshness test. Unlike info.fetchTime, it does not move
    // when a fetch succeeds without an address.
    engine::DateTime cachedFetchTime;
    // What activation makes active: defaults overlaid with the cached answer.
    nlohmann::json active = nlohmann::json::object();
    RemoteConfigInfo info;
    // True from the start of one fetch to its end. Each path out of FetchAsync after setting it
    // has to clear it, or later fetches would all end as Canceled.
    bool fetching = false;
    bool alive = true;
};

namespace {

// A JSON object read from `text`, without its comment keys; none (and `error`) otherwise.
std::optional<nlohmann::json> ReadValuesObject(const std::string& text, std::string& error) {
    // With exceptions off, malformed text gives a discarded value instead of throwing.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!parsed.is_object()) {
        error = "not a JSON object of key -> value";
        return std::nullopt;
    }
    // Only top-level keys are dropped: {"_note": "x", "speed": 2} becomes {"speed": 2}, while a
    // "_" key inside a nested object stays. erase returns the next element, so the iterator
    // advances only in the other branch.
    for (auto it = parsed.begin(); it != parsed.end();) {
        if (!it.key().empty() && it.key()[0] == '_')
            it = parsed.erase(it);
        else
            ++it;
    }
    return parsed;
}

}  // namespace

// ---- loading ----

LocalRemoteConfig::LocalRemoteConfig(LocalRemoteConfigOptions o, std::shared_ptr<IWebRequests> w, MainThreadPoster p,
                                     std::function<engine::DateTime()> n)
    : options(std::move(o)), web(std::move(w)), post(std::move(p)), now(std::move(n)),
      state(std::make_shared<State>()) {
    if (!now) now = [] { return engine::DateTime::UtcNow(); };
    std::vector<std::string> problems;
    if (!options.defaultsFile.empty()) {
        std::string error;
        if (auto text = engine::Files::ReadAllText(options.defaultsFile, &error)) {
            if (auto values = ReadValuesObject(*text, error))
                state->defaults = std::move(*values);
            else
                problems.push_back(fmt::format("{0}: {1}", options.defaultsFile, error));
        } else {
            problems.push_back(fmt::format("{0}: {1}", options.defaultsFile, error));
        }
    }
    // A missing cache file is normal on a first run and is not reported, whereas a missing
    // defaults file is.
    if (!options.cacheFile.empty() && engine::Files::FileExists(options.cacheFile)) {
        std::string error;
        auto text = engine::Files::ReadAllText(options.cacheFile, &error);
        nlohmann::json cache = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (cache.is_object() && cache.contains("values") && cache["values"].is_object()) {
            state->cached = cache["values"];
            // The ETag and the time are optional. Without a time the values are still used, but
            // the first fetch does not count them as fresh.
            if (cache.contains("etag") && cache["etag"].is_string()) state->etag = cache["etag"].get<std::string>();
            if (cache.contains("fetchTime") && cache["fetchTime"].is_number_integer())
                state->cachedFetchTime = engine::DateTime::FromUnixMilliseconds(cache["fetchTime"].get<int64_t>());
        } else {
            // A damaged cache is only a lost optimisation: the next fetch brings the answer again.
            problems.push_back(fmt::format("{0}: {1}", options.cacheFile, text ? "not a cached answer" : error));
        }
    }
    for (const auto& problem : problems) {
        if (!loadProblems.empty()) loadProblems += "; ";
        loadProblems += problem;
    }
    state->info.fetchTime = state->cachedFetchTime;
}

LocalRemoteConfig::~LocalRemoteConfig() {
    // A callback that is running holds a strong reference, so State can outlive this object. The
    // flag, not the pointer alone, tells later code that `this` must not be used.
    state->alive = false;
}

bool LocalRemoteConfig::IsAcceptedAddress(const std::string& url) {
    return IsSecureOrLocalAddress(url);
}

// Runs `action` through the poster, or at once when there is none, in which case `done` runs
// before FetchAsync or ActivateAsync returns. An action still queued when the object is destroyed
// is dropped.
void LocalRemoteConfig::Deliver(std::function<void()> action) {
    std::weak_ptr<State> weak = state;
    auto guarded = [weak, action = std::move(action)] {
        if (auto s = weak.lock(); s && s->alive) action();
    };
    if (post)
        post(std::move(guarded));
    else
        guarded();
}

// ---- fetch ----

void LocalRemoteConfig::FetchAsync(double cacheExpirationSeconds, std::function<void(RemoteTaskState)> done) {
    // Clears the flag before delivering, so `done` may start another fetch.
    auto finish = [this, done](RemoteTaskState taskState) {
        state->fetching = false;
        Deliver([done, taskState] {
            if (done) done(taskState);
        });
    };
    const engine::DateTime current = now();
    // The running fetch goes on and only this call ends as Canceled. It bypasses `finish`, which
    // would clear the flag the running fetch still needs.
    if (state->fetching) {
        state->info.lastFetchStatus = RemoteFetchStatus::Pending;
        Deliver([done] {
            if (done) done(RemoteTaskState::Canceled);
        });
        return;
    }
    state->fetching = true;
    if (options.url.empty()) {
        state->info.lastFetchStatus = RemoteFetchStatus::Success;
        state->info.lastFetchFailureReason = RemoteFetchFailureReason::None;
        state->info.fetchTime = current;
        return finish(RemoteTaskState::Completed);
    }
    // Tested before the cache's age, so during the wait even a fresh cached answer gives Faulted.
    // The held values stay as they are.
    if (current < state->info.throttledEndTime) {
        state->info.lastFetchStatus = RemoteFetchStatus::Failure;
        state->info.lastFetchFailureReason = RemoteFetchFailureReason::Throttled;
        return finish(RemoteTaskState::Faulted);
    }
    // With an expiration of 3600, an answer 3599 seconds old is reused and one 3600 seconds old is
    // requested again. A negative age, after the clock was set back, counts as stale; an
    // expiration of 0 always passes on to the request.
    if (state->cachedFetchTime > engine::DateTime::MinValue() &&
        current.SecondsSince(state->cachedFetchTime) >= 0 &&
        current.SecondsSince(state->cachedFetchTime) < cacheExpirationSeconds) {
        state->info.lastFetchStatus = RemoteFetchStatus::Success;
        state->info.lastFetchFailureReason = RemoteFetchFailureReason::None;
        state->info.fetchTime = state->cachedFetchTime;
        return finish(RemoteTaskState::Completed);
    }
    if (!IsAcceptedAddress(options.url) || !web) {
        state->info.lastFetchStatus = RemoteFetchStatus::Failure;
        state->info.lastFetchFailureReason = RemoteFetchFailureReason::Error;
        return finish(RemoteTaskState::Faulted);
    }
    WebRequest request;
    request.url = options.url;
    request.headers.push_back({"Accept", "application/json"});
    // A 304 carries no values, so the ETag is sent only when there are cached ones to keep.
    if (!state->etag.empty() && !state->cached.empty()) request.headers.push_back({"If-None-Match", state->etag});
    std::weak_ptr<State> weak = state;
    web->Send(request, [this, weak, done](const WebResponse& response) {
        auto s = weak.lock();
        if (!s || !s->alive) return;
        s->fetching = false;
        const engine::DateTime at = now();
        RemoteTaskState result = RemoteTaskState::Completed;
        if (response.status == 304 && !s->cached.empty()) {
            // The server confirmed the cached values: only their age starts anew, and it is saved
            // so that the next start sees it too.
            s->cachedFetchTime = at;
            SaveCache();
        } else if (response.ok && response.body.size() <= options.maxBodyBytes) {
            std::string error;
            if (auto values = ReadValuesObject(response.body, error)) {
                // The answer replaces the cached values as a whole, so a key the server dropped
                // falls back to its default. Reads do not change until ActivateAsync.
                s->cached = std::move(*values);
                auto etag = response.headers.find("etag");
                s->etag = etag != response.headers.end() ? etag->second : std::string();
                s->cachedFetchTime = at;
                SaveCache();
            } else {
                result = RemoteTaskState::Faulted;
            }
        } else {
            result = RemoteTaskState::Faulted;
        }
        if (result == RemoteTaskState::Completed) {
            s->info.lastFetchStatus = RemoteFetchStatus::Success;
            s->info.lastFetchFailureReason = RemoteFetchFailureReason::None;
            s->info.fetchTime = at;
        } else {
            // `cached`, its ETag and its time are untouched here, as is info.fetchTime.
            s->info.lastFetchStatus = RemoteFetchStatus::Failure;
            const bool throttled = response.status == 429 || response.status == 503;
            s->info.lastFetchFailureReason =
                throttled ? RemoteFetchFailureReason::Throttled : RemoteFetchFailureReason::Error;
            if (throttled) {
                double wait = 60.0;
                if (auto it = response.headers.find("retry-after"); it != response.headers.end()) {
                    char* end = nullptr;
                    const double seconds = std::strtod(it->second.c_str(), &end);
                    // "120" waits 120 seconds and "200000" is cut to 86400. "0", or a date, which
                    // starts with a weekday name and so yields no number, leaves the 60 seconds.
                    if (end != it->second.c_str() && seconds > 0.0) wait = std::min(seconds, 24.0 * 3600.0);
                }
                s->info.throttledEndTime = at.AddSeconds(wait);
            }
        }
        // Called directly rather than through Deliver, after all state is updated, so `done` sees
        // the final Info and may fetch again.
        if (done) done(result);
    });
}

// ---- activation and reads ----

void LocalRemoteConfig::ActivateAsync(std::function<void()> done) {
    // The overlay is by whole top-level value, not a deep merge: default {"b": {"x": 1, "y": 2}}
    // with cached {"b": {"x": 5}} gives {"b": {"x": 5}}, without "y".
    nlohmann::json merged = state->defaults;
    for (const auto& [key, value] : state->cached.items()) merged[key] = value;
    state->active = std::move(merged);
    Deliver([done] {
        if (done) done();
    });
}

std::vector<std::string> LocalRemoteConfig::AllKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : state->active.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::optional<nlohmann::json> LocalRemoteConfig::GetValue(const std::string& key) const {
    // `active` is empty until the first ActivateAsync, so before it even keys with defaults are
    // not found.
    auto it = state->active.find(key);
    if (it == state->active.end()) return std::nullopt;
    return *it;
}

RemoteConfigInfo LocalRemoteConfig::Info() const {
    return state->info;
}

// ---- cache ----

void LocalRemoteConfig::SaveCache() {
    if (options.cacheFile.empty()) return;
    // The constructor reads these same three keys back and accepts the time only as an integer,
    // hence milliseconds.
    nlohmann::json cache = {{"etag", state->etag},
                            {"fetchTime", state->cachedFetchTime.ToUnixMilliseconds()},
                            {"values", state->cached}};
    const std::string text = cache.dump(1);
    const std::string dir = engine::Files::DirectoryName(options.cacheFile);
    // A bare file name has no directory part to create.
    if (!dir.empty()) engine::Files::CreateDirectories(dir);
    engine::Files::ReplaceFileSafely(options.cacheFile, "", options.cacheFile + ".tmp",
                                     std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace platform
