// AnalyticsManager: the single entry point through which the game reports an event.
//
// Each event goes to two analytics services, each behind its own switch on the hub:
//   the cloud analytics   (`sendFirebaseAnalyticsEvents`): a parameter array, the 10 global
//                          parameters in slots 0..9, the event's own from slot 10, integers as 64-bit,
//                          floats and doubles as double, strings as they are;
//   the engine analytics  (`sendEngineAnalyticsEvents`): a dictionary of the 7 engine global
//                          parameters (32-bit integers, the play time as double, the frame rate as
//                          float) plus the event's own, values unchanged.
// "error_encountered" reaches a service even with its switch off while `stillSendErrorsEvents` is on.
// Nothing reaches either service while the player's consent answer refuses analytics.
// Which platform sink plays which service is configuration (the scene builder sets `cloudSink` and
// `engineSink`). Every event is also kept in `sentEvents` and logged as "[Analytics] name {params}".
//
// The manager samples the frame rate every frame (a ring of 10 samples of time scale / frame
// duration), flushes the engine analytics when the app is paused or quits, and sets the cloud
// analytics' user id to the device's identifier at start-up. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "platform/analytics/AnalyticsSink.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace game {

// An event's own parameter value; monostate stands for a null.
using AnalyticsValue = std::variant<std::string, int32_t, int64_t, float, double, bool, std::monostate>;
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

struct AnalyticsEvent {
    std::string name;
    AnalyticsParameters parameters;
};

class AnalyticsManager : public engine::Behaviour {
public:
    virtual ~AnalyticsManager() = default;

    static constexpr int startIndexAfterGlobalParameters = 10;

    // Sends an event with its own parameters plus the global ones. Own names must differ from the
    // global names (a clash is skipped for the engine analytics with a warning).
    virtual void LogEventWithGlobalParameters(std::string_view eventName, const AnalyticsParameters& parameters = {});
    // "menu_action" with "action_name" = menu (bound to menu buttons).
    void LogEventMenuActionFromInspector(const std::string& menu);
    // The error report: "error_encountered" with "error_name" and "error_description".
    void SendErrorEvent(std::string_view errorName, std::string_view errorDescription);
    // An event straight to the cloud analytics, without the global parameters (the ad impression).
    void LogCloudEventDirect(std::string_view eventName, const platform::AnalyticsParams& parameters);
    // Makes the device identifier the cloud analytics' user id (nothing when the device has none).
    virtual void SetUserIds();
    // Average of the 10 frame-rate samples (unwritten slots count as 0).
    float GetFPS() const;
    // Array of `additionalParamCount` + 10 entries: the global parameters in slots 0..9, the rest empty.
    platform::AnalyticsParams GetFirebaseAnalyticsGlobalParameters(size_t additionalParamCount) const;
    // A new dictionary of the 7 engine global parameters.
    platform::AnalyticsParams GetEngineAnalyticsGlobalParameters() const;
    // Writes or sends what the sinks hold (also when the app is paused or quits).
    void FlushEngineAnalytics();

    // The two services (null: that service is not there).
    std::shared_ptr<platform::IAnalyticsSink> cloudSink;
    std::shared_ptr<platform::IAnalyticsSink> engineSink;

    std::array<float, 10> previousFrames{};
    int32_t indexFramesArray = 0;

    std::vector<AnalyticsEvent> sentEvents;

    // The app's pause and quit hooks (the scene wires them).
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

protected:
    void Update() override;
    void OnDestroy() override;
};

}  // namespace game
