// File helpers shared by storyc's commands.
#pragma once

#include "dialogue/StorySource.h"

#include <string>
#include <string_view>
#include <vector>

namespace storyc {

// The whole file; false when it cannot be read.
bool ReadText(const std::string& path, std::string& out);
// Writes through a temporary file renamed over `path`, so a reader never sees half a file; false
// (and a "path:0: cannot be written" line on stderr) when it fails.
bool WriteText(const std::string& path, std::string_view bytes);
// The file's lines without their line ends; `crlf` tells whether the first line ended in "\r\n".
std::vector<std::string> SplitLines(const std::string& text, bool* crlf = nullptr);
std::string JoinLines(const std::vector<std::string>& lines, bool crlf, bool finalNewline);
// The story files, named as given; false (with "path:0: cannot be read" on stderr) when one cannot be read.
bool ReadSources(const std::vector<std::string>& paths, std::vector<dialogue::SourceFile>& files);

}  // namespace storyc
