// The compact story form: it loads to the same database as the JSON it was built from, the game
// prefers it only when it matches that JSON, and a damaged or stale file falls back to the JSON
// with a log line (never a crash).
#include "DialogueTestSupport.h"

#include "dialogue/CompactStory.h"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace dialogue;
using dialogue::testing::LogLines;

namespace {

// Binary mode keeps the bytes as they are on disk, which matters because a compact story is tied
// to the exact bytes of its JSON. A file that cannot be opened gives an empty string rather than
// an error, so callers must check for that.
std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before the caller loads or maps it. Truncating matters as well: tests write shorter contents
// over longer ones at the same path.
void WriteText(const std::filesystem::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// A story with a bit of everything the export can hold: entities with attachments, every
// template and feature kind, conditions, instructions, jumps, hubs, containers, two languages
// and renames, plus `lines` generated lines and choices.
std::string GeneratedSource(int lines) {
    std::string s =
        "package Story default\nentity Leo \"Leo\" lines=NPC\nentity Me \"You\" lines=PC\n"
        "variables player\n    int trust = 2\n    string name = \"Alex\"\n    bool rating\n"
        "renamed Old_Main -> Main\nflow Main\n    dialogue D\n        hub Again\n"
        "        when player.rating: Leo: Thanks!\n        if player.trust > 3\n            Leo: Trusted\n"
        "        else\n            Me@Thought: Hmm.\n";
    // Each tenth step (i = 9, 19, ...) writes a choice with two answers, the others a plain line.
    // So 5 lines hold no choice, 40 hold four and 300 hold thirty. The doubled braces come out of
    // fmt as {player.name}, a variable for the story to fill in.
    for (int i = 0; i < lines; ++i) {
        if (i % 10 == 9)
            s += fmt::format("        choice\n            * Me: Sure {0}\n                do player.trust += 1\n"
                             "            * Me: No {0} | menu=\"No\"\n",
                             i);
        else
            s += fmt::format("        Leo: Line {0}, {{player.name}}? | ai=2-{1}\n", i, i % 5);
    }
    s += "        -> Again\n";
    return s;
}

// Any diagnostic fails the test, whatever its severity, but the failure is not fatal: the JSON is
// still returned and the test goes on.
std::string Compiled(const std::string& source) {
    StoryBuild b = CompileStory({{"gen.story", source}});
    for (const Diagnostic& d : b.diagnostics) ADD_FAILURE() << d.ToString();
    return b.json;
}

// A failed load is recorded with its error without ending the test. The caller owns the database;
// in a call such as WriteCompactStory(*LoadJson(text), text) the temporary lives until the whole
// expression is done.
std::unique_ptr<ArticyDatabase> LoadJson(const std::string& json) {
    LoadResult r = ArticyDatabase::LoadFromString(json, "story.json");
    EXPECT_TRUE(r) << r.error;
    return std::move(r.database);
}

// The bytes go into a heap block of exactly their size, which the database takes over. Unlike a
// std::string, the block has no terminator after its last byte, so a sanitizer can see a read even
// one byte past the end.
std::unique_ptr<ArticyDatabase> LoadCompactBytes(const std::string& bytes) {
    auto copy = std::make_unique<char[]>(bytes.size());
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    LoadResult r = ArticyDatabase::LoadFromCompact(std::move(copy), bytes.size(), "story.zsb");
    EXPECT_TRUE(r) << r.error;
    return std::move(r.database);
}

// A hand-written export with the kinds storyc does not write (jump to a pin, hub, condition
// node, instruction node, entity attachments, every template).
const char* kAllKinds = R"json({
  "Format": "zodirid-story", "Version": 1, "Start": "Flow",
  "Languages": ["en", "fr"],
  "Packages": [{"Name": "P", "Default": true}, {"Name": "Q"}],
  "Variables": [{"Namespace": "p", "Variables": [{"Name": "n", "Type": "int", "Default": -3},
                 {"Name": "s", "Type": "string", "Default": "x"}, {"Name": "b", "Type": "bool"}]}],
  "Conditions": [{"Hash": 5, "Text": "p.n > 1"}],
  "Instructions": [{"Hash": -6, "Text": "p.n += 1; SaveGame()"}],
  "Renamed": {"A": "B", "B": "Flow"},
  "Objects": [
    {"Kind": "Entity", "Template": "DefaultMainCharacterTemplate", "Id": 1, "TechnicalName": "Leo", "Package": "P",
     "DisplayName": "Leo.Name", "PreviewImage": 2, "Attachments": [2, 3]},
    {"Kind": "Asset", "Id": 2, "TechnicalName": "Pic", "Package": "P", "ExternalId": "x-2", "ShortId": 7,
     "Color": [0.5, 0.25, 1, 1], "Size": [3, 4]},
    {"Kind": "Entity", "Template": "DefaultSupportingCharacterTemplate", "Id": 3, "TechnicalName": "Nora", "Package": "Q"},
    {"Kind": "FlowFragment", "Id": 10, "TechnicalName": "Flow", "Package": "P", "DisplayName": "Flow.Name",
     "InputPins": [{"Id": 11, "Connections": [{"Target": 20, "Pin": 21}]}], "OutputPins": [{"Id": 12}]},
    {"Kind": "DialogueFragment", "Template": "Template_Thought", "Id": 20, "TechnicalName": "T", "Package": "P",
     "Speaker": 1, "Text": "T.Text", "StageDirections": "T.Stage", "Position": [1.5, -2], "ZIndex": 3,
     "Features": {"No_Delay": {"No_Delay": true}, "Conversant": {"Different_Conversant": 3}, "Skip": {"Jump_To_If_Already_Seen": 40}},
     "InputPins": [{"Id": 21, "Condition": 5}], "OutputPins": [{"Id": 22, "Instruction": -6, "Connections": [{"Target": 30}]}]},
    {"Kind": "Hub", "Id": 30, "TechnicalName": "H", "Package": "P", "DisplayName": "H.Name",
     "InputPins": [{"Id": 31}], "OutputPins": [{"Id": 32, "Connections": [{"Target": 40, "Pin": 41}, {"Target": 50, "Pin": 51}]}]},
    {"Kind": "Condition", "Id": 40, "TechnicalName": "C", "Package": "P", "Expression": 5,
     "InputPins": [{"Id": 41}], "OutputPins": [{"Id": 42, "Connections": [{"Target": 50, "Pin": 51}]}, {"Id": 43}]},
    {"Kind": "Instruction", "Id": 50, "TechnicalName": "I", "Package": "P", "Expression": -6,
     "InputPins": [{"Id": 51}], "OutputPins": [{"Id": 52, "Connections": [{"Target": 60, "Pin": 61}]}]},
    {"Kind": "Jump", "Id": 60, "TechnicalName": "J", "Package": "P", "Target": 10, "TargetPin": 12,
     "InputPins": [{"Id": 61}]},
    {"Kind": "DialogueFragment", "Template": "Template_PC", "Id": 70, "TechnicalName": "PC", "Package": "Q",
     "Text": "PC.Text", "MenuText": "PC.Menu",
     "Features": {"Choices": {"Choice_Locked": true, "Choice_Price": "Price{p.n}"}, "Date": {"Date_From_Last_Message": "d1"}},
     "InputPins": [{"Id": 71}], "OutputPins": [{"Id": 72}]},
    {"Kind": "DialogueFragment", "Template": "Template_Zodirid", "Id": 80, "TechnicalName": "Z", "Package": "Q",
     "Features": {"Tuto": {"Tuto_Step": "s1"}, "Chapter_Reached": {"Number_Chapter_Reached": 2.5}},
     "InputPins": [{"Id": 81}], "OutputPins": [{"Id": 82}]},
    {"Kind": "DialogueFragment", "Template": "Template_Interlude", "Id": 90, "TechnicalName": "In", "Package": "Q",
     "InputPins": [{"Id": 91}], "OutputPins": [{"Id": 92}]},
    {"Kind": "DialogueFragment", "Template": "Template_Player_Action", "Id": 100, "TechnicalName": "PA", "Package": "Q",
     "Features": {"Skip": {"Jump_To_If_Already_Seen": 0}}, "InputPins": [{"Id": 101}], "OutputPins": [{"Id": 102}]},
    {"Kind": "Dialogue", "Id": 110, "TechnicalName": "D", "Package": "Q", "Text": "D.Text",
     "InputPins": [{"Id": 111}], "OutputPins": [{"Id": 112}]}
  ],
  "Localization": {"en": {"Leo.Name": "Leo", "T.Text": "Hmm {p.s}", "PC.Text": "Yes", "Flow.Name": "Flow"},
                   "fr": {"Leo.Name": "Léo", "T.Text": "Hum {p.s}"}}
})json";

}  // namespace

// Loads each story three ways (JSON, compact bytes in memory, compact file mapped) and compares
// full text descriptions of the databases, then checks single values through the API on the
// hand-written export.
TEST(CompactStory, LoadsToTheSameDatabaseAsItsJson) {
    std::vector<std::pair<std::string, std::string>> stories = {
        {"every kind", kAllKinds},
        {"generated", Compiled(GeneratedSource(300))},
    };
    for (const char* fixture : {"dialogue/flow.json", "app/scenario.json", "app/starter/story.json"})
        stories.emplace_back(fixture, ReadText(std::filesystem::path(ZODIRID_TEST_BINARY_DIR) / fixture));
    const std::filesystem::path mapped = std::filesystem::path(ZODIRID_TEST_BINARY_DIR) / "dialogue" / "same.zsb";
    for (const auto& [name, json] : stories) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(json.empty());
        auto fromJson = LoadJson(json);
        ASSERT_TRUE(fromJson);
        // The writer takes the database for the content and the JSON text to record what the file
        // was built from; the two are separate inputs, which the next test makes use of.
        const std::string compact = WriteCompactStory(*fromJson, json);
        auto fromCompact = LoadCompactBytes(compact);
        ASSERT_TRUE(fromCompact);
        const std::string a = DescribeDatabase(*fromJson), b = DescribeDatabase(*fromCompact);
        // Two empty or nearly empty descriptions would also be equal, so the comparison below only
        // means something once the description has some length.
        EXPECT_GT(a.size(), 200u);
        EXPECT_EQ(a, b);
        EXPECT_EQ(WriteCompactStory(*fromCompact, json), compact) << "writing the compact load gives the same bytes";
        // The game's way: the file mapped, its strings read in place for as long as the database lives.
        WriteText(mapped, compact);
        LoadResult fromFile = ArticyDatabase::LoadFromCompactFile(mapped);
        ASSERT_TRUE(fromFile) << fromFile.error;
        // The whole file counts as mapped, while a database loaded from JSON maps nothing.
        EXPECT_EQ(fromFile.database->MappedBytes(), compact.size());
        EXPECT_EQ(fromJson->MappedBytes(), 0u);
        EXPECT_EQ(DescribeDatabase(*fromFile.database), a);
    }
    // Each mapped database ended with its loop iteration, so nothing holds the file any more; some
    // platforms refuse to delete or rewrite a file that is still mapped.
    std::filesystem::remove(mapped);
    // What the description covers is what the game reads: a few spot checks through the API.
    auto db = LoadCompactBytes(WriteCompactStory(*LoadJson(kAllKinds), kAllKinds));
    ASSERT_TRUE(db);
    // PC, Z and Nora are in package Q, which is not marked Default as P is, so it is loaded by
    // name before they are looked up.
    db->LoadPackage("Q");
    auto* pc = db->GetObject<Template_PC>("PC");
    ASSERT_NE(pc, nullptr);
    // The price text holds a variable: "Price{p.n}" with p.n at its default of -3 reads "Price-3".
    EXPECT_EQ(pc->Template().Feature_Choices().Choice_Price(), "Price-3");
    EXPECT_TRUE(pc->Template().Feature_Choices().Choice_Locked());
    EXPECT_EQ(pc->MenuText(), "PC.Menu") << "a key without text shows the key";
    auto* t = db->GetObject<Template_Thought>("T");
    // The feature stores only the id 3; reading it must give the very object that a search by name
    // finds.
    EXPECT_EQ(t->Template().Feature_Conversant().Different_Conversant(), db->FindObject("Nora"));
    EXPECT_EQ(t->Text(), "Hmm x");
    EXPECT_EQ(db->GetObject<Template_Zodirid>("Z")->Template().Feature_Chapter_Reached().Number_Chapter_Reached(), 2.5f);
    // Renames are followed to their end: A leads to B, and B leads to Flow.
    EXPECT_EQ(db->CurrentName("A"), "Flow");
    EXPECT_EQ(db->GetGlobalVariables().GetInt("p.n"), -3);
    ArticyScriptFragments& scripts = db->GetScriptFragments();
    // Condition 5 is "p.n > 1", false for -3. False is the telling answer here, since a condition
    // that does not compile answers true.
    EXPECT_FALSE(scripts.CallCondition(db->GetGlobalVariables(), 5, nullptr)) << "compiled on its first call";
    scripts.CallInstruction(db->GetGlobalVariables(), -6, nullptr);
    scripts.CallInstruction(db->GetGlobalVariables(), -6, nullptr);
    // Instruction -6 adds 1 on each call, so two calls take p.n from -3 to -1.
    EXPECT_EQ(db->GetGlobalVariables().GetInt("p.n"), -1);
    ASSERT_TRUE(db->GetLocalization().SetLanguage("fr"));
    // The same object, fetched before the switch, now gives the French text: it is looked up when
    // asked for, not fixed at load.
    EXPECT_EQ(t->Text(), "Hum x");
}

TEST(CompactStory, TheGamePrefersItOnlyWhenItMatchesTheJson) {
    const std::filesystem::path dir = std::filesystem::path(ZODIRID_TEST_BINARY_DIR) / "dialogue" / "compact_prefer";
    // Clears what an interrupted earlier run may have left, since a stale story.zsb would change
    // which form gets loaded.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path json = dir / "story.json";
    // The two stories differ in their number of objects, so the count after a load tells which of
    // them was read.
    const std::string small = Compiled(GeneratedSource(5));
    const std::string large = Compiled(GeneratedSource(40));
    WriteText(json, large);
    // A compact file that claims to be built from this JSON but holds the small story shows
    // which form was read.
    WriteText(CompactStoryPath(json), WriteCompactStory(*LoadJson(small), large));
    EXPECT_EQ(CompactStoryPath(json), dir / "story.zsb");
    {
        LogLines log;
        LoadResult r = ArticyDatabase::LoadFromFile(json);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.database->Objects().size(), LoadJson(small)->Objects().size()) << "the compact form was read";
        EXPECT_EQ(log.Count(LogLevel::Warning, "compact"), 0);
    }
    // Built from this JSON as storyc does (recording its time), then changed in place to a text
    // of the same size: the time differs, so the JSON is hashed and found changed.
    WriteText(CompactStoryPath(json), WriteCompactStory(*LoadJson(large), large, FileModifiedTicks(json)));
    // The control case: with the JSON untouched since the compact form was built, the pair loads
    // and the story's main flow is there.
    EXPECT_NE(ArticyDatabase::LoadFromFile(json).database->FindObject("Main"), nullptr);
    std::string edited = large;
    // Without this check a missing text would make the replace below throw instead of failing with
    // a clear message.
    ASSERT_NE(edited.find("Line 1,"), std::string::npos);
    edited.replace(edited.find("Line 1,"), 7, "Line 7,");  // same size, other bytes
    WriteText(json, edited);
    {
        LogLines log;
        LoadResult r = ArticyDatabase::LoadFromFile(json);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(log.Count(LogLevel::Warning, "not built from story.json"), 1) << "a same-size edit is caught";
    }
    // A trailing space is still valid JSON with the same objects, but the text is one byte longer
    // than the one the compact form was built from.
    WriteText(json, large + " ");  // the JSON changed after the compact form was built
    {
        LogLines log;
        LoadResult r = ArticyDatabase::LoadFromFile(json);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.database->Objects().size(), LoadJson(large)->Objects().size()) << "the JSON was read";
        // Both files hold the large story here, so the object count is the same for either; the
        // warnings are what show that the compact form was passed over.
        EXPECT_EQ(log.Count(LogLevel::Warning, "Not using the compact story"), 1);
        EXPECT_EQ(log.Count(LogLevel::Warning, "not built from story.json"), 1);
    }
    std::filesystem::remove_all(dir);
}

TEST(CompactStory, ADamagedFileIsRefusedAndTheJsonLoadsInstead) {
    const std::filesystem::path dir = std::filesystem::path(ZODIRID_TEST_BINARY_DIR) / "dialogue" / "compact_damage";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path json = dir / "story.json";
    const std::string text = kAllKinds;
    WriteText(json, text);
    const std::string good = WriteCompactStory(*LoadJson(text), text);
    // A payload changed with its checksum made to fit again: only the reader's own checks stand
    // between it and the database.
    const auto resealed = [](std::string bytes) {
        // The size and the hash cover only what follows the header, so the input must be at least
        // as long as the header or this subtraction wraps around.
        const std::uint64_t size = bytes.size() - kCompactHeaderSize;
        const std::uint64_t hash = ContentHash(std::string_view(bytes).substr(kCompactHeaderSize));
        // Offsets 32 and 40 are the header's places for the payload size and the payload hash,
        // eight bytes each. They must follow any change of the header's layout, or the resealed
        // files would be refused for the wrong reason.
        std::memcpy(bytes.data() + 32, &size, 8);
        std::memcpy(bytes.data() + 40, &hash, 8);
        return bytes;
    };
    const auto versioned = [&](std::uint32_t version) {
        // The version is the four bytes after the magic. It lies outside the hashed payload, so
        // the copy needs no resealing.
        std::string bytes = good;
        std::memcpy(bytes.data() + 4, &version, 4);
        return bytes;
    };
    // The message is a part of the warning that must appear exactly once, so a file refused for
    // some other reason fails its case.
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // The cases go from the header inward. Cutting 7 bytes alone leaves a size and checksum that
    // no longer fit; cutting and resealing makes both fit, so only the reader running out of data
    // can notice.
    std::vector<Case> cases = {
        {"empty", "", "not a compact story"},
        {"wrong magic", "ZDSX" + good.substr(4), "not a compact story"},
        {"newer version", versioned(kCompactVersion + 1), fmt::format("version {}", kCompactVersion + 1)},
        {"older version", versioned(kCompactVersion - 1), fmt::format("version {}", kCompactVersion - 1)},
        {"a flipped byte", good.substr(0, good.size() / 2) + char(good[good.size() / 2] ^ 0x40) + good.substr(good.size() / 2 + 1),
         "damaged (its checksum"},
        {"truncated", good.substr(0, good.size() - 7), "damaged"},
        {"truncated and resealed", resealed(good.substr(0, good.size() - 7)), "ends early"},
        {"trailing bytes resealed", resealed(good + "xyz"), "after the story"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(CompactStoryPath(json), c.bytes);
        // A fresh log for each case, so that the counts below do not include warnings from the
        // cases before.
        LogLines log;
        LoadResult r = ArticyDatabase::LoadFromFile(json);
        ASSERT_TRUE(r) << r.error;
        EXPECT_NE(r.database->FindObject("PA"), nullptr) << "the JSON was loaded";
        EXPECT_EQ(log.Count(LogLevel::Warning, c.message), 1) << (log.lines.empty() ? "" : log.lines.back().second);
        EXPECT_EQ(log.Count(LogLevel::Warning, "loading " + json.string() + " instead"), 1);
    }
    // A script broken past the checksum compiles on its first call: an error, and it acts as missing.
    {
        std::string bytes = good;
        const std::size_t at = bytes.find("p.n > 1");
        ASSERT_NE(at, std::string::npos);
        // The replacement has the same seven characters in length, so the stored lengths and
        // positions around it still hold and only the script itself is broken.
        bytes.replace(at, 7, "p.n >)1");
        auto db = LoadCompactBytes(resealed(bytes));
        ASSERT_TRUE(db);
        LogLines log;
        // The intact condition is false at p.n = -3, so true can only come from the failed
        // compile: a missing condition lets the flow through.
        EXPECT_TRUE(db->GetScriptFragments().CallCondition(db->GetGlobalVariables(), 5, nullptr));
        EXPECT_EQ(log.Count(LogLevel::Error, "Condition 5 does not compile"), 1);
    }
    // Every single-byte change of the payload, resealed: a clear error or a sound database, never
    // a crash (the sanitizers watch this loop).
    int refused = 0;
    LogLines quiet;
    // Starts after the header, whose size and hash are written anew by the resealing.
    for (std::size_t at = kCompactHeaderSize; at < good.size(); ++at) {
        std::string bytes = good;
        // XOR with a value other than zero changes every byte it meets: 0x00 becomes 0xA5 and 0x01
        // becomes 0xA4, so small counts and lengths turn into large ones.
        bytes[at] = static_cast<char>(bytes[at] ^ 0xA5);
        bytes = resealed(bytes);
        auto copy = std::make_unique<char[]>(bytes.size());
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        // Called directly rather than through LoadCompactBytes, which would count each refusal as
        // a test failure. Either result is fine here, since a changed letter inside a text still
        // leaves a sound story.
        LoadResult r = ArticyDatabase::LoadFromCompact(std::move(copy), bytes.size(), "story.zsb");
        if (!r) {
            ++refused;
            // rfind from position 0 returns 0 only when the error begins with the file's name.
            EXPECT_EQ(r.error.rfind("story.zsb: ", 0), 0u) << r.error;
        }
    }
    // Guards the loop itself: if no change were ever refused, the reader's own checks would not
    // have been put to work.
    EXPECT_GT(refused, 0);
    std::filesystem::remove_all(dir);
}
