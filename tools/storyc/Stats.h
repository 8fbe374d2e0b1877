// storyc stats: the size and pacing of a compiled story (see Stats.cpp).
#pragma once

#include <string>

namespace storyc {

int Stats(const std::string& story, const std::string& gameJson);

}  // namespace storyc
