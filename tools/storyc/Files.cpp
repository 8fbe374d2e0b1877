/*
 * Reads and writes whole files for storyc, and splits and joins their lines. Output goes to a
 * ".tmp" file beside its target and reaches the real name only through PutInPlace. WriteText does
 * this in one call, while a PieceFile is opened, written piece by piece and committed, in that
 * order. Failures come back as false, and the callers here add a "path:0:" line on stderr where
 * ReadText stays silent.
 */
#include "Files.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace storyc {

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size >= 0 && in.seekg(0)) {
        // One read into a buffer of the file's size.
        out.resize(static_cast<std::size_t>(size));
        // The file must end just where its size said. If it grew from 10 to 12 bytes, the read
        // gets 10 and peek finds another, so all of it is read again below. An empty file passes:
        // nothing to read, then the end.
        if (in.read(out.data(), size) && in.peek() == std::ifstream::traits_type::eof()) return true;
        // A short read leaves the stream failed, and seekg does nothing on a failed stream.
        in.clear();
        in.seekg(0);
    }
    // A file whose size cannot be told ahead (a pipe, or one growing while read).
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

namespace {

// Puts `tmp` in place of `path`; on failure removes it and says so.
bool PutInPlace(const std::string& tmp, const std::string& path) {
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        // The message has to be printed before the removal, which overwrites ec.
        std::cerr << path << ":0: cannot be written: " << ec.message() << "\n";
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

bool WriteText(const std::string& path, std::string_view bytes) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) {
            std::cerr << path << ":0: cannot be written\n";
            return false;
        }
    }
    return PutInPlace(tmp, path);
}

// Removes the temporary file only if this object opened it, so a failed Open leaves a file of that
// name alone. After a failed rename it is already gone, and removing it again does no harm.
PieceFile::~PieceFile() {
    if (file) std::fclose(file);
    if (opened && !committed) {
        std::error_code ec;
        std::filesystem::remove(path + ".tmp", ec);
    }
}

bool PieceFile::Open() {
    file = std::fopen((path + ".tmp").c_str(), "wb");
    opened = file != nullptr;
    if (!file) std::cerr << path << ":0: cannot be written\n";
    return file != nullptr;
}

// Size and hash grow even when the write fails, so they hold only if each Write returned true.
// Commit looks at the close alone: a caller must stop at a false from here.
bool PieceFile::Write(std::string_view piece) {
    hasher.Update(piece);
    size += piece.size();
    return file && std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
}

bool PieceFile::Commit() {
    // Closing flushes what is still buffered, so a full disk may show only here.
    const bool closed = file && std::fclose(file) == 0;
    // Cleared even when the close failed, or the destructor would close it twice.
    file = nullptr;
    if (!closed) {
        std::cerr << path << ":0: cannot be written\n";
        return false;
    }
    committed = PutInPlace(path + ".tmp", path);
    return committed;
}

// "a\r\n\r\nb\n" gives "a", "" and "b" with crlf true. A final line end adds no empty line, so a
// caller who wants it back must remember it for JoinLines.
std::vector<std::string> SplitLines(const std::string& text, bool* crlf) {
    std::vector<std::string> lines;
    if (crlf) *crlf = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            if (crlf && lines.empty()) *crlf = true;
        }
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

// One line end is used throughout, so mixed ones come out alike. With no lines the result is
// empty, even with finalNewline.
std::string JoinLines(const std::vector<std::string>& lines, bool crlf, bool finalNewline) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || finalNewline) out += crlf ? "\r\n" : "\n";
    }
    return out;
}

// Appends to `files`; on failure those read before the bad one stay in it.
bool ReadSources(const std::vector<std::string>& paths, std::vector<dialogue::SourceFile>& files) {
    for (const std::string& p : paths) {
        dialogue::SourceFile f{p, {}};
        if (!ReadText(p, f.text)) {
            std::cerr << p << ":0: cannot be read\n";
            return false;
        }
        files.push_back(std::move(f));
    }
    return true;
}

}  // namespace storyc
