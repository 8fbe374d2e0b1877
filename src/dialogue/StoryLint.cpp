/*
 * Reads a story's scripts and display texts without compiling them and reports what they use.
 * Script text is cut into tokens first, and one pass over the tokens turns them into variable
 * reads, variable writes and method calls. Display text is scanned character by character into
 * tags, with the style tags still open kept on a stack so that unbalanced ones become problems.
 * Name matching stands apart: it lowercases both sides, measures edit distance and offers the
 * closest known name when that is close enough. The functions keep no state between calls.
 */
#include "dialogue/StoryLint.h"

#include <algorithm>
#include <cctype>

namespace dialogue::lint {
namespace {

bool IdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

struct Token {
    enum Kind { Name, String, Number, Op } kind;
    std::string text;  // a name (with its dot), a string's decoded text, an operator
};

// Cuts script text into tokens from left to right. Each branch moves `i` forward by at least one
// character, so the loop ends on any input; a character that starts no name, number or string
// becomes an operator token of its own.
std::vector<Token> Tokens(std::string_view s) {
    std::vector<Token> out;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (IdentStart(c)) {
            // A dot joins the name only when a letter or '_' follows it, so "mood.happy" is one
            // token while in "mood." the dot is left over and becomes an operator token.
            std::size_t j = i;
            while (j < s.size() && (IdentChar(s[j]) || (s[j] == '.' && j + 1 < s.size() && IdentStart(s[j + 1])))) ++j;
            out.push_back({Token::Name, std::string(s.substr(i, j - i))});
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            out.push_back({Token::Number, std::string(s.substr(i, j - i))});
            i = j;
        } else if (c == '"' || c == '\'') {
            // A backslash is dropped and the character after it is kept as it is, which lets a
            // string contain its own quote. An unclosed string runs to the end of the text; `i`
            // then lands past the end and the outer loop stops.
            std::string text;
            std::size_t j = i + 1;
            for (; j < s.size() && s[j] != c; ++j) {
                if (s[j] == '\\' && j + 1 < s.size()) ++j;
                text += s[j];
            }
            out.push_back({Token::String, std::move(text)});
            i = j + 1;
        } else {
            static constexpr std::string_view pairs[] = {"==", "!=", "<=", ">=", "&&", "||", "+=", "-="};
            std::string op(1, c);
            for (std::string_view p : pairs)
                if (s.substr(i, 2) == p) op = std::string(p);
            out.push_back({Token::Op, op});
            i += op.size();
        }
    }
    return out;
}

// The dot tells a variable (ns.var) from a method name, because the tokenizer keeps both as Name
// tokens.
bool IsVariable(const Token& t) {
    return t.kind == Token::Name && t.text.find('.') != std::string::npos;
}

}  // namespace

ScriptUses ScanScript(std::string_view text) {
    ScriptUses uses;
    const std::vector<Token> tokens = Tokens(text);
    std::size_t statement = 0;  // index of the current statement's first token
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Op && t.text == ";") {
            statement = i + 1;
            continue;
        }
        if (IsVariable(t)) {
            // A variable counts as assigned only as the first token of its statement with =, += or
            // -= right after it. In "a.x = a.y;" a.x is the target and a.y is a read.
            const bool target = i == statement && i + 1 < tokens.size() && tokens[i + 1].kind == Token::Op &&
                                (tokens[i + 1].text == "=" || tokens[i + 1].text == "+=" || tokens[i + 1].text == "-=");
            if (target) {
                uses.writes.push_back(t.text);
                // += and -= use the old value, so "a.x += 1" is recorded both as a write and as a
                // read.
                if (tokens[i + 1].text != "=") uses.reads.push_back(t.text);
            } else {
                uses.reads.push_back(t.text);
            }
        } else if (t.kind == Token::Name && i + 1 < tokens.size() && tokens[i + 1].text == "(") {
            // Arguments are collected by looking ahead while `i` stays on the method name. The
            // outer loop therefore still visits the tokens between the parentheses and records
            // variables and nested calls found there.
            ScriptCall call{t.text, {}};
            int depth = 0;
            std::size_t argStart = i + 2;
            for (std::size_t j = i + 1; j < tokens.size(); ++j) {
                const std::string& op = tokens[j].kind == Token::Op ? tokens[j].text : std::string();
                if (op == "(") {
                    ++depth;
                } else if ((op == "," && depth == 1) || (op == ")" && depth == 1)) {
                    // f() has its ')' right at `argStart` and gets no arguments, while a comma
                    // closes an argument even if nothing stands before it.
                    if (j > argStart || op == ",") {
                        // Only an argument made of exactly one string token keeps its text.
                        // f(g(1), 'x') gives a nullopt and then "x": the inner parentheses raise
                        // the depth to 2, so nothing inside them ends an argument of f.
                        const bool literal = j == argStart + 1 && tokens[argStart].kind == Token::String;
                        call.args.push_back(literal ? std::optional(tokens[argStart].text) : std::nullopt);
                    }
                    argStart = j + 1;
                    if (op == ")") break;
                } else if (op == ")") {
                    --depth;
                }
            }
            uses.calls.push_back(std::move(call));
        }
    }
    return uses;
}

std::string NearestName(std::string_view name, const std::vector<std::string>& known) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string a = lower(name);
    std::string best;
    std::size_t bestDistance = std::string::npos;
    std::vector<std::size_t> row;
    for (const std::string& candidate : known) {
        const std::string b = lower(candidate);
        // Levenshtein distance, one row at a time.
        row.resize(b.size() + 1);
        for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i) {
            // `row` holds the distances for the previous letter of `a` and is overwritten in
            // place. `diagonal` saves the upper-left cell before it is lost, and `up` hands the
            // old value on to the next column.
            std::size_t diagonal = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= b.size(); ++j) {
                const std::size_t up = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
                diagonal = up;
            }
        }
        if (row[b.size()] < bestDistance) bestDistance = row[b.size()], best = candidate;
    }
    // Near enough: at most a third of the name's letters (and at least one) differ.
    const std::size_t allowed = std::max<std::size_t>(1, std::min(a.size(), best.size()) / 3);
    // With no known names `bestDistance` stays npos and fails the limit, so the result is empty.
    // "mood.hapy" against "mood.happy" has distance 1 with 9 / 3 = 3 allowed and is offered.
    return bestDistance != 0 && bestDistance <= allowed ? best : std::string();
}

std::string DidYouMean(std::string_view name, const std::vector<std::string>& known) {
    const std::string near = NearestName(name, known);
    return near.empty() ? std::string() : " (did you mean '" + near + "'?)";
}

TextMarkup ReadMarkup(std::string_view text, std::string_view playerTag) {
    TextMarkup m;
    std::vector<std::string> open;  // b, i, size, color, price-tag
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            // A token is taken whole, so a '<' between the braces is not read as a tag.
            const std::size_t close = text.find('}', i);
            if (close == std::string_view::npos) {
                m.problems.push_back("'{' without its '}'");
                break;
            }
            m.tags.push_back({TextTag::Token, std::string(text.substr(i + 1, close - i - 1)), i});
            i = close;
            continue;
        }
        if (text[i] != '<') continue;
        const std::size_t close = text.find('>', i);
        // A '<' with no '>' after it ends the scan; tags opened before it are still reported at
        // the end.
        if (close == std::string_view::npos) break;
        const std::string_view whole = text.substr(i, close + 1 - i);
        std::string inner(text.substr(i + 1, close - i - 1));
        std::string lower = inner;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t eq = lower.find('=');
        // The name stops at the first '=' or blank: "size=20" gives "size", and a tag with neither
        // is its own name, since both searches return npos.
        const std::string name = lower.substr(0, std::min(eq, lower.find(' ')));
        if (!playerTag.empty() && whole == playerTag) {
            m.tags.push_back({TextTag::Player, std::string(whole), i});
        } else if (name == "b" || name == "i" || name == "size" || name == "color" || name == "colour") {
            open.push_back(name == "colour" ? "color" : name);
            m.tags.push_back({TextTag::Open, name, i});
        } else if (name == "price-tag") {
            const std::size_t end = text.find("</price-tag>", close);
            if (end == std::string_view::npos) {
                m.problems.push_back("<price-tag> without its </price-tag>");
                break;
            }
            // The key keeps its own case and its content is not scanned for tags. `i` moves to the
            // last character of the closing tag, and the loop's increment steps past it.
            m.tags.push_back({TextTag::PriceKey, std::string(text.substr(close + 1, end - close - 1)), i});
            i = end + std::string_view("</price-tag>").size() - 1;
            continue;
        } else if (name == "sprite" || name == "sprite name") {
            std::string v = eq == std::string::npos ? std::string() : inner.substr(eq + 1);
            if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
                const char q = v.front();
                v = v.substr(1, v.find(q, 1) == std::string::npos ? std::string::npos : v.find(q, 1) - 1);
            } else {
                v = v.substr(0, v.find(' '));
            }
            m.tags.push_back({TextTag::Sprite, v, i});
        } else if (!name.empty() && name[0] == '/') {
            std::string what = name.substr(1);
            if (what == "colour") what = "color";
            if (what == "b" || what == "i" || what == "size" || what == "color") {
                // Only the innermost open tag can be closed. In "<b><i></b></i>" the </b> is a
                // problem because i is innermost, </i> then closes i, and b is reported as
                // unclosed at the end.
                if (open.empty() || open.back() != what)
                    m.problems.push_back("</" + what + "> without its <" + what + ">");
                else
                    open.pop_back();
                m.tags.push_back({TextTag::Close, what, i});
            } else if (what == "price-tag") {
                m.problems.push_back("</price-tag> without its <price-tag>");
            }
        } else if (!inner.empty() && IdentStart(inner[0]) &&
                   std::all_of(inner.begin(), inner.end(), [](char c) { return IdentChar(c) || c == '-'; })) {
            // A word in angle brackets: shown as it stands, unless it is a misspelt tag.
            m.tags.push_back({TextTag::Word, "<" + inner + ">", i});
        }
        i = close;
    }
    for (const std::string& tag : open) m.problems.push_back("<" + tag + "> without its </" + tag + ">");
    return m;
}

}  // namespace dialogue::lint
