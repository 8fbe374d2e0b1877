// Making the live services (see LiveOps.h).
#include "app/LiveOps.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"

namespace app {

// Answers come back through this loop's queue. The lambda holds a raw pointer to the loop, so
// Shutdown has to run while the loop still exists.
ShutdownableWebRequests::ShutdownableWebRequests(engine::FrameLoop& loop, platform::WebRequestOptions options) {
    engine::FrameLoop* target = &loop;
    curl = platform::MakeWebRequests(
        [target](std::function<void()> action) { target->Queue().Post(std::move(action)); }, options);
}

// A GET is a Send with every field but the url left at its default, so the test for a finished
// shutdown sits in one place.
void ShutdownableWebRequests::Get(const std::string& url, platform::WebCallback done) {
    platform::WebRequest request;
    request.url = url;
    Send(request, std::move(done));
}

void ShutdownableWebRequests::Send(const platform::WebRequest& request, platform::WebCallback done) {
    if (curl) return curl->Send(request, std::move(done));
    // After shutdown nothing is delivered: the game is going.
}

void ShutdownableWebRequests::Shutdown() {
    // A null `curl` is also the mark of a finished shutdown that Send tests, so a second call does
    // nothing.
    curl.reset();
}

void LiveOpsServices::Shutdown() {
    // `web` is held as the interface: a null pointer or another implementation fails the cast and
    // is left alone. The wrapper itself stays in `web`, so a request made after this still meets a
    // live object.
    if (auto* w = dynamic_cast<ShutdownableWebRequests*>(web.get())) w->Shutdown();
}

namespace {

// Looks up one typed setting and never fails. A missing key gives the fallback silently; a present
// one of the wrong type, a null or a negative number gives it with a log line. For example
// "batchSize": -5 yields 50 and a warning, while 0 is accepted as it stands.
template <class T>
T Read(const nlohmann::json& section, const char* key, T fallback) {
    // A section that is no object, such as "ads": 3, counts as having no keys, so its settings all
    // fall back without a warning.
    if (!section.is_object() || !section.contains(key)) return fallback;
    const auto& v = section[key];
    if constexpr (std::is_same_v<T, std::string>) {
        if (v.is_string()) return v.get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (v.is_boolean()) return v.get<bool>();
    } else {
        if (v.is_number() && v.get<double>() >= 0) return v.get<T>();
    }
    engine::Log::Warning("[LiveOps] \"{0}\" has the wrong type: using {1}", key, nlohmann::json(fallback).dump());
    return fallback;
}

}  // namespace

// Builds the services in dependency order: the web requests come first because the remote settings
// and the http sinks are handed them. A bad entry never stops the build; it adds a warning and a
// local substitute takes over.
LiveOpsServices MakeLiveOpsServices(const LiveOpsSettings& settings, engine::FrameLoop& loop) {
    LiveOpsServices out;
    nlohmann::json config = nlohmann::json::object();
    if (!settings.configFile.empty()) {
        std::string error;
        auto text = engine::Files::ReadAllText(settings.configFile, &error);
        // Parsing runs without exceptions: broken JSON gives a discarded value and an unreadable
        // file a null one. Neither is an object, so both reach the warning below, where `text`
        // tells them apart.
        nlohmann::json parsed = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (parsed.is_object())
            config = std::move(parsed);
        else
            out.warnings.push_back(fmt::format("{0}: {1}", settings.configFile,
                                               text ? "not a JSON object; everything stays local" : error));
    }
    const nlohmann::json remote = config.value("remoteConfig", nlohmann::json::object());
    const nlohmann::json analytics = config.value("analytics", nlohmann::json::object());
    const nlohmann::json ads = config.value("ads", nlohmann::json::object());

    const std::string dataDir = settings.dataDir.empty() ? engine::Files::PersistentDataPath() : settings.dataDir;
    platform::WebRequestOptions webOptions;
    // One limit serves both the web layer and the remote settings: 262144 bytes unless configured.
    webOptions.maxBodyBytes = Read<size_t>(remote, "maxBodyBytes", 256 * 1024);
    out.web = std::make_shared<ShutdownableWebRequests>(loop, webOptions);
    engine::FrameLoop* target = &loop;
    platform::MainThreadPoster post = [target](std::function<void()> action) { target->Queue().Post(std::move(action)); };

    // Remote settings.
    platform::LocalRemoteConfigOptions rc;
    rc.defaultsFile = settings.remoteDefaultsFile;
    rc.cacheFile = engine::Files::Combine(dataDir, "RemoteConfig", "last_answer.json");
    // An empty url means local settings. Being offline empties it here, which also skips the
    // address check below.
    rc.url = settings.offline ? std::string() : Read<std::string>(remote, "url", "");
    rc.maxBodyBytes = webOptions.maxBodyBytes;
    if (!rc.url.empty() && !platform::LocalRemoteConfig::IsAcceptedAddress(rc.url)) {
        out.warnings.push_back(fmt::format("remoteConfig.url \"{0}\" is not an https address: remote settings stay local", rc.url));
        rc.url.clear();
    }
    auto remoteConfig = std::make_shared<platform::LocalRemoteConfig>(rc, out.web, post);
    if (!remoteConfig->LoadProblems().empty()) out.warnings.push_back(remoteConfig->LoadProblems());
    out.remoteConfig = remoteConfig;

    // Analytics: which sink plays which service.
    out.analyticsDir = settings.analyticsDir.empty() ? engine::Files::Combine(dataDir, "analytics") : settings.analyticsDir;
    const std::string collector = Read<std::string>(analytics, "collectorUrl", "");
    std::shared_ptr<platform::IAnalyticsSink> jsonl;
    // Both services may write to the same folder; the service name is what tells their sinks
    // apart. The default daily limit, 8u << 20, is 8388608 bytes.
    auto makeJsonl = [&](const std::string& service) -> std::shared_ptr<platform::IAnalyticsSink> {
        platform::JsonlSinkOptions o;
        o.directory = out.analyticsDir;
        o.service = service;
        o.maxBytesPerDay = Read<uint64_t>(analytics, "maxBytesPerDay", 8u << 20);
        o.maxDayFiles = Read<int>(analytics, "maxDayFiles", 14);
        return std::make_shared<platform::JsonlAnalyticsSink>(o);
    };
    // Chooses a sink for one role. "none" returns null, so users of cloudAnalytics and
    // engineAnalytics must allow for a missing sink.
    auto makeSink = [&](const char* role, const std::string& service) -> std::shared_ptr<platform::IAnalyticsSink> {
        // The role is also the key read from the configuration. With an empty configuration
        // "cloud" gets jsonl and "engine" gets http, which then becomes jsonl too because there is
        // no collector.
        const std::string kind = Read<std::string>(analytics, role, std::string(role) == "cloud" ? "jsonl" : "http");
        if (kind == "none") return nullptr;
        if (kind == "http") {
            if (collector.empty() || settings.offline) return makeJsonl(service);  // no collector: the events stay on this machine
            if (!platform::LocalRemoteConfig::IsAcceptedAddress(collector)) {
                out.warnings.push_back(fmt::format("analytics.collectorUrl \"{0}\" is not an https address: {1} events go to the local files", collector, role));
                return makeJsonl(service);
            }
            platform::HttpSinkOptions o;
            o.collectorUrl = collector;
            // Each role queues in its own folder, queue-cloud or queue-engine, so two http sinks
            // never share one.
            o.queueDirectory = engine::Files::Combine(out.analyticsDir, std::string("queue-") + role);
            o.service = service;
            // Read lets 0 through, so a configured 0 is raised to 1 here and for maxQueuedEvents.
            o.batchSize = std::max<size_t>(1, Read<size_t>(analytics, "batchSize", 50));
            o.flushIntervalSeconds = Read<double>(analytics, "flushIntervalSeconds", 10.0);
            o.maxQueuedEvents = std::max<size_t>(1, Read<size_t>(analytics, "maxQueuedEvents", 2000));
            return std::make_shared<platform::HttpAnalyticsSink>(o, out.web);
        }
        // Two cases get this far: "jsonl" itself and an unknown word, and just the second earns a
        // warning.
        if (kind != "jsonl")
            out.warnings.push_back(fmt::format("analytics.{0} \"{1}\" is not jsonl, http or none: using jsonl", role, kind));
        return makeJsonl(service);
    };
    out.cloudAnalytics = makeSink("cloud", "cloud");
    out.engineAnalytics = makeSink("engine", "engine");

    // House ads.
    platform::HouseAdOptions ho;
    ho.rewardedSeconds = Read<float>(ads, "rewardedSeconds", 15.0f);
    ho.interstitialCloseDelay = Read<float>(ads, "interstitialCloseDelay", 5.0f);
    ho.loadSeconds = Read<float>(ads, "loadSeconds", 1.0f);
    out.ads = std::make_shared<platform::HouseAdService>(ho);
    out.adsAppKey = Read<std::string>(ads, "appKey", "");

    // Logged once, after the last step that can add a warning. Wrong types found by Read were
    // logged on the spot and are not in this list.
    for (const auto& w : out.warnings) engine::Log::Warning("[LiveOps] {0}", w);
    return out;
}

}  // namespace app
