// The Zodirid's popups and pages on the whole game, headless on the manual clock: the story waits for
// the player, answers resume the chosen branch, pages cross-fade, the name page validates and keeps
// the old name, and a reload while a popup or page is open shows it again.
#include "ZodiridDriver.h"

#include "dialogue/Database.h"
#include "game/story/PlayerInfo.h"
#include "game/story/ConversationManagerArticy.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

// Passed to every Scenario of these tests as its config hook. It writes one key, the start
// package, and operator[] creates "beginning" when the config has none; the other settings stay as
// they were.
void ZodiridScenes(nlohmann::json& config) {
    config["beginning"]["package"] = "ZodiridScenes";
}

// Keeps the log's order and duplicates, so comparing the result with a full list catches a
// missing, extra, repeated or misplaced entry at once.
std::vector<std::string> Names(const game::ChatLogList& log) {
    std::vector<std::string> out;
    for (const auto& e : log) out.push_back(e.EntryTechName);
    return out;
}

// A variable that does not exist reads as "<missing>" and not as "", so expecting "" for
// player.old_name also proves that the variable is there.
std::string Variable(Scenario& s, const std::string& name) {
    auto value = s.Hub().database->GetGlobalVariables().Store().GetByFullName(name);
    return value ? value->AsString() : "<missing>";
}


TEST(ZodiridPopup, WaitsForTheAnswerAndResumesOnTheChosenBranch) {
    Scenario s("PopupTwo", ZodiridScenes);
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 1));
    // Read once Z_Before is logged, so the 2.5 s below measure the wait between that entry and the
    // popup, without the time the entry itself took.
    const double reached = s.SinceStart();
    ASSERT_TRUE(WaitForPopup(s));
    EXPECT_GE(s.SinceStart() - reached, 2.5) << "the first popup of a run waits its delay";
    EXPECT_TRUE(Popup(s).firstZodiridPopup);
    EXPECT_EQ(AnswerNames(Popup(s).currentResponses), (std::vector<std::string>{"Z_First", "Z_Second"}))
        << "the player's answers to the Zodirid, in the response order";
    EXPECT_FALSE(Popup(s).defaultContinueButton->GetNode()->ActiveSelf()) << "answers, no continue button";

    s.RunFor(20);
    EXPECT_EQ(Names(s.Log("AnaThread")), (std::vector<std::string>{"Z_Before"})) << "the story waits, the popup logs nothing";
    ASSERT_TRUE(AnswerPopup(s, "Z_Second"));
    // The chosen branch leads straight to another popup: shown without the delay, no sound.
    const double answered = s.SinceStart();
    ASSERT_TRUE(WaitForPopup(s));
    EXPECT_LT(s.SinceStart() - answered, 1.5) << "a popup right after a popup is shown at once";
    EXPECT_FALSE(Popup(s).firstZodiridPopup);
    // WaitForPopup accepts whichever popup is waiting; the fragment's name proves it is the second
    // one and not the first still on screen.
    EXPECT_EQ(Popup(s).shownFragment->TechnicalName, "Z_Popup2");
    EXPECT_TRUE(Popup(s).currentResponses.empty());
    ASSERT_TRUE(AnswerPopup(s)) << "no answers: the continue button";

    ASSERT_TRUE(s.WaitForEntries("AnaThread", 2));
    EXPECT_EQ(Names(s.Log("AnaThread")), (std::vector<std::string>{"Z_Before", "Z_After"}))
        << "nothing of the popups or of the answers is in the thread";
    s.RunFor(1.0);
    EXPECT_FALSE(s.Scene().zodiridPopups->ZodiridPopupContainer->ActiveSelf()) << "the layer hides with the popup";
}

TEST(ZodiridPages, ASecondPageCoversTheFirstWhichGoesOnceItIsShown) {
    Scenario s("Pages", ZodiridScenes);
    game::ZodiridFSManager& pages = *s.Scene().zodiridPages;
    ASSERT_TRUE(WaitForPage(s));
    EXPECT_EQ(OpenPage(s)->fragment->TechnicalName, "Z_Page1");
    s.RunFor(10);
    EXPECT_EQ(OpenPage(s)->fragment->TechnicalName, "Z_Page1") << "a page never closes by itself";
    ASSERT_TRUE(AnswerPage(s)) << "its continue control";
    // No step runs between the answer and these checks: the second page is already created, after
    // the first in the list, when AnswerPage returns.
    ASSERT_EQ(pages.zodiridFSInstantiated.size(), 2u);
    game::ZodiridFSTemplate* first = pages.zodiridFSInstantiated[0];
    EXPECT_EQ(pages.zodiridFSInstantiated[1]->fragment->TechnicalName, "Z_Page2");
    EXPECT_EQ(pages.zodiridFSInstantiated[1]->GetNode()->SiblingIndex(), first->GetNode()->SiblingIndex() + 1)
        << "the new page lies over the old one";
    // The two runs of 0.3 s bracket the end of the fade: at 0.3 s the first page must still be
    // active, at 0.6 s just one page may be left. The pointer to the first page is not used after
    // that.
    s.RunFor(0.3);
    EXPECT_TRUE(first->GetNode()->ActiveInHierarchy()) << "the first stays while the second fades in";
    s.RunFor(0.3);
    EXPECT_EQ(pages.zodiridFSInstantiated.size(), 1u) << "removed once the second is fully shown";
    EXPECT_TRUE(s.Log("AnaThread").empty()) << "pages log nothing";

    ASSERT_TRUE(AnswerPage(s));
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 1));
    EXPECT_EQ(s.Log("AnaThread")[0].EntryTechName, "Z_AfterPages");
    s.RunFor(1.0);
    EXPECT_TRUE(pages.zodiridFSInstantiated.empty()) << "the last page closes when the story moves on without a page";
}

// Each block has a Scenario of its own, and nothing advances the clock between CleanFlowScreens
// and the checks, so a screen that left through an animation would still be found.
TEST(ZodiridPages, CleaningTheFlowScreensRemovesEverythingAtOnce) {
    {
        Scenario s("Pages", ZodiridScenes);
        ASSERT_TRUE(WaitForPage(s));
        s.Conversations().CleanFlowScreens();
        EXPECT_TRUE(s.Scene().zodiridPages->zodiridFSInstantiated.empty()) << "pages removed without their outro";
    }
    {
        Scenario s("Reload", ZodiridScenes);
        ASSERT_TRUE(WaitForPopup(s));
        s.Conversations().CleanFlowScreens();
        EXPECT_FALSE(Popup(s).GetNode()->ActiveSelf()) << "the popup hides without animation";
        EXPECT_FALSE(s.Scene().zodiridPopups->ZodiridPopupContainer->ActiveSelf()) << "and its layer";
    }
}

TEST(ZodiridNamePage, ABlankNameIsRefusedAndARenameKeepsTheOldName) {
    Scenario s("Name", ZodiridScenes);
    ASSERT_TRUE(WaitForPage(s));
    // SubmitName steps once after typing, which lets the control's visibility follow the text, and
    // Hold then refuses a control that is not active.
    EXPECT_FALSE(SubmitName(s, "   ")) << "blanks: the submit control stays hidden";
    // Calls the submit directly, past the hidden control, so the page's own refusal of a blank
    // name is tested too.
    OpenPage(s)->nameEntry->SubmitText();
    EXPECT_NE(OpenPage(s), nullptr) << "a blank name does not close the page";
    EXPECT_EQ(s.Scene().player->playerName, "");

    ASSERT_TRUE(SubmitName(s, "  zoé "));
    EXPECT_EQ(Variable(s, "player.name"), "Zoé") << "trimmed, first letter upper-cased";
    EXPECT_EQ(Variable(s, "player.old_name"), "");
    EXPECT_EQ(s.Scene().player->playerName, "Zoé");
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 1)) << "the story goes on after the name";

    ASSERT_TRUE(WaitForPage(s));
    ASSERT_TRUE(SubmitName(s, "max"));
    EXPECT_EQ(Variable(s, "player.name"), "Max");
    EXPECT_EQ(Variable(s, "player.old_name"), "Zoé") << "the previous name is kept";
    ASSERT_TRUE(s.WaitForEntries("AnaThread", 2));
}

TEST(ZodiridReload, APopupOrPageOpenWhenTheAppClosedIsShownAgain) {
    {
        Scenario s("Reload", ZodiridScenes);
        ASSERT_TRUE(WaitForPopup(s));
        // The helpers look up the scene anew on each call, so no popup pointer from before Reopen
        // is used after it.
        s.Reopen();
        ASSERT_TRUE(WaitForPopup(s)) << "the popup comes back after the reload";
        EXPECT_EQ(Popup(s).shownFragment->TechnicalName, "Z_Tip");
        ASSERT_TRUE(AnswerPopup(s));
        ASSERT_TRUE(s.WaitForEntries("AnaThread", 2));
        // Z_BeforeTip appears once: the reload neither lost the entry logged before the popup nor
        // logged it again.
        EXPECT_EQ(Names(s.Log("AnaThread")), (std::vector<std::string>{"Z_BeforeTip", "Z_AfterTip"}));
    }
    {
        Scenario s("Pages", ZodiridScenes);
        ASSERT_TRUE(WaitForPage(s));
        // This story opens its page before anything is in the thread, so the page has to come back
        // without a logged entry before it.
        s.Reopen();
        ASSERT_TRUE(WaitForPage(s)) << "the first page of a new game is saved and comes back";
        EXPECT_EQ(OpenPage(s)->fragment->TechnicalName, "Z_Page1");
    }
}

}  // namespace
}  // namespace apptest
