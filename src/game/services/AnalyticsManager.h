// AnalyticsManager: the single entry point through which the game reports events.
//
// This is the interim form: events are written to the log ("[Analytics] name {params}") and kept in
// `sentEvents` so that tests and QA runs can see them; the two analytics services and the global
// parameters come with the analytics work. Error reports go through `SendErrorEvent`.
#pragma once

#include "engine/Behaviour.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace game {

using AnalyticsValue = std::variant<std::string, int32_t, int64_t, float, double>;
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

struct AnalyticsEvent {
    std::string name;
    AnalyticsParameters parameters;
};

class AnalyticsManager : public engine::Behaviour {
public:
    virtual ~AnalyticsManager() = default;

    // Sends an event with its own parameters (the global ones are added by the full manager).
    virtual void LogEventWithGlobalParameters(std::string_view eventName, const AnalyticsParameters& parameters = {});
    // The error report: "error_encountered" with "error_name" and "error_description".
    void SendErrorEvent(std::string_view errorName, std::string_view errorDescription);
    // Sets the analytics user ids (start-up).
    virtual void SetUserIds() {}

    std::vector<AnalyticsEvent> sentEvents;
};

}  // namespace game
