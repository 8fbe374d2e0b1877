// The services' configuration: addresses in config/services.json ("pushInboxUrl") and the scene
// data of the smaller services in the scene configuration (content/game.json):
//
//     "achievements": [{"articyKey": "journal03times", "googlePlayKey": "ach_journal_three", "appStoreKey": ""}],
//     "languages": {"french": "fr", "german": "", "spanish": "", "ptbr": "", "russian": "", "default": "en"}
//
// A missing file or key leaves the default (and logs a warning for a file that is not JSON); the
// start never fails on these.
#pragma once

#include <string>
#include <vector>

namespace app {

struct AchievementConfig {
    std::string articyKey, googlePlayKey, appStoreKey;
};

struct ServicesConfig {
    std::string pushInboxUrl;
    std::vector<AchievementConfig> achievements;
    std::string frenchIdentifier, germanIdentifier, spanishIdentifier, ptbrIdentifier, russianIdentifier;
    std::string defaultIdentifier = "en";
};

// Reads `servicesFile` (addresses) and the services' entries of `sceneConfigFile`; either may be empty.
ServicesConfig LoadServicesConfig(const std::string& servicesFile, const std::string& sceneConfigFile = {});

}  // namespace app
