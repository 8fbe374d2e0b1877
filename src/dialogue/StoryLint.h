// What storyc check reads out of a story's scripts and texts beyond compiling them: the variables a
// script reads and writes and the methods it calls with their arguments, the markup of a line's text,
// and the nearest known name for a misspelt one. Used by the story compiler's warnings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dialogue::lint {

struct ScriptCall {
    std::string method;
    std::vector<std::optional<std::string>> args;  // a string literal's text; nullopt for anything else
};

struct ScriptUses {
    std::vector<std::string> reads, writes;  // ns.var names, in the order they appear
    std::vector<ScriptCall> calls;
};

// The uses of a condition's or an instruction's text (one that compiles; anything else gives what
// could be read of it).
ScriptUses ScanScript(std::string_view text);

// The known name nearest to `name` by edit distance (ignoring case), when it is near enough to be a
// likely typo; empty otherwise.
std::string NearestName(std::string_view name, const std::vector<std::string>& known);
// " (did you mean 'X'?)" or "".
std::string DidYouMean(std::string_view name, const std::vector<std::string>& known);

// A piece of markup in a line's text.
struct TextTag {
    enum Kind { Open, Close, Sprite, PriceKey, Player, Token, Word } kind;  // Word: <word>, shown as written
    std::string name;  // the tag's name, the sprite's or price key, the token's text
    std::size_t at = 0;
};
struct TextMarkup {
    std::vector<TextTag> tags;
    std::vector<std::string> problems;  // unclosed tags and braces, closings without an opening
};
// Reads the rich-text tags (<b>…</b>, <sprite name="x">, <price-tag>KEY</price-tag>), the player tag
// and the {ns.var} tokens of a text.
TextMarkup ReadMarkup(std::string_view text, std::string_view playerTag);

}  // namespace dialogue::lint
