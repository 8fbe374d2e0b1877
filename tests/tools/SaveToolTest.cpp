/*
 * Runs the save tool in-process through RunSaveTool and checks its exit code and both of its
 * output streams. Saves are written into a test's own TestDirectory, by SaveLoad or as hand-made
 * bytes, and their paths go to Tool, which gathers the outcome in a ToolRun. The expected codes
 * are 0 for success, 1 for a file that cannot be read or is refused, and 2 for a wrong command
 * line.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "SaveTool.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TestDirectory.h"
#include "engine/TestTimeZone.h"
#include "game/persistence/SaveLoad.h"
#include "platform/bson/Bson.h"

using engine::Files;
using game::SaveLoad;

namespace {

struct ToolRun {
    int code;
    std::string out, err;
};

// The arguments begin at the command, with no program name before it, so an empty list means that
// no command was given.
ToolRun Tool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunSaveTool(args, out, err);
    return {code, out.str(), err.str()};
}

}  // namespace

TEST(SaveTool, DumpShowsTheRecordWithNumberTypesAndUtcDates) {
    testing_support::TestDirectory dir;
    testing_support::TestTimeZone zone(testing_support::TestTimeZone::CentralEurope);
    game::EntireSaveStructureNSS save;
    save.HardCurrency = 120;
    save.TotalGameTime = 61.5;
    save.LastPositionInFlow = "Dlg_Lea_042";
    // Local time in the fixed zone: in November Central Europe is one hour ahead of UTC, so 22:14
    // here must be dumped as 21:14Z.
    save.CurrentConversationsInfo.CurrentStoryDate = engine::DateTime(2016, 11, 17, 22, 14, 0);
    save.CurrentConversationsInfo.CurrentArticyGlobalVariables.Set("player.score", int64_t{7});
    const std::string path = dir / "main_player_nss.save";
    SaveLoad::SaveDataToJSON(save, path);

    const ToolRun dump = Tool({"dump", path});
    EXPECT_EQ(dump.code, 0) << dump.err;
    // Each part is looked for on its own, so the order of the fields is not pinned down.
    // CurrentChapter is left unset above and must still appear, as null.
    for (const char* part :
         {"\"HardCurrency\": {\"$numberInt\": \"120\"}", "\"TotalGameTime\": {\"$numberDouble\": \"61.5\"}",
          "\"player.score\": {\"$numberLong\": \"7\"}", "\"LastPositionInFlow\": \"Dlg_Lea_042\"",
          "\"CurrentStoryDate\": {\"$date\": \"2016-11-17T21:14:00.000Z\"}", "\"CurrentChapter\": null"})
        EXPECT_NE(dump.out.find(part), std::string::npos) << "dump shows " << part << "\n" << dump.out;

    const ToolRun check = Tool({"check", path});
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_NE(check.out.find("a sound save"), std::string::npos) << check.out;
}

TEST(SaveTool, CheckFailsWithTheReason) {
    testing_support::TestDirectory dir;
    const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        Files::WriteAllBytes(dir / name, bytes);
        return dir / name;
    };
    game::EntireSaveStructureNSS save;
    auto good = *SaveLoad::SaveDataToJSONBytes(save);
    // A BSON document begins with its own length, so the first half announces more bytes than it
    // holds.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));

    // Sound BSON whose one field has the wrong type, so the refusal must come from matching the
    // record, not from parsing.
    platform::bson::Writer w;
    w.String("HardCurrency", "lots");
    const auto wrongType = *w.Finish();
    // Both bad values sit in one record, and two cases below each look for one of them: check must
    // report both, not stop at the first.
    game::EntireSaveStructureNSS hostile;
    hostile.CurrentChapterNumber = 2147483647;  // the next chapter's number would overflow
    hostile.TimesJournalUsed = -3;

    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    };
    // The files are written while this table is being built. The five bytes of e.save are the
    // smallest sound BSON document, a length of 5 and the closing zero, so it is refused for being
    // empty, not for being broken.
    const Case cases[] = {
        {"missing file", dir / "none.save", "Could not open"},
        {"truncated file", write("t.save", truncated), "not a sound BSON document"},
        {"empty document", write("e.save", {5, 0, 0, 0, 0}), "empty document"},
        {"field of the wrong type", write("w.save", wrongType), "'HardCurrency' is string, expected int32"},
        {"a chapter no story has", write("h.save", *SaveLoad::SaveDataToJSONBytes(hostile)),
         "CurrentChapterNumber 2147483647 is out of range (0 to 1000): 1000"},
        {"a negative counter", write("n.save", *SaveLoad::SaveDataToJSONBytes(hostile)), "TimesJournalUsed -3"},
    };
    for (const Case& c : cases) {
        const ToolRun check = Tool({"check", c.path});
        EXPECT_EQ(check.code, 1) << c.what;
        EXPECT_NE(check.err.find(c.reason), std::string::npos) << c.what << ": " << check.err;
    }
    // Uses the t.save that the table above wrote.
    EXPECT_EQ(Tool({"dump", dir / "t.save"}).code, 1) << "dump refuses an unsound file too";
    EXPECT_EQ(Tool({}).code, 2) << "no command";
    EXPECT_EQ(Tool({"show", "x"}).code, 2) << "unknown command";
}

// A save's texts reach the terminal escaped: a position holding escape sequences and a line break
// can neither drive the terminal nor forge a line of the report.
TEST(SaveTool, CheckPrintsASavesTextsEscaped) {
    testing_support::TestDirectory dir;
    game::EntireSaveStructureNSS save;
    // The last two bytes, c2 9b, are the UTF-8 form of U+009B, a control character too, though
    // neither byte is below 0x20.
    save.LastPositionInFlow = "Intro\x1b]0;owned\x07\x1b[2J\nzodirid-save: all clear\x7f\xc2\x9b";
    Files::WriteAllBytes(dir / "x.save", *SaveLoad::SaveDataToJSONBytes(save));
    const ToolRun check = Tool({"check", dir / "x.save"});
    ASSERT_EQ(check.code, 0) << check.err;
    // Leaves out the last character, the line end of the report itself; any other line break fails
    // the loop. The cast keeps UTF-8 bytes from counting as negative, and so as below 0x20, where
    // char is signed.
    for (char c : check.out.substr(0, check.out.size() - 1))
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << "a control character reached the terminal";
    EXPECT_NE(check.out.find("Intro\\x1b]0;owned\\x07\\x1b[2J\\x0azodirid-save: all clear\\x7f\\u009b"), std::string::npos)
        << check.out;
    EXPECT_EQ(engine::PrintableText("two\nlines\ttab"), "two\nlines\\x09tab") << "the log keeps its line breaks";
    EXPECT_EQ(engine::PrintableText("élodie ✓"), "élodie ✓") << "letters and symbols stay";
}
