// Localisation: languages, a missing key (shown as itself, one warning), overwritten texts and
// localised labels handing their text to the installed hook.
#include "DialogueTestSupport.h"

using namespace dialogue;
using namespace dialogue::testing;

namespace {

// Both tests read text through Localization and compare it with the exact string expected. The
// first one follows a single fragment, Greeting, from the flow fixture while the language, the
// text table and an overwritten value change in turn, so its steps depend on the ones before them.
// The second needs no database: it fills a table by hand and lets a label push its text through a
// hook.
TEST(Localization, LanguagesMissingKeysAndOverwrites) {
    auto db = LoadFixture("flow");
    ASSERT_NE(db, nullptr);
    db->LoadPackage("Chapter_01");
    Localization& loc = db->GetLocalization();
    EXPECT_EQ(loc.Languages(), (std::vector<std::string>{"en", "fr"}));
    EXPECT_EQ(loc.CurrentLanguage(), "en");
    LogLines log;
    EXPECT_FALSE(loc.SetLanguage("de"));
    EXPECT_EQ(loc.CurrentLanguage(), "en") << "an unknown language keeps the current one";
    ASSERT_TRUE(loc.SetLanguage("fr"));
    auto* greeting = db->GetObject<DialogueFragment>("Greeting");
    // The copy-free view shows exactly what Text() shows, tokens resolved or not.
    std::string scratch;
    // The view may point into scratch, which the next call reuses, so the result is copied into a
    // string of its own before it is compared.
    auto view = [&] { return std::string(greeting->TextView(scratch)); };
    EXPECT_EQ(greeting->Text(), "Salut Sam !");
    EXPECT_EQ(view(), "Salut Sam !");
    EXPECT_EQ(loc.Localize("Nope.Key"), "Nope.Key") << "a missing key shows the key";
    // Asked a second time so that the count of one below proves the warning is not repeated.
    EXPECT_EQ(loc.Localize("Nope.Key"), "Nope.Key");
    EXPECT_EQ(log.Count(LogLevel::Warning, "Nope.Key"), 1) << "one warning per missing key";
    EXPECT_EQ(loc.Localize("Great.Text"), "Great.") << "not translated: the story's own text";
    EXPECT_EQ(log.Count(LogLevel::Warning, "Missing localisation key 'Great.Text' (fr): showing the 'en' text"), 1);
    greeting->SetText("Overwritten {player.name}");
    EXPECT_EQ(greeting->Text(), "Overwritten Sam") << "an overwritten value wins and is resolved";
    EXPECT_EQ(view(), "Overwritten Sam");
    EXPECT_EQ(greeting->Unresolved_Text(), "Overwritten {player.name}");
    // An empty optional takes the overwritten value away, and the French table answers again.
    greeting->SetText(std::nullopt);
    EXPECT_EQ(greeting->Text(), "Salut Sam !");
    EXPECT_EQ(view(), "Salut Sam !");
    EXPECT_EQ(loc.LocalizeView("Nope.Key"), "Nope.Key");
    EXPECT_EQ(log.Count(LogLevel::Warning, "Nope.Key"), 1) << "the view warns once too";

    // A line remembers where its text was found; a change of language or of the texts is seen.
    ASSERT_TRUE(loc.SetLanguage("en"));
    const std::string english = greeting->Text();
    // Guards the checks that follow: if both languages held the same text, they could not tell a
    // stale answer from a right one.
    EXPECT_NE(english, "Salut Sam !");
    EXPECT_EQ(greeting->Text(), english);
    loc.AddText("en", greeting->LocaKey_Text(), "Hello again");
    EXPECT_EQ(greeting->Text(), "Hello again");
    ASSERT_TRUE(loc.SetLanguage("fr"));
    EXPECT_EQ(view(), "Salut Sam !");
    ASSERT_TRUE(loc.SetLanguage("en"));
    EXPECT_EQ(view(), "Hello again") << "where the text was found in French says nothing of the English table";
}

TEST(Localization, LabelsHandTheirTextToTheHook) {
    Localization loc;
    loc.AddLanguage("en");
    loc.AddText("en", "Price", "Costs {0} of {1}, {0}!");
    std::vector<std::string> assigned;
    int marker = 0;
    Localization::SetTextAssignmentHook([&](LocalizedLabel& label, const std::string& text) {
        EXPECT_EQ(label.userData, &marker) << "the hook gets the label it refreshes";
        assigned.push_back(text);
    });
    LocalizedLabel label;
    label.userData = &marker;
    label.LocaKey = "Price";
    label.Parameters = {"5", "gold"};
    label.Refresh(&loc);
    EXPECT_EQ(assigned, std::vector<std::string>{"Costs 5 of gold, 5!"});
    // The hook is static and its lambda holds references to locals of this test, so it has to be
    // cleared before they go out of scope.
    Localization::SetTextAssignmentHook({});
    label.Refresh(&loc);
    EXPECT_EQ(assigned.size(), 1u) << "without a hook nothing is assigned";
}

}  // namespace
