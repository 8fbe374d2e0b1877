// storyc ids: gives every dialogue line without an `id=` the name it has today, written into the
// line, so that inserting or removing lines later never moves another line's name (the key of its
// translations, and what saves hold).
#pragma once

#include <string>
#include <vector>

namespace storyc {

// Rewrites the *.story files among `paths` (the *.loc files only take part in the check); exit code.
int WriteIds(const std::vector<std::string>& paths);

}  // namespace storyc
