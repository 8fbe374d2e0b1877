// The live services a game session runs on: remote settings, the two analytics services and the ad
// service, made from the configuration (config/liveops.json) and the QA flags.
//
//     app::LiveOpsServices services = app::MakeLiveOpsServices(settings, loop);
//     ... the scene builder hands them to the managers ...
//     services.Shutdown();   // before the frame loop goes: ends the web worker
//
// Everything works offline by default: remote settings from config/remote_defaults.json (or
// --remote-config FILE) and the cached last answer, analytics in JSONL files, house ads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdService.h"
#include "platform/analytics/AnalyticsSink.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "platform/web/PlatformWebRequests.h"

namespace engine {
class FrameLoop;
}

namespace app {

struct LiveOpsSettings {
    // config/liveops.json (empty: built-in settings, everything local).
    std::string configFile;
    // The embedded remote defaults: config/remote_defaults.json or --remote-config FILE.
    std::string remoteDefaultsFile;
    // Where the analytics files and queue go (empty: <data dir>/analytics).
    std::string analyticsDir;
    // The data directory (remote settings cache); empty: the engine's persistent data path.
    std::string dataDir;
    // Nothing goes over the network (a replay): no remote settings are fetched and every analytics
    // service writes to the local files.
    bool offline = false;
};

struct LiveOpsServices {
    std::shared_ptr<platform::IRemoteConfig> remoteConfig;
    std::shared_ptr<platform::IAnalyticsSink> cloudAnalytics;
    std::shared_ptr<platform::IAnalyticsSink> engineAnalytics;
    std::shared_ptr<platform::IAdService> ads;
    std::string adsAppKey;
    std::string analyticsDir;
    // Problems met while reading the configuration (each also logged); the services fell back.
    std::vector<std::string> warnings;
    // Ends the web worker; later requests fail at once. Call before the frame loop is destroyed.
    void Shutdown();

    std::shared_ptr<platform::IWebRequests> web;
};

// The web requests of the live services: the platform's (MakeWebRequests) posting to `loop`'s queue, until Shutdown.
class ShutdownableWebRequests final : public platform::IWebRequests {
public:
    ShutdownableWebRequests(engine::FrameLoop& loop, platform::WebRequestOptions options);
    void Get(const std::string& url, platform::WebCallback done) override;
    void Send(const platform::WebRequest& request, platform::WebCallback done) override;
    void Shutdown();

private:
    std::unique_ptr<platform::IWebRequests> curl;
};

LiveOpsServices MakeLiveOpsServices(const LiveOpsSettings& settings, engine::FrameLoop& loop);

}  // namespace app
