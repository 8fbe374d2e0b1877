// The story compiler: errors come as file:line: message, check's warnings, ids and keys, and
// translations reaching the runtime.
#include "DialogueTestSupport.h"

#include "dialogue/CompactStory.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

using namespace dialogue;
using namespace dialogue::testing;

namespace {

// Compiles small stories held in strings and checks the diagnostics, the exported JSON and the
// database loaded from it. Most stories begin with this five-line header, which gives them a
// package, two speakers and the int p.n; the line numbers in the expected messages rely on its
// length, so a line added here shifts them. Source goes through CompileStory to diagnostics and an
// export, and the export through LoadFromString to the objects and texts the game would read.
// Later tests pin the export's bytes and compare the ways of producing it.
const std::string kHeader =
    "package P\nentity Leo \"Leo\" lines=NPC\nentity Me \"You\" lines=PC\nvariables p\n    int n\n";

TEST(StorySource, ErrorsNameFileAndLine) {
    struct Case {
        std::string body;  // after the 5 header lines, so its first line is line 6
        std::string expected;
    };
    // For a script error the line is the file's, while the column in brackets counts inside the
    // quoted script. A suggestion is expected only where a known name is close: SaveGam gets one,
    // Explode does not. A duplicate is reported at the second use and names the first. The byte
    // \xe9 announces a longer UTF-8 sequence, but the line ends right after it.
    const Case cases[] = {
        {"flow F\n    Leoo: hi\n", "s.story:7: unknown speaker 'Leoo' (did you mean 'Leo'?)"},
        {"flow F\n    -> Nowhere\n", "s.story:7: jump to nothing: no object is named 'Nowhere'"},
        {"flow F\n    Me: hi | ai=2\n", "s.story:7: Template_PC has no feature AI"},
        {"flow F\n    Leo: hi | wobble=3\n", "s.story:7: unknown attribute 'wobble'"},
        {"flow F\n    if p.m > 1\n        Leo: hi\n",
         "s.story:7: unknown variable 'p.m' (column 1 of \"p.m > 1\") (did you mean 'p.n'?)"},
        {"flow F\n    do SaveGam()\n", "s.story:7: unknown method 'SaveGam' (column 1 of \"SaveGam()\") (did you mean 'SaveGame'?)"},
        {"flow F\n    do Explode()\n", "s.story:7: unknown method 'Explode' (column 1 of \"Explode()\")"},
        {"flow F\n    Leo: a | id=X\n    Leo: b | id=X\n", "s.story:8: 'X' is already defined at s.story:7"},
        {"flow F\n    choice\n        Me: no star\n", "s.story:8: an option starts with '*'"},
        {"flow F\n    else\n", "s.story:7: 'else' without 'if'"},
        {"flow F\n    Leo: hi\n  Leo: odd\n", "s.story:8: inconsistent indentation"},
        // Tabs count as four columns: a line that mixes them with spaces is named where it stands.
        {"flow F\n    Leo: hi\n    \tLeo: tab after spaces\n    Leo: ok\n", "s.story:8: unexpected indented line"},
        {"flow F\n    Leo: hi\n  \tLeo: spaces then a tab\n    Leo: ok\n", "s.story:8: unexpected indented line"},
        {"flow F\n\tLeo: hi\n\t  Leo: tab then spaces\n", "s.story:8: unexpected indented line"},
        {"flow F\n    whatever this is\n", "s.story:7: unknown statement 'whatever this is'"},
        {"flow F\n    Leo: hi | seen=maybe\n", "s.story:7: seen is true or false"},
        {"flow F\n    Leo: hi | skip=Ghost\n", "s.story:7: skip: no object is named 'Ghost'"},
        {"flow Fa\n    Leo: hi\n    -> Fb\n", "s.story:8: jump to nothing: no object is named 'Fb' (did you mean 'Fa'?)"},
        {"flow F\n    Me: hi | conversant=F\n", "s.story:7: conversant: 'F' is not an entity"},
        {"flow F\n    Leo: caf\xe9\n", "s.story:7: the line is not valid UTF-8"},
        {"bogus\n", "s.story:6: expected package, language, start, entity, variables, flow or dialogue, not 'bogus'"},
    };
    for (const Case& c : cases) {
        StoryBuild b = CompileStory({{"s.story", kHeader + c.body}});
        EXPECT_FALSE(b.ok) << c.body;
        bool found = false;
        // The full text has to match, including file, line and suggestion, but the message may
        // stand anywhere in the list, since one fault can bring others with it.
        for (const Diagnostic& d : b.diagnostics) found = found || d.ToString() == c.expected;
        EXPECT_TRUE(found) << c.body << "gave: " << (b.diagnostics.empty() ? "nothing" : b.diagnostics[0].ToString());
    }
    // A name given twice is one error, not one more for each key of the line.
    StoryBuild twice = CompileStory({{"s.story", kHeader + "flow F\n    Leo: a | id=X\n    Leo: b | id=X\n"}});
    EXPECT_EQ(twice.diagnostics.size(), 1u);
    // Compiled without the header, as the missing package line is the fault being tested.
    StoryBuild b = CompileStory({{"s.story", "entity Leo \"Leo\"\n"}});
    ASSERT_FALSE(b.diagnostics.empty());
    EXPECT_EQ(b.diagnostics[0].ToString(), "s.story:1: a story file starts with 'package NAME'");
}

TEST(StorySource, CheckWarnsAboutUnreachableLinesAndTranslations) {
    // ui.loc holds interface keys no story line uses: English defines them, French must translate them.
    StoryBuild b = CompileStory({{"s.story", kHeader + "flow F\n    Leo: a\n    -> F\n    Leo: lost\n"},
                                 {"ui.loc", "language en\nUiHello = Hello\nUiBye = Bye\n"},
                                 {"fr.loc", "language fr\nF_001.Text = un\nGhost.Text = boo\nUiHello = Salut\n"}},
                                true);
    ASSERT_TRUE(b.ok);
    std::vector<std::string> warnings;
    for (const Diagnostic& d : b.diagnostics) {
        if (d.warning) warnings.push_back(d.ToString());
    }
    // The order is part of the expectation: files as they were passed in, and rising lines within
    // each. A key without a translation is reported where its source text stands, an unknown key
    // where the translation stands.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "s.story:2: warning: missing 'fr' translation of 'Leo.DisplayName'",
                            "s.story:3: warning: missing 'fr' translation of 'Me.DisplayName'",
                            "s.story:9: warning: unreachable fragment 'F_002': the flow never gets there",
                            "s.story:9: warning: missing 'fr' translation of 'F_002.Text'",
                            "ui.loc:3: warning: missing 'fr' translation of 'UiBye'",
                            "fr.loc:3: warning: translation of unknown key 'Ghost.Text'",
                        }));
}

// The writer's validator: each case is a story body (its first line is line 6) and a warning that
// `check` must give for it; a sound body gives none of these.
TEST(StorySource, CheckFindsWhatTheGameWouldStumbleOn) {
    struct Case {
        std::string body;
        std::string expected;
    };
    // The island row shows that being jumped to is not enough: hub H and its line lead to each
    // other, but the end before them cuts them off from the start. In the loop row, hub L jumps to
    // itself with no line between, so the flow could run round without showing anything.
    const Case cases[] = {
        {"flow F\n    Leo: a\n    end\n    hub H\n    Leo: island\n    -> H\n",
         "s.story:10: warning: unreachable fragment 'F_002': the flow never gets there"},
        {"flow F\n    Leo: a\n    hub L\n    -> L\n", "s.story:8: warning: the flow can loop through 'L' without a line"},
        {"flow F\n    Leo: a | ai=abc\n", "s.story:7: warning: ai=abc: takes seconds like 2 or 2-3"},
        {"flow F\n    Leo: a | date=x5\n", "s.story:7: warning: date=x5: takes d, h, m and s each with a number"},
        {"flow F\n    Leo: a | date=h25\n", "s.story:7: warning: date=h25: takes d, h, m and s each with a number"},
        {"flow F\n    Leo: a | date=d1d2\n", "s.story:7: warning: date=d1d2: takes d, h, m and s each with a number"},
        {"flow F\n    Leo: Hi {p.nope}\n", "s.story:7: warning: '{p.nope}' in 'F_001.Text' (en) names no variable"},
        {"flow F\n    do p.n = 2\n    Leo: a\n", "s.story:5: warning: variable 'p.n' is written (s.story:7) but never read"},
        {"flow F\n    if p.n > 1\n        Leo: a\n",
         "s.story:5: warning: variable 'p.n' is read (s.story:7) but never written: it always holds its default"},
        // A chapter no jump leads into (the jump at the end of the chapter before was removed).
        {"flow F\n    Leo: a\nflow G\n    Leo: b | id=G_Open\n",
         "s.story:8: warning: 'G' is never reached from the start ('F'): no jump leads into it"},
        // Names the game looks up: a typo would make a premium reply free, show a tag as text, or do nothing.
        {"flow F\n    Me: a | price=NoSuchPrice\n",
         "s.story:7: warning: price=NoSuchPrice: no price 'NoSuchPrice' in the game's table: the game makes it 0"},
        {"flow F\n    Me: a | price=PremiumChap12Pric\n",
         "s.story:7: warning: price=PremiumChap12Pric: no price 'PremiumChap12Pric' in the game's table: the game makes "
         "it 0 (did you mean 'PremiumChap12Price'?)"},
        {"flow F\n    Leo: <price-tag>Nope</price-tag> kisses\n",
         "s.story:7: warning: <price-tag>Nope</price-tag> in 'F_001.Text' (en): no price 'Nope'"},
        {"flow F\n    Leo: Hi <Playr>\n",
         "s.story:7: warning: '<Playr>' in 'F_001.Text' (en) shows as it stands (did you mean '<Player>'?)"},
        {"flow F\n    Leo: <sprite name=emoji/wavee>\n",
         "s.story:7: warning: no sprite 'emoji/wavee' in 'F_001.Text' (en) (did you mean 'emoji/wave'?)"},
        {"flow F\n    Leo: <b>loud\n", "s.story:7: warning: <b> without its </b> in 'F_001.Text' (en)"},
        {"flow F\n    Leo: Hi {p.n\n", "s.story:7: warning: '{' without its '}' in 'F_001.Text' (en)"},
        {"flow F\n    Leo:\n", "s.story:7: warning: the line 'F_001' has no text"},
        {"flow F\n    Leo: a | ai=1 ai=2\n", "s.story:7: warning: attribute 'ai' is given twice: the last one counts"},
        {"flow F\n    do SetProfilePicture(\"Mya\", \"maya_lake\")\n    Leo: a\n",
         "s.story:7: warning: SetProfilePicture(...): no conversant 'Mya' (did you mean 'Maya'?)"},
        {"flow F\n    do SetProfilePicture(\"Maya\", \"maya_lak\")\n    Leo: a\n",
         "s.story:7: warning: SetProfilePicture(...): Maya has no profile picture 'maya_lak' (did you mean 'maya_lake'?)"},
        {"flow F\n    do AddToHardCurrency(\"NoSuchGift\", \"x\")\n    Leo: a\n",
         "s.story:7: warning: AddToHardCurrency(...): no price 'NoSuchGift' in the game's table: the game makes it 0"},
        {"flow F\n    do UnlockAchievement(\"no_such\")\n    Leo: a\n",
         "s.story:7: warning: UnlockAchievement(...): no achievement 'no_such' in the game's list"},
    };
    // The rules carry what the compiler cannot learn from the story: the names the game knows. The
    // table above depends on these entries, both for what counts as unknown and for the
    // suggestions, such as PremiumChap12Price for PremiumChap12Pric. Changing an entry means
    // changing the rows that name it.
    StoryRules strict;
    strict.variableUses = true;
    strict.prices = {"PremiumChap12Price"};
    strict.achievements = {"name"};
    strict.sprites = {"emoji/wave", "gold_kisses"};
    strict.profilePictures = {{"Maya", {"maya_lake"}}};
    strict.playerTag = "<Player>";
    for (const Case& c : cases) {
        StoryBuild b = CompileStory({{"s.story", kHeader + c.body}}, true, strict);
        // The findings are warnings, so each of these stories still has to compile.
        ASSERT_TRUE(b.ok) << c.body;
        bool found = false;
        std::string all;
        for (const Diagnostic& d : b.diagnostics) {
            // With position 0, rfind compares only the start of the text, so a warning may go on
            // after the expected part.
            found = found || d.ToString().rfind(c.expected, 0) == 0;
            all += d.ToString() + "\n";
        }
        EXPECT_TRUE(found) << c.body << "gave:\n" << all;
    }
    // The near misses that must pass. The loop through L is allowed because it shows a line on
    // each round, {not a token} and <server> are left alone although nothing declares them, ai
    // takes a range, a whole number or a fraction, and date may leave out some of its units.
    const std::string sound =
        "flow F\n    Leo: Hi {p.n}, <b>{not a token}</b> <Player> <sprite name=gold_kisses> | ai=2-3 date=d1h8m30\n"
        "    hub L\n    Leo: again <price-tag>PremiumChap12Price</price-tag> <server> | ai=1.5\n"
        "    -> L\n";
    // The added statement writes p.n and the text reads it through {p.n}, so neither warning about
    // its use is due. It stands after the jump, where the flow does not arrive, and still no
    // warning is expected for it.
    StoryBuild b = CompileStory({{"s.story", kHeader + sound + "    do p.n += 1\n"}}, true, strict);
    ASSERT_TRUE(b.ok);
    // No translation file is given and only messages about translations are tolerated; anything
    // else fails with its text.
    for (const Diagnostic& d : b.diagnostics) EXPECT_TRUE(d.ToString().find("translation") != std::string::npos) << d.ToString();
}

// One run reports the syntax, name and script errors of every line, not only the first kind.
TEST(StorySource, OneRunReportsEveryKindOfError) {
    StoryBuild b = CompileStory({{"s.story", kHeader + "flow F\n    Leo: a | ai\n    Nobody: b\n    do p.n += \"x\"\n    choice\n"}});
    ASSERT_FALSE(b.ok);
    std::string all;
    for (const Diagnostic& d : b.diagnostics) all += d.ToString() + "\n";
    EXPECT_NE(all.find("s.story:8: unknown speaker 'Nobody'"), std::string::npos) << all;
    EXPECT_NE(all.find("s.story:9:"), std::string::npos) << "the script error too:\n" << all;
    EXPECT_GE(b.diagnostics.size(), 3u) << all;
}

// Updates that keep old saves working: renamed names are followed by the runtime, and comparing with
// the previous export lists what saves may still name but the new version lost.
TEST(StorySource, RenamesReachTheRuntimeAndUpdatesListWhatSavesLose) {
    // The old version has q.gone, Hello and Bye. The new one drops the variable and Bye and calls
    // Hello by the name Hi. Greeting is in neither story: it stands for a name from a still older
    // save, which reaches Hi in two steps, through Hello.
    const std::string before = kHeader + "variables q\n    bool gone\nflow F\n    Leo: a | id=Hello\n    Leo: b | id=Bye\n";
    const std::string after = kHeader + "renamed Hello -> Hi\nrenamed Greeting -> Hello\nflow F\n    Leo: a | id=Hi\n";
    StoryBuild old = CompileStory({{"s.story", before}});
    StoryBuild now = CompileStory({{"s.story", after}});
    ASSERT_TRUE(old.ok && now.ok) << (now.diagnostics.empty() ? "" : now.diagnostics[0].ToString());
    LoadResult r = ArticyDatabase::LoadFromString(now.json);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.database->CurrentName("Hello"), "Hi");
    EXPECT_EQ(r.database->CurrentName("Greeting"), "Hi") << "a chain of renames is followed";
    EXPECT_EQ(r.database->CurrentName("F"), "F") << "a name that was not renamed stays";
    std::string error;
    // Each lost name is listed with its kind in front, the variable before the fragment. Hello is
    // left out because the new export can still lead it to Hi.
    EXPECT_EQ(BrokenByUpdate(old.json, now.json, &error),
              (std::vector<std::string>{"variable q.gone", "DialogueFragment Bye"}))
        << "Hello was renamed, so only Bye and q.gone are lost";
    EXPECT_EQ(error, "");
    // An export that cannot be read is reported through the error text. The list returned is
    // ignored here, so an empty list alone does not mean that nothing was lost.
    BrokenByUpdate("{not json", now.json, &error);
    EXPECT_NE(error, "");

    // A rename is refused when the old name is still in use, when the new name does not exist, and
    // when the arrow is missing. All three are reported at the line of the rename itself.
    const struct {
        std::string body;
        std::string expected;
    } bad[] = {
        {"renamed F -> Hi\nflow F\n    Leo: a | id=Hi\n", "s.story:6: renamed: 'F' still exists"},
        {"renamed Old -> Nowhere\nflow F\n    Leo: a\n", "s.story:6: renamed: nothing is named 'Nowhere'"},
        {"renamed Old Nowhere\nflow F\n    Leo: a\n", "s.story:6: expected 'renamed OLD -> NEW'"},
    };
    for (const auto& c : bad) {
        StoryBuild b = CompileStory({{"s.story", kHeader + c.body}});
        EXPECT_FALSE(b.ok) << c.body;
        ASSERT_FALSE(b.diagnostics.empty()) << c.body;
        // The rename error has to come first in the list, not merely be in it.
        EXPECT_EQ(b.diagnostics[0].ToString(), c.expected);
    }
}

// The key attribute replaces the key the line would otherwise get from its name, and the French
// file has to use that given key. The doubled backslash puts a backslash and an n into the file,
// which the compiler turns into a line break.
TEST(StorySource, TranslationsAndGivenKeysReachTheRuntime) {
    StoryBuild b = CompileStory({{"s.story", kHeader + "flow F\n    Leo: Hello | key=Greet.Hello stage=\"waves\"\n"},
                                 {"fr.loc", "language fr\nGreet.Hello = Bonjour\\nà tous\n"}});
    ASSERT_TRUE(b.ok) << (b.diagnostics.empty() ? "" : b.diagnostics[0].ToString());
    LoadResult r = ArticyDatabase::LoadFromString(b.json);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.database->GetObject("F_001"), nullptr) << "package P is not loaded by default";
    // The header's package line lacks the word default, so the objects of P exist only after this
    // call.
    ASSERT_TRUE(r.database->LoadPackage("P"));
    auto* f = r.database->GetObject<DialogueFragment>("F_001");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->LocaKey_Text(), "Greet.Hello");
    EXPECT_EQ(f->Text(), "Hello");
    EXPECT_EQ(f->StageDirections(), "waves");
    EXPECT_EQ(f->MenuText(), "Hello") << "without menu=, the menu text is the line's text";
    ASSERT_TRUE(r.database->GetLocalization().SetLanguage("fr"));
    // The same fragment pointer gives the new text: a change of language needs no reload and no
    // new lookup of the object.
    EXPECT_EQ(f->Text(), "Bonjour\nà tous");
    EXPECT_EQ(r.database->StartObjectName(), "F") << "the first flow is the start";
}

}  // namespace

// The flow fixture plus one file of every odd thing the export's writer must encode (escapes,
// control characters, non-ASCII text, floats, extreme ints, every feature shortcut, scripts,
// choices, renames and translations).
std::vector<SourceFile> QuirksFiles() {
    // The size and hash of the export are pinned further down, so any edit to this text that
    // changes the export changes both. The two ints are the limits of 32 bits, and the byte
    // escapes include control characters and two- and three-byte UTF-8 sequences.
    const std::string quirks =
        "package Quirks\n"
        "language en\n"
        "entity Lea \"Lea \\\"the\\\" lion\" lines=NPC template=supporting key=Lea.Custom\n"
        "entity Pen \"Pen\" lines=Player_Action\n"
        "entity Zo \"Zo\" lines=Zodirid\n"
        "entity Tee \"Tee\"\n"
        "variables q\n"
        "    bool on = true\n"
        "    int low = -2147483648\n"
        "    string s = \"quote \\\" back \\\\ tab\t\"\n"
        "    int high = 2147483647\n"
        "variables r\n"
        "    string empty\n"
        "renamed OldQ -> Q_001\n"
        "flow Q\n"
        "    Lea: Tab\there \\| pipe \\\\ back \"quotes\" \xc3\xa9 \xe2\x9c\x93 </b> \x7f | ai=0.5-1 date=d-1h0m0s59 "
        "seen never_sent picture=photo_a x=12.5 y=-3e7\n"
        "    Lea: ctrl \x07\x1f\x01 \\n newline | Media_Content.Picture_Name=\"with space\" skip=Hubby x=0.1\n"
        "    when q.on && r.empty == \"\": Me: Maybe | menu=\"Menu \\\"m\\\"\" stage=\"st\\\\age\" conversant=Lea "
        "price=P1 locked=false\n"
        "    Pen: acts | y=1e-7\n"
        "    Zo: tut | tuto=3 chapter=1.25\n"
        "    Tee@Thought: thinking | no_delay\n"
        "    _@Plain: narration | key=Custom.Key\n"
        "    hub Hubby\n"
        "    if q.low < 0 || !q.on\n"
        "        do q.low += 1; q.s = q.s + \"x\"; UnlockAchievement(\"A\"); SetProfilePicture(\"Lea\", q.high)\n"
        "        Lea: inside\n"
        "    elif q.high == 2147483647\n"
        "        Lea: elif\n"
        "    else\n"
        "        end\n"
        "    dialogue Inner\n"
        "        choice\n"
        "            * Me: one | id=One\n"
        "                -> Hubby\n"
        "            * Me: two\n"
        "    -> Q\n";
    std::vector<SourceFile> files;
    for (const char* name : {"1_refs.story", "2_chapter1.story", "3_chapter2.story", "fr.loc"}) {
        const std::string path = std::string(ZODIRID_TEST_DIR) + "/dialogue/fixtures/flow/" + name;
        // Opened as binary so that the bytes arrive as they are on disk; text mode may change line
        // endings on some platforms.
        std::ifstream in(path, std::ios::binary);
        // ASSERT_TRUE returns without a value and so cannot be used in a function that returns a
        // vector. A file that fails to open is reported and the function goes on with empty text.
        EXPECT_TRUE(in) << path;
        files.push_back({name, std::string(std::istreambuf_iterator<char>(in), {})});
    }
    files.push_back({"quirks.story", quirks});
    // The letters a and c after \xa9 are written as \x61 and \x63 because both are hex digits: a
    // hex escape takes as many digits as follow, so a plain letter would become part of it.
    files.push_back({"quirks_fr.loc", "language fr\nLea.Custom = L\xc3\xa9\x61 \\\\ \\n \"q\"\nCustom.Key = r\xc3\xa9\x63it\n"});
    return files;
}

// The export's bytes for a fixed source never change by accident: the game's saves and the compact
// form are keyed by what storyc writes.
TEST(StorySource, ExportBytesAreStableForAFixedSource) {
    const std::vector<SourceFile> files = QuirksFiles();
    StoryBuild b = CompileStory(files);
    ASSERT_TRUE(b.ok) << (b.diagnostics.empty() ? "" : b.diagnostics[0].ToString());
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a of the export
    // The loop variable is unsigned so that bytes from 128 up enter the hash as 128 to 255. Where
    // char is signed they would be negative, widen to large values and give another result.
    for (unsigned char c : b.json) h = (h ^ c) * 1099511628211ull;
    // The size is checked as well as the hash, as it shows at once whether text was added or lost.
    // Both numbers also depend on the flow fixture files, so editing those means new values here.
    EXPECT_EQ(b.json.size(), 19987u);
    EXPECT_EQ(h, 819810468878092975u) << "the export's bytes changed";
}

// storyc writes the export to its file as the compile writes it, and the compact form from the
// database the compile builds itself, never reading the export back: the pieces make the export's
// bytes, and that database (so the compact bytes) is the one the export loads to.
TEST(StorySource, TheCompiledDatabaseIsTheOneItsExportLoads) {
    std::string choices = "package Long default\nentity Ann \"Ann\" lines=NPC\nentity You \"You\" lines=PC\n"
                          "variables v\n    int trust = 1\nflow Long\n";
    // Every tenth round writes a choice with two options and the others one conditional line,
    // which makes 300 choices and 2700 lines. The round number goes into conditions, texts and
    // prices, so the lines differ from each other.
    for (int i = 0; i < 3000; ++i)  // an export of more than one piece
        choices += i % 10 == 9 ? fmt::format("    choice\n        * You: Sure {0} | price=P{0} locked\n"
                                             "            do v.trust += {0}\n        * You: No {0} | menu=\"No\"\n", i)
                               : fmt::format("    when v.trust > {0}: Ann: Line {0} | ai=2-3 seen\n", i);
    // The first entry carries a hash that is meant not to match its source text, and the second
    // has none. The keys belong to flow L, which comes from the third file of this case.
    const std::string stale = "language fr\nL_001.Text [00000000] = Ligne\nL_002.Text = Deux\n";
    // The piece counts cover both paths: an export that fits into one piece and one that has to be
    // split into three. They depend on the size of the export, so a shorter generated story could
    // make the second case pointless.
    const struct {
        const char* name;
        std::vector<SourceFile> files;
        std::size_t pieces;
    } cases[] = {
        {"quirks", QuirksFiles(), 1},
        {"choices, scripts and a stale translation",
         {{"long.story", choices}, {"fr.loc", stale}, {"more.story", "package Long\nflow L\n    Ann: a\n    Ann: b\n"}},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain compile, which returns the export as one string, is the reference for
        // everything below.
        const StoryBuild whole = CompileStory(c.files);
        ASSERT_TRUE(whole.ok) << (whole.diagnostics.empty() ? "" : whole.diagnostics[0].ToString());
        std::vector<std::string> pieces;
        CompileOutputs outputs;
        outputs.database = true;
        outputs.jsonSink = [&](std::string_view piece) {
            // The piece comes as a view, so its bytes are copied; the view is not relied on after
            // the call returns.
            pieces.emplace_back(piece);
            return true;
        };
        StoryBuild b = CompileStory(c.files, false, {}, outputs);
        ASSERT_TRUE(b.database) << b.databaseError;
        // With a sink the export is handed over piece by piece and is not kept in the result a
        // second time.
        EXPECT_TRUE(b.json.empty());
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Each piece but the last has to be a multiple of 32 bytes long; the last one takes
            // whatever remains.
            EXPECT_TRUE(i + 1 == pieces.size() || pieces[i].size() % 32 == 0) << "piece " << i;
            joined += pieces[i];
        }
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both long texts when they
        // differ.
        EXPECT_TRUE(joined == whole.json) << "the pieces are not the export";
        EXPECT_EQ(pieces.size(), c.pieces);
        LoadResult loaded = ArticyDatabase::LoadFromString(whole.json);
        ASSERT_TRUE(loaded) << loaded.error;
        // The database built during the compile and the one read from the export are compared by
        // their full descriptions before their compact forms are.
        EXPECT_EQ(DescribeDatabase(*b.database), DescribeDatabase(*loaded.database));
        const std::string compact = WriteCompactStory(*loaded.database, whole.json, 7);
        // Keeps the next comparison from passing on two outputs that are equal only because both
        // are nearly empty.
        EXPECT_GT(compact.size(), 1000u);
        // This form of the call gets only the length and the hash of the export, the other one its
        // whole text. The results must still be the same, so a caller that streamed the export can
        // do without keeping it. The last argument is 7 in both calls and has to agree.
        EXPECT_TRUE(WriteCompactStory(*b.database, whole.json.size(), ContentHash(whole.json), 7) == compact)
            << "the compact bytes differ";
    }
    // The build's own storyc wrote the flow fixture that way: the game reads its compact form.
    LoadResult fixture = ArticyDatabase::LoadFromFile(std::string(ZODIRID_TEST_BINARY_DIR) + "/dialogue/flow.json");
    ASSERT_TRUE(fixture) << fixture.error;
    // A count above zero tells that the compact form was mapped, and not just that the JSON was
    // parsed. It needs the build to have produced these files before the test runs.
    EXPECT_GT(fixture.database->MappedBytes(), 0u);
}

// A translation keeps the hash of the text it translates: once that text changes, check names the
// translation at its line, and the export (so the game, in both of its forms) holds the source text
// for it, which switching to the language counts in one log line.
TEST(StorySource, StaleTranslationsAreNamedAndShowTheSourceText) {
    const std::string story = kHeader + "flow F\n    Leo: Hello | id=Hi\n    Leo: Mum keeps the house. | id=Mum\n";
    // The entry for Hi carries the hash of its present text and is up to date. The one for Mum
    // carries the hash of an older sentence and is stale. The two display names are translated so
    // that no other warning joins the one expected; they have no hash and are not reported as
    // stale.
    const std::string fr = "language fr\nLeo.DisplayName = L\nMe.DisplayName = T\nHi.Text [" + SourceHash("Hello") + "] = Salut\nMum.Text [" +
                           SourceHash("Mum sells the house.") + "] = Maman vend la maison.\n";
    StoryBuild b = CompileStory({{"s.story", story}, {"fr.loc", fr}}, true);
    ASSERT_TRUE(b.ok) << (b.diagnostics.empty() ? "" : b.diagnostics[0].ToString());
    std::vector<std::string> warnings;
    for (const Diagnostic& d : b.diagnostics) warnings.push_back(d.ToString());
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "fr.loc:5: warning: stale 'fr' translation of 'Mum.Text': its source text (s.story:8) "
                            "changed since it was translated; the game shows the source text"}));
    LoadResult r = ArticyDatabase::LoadFromString(b.json);
    ASSERT_TRUE(r) << r.error;
    ASSERT_TRUE(r.database->LoadPackage("P"));
    // Set up before the language is switched, as the switch is what writes the line counted below.
    LogLines log;
    ASSERT_TRUE(r.database->GetLocalization().SetLanguage("fr"));
    EXPECT_EQ(log.Count(LogLevel::Warning, "[Dialogue] 1 stale 'fr' translation shows the source text: Mum.Text"), 1);
    EXPECT_EQ(r.database->GetObject<DialogueFragment>("Hi")->Text(), "Salut");
    EXPECT_EQ(r.database->GetObject<DialogueFragment>("Mum")->Text(), "Mum keeps the house.");

    // The first hash is too short. The second has the right length of eight characters, but not
    // all of them are hex digits.
    const struct {
        std::string loc, expected;
    } bad[] = {
        {"language fr\nHi.Text [12] = Salut\n", "fr.loc:2: expected 'KEY [HASH] = text', HASH being 8 hex digits"},
        {"language fr\nHi.Text [nothex!!] = Salut\n", "fr.loc:2: expected 'KEY [HASH] = text', HASH being 8 hex digits"},
    };
    for (const auto& c : bad) {
        StoryBuild broken = CompileStory({{"s.story", story}, {"fr.loc", c.loc}});
        ASSERT_FALSE(broken.ok) << c.loc;
        EXPECT_EQ(broken.diagnostics[0].ToString().rfind(c.expected, 0), 0u) << broken.diagnostics[0].ToString();
    }
    // A key storyc loc added and nobody translated yet is a missing translation, not an empty text.
    StoryBuild empty =
        CompileStory({{"s.story", story}, {"fr.loc", "language fr\nHi.Text [" + SourceHash("Hello") + "] =\n"}}, true);
    ASSERT_TRUE(empty.ok);
    // The French table has to be there but empty: an entry with empty text would make the game
    // show nothing instead of the source text.
    EXPECT_NE(empty.json.find("\"fr\":{}"), std::string::npos) << empty.json.substr(empty.json.find("\"Localization\""));
}
