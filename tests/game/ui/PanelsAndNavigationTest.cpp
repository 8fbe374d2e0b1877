/*
 * Checks sliding, fading panels and the stack that closes them with the back key. A panel plays
 * one sequence forwards to show and backwards to hide; its state flips when the change starts, not
 * when the animation ends. Opened panels are registered with the navigation manager, which closes
 * the topmost one still showing and opens the exit popup when none is left. The manager reads each
 * panel's state, so panels closed in another way are skipped. The fixture drives time by hand and
 * logs the panels' events in one string.
 */
#include "engine/FrameLoop.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/NavigationManager.h"
#include "game/ui/PanelTweener.h"

#include <gtest/gtest.h>

using namespace engine;
using game::NavigationManager;
using game::PanelTweener;

namespace {

class Panels : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Instance().Reset();
        canvas = loop.Root()->AddChild("Canvas");
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override { Input::Instance().Reset(); }

    // A panel that slides up by 100 and fades in over 0.3 s; built inactive like a scene object.
    PanelTweener* MakePanel(const char* name, bool staysActiveWhenHidden = false) {
        Node* n = canvas->AddChild(name);
        // Activation builds the sequence once from these settings, so they must all be in place
        // before the node is switched on.
        n->SetActive(false);
        n->AddComponent<OpacityGroup>()->alpha = 0;
        auto* p = n->AddComponent<PanelTweener>();
        p->changePosition = true;
        p->endRelativePosition = {0, 100};
        p->changeFade = true;
        p->endFade = 1;
        p->GameObjectActiveStateInInactiveState = staysActiveWhenHidden;
        n->SetActive(true);  // Awake builds the sequence from the settings above
        // Puts the panel into its hidden starting state. The listeners are added afterwards, so
        // the log begins with what the test itself triggers.
        p->InitStartState();
        // Each event is logged as "name:event" with a trailing space, so comparing the whole
        // string checks order, number and panel at once. The name is kept as a pointer, which is
        // fine for the literals the tests pass.
        p->StartIntroEvent.AddListener([this, name] { events += std::string(name) + ":intro "; });
        p->EndIntroEvent.AddListener([this, name] { events += std::string(name) + ":shown "; });
        p->StartOutroEvent.AddListener([this, name] { events += std::string(name) + ":outro "; });
        return p;
    }
    // The key press is only queued as input; the frame that follows lets the navigation react to
    // it.
    void Back() {
        Input::Instance().KeyDown(Key::Back);
        loop.Step();
    }

    ManualLoop loop;
    // Takes the loop declared above, so the order of these two members matters.
    UiSystem ui{loop.loop};
    Node* canvas = nullptr;
    std::string events;
};

}  // namespace

TEST_F(Panels, ShowingAndHidingPlayTheSameSequenceBothWays) {
    PanelTweener* panel = MakePanel("menu");
    Node* node = panel->GetNode();
    EXPECT_FALSE(node->ActiveSelf()) << "starts hidden: inactive while hidden";
    EXPECT_FALSE(panel->IsStateActive());

    panel->SetActive();
    EXPECT_TRUE(node->ActiveSelf()) << "activated when showing starts";
    EXPECT_TRUE(panel->stateIsActive) << "the state flips at the start";
    loop.RunFor(0.4);
    EXPECT_NEAR(node->Rect().anchoredPosition.y, 100, 1e-3) << "moved by the relative offset";
    EXPECT_NEAR(node->GetComponent<OpacityGroup>()->alpha, 1, 1e-3) << "faded in";
    EXPECT_EQ(events, "menu:intro menu:shown ") << "intro, then shown once the sequence completes";

    events.clear();
    panel->SetInactive();
    // Half of the 0.3 s sequence. The bounds of 5 and 95 are wide because the exact position
    // depends on the easing and the frame steps.
    loop.RunFor(0.15);
    const float halfway = node->Rect().anchoredPosition.y;
    EXPECT_GT(halfway, 5) << "half-way back";
    EXPECT_LT(halfway, 95);
    panel->SetActive();  // reverse half-way through hiding
    loop.Step();
    // After one frame the panel may only have moved up from where it was. Restarting the sequence
    // from its beginning would throw it back towards 0.
    EXPECT_GE(node->Rect().anchoredPosition.y, halfway - 1e-3) << "turns round smoothly, no jump";
    loop.RunFor(0.4);
    EXPECT_NEAR(node->Rect().anchoredPosition.y, 100, 1e-3) << "and ends shown";
    panel->SetInactive();
    loop.RunFor(0.4);
    EXPECT_NEAR(node->Rect().anchoredPosition.y, 0, 1e-3) << "back at its scene position";
    EXPECT_FALSE(node->ActiveSelf()) << "the rewind leaves it inactive";
    // The interrupted hide leaves an outro without a shown event, and the new intro follows it
    // directly. Hiding logs only its start, so nothing is added when the rewind ends.
    EXPECT_EQ(events, "menu:outro menu:intro menu:shown menu:outro ");
}

TEST_F(Panels, InstantChangesAndHidingAPanelThatNeverShowed) {
    PanelTweener* panel = MakePanel("popup", /*staysActiveWhenHidden=*/true);
    EXPECT_TRUE(panel->GetNode()->ActiveSelf()) << "this panel stays active while hidden";
    events.clear();
    // The sequence already stands at its start, so there is nothing to rewind. The outro event
    // still fires, and listeners must expect it even from a panel that was never visible.
    panel->SetInactive();
    EXPECT_TRUE(panel->GetNode()->ActiveSelf()) << "at its start already: state set at once";
    EXPECT_EQ(events, "popup:outro ");
    EXPECT_NEAR(panel->GetNode()->Rect().anchoredPosition.y, 0, 1e-3) << "no animation";

    events.clear();
    panel->SetInstantActive();
    EXPECT_NEAR(panel->GetNode()->Rect().anchoredPosition.y, 100, 1e-3) << "jumped to the end";
    EXPECT_EQ(events, "popup:intro popup:shown ") << "intro then shown, at once";
    // Gives a sequence that was jumped to its end a few frames in which a second completion event
    // would show up.
    loop.Steps(3);
    EXPECT_EQ(events, "popup:intro popup:shown ") << "no second shown event later";
    events.clear();
    panel->SetInstantInactive();
    EXPECT_NEAR(panel->GetNode()->Rect().anchoredPosition.y, 0, 1e-3) << "rewound";
    EXPECT_EQ(events, "popup:outro ");
    panel->ToggleState();
    EXPECT_TRUE(panel->IsStateActive()) << "toggle shows a hidden panel";
}

TEST_F(Panels, BackKeyClosesMenusInOrderThenAsksToExit) {
    PanelTweener* exitPopup = MakePanel("exit");
    PanelTweener* journal = MakePanel("journal");
    PanelTweener* settings = MakePanel("settings");
    auto* nav = canvas->AddComponent<NavigationManager>();
    nav->exitPopup = exitPopup;
    // Registered in the order of opening, so settings ends on top of journal and the back key has
    // to close them in reverse.
    for (PanelTweener* menu : {journal, settings}) {
        menu->SetActive();
        nav->RegisterNewMenu(menu);
    }
    loop.RunFor(0.4);
    EXPECT_TRUE(nav->IsOpenedAndAtTop(settings)) << "the last opened menu is on top";
    Back();
    EXPECT_FALSE(settings->stateIsActive) << "first press: settings";
    EXPECT_TRUE(journal->stateIsActive);
    EXPECT_TRUE(nav->IsOpenedAndAtTop(journal)) << "journal now on top";
    Back();
    EXPECT_FALSE(journal->stateIsActive) << "second press: journal";
    // Closing the last menu uses up this press; the exit popup must wait for the next one.
    EXPECT_FALSE(exitPopup->stateIsActive);
    Back();
    EXPECT_TRUE(exitPopup->stateIsActive) << "third press: the exit popup";
}

TEST_F(Panels, EntriesHiddenByOtherControlsAreSkipped) {
    PanelTweener* exitPopup = MakePanel("exit");
    PanelTweener* gallery = MakePanel("gallery");
    PanelTweener* photo = MakePanel("photo");
    auto* nav = canvas->AddComponent<NavigationManager>();
    nav->exitPopup = exitPopup;
    gallery->SetActive();
    nav->RegisterNewMenu(gallery);
    photo->SetActive();
    nav->RegisterNewMenu(photo);
    // The stack now holds gallery, photo, photo. Both photo entries have to go once the panel is
    // hidden, not just the top one.
    nav->RegisterNewMenu(photo);  // pushed twice
    // Changes the panel's own state without telling the navigation, so its entries stay on the
    // stack until something cleans it.
    photo->SetInactive();         // closed by its own button
    EXPECT_FALSE(nav->IsOpenedAndAtTop(photo)) << "a hidden top entry does not count";
    EXPECT_TRUE(nav->IsOpenedAndAtTop(gallery)) << "cleaning the stack reaches the gallery";
    // Puts a hidden panel on top again, so the next call has to drop an outdated entry and still
    // close the gallery in one go. Otherwise the player would press back once without any effect.
    nav->RegisterNewMenu(photo);
    nav->CloseOpenedMenu();
    EXPECT_FALSE(gallery->stateIsActive) << "the hidden entry was dropped and the gallery closed";
    EXPECT_FALSE(exitPopup->stateIsActive) << "no exit popup while something was open";
    EXPECT_TRUE(nav->openedMenus.empty());
    // With the stack empty, the same call now opens the exit popup.
    nav->CloseOpenedMenu();
    EXPECT_TRUE(exitPopup->stateIsActive);
}
