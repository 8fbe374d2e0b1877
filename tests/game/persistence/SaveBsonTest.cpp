/*
 * Checks how the save record is turned into BSON and back. Most tests start from one filled
 * record, encode it, and then either inspect the raw elements with DocumentView, which bypasses
 * the save decoder, or decode it and compare fields. Others write a document by hand with Writer
 * to stand for files with missing, unknown or badly typed elements. Decoding has two levels of
 * trouble: an outright failure with an error text, and a list of problems beside a record that
 * still loads. Dates depend on the local time zone, so the tests that check them pin a zone before
 * building any date.
 */
#include "game/persistence/SaveBson.h"

#include <gtest/gtest.h>

#include "engine/TestTimeZone.h"
#include "platform/bson/Bson.h"

using engine::DateTime;
using engine::DateTimeKind;
using namespace game;
using platform::bson::DocumentView;
using platform::bson::Element;
using platform::bson::Type;
using platform::bson::Writer;
using testing_support::TestTimeZone;

namespace {

// Builds a record whose nullable fields are filled, so they encode with their real types instead
// of Null. Values are chosen to differ from the defaults where a test relies on it, so a field
// lost on the way shows up. MiscValues and InstructionsDoneAfterPosition are left as constructed;
// the layout test still expects both keys.
EntireSaveStructureNSS FullRecord() {
    EntireSaveStructureNSS s;
    s.LastPositionInFlow = "Dlg_Lea_042";
    s.CurrentChapter = "Interlude_Chapter2";
    s.LoadedChapters = {"All_Time_Refs", "Chapter2"};
    s.LocLanguage = "fr";
    s.HasAlreadyRated = true;
    s.IsCurrentChapterFree = true;
    s.HasTimesTwoBonusReward = true;
    s.AuthFirebaseId = "uid-123";
    // Half an hour before midnight UTC, so that in a zone east of UTC the local calendar day
    // changes as well as the hour.
    s.DateLastSaveUploadUTC = DateTime(2024, 3, 1, 23, 30, 0, DateTimeKind::Utc);
    s.MuteSound = true;
    s.TotalGameTime = 1234.5;
    s.TotalAdsComplete = 3;
    s.CurrentChapterNumber = 2;
    s.HighestChapterReachedNumber = 4;
    s.TimesJournalUsed = 1;
    s.PlayerName = "Sam";
    s.HardCurrency = 120;
    // A Local date names an instant only together with the zone in force, so a test that compares
    // dates must set its zone before calling this function.
    s.DateChapterReachedForTimer = DateTime(2024, 3, 1, 8, 0, 0, DateTimeKind::Local);
    *s.FlowsAlreadySeen = {"Dlg_Skip_1"};
    *s.ImagesUnlockedNames = {"photo_beach"};
    *s.PaidChoicesTechNames = {"Dlg_Premium_7"};
    ChapterSavedInfo chapter;
    chapter.ChapterTechName = "Interlude_Chapter2";
    chapter.ChapterStoryDate = DateTime(2016, 11, 19, 9, 0, 0, DateTimeKind::Local);
    // The dot is part of the variable's name; no nested "player" object is created. The three
    // entries cover a bool, an integer and a text.
    chapter.ChapterArticyGlobalVariables.Set("player.rating", true);
    // The explicit int32_t fixes which integer type the snapshot holds, and thus the element type
    // written. A snapshot can also hold int64, which is what a loaded one contains.
    chapter.ChapterArticyGlobalVariables.Set("player.score", int32_t{7});
    chapter.ChapterArticyGlobalVariables.Set("player.name", std::string("Sam"));
    chapter.ConversantButtonPositions.Set("Lea", 0);
    chapter.ConversantButtonVisibilities.Set("Lea", true);
    chapter.ConversantProfilePictureIndex.Set("Lea", 2);
    s.ChaptersArray = std::vector<ChapterSavedInfo>{chapter};
    CurrentConversationsInfo& cc = s.CurrentConversationsInfo;
    cc.CurrentArticyGlobalVariables.Set("player.rating", false);
    cc.CurrentArticyGlobalVariables.Set("player.score", int32_t{9});
    cc.CurrentStoryDate = DateTime(2016, 11, 20, 22, 14, 0, DateTimeKind::Local);
    cc.LastConversant = "Lea";
    cc.LastConversationDisplayed = "Max";
    ConversationStructure lea;
    // Exactly two entries, at array indexes 0 and 1: the nested-key test reads index 1 and checks
    // that index 2 is absent.
    lea.ChatLog->push_back({"Dlg_Lea_041", MessageType::Conversant, "22:10"});
    lea.ChatLog->push_back({"Dlg_Lea_042", MessageType::Player, "22:11"});
    lea.MustBeSeen = true;
    lea.NotificationNewMessagesNotSeen = 2;
    lea.ConversantButtonPosition = 1;
    // False on purpose: a thread whose visibility is missing loads as true, so only false proves
    // that the value was really stored.
    lea.ConversantButtonVisibility = false;
    lea.CurrentProfilePictureIndex = 3;
    cc.Conversations.Set("Lea", lea);
    // A thread left at its defaults with an empty log. It also gives the map a second key, so that
    // the order of threads can be checked.
    cc.Conversations.Set("Max", ConversationStructure{});
    s.CloudAuthState = AuthState{AuthCredentialType::Facebook, "sam.f"};
    // True, because a file without this key loads as false.
    s.FlowWentOnFromPosition = true;
    return s;
}

// Encodes and reports a failure with the encoder's error text. EXPECT is used because gtest's
// ASSERT macros return without a value and cannot stand in a function that returns one. After a
// failure the caller gets an empty vector and the test goes on.
std::vector<uint8_t> Encode(const EntireSaveStructureNSS& s) {
    std::string error;
    auto bytes = EncodeSaveBson(s, &error);
    EXPECT_TRUE(bytes.has_value()) << error;
    return bytes.value_or(std::vector<uint8_t>{});
}

// Decodes, failing the test if the bytes are rejected; the caller then gets a default record.
// Problems that do not prevent loading go to the optional list and do not fail the test here, so a
// test that cares must pass a list and check it. Tests that expect rejection call DecodeSaveBson
// directly.
EntireSaveStructureNSS Decode(const std::vector<uint8_t>& bytes, std::vector<std::string>* problems = nullptr) {
    std::string error;
    auto s = DecodeSaveBson(bytes, &error, problems);
    EXPECT_TRUE(s.has_value()) << error;
    return s.value_or(EntireSaveStructureNSS{});
}

// Key -> type of the root document's elements, in order.
std::vector<std::pair<std::string, Type>> RootLayout(const std::vector<uint8_t>& bytes) {
    // A vector of pairs instead of a map, since the order of the elements is part of what is
    // compared. Bytes that do not parse give an empty list, which then fails the comparison.
    std::vector<std::pair<std::string, Type>> out;
    const auto doc = DocumentView::Parse(bytes);
    if (doc) doc->ForEach([&](const Element& e) { out.emplace_back(std::string(e.Key()), e.GetType()); });
    return out;
}

// Flattens the document into dotted paths, each with its type, and keeps those that start with
// path; an empty path keeps them all. Containers get an entry of their own as well as their
// contents. A dot inside a key looks just like nesting: variable "player.score" in a snapshot ends
// up as "...GlobalVariables.player.score". Bytes that do not parse give an empty map.
std::map<std::string, Type> TypesIn(const std::vector<uint8_t>& bytes, const std::string& path) {
    std::map<std::string, Type> out;
    // A std::function and not auto, because the lambda calls itself and needs a name it can
    // capture by reference.
    std::function<void(const DocumentView&, const std::string&)> walk = [&](const DocumentView& d,
                                                                            const std::string& prefix) {
        d.ForEach([&](const Element& e) {
            const std::string key = prefix + std::string(e.Key());
            out[key] = e.GetType();
            // A BSON array is stored as a document whose keys are "0", "1" and so on, so one walk
            // serves both and the second log entry becomes "ChatLog.1".
            if (e.GetType() == Type::Document || e.GetType() == Type::Array) walk(e.AsDocument(), key + ".");
        });
    };
    if (const auto doc = DocumentView::Parse(bytes)) walk(*doc, "");
    std::map<std::string, Type> filtered;
    // rfind with start position 0 can match only at the beginning, which makes this a starts-with
    // test. It compares characters, not path parts, so a caller that wants only the children of a
    // key ends the path with a dot.
    for (const auto& [k, t] : out)
        if (k.rfind(path, 0) == 0) filtered[k] = t;
    return filtered;
}

}  // namespace

// Pins the root of the file: names, order and element types together. Renaming, moving or retyping
// a field in the encoder fails here, even if the decoder was changed to match and a round trip
// would still succeed.
TEST(SaveBson, RootKeysInDeclarationOrderWithTheirTypes) {
    // SaveChecksum is not among the fields FullRecord sets: the encoder appends it, and it has to
    // be the last element.
    const std::vector<std::pair<std::string, Type>> expected = {
        {"LastPositionInFlow", Type::String},
        {"CurrentChapter", Type::String},
        {"LoadedChapters", Type::Array},
        {"LocLanguage", Type::String},
        {"HasAlreadyRated", Type::Bool},
        {"IsCurrentChapterFree", Type::Bool},
        {"HasTimesTwoBonusReward", Type::Bool},
        {"AuthFirebaseId", Type::String},
        {"DateLastSaveUploadUTC", Type::DateTime},
        {"MuteSound", Type::Bool},
        {"TotalGameTime", Type::Double},
        {"TotalAdsComplete", Type::Int32},
        {"CurrentChapterNumber", Type::Int32},
        {"HighestChapterReachedNumber", Type::Int32},
        {"TimesJournalUsed", Type::Int32},
        {"PlayerName", Type::String},
        {"HardCurrency", Type::Int32},
        {"DateChapterReachedForTimer", Type::DateTime},
        {"FlowsAlreadySeen", Type::Array},
        {"ImagesUnlockedNames", Type::Array},
        {"PaidChoicesTechNames", Type::Array},
        {"ChaptersArray", Type::Array},
        {"CurrentConversationsInfo", Type::Document},
        {"MiscValues", Type::Document},
        {"CloudAuthState", Type::Document},
        {"InstructionsDoneAfterPosition", Type::Array},
        {"FlowWentOnFromPosition", Type::Bool},
        {"SaveChecksum", Type::Int64},
    };
    EXPECT_EQ(RootLayout(Encode(FullRecord())), expected) << "every field, in order, with its element type";

    // A fresh record writes its nulls rather than leaving them out.
    const auto fresh = RootLayout(Encode(EntireSaveStructureNSS{}));
    ASSERT_EQ(fresh.size(), expected.size()) << "no field omitted";
    for (const char* key : {"LastPositionInFlow", "CurrentChapter", "LocLanguage", "AuthFirebaseId", "PlayerName",
                            "ChaptersArray", "CloudAuthState"}) {
        // The position does not matter here, so the key is searched for by name; the ASSERT after
        // it keeps a missing key from being dereferenced through end().
        const auto it = std::find_if(fresh.begin(), fresh.end(), [&](const auto& p) { return p.first == key; });
        ASSERT_NE(it, fresh.end()) << key;
        EXPECT_EQ(it->second, Type::Null) << key << " is null in a fresh record";
    }
}

// Checks the listed paths only. A key that the encoder adds elsewhere in a nested record does not
// fail this test, whereas an extra key at the root fails the one above.
TEST(SaveBson, NestedRecordsUseTheirKeysAndTypes) {
    const auto types = TypesIn(Encode(FullRecord()), "");
    const std::map<std::string, Type> expected = {
        {"ChaptersArray.0", Type::Document},
        {"ChaptersArray.0.ChapterTechName", Type::String},
        {"ChaptersArray.0.ChapterStoryDate", Type::DateTime},
        {"ChaptersArray.0.ChapterArticyGlobalVariables.player.rating", Type::Bool},
        {"ChaptersArray.0.ChapterArticyGlobalVariables.player.score", Type::Int32},
        {"ChaptersArray.0.ChapterArticyGlobalVariables.player.name", Type::String},
        {"ChaptersArray.0.ConversantButtonPositions.Lea", Type::Int32},
        {"ChaptersArray.0.ConversantButtonVisibilities.Lea", Type::Bool},
        {"ChaptersArray.0.ConversantProfilePictureIndex.Lea", Type::Int32},
        {"CurrentConversationsInfo.CurrentStoryDate", Type::DateTime},
        {"CurrentConversationsInfo.LastConversant", Type::String},
        {"CurrentConversationsInfo.Conversations.Lea.ChatLog.1.EntryTechName", Type::String},
        {"CurrentConversationsInfo.Conversations.Lea.ChatLog.1.Time", Type::String},
        {"CurrentConversationsInfo.Conversations.Lea.ChatLog.1.Type", Type::Int32},
        {"CurrentConversationsInfo.Conversations.Lea.MustBeSeen", Type::Bool},
        {"CurrentConversationsInfo.Conversations.Lea.NotificationNewMessagesNotSeen", Type::Int32},
        {"CurrentConversationsInfo.Conversations.Lea.ConversantButtonPosition", Type::Int32},
        {"CurrentConversationsInfo.Conversations.Lea.ConversantButtonVisibility", Type::Bool},
        {"CurrentConversationsInfo.Conversations.Lea.CurrentProfilePictureIndex", Type::Int32},
        {"CloudAuthState.AccessTypeRecorded", Type::Int32},
        {"CloudAuthState.Username", Type::String},
    };
    // A missing key ends the test, because its iterator must not be read; a wrong type is only
    // recorded, so one run can show several of them.
    for (const auto& [key, type] : expected) {
        const auto it = types.find(key);
        ASSERT_NE(it, types.end()) << key << " missing";
        EXPECT_EQ(it->second, type) << key;
    }
    EXPECT_EQ(types.count("CurrentConversationsInfo.Conversations.Lea.ChatLog.2"), 0u) << "two entries only";
}

// The full round trip. The nullable and nested parts are guarded by ASSERT before they are
// dereferenced, so a missing one ends the test instead of crashing it.
TEST(SaveBson, EverythingComesBackWithDatesAsTheSameInstantInLocalTime) {
    // Must stand before FullRecord: its Local dates are turned into instants using the current
    // zone, and the expected text further down holds for this zone only.
    TestTimeZone zone(TestTimeZone::CentralEurope);
    const EntireSaveStructureNSS saved = FullRecord();
    const EntireSaveStructureNSS loaded = Decode(Encode(saved));

    EXPECT_EQ(loaded.LastPositionInFlow, saved.LastPositionInFlow);
    EXPECT_EQ(loaded.CurrentChapter, saved.CurrentChapter);
    EXPECT_EQ(loaded.LoadedChapters, saved.LoadedChapters);
    EXPECT_EQ(loaded.LocLanguage, saved.LocLanguage);
    EXPECT_TRUE(loaded.HasAlreadyRated && loaded.IsCurrentChapterFree && loaded.HasTimesTwoBonusReward &&
                loaded.MuteSound)
        << "flags";
    EXPECT_EQ(loaded.AuthFirebaseId, saved.AuthFirebaseId);
    EXPECT_EQ(loaded.TotalGameTime, 1234.5);
    // Comparing as tuples checks all five numbers in one go. They differ from one another, so two
    // swapped fields would be noticed too.
    EXPECT_EQ(std::tie(loaded.TotalAdsComplete, loaded.CurrentChapterNumber, loaded.HighestChapterReachedNumber,
                       loaded.TimesJournalUsed, loaded.HardCurrency),
              std::make_tuple(3, 2, 4, 1, 120))
        << "counters";
    EXPECT_EQ(loaded.PlayerName, saved.PlayerName);
    // These lists are held through pointers. Dereferencing compares their contents; comparing the
    // pointers would fail, since decoding builds its own lists.
    EXPECT_EQ(*loaded.FlowsAlreadySeen, *saved.FlowsAlreadySeen);
    EXPECT_EQ(*loaded.ImagesUnlockedNames, *saved.ImagesUnlockedNames);
    EXPECT_EQ(*loaded.PaidChoicesTechNames, *saved.PaidChoicesTechNames);
    ASSERT_TRUE(loaded.CloudAuthState.has_value());
    EXPECT_EQ(*loaded.CloudAuthState, *saved.CloudAuthState);
    EXPECT_TRUE(loaded.FlowWentOnFromPosition);

    // Dates: UTC in the file, local time in memory, the same instant.
    EXPECT_EQ(loaded.DateLastSaveUploadUTC.Kind(), DateTimeKind::Local);
    // Saved as 23:30 UTC on 1 March; Central Europe is one hour ahead at that time of year, which
    // gives 00:30 on 2 March with offset +01:00.
    EXPECT_EQ(loaded.DateLastSaveUploadUTC.ToIso8601(), "2024-03-02T00:30:00.000+01:00") << "UTC value as local";
    // Compared as milliseconds since the Unix epoch, which identifies the instant whatever kind
    // the two dates carry.
    EXPECT_EQ(loaded.DateChapterReachedForTimer.ToUnixMilliseconds(),
              saved.DateChapterReachedForTimer.ToUnixMilliseconds());
    EXPECT_EQ(loaded.CurrentConversationsInfo.CurrentStoryDate, saved.CurrentConversationsInfo.CurrentStoryDate);

    const CurrentConversationsInfo& cc = loaded.CurrentConversationsInfo;
    EXPECT_EQ(cc.LastConversant, "Lea");
    EXPECT_EQ(cc.LastConversationDisplayed, "Max");
    ASSERT_EQ(cc.Conversations.size(), 2u);
    EXPECT_EQ(cc.Conversations.begin()->first, "Lea") << "threads in saved order";
    const ConversationStructure* lea = cc.Conversations.Find("Lea");
    ASSERT_NE(lea, nullptr);
    EXPECT_EQ(*lea->ChatLog, *saved.CurrentConversationsInfo.Conversations.Find("Lea")->ChatLog) << "chat log";
    // Each expected value is one that FullRecord set explicitly; visibility false and picture
    // index 3 would not come from a thread that was left at its defaults.
    EXPECT_EQ(std::tie(lea->MustBeSeen, lea->NotificationNewMessagesNotSeen, lea->ConversantButtonPosition,
                       lea->ConversantButtonVisibility, lea->CurrentProfilePictureIndex),
              std::make_tuple(true, 2, 1, false, 3));

    ASSERT_TRUE(loaded.ChaptersArray.has_value());
    ASSERT_EQ(loaded.ChaptersArray->size(), 1u);
    const ChapterSavedInfo& chapter = loaded.ChaptersArray->front();
    EXPECT_EQ(chapter.ChapterTechName, "Interlude_Chapter2");
    EXPECT_EQ(chapter.ChapterStoryDate, saved.ChaptersArray->front().ChapterStoryDate);
    EXPECT_EQ(*chapter.ConversantProfilePictureIndex.Find("Lea"), 2);
    EXPECT_TRUE(*chapter.ConversantButtonVisibilities.Find("Lea"));
}

// Follows one integer through two encodings: 7 goes out as Int32, is read into an int64, and is
// then written as Int64. The bytes of a file may therefore change after a load and a save even
// though no value did, so code that reads snapshots has to accept both widths.
TEST(SaveBson, SnapshotIntegersComeBackAsInt64AndStayInt64) {
    const EntireSaveStructureNSS loaded = Decode(Encode(FullRecord()));
    const VariableSnapshot& snapshot = loaded.ChaptersArray->front().ChapterArticyGlobalVariables;
    ASSERT_EQ(snapshot.size(), 3u);
    EXPECT_EQ(snapshot.begin()->first, "player.rating") << "snapshot order kept";
    // std::get throws if the variant holds another type, so this line checks the stored type as
    // well as the number.
    EXPECT_EQ(std::get<int64_t>(*snapshot.Find("player.score")), 7) << "int32 read back as int64";
    EXPECT_EQ(std::get<bool>(*snapshot.Find("player.rating")), true);
    EXPECT_EQ(std::get<std::string>(*snapshot.Find("player.name")), "Sam");

    // The second encoding starts from the loaded record, not from FullRecord. The trailing dot in
    // the path selects the variables and leaves out the snapshot element itself.
    const auto types = TypesIn(Encode(loaded), "ChaptersArray.0.ChapterArticyGlobalVariables.");
    EXPECT_EQ(types.at("ChaptersArray.0.ChapterArticyGlobalVariables.player.score"), Type::Int64)
        << "a loaded snapshot is written back with int64";
}

// Feeds the decoder a document that no current encoder would write, to fix how lenient it is: a
// harmless number conversion is accepted, a value that cannot fit leaves the field at its default
// and is reported, and the rest of the record loads regardless.
TEST(SaveBson, MissingKeysDefaultUnknownKeysIgnoredOddTypesReported) {
    Writer w;
    w.String("SomeFutureField", "ignored");
    w.Int64("HardCurrency", 55);                    // an int64 in range where an int32 is expected
    w.String("CurrentChapterNumber", "three");      // wrong type: default kept
    // 2 to the power 40 is 1,099,511,627,776, far above the int32 maximum of 2,147,483,647.
    // Cutting it to its low 32 bits would give 0, the same as the default.
    w.Int64("TotalAdsComplete", int64_t{1} << 40);  // out of int32 range: default kept
    w.Int32("TotalGameTime", 12);                   // an integer where a double is expected
    // Three documents are opened here, one inside the other. The first EndDocument closes "Lea",
    // so "NotAThread" becomes her sibling in Conversations, where each value should be a document.
    w.BeginDocument("CurrentConversationsInfo");
    w.BeginDocument("Conversations");
    w.BeginDocument("Lea");
    w.Null("ChatLog");
    w.Int32("Unknown", 1);
    w.EndDocument();
    w.Int32("NotAThread", 4);
    w.EndDocument();
    w.EndDocument();
    w.String("LastPositionInFlow", "Dlg_1");
    const auto bytes = *w.Finish();

    std::vector<std::string> problems;
    const EntireSaveStructureNSS s = Decode(bytes, &problems);
    EXPECT_EQ(s.LastPositionInFlow, "Dlg_1") << "keys in any order";
    EXPECT_EQ(s.HardCurrency, 55) << "int64 accepted for an int32 field";
    EXPECT_EQ(s.TotalGameTime, 12.0) << "integer accepted for the double";
    EXPECT_EQ(s.CurrentChapterNumber, 0) << "wrong type keeps the default";
    EXPECT_EQ(s.TotalAdsComplete, 0) << "out-of-range integer keeps the default";
    EXPECT_FALSE(s.CurrentChapter.has_value()) << "missing text is null";
    EXPECT_FALSE(s.ChaptersArray.has_value()) << "missing chapters array is null";
    ASSERT_NE(s.FlowsAlreadySeen, nullptr) << "missing lists are empty lists, never null";
    EXPECT_TRUE(s.FlowsAlreadySeen->empty());
    EXPECT_EQ(s.DateChapterReachedForTimer, DateTime::MinValue()) << "missing date is the minimum date";
    EXPECT_FALSE(s.FlowWentOnFromPosition) << "a save from before the flag resumes as it always did";
    const ConversationStructure* lea = s.CurrentConversationsInfo.Conversations.Find("Lea");
    ASSERT_NE(lea, nullptr);
    ASSERT_NE(lea->ChatLog, nullptr) << "a null chat log loads as an empty one";
    EXPECT_TRUE(lea->ConversantButtonVisibility) << "missing visibility defaults to true";
    EXPECT_FALSE(s.CurrentConversationsInfo.Conversations.Contains("NotAThread")) << "non-document thread skipped";
    // The count is exact, so an additional report, for instance for an accepted conversion or an
    // unknown key, would fail the test as well.
    ASSERT_EQ(problems.size(), 3u) << "three odd elements reported";
    EXPECT_NE(problems[0].find("'CurrentChapterNumber' is string, expected int32"), std::string::npos) << problems[0];
}

// The checksum must flag damaged content without turning away files that carry none. The intact
// file is checked first, because a decoder that complained about everything would pass the flip
// loop too.
TEST(SaveBson, TheChecksumCatchesAnyFlippedByteAndOldFilesWithoutOneStillLoad) {
    const std::vector<uint8_t> bytes = Encode(FullRecord());
    std::vector<std::string> problems;
    Decode(bytes, &problems);
    EXPECT_TRUE(problems.empty()) << "a file as written checks out";
    // A flipped bit anywhere in the content (entry names included) is noticed, wherever it is.
    size_t unnoticed = 0, tried = 0;
    // Starts after the four bytes of BSON's length prefix and stops before the closing zero byte.
    // Writing the limit as at + 1 < size avoids subtracting from an unsigned size, which would
    // wrap around if the encoder had returned nothing.
    for (size_t at = 4; at + 1 < bytes.size(); ++at) {
        std::vector<uint8_t> flipped = bytes;
        flipped[at] ^= 0x10;
        std::string error;
        std::vector<std::string> found;
        ++tried;
        // A flip counts as noticed if the decoder either rejects the file or loads it with at
        // least one problem. Both outcomes are fine here, which is why the Decode helper, which
        // fails the test on rejection, is not used.
        if (DecodeSaveBson(flipped, &error, &found).has_value() && found.empty()) {
            ++unnoticed;
            // Does not stop the loop, so one run lists every offset that slipped through.
            ADD_FAILURE() << "a flip at byte " << at << " of " << bytes.size() << " passes";
        }
    }
    EXPECT_EQ(unnoticed, 0u) << "of " << tried << " flipped files";
    // A file from before the checksum existed: the same record without the last element.
    Writer w;
    w.String("LastPositionInFlow", "Dlg_1");
    w.Int32("HardCurrency", 7);
    // The earlier check on this list does not end the test when it fails, so leftovers are removed
    // before the list is used again.
    problems.clear();
    const EntireSaveStructureNSS old = Decode(*w.Finish(), &problems);
    EXPECT_TRUE(problems.empty()) << "no checksum is no problem";
    EXPECT_EQ(old.HardCurrency, 7);
}

// Saves in one time zone and loads in another, as for a player who travels: the instant must stay
// fixed while the displayed local time moves.
TEST(SaveBson, DatesSurviveAZoneChangeAndTheMinimumStaysTheMinimum) {
    std::vector<uint8_t> bytes;
    int64_t instant = 0;
    {
        // The inner block ends this zone's object before the Tokyo one is created. The bytes and
        // the instant are declared outside the block so that they outlive it.
        TestTimeZone zone(TestTimeZone::UsEastern);
        EntireSaveStructureNSS s;
        // 22:14 on 17 November in US Eastern winter time (UTC-5) is 03:14 UTC on the 18th, and
        // Tokyo (UTC+9) shows that as 12:14 on the 18th.
        s.CurrentConversationsInfo.CurrentStoryDate = DateTime(2016, 11, 17, 22, 14, 0);  // no kind: local
        // Taken while the Eastern zone is still in force; worked out after the switch, the same
        // clock time would give a different instant.
        instant = s.CurrentConversationsInfo.CurrentStoryDate.ToUnixMilliseconds();
        bytes = Encode(s);
    }
    TestTimeZone zone(TestTimeZone::Tokyo);
    const EntireSaveStructureNSS loaded = Decode(bytes);
    const DateTime story = loaded.CurrentConversationsInfo.CurrentStoryDate;
    EXPECT_EQ(story.ToUnixMilliseconds(), instant) << "same instant";
    EXPECT_EQ(story.Format("yyyy-MM-dd HH:mm"), "2016-11-18 12:14") << "shown in the new local time";
    EXPECT_EQ(loaded.DateChapterReachedForTimer, DateTime::MinValue())
        << "the minimum date is not shifted by the zone (east of UTC it would become 09:00)";
    // This field was never set, so it has been the minimum date since the first record. Here it
    // goes through a second encoding and decoding, which would reveal a shift that builds up with
    // each save.
    EXPECT_EQ(Decode(Encode(loaded)).DateLastSaveUploadUTC, DateTime::MinValue()) << "and stays so when saved again";
}

// Guards against stale bytes: when the encoder has seen a chat log before, its output must still
// equal, byte for byte, that for a new list with the same content. The log is changed in the ways
// that could mislead such reuse, namely growing, shrinking, and being replaced at equal length.
TEST(SaveBson, SavesAfterTheChatLogChangedEncodeAsIfFromScratch) {
    // The same content in new list objects: nothing kept from earlier encodings applies to it.
    const auto fresh = [](const EntireSaveStructureNSS& s) {
        // Copying the record copies only the shared pointers to the logs, so the loop after it
        // gives every thread of the copy a new list. The threads of s keep their own list objects,
        // which the test needs from one step to the next.
        EntireSaveStructureNSS copy = s;
        for (auto& [name, thread] : copy.CurrentConversationsInfo.Conversations)
            thread.ChatLog = std::make_shared<ChatLogList>(*thread.ChatLog);
        return Encode(copy);
    };
    EntireSaveStructureNSS s = FullRecord();
    // Shares the list with the thread inside s, so a change through log alters what Encode(s) sees
    // although s itself is never assigned to.
    SharedChatLog log = s.CurrentConversationsInfo.Conversations.Find("Lea")->ChatLog;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other and their order matters. The length of Lea's log runs 2, 3, 3,
    // 23, 23, 23, 0, 1, so twice the content changes while the length does not.
    const Step steps[] = {
        {"unchanged", [] {}},
        {"one entry added",
         [&] {
             log->push_back({"Dlg_Lea_043", MessageType::Conversant, "22:12"});
         }},
        {"nothing new again", [] {}},
        {"several added",
         [&] {
             for (int i = 0; i < 20; ++i) log->push_back({"Dlg_More_" + std::to_string(i), MessageType::Thought, ""});
         }},
        {"cleared and refilled to the same length",
         [&] {
             // The length is read before clear(), otherwise the loop would refill nothing. With 23
             // entries before and after, comparing lengths alone could not reveal that every entry
             // is new.
             const size_t n = log->size();
             log->clear();
             for (size_t i = 0; i < n; ++i)
                 log->push_back({"Dlg_Replay_" + std::to_string(i), MessageType::Player, "09:00"});
         }},
        {"an earlier entry differs", [&] { (*log)[1] = DialogueEntryLogged("Dlg_Other", MessageType::Zodirid, ""); }},
        {"cleared", [&] { log->clear(); }},
        {"one after clearing",
         [&] {
             log->push_back({"Dlg_First", MessageType::Conversant, "22:14"});
         }},
    };
    for (const Step& step : steps) {
        step.change();
        // Compares whole files, checksum included, after each step; a mismatch is recorded under
        // the step's name and the remaining steps still run.
        EXPECT_EQ(Encode(s), fresh(s)) << step.what;
    }
    // Confirms that the last file really holds only the entry added after clearing, since the loop
    // above compares two encodings and never looks at what they contain.
    EXPECT_EQ(Decode(Encode(s)).CurrentConversationsInfo.Conversations.Find("Lea")->ChatLog->size(), 1u);
}
