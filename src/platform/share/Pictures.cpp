// The user's pictures folder (see Pictures.h).
#include "platform/share/Pictures.h"

#include "engine/Files.h"

#include <cstdlib>
#include <sstream>

namespace platform {

namespace {

// Finds the folder for the user's pictures by trying sources in turn: the XDG_PICTURES_DIR
// environment variable, the entry of that name in user-dirs.dirs, then Pictures under the home
// directory, or a relative Pictures when no home is set. Unset and empty variables count the same.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : "";
}

}  // namespace

std::string PicturesDirectory() {
    const std::string home = Env("HOME");
    if (std::string dir = Env("XDG_PICTURES_DIR"); !dir.empty()) return dir;
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    if (!config.empty()) {
        if (auto text = engine::Files::ReadAllText(config + "/user-dirs.dirs")) {
            std::istringstream lines(*text);
            std::string line;
            while (std::getline(lines, line)) {
                const std::string key = "XDG_PICTURES_DIR=\"";
                if (line.rfind(key, 0) != 0) continue;
                std::string value = line.substr(key.size());
                if (!value.empty() && value.back() == '"') value.pop_back();
                // "$HOME" is 5 characters long: with home /home/leo, $HOME/Bilder becomes
                // /home/leo/Bilder.
                if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
                // A relative or empty entry is not a folder to write into.
                if (!value.empty() && value[0] == '/') return value;
            }
        }
    }
    return home.empty() ? std::string("Pictures") : home + "/Pictures";
}

}  // namespace platform
