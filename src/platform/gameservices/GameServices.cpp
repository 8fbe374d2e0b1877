// The local game services (see GameServices.h).
#include "platform/gameservices/GameServices.h"

#include "engine/DateTime.h"
#include "engine/Files.h"
#include "engine/Log.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace platform {

// Keeps unlocked achievements in memory and mirrors them to a JSON file. The constructor loads the
// list, ReportProgress adds to it and has Store rewrite the file, and completions go through
// Later, which uses `post` when there is one.
LocalGameServices::LocalGameServices(LocalGameServicesOptions o) : options(std::move(o)) {
    // Never the desktop's login name: that is no player's name (the settings then say the
    // achievements are kept on this device).
    userName = options.userName;
    if (options.file.empty() || !engine::Files::FileExists(options.file)) return;
    auto text = engine::Files::ReadAllText(options.file);
    // Exceptions are off, so broken JSON gives a discarded value and an unreadable file a null
    // one. Neither is an object, and both take the branch below.
    nlohmann::json j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!j.is_object() || !j.contains("Unlocked") || !j["Unlocked"].is_array()) {
        engine::Log::Error("[GameServices] {0} is damaged: achievements start again from none (the file is kept as "
                           "{0}.damaged).",
                           options.file);
        // Moved aside because the next Store would otherwise replace it.
        std::rename(options.file.c_str(), (options.file + ".damaged").c_str());
        return;
    }
    for (const auto& a : j["Unlocked"])
        if (a.is_object() && a.contains("Id") && a["Id"].is_string())
            unlocked.push_back({a["Id"].get<std::string>(),
                                a.contains("At") && a["At"].is_string() ? a["At"].get<std::string>() : ""});
}

// Without `post` the action runs before the calling method returns.
void LocalGameServices::Later(std::function<void()> action) {
    if (options.post)
        options.post(std::move(action));
    else
        action();
}

void LocalGameServices::Authenticate(std::function<void(bool, const std::string&)> done) {
    Later([this, done] {
        authenticated = true;
        if (done) done(true, "");
    });
}

void LocalGameServices::ReportProgress(const std::string& id, double progress, std::function<void(bool)> done) {
    bool ok = !id.empty();
    // Progress below 100 is acknowledged but not kept: 99.9 reports success and stores nothing.
    if (ok && progress >= 100.0) {
        bool known = false;
        for (const auto& a : unlocked) known = known || a.id == id;
        // A repeated report keeps the first unlock time and writes nothing.
        if (!known) {
            unlocked.push_back({id, engine::DateTime::UtcNow().ToIso8601()});
            ok = Store();
        }
    }
    Later([done, ok] {
        if (done) done(ok);
    });
}

bool LocalGameServices::Store() {
    // With no file the list lives in memory only, which counts as success.
    if (options.file.empty()) return true;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& a : unlocked) list.push_back({{"Id", a.id}, {"At", a.unlockedAt}});
    const std::string text = nlohmann::json{{"Unlocked", list}}.dump(1);
    engine::Files::CreateDirectories(engine::Files::DirectoryName(options.file));
    // `text` must outlive this call, which is given a view of its bytes.
    auto r = engine::Files::ReplaceFileSafely(options.file, "", options.file + ".tmp",
                                              {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    if (!r) engine::Log::Error("[GameServices] The achievements could not be kept: {0}", r.error);
    return static_cast<bool>(r);
}

}  // namespace platform
