// The loader's JSON reader: strings with escapes, numbers of every kind, and malformed input.
#include "dialogue/internal/Json.h"

#include <gtest/gtest.h>

using namespace dialogue::json;

namespace {

TEST(JsonReader, ReadsValuesEscapesAndNumbers) {
    const std::string text =
        R"( {"s": "a\"b\\c\n\u00e9\ud83d\ude00", "plain": "x", "neg": -5, "big": 18446744073709551615,
             "f": 1.5e2, "t": true, "n": null, "arr": [1, [2, 3], {}], "empty": []} )";
    Document doc;
    std::string error;
    ASSERT_TRUE(doc.Parse(text, error)) << error;
    Value root = doc.Root();
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(root.size(), 9u);
    EXPECT_EQ(root.find("s").str(), "a\"b\\c\n\xc3\xa9\xf0\x9f\x98\x80") << "escapes and surrogate pairs decode";
    EXPECT_EQ(root.find("plain").str(), "x");
    EXPECT_EQ(root.find("neg").get_int64(), -5);
    EXPECT_FALSE(root.find("neg").is_number_unsigned());
    EXPECT_EQ(root.find("big").get_uint64(), 18446744073709551615ull);
    EXPECT_DOUBLE_EQ(root.find("f").get_double(), 150.0);
    EXPECT_FALSE(root.find("f").is_number_integer());
    EXPECT_TRUE(root.find("t").get_bool());
    EXPECT_TRUE(root.find("n").is_null());
    EXPECT_FALSE(root.find("missing").valid());
    std::vector<std::uint32_t> sizes;
    for (Value v : root.find("arr")) sizes.push_back(v.size());
    // Scalars and the empty object have size 0 and [2, 3] has 2; stepping into the nested array
    // would add entries for 2 and 3.
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{0, 2, 0})) << "iteration skips whole subtrees";
    EXPECT_EQ(root.find("empty").begin() != root.find("empty").end(), false);
}

TEST(JsonReader, RejectsMalformedInput) {
    // The last three are bad UTF-8: a sequence cut short, an encoded surrogate and an overlong
    // slash.
    const char* cases[] = {
        "",
        "{",
        "[1,]",
        "{\"a\" 1}",
        "\"abc",
        "\"a\\x\"",
        "01",
        "1.",
        "-",
        "tru",
        "{\"a\":1}x",
        "\"\\ud800\"",
        "\"\x01\"",
        "[1 2]",
        "{1: 2}",
        "1e",
        "\"\\u12g4\"",
        "\"\xc3\"",
        "\"\xed\xa0\x80\"",
        "\"\xc0\xaf\"",
    };
    for (const char* c : cases) {
        Document doc;
        std::string error;
        EXPECT_FALSE(doc.Parse(c, error)) << c;
        EXPECT_FALSE(error.empty()) << c;
    }
    // The brackets balance, so depth is the one thing wrong with this text.
    std::string deep(Document::kMaxDepth + 10, '[');
    deep += std::string(Document::kMaxDepth + 10, ']');
    Document doc;
    std::string error;
    EXPECT_FALSE(doc.Parse(deep, error)) << "nesting is bounded";
    EXPECT_NE(error.find("nesting too deep"), std::string::npos) << error;
}

}  // namespace
