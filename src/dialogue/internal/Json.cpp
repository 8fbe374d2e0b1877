// The story loader's JSON document.
#include "dialogue/internal/Json.h"

#include "dialogue/internal/FloatChars.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace dialogue::json {

namespace {
// Parses JSON text by recursive descent into one flat array of nodes, parents before children, and
// reads it back through Value, a handle made of a document pointer and a node index. A node's end
// is the index just past its subtree, so lookups and iteration hop from sibling to sibling.
// Strings without escapes stay as offsets into the source text; those with escapes are decoded
// into a side buffer, and this top bit of a span's length tells the two apart. The source text
// must therefore outlive the document, and a new Parse invalidates earlier handles and views.
constexpr std::uint32_t kDecodedBit = 0x80000000u;
}

// Returns the length in bytes of the UTF-8 sequence starting at i, or 0 when it is malformed or
// cut off by the end of s. i must be below s.size(), since the lead byte is read unchecked. E2 82
// AC gives n = 3 and builds cp = 0x20AC.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    std::size_t n;
    std::uint32_t cp;
    // C0 and C1 are left out because they could only start overlong forms of ASCII; F5 and above
    // would pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    // Rejects what the lead byte alone can't rule out: overlong forms (E0 80 80 gives cp 0),
    // surrogates (ED A0 80 gives 0xD800) and values past U+10FFFF.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Value

Type Value::type() const {
    // A handle without a document, such as a failed find returns, reads as Null, so the getters
    // built on type() fall back to their empty results and lookups can be chained.
    return doc ? doc->nodes[index].type : Type::Null;
}

// No conversion takes place: a number or string reads as false, even 1 or "true".
bool Value::get_bool() const {
    return type() == Type::Bool && doc->nodes[index].number.b;
}

// The parser stores non-negative integers as Uint, so 5 arrives through that case. A Uint above
// the int64 maximum is clamped to it; types that aren't numbers give 0.
std::int64_t Value::get_int64() const {
    switch (type()) {
        case Type::Int:
            return doc->nodes[index].number.i;
        case Type::Uint: {
            const std::uint64_t u = doc->nodes[index].number.u;
            return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                       ? std::numeric_limits<std::int64_t>::max()
                       : static_cast<std::int64_t>(u);
        }
        case Type::Float: {
            const double d = doc->nodes[index].number.d;
            // Casting a double outside the int64 range is undefined, so the bounds sit just inside
            // 2^63 (about 9.223e18). Writing the test negated also sends NaN to 0.
            if (!(d > -9.2e18 && d < 9.2e18)) return 0;
            return static_cast<std::int64_t>(d);
        }
        default:
            return 0;
    }
}

std::uint64_t Value::get_uint64() const {
    // Uint is read directly because get_int64 would clamp its upper half. Other types go through
    // get_int64, so -2 gives 0 and 3.7 gives 3.
    if (type() == Type::Uint) return doc->nodes[index].number.u;
    const std::int64_t i = get_int64();
    return i < 0 ? 0 : static_cast<std::uint64_t>(i);
}

// Integers beyond 2^53 may be rounded, as a double can't hold them all exactly.
double Value::get_double() const {
    switch (type()) {
        case Type::Int:
            return static_cast<double>(doc->nodes[index].number.i);
        case Type::Uint:
            return static_cast<double>(doc->nodes[index].number.u);
        case Type::Float:
            return doc->nodes[index].number.d;
        default:
            return 0;
    }
}

std::string_view Value::str() const {
    return type() == Type::String ? doc->View(doc->nodes[index].text) : std::string_view();
}

std::uint32_t Value::size() const {
    const Type t = type();
    return t == Type::Array || t == Type::Object ? doc->nodes[index].count : 0;
}

// A linear scan over the direct children, costing one step per member. With duplicate keys the
// first one wins; a missing key, or a value that isn't an object, gives the Null handle.
Value Value::find(std::string_view k) const {
    if (type() != Type::Object) return {};
    const auto& nodes = doc->nodes;
    const std::uint32_t stop = nodes[index].end;
    // Moving to nodes[i].end skips everything nested inside a member, so a key of an inner object
    // is never matched.
    for (std::uint32_t i = index + 1; i < stop; i = nodes[i].end) {
        const Document::Span& key = nodes[i].key;
        // The flag bit is masked off so that decoded and plain keys compare by their real length.
        // Length and first byte weed out most members before the full comparison.
        if ((key.length & ~kDecodedBit) != k.size()) continue;
        const std::string_view have = doc->View(key);
        if (!k.empty() && have[0] != k[0]) continue;
        if (have == k) return {doc, i};
    }
    return {};
}

std::string_view Value::key() const {
    return doc ? doc->View(doc->nodes[index].key) : std::string_view();
}

Value::Iterator& Value::Iterator::operator++() {
    // The node just past this subtree is the next sibling, or the container's own end after the
    // last child.
    index = doc->nodes[index].end;
    return *this;
}

// A container's first child directly follows it in the array. Scalars and empty containers have
// size 0 and return end(), so a loop over them runs zero times.
Value::Iterator Value::begin() const {
    if (size() == 0) return end();
    return {doc, index + 1};
}

Value::Iterator Value::end() const {
    return {doc, doc ? doc->nodes[index].end : 0};
}

// A short description rather than JSON that can be parsed back: strings are cut to 40 bytes and
// not escaped again, and containers aren't expanded.
std::string Value::dump() const {
    switch (type()) {
        case Type::Null:
            return "null";
        case Type::Bool:
            return get_bool() ? "true" : "false";
        case Type::Int:
            return std::to_string(get_int64());
        case Type::Uint:
            return std::to_string(get_uint64());
        case Type::Float:
            return std::to_string(get_double());
        case Type::String:
            return "\"" + std::string(str().substr(0, 40)) + (str().size() > 40 ? "...\"" : "\"");
        case Type::Array:
            return "an array";
        case Type::Object:
            return "an object";
    }
    return "?";
}

// ---------------------------------------------------------------------------------------------
// Document

std::string_view Document::View(const Span& s) const {
    if (s.length & kDecodedBit) return std::string_view(decoded).substr(s.offset, s.length & ~kDecodedBit);
    return src.substr(s.offset, s.length);
}

// Records only the first failure, with the position reached so far, and returns false so that
// callers can write return Fail(...).
bool Document::Fail(const char* what) {
    if (failure.empty()) failure = std::string(what) + " at byte " + std::to_string(pos);
    return false;
}

void Document::SkipSpace() {
    while (pos < src.size()) {
        const char c = src[pos];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
        ++pos;
    }
}

bool Document::Parse(std::string_view text, std::string& error) {
    src = text;
    pos = 0;
    nodes.clear();
    decoded.clear();
    failure.clear();
    // Keeping the text below 2^31 bytes leaves the top bit clear in every source length, so it's
    // free to serve as the flag.
    if (text.size() >= kDecodedBit) {
        error = "the text is too large";
        return false;
    }
    // A guess of one value per 12 bytes to limit regrowth: 1200 bytes of text reserve room for 116
    // nodes. A wrong guess costs only memory or a reallocation.
    nodes.reserve(text.size() / 12 + 16);
    bool ok = ParseValue(0);
    if (ok) {
        SkipSpace();
        // Only whitespace may follow the root value, so "1 2" fails here although the first value
        // parsed.
        if (pos != src.size()) ok = Fail("unexpected text after the end");
    }
    if (!ok) {
        error = failure.empty() ? "bad JSON" : failure;
        // A failed parse leaves no half-built tree behind; nodes whose end was never set would
        // break iteration.
        nodes.clear();
    }
    return ok;
}

namespace {
// Expects a code point that isn't a surrogate, which the caller has already checked. U+00E9
// becomes C3 A9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Called with pos on the opening quote; on success pos is just past the closing one. The text is
// copied only once a backslash turns up.
bool Document::ParseString(Span& out) {
    ++pos;  // opening quote
    const std::size_t start = pos;
    // Fast path: no escapes.
    while (pos < src.size()) {
        const unsigned char c = static_cast<unsigned char>(src[pos]);
        if (c == '"') {
            out.offset = static_cast<std::uint32_t>(start);
            out.length = static_cast<std::uint32_t>(pos - start);
            ++pos;
            return true;
        }
        if (c == '\\') break;
        if (c < 0x20) return Fail("control character in a string");
        if (c >= 0x80) {
            const std::size_t n = Utf8SequenceLength(src, pos);
            if (n == 0) return Fail("invalid UTF-8 in a string");
            pos += n;
            continue;
        }
        ++pos;
    }
    if (pos >= src.size()) return Fail("unterminated string");
    const std::size_t offset = decoded.size();
    // The first escape switches to the side buffer: the plain part read so far is copied, then the
    // rest is appended piece by piece. The span is a offset, not a pointer, because the buffer may
    // move as it grows.
    decoded.append(src.substr(start, pos - start));
    while (pos < src.size()) {
        const unsigned char c = static_cast<unsigned char>(src[pos]);
        if (c == '"') {
            ++pos;
            // Checked before the flag is added, since a length reaching the top bit would be
            // confused with it.
            if (decoded.size() - offset >= kDecodedBit || decoded.size() >= kDecodedBit) return Fail("string too long");
            out.offset = static_cast<std::uint32_t>(offset);
            out.length = static_cast<std::uint32_t>(decoded.size() - offset) | kDecodedBit;
            return true;
        }
        if (c < 0x20) return Fail("control character in a string");
        if (c >= 0x80) {
            const std::size_t n = Utf8SequenceLength(src, pos);
            if (n == 0) return Fail("invalid UTF-8 in a string");
            decoded.append(src.substr(pos, n));
            pos += n;
            continue;
        }
        if (c != '\\') {
            decoded += static_cast<char>(c);
            ++pos;
            continue;
        }
        // A backslash as the last byte leaves the loop and is reported as an unterminated string.
        if (++pos >= src.size()) break;
        const char e = src[pos++];
        switch (e) {
            case '"':
                decoded += '"';
                break;
            case '\\':
                decoded += '\\';
                break;
            case '/':
                decoded += '/';
                break;
            case 'b':
                decoded += '\b';
                break;
            case 'f':
                decoded += '\f';
                break;
            case 'n':
                decoded += '\n';
                break;
            case 'r':
                decoded += '\r';
                break;
            case 't':
                decoded += '\t';
                break;
            case 'u': {
                auto read4 = [&](std::uint32_t& v) {
                    if (pos + 4 > src.size()) return false;
                    v = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int h = Hex(src[pos + k]);
                        if (h < 0) return false;
                        v = v * 16 + static_cast<std::uint32_t>(h);
                    }
                    pos += 4;
                    return true;
                };
                std::uint32_t cp = 0;
                if (!read4(cp)) return Fail("bad \\u escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (pos + 2 > src.size() || src[pos] != '\\' || src[pos + 1] != 'u') return Fail("lone surrogate");
                    pos += 2;
                    if (!read4(low) || low < 0xDC00 || low > 0xDFFF) return Fail("bad surrogate pair");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return Fail("lone surrogate");
                }
                AppendUtf8(decoded, cp);
                break;
            }
            default:
                return Fail("bad escape");
        }
    }
    return Fail("unterminated string");
}

bool Document::ParseValue(int depth) {
    if (depth > kMaxDepth) return Fail("nesting too deep");
    SkipSpace();
    if (pos >= src.size()) return Fail("unexpected end");
    if (nodes.size() >= 0xfffffff0u) return Fail("too many values");
    // The node is added before its children so that a parent precedes its subtree. It's addressed
    // by index from here on, because nested calls grow the vector and would leave a reference
    // dangling.
    const std::uint32_t self = static_cast<std::uint32_t>(nodes.size());
    nodes.emplace_back();
    const char c = src[pos];
    auto literal = [&](std::string_view word, Type t, bool b) {
        // Only the word itself is compared; in "truex" the x is rejected by whoever expects the
        // next separator or the end.
        if (src.substr(pos, word.size()) != word) return Fail("bad literal");
        pos += word.size();
        nodes[self].type = t;
        nodes[self].number.b = b;
        return true;
    };
    bool ok = true;
    switch (c) {
        case '{': {
            nodes[self].type = Type::Object;
            ++pos;
            SkipSpace();
            std::uint32_t count = 0;
            if (pos < src.size() && src[pos] == '}') {
                ++pos;
                break;
            }
            while (true) {
                SkipSpace();
                if (pos >= src.size() || src[pos] != '"') return Fail("expected a key");
                Span key;
                if (!ParseString(key)) return false;
                SkipSpace();
                if (pos >= src.size() || src[pos] != ':') return Fail("expected ':'");
                ++pos;
                // The value's node will land at this index, but it doesn't exist until ParseValue
                // adds it, so the key is attached afterwards.
                const std::uint32_t child = static_cast<std::uint32_t>(nodes.size());
                if (!ParseValue(depth + 1)) return false;
                nodes[child].key = key;
                ++count;
                SkipSpace();
                if (pos < src.size() && src[pos] == ',') {
                    ++pos;
                    // After a comma the loop demands another key, so a trailing comma fails.
                    continue;
                }
                if (pos < src.size() && src[pos] == '}') {
                    ++pos;
                    break;
                }
                return Fail("expected ',' or '}'");
            }
            nodes[self].count = count;
            break;
        }
        case '[': {
            nodes[self].type = Type::Array;
            ++pos;
            SkipSpace();
            std::uint32_t count = 0;
            if (pos < src.size() && src[pos] == ']') {
                ++pos;
                break;
            }
            while (true) {
                if (!ParseValue(depth + 1)) return false;
                ++count;
                SkipSpace();
                if (pos < src.size() && src[pos] == ',') {
                    ++pos;
                    continue;
                }
                if (pos < src.size() && src[pos] == ']') {
                    ++pos;
                    break;
                }
                return Fail("expected ',' or ']'");
            }
            nodes[self].count = count;
            break;
        }
        case '"': {
            Span s;
            if (!ParseString(s)) return false;
            nodes[self].type = Type::String;
            nodes[self].text = s;
            break;
        }
        case 't':
            ok = literal("true", Type::Bool, true);
            break;
        case 'f':
            ok = literal("false", Type::Bool, false);
            break;
        case 'n':
            ok = literal("null", Type::Null, false);
            break;
        default: {
            if (c != '-' && (c < '0' || c > '9')) return Fail("unexpected character");
            const std::size_t start = pos;
            if (src[pos] == '-') ++pos;
            const std::size_t digits = pos;
            while (pos < src.size() && src[pos] >= '0' && src[pos] <= '9') ++pos;
            if (pos == digits) return Fail("bad number");
            // Looks past the sign: 0, -0 and 0.5 pass, 01 and -01 don't.
            if (src[digits] == '0' && pos - digits > 1) return Fail("leading zero");
            bool isFloat = false;
            if (pos < src.size() && src[pos] == '.') {
                isFloat = true;
                ++pos;
                const std::size_t frac = pos;
                while (pos < src.size() && src[pos] >= '0' && src[pos] <= '9') ++pos;
                if (pos == frac) return Fail("bad number");
            }
            if (pos < src.size() && (src[pos] == 'e' || src[pos] == 'E')) {
                isFloat = true;
                ++pos;
                if (pos < src.size() && (src[pos] == '+' || src[pos] == '-')) ++pos;
                const std::size_t exp = pos;
                while (pos < src.size() && src[pos] >= '0' && src[pos] <= '9') ++pos;
                if (pos == exp) return Fail("bad number");
            }
            const char* b = src.data() + start;
            const char* e = src.data() + pos;
            if (!isFloat) {
                if (*b == '-') {
                    std::int64_t v = 0;
                    auto [p, ec] = std::from_chars(b, e, v);
                    if (ec == std::errc() && p == e) {
                        // Int is used for negative numbers only, so -0 is stored as Uint 0.
                        nodes[self].type = v < 0 ? Type::Int : Type::Uint;
                        if (v < 0)
                            nodes[self].number.i = v;
                        else
                            nodes[self].number.u = 0;
                        break;
                    }
                } else {
                    std::uint64_t v = 0;
                    auto [p, ec] = std::from_chars(b, e, v);
                    if (ec == std::errc() && p == e) {
                        nodes[self].type = Type::Uint;
                        nodes[self].number.u = v;
                        break;
                    }
                }
            }
            // Reached by fractions, exponents and integers too large for 64 bits:
            // 18446744073709551616 becomes a Float.
            double d = 0;
            auto [p, ec] = internal::FloatFromChars(b, e, d);
            // A magnitude outside the range of double doesn't fail the parse.
            if (p != e || (ec != std::errc() && ec != std::errc::result_out_of_range)) return Fail("bad number");
            nodes[self].type = Type::Float;
            nodes[self].number.d = d;
            break;
        }
    }
    if (!ok) return false;
    // Set once all children are in place. For {"a":[1,2],"b":3} the array is node 1 with end 4, so
    // the scan goes from "a" straight to "b" at node 4; the object's end is 5.
    nodes[self].end = static_cast<std::uint32_t>(nodes.size());
    return true;
}

}  // namespace dialogue::json
