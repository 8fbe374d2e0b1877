#include "Ids.h"

#include "Files.h"

#include "dialogue/StorySource.h"

#include <iostream>
#include <map>

namespace storyc {
namespace {

// The first ':' outside quotes from `from` (the end of a `when CONDITION:`).
std::size_t ColonOutsideQuotes(const std::string& s, std::size_t from) {
    char quote = 0;
    for (std::size_t i = from; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ':') {
            return i;
        }
    }
    return std::string::npos;
}

// Where the attributes of a line's fragment start (its first unescaped '|' after the speaker), or npos.
std::size_t AttributeBar(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) return i;
    if (line[i] == '*') i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos) return i;
    if (line.compare(i, 5, "when ") == 0) {
        i = ColonOutsideQuotes(line, i + 5);
        if (i == std::string::npos) return i;
        ++i;
    }
    i = line.find(':', i);  // the speaker's
    for (; i != std::string::npos && i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '|')
            return i;
    }
    return std::string::npos;
}

std::string WithId(std::string line, const std::string& name) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const bool bar = AttributeBar(line) != std::string::npos;
    return line + (bar ? " id=" : " | id=") + name;
}

}  // namespace

int WriteIds(const std::vector<std::string>& paths) {
    std::vector<dialogue::SourceFile> files;
    for (const std::string& p : paths) {
        dialogue::SourceFile f{p, {}};
        if (!ReadText(p, f.text)) {
            std::cerr << p << ":0: cannot be read\n";
            return 1;
        }
        files.push_back(std::move(f));
    }
    const dialogue::StoryBuild before = dialogue::CompileStory(files);
    if (!before.ok) {
        int errors = 0;
        for (const dialogue::Diagnostic& d : before.diagnostics) {
            std::cerr << d.ToString() << "\n";
            errors += !d.warning;
        }
        std::cerr << "storyc: " << errors << " error" << (errors == 1 ? "" : "s") << "; no id written\n";
        return 1;
    }
    // The new texts, then a second compile of them: every line must keep its name, now its own.
    std::map<int, std::vector<std::string>> edited;  // file -> lines
    std::map<int, bool> crlf;
    int count = 0;
    for (const dialogue::FragmentLine& f : before.fragments) {
        if (!f.generated) continue;
        auto it = edited.find(f.file);
        if (it == edited.end()) it = edited.emplace(f.file, SplitLines(files[f.file].text, &crlf[f.file])).first;
        std::string& line = it->second.at(static_cast<std::size_t>(f.line - 1));
        line = WithId(line, f.name);
        ++count;
    }
    if (count == 0) {
        std::cout << "storyc: every line has its id\n";
        return 0;
    }
    std::vector<dialogue::SourceFile> after = files;
    for (const auto& [file, lines] : edited) {
        const std::string& text = files[file].text;
        after[file].text = JoinLines(lines, crlf[file], !text.empty() && text.back() == '\n');
    }
    const dialogue::StoryBuild check = dialogue::CompileStory(after);
    bool same = check.ok && check.fragments.size() == before.fragments.size();
    for (std::size_t i = 0; same && i < check.fragments.size(); ++i) {
        const auto &a = before.fragments[i], &b = check.fragments[i];
        same = a.file == b.file && a.line == b.line && a.name == b.name && !b.generated;
    }
    if (!same) {
        std::cerr << "storyc: internal error: the lines would not keep their names; no id written\n";
        return 1;
    }
    for (const auto& [file, lines] : edited) {
        if (!WriteText(files[file].path, after[file].text)) return 1;
    }
    std::cout << "storyc: wrote " << count << " id" << (count == 1 ? "" : "s") << " into " << edited.size()
              << " file" << (edited.size() == 1 ? "" : "s") << "\n";
    return 0;
}

}  // namespace storyc
