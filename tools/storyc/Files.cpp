#include "Files.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace storyc {

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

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
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::cerr << path << ":0: cannot be written: " << ec.message() << "\n";
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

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

std::string JoinLines(const std::vector<std::string>& lines, bool crlf, bool finalNewline) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || finalNewline) out += crlf ? "\r\n" : "\n";
    }
    return out;
}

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
