// BSON: the writer keeps a stack of libbson documents, one per open level; the reader is our own walk,
// which validates each element before it hands it out.
#include "platform/bson/Bson.h"

#include <bson/bson.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/DateTime.h"

namespace platform::bson {

// Builds BSON documents, reads them back with validation, and prints them as indented JSON-like
// text. Writer calls go through Impl: a key is checked (or generated inside an array), libbson
// appends to the innermost open level, and the first error is kept until Finish withholds the
// result. Levels must be closed before Finish, and Reset starts over. DocumentView either checks
// the bytes before handing out a view (Parse) or while a callback walks them (ReadValidatingRaw),
// where nested views share one Walk that records progress and failure. The readable form is built
// on the same iteration.
const char* TypeName(Type type) {
    switch (type) {
        case Type::Double:
            return "double";
        case Type::String:
            return "string";
        case Type::Document:
            return "document";
        case Type::Array:
            return "array";
        case Type::Binary:
            return "binary";
        case Type::Undefined:
            return "undefined";
        case Type::ObjectId:
            return "objectId";
        case Type::Bool:
            return "bool";
        case Type::DateTime:
            return "datetime";
        case Type::Null:
            return "null";
        case Type::Regex:
            return "regex";
        case Type::DbPointer:
            return "dbPointer";
        case Type::Code:
            return "code";
        case Type::Symbol:
            return "symbol";
        case Type::CodeWithScope:
            return "codeWithScope";
        case Type::Int32:
            return "int32";
        case Type::Timestamp:
            return "timestamp";
        case Type::Int64:
            return "int64";
        case Type::Decimal128:
            return "decimal128";
        case Type::MaxKey:
            return "maxKey";
        case Type::MinKey:
            return "minKey";
    }
    return "unknown";
}

// ---- writer --------------------------------------------------------------------------------------------

namespace {

// Deepest level the writer opens below the root. The per-level arrays have one slot more, because
// index 0 belongs to the root and index 64 must still be valid.
constexpr int MaxDepth = 64;

// True when no byte is 0x80 or above (plain ASCII is valid UTF-8); `noNul` also rejects 0x00.
// Eight bytes at a time: most keys and texts of a save are ASCII.
bool IsAscii(std::string_view text, bool noNul) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    if (!noNul) {
        // The mask picks the top bit of each of the eight bytes, so one test covers them all. It
        // cannot see a zero byte, which is why this path is skipped when `noNul` is set. memcpy
        // avoids an unaligned read.
        for (; i + 8 <= n; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ull) return false;
        }
    }
    // Takes the tail the word loop left, or the whole text when `noNul` is set: 19 bytes are two
    // words and then three single bytes.
    for (; i < n; ++i)
        if (p[i] >= 0x80 || (noNul && p[i] == 0)) return false;
    return true;
}

// Text as valid UTF-8: the input itself when it is, otherwise a copy with each bad byte as U+FFFD.
std::string_view ValidUtf8(std::string_view text, std::string& repaired) {
    // The result may point into `text` or into `repaired`, so both must stay unchanged for as long
    // as the view is used. NUL bytes inside the text are accepted.
    if (IsAscii(text, false) || bson_utf8_validate(text.data(), text.size(), true)) return text;
    repaired.clear();
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte's high bits: 110xxxxx gives 2, 1110xxxx
        // gives 3, 11110xxx gives 4. A stray continuation byte such as 0x82 gives 0 and counts as
        // bad.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len > 0 && i + len <= text.size() && bson_utf8_validate(text.data() + i, len, true)) {
            repaired.append(text.substr(i, len));
            i += len;
        } else {
            // Only one byte is skipped, so a good character right after a bad byte survives. "a",
            // 0xFF, "b" becomes "a", U+FFFD, "b"; a text cut off after E2 82 ends in two U+FFFD,
            // one for each leftover byte.
            repaired.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return repaired;
}

}  // namespace

// State behind a Writer. An open libbson child refers to its parent by address, so the levels must
// not move while open; they live in this one heap object, reached through the Writer's pointer.
struct Writer::Impl {
    // Over-aligned libbson documents, one per open level; level 0 is the root.
    bson_t levels[MaxDepth + 1];
    // Kind of each open level, indexed by depth. It decides whether KeyFor uses the caller's key
    // or a number, and lets the End methods refuse a mismatched close.
    bool isArray[MaxDepth + 1] = {};
    // Next element number for each open array level; it has no meaning for a level that is a
    // document.
    uint32_t nextIndex[MaxDepth + 1] = {};
    int depth = 0;
    bool finished = false;
    std::string error;
    // Holds the repaired copy of a text while String appends it. Being a member, it keeps its
    // capacity from one bad text to the next.
    std::string repaired;
    char indexKey[16];

    // The root is a heap document so it can start with room for the whole record.
    bson_t* root = nullptr;

    // The root lives in its own heap document, so `levels[0]` is never handed out.
    bson_t* Current() { return depth == 0 ? root : &levels[depth]; }

    // Only the first message is kept, since later failures are often consequences of it. Writing
    // is not stopped here; the stored error makes Finish and FinishInto return nothing.
    void Fail(std::string message) {
        if (error.empty()) error = std::move(message);
    }

    // The key to write at the current level; false (and failed) when it cannot be a key.
    bool KeyFor(std::string_view key, const char** data, int* length) {
        if (finished) {
            Fail("Write after Finish");
            return false;
        }
        // In an array the caller's key is ignored and the element number becomes the key, as BSON
        // requires. Each call uses up a number, so KeyFor must run exactly once per element.
        if (isArray[depth]) {
            const char* out = nullptr;
            // libbson may return a pointer to a constant string for small numbers instead of
            // filling `indexKey`, so the key must be read through `out`. It holds only until the
            // next call.
            const size_t n = bson_uint32_to_string(nextIndex[depth]++, &out, indexKey, sizeof indexKey);
            *data = out;
            *length = static_cast<int>(n);
            return true;
        }
        // The usual case, which also lets an empty key through. The length is passed on
        // explicitly, so the key need not be NUL-terminated.
        if (IsAscii(key, true)) {
            *data = key.data();
            *length = static_cast<int>(key.size());
            return true;
        }
        // BSON stores keys as NUL-terminated strings, so a key with a NUL inside would end early
        // and the rest would be read as the element's value. Unlike a text value, a bad key is
        // refused and not repaired, since changing it would change which field is meant.
        if (key.find('\0') != std::string_view::npos) {
            Fail(fmt::format("Key with a NUL byte: {0}", std::string(key.substr(0, key.find('\0')))));
            return false;
        }
        if (!bson_utf8_validate(key.data(), key.size(), false)) {
            Fail("Key that is not UTF-8");
            return false;
        }
        *data = key.data();
        *length = static_cast<int>(key.size());
        return true;
    }

    // Appends one element under `key` (or the next array index) with `append(parent, key, keyLength)`.
    template <class Append>
    void AppendValue(std::string_view key, Append&& append) {
        const char* k;
        int n;
        if (KeyFor(key, &k, &n)) Check(append(Current(), k, n), key);
    }

    // Opens an embedded document or array under `key`; the matching End closes it.
    void Begin(std::string_view key, bool array) {
        const char* k;
        int n;
        if (!KeyFor(key, &k, &n)) return;
        // Checked before `levels[depth + 1]` is touched: at depth 64 the next slot would lie
        // outside the array.
        if (depth >= MaxDepth) {
            Fail("Documents nested too deeply");
            return;
        }
        bson_t* parent = Current();
        bson_t* child = &levels[depth + 1];
        const bool opened =
            array ? bson_append_array_begin(parent, k, n, child) : bson_append_document_begin(parent, k, n, child);
        // A refused Begin leaves `depth` as it was, so the caller's matching End meets the parent
        // level instead. The recorded error keeps Finish from returning such a document.
        if (!opened) return Check(false, key);
        ++depth;
        // Slots are reused by siblings, so both values are set anew on opening. Without the reset,
        // a second array at the same depth would go on counting where the first stopped, for
        // example at "3" after three elements.
        isArray[depth] = array;
        if (array) nextIndex[depth] = 0;
    }

    void Check(bool appended, std::string_view key) {
        if (!appended) Fail(fmt::format("Could not append '{0}' (document too large?)", key));
    }
};

Writer::Writer(size_t reserveBytes) : impl(std::make_unique<Impl>()) {
    // A reserve of zero, or of 1 GiB and more, is not an error: the document then starts small and
    // grows as needed.
    impl->root = reserveBytes > 0 && reserveBytes < (size_t{1} << 30) ? bson_sized_new(reserveBytes) : bson_new();
}

// Gives a writer whose root is itself an array and already holds the elements of `existing`. The
// bytes are copied, so the caller's buffer may go away afterwards.
std::unique_ptr<Writer> Writer::ContinueArray(std::span<const uint8_t> existing, uint32_t existingCount) {
    auto w = std::make_unique<Writer>();
    if (!existing.empty()) {
        bson_t* copy = bson_new_from_data(existing.data(), existing.size());
        if (!copy) {
            // The empty root stays in place so the writer remains usable, but the error is set and
            // Finish will return nothing.
            w->impl->Fail("Not a document to continue");
        } else {
            bson_destroy(w->impl->root);
            w->impl->root = copy;
        }
    }
    w->impl->isArray[0] = true;
    // The count is taken on trust from the caller and becomes the next key: with 3 existing
    // elements the next one is "3". It is ignored when there are no bytes to continue.
    w->impl->nextIndex[0] = existing.empty() ? 0 : existingCount;
    return w;
}

// Appends an already encoded array in one piece and returns the offset at which its bytes begin in
// the root document, or SIZE_MAX on failure. An offset stays meaningful when the root's buffer is
// reallocated, where a pointer would not.
size_t Writer::ArrayBytes(std::string_view key, std::span<const uint8_t> arrayDocument) {
    const char* k;
    int n;
    if (!impl->KeyFor(key, &k, &n)) return SIZE_MAX;
    bson_t array;
    // This only wraps the caller's bytes without copying; the append below makes the copy.
    if (!bson_init_static(&array, arrayDocument.data(), arrayDocument.size())) {
        impl->Fail("Not an array document");
        return SIZE_MAX;
    }
    bson_t* current = impl->Current();
    if (!bson_append_array(current, k, n, &array)) {
        impl->Check(false, key);
        return SIZE_MAX;
    }
    // The element ends just before the current document's closing byte; open documents share the
    // root's buffer.
    const uint8_t* end = bson_get_data(current) + current->len - 1;
    // For a 5-byte array under key "a" in an empty root, the document grows from 5 to 13 bytes,
    // its closing byte is at 12, and 12 - 5 = 7: four length bytes, one type byte and two key
    // bytes come before the array.
    return static_cast<size_t>(end - bson_get_data(impl->root)) - arrayDocument.size();
}

Writer::~Writer() {
    // Open children are part of their parents' buffers; only the root owns memory.
    bson_destroy(impl->root);
}

void Writer::String(std::string_view key, std::string_view value) {
    const char* k;
    int n;
    if (!impl->KeyFor(key, &k, &n)) return;
    // The view may point into `impl->repaired`, which the next bad text overwrites, so it must be
    // appended before String is called again.
    const std::string_view text = ValidUtf8(value, impl->repaired);
    impl->Check(bson_append_utf8(impl->Current(), k, n, text.data(), static_cast<int>(text.size())), key);
}

void Writer::Null(std::string_view key) {
    impl->AppendValue(key, [](bson_t* parent, const char* k, int n) { return bson_append_null(parent, k, n); });
}

void Writer::Bool(std::string_view key, bool value) {
    impl->AppendValue(key, [&](bson_t* parent, const char* k, int n) { return bson_append_bool(parent, k, n, value); });
}

void Writer::Int32(std::string_view key, int32_t value) {
    impl->AppendValue(key,
                      [&](bson_t* parent, const char* k, int n) { return bson_append_int32(parent, k, n, value); });
}

void Writer::Int64(std::string_view key, int64_t value) {
    impl->AppendValue(key,
                      [&](bson_t* parent, const char* k, int n) { return bson_append_int64(parent, k, n, value); });
}

void Writer::Double(std::string_view key, double value) {
    impl->AppendValue(key,
                      [&](bson_t* parent, const char* k, int n) { return bson_append_double(parent, k, n, value); });
}

void Writer::DateTime(std::string_view key, int64_t unixMilliseconds) {
    impl->AppendValue(key, [&](bson_t* parent, const char* k, int n) {
        return bson_append_date_time(parent, k, n, unixMilliseconds);
    });
}

void Writer::BeginDocument(std::string_view key) {
    impl->Begin(key, false);
}

void Writer::BeginArray(std::string_view key) {
    impl->Begin(key, true);
}

void Writer::EndDocument() {
    if (impl->depth == 0 || impl->isArray[impl->depth]) return impl->Fail("EndDocument without BeginDocument");
    // The child is taken before `depth` goes down, because afterwards Current() is its parent, and
    // libbson needs both to write the final length and closing byte.
    bson_t* child = impl->Current();
    --impl->depth;
    impl->Check(bson_append_document_end(impl->Current(), child), "document end");
}

void Writer::EndArray() {
    if (impl->depth == 0 || !impl->isArray[impl->depth]) return impl->Fail("EndArray without BeginArray");
    bson_t* child = impl->Current();
    --impl->depth;
    impl->Check(bson_append_array_end(impl->Current(), child), "array end");
}

bool Writer::Ok() const {
    return impl->error.empty();
}
const std::string& Writer::Error() const {
    return impl->error;
}

std::span<const uint8_t> Writer::Bytes() const {
    // A view into the root's own buffer, not a copy: a later write may reallocate it, and Reset or
    // the destructor ends it. Neither open levels nor a stored error are checked here, unlike in
    // Finish.
    return {bson_get_data(impl->root), impl->root->len};
}

std::optional<std::vector<uint8_t>> Writer::Finish() {
    if (impl->depth != 0) impl->Fail("Finish with a document or array still open");
    if (!Ok()) return std::nullopt;
    // From here KeyFor refuses further elements until Reset. The returned vector is a copy, so it
    // outlives the writer.
    impl->finished = true;
    const uint8_t* data = bson_get_data(impl->root);
    return std::vector<uint8_t>(data, data + impl->root->len);
}

bool Writer::FinishInto(std::vector<uint8_t>& out) {
    if (impl->depth != 0) impl->Fail("Finish with a document or array still open");
    if (!Ok()) return false;
    impl->finished = true;
    const uint8_t* data = bson_get_data(impl->root);
    // assign reuses the capacity `out` already has, so together with Reset a run of records can
    // share one buffer. On failure `out` is left untouched.
    out.assign(data, data + impl->root->len);
    return true;
}

void Writer::Reset() {
    // Keeps the root's allocated buffer for the next document.
    bson_reinit(impl->root);
    impl->depth = 0;
    impl->finished = false;
    impl->error.clear();
    // The root becomes a plain document again, even for a writer made by ContinueArray. Deeper
    // slots need no reset because Begin sets them on opening.
    impl->isArray[0] = false;
    impl->nextIndex[0] = 0;
}

// ---- reader --------------------------------------------------------------------------------------------

namespace {

// The root counts as level 0, so the deepest accepted document is at level 99. CheckStructure and
// ForEachRaw must both keep to this limit, or a file would pass or fail depending on how it is
// read.
constexpr size_t MaxReadDepth = 100;

int32_t Int32At(const uint8_t* p) {
    // BSON integers are little-endian whatever the host. Each byte is widened to unsigned before
    // the shift, so a high top byte does not overflow a signed int; FF FF FF FF gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

uint64_t Uint64At(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// UTF-8 check of `n` bytes; plain ASCII (most keys and texts of a save) goes eight bytes at a time.
bool IsUtf8(const uint8_t* p, size_t n, bool allowNul) {
    const std::string_view text(reinterpret_cast<const char*>(p), n);
    if (IsAscii(text, !allowNul)) return true;
    return bson_utf8_validate(text.data(), n, allowNul);
}

// One element as the checks found it: where its key and value are, and the value's size in bytes.
struct Scanned {
    // Positions count from the start of the span that was scanned, not from the root. `size`
    // covers the whole stored value, including a text's length prefix and closing NUL.
    uint8_t type = 0;
    size_t keyStart = 0, keyLength = 0, value = 0, size = 0;
};

// Checks the element at `pos` of a document whose closing byte is at `limit` (positions in `b`; the
// messages give them plus `base`, the offset of `b` in the whole document): the key is terminated and
// UTF-8, the value fits and is sound (text terminated and UTF-8, NUL allowed inside; a bool 0 or 1; an
// old-style binary's inner length; an embedded document's length at least 5 and within its parent).
// The content of an embedded document is not checked here.
[[gnu::always_inline]] inline bool ScanElement(std::span<const uint8_t> b, size_t pos, size_t limit, size_t base,
                                               Scanned& out, std::string* why) {
    const auto fail = [&](std::string message) {
        *why = std::move(message);
        return false;
    };
    const auto cstringEnd = [&](size_t at, size_t* after) {
        // The search stops at `limit`, so a string cannot borrow the document's closing byte as
        // its own terminator. `after` is only set on success.
        const void* zero = std::memchr(b.data() + at, 0, limit - at);
        if (!zero) return false;
        *after = static_cast<size_t>(static_cast<const uint8_t*>(zero) - b.data()) + 1;
        return true;
    };
    // The caller must ensure `pos` is below `limit`. Take key "a" with text "hi" at offset 4: the
    // key starts at 5 with length 1, the value is at 7, its stored length is 3, the size is 4 + 3
    // = 7, and the next element is at 14.
    out.type = b[pos++];
    out.keyStart = pos;
    if (!cstringEnd(pos, &pos)) return fail(fmt::format("Unterminated key at offset {0}", base + pos));
    out.keyLength = pos - 1 - out.keyStart;
    // The key ends at its first NUL, so it holds none: the word-at-a-time ASCII check is enough there.
    if (!IsUtf8(b.data() + out.keyStart, out.keyLength, true))
        return fail(fmt::format("Key that is not UTF-8 at offset {0}", base + out.keyStart));
    out.value = pos;
    const bool fourBytes = pos + 4 <= b.size();
    // Read ahead for the types that begin with a length and ignored by the others. It is kept
    // signed so that a negative length fails the tests below instead of turning into a huge size.
    int64_t n = fourBytes ? Int32At(b.data() + pos) : 0;
    size_t size = 0;
    switch (out.type) {
        case 0x01:
        case 0x09:
        case 0x11:
        case 0x12:
            size = 8;
            break;
        case 0x10:
            size = 4;
            break;
        case 0x08:
            size = 1;
            // The byte is read only if it lies inside the document; otherwise the shared check
            // after the switch reports it.
            if (pos + 1 <= limit && b[pos] > 1) return fail(fmt::format("Bool that is neither 0 nor 1 at offset {0}", base + pos));
            break;
        case 0x06:
        case 0x0A:
        case 0x7F:
        case 0xFF:
            size = 0;
            break;
        case 0x07:
            size = 12;
            break;
        case 0x13:
            size = 16;
            break;
        case 0x02:
        case 0x0D:
        case 0x0E:
        case 0x0C:
            if (!fourBytes || n < 1) return fail(fmt::format("Bad text length at offset {0}", base + pos));
            // The stored length counts the closing NUL, so 1 is the smallest valid value, for an
            // empty text. Type 0x0C carries a 12-byte object id after its text.
            size = 4 + static_cast<size_t>(n) + (out.type == 0x0C ? 12 : 0);
            if (pos + size > limit) break;  // reported below
            if (b[pos + 4 + static_cast<size_t>(n) - 1] != 0)
                return fail(fmt::format("Unterminated text at offset {0}", base + pos));
            if (!IsUtf8(b.data() + pos + 4, static_cast<size_t>(n) - 1, true))
                return fail(fmt::format("Text that is not UTF-8 at offset {0}", base + pos));
            break;
        case 0x05:
            if (!fourBytes || n < 0) return fail(fmt::format("Bad binary length at offset {0}", base + pos));
            // Four length bytes and one subtype byte come before the data. The size test must come
            // first, as the subtype byte is read next.
            size = 5 + static_cast<size_t>(n);
            if (pos + size > limit) break;  // reported below
            // The old binary subtype holds its own length again, which must agree.
            if (b[pos + 4] == 0x02 && (n < 4 || Int32At(b.data() + pos + 5) != n - 4))
                return fail(fmt::format("Bad binary length at offset {0}", base + pos));
            break;
        case 0x0B: {
            size_t after = 0;
            if (!cstringEnd(pos, &after) || !cstringEnd(after, &after))
                return fail(fmt::format("Bad regular expression at offset {0}", base + pos));
            size = after - pos;
            break;
        }
        case 0x03:
        case 0x04:
            // Five bytes is the empty document: a length and a closing zero. CheckStructure and
            // ForEachRaw rely on this minimum when they step over the length and take the last
            // byte as the terminator.
            if (!fourBytes || n < 5 || pos + static_cast<size_t>(n) > limit)
                return fail(fmt::format("Bad embedded document length at offset {0}", base + pos));
            size = static_cast<size_t>(n);
            break;
        default:
            // An unknown type has no known size, so the position of the next element cannot be
            // found and the scan has to stop.
            return fail(fmt::format("Unsupported element type 0x{0:02x} at offset {1}", out.type, base + pos));
    }
    if (pos + size > limit) return fail(fmt::format("Element runs past its document at offset {0}", base + pos));
    out.size = size;
    return true;
}

// Checks a whole (embedded) document `b` that begins `base` bytes into the whole one and is `depth`
// levels deep (the root is 0), with an explicit stack: a recursive check would let a small hostile
// file of deeply nested documents exhaust the stack.
bool CheckStructure(std::span<const uint8_t> b, size_t base, size_t depth, std::string* why) {
    const auto fail = [&](std::string message) {
        *why = std::move(message);
        return false;
    };
    std::vector<size_t> terminators{b.size() - 1};  // index of each open document's closing 0x00
    size_t pos = 4;
    while (!terminators.empty()) {
        const size_t limit = terminators.back();
        if (pos > limit) return fail(fmt::format("Element runs past its document at offset {0}", base + pos));
        if (pos == limit) {
            if (b[pos] != 0) return fail(fmt::format("Document not terminated at offset {0}", base + pos));
            // Stepping over the closing byte lands on the parent's next element, or on the
            // parent's own closing byte, so the loop simply goes on with the limit now on top of
            // the stack.
            ++pos;
            terminators.pop_back();
            continue;
        }
        Scanned e;
        if (!ScanElement(b, pos, limit, base, e, why)) return false;
        if (e.type == 0x03 || e.type == 0x04) {
            // `depth + terminators.size()` is the level the new document would have. With `depth`
            // 0 and only the root open it is 1.
            if (depth + terminators.size() >= MaxReadDepth)
                return fail(fmt::format("Documents nested deeper than {0} levels", MaxReadDepth));
            // The child is entered, not skipped: its last byte becomes the new limit and scanning
            // goes on after its length. An empty child at offset 7 has its terminator at 11, and 7
            // + 4 = 11, so it closes at once.
            terminators.push_back(e.value + e.size - 1);
            pos = e.value + 4;
            continue;
        }
        pos = e.value + e.size;
    }
    if (pos != b.size()) return fail("Bytes after the end of the document");
    return true;
}

// The header every document must have: at least five bytes, and its declared length is all of them.
bool CheckHeader(std::span<const uint8_t> bytes, std::string* why) {
    if (bytes.size() < 5) {
        *why = fmt::format("Not a BSON document: {0} bytes", bytes.size());
        return false;
    }
    // A negative length turns into a number above two billion here and so fails the comparison for
    // an ordinary buffer.
    const uint32_t declared = static_cast<uint32_t>(Int32At(bytes.data()));
    if (declared != bytes.size()) {
        *why = fmt::format("BSON length {0} does not match the {1} bytes read", declared, bytes.size());
        return false;
    }
    return true;
}

}  // namespace

// Progress shared by the root view and the views of its embedded documents during one
// ReadValidatingRaw call.
struct DocumentView::Walk {
    const uint8_t* root = nullptr;
    // Everything before this offset of the root has been checked.
    size_t checkedTo = 0;
    bool failed = false;
    std::string why;
};

// Checks everything first, so a caller never sees part of a bad document. The view and the texts
// read from it point into `bytes`, which must outlive them.
std::optional<DocumentView> DocumentView::Parse(std::span<const uint8_t> bytes, std::string* error) {
    std::string why;
    if (!CheckHeader(bytes, &why)) {
        if (error) *error = std::move(why);
        return std::nullopt;
    }
    if (!CheckStructure(bytes, 0, 0, &why)) {
        if (error) *error = fmt::format("Invalid BSON: {0}", why);
        return std::nullopt;
    }
    return DocumentView(bytes);
}

bool DocumentView::ReadValidatingRaw(std::span<const uint8_t> bytes, void (*read)(void*, const DocumentView&),
                                     void* context, std::string* error) {
    // Saves a separate checking pass by checking while `read` works. The callback may therefore
    // have seen good elements before a bad one turns up, so whatever it gathered counts only when
    // this returns true.
    std::string why;
    if (!CheckHeader(bytes, &why)) {
        if (error) *error = std::move(why);
        return false;
    }
    // Lives on this stack frame, and the views given to `read` point to it, so none of them may be
    // kept after the callback returns.
    Walk walk;
    walk.root = bytes.data();
    read(context, DocumentView(bytes, &walk, 0));
    // A callback that never walked the root to its end leaves `checkedTo` short of the size. The
    // whole document is checked then, so the result does not depend on how much was read.
    if (!walk.failed && walk.checkedTo < bytes.size() && !CheckStructure(bytes, 0, 0, &walk.why)) walk.failed = true;
    if (walk.failed && error) *error = fmt::format("Invalid BSON: {0}", walk.why);
    return !walk.failed;
}

void DocumentView::ForEachRaw(void (*fn)(void*, const Element&), void* context) const {
    // After a failure every view sharing the walk yields nothing, so outer and inner loops of the
    // reader run out without touching more bytes.
    if (bytes.size() < 5 || (walk && walk->failed)) return;
    // Turns positions in this view into offsets in the root, which both the messages and
    // `checkedTo` use.
    const size_t base = walk ? static_cast<size_t>(bytes.data() - walk->root) : 0;
    const size_t limit = bytes.size() - 1;
    const auto fail = [&](std::string why) {
        // Without a walk there is nowhere to report to; the iteration just ends early.
        if (!walk) return;
        walk->failed = true;
        walk->why = std::move(why);
    };
    size_t pos = 4;
    std::string why;
    // One Element is reused for the whole loop, so a callback that wants to keep something must
    // copy it out. Every field has to be set again below, or a value would leak from the element
    // before.
    Element e;
    while (pos < limit) {
        Scanned s;
        if (!ScanElement(bytes, pos, limit, base, s, &why)) return fail(std::move(why));
        const bool isDocument = s.type == 0x03 || s.type == 0x04;
        if (isDocument && walk && depth + 1 >= MaxReadDepth)
            return fail(fmt::format("Documents nested deeper than {0} levels", MaxReadDepth));
        // Field by field: assigning a fresh Element compiles to a block fill that costs more than
        // reading the element does.
        e.type = static_cast<Type>(s.type);
        e.boolValue = false;
        e.intValue = 0;
        e.doubleValue = 0;
        e.text = {};
        e.child = {};
        e.walk = nullptr;
        e.depth = 0;
        e.key = std::string_view(reinterpret_cast<const char*>(bytes.data() + s.keyStart), s.keyLength);
        const uint8_t* v = bytes.data() + s.value;
        switch (e.type) {
            case Type::Bool:
                e.boolValue = v[0] != 0;
                break;
            case Type::Int32:
                e.intValue = Int32At(v);
                break;
            case Type::Int64:
            case Type::DateTime:
                e.intValue = static_cast<int64_t>(Uint64At(v));
                break;
            case Type::Double: {
                const uint64_t raw = Uint64At(v);
                std::memcpy(&e.doubleValue, &raw, sizeof raw);
                break;
            }
            case Type::String:
                // The stored length includes the closing NUL: 3 for "hi" gives a view of 2
                // characters. ScanElement has made sure it is at least 1, so the subtraction
                // cannot wrap.
                e.text = std::string_view(reinterpret_cast<const char*>(v + 4), static_cast<size_t>(Int32At(v)) - 1);
                break;
            case Type::Document:
            case Type::Array:
                e.child = bytes.subspan(s.value, s.size);
                e.walk = walk;
                e.depth = depth + 1;
                break;
            // Other types, such as null, binary or regex, reach the callback with their type and
            // key only.
            default:
                break;
        }
        fn(context, e);
        // The callback may have walked the embedded document and found it bad; the outer loop must
        // not go on past it.
        if (walk && walk->failed) return;
        // An embedded document the reader did not walk is checked now, before the walk goes past it.
        if (isDocument && walk && walk->checkedTo < base + s.value + s.size) {
            if (!CheckStructure(e.child, base + s.value, depth + 1, &why)) return fail(std::move(why));
            walk->checkedTo = base + s.value + s.size;
        }
        pos = s.value + s.size;
    }
    if (bytes[limit] != 0 || pos != limit)
        return fail(fmt::format("Document not terminated at offset {0}", base + (pos < limit ? pos : limit)));
    // The maximum keeps the mark from going back when an earlier embedded document is walked a
    // second time.
    if (walk) walk->checkedTo = std::max(walk->checkedTo, base + bytes.size());
}

size_t DocumentView::CountElements() const {
    // The count is not stored in BSON, so this walks all elements of this level. Embedded
    // documents count as one each.
    size_t n = 0;
    ForEach([&](const Element&) { ++n; });
    return n;
}

// ---- readable form -------------------------------------------------------------------------------------

namespace {

void JsonString(std::string& out, std::string_view text) {
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20)
                    out += fmt::format("\\u{:04x}", c);
                else
                    out += ch;
        }
    }
    out += '"';
}

void JsonValue(std::string& out, const Element& e, int indent);

void JsonDocument(std::string& out, const DocumentView& doc, bool isArray, int indent) {
    // Counted beforehand, at the price of a second pass, because the separator after each element
    // depends on whether it is the last, and an empty document is written without line breaks.
    const size_t count = doc.CountElements();
    if (count == 0) {
        out += isArray ? "[]" : "{}";
        return;
    }
    out += isArray ? "[\n" : "{\n";
    size_t index = 0;
    doc.ForEach([&](const Element& e) {
        out.append(static_cast<size_t>(indent + 2), ' ');
        // The keys of an array are just its element numbers, so they are left out.
        if (!isArray) {
            JsonString(out, e.Key());
            out += ": ";
        }
        JsonValue(out, e, indent + 2);
        out += ++index < count ? ",\n" : "\n";
    });
    out.append(static_cast<size_t>(indent), ' ');
    out += isArray ? "]" : "}";
}

void JsonValue(std::string& out, const Element& e, int indent) {
    // Writes the value only; the caller has already put down indentation and key. It and
    // JsonDocument call each other once per nesting level, which the reader's depth limit bounds
    // for a document from Parse.
    switch (e.GetType()) {
        case Type::String:
            JsonString(out, e.AsString());
            break;
        case Type::Null:
            out += "null";
            break;
        case Type::Bool:
            out += e.AsBool() ? "true" : "false";
            break;
        case Type::Int32:
            // Numbers are wrapped with their type so that an int32 5 and an int64 5 stay
            // distinguishable in the output.
            out += fmt::format("{{\"$numberInt\": \"{0}\"}}", e.AsInt32());
            break;
        case Type::Int64:
            out += fmt::format("{{\"$numberLong\": \"{0}\"}}", e.AsInt64());
            break;
        case Type::Double: {
            const double d = e.AsDouble();
            // NaN and the infinities have no JSON number form and get fixed names; other values
            // use fmt's shortest text that reads back as the same double.
            const std::string text = std::isnan(d)   ? "NaN"
                                     : std::isinf(d) ? (d > 0 ? "Infinity" : "-Infinity")
                                                     : fmt::format("{}", d);
            out += fmt::format("{{\"$numberDouble\": \"{0}\"}}", text);
            break;
        }
        case Type::DateTime:
            out += fmt::format("{{\"$date\": \"{0}\"}}",
                               engine::DateTime::FromUnixMilliseconds(e.AsDateTime()).ToIso8601());
            break;
        case Type::Document:
            JsonDocument(out, e.AsDocument(), false, indent);
            break;
        case Type::Array:
            JsonDocument(out, e.AsDocument(), true, indent);
            break;
        default:
            // Types whose value the reader does not decode show only their type name, so this text
            // cannot be turned back into the same document.
            out += fmt::format("{{\"$type\": \"{0}\"}}", TypeName(e.GetType()));
            break;
    }
}

}  // namespace

std::string ToReadableJson(const DocumentView& document) {
    std::string out;
    JsonDocument(out, document, false, 0);
    out += '\n';
    return out;
}

}  // namespace platform::bson
