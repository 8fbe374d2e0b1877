// A small, fast, read-only JSON document for loading story exports: one flat array of nodes,
// strings viewed in the source text (copied only when they hold escapes), no per-value
// allocation. The source text must outlive the document. Parsing never throws; nesting deeper
// than kMaxDepth is an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dialogue::json {

// Length of the well-formed UTF-8 sequence starting at s[i] (1 for ASCII), or 0 when malformed.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i);
bool IsValidUtf8(std::string_view s);

enum class Type : std::uint8_t { Null, Bool, Int, Uint, Float, String, Array, Object };

class Document;

// A view of one value of a Document.
class Value {
public:
    Value() = default;
    Value(const Document* d, std::uint32_t i) : doc(d), index(i) {}

    bool valid() const { return doc != nullptr; }
    explicit operator bool() const { return doc != nullptr; }
    Type type() const;
    bool is_null() const { return type() == Type::Null; }
    bool is_object() const { return type() == Type::Object; }
    bool is_array() const { return type() == Type::Array; }
    bool is_string() const { return type() == Type::String; }
    bool is_boolean() const { return type() == Type::Bool; }
    // Integers: Uint holds values >= 0, Int negative ones.
    bool is_number_unsigned() const { return type() == Type::Uint; }
    bool is_number_integer() const { return type() == Type::Int || type() == Type::Uint; }
    bool is_number() const { return is_number_integer() || type() == Type::Float; }

    bool get_bool() const;
    std::int64_t get_int64() const;    // an Uint above INT64_MAX reads as INT64_MAX
    std::uint64_t get_uint64() const;  // negative reads as 0
    double get_double() const;
    std::string_view str() const;  // strings (empty for others)
    std::string get_string() const { return std::string(str()); }

    std::uint32_t size() const;  // members or elements
    // Members of an object by key (first match); an invalid Value when absent.
    Value find(std::string_view key) const;
    // The key of this value when it is an object member.
    std::string_view key() const;

    // Children (array elements or object members), in order.
    class Iterator {
    public:
        Iterator(const Document* d, std::uint32_t i) : doc(d), index(i) {}
        Value operator*() const { return {doc, index}; }
        Iterator& operator++();
        bool operator!=(const Iterator& o) const { return index != o.index; }

    private:
        const Document* doc;
        std::uint32_t index;
    };
    Iterator begin() const;
    Iterator end() const;

    // A short text of the value for error messages.
    std::string dump() const;

private:
    const Document* doc = nullptr;
    std::uint32_t index = 0;
};

class Document {
public:
    static constexpr int kMaxDepth = 256;

    // Parses `text` (which must outlive the document). False with a message naming the offset.
    bool Parse(std::string_view text, std::string& error);
    Value Root() const { return nodes.empty() ? Value() : Value(this, 0); }

private:
    friend class Value;
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;  // top bit: the text lies in `decoded`, not in the source
    };
    struct Node {
        Type type = Type::Null;
        std::uint32_t end = 0;    // index just past this value's subtree
        std::uint32_t count = 0;  // children
        Span key;
        // A string's text or a number's (or bool's) value, never both: 32 bytes a node.
        union {
            Span text{};
            union {
                bool b;
                std::int64_t i;
                std::uint64_t u;
                double d;
            } number;
        };
    };
    std::string_view View(const Span& s) const;

    bool ParseValue(int depth);
    bool ParseString(Span& out);
    bool Fail(const char* what);
    void SkipSpace();

    std::string_view src;
    std::size_t pos = 0;
    std::vector<Node> nodes;
    std::string decoded;
    std::string failure;
};

}  // namespace dialogue::json
