// storyc: the writers' story compiler.
//   storyc build SRC... -o story.json     compile; every error is "file:line: message"; exit 1 on errors;
//                                         also writes the compact form the game reads (story.zsb)
//   storyc check SRC...                   the same checks plus warnings; writes nothing
//        [--game game.json]               (check) the game's names the story uses (default: ../game.json)
//        [--format gnu]                   (both) file:line:col: error: message, as editors read them
//   (build and check) --previous OLD.json list what saves made with OLD.json name and this version
//                                         no longer has nor renames
//        [--photos DIR]                   (both) every photo a line names (picture=NAME) must be a plain
//                                         name (letters, digits, _ and -) with a file DIR/NAME.png
//                                         and a description, the text "Photo.NAME" of a .loc file
//        [--root DIR]                     (both) the export names each fragment's source ("Origin")
//                                         relative to DIR, by default to the folder holding the sources,
//                                         so it does not depend on where the checkout lies
//   storyc play story.json [--start TECHNAME] [--choices 2,1,1] [--lang ID] [--set ns.var=value]...
//        [--name NAME] [--seed N] [--game game.json]
//                                         play in the terminal as the game does; choices from --choices,
//                                         then stdin, numbered as the game shows them (top to bottom);
//                                         at the prompt, v lists the variables, b goes back one choice
//   storyc stats story.json [--game game.json]   words, lines, paths and reading times per chapter
//   storyc graph story.json -o story.dot [--game game.json]   the flows as a graph (and SVG with dot)
//   storyc watch SRC... -o story.json [--photos DIR] [--changes N]
//                                         check and build again on every save of a source
//   storyc ids SRC...                     writes into every line without an id= the name it has today
//   storyc loc SRC... [--add-missing FILE.loc [--lang ID]]
//                                         refreshes the translation files: the source text as a comment
//                                         above each translation and its hash beside the key
//   storyc coverage story.json COVERAGE... [--min PERCENT]
//                                         the share of dialogue fragments the runs that wrote the
//                                         coverage files (zodirid --coverage) reached, per package
//                                         and in all, and the ones never reached; exit 1 below --min
#include "Files.h"
#include "GameRules.h"
#include "Graph.h"
#include "Ids.h"
#include "Loc.h"
#include "Play.h"
#include "Report.h"
#include "Stats.h"
#include "Watch.h"

#include "dialogue/CompactStory.h"
#include "dialogue/Features.h"
#include "dialogue/FlowPlayer.h"
#include "dialogue/Objects.h"
#include "dialogue/Log.h"
#include "dialogue/StorySource.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

using namespace dialogue;

namespace {


// Lists what saves made with `previousPath` name and this build no longer has (nor renames).
void ReportUpdate(const std::string& previousPath, const std::string& json, int& warnings) {
    std::string previous, error;
    if (!storyc::ReadText(previousPath, previous)) {
        std::cerr << previousPath << ":0: cannot be read\n";
        ++warnings;
        return;
    }
    for (const std::string& entry : BrokenByUpdate(previous, json, &error)) {
        const std::size_t space = entry.find(' ');
        std::cerr << previousPath << ":0: warning: saves may name " << entry.substr(0, space) << " '"
                  << entry.substr(space + 1) << "', which this version no longer has (add 'renamed "
                  << entry.substr(space + 1) << " -> NEW' if it moved)\n";
        ++warnings;
    }
    if (!error.empty()) {
        std::cerr << previousPath << ":0: " << error << "\n";
        ++warnings;
    }
}

bool PlainPhotoName(const std::string& name) {
    // The name becomes part of a file path, so slashes and dots are left out. Spelling out the
    // ranges keeps the answer independent of the locale, which std::isalnum would not.
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// The photos the story names, each checked against the photo folder. Errors name the line that
// names the photo (found in the sources) or, failing that, the fragment.
int CheckPhotos(const std::vector<SourceFile>& files, const ArticyDatabase& db, const std::string& photos) {
    std::map<std::string, std::string> named;  // photo -> first fragment naming it
    for (const auto& object : db.Objects())
        if (auto* fragment = object->As<DialogueFragment>())
            if (auto* media = fragment->GetFeature<Feature_Media_ContentFeature>())
                if (!media->Picture_Name().empty()) named.emplace(media->Picture_Name(), fragment->TechnicalName);
    std::map<std::string, std::pair<int, std::string>> where;  // photo -> (order, "file:line")
    int order = 0;
    for (const SourceFile& f : files) {
        std::istringstream lines(f.text);
        std::string line;
        for (int n = 1; std::getline(lines, line); ++n) {
            const size_t bar = line.find(" | ");
            if (bar == std::string::npos) continue;
            std::istringstream attributes(line.substr(bar + 3));
            std::string token;
            while (attributes >> token) {
                for (const char* key : {"picture=", "Media_Content.Picture_Name=", "Feature_Media_Content.Picture_Name="}) {
                    if (token.rfind(key, 0) != 0) continue;
                    std::string value = token.substr(std::string(key).size());
                    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
                    where.emplace(value, std::pair{order++, f.path + ":" + std::to_string(n)});
                }
            }
        }
    }
    std::vector<std::pair<int, std::string>> errors;  // in the order of the sources
    for (const auto& [name, fragment] : named) {
        auto at = where.find(name);
        const int rank = at != where.end() ? at->second.first : order;
        const std::string place = at != where.end() ? at->second.second : "story: " + fragment;
        if (!PlainPhotoName(name))
            errors.emplace_back(rank, place + ": photo name \"" + name + "\" is not a plain name (letters, digits, _ and -)");
        else if (!std::filesystem::is_regular_file(std::filesystem::path(photos) / (name + ".png")))
            errors.emplace_back(rank, place + ": no photo \"" + name + "\" in " + photos);
        // Players who cannot see the screen hear the photo's description instead.
        if (PlainPhotoName(name) && !db.GetLocalization().HasKey("Photo." + name))
            errors.emplace_back(rank, place + ": photo \"" + name + "\" has no description: add \"Photo." + name +
                                          " = what it shows\" to a .loc file");
    }
    std::stable_sort(errors.begin(), errors.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& e : errors) std::cerr << e.second << "\n";
    if (!errors.empty()) std::cerr << "storyc: " << errors.size() << " error" << (errors.size() == 1 ? "" : "s") << "\n";
    return errors.empty() ? 0 : 1;
}


// The folder the export's "Origin" names are relative to: `root` when given, else the deepest folder
// holding every source.
std::filesystem::path OriginRoot(const std::vector<std::string>& paths, const std::string& root) {
    namespace fs = std::filesystem;
    if (!root.empty()) return fs::absolute(root).lexically_normal();
    fs::path common;
    for (const std::string& p : paths) {
        const fs::path folder = fs::absolute(p).lexically_normal().parent_path();
        if (common.empty()) {
            common = folder;
            continue;
        }
        while (!common.empty() && common != common.root_path()) {
            const fs::path rel = folder.lexically_relative(common);
            if (!rel.empty() && *rel.begin() != "..") break;
            common = common.parent_path();
        }
    }
    return common;
}

// A source's name relative to `root` ("a/b.story"); the whole path when it has none.
std::string OriginName(const std::string& path, const std::filesystem::path& root) {
    const std::filesystem::path full = std::filesystem::absolute(path).lexically_normal();
    const std::filesystem::path rel = full.lexically_relative(root);
    return rel.empty() ? full.generic_string() : rel.generic_string();
}

int Build(const std::vector<std::string>& paths, const std::string& output, bool check,
          const std::string& previous = {}, const std::string& photos = {}, const std::string& root = {},
          const std::string& game = {}, bool gnu = false, bool exitWhenDone = false) {
    std::vector<SourceFile> files;
    const std::filesystem::path originRoot = OriginRoot(paths, root);
    for (const std::string& p : paths) {
        SourceFile f{p, {}, OriginName(p, originRoot)};
        if (!storyc::ReadText(p, f.text)) {
            std::cerr << p << ":0: cannot be read\n";
            return 1;
        }
        files.push_back(std::move(f));
    }
    dialogue::StoryRules rules;
    rules.variableUses = check;
    // The game's names (content/game.json beside the story folder, or --game) for check's warnings.
    std::string gameJson = game;
    if (gameJson.empty() && check) {
        const std::filesystem::path folder = std::filesystem::absolute(paths.front()).parent_path();
        for (const std::filesystem::path& p : {folder / "game.json", folder.parent_path() / "game.json"})
            if (gameJson.empty() && std::filesystem::is_regular_file(p)) gameJson = p.string();
    }
    if (!storyc::GameRules(gameJson, rules)) return 1;
    // The database comes straight from the compiled story: the runtime's own checks judge what
    // storyc wrote without reading the export back.
    CompileOutputs outputs;
    outputs.database = true;
    outputs.sourceName = output.empty() ? "story" : output;
    outputs.handOverRecords = true;
    outputs.sourceTexts = false;
    // The export goes to its file as it is written (--previous reads it whole).
    storyc::PieceFile json(output);
    const bool streamed = !check && previous.empty();
    if (streamed) {
        if (!json.Open()) return 1;
        outputs.jsonSink = [&json](std::string_view piece) { return json.Write(piece); };
    } else if (check && previous.empty()) {
        outputs.jsonSink = [](std::string_view) { return true; };  // check writes nothing
    }
    StoryBuild b = CompileStory(files, check, rules, outputs);
    // Freeing the compiler's records takes as long as a good part of the compile: a thread does it
    // while the files are written.
    std::thread freeing([records = std::move(b.records)]() mutable { records.reset(); });
    struct Joined {
        std::thread& t;
        ~Joined() { t.join(); }
    } joined{freeing};
    int errors = 0, warnings = 0;
    for (const Diagnostic& d : b.diagnostics) {
        std::cerr << (gnu ? storyc::GnuLine(d, files) : d.ToString()) << "\n";
        (d.warning ? warnings : errors)++;
    }
    if (!b.ok) {
        std::cerr << "storyc: " << errors << " error" << (errors == 1 ? "" : "s") << "\n";
        return 1;
    }
    if (!b.database) {
        std::cerr << "storyc: the compiled story does not load: " << b.databaseError << "\n";
        return 1;
    }
    if (!previous.empty()) ReportUpdate(previous, b.json, warnings);
    if (!photos.empty() && CheckPhotos(files, *b.database, photos) != 0) return 1;
    if (check) {
        std::cerr << "storyc: ok, " << warnings << " warning" << (warnings == 1 ? "" : "s") << "\n";
        return 0;
    }
    // The JSON first, then its compact form: a compact file never claims a JSON not yet written.
    if (streamed && b.jsonSinkFailed) {
        std::cerr << output << ":0: cannot be written\n";
        return 1;
    }
    if (streamed ? !json.Commit() : !storyc::WriteText(output, b.json)) return 1;
    const std::string compact =
        WriteCompactStory(*b.database, streamed ? json.Size() : b.json.size(), streamed ? json.Hash() : ContentHash(b.json),
                          FileModifiedTicks(output));
    const int rc = storyc::WriteText(CompactStoryPath(output).string(), compact) ? 0 : 1;
    if (exitWhenDone) {
        // What is left (the database, the compiler's records still being freed) goes back with the
        // process: freeing it piece by piece would only make the build longer.
        std::cout.flush();
        std::cerr.flush();
        std::_Exit(rc);
    }
    return rc;
}

int Coverage(const std::string& storyPath, const std::vector<std::string>& coverageFiles, double minPercent) {
    std::string text;
    if (!storyc::ReadText(storyPath, text)) {
        std::cerr << storyPath << ":0: cannot be read\n";
        return 1;
    }
    const nlohmann::json story = nlohmann::json::parse(text, nullptr, false);
    if (story.is_discarded() || !story.contains("Objects") || !story["Objects"].is_array()) {
        std::cerr << storyPath << ":0: not a story export\n";
        return 1;
    }
    std::set<std::string> reached;
    for (const std::string& path : coverageFiles) {
        std::ifstream in(path);
        if (!in) {
            std::cerr << path << ":0: cannot be read\n";
            return 1;
        }
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) reached.insert(line);
        }
    }
    struct Fragment {
        std::string name, origin;
    };
    std::map<std::string, std::pair<int, int>> perPackage;  // package -> (reached, all), in name order
    std::vector<Fragment> missed;
    int all = 0, hit = 0;
    for (const nlohmann::json& o : story["Objects"]) {
        if (!o.is_object() || o.value("Kind", "") != "DialogueFragment") continue;
        const std::string name = o.value("TechnicalName", "");
        auto& [packageHit, packageAll] = perPackage[o.value("Package", "")];
        ++all, ++packageAll;
        if (reached.count(name)) {
            ++hit, ++packageHit;
        } else {
            missed.push_back({name, o.value("Origin", "?")});
        }
    }
    auto percent = [](int part, int whole) { return whole ? 100.0 * part / whole : 100.0; };
    for (const auto& [package, counts] : perPackage)
        std::cout << fmt::format("{:<24} {:>5} / {:<5} {:6.1f} %\n", package, counts.first, counts.second,
                                 percent(counts.first, counts.second));
    std::cout << fmt::format("{:<24} {:>5} / {:<5} {:6.1f} %\n", "all", hit, all, percent(hit, all));
    if (!missed.empty()) {
        // By file, then line number.
        auto place = [](const Fragment& f) {
            const std::size_t colon = f.origin.rfind(':');
            int line = 0;
            if (colon != std::string::npos) line = std::atoi(f.origin.c_str() + colon + 1);
            return std::make_pair(f.origin.substr(0, colon), line);
        };
        std::sort(missed.begin(), missed.end(), [&](const Fragment& a, const Fragment& b) { return place(a) < place(b); });
        std::cout << "never reached:\n";
        for (const Fragment& f : missed) std::cout << "  " << f.origin << ": " << f.name << "\n";
    }
    if (percent(hit, all) + 1e-9 < minPercent) {
        std::cerr << fmt::format("storyc: coverage {:.1f} % is below {:.1f} %\n", percent(hit, all), minPercent);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"storyc: compiles, checks and plays Zodirid stories"};
    app.require_subcommand(1);
    std::vector<std::string> sources;
    std::string output;
    auto* build = app.add_subcommand("build", "compile story sources into a story export");
    build->add_option("sources", sources, "*.story and *.loc files")->required();
    build->add_option("-o,--output", output, "the export to write")->required();
    std::string previous, photos, root;
    build->add_option("--previous", previous, "an earlier export: list what this version breaks for its saves");
    build->add_option("--photos", photos, "folder of the photos the story names (checked)");
    build->add_option("--root", root, "name the sources in the export relative to this folder (default: theirs)");
    auto* check = app.add_subcommand("check", "check story sources and warn about likely mistakes");
    check->add_option("sources", sources, "*.story and *.loc files")->required();
    check->add_option("--previous", previous, "an earlier export: list what this version breaks for its saves");
    check->add_option("--photos", photos, "folder of the photos the story names (checked)");
    check->add_option("--root", root, "name the sources in the export relative to this folder (default: theirs)");
    std::string format = "plain";
    for (CLI::App* command : {build, check})
        command->add_option("--format", format, "plain (file:line: message) or gnu (file:line:col: error: message)")
            ->check(CLI::IsMember({"plain", "gnu"}));
    std::string game;
    check->add_option("--game", game, "the game's settings whose names the story uses (default: ../game.json)");
    std::string story, lang;
    storyc::PlayOptions playing;
    auto* play = app.add_subcommand("play", "play a compiled story in the terminal as the game does");
    play->add_option("story", playing.story, "the story export")->required();
    play->add_option("--start", playing.start, "tech name of the object to start on");
    play->add_option("--choices", playing.choices, "choices to take first, e.g. 2,1,1");
    play->add_option("--lang", playing.language, "language identifier");
    play->add_option("--set", playing.settings, "set a story variable first: ns.var=value (repeatable)");
    play->add_option("--name", playing.name, "the player's name");
    play->add_option("--seed", playing.seed, "seed of the random typing times");
    play->add_option("--game", playing.game, "the game's settings (default: game.json found near the story)");
    auto* stats = app.add_subcommand("stats", "words, lines, paths and reading times of a compiled story");
    stats->add_option("story", story, "the story export")->required();
    stats->add_option("--game", game, "the game's settings (default: game.json found near the story)");
    auto* graph = app.add_subcommand("graph", "write the flows of a compiled story as a graph (DOT, and SVG with dot)");
    graph->add_option("story", story, "the story export")->required();
    graph->add_option("-o,--output", output, "the DOT file to write")->required();
    graph->add_option("--game", game, "the game's settings (default: game.json found near the story)");
    std::vector<std::string> coverageFiles;
    double minPercent = 0;
    auto* coverage = app.add_subcommand("coverage", "report which dialogue fragments coverage runs reached");
    coverage->add_option("story", story, "the story export")->required();
    coverage->add_option("coverage", coverageFiles, "files written by zodirid --coverage")->required();
    coverage->add_option("--min", minPercent, "fail below this share of fragments reached (percent)")
        ->check(CLI::Range(0.0, 100.0));
    int changes = -1;
    auto* watch = app.add_subcommand("watch", "check and build the story again on every save of a source");
    watch->add_option("sources", sources, "*.story and *.loc files")->required();
    watch->add_option("-o,--output", output, "the export to write")->required();
    watch->add_option("--photos", photos, "folder of the photos the story names (checked)");
    watch->add_option("--root", root, "name the sources in the export relative to this folder (default: theirs)");
    watch->add_option("--changes", changes, "stop after this many rebuilds (default: never)");
    auto* ids = app.add_subcommand("ids", "write into every line without id= the name it has today");
    ids->add_option("sources", sources, "*.story and *.loc files (the *.story files are rewritten)")->required();
    std::string addMissing;
    auto* loc = app.add_subcommand("loc", "refresh the translation files: source texts as comments, their hashes");
    loc->add_option("sources", sources, "*.story and *.loc files (the translation files are rewritten)")->required();
    loc->add_option("--add-missing", addMissing, "add to this file every key its language does not translate");
    loc->add_option("--lang", lang, "the language of a new --add-missing file");
    CLI11_PARSE(app, argc, argv);
    if (*loc) return storyc::WriteLoc(sources, addMissing, lang);
    if (*ids) return storyc::WriteIds(sources);
    if (*watch)
        return storyc::Watch(sources, [&] {
            // The check's warnings, then the build (which repeats only the errors).
            const int checked = Build(sources, "", true, previous, photos, root, game, format == "gnu");
            return checked != 0 ? checked : Build(sources, output, false, previous, photos, root, {}, format == "gnu");
        }, changes);
    if (*build) return Build(sources, output, false, previous, photos, root, {}, format == "gnu", true);
    if (*check) return Build(sources, "", true, previous, photos, root, game, format == "gnu");
    if (*coverage) return Coverage(story, coverageFiles, minPercent);
    if (*stats) return storyc::Stats(story, game);
    if (*graph) return storyc::Graph(story, output, game);
    return storyc::Play(playing);
}
