// The story compiler: turns story sources (*.story, one per package) and translation files (*.loc)
// into the story export that ArticyDatabase loads. The format is documented in content/README.md.
// `storyc` is a thin command line over this; tests compile fixture sources with it directly.
//
//     StoryBuild b = CompileStory({{"ch1.story", text}}, /*warnings=*/true);
//     for (const Diagnostic& d : b.diagnostics) std::cerr << d.ToString() << "\n";  // file:line: message
//     if (b.ok) write(b.json);
#pragma once

#include "dialogue/Database.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dialogue {

struct SourceFile {
    std::string path;  // shown in diagnostics; a path ending in ".loc" is a translation file
    std::string text;
    // The file's name in the export's "Origin" fields (storyc: relative to the story folder, so the
    // export does not depend on where the sources lie); empty: `path`.
    std::string origin = {};
    const std::string& OriginName() const { return origin.empty() ? path : origin; }
};

struct Diagnostic {
    std::string file;
    int line = 0;
    bool warning = false;
    std::string message;
    // "file:line: message" or "file:line: warning: message".
    std::string ToString() const;
};

// A dialogue fragment's source line and its tech name; `generated` when the line has no `id=` and the
// name comes from its place in its container (`storyc ids` writes those names into the lines).
struct FragmentLine {
    int file = 0;  // index in the files given
    int line = 0;
    std::string name;
    bool generated = false;
    bool hasAttributes = false;  // the line has a " | " part
};

// A text in a language the story is written in (a line's, a display name's, or one of a .loc file
// in that language), where it is defined.
struct SourceText {
    std::string key, text, language;
    int file = 0, line = 0;
};

// The hash a translation keeps of the source text it translates ("KEY [1a2b3c4d] = ..." in a .loc
// file): 8 hex digits of the text's 32-bit FNV-1a hash. A translation whose hash is not that of
// today's source text is stale: check warns about it, and the export holds the source text for it.
std::string SourceHash(std::string_view text);

struct StoryBuild {
    bool ok = false;                      // no errors
    std::string json;                     // the export (empty when not ok)
    std::vector<Diagnostic> diagnostics;  // errors, then (when asked) warnings
    std::vector<FragmentLine> fragments;  // in source order (also when not ok)
    std::vector<SourceText> sourceTexts;  // in file and line order (unless CompileOutputs::sourceTexts is off)
    // With CompileOutputs::database: the database the export loads to (null when not ok, or with
    // `databaseError` when the export would not load).
    std::unique_ptr<ArticyDatabase> database;
    std::string databaseError;
    // With CompileOutputs::handOverRecords: the compiler's own records of the story (millions of
    // small pieces for a long one), for the caller to free when it suits it.
    std::shared_ptr<const void> records;
    bool jsonSinkFailed = false;  // CompileOutputs::jsonSink refused a piece
};

// What a compile hands back besides the export's text and the diagnostics.
struct CompileOutputs {
    // The database of the story, built from what was compiled rather than read from the export
    // (storyc writes the compact form from it).
    bool database = false;
    std::string sourceName = "story";  // names the story in the database's errors
    // Hand the compiler's records over in StoryBuild::records instead of freeing them on return
    // (storyc frees them on a thread of its own while it writes its files).
    bool handOverRecords = false;
    bool sourceTexts = true;  // StoryBuild::sourceTexts (storyc build has no use for them)
    // When set, the export's text goes here in pieces as it is written, instead of into
    // StoryBuild::json: every piece's size is a multiple of 32 bytes but the last one's (so
    // ContentHasher takes them as they come). A piece it refuses (false) sets jsonSinkFailed.
    std::function<bool(std::string_view)> jsonSink;
};

// Compiles the files in order. With `warnings`, also reports unreachable fragments, missing
// translations and translations of unknown keys (never fatal).
// What an update of a story would break for existing saves: the names a save may hold (packages,
// variables, flows, dialogues, fragments and entities, as "Kind name") that the previous export
// has and the new one neither has nor renames (`renamed OLD -> NEW`). `error` is set when the
// previous export cannot be read.
std::vector<std::string> BrokenByUpdate(const std::string& previousExport, const std::string& newExport,
                                        std::string* error);

// What the game brings to the checks of a story: what it reads and writes of the story's variables
// itself (the player's name, the rating), and the names scripts and texts may use. An empty set
// leaves its check out.
struct StoryRules {
    std::set<std::string> gameReads, gameWrites;  // full variable names ("player.rating")
    std::set<std::string> prices;        // hard-currency keys (price=, <price-tag>, AddToHardCurrency)
    std::set<std::string> achievements;  // UnlockAchievement's keys
    std::set<std::string> sprites;       // inline sprites (<sprite name=emoji/wave>)
    // SetProfilePicture's conversants (their object names) and the pictures each has.
    std::map<std::string, std::set<std::string>> profilePictures;
    std::string playerTag;  // the text the player's name replaces ("<Player>")
    // Also warn about variables written and never read, or read and never written (storyc check
    // does; the fixtures of some tests use variables only in part).
    bool variableUses = false;
};

StoryBuild CompileStory(const std::vector<SourceFile>& files, bool warnings = false, const StoryRules& rules = {},
                        const CompileOutputs& outputs = {});

}  // namespace dialogue
