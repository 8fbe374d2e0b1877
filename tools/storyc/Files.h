// File helpers shared by storyc's commands.
#pragma once

#include "dialogue/CompactStory.h"
#include "dialogue/StorySource.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace storyc {

// The whole file; false when it cannot be read.
bool ReadText(const std::string& path, std::string& out);
// Writes through a temporary file renamed over `path`, so a reader never sees half a file; false
// (and a "path:0: cannot be written" line on stderr) when it fails.
bool WriteText(const std::string& path, std::string_view bytes);
// The same for a file written in pieces, hashed on the way (ContentHash of the whole): the pieces
// go to a temporary file that Commit renames over `path`; dropped uncommitted, it is removed.
class PieceFile {
public:
    explicit PieceFile(std::string path) : path(std::move(path)) {}
    ~PieceFile();
    PieceFile(const PieceFile&) = delete;
    PieceFile& operator=(const PieceFile&) = delete;
    bool Open();
    bool Write(std::string_view piece);
    bool Commit();
    std::uint64_t Size() const { return size; }
    std::uint64_t Hash() const { return hasher.Finish(); }

private:
    std::string path;
    std::FILE* file = nullptr;
    bool opened = false, committed = false;
    std::uint64_t size = 0;
    dialogue::ContentHasher hasher;
};
// The file's lines without their line ends; `crlf` tells whether the first line ended in "\r\n".
std::vector<std::string> SplitLines(const std::string& text, bool* crlf = nullptr);
std::string JoinLines(const std::vector<std::string>& lines, bool crlf, bool finalNewline);
// The story files, named as given; false (with "path:0: cannot be read" on stderr) when one cannot be read.
bool ReadSources(const std::vector<std::string>& paths, std::vector<dialogue::SourceFile>& files);

}  // namespace storyc
