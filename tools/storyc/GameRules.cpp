/*
 * Fills the StoryRules with what the game supplies: first the built-in variable names and price
 * keys, then, if a game.json is given, what that file and the sprites folder beside it hold.
 * Entries of the file's lists that have an unexpected shape are passed over without a message;
 * only an unreadable file or one that is not a JSON object makes it fail. The built-in part is
 * already in `rules` by then.
 */
#include "GameRules.h"

#include "Files.h"

#include "game/economy/PriceTable.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

namespace storyc {

bool GameRules(const std::string& gameJson, dialogue::StoryRules& rules) {
    // The name screen stores the name the player types (and the one it replaces); the rating popup
    // and a save's "already rated" set player.rating, which the game also watches; CheckIfRVAvailable()
    // sets player.rvadavailable.
    rules.gameWrites = {"player.name", "player.old_name", "player.rating", "player.rvadavailable"};
    rules.gameReads = {"player.name", "player.rating"};
    // Only the keys are kept; the amounts play no part in the rules.
    for (const auto& [key, amount] : game::kDefaultPriceTable) rules.prices.emplace(key);
    if (gameJson.empty()) return true;
    std::string text;
    if (!ReadText(gameJson, text)) {
        std::cerr << gameJson << ":0: cannot be read\n";
        return false;
    }
    // With exceptions off, malformed text gives a discarded value, which is no object, so the
    // check below catches it too.
    const nlohmann::json g = nlohmann::json::parse(text, nullptr, false);
    if (!g.is_object()) {
        std::cerr << gameJson << ":0: not a JSON object\n";
        return false;
    }
    rules.playerTag = g.value("playerTag", "<Player>");
    if (g.contains("achievements") && g["achievements"].is_array())
        for (const auto& a : g["achievements"])
            if (a.is_object() && a.contains("articyKey") && a["articyKey"].is_string())
                rules.achievements.insert(a["articyKey"].get<std::string>());
    if (g.contains("conversants") && g["conversants"].is_array()) {
        for (const auto& c : g["conversants"]) {
            if (!c.is_object() || !c.contains("objectName") || !c["objectName"].is_string()) continue;
            // Made before the pictures are looked at, so a conversant without any still has an
            // entry, with an empty set. Two conversants of the same name share one set.
            auto& pictures = rules.profilePictures[c["objectName"].get<std::string>()];
            if (c.contains("profilePictures") && c["profilePictures"].is_array())
                for (const auto& p : c["profilePictures"]) {
                    // A plain string is a path, cut to its file name with the extension:
                    // "art/Lea_1.png" becomes "Lea_1.png". An object's name is taken as it stands.
                    if (p.is_string())
                        pictures.insert(std::filesystem::path(p.get<std::string>()).filename().string());
                    else if (p.is_object() && p.contains("name") && p["name"].is_string())
                        pictures.insert(p["name"].get<std::string>());
                }
        }
    }
    // Sprites: every picture of the sprites folder, named by its path there without ".png".
    const std::filesystem::path sprites = std::filesystem::path(gameJson).parent_path() / "sprites";
    // Takes the errors that would otherwise be thrown: without a sprites folder the loop never
    // runs and the result is still true. A picture at sprites/ui/heart.png is entered as
    // "ui/heart", with forward slashes on each platform.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(sprites, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".png")
            rules.sprites.insert(it->path().lexically_relative(sprites).replace_extension().generic_string());
    return true;
}

}  // namespace storyc
