// storyc watch: checks and builds the story again each time one of its sources is saved.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace storyc {

// Runs `rebuild` once, then again after every change of a file among `paths` (polled ten times a
// second; a file saved by being replaced counts), printing how long each took. Stops after
// `changes` rebuilds when it is not negative (0: build once and stop). Returns the last exit code.
int Watch(const std::vector<std::string>& paths, const std::function<int()>& rebuild, int changes = -1);

}  // namespace storyc
