// storyc play: plays a compiled story in the terminal as the game does (see Play.cpp).
#pragma once

#include <string>
#include <vector>

namespace storyc {

struct PlayOptions {
    std::string story;                 // the export
    std::string start;                 // tech name to start on (default: the story's start)
    std::string choices;               // "2,1,1": taken before reading the input
    std::string language;              // a language of the story
    std::vector<std::string> settings; // "ns.var=value", set before the first line
    std::string name;                  // the player's name (player.name and the player tag); default:
                                       // player.name's own value, else "Robin"
    unsigned seed = 1;                 // typing times move the story clock by random amounts
    std::string game;                  // the game's settings (game.json); default: found near the story
};

int Play(const PlayOptions& options);

}  // namespace storyc
