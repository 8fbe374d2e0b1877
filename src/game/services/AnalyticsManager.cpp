#include "game/services/AnalyticsManager.h"

#include "engine/Log.h"

#include <fmt/format.h>

namespace game {

void AnalyticsManager::LogEventWithGlobalParameters(std::string_view eventName, const AnalyticsParameters& parameters) {
    std::string text;
    for (const auto& [key, value] : parameters) {
        if (!text.empty()) text += ", ";
        text += key + "=";
        std::visit([&](const auto& v) { text += fmt::format("{}", v); }, value);
    }
    engine::Log::Info("[Analytics] {0} {{{1}}}", eventName, text);
    sentEvents.push_back({std::string(eventName), parameters});
}

void AnalyticsManager::SendErrorEvent(std::string_view errorName, std::string_view errorDescription) {
    LogEventWithGlobalParameters("error_encountered", {{"error_name", std::string(errorName)},
                                                       {"error_description", std::string(errorDescription)}});
}

}  // namespace game
