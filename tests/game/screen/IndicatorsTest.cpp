// The small animated views of the conversation screen on a manual clock: the response bar's three
// states, the response badge's pulse, the unread badge and the typing indicator.
#include "engine/FrameLoop.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextLabel.h"
#include "game/story/ResponseBarElement.h"
#include "game/story/ResponseBarStates.h"
#include "game/story/ResponseNotifAnimation.h"
#include "game/ui/NotificationNewMessage.h"
#include "game/ui/WritingNotification.h"

#include <gtest/gtest.h>

namespace {

using game::ResponseBarState;

// Plain pointers into the loop's node tree, usable only while that loop lives. The elements are
// indexed in the order NoResponse, ResponseAvailable, ResponseOpen.
struct Bar {
    engine::Node* node;
    game::ResponseBarStates* states;
    game::ResponseBarElement* elements[3];
};

Bar MakeBar(engine::Node* root) {
    Bar b{};
    b.node = root->AddChild("ResponseBar");
    b.node->SetActive(false);  // wire before Awake, as the scene builder does
    b.states = b.node->AddComponent<game::ResponseBarStates>();
    const char* names[3] = {"NoResponse", "ResponseAvailable", "ResponseOpen"};
    for (int i = 0; i < 3; ++i) {
        engine::Node* e = b.node->AddChild(names[i]);
        // Alpha() reads this group without a null check, so each element node needs one.
        e->AddComponent<engine::OpacityGroup>();
        b.elements[i] = e->AddComponent<game::ResponseBarElement>();
    }
    // These assignments must follow the order of the names above, since the tests pick an element
    // by its index.
    b.states->noRespEle = b.elements[0];
    b.states->respAvailEle = b.elements[1];
    b.states->showRespEle = b.elements[2];
    b.node->SetActive(true);
    return b;
}

float Alpha(game::ResponseBarElement* e) {
    return e->GetNode()->GetComponent<engine::OpacityGroup>()->alpha;
}
bool Shown(game::ResponseBarElement* e) {
    return e->GetNode()->ActiveSelf();
}

TEST(ResponseBar, StartsInItsStartingStateWithOnlyThatElementShown) {
    engine::ManualLoop loop;
    Bar bar = MakeBar(loop.Root());
    loop.Step();
    EXPECT_EQ(bar.states->currentResponseBarState, ResponseBarState::NoResponse) << "starting state";
    EXPECT_TRUE(Shown(bar.elements[0])) << "its element is shown";
    EXPECT_FLOAT_EQ(Alpha(bar.elements[0]), 1.0f) << "at full opacity";
    EXPECT_FALSE(Shown(bar.elements[1])) << "others hidden";
    EXPECT_FALSE(Shown(bar.elements[2])) << "others hidden";
}

TEST(ResponseBar, QuickSuccessiveChangesEndOnTheLastState) {
    engine::ManualLoop loop;
    Bar bar = MakeBar(loop.Root());
    loop.Step();
    bar.states->ChangeState(ResponseBarState::ResponseAvailable);
    // A single step between the two requests leaves the first transition unfinished when the
    // second arrives, which is the situation under test.
    loop.Step();
    bar.states->ChangeState(ResponseBarState::ResponseOpen);
    // Short enough to land inside the fade-out: the element is still active while its opacity has
    // already dropped below 1.
    loop.RunFor(0.15);
    EXPECT_TRUE(Shown(bar.elements[0])) << "the first element is still fading out";
    EXPECT_LT(Alpha(bar.elements[0]), 1.0f) << "and its opacity is going down";
    loop.RunFor(1.0);
    EXPECT_EQ(bar.states->currentResponseBarState, ResponseBarState::ResponseOpen) << "current state is the last asked";
    EXPECT_FALSE(Shown(bar.elements[0])) << "first element hidden";
    EXPECT_FALSE(Shown(bar.elements[1])) << "the intermediate element never stays";
    EXPECT_TRUE(Shown(bar.elements[2])) << "the last state's element is shown";
    EXPECT_FLOAT_EQ(Alpha(bar.elements[2]), 1.0f) << "fully faded in";

    // One step after the repeated request the opacity is still 1; a transition started afresh
    // would have begun to lower it.
    bar.states->ChangeState(ResponseBarState::ResponseOpen);
    loop.Step();
    EXPECT_FLOAT_EQ(Alpha(bar.elements[2]), 1.0f) << "changing to the same state does nothing";
}

TEST(ResponseBar, ElementTakesTheBarHeightBeforeFadingIn) {
    engine::ManualLoop loop;
    Bar bar = MakeBar(loop.Root());
    auto* layout = bar.node->AddComponent<engine::LayoutElement>();
    // The heights differ, 120 for the bar and 400 for the element, so the change shows up in
    // preferredHeight. The widths are equal and should stay at 1000.
    bar.node->Rect().sizeDelta = {1000, 120};
    bar.elements[2]->GetNode()->Rect().sizeDelta = {1000, 400};
    loop.Step();
    bar.states->ChangeState(ResponseBarState::ResponseOpen);
    // Leaves time for the height change and for the fade that comes after it.
    loop.RunFor(1.5);
    EXPECT_NEAR(layout->preferredHeight, 400.0f, 0.5f) << "the bar's preferred height became the element's";
    EXPECT_NEAR(layout->preferredWidth, 1000.0f, 0.5f) << "keeping the bar's width";
    EXPECT_FLOAT_EQ(Alpha(bar.elements[2]), 1.0f) << "then the element faded in";
}

TEST(ResponseBadge, HiddenMidPulseComesBackAtRestAndStartsWithThePause) {
    engine::ManualLoop loop;
    engine::Node* badge = loop.Root()->AddChild("Badge");
    badge->AddComponent<game::ResponseNotifAnimation>();
    loop.RunFor(0.6);  // into the growing step
    EXPECT_GT(badge->Rect().scale.x, 1.0f) << "pulsing after the 0.5 s pause";
    // The check that follows runs without a loop step, so hiding has to rewind the scale at once
    // and not on the next frame.
    badge->SetActive(false);
    EXPECT_FLOAT_EQ(badge->Rect().scale.x, 1.0f) << "rewound to its start when hidden";
    badge->SetActive(true);
    // 0.4 s is still inside the 0.5 s pause. Had the pulse gone on from where it was hidden, the
    // scale would already have left 1.
    loop.RunFor(0.4);
    EXPECT_FLOAT_EQ(badge->Rect().scale.x, 1.0f) << "starts again with the pause";
    // Brings the time since showing to 0.6 s, which is 0.1 s past the pause and into the growing
    // step.
    loop.RunFor(0.2);
    EXPECT_GT(badge->Rect().scale.x, 1.0f) << "then pulses";
}

// Borrowed pointers to one unread badge: its node, the component under test and the label that
// displays the count.
struct Badge {
    engine::Node* node;
    game::NotificationNewMessage* badge;
    engine::TextLabel* number;
};

Badge MakeBadge(engine::Node* root) {
    Badge b{};
    b.node = root->AddChild("Badge");
    // Kept inactive from here on, so the first update with something to show is what turns the
    // badge on.
    b.node->SetActive(false);
    b.badge = b.node->AddComponent<game::NotificationNewMessage>();
    b.badge->notifMessage = b.node->AddChild("Messages");
    // The label is only created as a child of the message part and is not assigned to
    // notificationNumber; the component has to find it by itself.
    b.number = b.badge->notifMessage->AddChild("Number")->AddComponent<engine::TextLabel>();
    b.badge->notifResponse = b.node->AddChild("Responses");
    return b;
}

TEST(UnreadBadge, MessagesBeforeResponses) {
    engine::ManualLoop loop;
    Badge b = MakeBadge(loop.Root());
    b.badge->NewNotificationUpdate(3, 2);
    EXPECT_TRUE(b.node->ActiveSelf()) << "3 messages: shown";
    EXPECT_TRUE(b.badge->notifMessage->ActiveSelf()) << "message part shown";
    EXPECT_FALSE(b.badge->notifResponse->ActiveSelf()) << "response part hidden";
    EXPECT_EQ(b.number->Text(), "3") << "shows the message count only";
    EXPECT_EQ(b.badge->notificationNumber, b.number) << "number label found among the message part's children";

    // The same badge goes from messages to responses, so the update must also hide the part shown
    // before and not just show the new one.
    b.badge->NewNotificationUpdate(0, 2);
    EXPECT_TRUE(b.node->ActiveSelf()) << "responses only: shown";
    EXPECT_FALSE(b.badge->notifMessage->ActiveSelf()) << "message part hidden";
    EXPECT_TRUE(b.badge->notifResponse->ActiveSelf()) << "response part shown";

    b.badge->NewNotificationUpdate(0, 0);
    EXPECT_FALSE(b.node->ActiveSelf()) << "nothing: hidden";
}

TEST(UnreadBadge, PopsInOnceThenPulses) {
    engine::ManualLoop loop;
    Badge b = MakeBadge(loop.Root());
    b.badge->NewNotificationUpdate(1, 0);
    // Read before any loop step: the update itself puts the scale at 0, so the badge is not seen
    // at full size for a frame before it pops.
    EXPECT_FLOAT_EQ(b.node->Rect().scale.x, 0.0f) << "starts the pop from scale 0";
    loop.RunFor(0.55);
    EXPECT_NEAR(b.node->Rect().scale.x, 1.0f, 1e-3) << "popped in after 0.5 s";
    // The count changes while the badge is already visible. Only the change from hidden to shown
    // may start the pop, otherwise the scale would fall back towards 0 here.
    b.badge->NewNotificationUpdate(2, 0);
    loop.Step();
    EXPECT_NEAR(b.node->Rect().scale.x, 1.0f, 1e-3) << "an update while shown does not pop again";
    loop.RunFor(0.6);
    EXPECT_GT(b.node->Rect().scale.x, 1.0f) << "pulsing after the pop and the pause";
    // Both updates come without a step between them, so hiding must make the badge ready for a new
    // pop immediately.
    b.badge->NewNotificationUpdate(0, 0);
    b.badge->NewNotificationUpdate(1, 0);
    EXPECT_FLOAT_EQ(b.node->Rect().scale.x, 0.0f) << "hidden then shown again pops in again";
}

TEST(TypingIndicator, DotsPopInTurnAndRestWhenHidden) {
    engine::ManualLoop loop;
    engine::Node* indicator = loop.Root()->AddChild("Typing");
    // Inactive while the children are added, so the dots are in place when the component wakes.
    indicator->SetActive(false);
    engine::Node* dots[3];
    for (int i = 0; i < 3; ++i) dots[i] = indicator->AddChild("Dot");
    // A fourth child that must stay out of the list; the size check below expects exactly three.
    indicator->AddChild("NotADot");
    auto* writing = indicator->AddComponent<game::WritingNotification>();
    indicator->SetActive(true);
    ASSERT_EQ(writing->Dots().size(), 3u) << "three dots right after the indicator";
    EXPECT_EQ(writing->Dots()[0], dots[0]) << "first dot";
    EXPECT_EQ(writing->Dots()[2], dots[2]) << "third dot";
    // At 0.3 s the first dot has finished its 0.25 s rise and the third, which starts at 0.4 s,
    // has not moved.
    loop.RunFor(0.3);
    EXPECT_NEAR(dots[0]->Rect().scale.x, 1.0f, 0.05f) << "first dot up after 0.25 s";
    EXPECT_LT(dots[2]->Rect().scale.x, 0.01f) << "third dot waits until 0.4 s";
    // The total is now 0.7 s. The third dot rises from 0.4 s to 0.65 s, the end of the cycle, so
    // 0.05 s into the next cycle it is back near 0 and not at full size.
    loop.RunFor(0.4);  // past the 0.65 s cycle: the next one starts from zero
    EXPECT_LT(dots[2]->Rect().scale.x, 0.5f) << "each cycle starts again from the dots at 0";
    indicator->SetActive(false);
    // No step runs after hiding, so the dots must be reset by the deactivation itself.
    for (engine::Node* d : dots) EXPECT_FLOAT_EQ(d->Rect().scale.x, 0.0f) << "dots rest at 0 while hidden";
    indicator->SetActive(true);
    loop.RunFor(0.3);
    EXPECT_NEAR(dots[0]->Rect().scale.x, 1.0f, 0.05f) << "restarts from the beginning when shown again";
}

}  // namespace
