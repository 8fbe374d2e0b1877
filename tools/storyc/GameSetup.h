// The game's settings that storyc's player and statistics follow: who speaks in which thread, the
// typing times and the story clock's start (content/game.json).
#pragma once

#include <map>
#include <string>

namespace storyc {

struct Conversant {
    std::string name;  // objectName
    bool grouped = false;
    float writingMin = 0.1f, writingAdd = 0.05f, beforeMin = 0.5f, beforeAdd = 0.5f;
};

struct GameSetup {
    std::map<std::string, Conversant> conversants;  // by entity tech name
    std::string player = "Me", thought = "Thought", narration = "Zodirid", page = "ZodiridPage",
                popup = "ZodiridPopup", answerToZodirid = "MeToZodirid", chapters = "Chapters";
    std::string playerTag = "<Player>";
    float playerWritingMin = 0.1f, playerWritingAdd = 0.05f, timeMultiplier = 1.0f;
    std::string beginningDate = "2016-11-17T22:14:00";
};

// The game.json to read: `given`, else one beside the story or in its parent folder, else
// content/game.json of the working folder or of the source tree; empty when there is none.
std::string FindGameJson(const std::string& given, const std::string& story);
// Reads `path` into `setup` (an empty path keeps the defaults); false with a message when it cannot.
bool ReadSetup(const std::string& path, GameSetup& setup);

}  // namespace storyc
