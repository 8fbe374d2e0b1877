// The story compiler.
//
// Sections: 1. lines and blocks  2. the graph being built  3. statements  4. resolving names,
// checking scripts and warnings  5. writing the export
#include "dialogue/StorySource.h"

#include "dialogue/Features.h"
#include "dialogue/Localization.h"
#include "dialogue/Objects.h"
#include "dialogue/Script.h"
#include "dialogue/ScriptMethods.h"
#include "dialogue/StoryLint.h"
#include "dialogue/Variables.h"
#include "dialogue/internal/Json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace dialogue {

// Gives the "file:line: message" form, with "warning: " in front of the message for a warning, as
// in "a.story:12: warning: ...".
std::string Diagnostic::ToString() const {
    return file + ":" + std::to_string(line) + ": " + (warning ? "warning: " : "") + message;
}

namespace {

using ojson = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// 1. Lines and blocks

struct Line {
    // Width of the leading blanks, a space counting one and a tab four. Blocks nests lines by
    // comparing these numbers, so a tab and four spaces are the same depth.
    int indent = 0;
    int number = 0;
    std::string_view text;  // in the source file's text
    // The lines nested under this one. Their `text` views the source file's string like the
    // parent's, so the SourceFile must stay in place while the tree is used.
    std::vector<Line> children;
};

std::string_view TrimView(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}
std::string Trim(std::string_view s) {
    return std::string(TrimView(s));
}

// Dots are refused here, unlike in IsName. Namespaces and variable names pass through this test,
// so a full name "ns.var" holds exactly one dot.
bool IsIdent(std::string_view s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// A tech name: letters, digits, '_' and '.'.
bool IsName(std::string_view s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; });
}

// Mixes in one byte at a time and takes the running value as a parameter, so Hash64(b, Hash64(a))
// equals the hash of a and b joined. PinId depends on this. Object and pin ids come from here, so
// changing either number changes the ids a story is exported with.
std::uint64_t Hash64(std::string_view s, std::uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The export's text, written straight into one string. The bytes are those of a compact
// nlohmann::json dump (keys in the order written, strings escaped the same way, floats in its
// shortest round-trip form), so the export does not depend on how it was produced.
class JsonText {
public:
    // Grows to the whole export without a sink; with one it holds only what was written since the
    // last flush.
    std::string out;
    // When set, the text goes to the sink in pieces instead of staying in `out`: each piece a
    // multiple of 32 bytes but the last (so that it can be hashed piece by piece).
    const std::function<bool(std::string_view)>* sink = nullptr;
    // Stays set after the first refusal. From then on the sink is not called again, but Flush
    // keeps discarding the text, so the writer runs to its end without piling up memory.
    bool sinkFailed = false;

    // Hands what is written so far to the sink once there is enough of it (all of it when `last`).
    // Only between values: nothing written may still need changing.
    void Flush(bool last) {
        if (!sink || (!last && out.size() < kPiece)) return;
        // Rounds down to a multiple of 32 and leaves the rest for the next piece: 1048600 bytes
        // hand over 1048576 and keep 24. The last call sends the remainder whatever its length.
        const std::size_t n = last ? out.size() : out.size() & ~std::size_t{31};
        if (!sinkFailed && !(*sink)(std::string_view(out).substr(0, n))) sinkFailed = true;
        out.erase(0, n);
    }
    // Flush does nothing below this size unless it is the last call, so calling it before each
    // object or text costs little.
    static constexpr std::size_t kPiece = std::size_t{1} << 20;

    // A new object or array starts with `first` set, so its first member gets no comma. Separate
    // runs before the bracket and puts the comma the object itself may need among its siblings.
    void Open() { Separate(), out += '{', first = true; }
    // Clearing `first` matters for what follows: the closed object is now an earlier sibling, so
    // the next value or key in the parent needs a comma.
    void Close() { out += '}', first = false; }
    void OpenArray() { Separate(), out += '[', first = true; }
    void CloseArray() { out += ']', first = false; }
    // A key of the open object; its value follows. `Key` takes the writer's own names (plain
    // ASCII, nothing to escape), `TextKey` any text.
    void Key(std::string_view key) {
        // Comma, quotes, key and colon are put together here and appended in one go. The largest
        // case takes key length + 4 bytes, so keys of up to 36 characters use the buffer and
        // longer ones are appended in parts.
        char buf[40];
        std::size_t n = 0;
        if (!first) buf[n++] = ',';
        if (key.size() + 4 > sizeof buf) {
            out.append(buf, n);
            out += '"';
            out += key;
            out += "\":";
        } else {
            buf[n++] = '"';
            std::memcpy(buf + n, key.data(), key.size());
            n += key.size();
            buf[n++] = '"';
            buf[n++] = ':';
            out.append(buf, n);
        }
        first = true;  // the value needs no comma
    }
    // Like Key, but the text is escaped. Setting `first` after the colon keeps Separate from
    // putting a comma between the key and its value.
    void TextKey(std::string_view key) {
        Separate();
        String(key);
        out += ':';
        first = true;
    }
    void Str(std::string_view s) {
        Separate();
        String(s);
    }
    void Int(std::int64_t v) { Number(v); }
    void Uint(std::uint64_t v) { Number(v); }
    void Bool(bool v) {
        Separate();
        out += v ? "true" : "false";
    }
    void Float(double v) {
        Separate();
        // JSON has no infinity or NaN, so these become null, as in the library's own dump. A float
        // argument is widened to double first, so 0.1f is written as 0.10000000149011612.
        if (!std::isfinite(v)) {
            out += "null";
            return;
        }
        char buf[64];
        char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, end);
    }
    void Null() {
        Separate();
        out += "null";
    }

private:
    // Every value passes through here. It writes the comma if something already stands before the
    // value in the same object or array, and leaves `first` cleared for the next one.
    void Separate() {
        if (!first) out += ',';
        first = false;
    }
    template <class T>
    void Number(T v) {
        Separate();
        // Large enough for any 64-bit integer: at most 20 characters, sign included. The to_chars
        // call therefore cannot run out of room.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
    }
    // Appends `s` in quotes. Bytes that need no escape are copied in whole runs, and a run is only
    // broken by a quote, a backslash or a control character. Multi-byte UTF-8 sequences are
    // checked and stay part of the run.
    void String(std::string_view s) {
        const std::size_t start = out.size();
        out += '"';
        std::size_t plain = 0;  // start of the run of bytes copied as they are
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0x80) {
                const std::size_t n = json::Utf8SequenceLength(s, i);
                if (n == 0) {
                    // Text that is not UTF-8 is left to the library, which refuses it as it always has.
                    out.resize(start);
                    // The half-written string has been cut off again by now. The library's dump
                    // throws on invalid UTF-8 by default; the exception leaves Write and reaches
                    // the handler in CompileStory.
                    out += ojson(std::string(s)).dump();
                    return;
                }
                i += n - 1;
                continue;
            }
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            // For a"b, at the quote: the run "a" is copied, `plain` moves past the quote, and a
            // backslash and the quote are written. The "b" is copied with the last run after the
            // loop.
            out.append(s.data() + plain, i - plain);
            plain = i + 1;
            out += '\\';
            switch (c) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '\b':
                    out += 'b';
                    break;
                case '\t':
                    out += 't';
                    break;
                case '\n':
                    out += 'n';
                    break;
                case '\f':
                    out += 'f';
                    break;
                case '\r':
                    out += 'r';
                    break;
                default: {
                    static constexpr char hex[] = "0123456789abcdef";
                    out += "u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                }
            }
        }
        out.append(s.data() + plain, s.size() - plain);
        out += '"';
    }

    bool first = true;
};

// ---------------------------------------------------------------------------------------------
// 2. The graph being built

struct PinRef {
    // An index into StoryCompiler::nodes, not an ObjectId. Indexes stay right as the vector grows
    // and are known before Resolve hands out ids; -1 means no node.
    int node = -1;
    bool output = true;
    int index = 0;
};

struct PinDef {
    // The hash of a script's text, as AddScript returns it. The text itself is found in
    // StoryCompiler::scripts.
    std::optional<std::int32_t> script;
    // In the order the connections were made, which is the order in which the source gives them
    // and in which they are exported.
    std::vector<PinRef> connections;
};

// An object's input or output pins, held in the object (no kind has more than two on a side).
class PinList {
public:
    // A larger request is cut to the two places there are. PinDefs beyond `count` are not cleared,
    // but size() and the iterators do not show them.
    void resize(std::size_t n) { count = static_cast<std::uint8_t>(std::min(n, std::size(pins))); }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    PinDef& operator[](std::size_t i) { return pins[i]; }
    const PinDef& operator[](std::size_t i) const { return pins[i]; }
    const PinDef* begin() const { return pins; }
    const PinDef* end() const { return pins + count; }

private:
    PinDef pins[2];
    std::uint8_t count = 0;
};

// One word after the '|' of a line. `flag` marks a word without '=', which lets "seen" mean true
// while "seen=" is an attribute with an empty value.
struct Attr {
    std::string key;
    std::string value;
    bool flag = false;
};

// One object of the story graph, filled in two stages. Parsing sets the name, place, keys, pins
// and raw attributes; Resolve then adds the id, the template and the typed features. Until Resolve
// has run, jumps and speakers are plain names that may not exist.
struct Node {
    ObjectKind kind = ObjectKind::DialogueFragment;
    std::string techName;
    std::string_view templ;  // a template's name (static), "\x01" until the speaker's is known
    int package = 0;         // in StoryCompiler::packages
    int file = 0;
    int line = 0;
    // Set by ParseStory for a flow or dialogue at the outermost level. Reachable uses such objects
    // as extra starting points.
    bool topLevel = false;
    bool emptyText = false;  // a line without text
    ObjectId id = 0;
    // fragments and entities
    std::string speaker;
    // Localisation keys, not texts: the texts lie in StoryCompiler::texts. An empty stage key
    // means the line has no stage directions.
    std::string textKey, menuKey, stageKey, displayKey;
    float x = 0, y = 0;
    std::vector<Attr> attrs;  // feature attributes, resolved in section 4
    // Feature properties in the order given (the export groups them by feature, a property given
    // twice keeps its place and its last value); names are the schemas'.
    struct FeatureValue {
        std::string_view feature, property;
        Value value;
    };
    std::vector<FeatureValue> features;
    // Searches from the back, so the last value given for a property wins. The pointer goes into
    // `features` and is invalid once that vector changes.
    const Value* FeatureOf(std::string_view feature, std::string_view property) const {
        for (auto it = features.rbegin(); it != features.rend(); ++it)
            if (it->feature == feature && it->property == property) return &it->value;
        return nullptr;
    }
    // entity
    std::string_view entityTemplate;  // static
    // jump
    std::string jumpTarget;
    // condition / instruction nodes
    std::optional<std::int32_t> expression;
    // NewNode sizes these by kind: none for an entity, one input for the others, and two outputs
    // for a condition, one for most kinds and none for a jump.
    PinList inputs, outputs;
    std::vector<int> refs;  // objects its features name (a skip jump's target)
};

// One entry per use, so the same text can occur many times. CheckScripts, Write and BuildDatabase
// each leave out repeats, and the entry met first supplies the place that is reported.
struct Script {
    std::string text;
    bool condition;
    int file;
    int line;
};

struct VarDecl {
    std::string ns, name;
    VariableType type;
    Value def;
    int file = 0, line = 0;
};

// Compiles one set of files, once: Run parses them into `nodes`, `scripts`, `vars` and the text
// tables, resolves names, checks scripts and then writes the outputs. Errors are collected instead
// of thrown, so one run can report many. The object keeps references to the files and the rules,
// and its tables are not reset, so each compilation needs a new one.
class StoryCompiler {
public:
    StoryCompiler(const std::vector<SourceFile>& files, const StoryRules& rules) : files(files), rules(rules) {}

    // Parses all files before resolving anything, which lets a line name an object from a later
    // file. The export and the database are produced only when there are no errors, and the
    // functions that write them count on that: they look names up without checking the result.
    StoryBuild Run(bool warnings, const CompileOutputs& outputs) {
        // At most one object per line.
        std::size_t lines = 0;
        for (const SourceFile& f : files)
            lines += static_cast<std::size_t>(std::count(f.text.begin(), f.text.end(), '\n')) + 1;
        nodes.reserve(lines);
        byName.reserve(lines);
        // Where each text is defined serves the source texts and the warnings only.
        keepOrigins = outputs.sourceTexts || warnings ||
                      std::any_of(files.begin(), files.end(), [](const SourceFile& f) { return IsLocPath(f.path); });
        // These cases cover every one in which FindSourceTexts runs further down, because
        // translation hashes can only come from .loc files. That function takes each text's file
        // and line from this map.
        if (keepOrigins) keyOrigin.reserve(lines);
        // Must be finished for all files before the first line is parsed, since Fragment consults
        // the names found here when it makes up a name.
        for (const SourceFile& f : files)
            if (!IsLocPath(f.path)) CollectExplicitIds(f.text);
        for (std::size_t i = 0; i < files.size(); ++i) {
            fileIndex = static_cast<int>(i);
            const std::string& path = files[i].path;
            if (IsLocPath(path)) {
                ParseTranslations(files[i].text);
            } else {
                ParseStory(files[i].text);
            }
        }
        // Has to come before CheckScripts and the outputs: it gives the objects their ids and
        // turns attributes into typed features.
        Resolve();
        CheckScripts();
        StoryBuild out;
        // A copy, so `errors` stays as it is; `ok` is settled here, and the warnings added to the
        // diagnostics later do not change it.
        out.diagnostics = errors;
        out.ok = errors.empty();
        out.fragments = std::move(fragmentLines);
        // The source texts: for the caller, for check's warnings, and to tell stale translations.
        if (out.ok && (outputs.sourceTexts || warnings || !translationHash.empty())) FindSourceTexts();
        // Warnings come with the errors too (an error does not hide them), all in file and line order.
        if (warnings) {
            if (out.ok) out.json = Write(outputs.jsonSink ? &outputs.jsonSink : nullptr, out.jsonSinkFailed);
            Database(out, outputs);
            Warnings(out.diagnostics);
            std::map<std::string, int> order;
            for (std::size_t i = 0; i < files.size(); ++i) order.emplace(files[i].path, static_cast<int>(i));
            // Files rank by their position in the input, not by name. On one line errors come
            // before warnings, as false sorts before true, and the stable sort keeps the remaining
            // ties in the order they were found.
            std::stable_sort(out.diagnostics.begin(), out.diagnostics.end(), [&](const Diagnostic& a, const Diagnostic& b) {
                return std::make_tuple(order[a.file], a.line, a.warning) < std::make_tuple(order[b.file], b.line, b.warning);
            });
            out.sourceTexts = std::move(sourceTexts);  // the compiler's last use of them is done
            return out;
        }
        if (out.ok) out.json = Write(outputs.jsonSink ? &outputs.jsonSink : nullptr, out.jsonSinkFailed);
        Database(out, outputs);
        out.sourceTexts = std::move(sourceTexts);
        return out;
    }

    // Builds the in-memory database when it was asked for and the story has no errors. A failure
    // to build goes to `databaseError` and leaves `ok` and the diagnostics alone.
    void Database(StoryBuild& out, const CompileOutputs& outputs) {
        if (!out.ok || !outputs.database) return;
        LoadResult r = BuildDatabase(outputs.sourceName);
        out.database = std::move(r.database);
        out.databaseError = std::move(r.error);
    }

private:
    // Compares the ending exactly, so ".LOC" does not match. Files with other endings are parsed
    // as story files.
    static bool IsLocPath(const std::string& path) {
        return path.size() >= 4 && path.compare(path.size() - 4, 4, ".loc") == 0;
    }

    // The names lines give themselves with `id=` in any file, so that a line without one never takes
    // a name by position that another line holds (a line inserted among lines that have their ids).
    void CollectExplicitIds(const std::string& text) {
        // Works on raw lines, before any parsing. An id= in a comment line or inside a quoted
        // value is therefore collected too; its only effect is that Fragment does not make up that
        // name.
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            const std::string_view line(text.data() + pos, end - pos);
            pos = end + 1;
            std::size_t bar = line.find('|');
            if (bar == std::string_view::npos) continue;
            for (std::size_t at = line.find("id=", bar); at != std::string_view::npos; at = line.find("id=", at + 3)) {
                // The id= must start a word, so "grid=3" is passed over. Reading line[at - 1] is
                // in range: the search starts on the '|' itself, so a match lies at least one
                // character after it.
                if (line[at - 1] != ' ' && line[at - 1] != '|' && line[at - 1] != '\t') continue;
                std::size_t i = at + 3;
                // Both id=F_7 and id="F_7" give F_7. The name ends at the first character that is
                // not a letter, digit, '_' or '.'.
                const bool quoted = i < line.size() && line[i] == '"';
                if (quoted) ++i;
                std::size_t j = i;
                while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_' || line[j] == '.')) ++j;
                if (j > i) explicitIds.emplace(line.substr(i, j - i));
            }
        }
    }

    // Blames the current file, so `fileIndex` must be right at the call. Run sets it per file
    // while parsing and Resolve sets it per object; code that runs outside those loops uses
    // ErrorAt.
    void Error(int line, std::string msg) { errors.push_back({files[fileIndex].path, line, false, std::move(msg)}); }
    void ErrorAt(int file, int line, std::string msg) {
        errors.push_back({files[file].path, line, false, std::move(msg)});
    }

    // Splits a file into lines, drops blank and comment lines, and nests the rest by indentation.
    // Numbers count all the lines of the file, including dropped ones, so they match what an
    // editor shows.
    std::vector<Line> Blocks(const std::string& text) {
        std::vector<Line> flat;
        int number = 0;
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string_view raw = std::string_view(text).substr(pos, end - pos);
            pos = end + 1;
            ++number;
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            // Only the bad line is refused. The lines after it are still read, so one run can
            // report several such lines.
            if (!json::IsValidUtf8(raw)) {
                Error(number, "the line is not valid UTF-8");
                if (end == text.size()) break;
                continue;
            }
            int indent = 0;
            std::size_t i = 0;
            for (; i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'); ++i) indent += raw[i] == '\t' ? 4 : 1;
            const std::string_view body = TrimView(raw.substr(i));
            // '#' starts a comment only as the first character after the indentation; elsewhere it
            // belongs to the line.
            if (body.empty() || body[0] == '#') continue;
            flat.push_back({indent, number, body, {}});
            if (end == text.size()) break;
        }
        // Nest by indentation; every block's lines share one depth.
        std::vector<Line> root;
        // `stack` holds the open blocks and `depths` the indent of the line that owns each, with
        // -1 for the root. The pointers stay valid because a block grows only while it is on top,
        // when no pointer into its lines is left on the stack. Indents 0, 4, 8, 4 give one root
        // line with two children, the first of which has a child of its own.
        std::vector<std::vector<Line>*> stack{&root};
        std::vector<int> depths{-1};
        for (Line& l : flat) {
            while (depths.size() > 1 && l.indent <= depths.back()) {
                depths.pop_back();
                stack.pop_back();
            }
            std::vector<Line>& block = *stack.back();
            // Refuses a line that is deeper than the block's owner but not as deep as the block.
            // Under a line at 0 whose first child is at 4, a line at 2 ends up here: it is not a
            // sibling, and it is not deeper than the last child either.
            if (!block.empty() && block.front().indent != l.indent && l.indent < block.back().indent + 1) {
                Error(l.number, "inconsistent indentation");
                continue;
            }
            if (!block.empty() && l.indent > block.front().indent) {
                // deeper than its siblings: a child of the previous line
                Line& parent = block.back();
                depths.push_back(parent.indent);
                stack.push_back(&parent.children);
                parent.children.push_back(std::move(l));
                continue;
            }
            block.push_back(std::move(l));
        }
        return root;
    }

    // Adds an object at the end of `nodes` and returns its index. The object is added even if its
    // name is taken, so parsing can go on; `byName` then keeps pointing at the first holder, and
    // the error stops the export.
    int NewNode(ObjectKind kind, std::string techName, int line) {
        Node& n = nodes.emplace_back();  // made in place: a node is large
        n.kind = kind;
        n.techName = std::move(techName);
        n.package = packageIndex;
        n.file = fileIndex;
        n.line = line;
        n.y = static_cast<float>(line * 10);
        n.x = static_cast<float>(depth * 100);
        if (kind != ObjectKind::Entity) {
            n.inputs.resize(1);
            // Output 0 of a condition is the true way and output 1 the false way, which Block
            // depends on. A jump has no output, since it goes on at its target.
            n.outputs.resize(kind == ObjectKind::Condition ? 2 : kind == ObjectKind::Jump ? 0 : 1);
        }
        const int index = static_cast<int>(nodes.size()) - 1;
        lastNameTaken = false;
        if (!nodes[index].techName.empty()) {
            auto [it, fresh] = byName.emplace(nodes[index].techName, index);
            lastNameTaken = !fresh;
            if (!fresh) {
                const Node& other = nodes[it->second];
                Error(line, "'" + nodes[index].techName + "' is already defined at " + files[other.file].path + ":" +
                                std::to_string(other.line));
            }
        }
        return index;
    }

    // Works for both sides, because an input pin can also be a source: a container's input leads
    // to the first lines inside it. The reference is into `nodes`, so it should not be kept across
    // a NewNode.
    PinDef& PinOf(const PinRef& p) { return p.output ? nodes[p.node].outputs[p.index] : nodes[p.node].inputs[p.index]; }

    // Draws one connection from each source to the same target. With no sources nothing is drawn,
    // which is how a line after a jump or `end` stays without an incoming connection.
    void Connect(const std::vector<PinRef>& from, PinRef to) {
        for (const PinRef& p : from) PinOf(p).connections.push_back(to);
    }

    // Stores the text with the place it was used and returns its hash, which is what pins and
    // expressions hold. Whether the text compiles is checked later, when all variables are known.
    std::int32_t AddScript(const std::string& text, bool condition, int line) {
        scripts.push_back({text, condition, fileIndex, line});
        return ScriptHash(text);
    }

    // ---------------------------------------------------------------------------------------------
    // 3. Statements

    void ParseStory(const std::string& text) {
        package.clear();
        // The language starts over with each file, while packages, languages, variables, names and
        // the start are shared by all files.
        language = "en";
        std::vector<Line> top = Blocks(text);
        for (Line& l : top) {
            const std::string word = FirstWord(l.text);
            const std::string rest = Trim(std::string_view(l.text).substr(word.size()));
            if (package.empty() && word != "package") {
                Error(l.number, "a story file starts with 'package NAME'");
                return;
            }
            if (word == "package") {
                std::vector<std::string> parts = Words(rest);
                if (parts.empty() || !IsIdent(parts[0]) || parts.size() > 2 ||
                    (parts.size() == 2 && parts[1] != "default")) {
                    Error(l.number, "expected 'package NAME [default]'");
                    return;
                }
                if (!package.empty()) {
                    Error(l.number, "one package per file");
                    return;
                }
                package = parts[0];
                // Several files may belong to one package, so an existing entry is reused. Once a
                // file has marked it as default it stays so, even if other files leave the word
                // out.
                auto it = std::find_if(packages.begin(), packages.end(), [&](auto& p) { return p.first == package; });
                packageIndex = static_cast<int>(it - packages.begin());
                if (it == packages.end())
                    packages.emplace_back(package, parts.size() == 2);
                else if (parts.size() == 2)
                    it->second = true;
            } else if (word == "language") {
                if (!IsIdent(rest))
                    Error(l.number, "expected 'language ID'");
                else
                    language = rest, AddLanguage(rest);
            } else if (word == "start") {
                // A later `start`, in this file or a following one, replaces the earlier. Whether
                // the name exists is checked in Resolve.
                if (!IsName(rest))
                    Error(l.number, "expected 'start NAME'");
                else
                    start = rest, startFile = fileIndex, startLine = l.number;
            } else if (word == "renamed") {
                // renamed OLD -> NEW: saves made before the rename find NEW where they name OLD.
                std::vector<std::string> w = Words(rest);
                // The arrow must stand between blanks: "A->B" is a single word and is refused.
                // Renaming a name to itself is refused too.
                if (w.size() != 3 || w[1] != "->" || !IsName(w[0]) || !IsName(w[2]) || w[0] == w[2])
                    Error(l.number, "expected 'renamed OLD -> NEW'");
                else if (renames.count(w[0]))
                    Error(l.number, "'" + w[0] + "' is renamed twice");
                else
                    renames[w[0]] = {w[2], fileIndex, l.number};
            } else if (word == "entity") {
                ParseEntity(l, rest);
            } else if (word == "variables") {
                ParseVariables(l, rest);
            } else if (word == "flow" || word == "dialogue") {
                // The file's language is listed only when the file says so or defines something
                // with text. A file holding nothing but variables does not bring "en" into the
                // export.
                AddLanguage(language);
                depth = 0;
                const int n = Container(l, word, rest);
                if (n >= 0) {
                    // Objects made while the container was parsed were all appended after it, so
                    // they fill the range from `n` up to the present end. Warnings uses the range
                    // to see whether a chapter is entered anywhere.
                    topLevelRanges.emplace_back(n, static_cast<int>(nodes.size()));
                    nodes[n].topLevel = true;
                    // The first valid flow or dialogue over all files, in input order. It serves
                    // as the start when no `start` line is given.
                    if (firstFlow.empty()) firstFlow = nodes[n].techName;
                }
            } else {
                Error(l.number,
                      "expected package, language, start, entity, variables, flow or dialogue, not '" + word + "'");
            }
        }
        if (package.empty() && errors.empty()) Error(1, "a story file starts with 'package NAME'");
    }

    void AddLanguage(const std::string& lang) {
        if (std::find(languages.begin(), languages.end(), lang) == languages.end()) languages.push_back(lang);
    }

    static std::string FirstWord(std::string_view s) {
        std::size_t i = 0;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        return std::string(s.substr(0, i));
    }

    // Splits on blanks, keeping "quoted parts" (with \" and \\ escapes) together; quotes removed.
    std::vector<std::string> Words(std::string_view s, bool* bad = nullptr) {
        std::vector<std::string> out;
        std::size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            if (i >= s.size()) break;
            std::string w;
            bool closed = true;
            // Quotes may begin in the middle of a word, so menu="Go on" is one word and comes out
            // as menu=Go on.
            while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) {
                if (s[i] == '"') {
                    closed = false;
                    ++i;
                    while (i < s.size()) {
                        if (s[i] == '\\' && i + 1 < s.size()) {
                            // Inside quotes \n is a line break, and a backslash before another
                            // character gives that character. Outside quotes a backslash is an
                            // ordinary character.
                            w += s[i + 1] == 'n' ? '\n' : s[i + 1];
                            i += 2;
                        } else if (s[i] == '"') {
                            closed = true;
                            ++i;
                            break;
                        } else {
                            w += s[i++];
                        }
                    }
                } else {
                    w += s[i++];
                }
            }
            // A quote still open at the end of the text swallows the rest into one word. Callers
            // that pass `bad` learn of it; the others get the word as it is.
            if (!closed && bad) *bad = true;
            out.push_back(std::move(w));
        }
        return out;
    }

    // Turns the text after the '|' into attributes. nullopt means an error was already reported; a
    // line without attributes gives an empty list.
    std::optional<std::vector<Attr>> Attrs(const std::string& s, int line) {
        bool bad = false;
        std::vector<Attr> out;
        for (std::string& w : Words(s, &bad)) {
            Attr a;
            // Only the first '=' separates, so a value may contain more of them: a=b=c gives the
            // key a and the value b=c.
            const std::size_t eq = w.find('=');
            if (eq == std::string::npos) {
                a.key = w;
                a.flag = true;
            } else {
                a.key = w.substr(0, eq);
                a.value = w.substr(eq + 1);
            }
            if (a.key.empty()) {
                Error(line, "bad attribute '" + w + "'");
                return std::nullopt;
            }
            out.push_back(std::move(a));
        }
        if (bad) {
            Error(line, "unterminated quote in attributes");
            return std::nullopt;
        }
        return out;
    }

    // Makes an entity, the kind of object a line's speaker must be. An unknown attribute is
    // reported but does not stop the rest from being read, so several mistakes on one line are all
    // shown.
    void ParseEntity(const Line& l, const std::string& rest) {
        bool bad = false;
        std::vector<std::string> w = Words(rest, &bad);
        if (bad || w.size() < 2 || !IsName(w[0])) {
            Error(l.number,
                  "expected 'entity NAME \"Display name\" [lines=TEMPLATE] [template=main|supporting] [key=KEY]'");
            return;
        }
        AddLanguage(language);
        const int n = NewNode(ObjectKind::Entity, w[0], l.number);
        nodes[n].displayKey = w[0] + ".DisplayName";
        std::string display = w[1];
        for (std::size_t i = 2; i < w.size(); ++i) {
            const std::size_t eq = w[i].find('=');
            const std::string k = w[i].substr(0, eq), v = eq == std::string::npos ? "" : w[i].substr(eq + 1);
            if (k == "lines") {
                // Sets the template that this entity's lines get when they do not name one with
                // '@'. Resolve applies it, so the entity may be declared after its lines.
                if (!TemplateName(v))
                    Error(l.number, "unknown template '" + v + "'");
                else
                    entityLines[w[0]] = *TemplateName(v);
            } else if (k == "template") {
                if (v == "main")
                    nodes[n].entityTemplate = "DefaultMainCharacterTemplate";
                else if (v == "supporting")
                    nodes[n].entityTemplate = "DefaultSupportingCharacterTemplate";
                else
                    Error(l.number, "template= takes main or supporting");
            } else if (k == "key" && !v.empty()) {
                nodes[n].displayKey = v;
            } else {
                Error(l.number, "unknown entity attribute '" + w[i] + "'");
            }
        }
        // Comes after the loop because key= may have replaced the default NAME.DisplayName.
        AddText(nodes[n].displayKey, display, l.number);
    }

    // Accepts a template's name with or without "Template_". nullopt means unknown, while an empty
    // view is the valid answer for "Plain", so callers must test the optional and not the text.
    // The views refer to static names and outlive the argument, which is often a temporary.
    static std::optional<std::string_view> TemplateName(std::string_view v) {
        if (v.starts_with("Template_")) v.remove_prefix(9);
        static constexpr std::string_view names[] = {"Template_NPC",           "Template_PC",      "Template_Thought",
                                                     "Template_Player_Action", "Template_Zodirid", "Template_Interlude"};
        if (v == "Plain") return std::string_view();
        for (std::string_view n : names) {
            if (v == n.substr(9)) return n;
        }
        return std::nullopt;
    }

    // Reads the lines under a `variables` line, one declaration each. A namespace can be opened
    // several times, also in different files; it is listed once and its variables are gathered
    // under it.
    void ParseVariables(const Line& l, const std::string& ns) {
        if (!IsIdent(ns)) {
            Error(l.number, "expected 'variables NAMESPACE'");
            return;
        }
        if (std::find(namespaces.begin(), namespaces.end(), ns) == namespaces.end()) namespaces.push_back(ns);
        for (const Line& v : l.children) {
            bool bad = false;
            std::vector<std::string> w = Words(v.text, &bad);
            VarDecl d;
            d.ns = ns;
            d.file = fileIndex;
            d.line = v.number;
            // Two words or four, so the '=' needs blanks around it and a text with blanks needs
            // quotes: string NAME = "two words".
            if (bad || w.size() < 2 || (w.size() != 2 && (w.size() != 4 || w[2] != "=")) || !IsIdent(w[1])) {
                Error(v.number, "expected 'bool|int|string NAME [= VALUE]'");
                continue;
            }
            d.name = w[1];
            const std::string value = w.size() == 4 ? w[3] : "";
            const bool hasValue = w.size() == 4;
            if (w[0] == "bool") {
                d.type = VariableType::Bool;
                // A wrong value is reported and the variable is still declared, with false. Uses
                // of it in scripts then do not add "unknown variable" errors on top.
                if (hasValue && value != "true" && value != "false") Error(v.number, "a bool is true or false");
                d.def = hasValue && value == "true";
            } else if (w[0] == "int") {
                d.type = VariableType::Int;
                long long x = 0;
                if (hasValue) {
                    try {
                        std::size_t used = 0;
                        x = std::stoll(value, &used);
                        // stoll stops at the first character it cannot use, so `used` catches
                        // "12abc", where it is 2 and not 5. The range test refuses 2147483648, one
                        // more than a 32-bit integer holds.
                        if (used != value.size() || x < INT32_MIN || x > INT32_MAX) throw std::out_of_range("");
                    } catch (const std::exception&) {
                        Error(v.number, "'" + value + "' is not a 32-bit integer");
                    }
                }
                d.def = static_cast<std::int32_t>(x);
            } else if (w[0] == "string") {
                d.type = VariableType::String;
                d.def = value;
            } else {
                Error(v.number, "unknown type '" + w[0] + "' (bool, int or string)");
                continue;
            }
            const std::string full = ns + "." + d.name;
            // The key is the full name, so the check works across blocks and files, and the first
            // declaration is the one that stays.
            if (!varLines.emplace(full, v.number).second) {
                Error(v.number, "variable '" + full + "' is declared twice");
                continue;
            }
            vars.push_back(std::move(d));
        }
    }

    struct Ctx {
        // The container's name, the stem of the names made up inside it. Options and branches
        // share their container's Ctx, while a nested flow or dialogue starts a new one.
        std::string name;
        int fragments = 0, others = 0;
    };

    // NAME_001 for the fragments, NAME_c1 (tag c) for the others.
    std::string Generated(Ctx& c, bool fragment, const char* tag) {
        // Conditions, instructions and jumps share one counter, so after F_c1 the next instruction
        // is F_i2. Fragments have their own, padded to three digits: 7 gives F_007, 1000 gives
        // F_1000. Because names follow position, a new line shifts those of the unnamed lines
        // after it.
        const int number = fragment ? ++c.fragments : ++c.others;
        char digits[12];
        char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        std::string out;
        out.reserve(c.name.size() + 8);
        out += c.name;
        out += '_';
        if (fragment) {
            for (auto length = end - digits; length < 3; ++length) out += '0';
        } else {
            out += tag;
        }
        out.append(digits, end);
        return out;
    }

    // Parses a flow or dialogue with everything inside it and returns its index, or -1 if the name
    // is bad; the children are not read then. Used for both the outermost and the nested ones.
    int Container(const Line& l, const std::string& word, const std::string& rest) {
        std::vector<std::string> w = Words(rest);
        if (w.size() != 1 || !IsName(w[0])) {
            Error(l.number, "expected '" + word + " NAME'");
            return -1;
        }
        const int n = NewNode(word == "flow" ? ObjectKind::FlowFragment : ObjectKind::Dialogue, w[0], l.number);
        Ctx ctx{w[0]};
        ++depth;
        // The inside begins at the container's own input pin, so entering the container leads to
        // its first lines.
        std::vector<PinRef> inner = Block(l.children, {{n, false, 0}}, ctx);
        --depth;
        // Whatever is left open at the end of the block runs into the container's own output pin,
        // from which the flow goes on behind it.
        Connect(inner, {n, true, 0});
        return n;
    }

    // Finds the first ':' outside quotes.
    static std::size_t ColonOutsideQuotes(const std::string& s, std::size_t from = 0) {
        // Needed because a condition may itself hold a colon in a string: in when a.x == "b:c":
        // Bob: Hi the colon within quotes is passed over and the one after the closing quote ends
        // the condition. A backslash skips the next character inside quotes.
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

    // Letters, digits, '_' and '@', then optional spaces, then ':'. Block asks this before it
    // looks for keywords, so "end: bye" is a line spoken by `end` and not the `end` statement.
    static bool LooksLikeFragment(std::string_view s) {
        std::size_t i = 0;
        while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '@')) ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] == ' ') ++j;
        return i > 0 && j < s.size() && s[j] == ':';
    }

    // Parses one spoken line, [when CONDITION:] Speaker[@Template]: text [| attributes], into a
    // node, its texts and perhaps a condition. Returns -1 after an error that leaves no node.
    // Connecting the node is the caller's work, which lets ordinary lines and options share this
    // function.
    int Fragment(const Line& l, std::string text, Ctx& ctx) {
        std::optional<std::string> condition;
        if (text.starts_with("when ")) {
            const std::size_t colon = ColonOutsideQuotes(text, 5);
            if (colon == std::string::npos) {
                Error(l.number, "expected 'when CONDITION: Speaker: text'");
                return -1;
            }
            condition = Trim(std::string_view(text).substr(5, colon - 5));
            text = Trim(std::string_view(text).substr(colon + 1));
        }
        if (!LooksLikeFragment(text)) {
            Error(l.number, "expected 'Speaker: text', not '" + text + "'");
            return -1;
        }
        // The first colon ends the speaker; later ones belong to the text.
        const std::size_t colon = text.find(':');
        std::string speaker = Trim(std::string_view(text).substr(0, colon));
        std::string body = text.substr(colon + 1);
        std::string_view templ;
        bool explicitTemplate = false;
        // Bob@Thought overrides the entity's usual template for this line. "@Plain" yields an
        // empty name, so `explicitTemplate` is needed to tell it from no template at all.
        if (const std::size_t at = speaker.find('@'); at != std::string::npos) {
            const auto t = TemplateName(speaker.substr(at + 1));
            if (!t) {
                Error(l.number, "unknown template '" + speaker.substr(at + 1) + "'");
                return -1;
            }
            templ = *t;
            explicitTemplate = true;
            speaker = speaker.substr(0, at);
        }
        if (speaker != "_" && !IsName(speaker)) {
            Error(l.number, "bad speaker name '" + speaker + "'");
            return -1;
        }
        // Split text and attributes at the first unescaped '|', decoding \| and \n.
        std::string shown, attrText;
        bool hasAttributes = false;
        for (std::size_t i = 0; i < body.size();) {
            // For "A \\| B | id=x" the first stop is the backslash, which adds a plain '|' to the
            // text. The next stop is the bare '|', and " id=x" becomes the attributes.
            const std::size_t stop = body.find_first_of("\\|", i);
            if (stop == std::string::npos) {
                shown.append(body, i);
                break;
            }
            shown.append(body, i, stop - i);
            if (body[stop] == '|') {
                hasAttributes = true;
                attrText.assign(body, stop + 1);
                break;
            }
            const char next = stop + 1 < body.size() ? body[stop + 1] : 0;
            if (next == '|' || next == 'n' || next == '\\') {
                shown += next == 'n' ? '\n' : next;
                i = stop + 2;
            } else {
                // Before any other character the backslash is kept, and that character follows
                // with the next run.
                shown += '\\';
                i = stop + 1;
            }
        }
        // Trimming comes after decoding, so a \n at either end of the text is removed as well.
        shown = Trim(shown);
        auto attrs = Attrs(attrText, l.number);
        if (!attrs) return -1;

        std::string techName;
        for (auto a = attrs->begin(); a != attrs->end(); ++a) {
            // No break here: if id= is given twice the last one is used, in line with the warning
            // below.
            if (a->key == "id") techName = a->value;
            if (std::any_of(attrs->begin(), a, [&](const Attr& b) { return b.key == a->key; }))
                valueWarnings.push_back({fileIndex, l.number, "attribute '" + a->key + "' is given twice: the last one counts"});
        }
        if (!techName.empty() && !IsName(techName)) {
            Error(l.number, "bad id '" + techName + "'");
            return -1;
        }
        const bool generated = techName.empty();
        if (generated) {
            techName = Generated(ctx, true, "");
            // Taken by a line's id=: the next free letter (F_003b, F_003c, ...).
            if (!explicitIds.empty() && explicitIds.count(techName)) {
                const std::string base = techName;
                // The suffix must avoid the names given with id= and those already defined. `n`
                // starts at 1, so the letters run from b to z, and after F_003z comes F_003_26.
                for (int n = 1; explicitIds.count(techName) || byName.count(techName); ++n)
                    techName = n < 26 ? base + static_cast<char>('a' + n) : base + "_" + std::to_string(n);
            }
        } else {
            // A line with its own id still uses up a number. Giving the second line an id
            // therefore leaves the third as F_003.
            ++ctx.fragments;
        }
        // Recorded before the name is checked for duplicates. `generated` tells whether the name
        // came from the line's position, and `hasAttributes` whether the line already has a '|'.
        fragmentLines.push_back({fileIndex, l.number, techName, generated, hasAttributes});
        const int n = NewNode(ObjectKind::DialogueFragment, techName, l.number);
        const bool duplicate = lastNameTaken;  // NewNode reported it; its keys would repeat it
        // The reference stays good to the end of the function, since no further node is made in
        // it.
        Node& node = nodes[n];
        node.speaker = speaker == "_" ? "" : speaker;
        node.templ = templ;
        if (!explicitTemplate) node.templ = "\x01";  // the speaker's default, filled in when names are resolved
        node.textKey = techName + ".Text";
        std::string menu, stage;
        bool hasMenu = false, hasStage = false;
        for (Attr& a : *attrs) {
            if (a.key == "id") continue;
            if (a.key == "key")
                node.textKey = a.value;
            else if (a.key == "menu")
                menu = a.value, hasMenu = true;
            else if (a.key == "stage")
                stage = a.value, hasStage = true;
            else if (a.key == "x" || a.key == "y") {
                try {
                    (a.key == "x" ? node.x : node.y) = std::stof(a.value);
                } catch (const std::exception&) {
                    Error(l.number, a.key + "= takes a number");
                }
            } else
                node.attrs.push_back(std::move(a));
        }
        // An empty key= falls back to the default, so each fragment has a text key.
        if (node.textKey.empty()) node.textKey = techName + ".Text";
        node.emptyText = shown.empty();
        // The node is returned so that it is still connected. Its texts and condition are left
        // out, as the same keys would only cause more errors.
        if (duplicate) return n;
        AddText(node.textKey, shown, l.number);
        // Response buttons show the menu text: without one, it is the line's own text.
        node.menuKey = node.textKey;
        // menu= gets a key of its own. It counts as given even when empty, so menu="" stores an
        // empty menu text instead of showing the line's.
        if (hasMenu) {
            node.menuKey = techName + ".MenuText";
            AddText(node.menuKey, menu, l.number);
        }
        if (hasStage) {
            node.stageKey = techName + ".StageDirections";
            AddText(node.stageKey, stage, l.number);
        }
        // The condition sits on the fragment's input pin; no separate condition object is made for
        // it.
        if (condition) node.inputs[0].script = AddScript(*condition, true, l.number);
        return n;
    }

    // Stores a text in the table of the file's current language. Keys must be unique within a
    // language over all story files; the first text stays and the second use is an error.
    void AddText(const std::string& key, const std::string& text, int line) {
        auto& table = texts[language];
        // Keys mostly come in order (NAME_001, NAME_002, ...): try just after the last one first.
        const auto hint = &table == lastTable ? std::next(lastText) : table.end();
        // try_emplace with a hint returns only an iterator, so whether the key was new shows in
        // the size.
        const std::size_t before = table.size();
        const auto at = table.try_emplace(hint, key, text);
        if (table.size() == before) {
            Error(line, "localisation key '" + key + "' is used twice");
            return;
        }
        // Elements of a std::map keep their place when others are added, so the remembered table
        // and iterator stay valid.
        lastTable = &table;
        lastText = at;
        if (keepOrigins) keyOrigin.emplace(key, std::make_pair(fileIndex, line));
    }

    // Parses the statements of one block. `pending` holds the open ends, the pins from which the
    // flow reaches the next statement; each statement takes them as its sources and leaves its own
    // exits in their place. The ends still open are returned for the caller to connect. An empty
    // block returns what it was given.
    std::vector<PinRef> Block(const std::vector<Line>& lines, std::vector<PinRef> pending, Ctx& ctx) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            const std::string word = FirstWord(l.text);
            const std::string rest = Trim(std::string_view(l.text).substr(word.size()));
            auto noChildren = [&] {
                if (!l.children.empty()) Error(l.children.front().number, "unexpected indented line");
            };
            if (LooksLikeFragment(l.text) || word == "when") {
                noChildren();
                const int n = Fragment(l, std::string(l.text), ctx);
                // A line that failed leaves `pending` alone, so the next statement is parsed and
                // connected as if this one were not there.
                if (n < 0) continue;
                Connect(pending, {n, false, 0});
                pending = {{n, true, 0}};
            } else if (word == "choice") {
                if (!rest.empty())
                    Error(l.number, "'choice' stands alone; its options follow, indented, each starting with '*'");
                if (l.children.empty()) Error(l.number, "a choice needs options");
                std::vector<PinRef> out;
                for (const Line& option : l.children) {
                    if (option.text.empty() || option.text[0] != '*') {
                        Error(option.number, "an option starts with '*'");
                        continue;
                    }
                    const int n = Fragment(option, Trim(std::string_view(option.text).substr(1)), ctx);
                    if (n < 0) continue;
                    // Each option hangs on the same open ends, which are replaced only after the
                    // loop. That is what makes the options alternatives.
                    Connect(pending, {n, false, 0});
                    ++depth;
                    // An option's own lines follow from its output pin. Without any, the call
                    // returns that pin, so the option goes straight on to what stands after the
                    // choice.
                    std::vector<PinRef> sub = Block(option.children, {{n, true, 0}}, ctx);
                    --depth;
                    out.insert(out.end(), sub.begin(), sub.end());
                }
                pending = std::move(out);
            } else if (word == "if") {
                std::vector<PinRef> out;
                // The pins that lead to the next test. They start as the open ends before the `if`
                // and become the false output of each test in turn.
                std::vector<PinRef> falseWay = pending;
                std::size_t j = i;
                bool first = true;
                // Takes the `if` and the elif and else lines right behind it in the same block.
                // With if A, elif B, else there are two conditions: A's false output leads to the
                // test of B, and B's false output to the else lines.
                while (j < lines.size()) {
                    const Line& b = lines[j];
                    const std::string w = FirstWord(b.text);
                    const std::string cond = Trim(std::string_view(b.text).substr(w.size()));
                    if (first ? w != "if" : (w != "elif" && w != "else")) break;
                    first = false;
                    if (w == "else") {
                        if (!cond.empty()) Error(b.number, "'else' takes no condition");
                        ++depth;
                        std::vector<PinRef> sub = Block(b.children, falseWay, ctx);
                        --depth;
                        out.insert(out.end(), sub.begin(), sub.end());
                        // The else lines have used up the false way. Without clearing it, the flow
                        // could also run past them.
                        falseWay.clear();
                        ++j;
                        break;
                    }
                    if (cond.empty()) Error(b.number, "'" + w + "' needs a condition");
                    const int c = NewNode(ObjectKind::Condition, Generated(ctx, false, "c"), b.number);
                    nodes[c].expression = AddScript(cond, true, b.number);
                    Connect(falseWay, {c, false, 0});
                    ++depth;
                    std::vector<PinRef> sub = Block(b.children, {{c, true, 0}}, ctx);
                    --depth;
                    out.insert(out.end(), sub.begin(), sub.end());
                    falseWay = {{c, true, 1}};
                    ++j;
                }
                // Without an `else` the last false output is still open and becomes one more exit,
                // so the flow goes on behind the `if` when no test holds.
                out.insert(out.end(), falseWay.begin(), falseWay.end());
                pending = std::move(out);
                // `j` is the first line that was not used, and the for loop adds one.
                i = j - 1;
            } else if (word == "elif" || word == "else") {
                Error(l.number, "'" + word + "' without 'if'");
            } else if (word == "do") {
                noChildren();
                const int n = NewNode(ObjectKind::Instruction, Generated(ctx, false, "i"), l.number);
                // The whole rest of the line is the instruction, and may hold several statements
                // separated by ';'.
                nodes[n].expression = AddScript(rest, false, l.number);
                Connect(pending, {n, false, 0});
                pending = {{n, true, 0}};
            } else if (word == "hub") {
                noChildren();
                if (!IsName(rest)) {
                    Error(l.number, "expected 'hub NAME'");
                    continue;
                }
                // A hub has the name the author wrote and no text; jumps can use it as their
                // target.
                const int n = NewNode(ObjectKind::Hub, rest, l.number);
                Connect(pending, {n, false, 0});
                pending = {{n, true, 0}};
            } else if (l.text.starts_with("->")) {
                noChildren();
                const std::string target = Trim(std::string_view(l.text).substr(2));
                if (!IsName(target)) {
                    Error(l.number, "expected '-> NAME'");
                    continue;
                }
                // The target is kept as a name here and resolved later, so it may lie further down
                // or in another file.
                const int n = NewNode(ObjectKind::Jump, Generated(ctx, false, "j"), l.number);
                nodes[n].jumpTarget = target;
                Connect(pending, {n, false, 0});
                // Nothing runs on past a jump. Lines after it in the same block can only be
                // reached by a jump to them, otherwise Warnings reports them.
                pending.clear();
            } else if (word == "end") {
                noChildren();
                pending.clear();
            } else if (word == "flow" || word == "dialogue") {
                // The nested container counts its lines anew under its own name. To the block
                // around it, it is a single step: in at its input pin, on from its output pin.
                const int n = Container(l, word, rest);
                if (n < 0) continue;
                Connect(pending, {n, false, 0});
                pending = {{n, true, 0}};
            } else {
                Error(l.number, "unknown statement '" + std::string(l.text) + "'");
            }
        }
        return pending;
    }

    void ParseTranslations(const std::string& text) {
        // Reads a .loc file: `language ID` lines, each followed by KEY = text entries for that
        // language. A file can hold several languages, since a later `language` line switches.
        std::string lang;
        int number = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string line = Trim(std::string_view(text).substr(pos, end - pos));
            pos = end + 1;
            ++number;
            if (!json::IsValidUtf8(line)) {
                Error(number, "the line is not valid UTF-8");
                continue;
            }
            if (line.empty() || line[0] == '#') continue;
            if (line.starts_with("language ")) {
                lang = Trim(std::string_view(line).substr(9));
                if (!IsIdent(lang)) Error(number, "expected 'language ID'");
                AddLanguage(lang);
                continue;
            }
            if (lang.empty()) {
                Error(number, "a translation file starts with 'language ID'");
                return;
            }
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) {
                Error(number, "expected 'KEY = text'");
                continue;
            }
            std::string key = Trim(std::string_view(line).substr(0, eq));
            std::string hash;
            if (!key.empty() && key.back() == ']') {
                const std::size_t open = key.rfind('[');
                // For "F_001.Text [0a1b2c3d] = ..." the hash is the 8 characters between the
                // brackets. A ']' without '[' leaves the hash empty, which fails the length test
                // and is reported.
                hash = open == std::string::npos ? "" : key.substr(open + 1, key.size() - open - 2);
                if (hash.size() != 8 || !std::all_of(hash.begin(), hash.end(), [](char c) {
                        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                    })) {
                    Error(number, "expected 'KEY [HASH] = text', HASH being 8 hex digits (storyc loc writes them)");
                    continue;
                }
                key = Trim(std::string_view(key).substr(0, open));
            }
            std::string value = Trim(std::string_view(line).substr(eq + 1));
            // Leaving the entry out makes the key count as untranslated. An empty text without a
            // hash is kept as a translation that is empty on purpose of the entry, and not
            // skipped.
            if (value.empty() && !hash.empty()) continue;  // written by storyc loc, not translated yet
            std::string decoded;
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == '\\')) {
                    decoded += value[i + 1] == 'n' ? '\n' : '\\';
                    ++i;
                } else {
                    decoded += value[i];
                }
            }
            if (key.empty()) {
                Error(number, "expected 'KEY = text'");
                continue;
            }
            if (!translations[lang].emplace(key, decoded).second) Error(number, "'" + key + "' is translated twice");
            translationOrigin[lang].emplace(key, std::make_pair(fileIndex, number));
            if (!hash.empty()) translationHash[lang][key] = hash;
        }
    }

    // ---------------------------------------------------------------------------------------------
    // 4. Resolving names, checking scripts, warnings

    int Named(const std::string& name) const {
        // -1 means no object has this name. Jumps, speakers and the start are looked up here, so
        // they can refer to any file.
        auto it = byName.find(name);
        return it == byName.end() ? -1 : it->second;
    }

    // Ids come first for all objects, because a feature that names another object stores that
    // object's id. Speakers, templates and features follow, then jumps, and at the end the start
    // and the renames. Errors do not stop the loop, apart from skipping the rest of the object
    // they belong to.
    void Resolve() {
        std::unordered_set<ObjectId> ids;
        ids.reserve(nodes.size());
        for (Node& n : nodes) {
            // The id depends on the name alone, so it is the same from build to build as long as
            // the name stays. It is odd and hence never 0; if two names collide, the later object
            // moves up by 2 until its id is free.
            n.id = Hash64(n.techName) | 1;
            while (!ids.insert(n.id).second) n.id += 2;
        }
        for (Node& n : nodes) {
            fileIndex = n.file;
            if (n.kind == ObjectKind::DialogueFragment) {
                if (!n.speaker.empty()) {
                    const int s = Named(n.speaker);
                    if (s < 0 || nodes[s].kind != ObjectKind::Entity) {
                        Error(n.line, "unknown speaker '" + n.speaker + "'" + lint::DidYouMean(n.speaker, EntityNames()));
                        continue;
                    }
                }
                if (n.templ == "\x01") {
                    // The speaker's lines= template, or none. It has to be settled before
                    // ResolveFeatures, which checks each feature against the template. A line
                    // without a speaker finds no entry and becomes a plain fragment.
                    auto it = entityLines.find(n.speaker);
                    n.templ = it == entityLines.end() ? "" : it->second;
                }
                ResolveFeatures(n);
                n.attrs = {};  // read into its features
            } else if (n.kind == ObjectKind::Jump) {
                const int t = Named(n.jumpTarget);
                if (t < 0)
                    Error(n.line, "jump to nothing: no object is named '" + n.jumpTarget + "'" +
                                      lint::DidYouMean(n.jumpTarget, AllNames()));
                else if (nodes[t].kind == ObjectKind::Entity)
                    Error(n.line, "cannot jump to entity '" + n.jumpTarget + "'");
                else
                    jumpTargets.insert(t);
            }
        }
        if (!start.empty()) {
            const int s = Named(start);
            if (s < 0) ErrorAt(startFile, startLine, "start: no object is named '" + start + "'");
        }
        // The old name must be gone and the new one must exist, as an object, a variable or a
        // package. The new name may itself be renamed: with A -> B and B -> C, B no longer exists
        // but is accepted because it has a rename of its own.
        for (const auto& [old, to] : renames) {
            if (Named(old) >= 0 || IsVariable(old) || IsPackage(old))
                ErrorAt(to.file, to.line, "renamed: '" + old + "' still exists");
            else if (Named(to.name) < 0 && !IsVariable(to.name) && !IsPackage(to.name) && !renames.count(to.name))
                ErrorAt(to.file, to.line, "renamed: nothing is named '" + to.name + "'");
        }
    }

    bool IsVariable(const std::string& fullName) const {
        return std::any_of(vars.begin(), vars.end(), [&](const VarDecl& v) { return v.ns + "." + v.name == fullName; });
    }
    bool IsPackage(const std::string& name) const {
        return std::any_of(packages.begin(), packages.end(), [&](const auto& p) { return p.first == name; });
    }

    // A short attribute and the feature property it stands for, so price=X means the same as
    // Choices.Choice_Price=X.
    struct Shortcut {
        const char* attr;
        const char* feature;
        const char* property;
    };

    // Turns a fragment's attributes into typed values: finds the feature and property, checks that
    // the template has the feature, and converts the text to the property's type. The template and
    // the ids of all objects must be known by now.
    void ResolveFeatures(Node& n) {
        static const Shortcut shortcuts[] = {
            {"picture", "Media_Content", "Picture_Name"},
            {"skip", "Skip", "Jump_To_If_Already_Seen"},
            {"date", "Date", "Date_From_Last_Message"},
            {"seen", "Seen", "Must_Be_Seen"},
            {"never_sent", "Sent", "Never_Sent"},
            {"ai", "AI", "Writing_AI"},
            {"conversant", "Conversant", "Different_Conversant"},
            {"locked", "Choices", "Choice_Locked"},
            {"price", "Choices", "Choice_Price"},
            {"no_delay", "No_Delay", "No_Delay"},
            {"chapter", "Chapter_Reached", "Number_Chapter_Reached"},
            {"tuto", "Tuto", "Tuto_Step"},
        };
        for (const Attr& a : n.attrs) {
            std::string feature, property;
            for (const Shortcut& s : shortcuts) {
                if (a.key == s.attr) feature = s.feature, property = s.property;
            }
            if (feature.empty()) {
                // Anything that is not a shortcut must be written Feature.Property, split at the
                // first dot.
                const std::size_t dot = a.key.find('.');
                if (dot == std::string::npos) {
                    Error(n.line, "unknown attribute '" + a.key + "'");
                    continue;
                }
                feature = a.key.substr(0, dot);
                property = a.key.substr(dot + 1);
            }
            const FeatureSchema* schema = FindFeatureSchema(feature);
            if (!schema) {
                Error(n.line, "unknown feature '" + feature + "'");
                continue;
            }
            // Which features a line can carry depends on its template, so an attribute can be
            // right for one speaker and an error for another.
            if (!TemplateHas(n.templ, schema->kind)) {
                Error(n.line, (n.templ.empty() ? std::string("a plain fragment") : std::string(n.templ)) + " has no feature " +
                                  std::string(schema->name));
                continue;
            }
            const PropertyInfo* info = nullptr;
            for (const PropertyInfo& p : schema->Properties()) {
                if (p.name == property) info = &p;
            }
            if (!info) {
                Error(n.line, "feature " + std::string(schema->name) + " has no property '" + property + "'");
                continue;
            }
            // If a conversion fails the value is still added further down, as it stands. The
            // reported error keeps it out of the export.
            Value value;
            switch (info->type) {
                case PropertyType::Bool:
                    // The bare word counts as true, so "seen" and "seen=true" are the same.
                    if (a.flag || a.value == "true")
                        value = true;
                    else if (a.value == "false")
                        value = false;
                    else
                        Error(n.line, a.key + " is true or false");
                    break;
                case PropertyType::Float:
                    try {
                        std::size_t used = 0;
                        value = std::stof(a.value, &used);
                        // Refuses trailing characters that stof would ignore: "2s" converts with
                        // `used` 1 of 2.
                        if (used != a.value.size()) throw std::invalid_argument("");
                    } catch (const std::exception&) {
                        Error(n.line, a.key + "= takes a number");
                    }
                    break;
                case PropertyType::String:
                    if (a.flag) Error(n.line, a.key + "= takes a value");
                    value = a.value;
                    break;
                case PropertyType::Reference: {
                    if (a.value.empty()) {
                        // An empty value is a reference to nothing and no error.
                        value = ObjectRef{};
                        break;
                    }
                    const int t = Named(a.value);
                    if (t < 0) {
                        Error(n.line, a.key + ": no object is named '" + a.value + "'" + lint::DidYouMean(a.value, AllNames()));
                        break;
                    }
                    if (schema->kind == FeatureKind::Conversant && nodes[t].kind != ObjectKind::Entity)
                        Error(n.line, a.key + ": '" + a.value + "' is not an entity");
                    value = ObjectRef{nodes[t].id};
                    jumpTargets.insert(t);
                    // Kept as an index for NextPlaces, which treats it as another way out of the
                    // line. An entity, as in conversant=, adds no way, since it has no pins.
                    n.refs.push_back(t);
                    break;
                }
            }
            // The value compiles in either case, so a bad one is only a warning. It waits in
            // `valueWarnings` until Warnings runs, as do those for dates.
            if (schema->kind == FeatureKind::AI && !ValidSeconds(a.value))
                valueWarnings.push_back({n.file, n.line, "ai=" + a.value + ": takes seconds like 2 or 2-3"});
            if (schema->kind == FeatureKind::Date && !ValidDate(a.value))
                valueWarnings.push_back({n.file, n.line,
                                         "date=" + a.value + ": takes d, h, m and s each with a number, like d1h8m30 "
                                                             "(hours 0-23, minutes and seconds 0-59)"});
            n.features.push_back({schema->name, info->name, std::move(value)});
        }
    }

    // "2", "2-3", "0.5-1-2": numbers of seconds separated by dashes.
    static bool ValidSeconds(const std::string& v) {
        // Cuts the text at each dash and wants a number in every part. "2-3" passes; "-2" and "2-"
        // fail on an empty part, and "1.2.3" on its second dot.
        if (v.empty()) return false;
        std::size_t from = 0;
        while (true) {
            const std::size_t dash = v.find('-', from);
            const std::string part = v.substr(from, dash == std::string::npos ? std::string::npos : dash - from);
            if (part.empty() || part.find_first_not_of("0123456789.") != std::string::npos ||
                std::count(part.begin(), part.end(), '.') > 1 || part == ".")
                return false;
            if (dash == std::string::npos) return true;
            from = dash + 1;
        }
    }

    // Groups of a letter d, h, m or s (each at most once, either case) and a whole number.
    static bool ValidDate(const std::string& v) {
        // "d1h8m30" reads as d 1, h 8, m 30, in any order. "d1d2" fails on the repeated letter,
        // "h24" on its range and "d" on the absent number.
        if (v.empty()) return false;
        std::set<char> letters;
        std::size_t i = 0;
        while (i < v.size()) {
            const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(v[i])));
            if (std::string_view("dhms").find(letter) == std::string_view::npos || !letters.insert(letter).second)
                return false;
            std::size_t j = ++i;
            // A minus is accepted for days only, as in "d-1".
            if (j < v.size() && v[j] == '-' && letter == 'd') ++j;
            const std::size_t digits = j;
            while (j < v.size() && std::isdigit(static_cast<unsigned char>(v[j]))) ++j;
            // Nine digits at most, so that stol cannot overflow, even where long has 32 bits.
            if (j == digits || j - digits > 9) return false;
            const long number = std::stol(v.substr(digits, j - digits));
            if ((letter == 'h' && number > 23) || ((letter == 'm' || letter == 's') && number > 59)) return false;
            i = j;
        }
        return true;
    }

    static bool TemplateHas(std::string_view templ, FeatureKind kind) {
        using K = FeatureKind;
        // Says which features each template has. A plain fragment's empty name is not in the
        // table, so it can carry no features at all.
        static const std::map<std::string_view, std::vector<K>> table = {
            {"Template_NPC", {K::Media_Content, K::Skip, K::Date, K::Seen, K::Sent, K::AI}},
            {"Template_PC", {K::Media_Content, K::Skip, K::Date, K::Conversant, K::Choices, K::Sent}},
            {"Template_Thought", {K::No_Delay, K::Media_Content, K::Skip, K::Seen, K::Conversant}},
            {"Template_Player_Action", {K::Skip}},
            {"Template_Zodirid", {K::Chapter_Reached, K::Skip, K::Tuto}},
            {"Template_Interlude", {K::Chapter_Reached}},
        };
        auto it = table.find(templ);
        return it != table.end() && std::find(it->second.begin(), it->second.end(), kind) != it->second.end();
    }

    std::vector<std::string> EntityNames() const {
        std::vector<std::string> out;
        for (const Node& n : nodes)
            if (n.kind == ObjectKind::Entity) out.push_back(n.techName);
        return out;
    }
    std::vector<std::string> AllNames() const {
        std::vector<std::string> out;
        for (const Node& n : nodes)
            if (!n.techName.empty()) out.push_back(n.techName);
        return out;
    }
    // "did you mean" for a script's unknown variable or method.
    std::string ScriptSuggestion(const std::string& message) const {
        // Cuts the quoted name out of the script compiler's message: "unknown variable 'a.b'"
        // gives a.b. This depends on the exact wording; if the message changes, the suggestion
        // disappears but the error is still reported.
        auto quoted = [&](const char* prefix) -> std::string {
            if (message.rfind(prefix, 0) != 0) return {};
            const std::size_t from = std::strlen(prefix), to = message.find('\'', from);
            return to == std::string::npos ? std::string() : message.substr(from, to - from);
        };
        if (const std::string v = quoted("unknown variable '"); !v.empty()) {
            std::vector<std::string> known;
            for (const VarDecl& d : vars) known.push_back(d.ns + "." + d.name);
            return lint::DidYouMean(v, known);
        }
        if (const std::string m = quoted("unknown method '"); !m.empty()) {
            std::vector<std::string> known;
            for (const ScriptMethodInfo& info : kScriptMethods) known.emplace_back(info.name);
            return lint::DidYouMean(m, known);
        }
        return {};
    }

    void CheckScripts() {
        // All variables are declared before the first script is compiled, so scripts can use
        // variables of any file and the order of declarations does not matter.
        ArticyGlobalVariables declared;
        for (const VarDecl& v : vars) declared.DeclareVariable(v.ns, v.name, v.type, v.def);
        // Each text is compiled once as a condition and once as an instruction, if it occurs as
        // both. A mistake repeated in many lines is thus reported once, at its first place.
        std::set<std::pair<bool, std::string>> seen;
        for (const Script& s : scripts) {
            if (!seen.insert({s.condition, s.text}).second) continue;
            ScriptError err;
            const bool ok = s.condition ? static_cast<bool>(CompileCondition(s.text, declared, err))
                                        : static_cast<bool>(CompileInstruction(s.text, declared, err));
            if (!ok)
                ErrorAt(s.file, s.line,
                        err.message + " (column " + std::to_string(err.column) + " of \"" + s.text + "\")" +
                            ScriptSuggestion(err.message));
        }
    }

    // A place of the flow: arriving at an object's input pin, or leaving through an output pin.
    struct Place {
        int node;
        bool output;
        int index;
    };

    // The places the flow goes on to from `p` without pausing (a fragment's input is a pause).
    template <class F>
    void NextPlaces(const Place& p, F&& visit) const {
        // Passes each next place to `visit` and keeps no record, so callers must guard against
        // loops. It walks pins instead of objects because a container's input leads inside it and
        // its output leads out.
        const Node& n = nodes[p.node];
        auto follow = [&](const PinDef& pin) {
            for (const PinRef& c : pin.connections) visit(Place{c.node, c.output, c.index});
        };
        auto enter = [&](int target) {
            if (target < 0) return;
            // An object without input pins is entered at its outputs; an entity has neither, so
            // nothing is visited. A negative target, from a name that does not exist, is skipped,
            // as warnings are also computed for stories with errors.
            if (nodes[target].inputs.empty()) {
                for (int o = 0; o < static_cast<int>(nodes[target].outputs.size()); ++o) visit(Place{target, true, o});
            } else {
                visit(Place{target, false, 0});
            }
        };
        auto leave = [&] {
            for (int o = 0; o < static_cast<int>(n.outputs.size()); ++o) visit(Place{p.node, true, o});
        };
        if (p.output) {
            if (p.index < static_cast<int>(n.outputs.size())) follow(n.outputs[p.index]);
            return;
        }
        switch (n.kind) {
            case ObjectKind::FlowFragment:
            case ObjectKind::Dialogue:
                // Arriving at a container means going to its first lines, not to its output. The
                // output is reached when the lines inside run into it.
                if (p.index < static_cast<int>(n.inputs.size()) && !n.inputs[p.index].connections.empty())
                    follow(n.inputs[p.index]);
                else
                    leave();  // an empty container passes straight through
                break;
            case ObjectKind::Jump:
                enter(Named(n.jumpTarget));
                break;
            default:
                leave();
                break;
        }
        // Only arrivals get this far, since leaving through an output has returned above.
        for (int r : n.refs) enter(r);  // a skip jump leaves the fragment for its target
    }

    std::vector<bool> Reachable(bool fromStartOnly = false) const {
        // Marks the objects the flow can arrive at. It starts from the story's start and, unless
        // `fromStartOnly` is set, from each top-level container as well. `seen` keeps a place from
        // being queued twice, which ends the walk on stories that loop.
        std::vector<bool> reached(nodes.size(), false);
        std::set<std::tuple<int, bool, int>> seen;
        std::vector<Place> todo;
        auto push = [&](const Place& p) {
            if (seen.insert({p.node, p.output, p.index}).second) todo.push_back(p);
        };
        auto root = [&](int i) {
            if (i < 0) return;
            if (nodes[i].inputs.empty()) reached[i] = true;
            push(Place{i, false, 0});
        };
        root(Named(start.empty() ? firstFlow : start));
        for (std::size_t i = 0; i < nodes.size() && !fromStartOnly; ++i) {
            if (nodes[i].topLevel) root(static_cast<int>(i));
        }
        while (!todo.empty()) {
            const Place p = todo.back();
            todo.pop_back();
            // Only arriving at an input marks an object. Its output pins are places of their own
            // and mark nothing.
            if (!p.output) reached[p.node] = true;
            // A line pauses the flow; the flow goes on from it later, through its outputs.
            NextPlaces(p, push);
        }
        return reached;
    }

    // One object of each cycle of places that contains no line.
    std::vector<int> LoopsWithoutALine() const {
        // Searches depth-first from each object that is neither a line nor an entity. Coming upon
        // a place that is still on the current path closes a cycle, and the object there is
        // reported. `state` is shared by all searches, so finished places are not walked again.
        std::map<std::tuple<int, bool, int>, int> state;  // 1: on the path, 2: done
        std::set<int> found;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].kind == ObjectKind::DialogueFragment || nodes[i].kind == ObjectKind::Entity) continue;
            // Iterative depth-first search over places that are not lines.
            std::vector<std::pair<Place, std::vector<Place>>> stack;
            auto open = [&](const Place& p) {
                const auto key = std::make_tuple(p.node, p.output, p.index);
                if (state[key] != 0) return;
                state[key] = 1;
                std::vector<Place> next;
                NextPlaces(p, [&](const Place& q) {
                    // A line's input is left out of the next places, so any cycle that passes
                    // through a line is cut open and not found. A hub with a jump back to it is
                    // found; with a line in between it is not.
                    const bool line = !q.output && nodes[q.node].kind == ObjectKind::DialogueFragment;
                    if (!line) next.push_back(q);
                });
                stack.push_back({p, std::move(next)});
            };
            open(Place{static_cast<int>(i), false, 0});
            while (!stack.empty()) {
                auto& [place, next] = stack.back();
                if (next.empty()) {
                    state[std::make_tuple(place.node, place.output, place.index)] = 2;
                    stack.pop_back();
                    continue;
                }
                // Copied out and removed before open() is called, because that pushes on `stack`
                // and can move its elements, which `place` and `next` refer to.
                const Place q = next.back();
                next.pop_back();
                const int s = state[std::make_tuple(q.node, q.output, q.index)];
                if (s == 1)
                    found.insert(q.node);
                else if (s == 0)
                    open(q);
            }
        }
        return {found.begin(), found.end()};
    }

    template <class Warn>
    static void CheckTokens(const std::string& text, const std::string& key, const std::string& lang,
                            const std::set<std::string>& declared, const std::pair<int, int>& origin, Warn& warn) {
        // Looks for {ns.var} tokens whose name is not declared and warns at the place where the
        // text is defined. "{smile}" has no dot and is left alone; "{hero.nme}" is reported if
        // there is no such variable.
        for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
            const std::size_t close = text.find('}', open + 1);
            if (close == std::string::npos) break;
            const std::string name = text.substr(open + 1, close - open - 1);
            const std::size_t dot = name.find('.');
            // Only what reads as "ns.var" is a token; other braces are text.
            if (dot == std::string::npos || dot == 0 || dot + 1 == name.size() || !IsName(name.substr(0, dot)) ||
                !IsName(name.substr(dot + 1)))
                continue;
            if (!declared.count(name))
                warn(origin.first, origin.second,
                     "'{" + name + "}' in '" + key + "' (" + lang + ") names no variable and shows as it is");
        }
    }

    // The texts of the languages the story is written in, and the translations that no longer
    // match them.
    void FindSourceTexts() {
        // Fills `sourceTexts`, `sourceByKey` and `stale`. A language counts as one the story is
        // written in if a story file has texts in it; if there are none, the first language listed
        // is taken.
        std::set<std::string> storyLanguages;
        for (const auto& [l, keys] : texts)
            if (!keys.empty()) storyLanguages.insert(l);
        if (storyLanguages.empty() && !languages.empty()) storyLanguages.insert(languages.front());
        for (const auto& [lang, table] : texts) {
            for (const auto& [key, text] : table) {
                const auto& [file, line] = keyOrigin[key];
                sourceTexts.push_back({key, text, lang, file, line});
            }
        }
        for (const std::string& lang : storyLanguages) {
            for (const auto& [key, text] : translations[lang]) {
                // Keys that no story file defines but a .loc file in a story language does. These
                // are source texts too, which other languages translate.
                if (keyOrigin.count(key)) continue;
                const auto& [file, line] = translationOrigin[lang][key];
                sourceTexts.push_back({key, text, lang, file, line});
            }
        }
        std::stable_sort(sourceTexts.begin(), sourceTexts.end(), [](const SourceText& a, const SourceText& b) {
            return std::tie(a.file, a.line) < std::tie(b.file, b.line);
        });
        sourceByKey.reserve(sourceTexts.size());
        // Holds pointers to the elements and views of their keys, so `sourceTexts` must be
        // complete and sorted before this and must not change after it. If a key occurs in two
        // languages, the earlier place in file order wins.
        for (const SourceText& t : sourceTexts) sourceByKey.emplace(t.key, &t);
        for (const auto& [lang, hashes] : translationHash) {
            if (storyLanguages.count(lang)) continue;
            for (const auto& [key, hash] : hashes) {
                auto source = sourceByKey.find(key);
                // The hash in the .loc file was taken from the source text at the time of
                // translation, so a difference means the text has changed since. A key without a
                // source is not stale; Warnings reports it as unknown.
                if (source != sourceByKey.end() && SourceHash(source->second->text) != hash) stale[lang].insert(key);
            }
        }
    }

    // The names texts and scripts use that the game does not know: prices, sprites, the player tag,
    // achievements and profile pictures; and markup left open.
    template <class Warn>
    void GameNameWarnings(Warn& warn) {
        // Checks names against the lists in `rules`. An empty list means that kind of name is not
        // checked, so a build without the game's lists does not warn about every price or sprite.
        auto list = [](const auto& set) { return std::vector<std::string>(set.begin(), set.end()); };
        const std::vector<std::string> prices = list(rules.prices), sprites = list(rules.sprites),
                                       achievements = list(rules.achievements);
        auto checkPrice = [&](int file, int line, const std::string& what, const std::string& key) {
            if (!rules.prices.empty() && !rules.prices.count(key))
                warn(file, line, what + ": no price '" + key + "' in the game's table: the game makes it 0" +
                                     lint::DidYouMean(key, prices));
        };
        for (const Node& n : nodes) {
            if (n.kind != ObjectKind::DialogueFragment) continue;
            if (n.emptyText) warn(n.file, n.line, "the line '" + n.techName + "' has no text");
            if (const Value* price = n.FeatureOf("Choices", "Choice_Price"); price && !price->AsString().empty())
                checkPrice(n.file, n.line, "price=" + price->AsString(), price->AsString());
        }
        // Runs on story texts and translations alike, so a tag broken by a translator is reported
        // at the line of the .loc file.
        auto checkText = [&](const std::string& text, const std::string& key, const std::string& lang, int file, int line) {
            const lint::TextMarkup m = lint::ReadMarkup(text, rules.playerTag);
            const std::string where = " in '" + key + "' (" + lang + ")";
            for (const std::string& problem : m.problems) warn(file, line, problem + where);
            for (const lint::TextTag& t : m.tags) {
                if (t.kind == lint::TextTag::PriceKey) {
                    checkPrice(file, line, "<price-tag>" + t.name + "</price-tag>" + where, t.name);
                } else if (t.kind == lint::TextTag::Sprite && !rules.sprites.empty() && !rules.sprites.count(t.name)) {
                    warn(file, line, "no sprite '" + t.name + "'" + where + lint::DidYouMean(t.name, sprites));
                } else if (t.kind == lint::TextTag::Word && !rules.playerTag.empty() &&
                           !lint::NearestName(t.name, {rules.playerTag}).empty()) {
                    warn(file, line, "'" + t.name + "'" + where + " shows as it stands (did you mean '" + rules.playerTag + "'?)");
                }
            }
        };
        for (const auto& [lang, table] : texts) {
            for (const auto& [key, text] : table) {
                const auto& [file, line] = keyOrigin[key];
                checkText(text, key, lang, file, line);
            }
        }
        for (const auto& [lang, table] : translations) {
            for (const auto& [key, text] : table) {
                const auto& [file, line] = translationOrigin[lang][key];
                checkText(text, key, lang, file, line);
            }
        }
        // Script arguments the game looks up.
        std::vector<std::string> conversants;
        for (const auto& [name, pictures] : rules.profilePictures) conversants.push_back(name);
        for (const Script& s : scripts) {
            // Conditions are passed over: the methods looked at below are checked in instructions
            // only.
            if (s.condition) continue;
            for (const lint::ScriptCall& call : lint::ScanScript(s.text).calls) {
                // Empty when the argument is absent or is not a string literal. Such calls are not
                // checked, since the value is known only when the story runs.
                auto arg = [&](std::size_t i) { return i < call.args.size() && call.args[i] ? *call.args[i] : std::string(); };
                const std::string what = call.method + "(...)";
                // The price key is the first argument of AddToHardCurrency and the second of
                // AnalyticsPremiumChoicePresented.
                if ((call.method == "AddToHardCurrency" && !arg(0).empty()) ||
                    (call.method == "AnalyticsPremiumChoicePresented" && !arg(1).empty()))
                    checkPrice(s.file, s.line, what, arg(call.method == "AddToHardCurrency" ? 0 : 1));
                if (call.method == "UnlockAchievement" && !arg(0).empty() && !rules.achievements.empty() &&
                    !rules.achievements.count(arg(0)))
                    warn(s.file, s.line, what + ": no achievement '" + arg(0) + "' in the game's list" +
                                             lint::DidYouMean(arg(0), achievements));
                if (call.method == "SetProfilePicture" && !arg(0).empty() && !rules.profilePictures.empty()) {
                    // The conversant is looked up first, because the pictures are listed per
                    // conversant; an unknown conversant gives one warning and its picture is not
                    // checked.
                    auto c = rules.profilePictures.find(arg(0));
                    if (c == rules.profilePictures.end())
                        warn(s.file, s.line, what + ": no conversant '" + arg(0) + "'" + lint::DidYouMean(arg(0), conversants));
                    else if (!arg(1).empty() && !c->second.count(arg(1)))
                        warn(s.file, s.line, what + ": " + arg(0) + " has no profile picture '" + arg(1) + "'" +
                                                 lint::DidYouMean(arg(1), list(c->second)));
                }
            }
        }
    }

    // Variables the story writes and nothing reads (a choice that changes nothing), or reads and
    // nothing writes (a test of a value that never moves); the game's own reads and writes count.
    template <class Warn>
    void VariableUseWarnings(Warn& warn) {
        // try_emplace keeps the first place met, and that is the one the warning quotes.
        std::map<std::string, std::pair<int, int>> readAt, writtenAt;  // name -> first (file, line)
        for (const Script& s : scripts) {
            const lint::ScriptUses uses = lint::ScanScript(s.text);
            for (const std::string& r : uses.reads) readAt.try_emplace(r, s.file, s.line);
            for (const std::string& w : uses.writes) writtenAt.try_emplace(w, s.file, s.line);
        }
        for (const auto& [lang, table] : texts) {
            for (const auto& [key, text] : table) {
                // A {ns.var} token in a text reads the variable. Other text in braces is added as
                // well and does no harm, as the map is only asked for declared names.
                for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
                    const std::size_t close = text.find('}', at);
                    if (close == std::string::npos) break;
                    const auto& [file, line] = keyOrigin[key];
                    readAt.try_emplace(text.substr(at + 1, close - at - 1), file, line);
                }
            }
        }
        auto place = [&](const std::pair<int, int>& where) {
            return files[where.first].path + ":" + std::to_string(where.second);
        };
        for (const VarDecl& v : vars) {
            const std::string full = v.ns + "." + v.name;
            // Reads and writes by the game itself are counted, so a variable the story only sets
            // for the game gives no warning.
            const bool read = readAt.count(full) || rules.gameReads.count(full);
            const bool written = writtenAt.count(full) || rules.gameWrites.count(full);
            // Both warnings need a use in the story, so a variable that is declared and not used
            // in it gives neither.
            if (writtenAt.count(full) && !read)
                warn(v.file, v.line, "variable '" + full + "' is written (" + place(writtenAt[full]) + ") but never read");
            else if (read && !written && readAt.count(full))
                warn(v.file, v.line, "variable '" + full + "' is read (" + place(readAt[full]) +
                                         ") but never written: it always holds its default");
        }
    }

    // Gathers all warnings, sorts them by file and line and appends them to `all`. It also runs
    // for a story with errors, so names may be unresolved. The source texts and the stale list are
    // filled only if there were no errors, and without them the stale warnings are simply absent.
    void Warnings(std::vector<Diagnostic>& all) {
        std::vector<std::pair<int, Diagnostic>> found;  // (file index, warning), sorted below
        auto warn = [&](int file, int line, std::string msg) {
            found.push_back({file, {files[file].path, line, true, std::move(msg)}});
        };
        // Fragments the flow never reaches, from the start or from any top-level flow (a game may
        // start a chapter's flow by name), walking pins as the flow player does.
        const std::vector<bool> reached = Reachable();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const Node& n = nodes[i];
            if (n.kind == ObjectKind::DialogueFragment && !reached[i])
                warn(n.file, n.line, "unreachable fragment '" + n.techName + "': the flow never gets there");
        }
        // Loops the flow can go round without pausing on a line.
        for (int i : LoopsWithoutALine())
            warn(nodes[i].file, nodes[i].line, "the flow can loop through '" + nodes[i].techName + "' without a line");
        for (const PendingWarning& d : valueWarnings) warn(d.fileIndex, d.line, d.message);
        if (rules.variableUses) VariableUseWarnings(warn);
        GameNameWarnings(warn);
        // Every chapter is reached from the start, through the jumps that end the chapters before.
        const std::vector<bool> fromStart = Reachable(true);
        const int startNode = Named(start.empty() ? firstFlow : start);
        for (const auto& [first, end] : topLevelRanges) {
            // A chapter counts as reached if it is the start or if the flow arrives at any object
            // in its range, so a jump into the middle is enough.
            bool reached = first == startNode;
            for (int k = first; k < end && !reached; ++k) reached = fromStart[k];
            const Node& n = nodes[first];
            if (!reached)
                warn(n.file, n.line, "'" + n.techName + "' is never reached from the start ('" +
                                         (startNode >= 0 ? nodes[startNode].techName : std::string()) +
                                         "'): no jump leads into it");
        }
        // Text tokens that name no variable show as they are.
        std::set<std::string> declared;
        for (const VarDecl& v : vars) declared.insert(v.ns + "." + v.name);
        for (const auto& [lang, table] : texts) {
            for (const auto& [key, text] : table)
                if (text.find('{') != std::string::npos) CheckTokens(text, key, lang, declared, keyOrigin[key], warn);
        }
        for (const auto& [lang, table] : translations) {
            for (const auto& [key, text] : table)
                CheckTokens(text, key, lang, declared, translationOrigin[lang][key], warn);
        }
        // Translations. Keys that only translation files hold (the interface's texts) are defined by
        // the files in a language the story is written in, and the other languages translate them.
        std::set<std::string> storyLanguages;
        for (const auto& [l, keys] : texts) {
            if (!keys.empty()) storyLanguages.insert(l);
        }
        if (storyLanguages.empty() && !languages.empty()) storyLanguages.insert(languages.front());
        // Collects the keys that come only from .loc files in a story language. The other
        // languages need a translation of these as well, and they must not be called unknown
        // further down.
        std::map<std::string, std::string> fileKeys;  // key -> the story language whose file defines it
        for (const std::string& l : storyLanguages) {
            for (const auto& [key, text] : translations[l]) {
                if (!keyOrigin.count(key)) fileKeys.emplace(key, l);
            }
        }
        for (const std::string& lang : languages) {
            const auto& table = translations[lang];
            const auto& own = texts[lang];
            for (const auto& [l, keys] : texts) {
                if (l == lang) continue;
                for (const auto& [key, text] : keys) {
                    // A language has the key if a .loc file translates it or a story file in that
                    // language defines it; only without both is it reported, at the place of the
                    // source text.
                    if (!table.count(key) && !own.count(key)) {
                        const auto& [file, line] = keyOrigin[key];
                        warn(file, line, "missing '" + lang + "' translation of '" + key + "'");
                    }
                }
            }
            for (const auto& [key, from] : fileKeys) {
                if (from != lang && !table.count(key) && !own.count(key)) {
                    const auto& [file, line] = translationOrigin[from][key];
                    warn(file, line, "missing '" + lang + "' translation of '" + key + "'");
                }
            }
            for (const auto& [key, text] : table) {
                // A translation whose key is neither in a story file nor among the keys defined by
                // .loc files, for example after a line got a new name.
                if (!keyOrigin.count(key) && !fileKeys.count(key)) {
                    const auto& [file, line] = translationOrigin[lang][key];
                    warn(file, line, "translation of unknown key '" + key + "'");
                }
            }
        }
        for (const auto& [lang, keys] : stale) {
            for (const std::string& key : keys) {
                const auto& [file, line] = translationOrigin[lang][key];
                // The lookup cannot fail: a key is marked stale only after its source was found in
                // this map.
                const SourceText& source = *sourceByKey.at(key);
                warn(file, line, "stale '" + lang + "' translation of '" + key + "': its source text (" +
                                     files[source.file].path + ":" + std::to_string(source.line) +
                                     ") changed since it was translated; the game shows the source text");
            }
        }
        // Orders by the file's index, then by line. Warnings about the same line keep the order in
        // which the checks above made them.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second.line < b.second.line;
        });
        for (auto& [file, d] : found) all.push_back(std::move(d));
    }

    // ---------------------------------------------------------------------------------------------
    // 5. Writing the export

    ObjectId PinId(const PinRef& p) const {
        // Computed from the object's name, the side and the pin's index, so it can be found for
        // any pin without storing it, and both ends of a connection agree on it. Write and
        // BuildDatabase both use it, which gives the export and the database the same ids.
        const Node& n = nodes[p.node];
        // The hash of techName + "#out" (or "#in") + the index, without building that text.
        char index[12];
        const auto end = std::to_chars(index, index + sizeof index, p.index).ptr;
        std::uint64_t h = Hash64(n.techName);
        h = Hash64(p.output ? std::string_view("#out") : std::string_view("#in"), h);
        return Hash64(std::string_view(index, static_cast<std::size_t>(end - index)), h) | 1;
    }

    void Pins(JsonText& j, const Node& n, bool output) const {
        j.OpenArray();
        const auto& pins = output ? n.outputs : n.inputs;
        // The object's index is its distance from the start of the vector, so `n` must be an
        // element of `nodes` and not a copy.
        const int self = static_cast<int>(&n - nodes.data());
        for (std::size_t i = 0; i < pins.size(); ++i) {
            j.Open();
            j.Key("Id");
            j.Uint(PinId({self, output, static_cast<int>(i)}));
            if (pins[i].script) {
                j.Key(output ? "Instruction" : "Condition");
                j.Int(*pins[i].script);
            }
            j.Key("Connections");
            j.OpenArray();
            // Each connection names the target object and the pin it arrives at. For the last line
            // of a container that pin is the container's output.
            for (const PinRef& c : pins[i].connections) {
                j.Open();
                j.Key("Target");
                j.Uint(nodes[c.node].id);
                j.Key("Pin");
                j.Uint(PinId(c));
                j.Close();
            }
            j.CloseArray();
            j.Close();
        }
        j.CloseArray();
    }

    // {"Feature": {"Property": value, ...}, ...}: features in the order first given, and so their
    // properties; a property given twice is written once, with its last value.
    static void Features(JsonText& j, const Node& n) {
        const auto& all = n.features;
        j.Open();
        for (std::size_t f = 0; f < all.size(); ++f) {
            // True if an entry before `i` is the same by the given test. This is how a feature or
            // property is written at its first place only.
            const auto earlier = [&](std::size_t i, auto same) {
                return std::any_of(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(i),
                                   [&](const Node::FeatureValue& v) { return same(v, all[i]); });
            };
            const auto sameFeature = [](const Node::FeatureValue& a, const Node::FeatureValue& b) { return a.feature == b.feature; };
            const auto sameProperty = [](const Node::FeatureValue& a, const Node::FeatureValue& b) {
                return a.feature == b.feature && a.property == b.property;
            };
            if (earlier(f, sameFeature)) continue;
            j.TextKey(all[f].feature);
            j.Open();
            for (std::size_t p = f; p < all.size(); ++p) {
                if (all[p].feature != all[f].feature || earlier(p, sameProperty)) continue;
                j.TextKey(all[p].property);
                // The property's last value, found from the back, while its place in the output is
                // that of the first mention.
                const Value& v = *n.FeatureOf(all[p].feature, all[p].property);
                if (v.IsBool()) j.Bool(v.AsBool());
                else if (v.IsFloat()) j.Float(v.AsFloat());
                else if (v.IsString()) j.Str(v.AsString());
                else if (v.IsRef()) j.Uint(v.AsRef().id);
                else j.Null();
            }
            j.Close();
        }
        j.Close();
    }

    void Origin(JsonText& j, int file, int line) const {
        std::string& out = j.out;
        const std::size_t before = out.size();
        j.Str(files[file].OriginName());
        // Write "path:line" as one string: drop the closing quote, add ":line" and close again.
        if (out.back() == '"' && out.size() > before) {
            out.pop_back();
            char buf[12];
            out += ':';
            out.append(buf, std::to_chars(buf, buf + sizeof buf, line).ptr);
            out += '"';
        }
    }

    // The texts of `lang` as the export holds them: the story's own (by key), then translations of
    // other keys, then the list of stale keys. The keys are unique and come from sorted maps.
    template <class F>
    void EachText(const std::string& lang, F&& f) {
        // A text from the story files wins over a translation of the same key in the same
        // language. Write and BuildDatabase both take their texts from here, so the two cannot
        // differ.
        const auto& own = texts[lang];
        for (const auto& [key, text] : own) f(key, text);
        const auto& staleKeys = stale[lang];
        for (const auto& [key, text] : translations[lang]) {
            if (own.contains(key)) continue;
            // A stale translation shows the source text until it is translated again.
            f(key, staleKeys.count(key) ? sourceByKey.at(key)->text : text);
        }
        // The stale keys travel as one more text under a reserved key, joined by line breaks.
        // Without stale keys the entry is left out.
        if (!staleKeys.empty()) {
            std::string list;
            for (const std::string& key : staleKeys) list += (list.empty() ? "" : "\n") + key;
            f(Localization::kStaleKeysKey, list);
        }
    }

    std::string OriginText(int file, int line) const { return files[file].OriginName() + ":" + std::to_string(line); }

    // The database the export loads to, built from the compiled story itself.
    LoadResult BuildDatabase(std::string_view sourceName) {
        // Hands the builder the same content in the same order as Write. Both have to be changed
        // together, or a database built here will differ from one loaded from the export.
        return ArticyDatabase::Build(sourceName, nodes.size() * 480, [&](DatabaseBuilder& b) {
            for (const std::string& l : languages) b.Language(l);
            for (const auto& [name, def] : packages) b.AddPackage(name, def);
            for (const std::string& ns : namespaces) {
                b.Namespace(ns);
                for (const VarDecl& v : vars)
                    if (v.ns == ns) b.Variable(ns, v.name, v.type, v.def);
            }
            for (const bool condition : {true, false}) {
                // Scripts are kept apart by kind: the same text can appear once among the
                // conditions and once among the instructions.
                std::unordered_set<std::int32_t> added;
                for (const Script& s : scripts) {
                    const std::int32_t h = ScriptHash(s.text);
                    if (s.condition == condition && added.insert(h).second)
                        b.Script(condition, h, s.text, OriginText(s.file, s.line));
                }
            }
            b.Objects(nodes.size());
            std::vector<DatabaseBuilder::PinRecord> pins;
            std::vector<DatabaseBuilder::Connection> connections;
            std::vector<DatabaseBuilder::FeatureValue> features;
            for (const Node& n : nodes) {
                DatabaseBuilder::ObjectRecord r;
                r.kind = n.kind;
                if (n.kind == ObjectKind::Entity) r.templ = n.entityTemplate;
                if (n.kind == ObjectKind::DialogueFragment) r.templ = n.templ;
                r.id = n.id;
                r.techName = n.techName;
                r.package = packages[n.package].first;
                if (n.kind == ObjectKind::Entity) {
                    r.displayName = n.displayKey;
                    b.Object(r);
                    continue;
                }
                r.hasPosition = true;
                r.position = {n.x, n.y};
                if (n.kind == ObjectKind::DialogueFragment) {
                    // The lookups of speakers and jump targets are not checked here. Resolve has
                    // reported every name that does not exist, and this is only called for a story
                    // without errors.
                    if (!n.speaker.empty()) r.speaker = nodes[Named(n.speaker)].id;
                    r.text = n.textKey;
                    r.menuText = n.menuKey;
                    r.stageDirections = n.stageKey;
                    features.clear();
                    for (const Node::FeatureValue& f : n.features) features.push_back({f.feature, f.property, &f.value});
                    r.features = features;
                }
                if (n.kind == ObjectKind::Jump) r.target = nodes[Named(n.jumpTarget)].id;
                r.hasExpression = n.expression.has_value();
                r.expression = n.expression.value_or(0);
                const int self = static_cast<int>(&n - nodes.data());
                pins.clear();
                connections.clear();
                // All connections of the object are gathered before any span is taken, because a
                // growing vector would leave earlier spans pointing at freed memory.
                for (const bool output : {false, true})
                    for (const PinDef& p : output ? n.outputs : n.inputs)
                        for (const PinRef& c : p.connections) connections.push_back({nodes[c.node].id, PinId(c)});
                // Walks through `connections` in the order it was filled, inputs before outputs.
                // Each pin takes as many entries as it has connections, so the two loops must go
                // through the pins in the same order.
                std::size_t next = 0;
                for (const bool output : {false, true}) {
                    const auto& side = output ? n.outputs : n.inputs;
                    for (std::size_t i = 0; i < side.size(); ++i) {
                        const std::span<const DatabaseBuilder::Connection> to(connections.data() + next, side[i].connections.size());
                        next += to.size();
                        pins.push_back({PinId({self, output, static_cast<int>(i)}), side[i].script.has_value(),
                                        side[i].script.value_or(0), to});
                    }
                }
                // Taken when `pins` is complete. The inputs were added first, so they are the
                // first part and the outputs are the rest.
                r.inputs = std::span(pins).first(n.inputs.size());
                r.outputs = std::span(pins).subspan(n.inputs.size());
                b.Object(r);
            }
            for (const std::string& lang : languages) {
                const auto& own = texts[lang];
                // Must match what EachText delivers: the story's own texts, the translations of
                // other keys, and one entry for the list of stale keys if there are any.
                std::size_t count = own.size() + (stale[lang].empty() ? 0 : 1);
                for (const auto& [key, text] : translations[lang]) count += !own.contains(key);
                b.Texts(lang, count);
                EachText(lang, [&](std::string_view key, std::string_view text) { b.Text(lang, key, text); });
            }
            for (const auto& [old, to] : renames) b.Rename(old, to.name);
            b.Start(start.empty() ? firstFlow : start);
        });
    }

    // The export's text; with a sink, handed to it in pieces (and an empty result).
    std::string Write(const std::function<bool(std::string_view)>* sink, bool& sinkFailed) {
        // Writes the sections in a fixed order, and the contents follow the source or sorted maps,
        // so the same input gives the same bytes. Runs only for a story without errors.
        JsonText j;
        j.sink = sink;
        if (sink) {
            // Room for one piece and some more, since a flush comes only between objects or texts
            // and the last of them can pass the limit.
            j.out.reserve(JsonText::kPiece + 64 * 1024);
        } else {
            // Generously: pages reserved and never written cost no memory, and growing would copy it all.
            std::size_t sourceBytes = 0;
            for (const SourceFile& f : files) sourceBytes += f.text.size();
            j.out.reserve(nodes.size() * 640 + sourceBytes * 2 + 4096);
        }
        j.Open();
        j.Key("Format");
        j.Str("zodirid-story");
        j.Key("Version");
        j.Int(1);
        j.Key("Start");
        // An explicit start wins; otherwise the first flow or dialogue of the story is used.
        j.Str(start.empty() ? firstFlow : start);
        j.Key("Languages");
        j.OpenArray();
        for (const std::string& l : languages) j.Str(l);
        j.CloseArray();
        j.Key("Packages");
        j.OpenArray();
        for (const auto& [name, def] : packages) {
            j.Open();
            j.Key("Name");
            j.Str(name);
            // The Default key is written only when true; a package without it is not a default
            // one.
            if (def) {
                j.Key("Default");
                j.Bool(true);
            }
            j.Close();
        }
        j.CloseArray();
        j.Key("Variables");
        j.OpenArray();
        for (const std::string& ns : namespaces) {
            j.Open();
            j.Key("Namespace");
            j.Str(ns);
            j.Key("Variables");
            j.OpenArray();
            for (const VarDecl& v : vars) {
                // Variables are kept in one list, so each namespace picks out its own. They stay
                // in the order declared, even if the blocks lie in different files.
                if (v.ns != ns) continue;
                j.Open();
                j.Key("Name");
                j.Str(v.name);
                j.Key("Type");
                j.Str(VariableTypeName(v.type));
                j.Key("Default");
                if (v.type == VariableType::Bool) j.Bool(v.def.AsBool());
                if (v.type == VariableType::Int) j.Int(v.def.AsInt());
                if (v.type == VariableType::String) j.Str(v.def.AsString());
                j.Close();
            }
            j.CloseArray();
            j.Close();
        }
        j.CloseArray();
        for (const bool condition : {true, false}) {
            j.Key(condition ? "Conditions" : "Instructions");
            j.OpenArray();
            // Scripts are exported once per hash, with the place of their first use as the origin.
            // Conditions and instructions each have their own set, as the loop makes a new one for
            // each kind.
            std::unordered_set<std::int32_t> written;
            for (const Script& s : scripts) {
                if (s.condition != condition) continue;
                const std::int32_t h = ScriptHash(s.text);
                if (!written.insert(h).second) continue;
                j.Open();
                j.Key("Hash");
                j.Int(h);
                j.Key("Text");
                j.Str(s.text);
                j.Key("Origin");
                Origin(j, s.file, s.line);
                j.Close();
            }
            j.CloseArray();
        }
        j.Key("Objects");
        j.OpenArray();
        for (const Node& n : nodes) {
            // Flushing before the object is opened is fine, because the text so far is complete up
            // to here; the comma still to come depends on `first`, which stays in the writer.
            j.Flush(false);
            j.Open();
            j.Key("Kind");
            j.Str(ObjectKindName(n.kind));
            if ((n.kind == ObjectKind::Entity && !n.entityTemplate.empty()) ||
                (n.kind == ObjectKind::DialogueFragment && !n.templ.empty())) {
                j.Key("Template");
                j.Str(n.kind == ObjectKind::Entity ? n.entityTemplate : n.templ);
            }
            j.Key("Id");
            j.Uint(n.id);
            j.Key("TechnicalName");
            j.Str(n.techName);
            j.Key("Package");
            j.Str(packages[n.package].first);
            // An entity ends here: it has no position, expression or pins.
            if (n.kind == ObjectKind::Entity) {
                j.Key("DisplayName");
                j.Str(n.displayKey);
                j.Close();
                continue;
            }
            j.Key("Position");
            j.OpenArray();
            j.Float(n.x);
            j.Float(n.y);
            j.CloseArray();
            if (n.kind == ObjectKind::DialogueFragment) {
                if (!n.speaker.empty()) {
                    j.Key("Speaker");
                    j.Uint(nodes[Named(n.speaker)].id);
                }
                j.Key("Text");
                j.Str(n.textKey);
                j.Key("MenuText");
                j.Str(n.menuKey);
                if (!n.stageKey.empty()) {
                    j.Key("StageDirections");
                    j.Str(n.stageKey);
                }
                if (!n.features.empty()) {
                    j.Key("Features");
                    Features(j, n);
                }
                j.Key("Origin");  // for coverage reports
                Origin(j, n.file, n.line);
            }
            if (n.kind == ObjectKind::Jump) {
                j.Key("Target");
                j.Uint(nodes[Named(n.jumpTarget)].id);
            }
            if (n.expression) {
                j.Key("Expression");
                j.Int(*n.expression);
            }
            j.Key("InputPins");
            Pins(j, n, false);
            j.Key("OutputPins");
            Pins(j, n, true);
            j.Close();
        }
        j.CloseArray();
        j.Key("Localization");
        j.Open();
        for (const std::string& lang : languages) {
            // The keys are unique and come from sorted maps.
            j.TextKey(lang);
            j.Open();
            EachText(lang, [&](std::string_view key, std::string_view text) {
                // Must come before TextKey and not between the key and its text, where the writer
                // is in the middle of a member.
                j.Flush(false);
                j.TextKey(key);
                j.Str(text);
            });
            j.Close();
        }
        j.Close();
        if (!renames.empty()) {
            j.Key("Renamed");
            j.Open();
            for (const auto& [old, to] : renames) {
                j.TextKey(old);
                j.Str(to.name);
            }
            j.Close();
        }
        j.Close();
        // Sends what is left, so the result below is empty when there is a sink. It has to come
        // before `sinkFailed` is read, as this last piece can be refused too.
        j.Flush(true);
        sinkFailed = j.sinkFailed;
        return std::move(j.out);
    }

    // References, not copies: the caller's files must stay unchanged while the compiler works,
    // because the parsed lines are views of their text.
    const std::vector<SourceFile>& files;
    const StoryRules& rules;
    // The file that Error and the recorded places refer to.
    int fileIndex = 0;
    std::string package;
    int packageIndex = 0;  // of `package` in `packages`
    std::string language = "en";
    int depth = 0;
    std::vector<Diagnostic> errors;
    // Objects are only appended and never removed or moved around, so an index found while parsing
    // stays right to the end. Their order is also the order of the export.
    std::vector<Node> nodes;
    // Holds the first object of each name. A second object with the same name is an error and
    // cannot be found here.
    std::unordered_map<std::string, int> byName;
    bool lastNameTaken = false;  // the name NewNode was last given was another object's
    // Filled for all files before parsing, and only asked when a fragment's name is made up.
    std::unordered_set<std::string> explicitIds;
    std::vector<std::pair<int, int>> topLevelRanges;  // a top-level container and the end of the objects in it
    std::vector<FragmentLine> fragmentLines;
    std::vector<std::pair<std::string, bool>> packages;
    std::vector<std::string> languages;
    std::vector<std::string> namespaces;
    std::vector<VarDecl> vars;
    std::map<std::string, int> varLines;
    std::map<std::string, std::string_view> entityLines;  // an entity's lines' template (static)
    // In the order of the source, repeats included.
    std::vector<Script> scripts;
    std::map<std::string, std::map<std::string, std::string>> texts;         // language -> key -> text
    std::map<std::string, std::map<std::string, std::string>> translations;  // from .loc files
    std::unordered_map<std::string, std::pair<int, int>> keyOrigin;          // looked up, never walked
    bool keepOrigins = true;                                                 // keyOrigin is filled
    const std::map<std::string, std::string>* lastTable = nullptr;          // where AddText added last
    // Has a meaning only while `lastTable` is not null and points to the table it belongs to.
    std::map<std::string, std::string>::iterator lastText;
    std::map<std::string, std::map<std::string, std::pair<int, int>>> translationOrigin;
    std::map<std::string, std::map<std::string, std::string>> translationHash;  // language -> key -> hash
    std::vector<SourceText> sourceTexts;
    std::unordered_map<std::string_view, const SourceText*> sourceByKey;  // keys of sourceTexts, looked up only
    std::map<std::string, std::set<std::string>> stale;  // language -> keys whose translation is stale
    std::set<int> jumpTargets;
    struct PendingWarning {
        int fileIndex;
        int line;
        std::string message;
    };
    std::vector<PendingWarning> valueWarnings;  // feature values the game cannot read
    struct Rename {
        std::string name;
        int file = 0, line = 0;
    };
    std::map<std::string, Rename> renames;  // old tech name -> new
    std::string start, firstFlow;
    int startFile = 0, startLine = 0;
};

}  // namespace

// The 32-bit FNV-1a hash as 8 lowercase hex digits, leading zeros kept. .loc files store these
// values and ParseTranslations accepts just this form, so a change here would mark translations
// already written with a hash as stale.
std::string SourceHash(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    char out[9];
    static constexpr char digits[] = "0123456789abcdef";
    // Fills in from the right: each step writes the lowest four bits and shifts them away, so the
    // highest digit ends up first.
    for (int i = 7; i >= 0; --i, h >>= 4) out[i] = digits[h & 15];
    out[8] = 0;
    return out;
}

// Lists the packages, variables, lines, containers and entities of an export as "kind name"
// entries. Text that is not a JSON object sets `error` and gives an empty list; parsing is told
// not to throw.
std::vector<std::string> NamesSavesMayHold(const std::string& exportJson, std::string* error) {
    std::vector<std::string> names;
    const nlohmann::json story = nlohmann::json::parse(exportJson, nullptr, false);
    if (story.is_discarded() || !story.is_object()) {
        if (error) *error = "not a story export";
        return names;
    }
    auto each = [&](const char* key, auto&& f) {
        // A section that is absent or not an array is passed over, as are items that are not
        // objects.
        if (auto it = story.find(key); it != story.end() && it->is_array())
            for (const auto& item : *it)
                if (item.is_object()) f(item);
    };
    each("Packages", [&](const nlohmann::json& p) { names.push_back("package " + p.value("Name", "")); });
    each("Variables", [&](const nlohmann::json& ns) {
        const std::string space = ns.value("Namespace", "");
        if (auto it = ns.find("Variables"); it != ns.end() && it->is_array())
            for (const auto& v : *it)
                if (v.is_object()) names.push_back("variable " + space + "." + v.value("Name", ""));
    });
    each("Objects", [&](const nlohmann::json& o) {
        const std::string kind = o.value("Kind", "");
        // Hubs, jumps, conditions and instructions are left out, so renaming or removing one of
        // them is not reported by BrokenByUpdate.
        if (kind == "DialogueFragment" || kind == "FlowFragment" || kind == "Dialogue" || kind == "Entity")
            names.push_back(kind + " " + o.value("TechnicalName", ""));
    });
    return names;
}

// Returns the entries of the previous export that the new one neither has nor renames. An empty
// result alone does not prove that the previous story could be read: `error` is set if it could
// not.
std::vector<std::string> BrokenByUpdate(const std::string& previousExport, const std::string& newExport,
                                        std::string* error) {
    std::string why;
    const auto before = NamesSavesMayHold(previousExport, &why);
    if (!why.empty()) {
        if (error) *error = "the previous story: " + why;
        return {};
    }
    const auto after = NamesSavesMayHold(newExport, &why);
    const std::set<std::string> now(after.begin(), after.end());
    std::set<std::string> renamed;
    const nlohmann::json story = nlohmann::json::parse(newExport, nullptr, false);
    if (!story.is_discarded() && story.contains("Renamed") && story["Renamed"].is_object())
        for (const auto& [old, to] : story["Renamed"].items()) renamed.insert(old);
    std::vector<std::string> broken;
    for (const std::string& entry : before) {
        // Compares kind and name together, so a name that has passed from a dialogue to a flow
        // counts as gone unless it is listed as renamed.
        if (now.count(entry)) continue;
        // Cuts off the kind, as renames hold bare names: "variable ns.x" becomes "ns.x".
        const std::string name = entry.substr(entry.find(' ') + 1);
        if (renamed.count(name)) continue;
        broken.push_back(entry);
    }
    return broken;
}

StoryBuild CompileStory(const std::vector<SourceFile>& files, bool warnings, const StoryRules& rules,
                        const CompileOutputs& outputs) {
    if (files.empty()) {
        StoryBuild b;
        b.diagnostics.push_back({"storyc", 0, false, "no story files given"});
        return b;
    }
    try {
        auto compiler = std::make_shared<StoryCompiler>(files, rules);
        StoryBuild b = compiler->Run(warnings, outputs);
        // Hands the compiler with all its tables to the result, so they are freed when the caller
        // lets go of `records` and not here. Otherwise the reset below frees them before
        // returning.
        if (outputs.handOverRecords) b.records = std::move(compiler);
        compiler.reset();
        return b;
    } catch (const std::exception& e) {  // a compiler fault must not take the tool down
        // Starts from a fresh result, so nothing half-built gets out; the only diagnostic names
        // the first file, whichever file was being compiled.
        StoryBuild b;
        b.diagnostics.push_back({files.front().path, 0, false, std::string("internal error: ") + e.what()});
        return b;
    }
}

}  // namespace dialogue
