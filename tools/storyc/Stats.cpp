// storyc stats: words and lines per chapter, per speaker and per branch of each choice, and each
// chapter's shortest and longest path (from its interlude, or the story's start, to the next
// interlude or an end) in lines and in reading time at each of the game's chat speeds. The reading
// time counts what the game makes the player wait for: a conversant's pause and typing (the line's
// ai= times, else the conversant's settings with the random part at its mean), a second for a player
// line, a thought or a narration line; the time the player takes to choose is not counted.
#include "Stats.h"

#include "GameSetup.h"
#include "StoryGraph.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace storyc {
namespace {

// The settings' chat speeds and the factor each puts on waiting and typing (game/story/ReadingComfort.h).
constexpr std::array<std::pair<const char*, float>, 6> kSpeeds{{
    {"relaxed", 1.5f}, {"calm", 1.25f}, {"normal", 1.0f}, {"brisk", 0.6f}, {"fast", 0.3f}, {"instant", 0.0f}}};

int Words(const std::string& text) {
    int words = 0;
    bool inWord = false, inTag = false;
    for (char c : text) {
        if (c == '<') inTag = true;
        if (!inTag) {
            const bool letter = !std::isspace(static_cast<unsigned char>(c));
            words += letter && !inWord;
            inWord = letter;
        } else {
            inWord = false;
        }
        if (c == '>') inTag = false;
    }
    return words;
}

struct Counts {
    int lines = 0, words = 0;
    void Add(const GraphLine& l) { ++lines, words += Words(l.text); }
};

// The seconds the player waits for a line at the normal speed.
float Seconds(const GraphLine& l, const GameSetup& setup) {
    if (l.speaker == setup.player || l.speaker == setup.thought || l.speaker == setup.narration) return l.neverSent ? 0 : 1.0f;
    auto c = setup.conversants.find(l.speaker);
    if (c == setup.conversants.end() || c->second.grouped) return 0;
    const Conversant& conv = c->second;
    const float typing = (conv.writingMin + conv.writingAdd / 2) * static_cast<float>(l.text.size());
    if (!l.ai.empty()) {
        std::vector<float> parts;
        std::stringstream ss(l.ai);
        for (std::string p; std::getline(ss, p, '-');) parts.push_back(std::strtof(p.c_str(), nullptr));
        float sum = 0;
        for (float p : parts) sum += p;
        return sum + (parts.size() % 2 == 1 && !l.neverSent ? typing : 0);
    }
    return conv.beforeMin + conv.beforeAdd / 2 + (l.neverSent ? 0 : typing);
}

std::string Minutes(float seconds) {
    return seconds < 60 ? fmt::format("{:.0f} s", seconds) : fmt::format("{:.1f} min", seconds / 60);
}

}  // namespace

int Stats(const std::string& story, const std::string& gameJson) {
    StoryGraph g;
    GameSetup setup;
    if (!ReadStoryAndGame(story, gameJson, g, setup)) return 1;
    auto display = [&](const std::string& entity) {
        auto it = g.displayNames.find(entity);
        return it != g.displayNames.end() && !it->second.empty() ? it->second : entity.empty() ? "(no speaker)" : entity;
    };

    // Per package and per speaker.
    std::map<std::string, Counts> perPackage;
    std::map<std::string, std::map<std::string, Counts>> perSpeaker;  // speaker -> package -> counts
    Counts all;
    for (const GraphLine& l : g.lines) {
        perPackage[l.package].Add(l);
        perSpeaker[display(l.speaker)][l.package].Add(l);
        all.Add(l);
    }
    std::cout << fmt::format("{:<24} {:>6} {:>7}\n", "package", "lines", "words");
    for (const std::string& p : g.packages)
        if (perPackage.count(p)) std::cout << fmt::format("{:<24} {:>6} {:>7}\n", p, perPackage[p].lines, perPackage[p].words);
    std::cout << fmt::format("{:<24} {:>6} {:>7}\n\n", "all", all.lines, all.words);

    std::vector<std::string> withLines;
    for (const std::string& p : g.packages)
        if (perPackage.count(p)) withLines.push_back(p);
    std::cout << fmt::format("{:<24}", "speaker (lines/words)");
    for (const std::string& p : withLines) std::cout << fmt::format(" {:>12}", p.substr(0, 12));
    std::cout << "\n";
    for (const auto& [speaker, packages] : perSpeaker) {
        std::cout << fmt::format("{:<24}", speaker.substr(0, 24));
        for (const std::string& p : withLines) {
            auto it = packages.find(p);
            std::cout << fmt::format(" {:>12}", it == packages.end() ? "-" : fmt::format("{}/{}", it->second.lines, it->second.words));
        }
        std::cout << "\n";
    }

    // Chapters: from the start and from each interlude to the next interlude or an end.
    std::vector<int> starts;
    if (g.start >= 0) starts.push_back(g.start);
    for (std::size_t i = 0; i < g.lines.size(); ++i)
        if (g.lines[i].speaker == setup.chapters && static_cast<int>(i) != g.start) starts.push_back(static_cast<int>(i));
    std::cout << "\nchapter paths (lines; reading time at ";
    for (const auto& [name, factor] : kSpeeds) std::cout << name << (name == kSpeeds.back().first ? "" : " / ");
    std::cout << ")\n";
    for (int s : starts) {
        const GraphLine& first = g.lines[s];
        const std::string title = first.speaker == setup.chapters ? first.name + " \"" + first.menuText + "\"" : "start " + first.name;
        auto stops = [&](int i) { return i != s && g.lines[i].speaker == setup.chapters; };
        // Shortest: fewest lines (breadth first), with its time; longest: the most lines along a path
        // that never comes back to a line it passed (loops are gone round once).
        std::map<int, int> depth{{s, 1}};
        std::map<int, int> via;
        std::vector<int> queue{s};
        int shortestEnd = -1;
        for (std::size_t q = 0; q < queue.size() && shortestEnd < 0; ++q) {
            const int i = queue[q];
            if ((stops(i) || g.lines[i].next.empty()) && i != s) {
                shortestEnd = i;
                break;
            }
            for (const GraphLine::Next& n : g.lines[i].next)
                if (!depth.count(n.line)) depth[n.line] = depth[i] + 1, via[n.line] = i, queue.push_back(n.line);
        }
        if (shortestEnd < 0 && g.lines[s].next.empty()) shortestEnd = s;
        float shortestTime = 0;
        for (int i = shortestEnd; i >= 0;) {
            shortestTime += Seconds(g.lines[i], setup);
            auto v = via.find(i);
            i = v == via.end() ? -1 : v->second;
        }
        std::map<int, std::pair<int, float>> best;  // line -> (lines, seconds) of the longest way on from it
        std::set<int> onPath;
        std::function<std::pair<int, float>(int)> longest = [&](int i) -> std::pair<int, float> {
            if (auto it = best.find(i); it != best.end()) return it->second;
            std::pair<int, float> on{0, 0};
            onPath.insert(i);
            if (!stops(i))
                for (const GraphLine::Next& n : g.lines[i].next)
                    if (!onPath.count(n.line)) on = std::max(on, longest(n.line));
            onPath.erase(i);
            return best[i] = {on.first + 1, on.second + Seconds(g.lines[i], setup)};
        };
        const auto [longLines, longTime] = longest(s);
        auto times = [](float seconds) {
            std::string out;
            for (const auto& [name, factor] : kSpeeds) out += (out.empty() ? "" : " / ") + Minutes(seconds * factor);
            return out;
        };
        std::cout << "  " << title << "\n";
        if (shortestEnd >= 0)
            std::cout << fmt::format("    shortest {:>4} lines  {}   (to {})\n", depth[shortestEnd], times(shortestTime),
                                     g.lines[shortestEnd].name);
        std::cout << fmt::format("    longest  {:>4} lines  {}\n", longLines, times(longTime));
    }

    // Branches: the lines only one option of a choice leads to, before the options meet again.
    std::cout << "\nbranches (lines/words only that option leads to)\n";
    std::set<std::vector<int>> done;
    for (const GraphLine& l : g.lines) {
        std::vector<int> options;
        for (const GraphLine::Next& n : l.next)
            if (g.lines[n.line].speaker == setup.player) options.push_back(n.line);
        if (options.size() < 2 || !done.insert(options).second) continue;
        std::vector<std::set<int>> reach(options.size());
        for (std::size_t o = 0; o < options.size(); ++o) {
            std::vector<int> stack{options[o]};
            while (!stack.empty()) {
                const int i = stack.back();
                stack.pop_back();
                // Coming back to the choice (a loop) is not the option's own way.
                if (i == &l - g.lines.data() || !reach[o].insert(i).second || g.lines[i].speaker == setup.chapters) continue;
                for (const GraphLine::Next& n : g.lines[i].next) stack.push_back(n.line);
            }
        }
        std::cout << "  " << l.origin << " after " << l.name << ":\n";
        for (std::size_t o = 0; o < options.size(); ++o) {
            Counts own;
            for (int i : reach[o]) {
                bool shared = false;
                for (std::size_t p = 0; p < options.size() && !shared; ++p) shared = p != o && reach[p].count(i);
                if (!shared) own.Add(g.lines[i]);
            }
            const GraphLine& option = g.lines[options[o]];
            const std::string shown = option.menuText.empty() ? option.text : option.menuText;
            std::cout << fmt::format("    {:>4}/{:<5} {}{}\n", own.lines, own.words, shown.substr(0, 60),
                                     option.price.empty() ? "" : " [" + option.price + "]");
        }
    }
    return 0;
}

}  // namespace storyc
