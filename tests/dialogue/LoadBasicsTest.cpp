// Loading a small hand-written export and playing it: the runtime's main path without storyc.
#include "dialogue/ArticyRef.h"
#include "dialogue/CompactStory.h"
#include "dialogue/FlowPlayer.h"

#include <gtest/gtest.h>

using namespace dialogue;

namespace {
// A story of two lines: Intro leaves through pin 12, which runs instruction 7, and enters Second
// at pin 21. Variable count starts at 2, so the one real run makes it 3. The second test below
// searches for the Features text of Intro character by character, so a change of spacing there has
// to be made in both places.
const char* kTinyStory = R"({
  "Format": "zodirid-story", "Version": 1, "Start": "Intro",
  "Languages": ["en"],
  "Packages": [{"Name": "Refs", "Default": true}, {"Name": "Ch1"}],
  "Variables": [{"Namespace": "player", "Variables": [
     {"Name": "count", "Type": "int", "Default": 2}, {"Name": "rating", "Type": "bool"}]}],
  "Instructions": [{"Hash": 7, "Text": "player.count += 1"}],
  "Objects": [
    {"Kind": "Entity", "Id": 1, "TechnicalName": "Leo", "Package": "Refs", "DisplayName": "Leo.Name"},
    {"Kind": "DialogueFragment", "Template": "Template_NPC", "Id": 10, "TechnicalName": "Intro", "Package": "Ch1",
     "Speaker": 1, "Text": "Intro.Text", "Features": {"AI": {"Writing_AI": "2-{player.count}"}},
     "InputPins": [{"Id": 11}], "OutputPins": [{"Id": 12, "Instruction": 7, "Connections": [{"Target": 20, "Pin": 21}]}]},
    {"Kind": "DialogueFragment", "Id": 20, "TechnicalName": "Second", "Package": "Ch1", "Speaker": 1,
     "Text": "Second.Text", "InputPins": [{"Id": 21}], "OutputPins": [{"Id": 22}]}
  ],
  "Localization": {"en": {"Leo.Name": "Leo", "Intro.Text": "Hi {player.count}", "Second.Text": "Bye"}}
})";
}  // namespace

// Takes one database through its whole use: load, look up, play, resolve references and unload.
// The steps build on each other, since packages and variables keep what earlier steps did.
TEST(LoadBasics, TinyStoryLoadsPlaysAndHidesUnloadedPackages) {
    LoadResult r = ArticyDatabase::LoadFromString(kTinyStory, "tiny.json");
    ASSERT_TRUE(r) << r.error;
    // Only a reference; r owns the database and has to outlive everything taken from it, including
    // the player and the object pointers.
    ArticyDatabase& db = *r.database;
    EXPECT_EQ(db.GetObject("Intro"), nullptr) << "Ch1 is not loaded by default";
    ASSERT_NE(db.GetObject<Entity>("Leo"), nullptr) << "Refs is loaded by default";
    ASSERT_TRUE(db.LoadPackage("Ch1"));

    auto* intro = db.GetObject<Template_NPC>("Intro");
    ASSERT_NE(intro, nullptr) << "Intro is a Template_NPC in a loaded package";
    EXPECT_EQ(intro->Text(), "Hi 2") << "text tokens resolve against variables";
    EXPECT_EQ(intro->Unresolved_Text(), "Hi {player.count}");
    // The property getter resolves tokens, so "2-{player.count}" reads as "2-2" while count is 2.
    // The same property read through getProp keeps the raw text.
    EXPECT_EQ(intro->GetFeature<Feature_AIFeature>()->Writing_AI(), "2-2");
    EXPECT_EQ(intro->Template().getProp("Feature_AI.Writing_AI").AsString(), "2-{player.count}");
    EXPECT_EQ(intro->SpeakerEntity()->DisplayName(), "Leo");

    ArticyFlowPlayer player(db);
    std::vector<std::string> paused;
    player.OnFlowPlayerPaused = [&](ArticyObject* o) { paused.push_back(o->TechnicalName); };
    // Works only because Ch1 was loaded above: the start object is looked up like any other, and
    // Intro would otherwise be nullptr.
    player.StartOn(db.GetObject(db.StartObjectName()));
    // Fatal, since the next check indexes the first branch.
    ASSERT_EQ(player.AvailableBranches().size(), 1u) << "one way leads on from Intro";
    EXPECT_EQ(player.AvailableBranches()[0].Target->TechnicalName, "Second");
    EXPECT_EQ(db.GetGlobalVariables().GetInt("player.count"), 2) << "the forecast ran the instruction on a shadow copy";
    // Leaves Intro through pin 12, so count goes from 2 to 3 before the pause on Second.
    player.Continue();
    EXPECT_EQ(db.GetGlobalVariables().GetInt("player.count"), 3) << "playing the branch ran it once for real";
    EXPECT_EQ(paused, (std::vector<std::string>{"Intro", "Second"}));
    EXPECT_TRUE(player.AvailableBranches().empty()) << "the end of the flow leaves an empty branch list";

    // The first reference names its object, the second carries id 10, which is the id of Intro,
    // and the last has neither.
    const ArticyRef leoRef{"Leo"}, introById{"", 10}, unset;
    EXPECT_EQ(leoRef.GetObject<Entity>(db), db.GetObject("Leo")) << "a reference resolves by tech name";
    EXPECT_EQ(introById.GetObject<DialogueFragment>(db), intro) << "or by id";
    EXPECT_FALSE(unset.IsSet());
    EXPECT_EQ(unset.GetObject(db), nullptr);

    // Unloading hides objects but does not destroy them: the pointer in intro is still used below,
    // while lookups by name and by reference no longer give it.
    db.UnloadPackage("Ch1");
    EXPECT_EQ(introById.GetObject(db), nullptr) << "references see only loaded packages";
    EXPECT_EQ(db.GetObject("Intro"), nullptr) << "unloading hides the package's objects";
    EXPECT_FALSE(db.IsInLoadedPackage(intro));
}

// Checks that memory is spent just on features that differ from their defaults, and that reading,
// loading and setting behave the same whether a feature is kept or not.
TEST(LoadBasics, AnObjectKeepsOnlyTheFeaturesItsStorySets) {
    LoadResult r = ArticyDatabase::LoadFromString(kTinyStory, "tiny.json");
    ASSERT_TRUE(r) << r.error;
    // FindObject sees objects whatever their package's state. Ch1 is not loaded in this test, so
    // GetObject("Intro") would give nullptr.
    auto* intro = r.database->FindObject("Intro")->As<Template_NPC>();
    ASSERT_NE(intro, nullptr);
    ASSERT_EQ(intro->KeptFeatures().size(), 1u) << "only AI is set in the export";
    EXPECT_EQ(intro->KeptFeatures()[0].Kind(), FeatureKind::AI);
    EXPECT_FALSE(intro->Template().Feature_Seen().Must_Be_Seen()) << "a feature not kept reads as its defaults";
    EXPECT_EQ(intro->Template().Feature_Skip().Jump_To_If_Already_Seen(), nullptr);
    EXPECT_EQ(intro->GetFeature<Feature_ChoicesFeature>(), nullptr) << "an NPC line has no Choices feature";
    // A feature set to its defaults reads the same from the shared defaults: it is not kept either.
    std::string json = kTinyStory;
    const std::string set = R"("Features": {"AI": {"Writing_AI": "2-{player.count}"}})";
    // Guards the replace below, which throws if it is given the position of a text that was not
    // found.
    ASSERT_NE(json.find(set), std::string::npos);
    // Adds Seen with its default value and an empty Skip around the unchanged AI feature; after
    // loading, AI still has to be the only one kept.
    json.replace(json.find(set), set.size(),
                 R"("Features": {"Seen": {"Must_Be_Seen": false}, "AI": {"Writing_AI": "2-{player.count}"}, "Skip": {}})");
    LoadResult same = ArticyDatabase::LoadFromString(json, "tiny.json");
    ASSERT_TRUE(same) << same.error;
    const ArticyObject* again = same.database->FindObject("Intro");
    ASSERT_EQ(again->KeptFeatures().size(), 1u);
    EXPECT_EQ(again->KeptFeatures()[0].Kind(), FeatureKind::AI);
    // The kept feature points back to its object in the second database, not to the Intro of the
    // first.
    EXPECT_EQ(again->KeptFeatures()[0].Owner(), again);
    // Has to stay ahead of the sets below, because those change the first database and the two
    // descriptions would then differ.
    EXPECT_EQ(DescribeDatabase(*same.database), DescribeDatabase(*r.database));

    EXPECT_FALSE(intro->Template().setProp("Feature_Seen.Must_Be_Seen", Value(3))) << "wrong type";
    EXPECT_EQ(intro->KeptFeatures().size(), 1u) << "a refused set keeps nothing";
    // The first accepted set turns a feature read from the defaults into one that the object
    // keeps, so the count goes from 1 to 2.
    EXPECT_TRUE(intro->Template().setProp("Feature_Seen.Must_Be_Seen", Value(true)));
    EXPECT_TRUE(intro->Template().Feature_Seen().Must_Be_Seen());
    EXPECT_EQ(intro->Template().Feature_AI().Unresolved_Writing_AI(), "2-{player.count}") << "kept ones survive the move";
    EXPECT_EQ(intro->KeptFeatures().size(), 2u);

    Template_NPC other;  // outside any database, a set is kept on the object's own storage
    EXPECT_TRUE(other.Template().setProp("Feature_AI.Writing_AI", Value("4-5")));
    EXPECT_EQ(other.Template().Feature_AI().Writing_AI(), "4-5");
    // The set on other must have made its own copy: the defaults are shared by the objects that do
    // not keep the feature, so writing into them would change all of those at once.
    EXPECT_EQ(Feature::Defaults(FeatureKind::AI).getProp("Writing_AI").AsString(), "") << "defaults stay untouched";
}
