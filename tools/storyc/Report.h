// How storyc prints a diagnostic for editors.
#pragma once

#include "dialogue/StorySource.h"

#include <string>
#include <vector>

namespace storyc {

// "file:line:col: error: message" (or "warning: "), the column being that of the line's first
// non-blank character (1 for a whole file).
std::string GnuLine(const dialogue::Diagnostic& d, const std::vector<dialogue::SourceFile>& files);

}  // namespace storyc
