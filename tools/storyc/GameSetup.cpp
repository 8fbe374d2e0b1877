/*
 * Finds the game.json that belongs to a story and copies the settings storyc needs from it into a
 * GameSetup. FindGameJson gives a path, or an empty string when there is none, which ReadSetup
 * takes as leave to keep the defaults. A setting that is missing or of the wrong type mostly
 * leaves the default in place as well.
 */
#include "GameSetup.h"

#include "Files.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

namespace storyc {

namespace fs = std::filesystem;

std::string FindGameJson(const std::string& given, const std::string& story) {
    // Returned without a look at the disk, so a mistyped path fails when it is read instead of
    // being replaced by another file.
    if (!given.empty()) return given;
    // Made absolute first, since a bare file name has no parent folder to search.
    const fs::path folder = fs::absolute(story).parent_path();
    // The nearest file wins: for content/story/a.txt, content/story/game.json comes before
    // content/game.json. Then follow the working directory and the source tree named at build
    // time.
    for (const fs::path& p : {folder / "game.json", folder.parent_path() / "game.json", fs::path("content/game.json"),
                              fs::path(ZODIRID_SOURCE_DIR) / "content" / "game.json"})
        if (fs::is_regular_file(p)) return p.string();
    return {};
}

// Both failures return before `setup` is touched.
bool ReadSetup(const std::string& path, GameSetup& setup) {
    if (path.empty()) return true;  // the defaults
    std::string text;
    if (!ReadText(path, text)) {
        std::cerr << path << ":0: cannot be read\n";
        return false;
    }
    const nlohmann::json g = nlohmann::json::parse(text, nullptr, false);
    if (!g.is_object()) {
        std::cerr << path << ":0: not a JSON object\n";
        return false;
    }
    // Writes `out` only when the key is there with the right type, so whatever it held stays
    // otherwise. The object check lets callers pass a value of any shape, and contains must come
    // before [], which may not be used for a missing key on a const object.
    auto str = [](const nlohmann::json& j, const char* key, std::string& out) {
        if (j.is_object() && j.contains(key) && j[key].is_string()) out = j[key].get<std::string>();
    };
    auto num = [](const nlohmann::json& j, const char* key, float& out) {
        if (j.is_object() && j.contains(key) && j[key].is_number()) out = j[key].get<float>();
    };
    if (g.contains("conversants") && g["conversants"].is_array()) {
        for (const nlohmann::json& c : g["conversants"]) {
            Conversant conv;
            std::string entity;
            str(c, "objectName", conv.name);
            str(c, "entity", entity);
            // The object check comes first because value() throws on anything else.
            conv.grouped = c.is_object() && c.value("grouped", false);
            if (c.is_object() && c.contains("timing")) {
                const nlohmann::json& t = c["timing"];
                num(t, "writingTimeMin", conv.writingMin), num(t, "writingTimeAdd", conv.writingAdd);
                num(t, "timeBeforeWritingMin", conv.beforeMin), num(t, "timeBeforeWritingAdd", conv.beforeAdd);
            }
            // Keyed by entity, not by objectName: a conversant without an entity is dropped, and a
            // later one with the same entity replaces the earlier.
            if (!entity.empty()) setup.conversants[entity] = conv;
        }
    }
    if (g.contains("player")) {
        str(g["player"], "entity", setup.player);
        num(g["player"], "writingTimeMin", setup.playerWritingMin);
        num(g["player"], "writingTimeAdd", setup.playerWritingAdd);
    }
    if (g.contains("thought")) str(g["thought"], "entity", setup.thought);
    if (g.contains("narration")) str(g["narration"], "entity", setup.narration);
    if (g.contains("zodirid")) str(g["zodirid"], "pageEntity", setup.page), str(g["zodirid"], "popupEntity", setup.popup);
    str(g, "pcResponseToZodiridEntity", setup.answerToZodirid);
    str(g, "chaptersEntity", setup.chapters);
    str(g, "playerTag", setup.playerTag);
    num(g, "diegeticTimeMultiplier", setup.timeMultiplier);
    if (g.contains("beginning")) str(g["beginning"], "date", setup.beginningDate);
    return true;
}

}  // namespace storyc
