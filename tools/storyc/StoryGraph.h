// The lines of a story export as a graph: each dialogue fragment with the fragments the flow can
// pause on next (through hubs, jumps, conditions, instructions and containers), for storyc stats and
// storyc graph.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace storyc {

struct GraphLine {
    std::string name, package, speaker, text, menuText, origin, price;  // speaker: the entity's tech name
    std::string ai;  // Writing_AI ("2-3")
    bool neverSent = false;
    struct Next {
        int line;
        bool conditional;  // a condition on the way
        bool jump;         // through a jump (or a skip jump)
    };
    std::vector<Next> next;
};

struct StoryGraph {
    std::vector<GraphLine> lines;
    std::map<std::string, int> byName;
    std::vector<std::string> packages;  // in the story's order
    std::map<std::string, std::string> displayNames;  // entity -> its display name in the first language
    int start = -1;                     // the first line of the story's start
};

// Reads the export; false (and `error`) when it is not one.
bool ReadStoryGraph(const std::string& path, StoryGraph& graph, std::string& error);

struct GameSetup;
// The export and the game's settings (`gameJson`, else the game.json found near the story); false,
// with the reason on stderr, when either cannot be read.
bool ReadStoryAndGame(const std::string& story, const std::string& gameJson, StoryGraph& graph, GameSetup& setup);

}  // namespace storyc
