// Test sessions on the starter story (frozen in tests/app/fixtures/starter/ with its scene configuration,
// drawn with the game's own sprites and interface texts), each
// in a data folder of its own under the build tree, emptied first so a new game never finds an
// earlier run's save.
#pragma once

#include "app/GameSession.h"
#include "engine/Files.h"

#include <filesystem>
#include <string>

namespace apptest {

// Empties <build>/tests/app/NAME and makes it the data directory; returns its path.
inline std::string FreshDataDir(const std::string& name) {
    const std::string dataDir = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/" + name;
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
    engine::Files::SetPersistentDataPath(dataDir);
    return dataDir;
}

// Settings of a session on the game's scene configuration and starter story.
inline app::SessionSettings StarterSettings() {
    app::SessionSettings settings;
    settings.configFile = std::string(ZODIRID_TEST_DIR) + "/app/fixtures/starter/game.json";
    settings.storyFile = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/starter/story.json";
    // A fixed internet time, so a chapter wait never depends on when the test runs.
    settings.internetTime.kind = app::InternetTimeSetting::Kind::Simulated;
    settings.internetTime.start = engine::DateTime(2024, 5, 10, 8, 0, 0, engine::DateTimeKind::Utc);
    return settings;
}

}  // namespace apptest
