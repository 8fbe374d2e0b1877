// The timing and text rules: tables of cases per rule.
#include "game/story/Utilities.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

#include "engine/ui/RichText.h"

#include <map>

namespace game {
namespace {

using engine::DateTime;

struct DateCase {
    const char* value;
    DateTime expected;
};

// The letters h, m and s set a field, while d adds days to the date. For d1h8m30 the clock of 17
// November 22:14:05.250 becomes 18 November 08:30:05: the seconds stay, and the fraction goes
// because a time field was set.
TEST(UtilitiesDateRule, AppliesSecondsMinutesHoursThenDays) {
    const DateTime clock(2016, 11, 17, 22, 14, 5, 250);
    // A rejected field leaves the rest of the rule working: m60d1 ignores the minutes, still adds
    // the day, and keeps the fraction as if only days had been given.
    const DateCase cases[] = {
        {"", clock},  // unchanged, milliseconds included
        {"   ", clock},
        {"h8", DateTime(2016, 11, 17, 8, 14, 5)},  // same day, fraction dropped
        {"d1h8", DateTime(2016, 11, 18, 8, 14, 5)},
        {"d1h8m30", DateTime(2016, 11, 18, 8, 30, 5)},
        {"D1H8M30S0", DateTime(2016, 11, 18, 8, 30, 0)},  // upper case
        {"h8H9", DateTime(2016, 11, 17, 9, 14, 5)},       // the later first occurrence wins
        {"H9h8", DateTime(2016, 11, 17, 8, 14, 5)},
        {"d-1", DateTime(2016, 11, 16, 22, 14, 5, 250)},  // days only keep the fraction
        {"d 2 ", DateTime(2016, 11, 19, 22, 14, 5, 250)},
        {"d14", DateTime(2016, 12, 1, 22, 14, 5, 250)},  // across a month end
        {"h", DateTime(2016, 11, 17, 0, 14, 5)},         // no number: 0
        {"m1x", DateTime(2016, 11, 17, 22, 0, 5)},       // not a number: 0
        {"s+7", DateTime(2016, 11, 17, 22, 14, 7)},
        {"h25", DateTime(2016, 11, 17, 22, 14, 5, 250)},  // out of range: ignored
        {"m60d1", DateTime(2016, 11, 18, 22, 14, 5, 250)},
    };
    // Has to exist before the loop, since the warning checked at the end comes from the h25 and
    // m60d1 rows.
    engine::LogCapture log;
    for (const auto& c : cases)
        EXPECT_EQ(Utilities::NewTimeForStory(clock, c.value), c.expected)
            << "value \"" << c.value << "\" gave " << Utilities::NewTimeForStory(clock, c.value).ToIso8601();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "out of range")) << "an invalid hour is reported";
}

// The minus sign separates the parts and is never a sign of a number, so +1e1-.5 is read as +1e1
// and .5, giving 10 and 0.5.
TEST(UtilitiesWritingTimes, ParsesInvariantFloatsAndSkipsTheRest) {
    // The expected numbers are all exactly representable as floats, so the lists can be compared
    // with plain equality.
    const std::pair<const char*, std::vector<float>> cases[] = {
        {"", {}},
        {"  ", {}},
        {"2", {2.0f}},
        {"1.5-2", {1.5f, 2.0f}},
        {" 2 - 3 ", {2.0f, 3.0f}},
        {"1,5", {}},                 // a comma is no decimal point
        {"2--3", {2.0f, 3.0f}},      // the empty part is left out
        {"+1e1-.5", {10.0f, 0.5f}},  // sign, exponent, leading point
        {"abc-4", {4.0f}},
        {"inf-nan-1", {1.0f}},  // no infinite or undefined durations
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Utilities::GetWaitingAndWritingTimes(text), expected) << "value \"" << text << "\"";
}

// The length is counted on what the reader would see, not on the markup. The price row becomes
// "450 coins", 3 + 6 = 9 units; the row with two sprites is "ok " plus 4, a space and 4 more, 12
// in all.
TEST(UtilitiesCountedLength, CountsUtf16UnitsWithTagsReplacedAndEmojiAsFour) {
    TagSources sources;
    sources.playerName = "Ana";
    // Stands in for the price lookup; any other key costs 0.
    sources.priceForKey = [](std::string_view key) { return key == "ChapterSkipPrice" ? 450 : 0; };
    const std::pair<const char*, int> cases[] = {
        {"<Player>!", 4},
        {"  hi  ", 2},  // trimmed first
        {"<sprite name=a>", 4},
        {"<sprite name=gold_kisses_very_long_name>", 4},
        {"ok <sprite name=x> <sprite name=y>", 12},
        {"<price-tag>ChapterSkipPrice</price-tag> coins", 9},
        {"caf\xc3\xa9", 4},       // é: one unit
        {"\xf0\x9f\x98\x80", 2},  // a code point above the basic plane: two units
        {"<sprite name=>", 14},   // no name: not a tag
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Utilities::GetLengthCleanedMessage(text, sources), expected) << "text \"" << text << "\"";
}

// The time is length × (minimum + random × addition). For the five letters of hello that is 5 ×
// 0.1 = 0.5 at random 0 and 5 × 0.15 = 0.75 at random 1. The random number is passed in, so the
// results are fixed.
TEST(UtilitiesCountedLength, TypingTimeScalesWithLengthAndRandom) {
    TagSources sources;
    EXPECT_FLOAT_EQ(Utilities::CalculateTimeWritingReading("hello", 0.1f, 0.05f, 0.0f, sources), 0.5f)
        << "random 0 gives min per character";
    EXPECT_FLOAT_EQ(Utilities::CalculateTimeWritingReading("hello", 0.1f, 0.05f, 1.0f, sources), 0.75f)
        << "random 1 gives min + add per character";
    EXPECT_FLOAT_EQ(Utilities::CalculateTimeWritingReading("", 0.1f, 0.05f, 1.0f, sources), 0.0f);
}

TEST(UtilitiesTags, ReplacesPlayerTagThenPrices) {
    // The transparent comparator lets find take a string_view without building a string for each
    // lookup.
    std::map<std::string, int, std::less<>> prices = {{"ChapterSkipPrice", 450}, {"Gift", 25}};
    TagSources sources;
    sources.playerName = "Ana";
    sources.priceForKey = [&](std::string_view key) {
        auto it = prices.find(key);
        return it == prices.end() ? 0 : it->second;
    };
    // A price tag needs its closing tag after the opening one: a stray closing tag in front stays
    // in the text and the pair behind it is still replaced. An unknown key shows the 0 that the
    // lookup returns.
    const std::pair<const char*, const char*> cases[] = {
        {"Hi <Player>, <Player>!", "Hi Ana, Ana!"},
        {"Skip for <price-tag>ChapterSkipPrice</price-tag> <sprite name=gold_kisses>",
         "Skip for 450 <sprite name=gold_kisses>"},
        {"<price-tag>Gift</price-tag><price-tag>Gift</price-tag>", "2525"},
        {"<price-tag>Unknown</price-tag>", "0"},
        {"<price-tag>Gift and more", "<price-tag>Gift and more"},  // no closing tag: left as it is
        {"</price-tag><price-tag>Gift</price-tag>", "</price-tag>25"},
        {"no tags", "no tags"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Utilities::ReplaceTags(text, sources), expected) << "text \"" << text << "\"";

    TagSources noName;
    EXPECT_EQ(Utilities::ReplaceTags("Hello <Player>.", noName), "Hello .") << "before a name is chosen";
    TagSources otherTag;
    otherTag.playerTag = "{me}";
    otherTag.playerName = "Bo";
    EXPECT_EQ(Utilities::ReplaceTags("{me} and <Player>", otherTag), "Bo and <Player>") << "the hub's tag is used";

    // A name from a (cloud) save is shown as it stands: its tags are never applied in a bubble.
    TagSources hostile;
    hostile.playerName = "<size=10000><color=red>Al</b>";
    const std::string shown = Utilities::ReplaceTags("<b>Hi</b> <Player>!", hostile);
    const std::vector<engine::TextSpan> spans = engine::ParseRichText(shown);
    // Stops the test before the spans are indexed. Two are expected: the bold Hi, and one plain
    // span with the space, the whole name and the exclamation mark.
    ASSERT_EQ(spans.size(), 2u) << shown;
    EXPECT_TRUE(spans[0].bold) << "the story's own markup still applies";
    EXPECT_EQ(engine::EncodeUtf8(spans[1].text), " <size=10000><color=red>Al</b>!");
    // The scale, pixel size and colour are what the tags in the name would have changed, had the
    // parser applied them.
    EXPECT_EQ(spans[1].sizeScale, 1.0f);
    EXPECT_EQ(spans[1].sizePixels, 0.0f);
    EXPECT_FALSE(spans[1].color);
    // With rich text off the name goes in character for character, since nothing will parse the
    // result.
    hostile.richText = false;
    EXPECT_EQ(Utilities::ReplaceTags("Hi <Player>", hostile), "Hi <size=10000><color=red>Al</b>") << "plain-text sinks";
}

// One emoji gets 220%, two 180%, three 140%; from four on the text is left alone. Spaces around or
// between them do not count as other text, and the size tag encloses them too. Blank text has no
// emoji and comes back unchanged.
TEST(UtilitiesEmoji, EnlargesOneToThreeLoneEmoji) {
    const std::pair<const char*, const char*> cases[] = {
        {"<sprite name=a>", "<size=220%><sprite name=a></size>"},
        {"<sprite name=a> <sprite name=b>", "<size=180%><sprite name=a> <sprite name=b></size>"},
        {" <sprite name=a><sprite name=b> <sprite name=c> ",
         "<size=140%> <sprite name=a><sprite name=b> <sprite name=c> </size>"},
        {"<sprite name=a><sprite name=b><sprite name=c><sprite name=d>",
         "<sprite name=a><sprite name=b><sprite name=c><sprite name=d>"},
        {"<sprite name=a> wow", "<sprite name=a> wow"},
        {"", ""},
        {"   ", "   "},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Utilities::UpdateEmojisSizeIfAlone(text), expected) << "text \"" << text << "\"";
}

// The kind is checked by itself, so the test does not depend on whether comparing two dates looks
// at it.
TEST(UtilitiesMarkers, NoNetworkDateIsNineteenElevenUtc) {
    EXPECT_EQ(Utilities::NoNetworkDateTime, DateTime(1911, 1, 1, 0, 0, 0, engine::DateTimeKind::Utc));
    EXPECT_EQ(Utilities::NoNetworkDateTime.Kind(), engine::DateTimeKind::Utc);
}

}  // namespace
}  // namespace game

#include "dialogue/FlowPlayer.h"

namespace game {
namespace {

// Smaller y comes first. The two at 100 and the two at 500 must keep the order they were offered
// in, which a sort that is not stable could swap.
TEST(UtilitiesResponseOrder, SortsByHeightKeepingTheOfferedOrderOnTies) {
    const struct {
        const char* name;
        float y;
    } offered[] = {{"low", 900}, {"topA", 100}, {"mid", 500}, {"topB", 100}, {"midB", 500}};
    // Owns the fragments for the whole test, because the branches hold only raw pointers to them.
    std::vector<std::unique_ptr<dialogue::DialogueFragment>> fragments;
    std::vector<dialogue::Branch> branches;
    for (const auto& o : offered) {
        auto f = std::make_unique<dialogue::DialogueFragment>();
        f->TechnicalName = o.name;
        f->Position.y = o.y;
        dialogue::Branch b;
        // The pointer is taken before the fragment is moved into the vector. Moving hands over
        // ownership but leaves the object where it is, so the target stays valid even when the
        // vector grows.
        b.Target = f.get();
        branches.push_back(b);
        fragments.push_back(std::move(f));
    }
    std::vector<std::string> names;
    for (const auto& b : Utilities::OrderResponses(branches)) names.push_back(b.Target->TechnicalName);
    EXPECT_EQ(names, (std::vector<std::string>{"topA", "topB", "mid", "midB", "low"}));
    EXPECT_TRUE(Utilities::OrderResponses({}).empty());
}

}  // namespace
}  // namespace game
