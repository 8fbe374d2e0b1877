/*
 * Compiles the sources, writes each generated line name back into its source line as an id, then
 * compiles the edited texts in memory to prove that no line changed its name. Files are written
 * only when that second compile agrees line by line with the first. The edits keep the line
 * numbers, line ending style and final newline of each file, so the two compiles can be compared
 * by position.
 */
#include "Ids.h"

#include "Files.h"

#include "dialogue/StorySource.h"

#include <iostream>
#include <map>

namespace storyc {
namespace {

// The line with its id written last among its attributes.
std::string WithId(std::string line, const dialogue::FragmentLine& f) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // A line with attributes gets one more; one without needs the bar first: "Hi" named k1 becomes
    // "Hi | id=k1".
    return line + (f.hasAttributes ? " id=" : " | id=") + f.name;
}

}  // namespace

int WriteIds(const std::vector<std::string>& paths) {
    std::vector<dialogue::SourceFile> files;
    if (!ReadSources(paths, files)) return 1;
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
        // The file is split once, on its first id; later ids go into the same lines, so several
        // edits to one file add up.
        if (it == edited.end()) it = edited.emplace(f.file, SplitLines(files[f.file].text, &crlf[f.file])).first;
        // Line numbers count from 1, the vector from 0.
        std::string& line = it->second.at(static_cast<std::size_t>(f.line - 1));
        line = WithId(line, f);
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
    // `same` also guards the indexing: with unequal sizes it is false before the first step.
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
