/*
 * Turns a story export into a graph of its dialogue fragments, in two stages over the same JSON.
 * The first indexes objects, pins, entities and lines; the second walks the connections from each
 * fragment until it meets the next fragments and stores those as edges. The walk needs the
 * finished indexes, because a connection may point to an object that comes later in the export.
 * Edges and the start are indexes into graph.lines, so that vector must keep its order afterwards.
 */
#include "StoryGraph.h"

#include "Files.h"
#include "GameSetup.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <iostream>
#include <set>
#include <unordered_map>

namespace storyc {

bool ReadStoryGraph(const std::string& path, StoryGraph& graph, std::string& error) {
    std::string text;
    if (!ReadText(path, text)) {
        error = path + ":0: cannot be read";
        return false;
    }
    // Exceptions are off here: malformed JSON gives a discarded value, which fails the is_object
    // test below and reports the same error as JSON of another shape.
    const nlohmann::json story = nlohmann::json::parse(text, nullptr, false);
    if (!story.is_object() || !story.contains("Objects") || !story["Objects"].is_array()) {
        error = path + ":0: not a story export";
        return false;
    }
    std::string language;
    if (story.contains("Languages") && story["Languages"].is_array() && !story["Languages"].empty())
        language = story["Languages"][0].get<std::string>();
    const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& texts =
        story.contains("Localization") && story["Localization"].contains(language) ? story["Localization"][language] : empty;
    // The objects hold keys, not text: the wording is looked up in the first language's table, and
    // a key without an entry there gives an empty string.
    auto localized = [&](const nlohmann::json& o, const char* key) {
        const std::string k = o.value(key, "");
        return texts.contains(k) && texts[k].is_string() ? texts[k].get<std::string>() : std::string();
    };
    if (story.contains("Packages") && story["Packages"].is_array())
        for (const auto& p : story["Packages"]) graph.packages.push_back(p.value("Name", ""));

    // The pointers lead into story, which is const and outlives every walk below.
    std::unordered_map<std::uint64_t, const nlohmann::json*> objects;
    std::unordered_map<std::uint64_t, std::pair<std::uint64_t, bool>> pinOwner;  // pin -> (object, output)
    for (const nlohmann::json& o : story["Objects"]) {
        if (!o.is_object() || !o.contains("Id")) continue;
        const std::uint64_t id = o["Id"].get<std::uint64_t>();
        objects[id] = &o;
        for (const char* side : {"InputPins", "OutputPins"})
            if (o.contains(side) && o[side].is_array())
                for (const auto& pin : o[side]) pinOwner[pin.value("Id", std::uint64_t{0})] = {id, side[0] == 'O'};
    }
    std::unordered_map<std::uint64_t, std::string> entityName;
    std::unordered_map<std::uint64_t, int> lineOf;
    // Entities get a pass of their own before the lines, since a fragment may precede its speaker
    // in the export.
    for (const auto& [id, o] : objects) {
        const std::string kind = o->value("Kind", "");
        if (kind == "Entity") {
            entityName[id] = o->value("TechnicalName", "");
            graph.displayNames[entityName[id]] = localized(*o, "DisplayName");
        }
    }
    // Goes through the array rather than the unordered map, so that line indexes follow the
    // story's order; the choice of the start below relies on that.
    for (const nlohmann::json& o : story["Objects"]) {
        if (!o.is_object() || o.value("Kind", "") != "DialogueFragment") continue;
        GraphLine line;
        line.name = o.value("TechnicalName", "");
        line.package = o.value("Package", "");
        line.origin = o.value("Origin", "");
        line.text = localized(o, "Text");
        line.menuText = localized(o, "MenuText");
        if (auto s = entityName.find(o.value("Speaker", std::uint64_t{0})); s != entityName.end()) line.speaker = s->second;
        if (o.contains("Features") && o["Features"].is_object()) {
            const auto& f = o["Features"];
            if (f.contains("Choices")) line.price = f["Choices"].value("Choice_Price", "");
            if (f.contains("Sent")) line.neverSent = f["Sent"].value("Never_Sent", false);
            if (f.contains("AI")) line.ai = f["AI"].value("Writing_AI", "");
        }
        lineOf[o["Id"].get<std::uint64_t>()] = static_cast<int>(graph.lines.size());
        graph.byName[line.name] = static_cast<int>(graph.lines.size());
        graph.lines.push_back(std::move(line));
    }

    // Where the flow goes from a place (an object entered, or an output pin left), down to the lines.
    struct Way {
        bool conditional = false, jump = false;
    };
    // A std::function declared ahead of its body, because connections and leave call follow and
    // follow calls them back.
    std::function<void(std::uint64_t, std::uint64_t, Way, std::set<std::pair<std::uint64_t, std::uint64_t>>&,
                       std::map<int, Way>&)>
        follow;
    auto connections = [&](const nlohmann::json& pin, Way way, std::set<std::pair<std::uint64_t, std::uint64_t>>& seen,
                           std::map<int, Way>& out) {
        if (pin.contains("Connections") && pin["Connections"].is_array())
            for (const auto& c : pin["Connections"])
                follow(c.value("Target", std::uint64_t{0}), c.value("Pin", std::uint64_t{0}), way, seen, out);
    };
    auto leave = [&](const nlohmann::json& o, Way way, std::set<std::pair<std::uint64_t, std::uint64_t>>& seen,
                     std::map<int, Way>& out) {
        if (o.contains("OutputPins") && o["OutputPins"].is_array())
            for (const auto& pin : o["OutputPins"]) connections(pin, way, seen, out);
    };
    follow = [&](std::uint64_t target, std::uint64_t pin, Way way, std::set<std::pair<std::uint64_t, std::uint64_t>>& seen,
                 std::map<int, Way>& out) {
        // Each pair of object and pin is entered once per walk, which ends loops such as two hubs
        // that lead to each other.
        if (!seen.insert({target, pin}).second) return;
        auto it = objects.find(target);
        if (it == objects.end()) return;
        const nlohmann::json& o = *it->second;
        const std::string kind = o.value("Kind", "");
        auto owner = pinOwner.find(pin);
        // Pin 0 means no particular pin. An output pin as the target means that an inner object
        // connects to its container's exit, so the walk goes on outside from that pin alone
        // instead of entering the container again.
        const bool leaving = pin != 0 && owner != pinOwner.end() && owner->second.second;
        if (leaving) {  // an inner object's way out of its container
            for (const auto& p : o["OutputPins"])
                if (p.value("Id", std::uint64_t{0}) == pin) connections(p, way, seen, out);
            return;
        }
        // A condition on the entered pin marks this route; with pin 0 one on any input pin does.
        // way is a copy, so sibling routes keep their own flags.
        if (o.contains("InputPins") && o["InputPins"].is_array())
            for (const auto& p : o["InputPins"])
                if (p.contains("Condition") && (pin == 0 || p.value("Id", std::uint64_t{0}) == pin)) way.conditional = true;
        // A fragment ends the route, so out holds just the nearest lines. Several routes to one
        // line merge into one entry: if one is plain and the other passes a condition, the entry
        // is conditional.
        if (kind == "DialogueFragment") {
            Way& w = out[lineOf[target]];
            w.conditional = w.conditional || way.conditional;
            w.jump = w.jump || way.jump;
            return;
        }
        // A container's input pins connect inwards, to the objects its flow begins with.
        if (kind == "FlowFragment" || kind == "Dialogue") {
            for (const auto& p : o["InputPins"]) connections(p, way, seen, out);
        } else if (kind == "Jump") {
            // The flag stays set for the rest of the route: fragment, jump, hub, fragment gives
            // one edge with jump true.
            Way j = way;
            j.jump = true;
            follow(o.value("Target", std::uint64_t{0}), o.value("TargetPin", std::uint64_t{0}), j, seen, out);
        } else {
            // Other kinds are passed through by all their output pins; a Condition marks both of
            // its branches, as nothing is evaluated here.
            if (kind == "Condition") way.conditional = true;
            leave(o, way, seen, out);
        }
    };
    for (const nlohmann::json& o : story["Objects"]) {
        if (!o.is_object() || o.value("Kind", "") != "DialogueFragment") continue;
        const int from = lineOf[o["Id"].get<std::uint64_t>()];
        std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
        std::map<int, Way> out;
        leave(o, Way{}, seen, out);
        // The skip target joins the same out map, so a line reached both by the normal flow and by
        // the skip gets a single edge, with jump set.
        if (o.contains("Features") && o["Features"].contains("Skip")) {
            const std::uint64_t skip = o["Features"]["Skip"].value("Jump_To_If_Already_Seen", std::uint64_t{0});
            if (skip) follow(skip, 0, Way{false, true}, seen, out);
        }
        // out is ordered by line index, so the edges are in story order and no line appears twice.
        for (const auto& [line, way] : out) graph.lines[from].next.push_back({line, way.conditional, way.jump});
    }
    const std::string startName = story.value("Start", "");
    for (const auto& [id, o] : objects) {
        // The start may be a container or a hub as well as a fragment, so it is followed like a
        // connection to the first lines it leads to. If it leads to none, graph.start stays -1.
        if (o->value("TechnicalName", "") != startName) continue;
        std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
        std::map<int, Way> out;
        follow(id, 0, Way{}, seen, out);
        if (!out.empty()) graph.start = out.begin()->first;
        if (out.size() > 1)  // the first in story order
            for (const auto& [line, way] : out)
                if (line < graph.start) graph.start = line;
    }
    return true;
}

// ReadStoryGraph only hands back its error, so it is printed here; the game's settings are not
// looked for when the story fails.
bool ReadStoryAndGame(const std::string& story, const std::string& gameJson, StoryGraph& graph, GameSetup& setup) {
    std::string error;
    if (!ReadStoryGraph(story, graph, error)) {
        std::cerr << error << "\n";
        return false;
    }
    return ReadSetup(FindGameJson(gameJson, story), setup);
}

}  // namespace storyc
