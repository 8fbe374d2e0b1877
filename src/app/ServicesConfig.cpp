// The services' configuration (see ServicesConfig.h).
#include "app/ServicesConfig.h"

#include "engine/Files.h"
#include "engine/Log.h"

#include <nlohmann/json.hpp>

namespace app {

namespace {

// Two JSON files are read into one ServicesConfig through the same reader, which turns an unusable
// file into an empty object, so the lookups after it find nothing and the defaults stay. An empty
// path or an absent file does this silently; a file that exists but does not parse to an object
// also logs a warning. Single strings go through one lookup that gives the fallback when the key
// is missing or holds another type.
nlohmann::json ReadObject(const std::string& path) {
    if (path.empty() || !engine::Files::FileExists(path)) return nlohmann::json::object();
    auto text = engine::Files::ReadAllText(path);
    nlohmann::json j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!j.is_object()) {
        engine::Log::Warning("{0}: not a JSON object, the services keep their defaults.", path);
        return nlohmann::json::object();
    }
    return j;
}

std::string Text(const nlohmann::json& j, const char* key, std::string fallback = {}) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

ServicesConfig LoadServicesConfig(const std::string& servicesFile, const std::string& sceneConfigFile) {
    ServicesConfig c;
    const nlohmann::json services = ReadObject(servicesFile);
    c.pushInboxUrl = Text(services, "pushInboxUrl");

    const nlohmann::json scene = ReadObject(sceneConfigFile);
    if (auto it = scene.find("achievements"); it != scene.end() && it->is_array()) {
        for (const auto& a : *it) {
            // A missing, non-string or empty articyKey comes back from Text as "", so one test
            // covers all three and drops only this entry.
            if (!a.is_object() || Text(a, "articyKey").empty()) {
                engine::Log::Warning("{0}: an achievement without an \"articyKey\" is left out.", sceneConfigFile);
                continue;
            }
            c.achievements.push_back({Text(a, "articyKey"), Text(a, "googlePlayKey"), Text(a, "appStoreKey")});
        }
    }
    if (auto it = scene.find("languages"); it != scene.end() && it->is_object()) {
        c.frenchIdentifier = Text(*it, "french");
        c.germanIdentifier = Text(*it, "german");
        c.spanishIdentifier = Text(*it, "spanish");
        c.ptbrIdentifier = Text(*it, "ptbr");
        c.russianIdentifier = Text(*it, "russian");
        c.defaultIdentifier = Text(*it, "default", "en");
    }
    return c;
}

}  // namespace app
