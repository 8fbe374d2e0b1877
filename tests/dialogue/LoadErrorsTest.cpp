// Malformed exports: each damage to a valid export fails the load with one message naming the
// object and the problem, and never yields a half-built database.
#include "DialogueTestSupport.h"

#include <nlohmann/json.hpp>

#include <functional>

using namespace dialogue;
using json = nlohmann::json;

namespace {

// Builds a new document on each call, so a damage never carries over. The cases address objects by
// position: 0 is the entity Leo, 1 the fragment A with pins 11 and 12, 2 the fragment B with pins
// 21 and 22, and 3 the jump J with pin 31. Moving or inserting an object means changing the cases
// too.
json ValidExport() {
    return json::parse(R"({
      "Format": "zodirid-story", "Languages": ["en"],
      "Packages": [{"Name": "P", "Default": true}],
      "Variables": [{"Namespace": "player", "Variables": [{"Name": "n", "Type": "int", "Default": 1}]}],
      "Conditions": [{"Hash": 5, "Text": "player.n > 0", "Origin": "a.story:3"}],
      "Objects": [
        {"Kind": "Entity", "Id": 1, "TechnicalName": "Leo", "Package": "P"},
        {"Kind": "DialogueFragment", "Template": "Template_NPC", "Id": 10, "TechnicalName": "A", "Package": "P",
         "Speaker": 1, "Features": {"Skip": {"Jump_To_If_Already_Seen": 20}},
         "InputPins": [{"Id": 11, "Condition": 5}], "OutputPins": [{"Id": 12, "Connections": [{"Target": 20, "Pin": 21}]}]},
        {"Kind": "DialogueFragment", "Id": 20, "TechnicalName": "B", "Package": "P",
         "InputPins": [{"Id": 21}], "OutputPins": [{"Id": 22}]},
        {"Kind": "Jump", "Id": 30, "TechnicalName": "J", "Package": "P", "Target": 20, "InputPins": [{"Id": 31}]}
      ],
      "Localization": {"en": {"k": "v"}}
    })");
}

// The baseline for the cases below: only if the undamaged export loads does a failure there come
// from the damage.
TEST(LoadErrors, ValidExportLoads) {
    LoadResult r = ArticyDatabase::LoadFromString(ValidExport().dump(), "s.json");
    ASSERT_TRUE(r) << r.error;
}

TEST(LoadErrors, EachDamageGivesOneClearMessage) {
    struct Case {
        const char* name;
        // Changes the document in place and may replace it entirely, as the first two cases do.
        std::function<void(json&)> damage;
        // A part of the expected error, not all of it, so a case can leave out the file name or
        // the object where another case already covers them.
        const char* message;
    };
    // Many values clash on purpose with others in the export: object id 12 is the output pin of A,
    // and pin 31 belongs to J rather than to B. The script hash 4294967296 is 2 to the power 32,
    // one more than 32 bits can hold, so it has to be refused and not cut down to 0. ValidExport
    // has no Version, so that case adds the key.
    const Case cases[] = {
        {"wrong root", [](json& j) { j = json::array(); }, "s.json: the export must be a JSON object"},
        {"an empty object", [](json& j) { j = json::object(); },
         "s.json: not a story export: it has neither 'Packages' nor 'Objects'"},
        {"id as text", [](json& j) { j["Objects"][1]["Id"] = "10"; },
         "s.json: object 'A': 'Id' must be an unsigned integer id"},
        {"duplicate id", [](json& j) { j["Objects"][2]["Id"] = 10; }, "DialogueFragment 'B' (id 10): id is used twice"},
        {"duplicate tech name", [](json& j) { j["Objects"][2]["TechnicalName"] = "A"; },
         "DialogueFragment 'A' (id 20): tech name is used twice"},
        {"pin id reused", [](json& j) { j["Objects"][2]["InputPins"][0]["Id"] = 11; }, "pin id 11 is used twice"},
        {"pin id that an object has", [](json& j) { j["Objects"][2]["InputPins"][0]["Id"] = 1; }, "pin id 1 is used twice"},
        {"object id that a pin has", [](json& j) { j["Objects"][2]["Id"] = 12; },
         "DialogueFragment 'B' (id 12): id is already a pin's id"},
        {"connection to nothing", [](json& j) { j["Objects"][1]["OutputPins"][0]["Connections"][0]["Target"] = 99; },
         "DialogueFragment 'A' (id 10): pin 12 connects to id 99, which is no object"},
        {"connection to a foreign pin", [](json& j) { j["Objects"][1]["OutputPins"][0]["Connections"][0]["Pin"] = 31; },
         "pin 12 connects to pin 31, which is no pin of DialogueFragment 'B' (id 20)"},
        {"connection to an entity",
         [](json& j) {
             // Replaces the whole connection, which also drops pin 21. The error is then about the
             // kind of the target and not about a pin that the entity lacks. The double braces
             // make an object with one key.
             j["Objects"][1]["OutputPins"][0]["Connections"][0] = {{"Target", 1}};
         },
         "which is not a flow object"},
        {"unknown kind", [](json& j) { j["Objects"][2]["Kind"] = "Fragment"; }, "object 'B': unknown kind 'Fragment'"},
        {"unknown template", [](json& j) { j["Objects"][2]["Template"] = "Template_Boss"; },
         "object 'B': unknown template 'Template_Boss' for a DialogueFragment"},
        {"feature not of the template", [](json& j) { j["Objects"][1]["Features"]["Choices"] = json::object(); },
         "template Template_NPC has no feature 'Choices'"},
        {"unknown feature", [](json& j) { j["Objects"][1]["Features"]["Laser"] = json::object(); },
         "unknown feature 'Laser'"},
        {"feature property of wrong type",
         [](json& j) {
             // The number 1 is not taken as true: a property accepts only its own type.
             j["Objects"][1]["Features"]["Seen"] = {{"Must_Be_Seen", 1}};
         },
         "Feature_SeenFeature.Must_Be_Seen must be a bool"},
        {"reference to nothing", [](json& j) { j["Objects"][1]["Features"]["Skip"]["Jump_To_If_Already_Seen"] = 77; },
         "DialogueFragment 'A' (id 10): Feature_SkipFeature.Jump_To_If_Already_Seen refers to id 77, which is no "
         "object"},
        {"speaker to nothing", [](json& j) { j["Objects"][1]["Speaker"] = 2; }, "its speaker refers to id 2"},
        {"jump to nothing", [](json& j) { j["Objects"][3]["Target"] = 8; }, "Jump 'J' (id 30): jumps to id 8"},
        {"jump to a foreign pin", [](json& j) { j["Objects"][3]["TargetPin"] = 12; },
         "Jump 'J' (id 30): jumps to pin 12, which is no pin of DialogueFragment 'B' (id 20)"},
        {"unknown package", [](json& j) { j["Objects"][0]["Package"] = "Q"; }, "unknown package 'Q'"},
        {"script that does not compile", [](json& j) { j["Conditions"][0]["Text"] = "player.m > 0"; },
         "a.story:3 (condition 5), column 1: unknown variable 'player.m' in \"player.m > 0\""},
        {"duplicate script hash", [](json& j) { j["Conditions"].push_back(j["Conditions"][0]); },
         "condition 5 is declared twice"},
        {"variable default of wrong type", [](json& j) { j["Variables"][0]["Variables"][0]["Default"] = "one"; },
         "variable 'player.n': default \"one\" is not a int"},
        {"unknown language", [](json& j) { j["Localization"]["fr"] = json::object(); },
         "language 'fr', which is not in"},
        {"hash out of range", [](json& j) { j["Objects"][1]["InputPins"][0]["Condition"] = 4294967296LL; },
         "script hash out of range"},
        {"newer export version", [](json& j) { j["Version"] = 2; }, "'Version' 2 is not one this game reads (up to 1)"},
        {"pins on an entity", [](json& j) { j["Objects"][0]["InputPins"] = json::array(); }, "a Entity has no pins"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so every load sees exactly one damage.
        json j = ValidExport();
        c.damage(j);
        // The document is turned back into text, so a case runs through the same parsing and
        // checks as a real export.
        LoadResult r = ArticyDatabase::LoadFromString(j.dump(), "s.json");
        // Not fatal, so one wrong case does not hide the results of those after it.
        EXPECT_FALSE(r) << c.name;
        // On a mismatch the actual error is printed beside the case name, which is what is needed
        // to correct a message that was reworded.
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << " gave: " << r.error;
    }
}

// These two failures come before any story check: text that is not JSON, and a file that cannot be
// opened. Both are reported through the result like a damaged export, with no exception reaching
// the caller.
TEST(LoadErrors, BadJsonAndUnreadableFile) {
    // Cut off inside the array, so the parser meets the end of the text too early.
    LoadResult r = ArticyDatabase::LoadFromString("{\"Objects\": [", "s.json");
    EXPECT_FALSE(r);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the message begins with the file name. The parser's own wording after the colon is left
    // open.
    EXPECT_EQ(r.error.rfind("s.json: not valid JSON:", 0), 0u) << r.error;
    // Reuses r, so the error checked below has to come from this load and not from the one before.
    r = ArticyDatabase::LoadFromFile("/nonexistent/story.json");
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("cannot be read"), std::string::npos) << r.error;
}

}  // namespace
