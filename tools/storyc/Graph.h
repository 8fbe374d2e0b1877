// storyc graph: the lines of a compiled story as a graph (see Graph.cpp).
#pragma once

#include <string>

namespace storyc {

// Writes `output` (DOT); with Graphviz's dot on the PATH, also the SVG beside it (".svg").
int Graph(const std::string& story, const std::string& output, const std::string& gameJson);

}  // namespace storyc
