/*
 * Rewrites translation files entry by entry against a fresh compile of the story. A first pass
 * over the .loc files sorts out those that are sources and gathers the translated keys per
 * language; a second pass builds the new lines of each file, refreshing source comments and hashes
 * and appending untranslated keys where asked. The gathering must end before the appending starts,
 * since a key may be translated in a file that comes later. Nothing is written when the story does
 * not compile, and a file whose text would stay the same is not touched.
 */
#include "Loc.h"

#include "Files.h"

#include "dialogue/StorySource.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

namespace storyc {
namespace {

std::string Trim(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

// A text as a .loc line holds it (a line break as \n, a backslash before n or \ doubled).
std::string Encoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            out += "\\n";
        } else if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            // Without the doubling, a backslash followed by the letter n would look the same as an
            // encoded line break; a backslash before another character stays single.
            out += "\\\\";
        } else {
            out += text[i];
        }
    }
    return out;
}

struct Entry {
    std::string key, hash, text;  // text as written
};

// "KEY [hash] = text" or "KEY = text".
bool ParseEntry(const std::string& line, Entry& e) {
    // The first '=' splits, so the text may hold more of them: in "K [1a2b] = a = b" the key is
    // "K", the hash "1a2b" and the text "a = b".
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    std::string key = Trim(std::string_view(line).substr(0, eq));
    if (!key.empty() && key.back() == ']') {
        const std::size_t open = key.rfind('[');
        if (open == std::string::npos) return false;
        e.hash = key.substr(open + 1, key.size() - open - 2);
        key = Trim(std::string_view(key).substr(0, open));
    }
    if (key.empty()) return false;
    e.key = key;
    e.text = Trim(std::string_view(line).substr(eq + 1));
    return true;
}

// The first line that is neither blank nor a comment decides; if it is not a language line the
// result is empty, whatever follows.
std::string LanguageOf(const std::vector<std::string>& lines) {
    for (const std::string& raw : lines) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        return line.rfind("language ", 0) == 0 ? Trim(std::string_view(line).substr(9)) : std::string();
    }
    return {};
}

bool IsLoc(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".loc") == 0;
}

}  // namespace

int WriteLoc(const std::vector<std::string>& paths, const std::string& addMissing, const std::string& language) {
    std::vector<std::string> all = paths;
    const bool addTo = !addMissing.empty();
    bool created = false;
    // A file that is already among the paths must not be read twice, so it is added only when it
    // is missing there and exists.
    if (addTo && std::find(all.begin(), all.end(), addMissing) == all.end()) {
        if (std::filesystem::exists(addMissing)) {
            all.push_back(addMissing);
        } else {
            if (language.empty()) {
                std::cerr << "storyc: --lang LANGUAGE names the language of a new " << addMissing << "\n";
                return 1;
            }
            created = true;
        }
    }
    std::vector<dialogue::SourceFile> files;
    if (!ReadSources(all, files)) return 1;
    const dialogue::StoryBuild b = dialogue::CompileStory(files);
    if (!b.ok) {
        for (const dialogue::Diagnostic& d : b.diagnostics) std::cerr << d.ToString() << "\n";
        std::cerr << "storyc: the story has errors; no translation file written\n";
        return 1;
    }
    // The pointers refer into b.sourceTexts, so b must outlive this map and stay unchanged. With a
    // key present twice, emplace keeps the first.
    std::map<std::string, const dialogue::SourceText*> source;  // key -> its text in the story's language
    std::set<std::string> storyLanguages;
    for (const dialogue::SourceText& t : b.sourceTexts) {
        source.emplace(t.key, &t);
        storyLanguages.insert(t.language);
    }
    std::map<std::string, std::set<std::string>> translated;  // language -> keys
    struct Work {
        std::size_t file;
        std::vector<std::string> lines;
        bool crlf;
        std::string language;
    };
    std::vector<Work> work;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!IsLoc(files[i].path)) continue;
        Work w{i, {}, false, {}};
        w.lines = SplitLines(files[i].text, &w.crlf);
        w.language = LanguageOf(w.lines);
        if (storyLanguages.count(w.language)) continue;  // a source of texts, not a translation
        for (const std::string& raw : w.lines) {
            Entry e;
            const std::string line = Trim(raw);
            if (!line.empty() && line[0] != '#' && line.rfind("language ", 0) != 0 && ParseEntry(line, e) &&
                !e.text.empty())
                translated[w.language].insert(e.key);
        }
        work.push_back(std::move(w));
    }
    // The new file has no entry in `files`; the index files.size() marks it, and the second pass
    // then takes its path from addMissing.
    if (created) work.push_back({files.size(), {"language " + language}, false, language});
    int entries = 0, stale = 0, added = 0, written = 0;
    for (Work& w : work) {
        const std::string& path = w.file < files.size() ? files[w.file].path : addMissing;
        std::vector<std::string> out;
        for (const std::string& raw : w.lines) {
            const std::string line = Trim(raw);
            if (line.rfind("#.", 0) == 0) continue;  // the source texts written last time
            Entry e;
            if (line.empty() || line[0] == '#' || line.rfind("language ", 0) == 0 || !ParseEntry(line, e) ||
                !source.count(e.key)) {
                out.push_back(raw);
                continue;
            }
            const dialogue::SourceText& s = *source[e.key];
            const std::string hash = dialogue::SourceHash(s.text);
            // An entry with no hash or no text takes today's hash, so it does not count as stale.
            // Any other hash is written back as it was, so a stale entry remains stale on the next
            // run.
            if (e.hash.empty() || e.text.empty()) e.hash = hash;
            stale += e.hash != hash;
            ++entries;
            out.push_back("#. " + Encoded(s.text));
            out.push_back(e.key + " [" + e.hash + "] =" + (e.text.empty() ? "" : " " + e.text));
        }
        if (addTo && path == addMissing) {
            bool first = true;
            for (const dialogue::SourceText& s : b.sourceTexts) {
                if (translated[w.language].count(s.key)) continue;
                // Marked at once, so a key that comes up again in sourceTexts is not added twice.
                translated[w.language].insert(s.key);
                // One blank line sets the first added entry apart, unless the file already ends in
                // one.
                if (first && !out.empty() && !Trim(out.back()).empty()) out.push_back("");
                first = false;
                out.push_back("#. " + Encoded(s.text));
                out.push_back(s.key + " [" + dialogue::SourceHash(s.text) + "] =");
                ++added;
            }
        }
        const std::string text = JoinLines(out, w.crlf, true);
        if (w.file < files.size() && text == files[w.file].text) continue;
        if (!WriteText(path, text)) return 1;
        ++written;
    }
    std::cout << "storyc: " << written << " translation file" << (written == 1 ? "" : "s") << " written; "
              << entries << " translation" << (entries == 1 ? "" : "s") << ", " << stale << " stale";
    if (addTo) std::cout << ", " << added << " to translate added to " << addMissing;
    std::cout << "\n";
    return 0;
}

}  // namespace storyc
