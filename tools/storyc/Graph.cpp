// storyc graph: every line of a compiled story as a node (speaker and the start of its text), each
// package (chapter) a cluster, an edge to each line the flow can pause on next: a response the player
// chooses is a bold edge labelled with its menu text, a premium one red with its price, an edge with a
// condition on its way dotted, one through a jump dashed.
#include "Graph.h"

#include "Files.h"
#include "GameSetup.h"
#include "StoryGraph.h"

#include <fmt/format.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace storyc {
namespace {

std::string Quoted(std::string text, std::size_t max = 48) {
    if (text.size() > max) {
        std::size_t cut = max;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        text = text.substr(0, cut) + "...";
    }
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Runs dot on the file (no shell: the paths are arguments); false when dot is missing or fails.
bool RunDot(const std::string& dotFile, const std::string& svgFile) {
    const char* argv[] = {"dot", "-Tsvg", dotFile.c_str(), "-o", svgFile.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "dot", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int Graph(const std::string& story, const std::string& output, const std::string& gameJson) {
    StoryGraph g;
    GameSetup setup;
    if (!ReadStoryAndGame(story, gameJson, g, setup)) return 1;
    std::string dot = "digraph story {\n  rankdir=TB;\n  node [shape=box, style=rounded, fontsize=10];\n"
                      "  edge [fontsize=9];\n";
    std::map<std::string, std::vector<int>> byPackage;
    for (std::size_t i = 0; i < g.lines.size(); ++i) byPackage[g.lines[i].package].push_back(static_cast<int>(i));
    int cluster = 0;
    for (const std::string& package : g.packages) {
        if (!byPackage.count(package)) continue;
        dot += fmt::format("  subgraph cluster_{} {{\n    label={};\n    style=filled; color=\"#eeeeee\";\n", cluster++,
                           Quoted(package));
        for (int i : byPackage[package]) {
            const GraphLine& l = g.lines[i];
            const auto name = g.displayNames.find(l.speaker);
            const std::string who = name != g.displayNames.end() && !name->second.empty() ? name->second : l.speaker;
            std::string attrs;
            if (l.speaker == setup.chapters) attrs = ", shape=doubleoctagon, style=filled, fillcolor=\"#ffe9a8\"";
            if (l.speaker == setup.player) attrs = ", style=\"rounded,filled\", fillcolor=\"#dcecff\"";
            if (static_cast<int>(i) == g.start) attrs += ", penwidth=2";
            dot += fmt::format("    {} [label={}, tooltip={}{}];\n", Quoted(l.name, 200), Quoted(who + ": " + l.text),
                               Quoted(l.origin, 200), attrs);
        }
        dot += "  }\n";
    }
    for (const GraphLine& l : g.lines) {
        for (const GraphLine::Next& n : l.next) {
            const GraphLine& to = g.lines[n.line];
            std::vector<std::string> attrs;
            if (to.speaker == setup.player) {
                attrs.push_back("penwidth=2");
                attrs.push_back("label=" + Quoted(to.menuText.empty() ? to.text : to.menuText, 24));
            }
            if (!to.price.empty()) attrs.push_back("color=red, fontcolor=red, xlabel=" + Quoted(to.price, 40));
            if (n.conditional) attrs.push_back("style=dotted");
            else if (n.jump) attrs.push_back("style=dashed");
            std::string joined;
            for (const std::string& a : attrs) joined += (joined.empty() ? "" : ", ") + a;
            dot += fmt::format("  {} -> {}{};\n", Quoted(l.name, 200), Quoted(to.name, 200),
                               joined.empty() ? "" : " [" + joined + "]");
        }
    }
    dot += "}\n";
    if (!WriteText(output, dot)) return 1;
    std::cout << "storyc: wrote " << output << " (" << g.lines.size() << " lines)";
    const std::string svg = std::filesystem::path(output).replace_extension(".svg").string();
    if (RunDot(output, svg))
        std::cout << " and " << svg;
    else
        std::cout << "; no SVG: Graphviz's dot is not installed or failed";
    std::cout << "\n";
    return 0;
}

}  // namespace storyc
