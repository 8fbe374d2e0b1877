// BSON: a small writer and a validated reader for binary JSON documents, on libbson.
//
// The writer builds one document element by element; the reader hands out only elements it has
// validated (lengths, nesting, element types, UTF-8 text): all of a document before reading it (Parse),
// or each element as a single walk reaches it (ReadValidating), so readers of records never see bytes
// that do not hold together. Nothing here throws. Only this layer includes libbson.
//
//     platform::bson::Writer w;
//     w.String("LastPositionInFlow", "Dlg_0042");
//     w.BeginArray("LoadedChapters"); w.String({}, "Chapter_1"); w.EndArray();
//     std::vector<uint8_t> bytes = w.Finish();
//
//     std::string error;
//     if (auto doc = platform::bson::DocumentView::Parse(bytes, &error))
//         doc->ForEach([&](const platform::bson::Element& e) { ... e.Key() ... e.AsString() ... });
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::bson {

// Element type bytes of the format.
enum class Type : uint8_t {
    Double = 0x01,
    String = 0x02,
    Document = 0x03,
    Array = 0x04,
    Binary = 0x05,
    Undefined = 0x06,
    ObjectId = 0x07,
    Bool = 0x08,
    DateTime = 0x09,
    Null = 0x0A,
    Regex = 0x0B,
    DbPointer = 0x0C,
    Code = 0x0D,
    Symbol = 0x0E,
    CodeWithScope = 0x0F,
    Int32 = 0x10,
    Timestamp = 0x11,
    Int64 = 0x12,
    Decimal128 = 0x13,
    MaxKey = 0x7F,
    MinKey = 0xFF,
};

// "string", "int32", "datetime", ... ("unknown" for a byte that is no type).
const char* TypeName(Type type);

// Builds one document. Keys are UTF-8 without NUL bytes; inside an array the key argument is ignored
// and elements get the keys "0", "1", ... Text that is not valid UTF-8 is written with each bad byte
// replaced by U+FFFD, so whatever the writer makes the reader accepts. A failure (a key with a NUL, a
// document over 2 GiB, an End without a Begin) makes Finish return nothing with Error() set.
class Writer {
public:
    // `reserveBytes`: room to start with (the size of the previous document, say), to spare regrowth.
    explicit Writer(size_t reserveBytes = 0);
    // A writer whose root is an array: it continues `existing` (the bytes of an array this writer made
    // earlier, with `existingCount` elements; empty for a new array) with the keys that follow.
    static std::unique_ptr<Writer> ContinueArray(std::span<const uint8_t> existing, uint32_t existingCount);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void String(std::string_view key, std::string_view value);
    void Null(std::string_view key);
    void Bool(std::string_view key, bool value);
    void Int32(std::string_view key, int32_t value);
    void Int64(std::string_view key, int64_t value);
    void Double(std::string_view key, double value);
    // Milliseconds since 1970-01-01T00:00:00Z.
    void DateTime(std::string_view key, int64_t unixMilliseconds);

    void BeginDocument(std::string_view key);
    void EndDocument();
    void BeginArray(std::string_view key);
    void EndArray();
    // An array element whose content is the finished bytes of an array writer (copied as they are).
    // Returns where those bytes begin in the document (for a checksum kept per array), or SIZE_MAX
    // when nothing was written.
    size_t ArrayBytes(std::string_view key, std::span<const uint8_t> arrayDocument);

    bool Ok() const;
    const std::string& Error() const;
    // The document so far (what Finish would give once every Begin is closed); valid until the next write.
    std::span<const uint8_t> Bytes() const;
    // The finished document; nothing when a write failed or a Begin was left open.
    std::optional<std::vector<uint8_t>> Finish();
    // The same into `out`, whose room is reused (a writer that writes the same kind of document again
    // and again spares a large allocation each time); false when a write failed.
    bool FinishInto(std::vector<uint8_t>& out);
    // Empties the writer for a new document, keeping its room.
    void Reset();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

class Element;

// A read-only view of a validated document (or array) inside someone else's bytes: keep the bytes alive.
class DocumentView {
public:
    // Validates the whole document before it can be read: it must be exactly `bytes` long, every nested
    // document and array must hold together, and text must be UTF-8 (NUL bytes inside text allowed).
    // Nothing, with a message, when it is not a sound document.
    static std::optional<DocumentView> Parse(std::span<const uint8_t> bytes, std::string* error = nullptr);

    // Reads and validates in one walk: `read` is handed the root, and every element a ForEach hands
    // out has been checked first (its key, its value, the frame of an embedded document); an embedded
    // document that `read` does not walk is checked when the walk passes it. The same faults are found
    // as by Parse, the first of them reported with the same message. False (and the message) when the
    // bytes are not a sound document: whatever `read` made of them must then be thrown away, and from
    // the fault on the ForEach calls hand out nothing more.
    template <class F>
    static bool ReadValidating(std::span<const uint8_t> bytes, F&& read, std::string* error = nullptr) {
        using Target = std::remove_reference_t<F>;
        return ReadValidatingRaw(
            bytes, [](void* context, const DocumentView& root) { (*static_cast<Target*>(context))(root); },
            const_cast<void*>(static_cast<const void*>(&read)), error);
    }

    // Calls fn(const Element&) for each element, in order.
    template <class F>
    void ForEach(F&& fn) const {
        ForEachRaw([](void* context, const Element& e) { (*static_cast<std::remove_reference_t<F>*>(context))(e); },
                   &fn);
    }
    size_t CountElements() const;
    std::span<const uint8_t> Bytes() const { return bytes; }

    // The state of one validating walk (ReadValidating); opaque.
    struct Walk;

private:
    friend class Element;
    explicit DocumentView(std::span<const uint8_t> b, Walk* w = nullptr, uint32_t d = 0) : bytes(b), walk(w), depth(d) {}
    void ForEachRaw(void (*fn)(void*, const Element&), void* context) const;
    static bool ReadValidatingRaw(std::span<const uint8_t> bytes, void (*read)(void*, const DocumentView&), void* context,
                                  std::string* error);

    std::span<const uint8_t> bytes;
    // Set while a validating walk reads this document: its elements are checked as they are handed out.
    Walk* walk = nullptr;
    uint32_t depth = 0;
};

// One element of a document: its key, its type and its value. Accessors of another type return the
// type's zero value; check Type() (or the Is helpers) first.
class Element {
public:
    Type GetType() const { return type; }
    std::string_view Key() const { return key; }

    bool IsNumber() const { return type == Type::Int32 || type == Type::Int64 || type == Type::Double; }
    bool IsInteger() const { return type == Type::Int32 || type == Type::Int64; }

    bool AsBool() const { return type == Type::Bool && boolValue; }
    int32_t AsInt32() const { return type == Type::Int32 ? static_cast<int32_t>(intValue) : 0; }
    // Int32 or Int64, widened.
    int64_t AsInt64() const { return IsInteger() ? intValue : 0; }
    double AsDouble() const { return type == Type::Double ? doubleValue : 0.0; }
    // Milliseconds since the Unix epoch of a DateTime element.
    int64_t AsDateTime() const { return type == Type::DateTime ? intValue : 0; }
    std::string_view AsString() const { return type == Type::String ? text : std::string_view(); }
    // The embedded document or array (validated with its parent, or as it is walked); empty for other types.
    DocumentView AsDocument() const { return DocumentView(child, walk, depth); }

private:
    friend class DocumentView;
    Type type = Type::Null;
    std::string_view key;
    bool boolValue = false;
    int64_t intValue = 0;
    double doubleValue = 0;
    std::string_view text;
    std::span<const uint8_t> child;
    DocumentView::Walk* walk = nullptr;
    uint32_t depth = 0;
};

// Writes a validated document as relaxed extended JSON-like text (for tools): each number keeps its
// BSON type visible, dates are ISO 8601 UTC. Indented by two spaces per level.
std::string ToReadableJson(const DocumentView& document);

}  // namespace platform::bson
