#include "game/story/ReadingComfort.h"

#include "engine/Files.h"
#include "engine/Log.h"
#include "game/shell/GameManager.h"

#include <nlohmann/json.hpp>

namespace game {

const ChatSpeedStep& StepOf(ChatSpeed speed) {
    for (const ChatSpeedStep& s : kChatSpeedSteps)
        if (s.speed == speed) return s;
    return kChatSpeedSteps[2];
}

std::optional<ChatSpeed> ChatSpeedFromName(std::string_view name) {
    for (const ChatSpeedStep& s : kChatSpeedSteps)
        if (name == s.name) return s.speed;
    return std::nullopt;
}

ReadingComfort::ReadingComfort() = default;

ReadingComfort::~ReadingComfort() {
    if (GameManager::instance && GameManager::instance->readingComfort == this)
        GameManager::instance->readingComfort = nullptr;
}

void ReadingComfort::Load(std::string path) {
    file = std::move(path);
    chatSpeed = ChatSpeed::Normal;
    if (file.empty() || !engine::Files::FileExists(file)) return;
    std::string error;
    std::optional<std::string> text = engine::Files::ReadAllText(file, &error);
    if (!text) {
        engine::Log::Error("[Comfort] The reading settings \"{0}\" cannot be read ({1}): the defaults are used.", file,
                           error);
        return;
    }
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        engine::Log::Error("[Comfort] The reading settings \"{0}\" are not a JSON object: the defaults are used.",
                           file);
        return;
    }
    auto it = j.find("chatSpeed");
    if (it == j.end()) return;
    std::optional<ChatSpeed> speed = it->is_string() ? ChatSpeedFromName(it->get<std::string>()) : std::nullopt;
    if (!speed) {
        engine::Log::Error("[Comfort] The chat speed {0} in \"{1}\" is unknown: \"normal\" is used.", it->dump(), file);
        return;
    }
    chatSpeed = *speed;
}

void ReadingComfort::SetChatSpeed(ChatSpeed speed) {
    chatSpeed = speed;
    Save();
    engine::Log::Info("[Comfort] Chat speed: {0}.", StepOf(speed).name);
    onChanged.Invoke();
}

void ReadingComfort::Save() const {
    if (file.empty()) return;
    nlohmann::json j;
    // Keep what other versions wrote next to ours.
    if (auto text = engine::Files::ReadAllText(file)) {
        nlohmann::json old = nlohmann::json::parse(*text, nullptr, false);
        if (old.is_object()) j = std::move(old);
    }
    if (!j.is_object()) j = nlohmann::json::object();
    j["chatSpeed"] = StepOf(chatSpeed).name;
    std::string bytes = j.dump(2) + "\n";
    auto r = engine::Files::ReplaceFileSafely(
        file, "", file + ".tmp",
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), {}, false);
    if (!r) engine::Log::Error("[Comfort] The reading settings could not be written to \"{0}\": {1}", file, r.error);
}

float ChatTimingFactor() {
    GameManager* hub = GameManager::instance;
    return hub && hub->readingComfort ? hub->readingComfort->ChatTimingFactor() : 1.0f;
}

}  // namespace game
