/*
 * Checks the BSON writer, the two ways of reading and the readable JSON output. Documents come
 * from the writer or are put together byte by byte, and a sound one is then damaged in one place
 * at a time. Parse judges the whole buffer before it hands out a view, while ReadValidating checks
 * as the callback walks; both must refuse the same documents with the same message. The same list
 * of damaged documents feeds both tests, so a new case added there is tried against both readers.
 */
#include "platform/bson/Bson.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace platform::bson;

namespace {

// Takes ints so that byte values and characters can be mixed in one list without a cast for each.
std::vector<uint8_t> Hex(std::initializer_list<int> bytes) {
    std::vector<uint8_t> out;
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
    return out;
}

struct Seen {
    std::string key;
    Type type;
};

// Lists the top level only; an embedded document appears as one entry and is not entered.
std::vector<Seen> Walk(const DocumentView& doc) {
    std::vector<Seen> seen;
    doc.ForEach([&](const Element& e) { seen.push_back({std::string(e.Key()), e.GetType()}); });
    return seen;
}

// A document nested `depth` levels deep: {"a": {"a": ... {}}}. Level k from the inside is 5 + 8k bytes.
std::vector<uint8_t> Nested(int depth) {
    std::vector<uint8_t> doc;
    // Each level adds 8 bytes: 4 of length, 1 type byte, 2 for the key "a" with its NUL, and 1
    // closing zero. The innermost empty document takes 5, so a depth of 2 gives 21 bytes.
    doc.reserve(static_cast<size_t>(depth) * 8 + 5);
    const auto length = [&](uint32_t len) {
        for (int i = 0; i < 4; ++i) doc.push_back(static_cast<uint8_t>(len >> (8 * i)));
    };
    // Writes the headers from the outside in: for a depth of 2 the lengths are 21, 13 and then 5.
    // A loop rather than recursion, so that 200000 levels do not use up the stack of the test
    // itself.
    for (int level = depth; level > 0; --level) {
        length(static_cast<uint32_t>(5 + 8 * level));
        doc.insert(doc.end(), {0x03, 'a', 0});
    }
    length(5);
    doc.push_back(0);
    // One closing zero for each level, all together at the end, since nothing follows the nested
    // document in any of its parents.
    doc.insert(doc.end(), static_cast<size_t>(depth), 0);
    return doc;
}

}  // namespace

TEST(Bson, WriterProducesTheStandardLayout) {
    Writer w;
    w.Int32("a", 1);
    const auto bytes = w.Finish();
    ASSERT_TRUE(bytes.has_value()) << w.Error();
    // 4 bytes of length, 1 of type, 2 of key, 4 of value and 1 closing zero make 12, the 0x0c at
    // the front.
    EXPECT_EQ(*bytes, Hex({0x0c, 0, 0, 0, 0x10, 'a', 0, 1, 0, 0, 0, 0}))
        << "little-endian length counting itself, type byte, key, value, closing zero";

    Writer arrays;
    arrays.BeginArray("list");
    // Within an array the writer puts the running index in place of the name it is given.
    arrays.String("ignored", "x");
    arrays.Null("ignored");
    arrays.EndArray();
    const auto listBytes = arrays.Finish();
    ASSERT_TRUE(listBytes.has_value());
    const auto doc = DocumentView::Parse(*listBytes);
    ASSERT_TRUE(doc.has_value());
    std::vector<std::string> keys;
    doc->ForEach([&](const Element& list) {
        EXPECT_EQ(list.GetType(), Type::Array);
        list.AsDocument().ForEach([&](const Element& item) { keys.emplace_back(item.Key()); });
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"0", "1"})) << "array elements get index keys";
}

TEST(Bson, EveryValueTypeRoundTrips) {
    Writer w;
    // The length is given explicitly because a view made from the bare literal would stop at the
    // NUL after "te".
    w.String("s", std::string_view("te\0xt", 5));
    w.Null("n");
    w.Bool("b", true);
    w.Int32("i", -7);
    // Too large for 32 bits, so a value cut short on the way would not come back equal.
    w.Int64("l", int64_t{1} << 40);
    w.Double("d", 2.5);
    // Milliseconds from 1970: 1861920000 s are 21550 whole days, which leads back to 1911-01-01
    // UTC.
    w.DateTime("t", -1861920000000);
    w.BeginDocument("doc");
    w.String("player.rating", "dotted keys are fine");
    w.EndDocument();
    const auto bytes = w.Finish();
    ASSERT_TRUE(bytes.has_value()) << w.Error();
    std::string error;
    const auto doc = DocumentView::Parse(*bytes, &error);
    ASSERT_TRUE(doc.has_value()) << error;

    const std::vector<Seen> seen = Walk(*doc);
    const std::vector<std::pair<std::string, Type>> expected = {
        {"s", Type::String}, {"n", Type::Null},   {"b", Type::Bool},     {"i", Type::Int32},
        {"l", Type::Int64},  {"d", Type::Double}, {"t", Type::DateTime}, {"doc", Type::Document}};
    ASSERT_EQ(seen.size(), expected.size()) << "one element per write, in order";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].key, expected[i].first) << "key order";
        EXPECT_EQ(seen[i].type, expected[i].second) << expected[i].first;
    }
    // The elements are kept after the walk has ended and read while the bytes they were parsed
    // from are still alive.
    std::map<std::string, Element> byKey;
    doc->ForEach([&](const Element& e) { byKey.emplace(std::string(e.Key()), e); });
    EXPECT_EQ(byKey["s"].AsString(), std::string_view("te\0xt", 5)) << "NUL inside text survives";
    EXPECT_TRUE(byKey["b"].AsBool());
    EXPECT_EQ(byKey["i"].AsInt64(), -7) << "int32 widened";
    EXPECT_EQ(byKey["l"].AsInt64(), int64_t{1} << 40);
    EXPECT_EQ(byKey["d"].AsDouble(), 2.5);
    EXPECT_EQ(byKey["t"].AsDateTime(), -1861920000000) << "dates before 1970";
    EXPECT_EQ(byKey["i"].AsString(), "") << "wrong-type accessor gives the zero value";
}

TEST(Bson, WriterRepairsTextAndRefusesBadKeys) {
    Writer w;
    // The two bytes of the é are valid UTF-8 and stay; FF and FE can never occur in it, and each
    // gets a replacement character of its own.
    w.String("name", "caf\xC3\xA9 \xFF\xFE end");
    const auto bytes = w.Finish();
    ASSERT_TRUE(bytes.has_value());
    const auto doc = DocumentView::Parse(*bytes);
    ASSERT_TRUE(doc.has_value()) << "what the writer makes, the reader accepts";
    doc->ForEach([](const Element& e) {
        EXPECT_EQ(e.AsString(), "caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD end") << "bad bytes become U+FFFD";
    });

    Writer nulKey;
    // BSON ends a key at its first NUL, so this one would be read back as "a" with the rest taken
    // for the value. The writer remembers the error and reports it from Finish.
    nulKey.Int32(std::string_view("a\0b", 3), 1);
    EXPECT_FALSE(nulKey.Finish().has_value()) << "a key with a NUL cannot be written";
    EXPECT_NE(nulKey.Error().find("NUL"), std::string::npos) << nulKey.Error();

    Writer unbalanced;
    unbalanced.BeginDocument("x");
    EXPECT_FALSE(unbalanced.Finish().has_value()) << "an open document cannot be finished";
    Writer extraEnd;
    extraEnd.EndArray();
    EXPECT_FALSE(extraEnd.Finish().has_value()) << "End without Begin";
}

namespace {

struct BadDocument {
    const char* what;
    std::vector<uint8_t> bytes;
};

// A sound document {key: "value", child: {x: 1}, flag: true} and ways of breaking it.
std::vector<uint8_t> GoodDocument() {
    // The damage below relies on this layout of 46 bytes: the type of "key" at 4, the text "value"
    // at 13, the name "child" at 20, the child's length at 26, the type of "x" at 30, the flag's
    // value at 44 and the closing zero at 45. Changing a field here moves those places.
    Writer w;
    w.String("key", "value");
    w.BeginDocument("child");
    w.Int32("x", 1);
    w.EndDocument();
    w.Bool("flag", true);
    return *w.Finish();
}

std::vector<BadDocument> BadDocuments() {
    const std::vector<uint8_t> good = GoodDocument();
    // A copy as a string, only to find offsets by name; it keeps the NUL bytes, so positions in it
    // match those in the vector.
    const std::string text(good.begin(), good.end());
    // 43 bytes are left while the header still declares 46.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
    std::vector<uint8_t> lengthTooLong = good;
    // Declares 47 bytes where 46 exist; the next case is the reverse, 47 bytes where 46 are
    // declared.
    lengthTooLong[0] += 1;
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> badUtf8 = good;
    badUtf8[text.find("value")] = 0xFF;
    std::vector<uint8_t> childTooLong = good;
    // 20 + 6 skips the name and its NUL to the low byte of the child's length, which grows from 12
    // to 127, more than the whole document holds.
    childTooLong[text.find("child") + 6] = 0x7F;
    std::vector<uint8_t> badInChild = good;
    badInChild[text.find("child") + 10] = 0x42;  // the type byte of "x"
    std::vector<uint8_t> unknownType = good;
    unknownType[4] = 0x42;
    std::vector<uint8_t> codeWithScope = good;
    // Code with scope, a type that BSON defines but this reader does not support.
    codeWithScope[4] = 0x0F;
    std::vector<uint8_t> noTerminator = good;
    noTerminator.back() = 1;
    std::vector<uint8_t> boolTwo = good;
    // The last byte closes the document, so the one before it is the value of the flag.
    boolTwo[good.size() - 2] = 2;
    return {
        {"empty", {}},
        {"shorter than a header", Hex({5, 0, 0})},
        {"truncated", truncated},
        {"declared length too long", lengthTooLong},
        {"bytes after the document", trailing},
        {"text that is not UTF-8", badUtf8},
        {"child longer than its parent", childTooLong},
        {"an unknown type inside the child", badInChild},
        {"unknown element type", unknownType},
        {"unsupported element type", codeWithScope},
        {"no closing zero", noTerminator},
        {"a bool that is neither 0 nor 1", boolTwo},
        {"nested deeper than the limit", Nested(101)},
        {"nested deep enough to exhaust a recursive validator", Nested(200000)},
    };
}

// Walks every document and array it is handed, recursively.
void WalkAll(const DocumentView& doc) {
    doc.ForEach([](const Element& e) {
        // Recurses once for each level, so it depends on the walk stopping at the nesting limit:
        // the validating test sends the document of 200000 levels through here too.
        if (e.GetType() == Type::Document || e.GetType() == Type::Array) WalkAll(e.AsDocument());
    });
}

}  // namespace

TEST(Bson, ParseRejectsDocumentsThatDoNotHoldTogether) {
    ASSERT_TRUE(DocumentView::Parse(GoodDocument()).has_value());
    for (const BadDocument& c : BadDocuments()) {
        std::string error;
        EXPECT_FALSE(DocumentView::Parse(c.bytes, &error).has_value()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what << ": a reason";
    }
    // Nested(99) is 100 documents counting the empty innermost one; the rejected Nested(101) is
    // 102.
    EXPECT_TRUE(DocumentView::Parse(Nested(99)).has_value()) << "nesting within the limit is fine";
}

TEST(Bson, TheValidatingWalkFindsWhatParseFindsHoweverMuchTheReaderWalks) {
    struct Reading {
        const char* how;
        void (*read)(const DocumentView&);
    } readings[] = {
        {"walking everything", [](const DocumentView& doc) { WalkAll(doc); }},
        {"walking the root only", [](const DocumentView& doc) { doc.ForEach([](const Element&) {}); }},
        {"walking nothing", [](const DocumentView&) {}},
    };
    // A reader that skips a child, or everything, must not hide a fault there: what the callback
    // leaves out still has to be checked before the result is given.
    for (const Reading& r : readings) {
        std::string error;
        EXPECT_TRUE(DocumentView::ReadValidating(GoodDocument(), r.read, &error)) << r.how << ": " << error;
        EXPECT_TRUE(DocumentView::ReadValidating(Nested(99), r.read, &error)) << r.how << ": " << error;
        for (const BadDocument& c : BadDocuments()) {
            std::string parseError, walkError;
            // Called only for its message, which is the reference for the other reader.
            DocumentView::Parse(c.bytes, &parseError);
            EXPECT_FALSE(DocumentView::ReadValidating(c.bytes, r.read, &walkError)) << r.how << ", " << c.what;
            EXPECT_EQ(walkError, parseError) << r.how << ", " << c.what << ": the same message";
        }
    }
    // Elements handed out before the fault are sound; after it nothing more is handed out.
    std::vector<uint8_t> bad = GoodDocument();
    // The type byte of "x" again, at offset 30, so the fault lies inside the child and before
    // "flag".
    bad[std::string(bad.begin(), bad.end()).find("child") + 10] = 0x42;
    std::vector<std::string> keys;
    DocumentView::ReadValidating(bad, [&](const DocumentView& doc) {
        doc.ForEach([&](const Element& e) {
            keys.emplace_back(e.Key());
            // Entering the child makes the walk meet the fault while the outer loop is still at
            // "child", so "flag" is never handed out.
            if (e.GetType() == Type::Document) WalkAll(e.AsDocument());
        });
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"key", "child"})) << "the walk stops at the fault inside the child";
}

TEST(Bson, ReadableJsonKeepsNumberTypesAndUtcDates) {
    Writer w;
    w.Int32("a", 3);
    w.Int64("b", 4);
    w.Double("c", 0.5);
    w.DateTime("d", 0);
    w.BeginArray("e");
    // The key is left empty because an array element gets its index anyway.
    w.String({}, "q\"uote");
    w.EndArray();
    w.BeginDocument("f");
    w.EndDocument();
    const auto bytes = w.Finish();
    const auto doc = DocumentView::Parse(*bytes);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(ToReadableJson(*doc),
              "{\n"
              "  \"a\": {\"$numberInt\": \"3\"},\n"
              "  \"b\": {\"$numberLong\": \"4\"},\n"
              "  \"c\": {\"$numberDouble\": \"0.5\"},\n"
              "  \"d\": {\"$date\": \"1970-01-01T00:00:00.000Z\"},\n"
              "  \"e\": [\n"
              "    \"q\\\"uote\"\n"
              "  ],\n"
              "  \"f\": {}\n"
              "}\n");
}
