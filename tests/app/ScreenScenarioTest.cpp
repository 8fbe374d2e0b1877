// The conversation screen on the headless game: threads rebuilt from chat logs, pop-ins, grouping,
// badges, the reader who scrolled up, obstructors, and the locked and priced response buttons.
// The game runs on the manual clock with the UI laid out on a 540 x 960 screen.
#include "ScenarioHarness.h"

#include "app/scene/MainScreen.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/SoundManager.h"
#include "game/story/ReadingComfort.h"
#include "game/story/ResponseBarElement.h"
#include "game/story/ResponseBarStates.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/ActiveConversantTemplate.h"
#include "game/ui/ConversationButtonTemplate.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/NotificationNewMessage.h"
#include "game/ui/ObstructorElement.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/TextingLineTemplate.h"
#include "dialogue/Localization.h"
#include "game/ui/Widgets.h"
#include "game/ui/WritingNotification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using apptest::FindNamed;


// A scenario of the Screen package with the UI laid out (no renderer: nothing is drawn).
struct ScreenScenario {
    // The session is created unbooted so that the window size is set and the UI system sits on the
    // session's frame loop before Boot() runs; booting first would start the game with nothing to
    // lay it out. The config edit makes the story begin in the Screen package, and flow picks
    // which scenario story is played. The sound manager is initialised without opening an audio
    // device, so a test can still ask whether a sound is playing.
    explicit ScreenScenario(const std::string& flow)
        : s(
              flow, [](nlohmann::json& c) { c["beginning"]["package"] = "Screen"; }, /*boot=*/false) {
        engine::Screen::SetSize(540, 960);
        ui = std::make_unique<engine::UiSystem>(s.session->Loop());
        s.Boot();
        s.Hub().soundManager->Init(std::string(ZODIRID_CONTENT_DIR) + "/sounds", /*openDevice=*/false);
    }
    // The UI system goes first: it leaves the session's frame loop.
    ~ScreenScenario() { ui.reset(); }

    game::ConversationDisplayManager& Screen() { return *s.Scene().screen; }
    // A reference to the screen's own list, read afresh at each call. It changes whenever a thread
    // is displayed or a message arrives, so a test that wants to compare before and after must
    // copy it.
    std::vector<engine::Node*>& Lines() { return Screen().instantiatedLines; }
    // Gives null both for an index past the end and for a line without a message bubble, such as a
    // thought. Tests use the null to tell the two kinds of line apart, and dereference the result
    // directly only where the thread's make-up is already known.
    game::TextingLineTemplate* Texting(size_t i) {
        return i < Lines().size() ? Lines()[i]->GetComponent<game::TextingLineTemplate>() : nullptr;
    }
    // False has several causes: no such line, a line without a bubble, a bubble without a portrait
    // image, or a portrait that is switched off. A false result therefore proves a hidden portrait
    // only where the line is known to be a bubble.
    bool PortraitShown(size_t i) {
        auto* t = Texting(i);
        return t && t->portraitImage && t->portraitImage->GetNode()->ActiveSelf();
    }
    // 0 is the bottom of the thread and 1 its top. The tests accept up to 0.02 as being at the
    // bottom, since layout and scrolling work in floats.
    float NormY() { return Screen().scrollRect->VerticalNormalizedPosition(); }
    // Looks in the thread's chat log and not at the screen, so it turns true once the story has
    // logged the entry, whether or not that thread is open or the message has been seen.
    bool Logged(const std::string& thread, const std::string& tech) {
        for (const auto& e : s.Log(thread))
            if (e.EntryTechName == tech) return true;
        return false;
    }
    // Answers the player's single line, then waits for the four-way choice.
    bool ReachChoice() {
        // The steps short-circuit: nothing is chosen if T_Me is never offered, and the result is
        // false as soon as one step fails. Waiting for T_Plain stands for the whole choice; a test
        // that needs the other responses checks them itself.
        return s.WaitForResponse("AnaThread", "T_Me") && s.Choose("AnaThread", "T_Me") &&
               s.WaitForResponse("AnaThread", "T_Plain");
    }
    // Finds the button through the technical name of the dialogue entry its response leads to, and
    // tolerates an empty slot or a button without a target. The pointer belongs to the set of
    // responses now displayed, so it must be fetched again after the bar has been reopened.
    game::ResponseButtonTemplate* Button(const std::string& tech) {
        for (auto* b : Screen().currentDisplayedResponses)
            if (b && b->target && b->target->Target && b->target->Target->TechnicalName == tech) return b;
        return nullptr;
    }

    // Declared before ui because ui is built on this session's loop. Members are destroyed in
    // reverse order, which agrees with the explicit reset in the destructor.
    apptest::Scenario s;
    std::unique_ptr<engine::UiSystem> ui;
};

TEST(ScreenScenario, ThreadPopsInLiveAndRebuildsWithoutPopInsGroupingARun) {
    ScreenScenario t("Thread");
    ASSERT_TRUE(t.s.WaitForEntries("AnaThread", 1)) << "first message";
    auto* first = t.Texting(0);
    ASSERT_NE(first, nullptr) << "a bubble for the first message";
    // The scale has to be read before the clock runs on, because the pop-in ends at a scale of 1
    // and would then look the same as a rebuilt line.
    EXPECT_LT(first->bubble->Rect().scale.x, 1.0f) << "a message arriving in the open thread pops in";
    ASSERT_TRUE(t.ReachChoice()) << "the choice is offered";
    t.s.RunFor(1.0);
    ASSERT_EQ(t.Lines().size(), t.s.Log("AnaThread").size()) << "one element per chat-log entry";

    game::NpcInfo& ben = t.s.Thread("BenThread");
    game::NpcInfo& ana = t.s.Thread("AnaThread");
    // Going through Ben's empty thread shows that the old elements are dropped: any left over
    // would make Ana's count higher than six when her log is built again.
    t.Screen().DisplayConversation(&ben);
    EXPECT_TRUE(t.Lines().empty()) << "Ben's empty thread";
    t.Screen().DisplayConversation(&ana);
    ASSERT_EQ(t.Lines().size(), 6u) << "Ana's thread rebuilt from her log";
    for (size_t i = 0; i < t.Lines().size(); ++i) {
        // A line without a bubble, like the thought, has no scale to check and is passed over
        // here; the check on index 3 below covers it.
        engine::Node* bubble = t.Texting(i) ? t.Texting(i)->bubble : nullptr;
        if (bubble) {
            EXPECT_FLOAT_EQ(bubble->Rect().scale.x, 1.0f) << "no pop-in on a rebuild, line " << i;
        }
    }
    EXPECT_FALSE(t.PortraitShown(0)) << "the first of Ana's run loses its portrait";
    EXPECT_TRUE(t.PortraitShown(1)) << "the last of the run keeps it";
    EXPECT_TRUE(t.PortraitShown(2)) << "the player's single message keeps its portrait";
    EXPECT_EQ(t.Texting(3), nullptr) << "a thought has no message bubble";
    EXPECT_TRUE(t.PortraitShown(5)) << "a message after the thought starts a new run";
    EXPECT_TRUE(t.Texting(5)->additionalSpaceElement->ActiveSelf()) << "with the extra space of a new run";
    EXPECT_FALSE(t.Texting(1)->additionalSpaceElement->ActiveSelf()) << "a continued run has no extra space";
    EXPECT_EQ(t.Texting(2)->subtitleTime->Text(), t.s.Log("AnaThread")[2].Time)
        << "the time label shows the entry's time";

    // An entry of a package that is not loaded is skipped with one warning; the rest is shown.
    engine::LogCapture log;
    // The log now holds seven entries, of which one cannot be found, so six lines are expected
    // again. The capture starts just before this, so the count of one warning covers this rebuild
    // alone. Displaying the thread that is already open does rebuild it, unlike a click on its
    // button.
    ana.chatLog->insert(ana.chatLog->begin() + 1,
                        game::DialogueEntryLogged("Not_Loaded_Anywhere", game::MessageType::Conversant, "22:20"));
    t.Screen().DisplayConversation(&ana);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                        "Trying to display a message that couldn't be retrieved in the database, package not loaded?"),
              1)
        << "one warning for the missing entry";
    EXPECT_EQ(t.Lines().size(), 6u) << "the other entries are all shown";
}

TEST(ScreenScenario, ALongThreadIsBuiltOverFramesFadedOutAndNewMessagesComeAfterIt) {
    ScreenScenario t("Thread");
    ASSERT_TRUE(t.ReachChoice()) << "the choice is offered";
    t.s.RunFor(1.0);
    game::NpcInfo& ana = t.s.Thread("AnaThread");
    game::NpcInfo& ben = t.s.Thread("BenThread");
    // Ana's six entries over and over: every line's neighbours repeat with them.
    const game::ChatLogList six = *ana.chatLog;
    ASSERT_EQ(six.size(), 6u);
    constexpr size_t perFrame = game::ConversationDisplayManager::kLinesPerFrame;
    // Two full batches plus 100 lines give three steps: perFrame lines within the display call, 2
    // * perFrame after one frame, and the remaining 100 after the second. This holds as long as
    // kLinesPerFrame is at least 100; a smaller value would need another frame.
    const size_t total = 2 * perFrame + 100;
    // The six entries above are a copy, so emptying the log leaves the pattern intact. Refilled by
    // i % 6, entry 6 repeats entry 0, entry 7 repeats entry 1, and so on.
    ana.chatLog->clear();
    for (size_t i = 0; i < total; ++i) ana.chatLog->push_back(six[i % 6]);
    t.Screen().DisplayConversation(&ben);
    t.Screen().DisplayConversation(&ana);
    EXPECT_EQ(t.Lines().size(), perFrame) << "the first lines at once";
    EXPECT_TRUE(t.Screen().ThreadStillBuilding());
    auto* group = t.Screen().textContent->GetComponent<engine::OpacityGroup>();
    t.s.Step();
    EXPECT_EQ(t.Lines().size(), 2 * perFrame) << "the next ones in the next frame";
    // The opacity is checked while a batch is still outstanding. After the last batch the thread
    // fades in over time, which is why the check for full opacity waits a second.
    EXPECT_EQ(group->alpha, 0.0f) << "faded out while it builds";
    t.s.Step();
    EXPECT_EQ(t.Lines().size(), total);
    EXPECT_FALSE(t.Screen().ThreadStillBuilding());
    t.s.RunFor(1.0);
    EXPECT_EQ(group->alpha, 1.0f) << "shown once built";
    EXPECT_LE(t.NormY(), 0.02f) << "at the bottom";
    // The lines built in different frames group as those of one frame.
    for (size_t i = perFrame - 12; i < perFrame + 12; ++i) {
        // Lines i and i + 6 come from the same entry with the same neighbours, so they must look
        // alike. The 24 values of i straddle the border between the first two batches; if a batch
        // ignored the line before it, the run at the border would be cut and differ from its
        // repeat six lines on.
        EXPECT_EQ(t.PortraitShown(i), t.PortraitShown(i + 6)) << "line " << i;
        EXPECT_EQ(t.Texting(i) != nullptr, t.Texting(i + 6) != nullptr) << "line " << i;
    }

    // A message logged while the thread builds goes after all of it.
    t.Screen().DisplayConversation(&ben);
    t.Screen().DisplayConversation(&ana);
    ASSERT_TRUE(t.Screen().ThreadStillBuilding());
    // The entry is put in the log first and announced to the screen afterwards. The screen must
    // finish the outstanding lines without also building the new entry from the log, or it would
    // appear twice and the count would be total + 2 instead of total + 1.
    ana.chatLog->push_back(six[0]);
    t.Screen().NewMessageIncoming(&ana, six[0], six[0].Type);
    EXPECT_FALSE(t.Screen().ThreadStillBuilding()) << "the rest was built first";
    ASSERT_EQ(t.Lines().size(), total + 1);
    EXPECT_EQ(t.Lines().size(), ana.chatLog->size()) << "one element per entry";
}

TEST(ScreenScenario, ReclickingTheOpenThreadOnlyScrollsAndPortraitsFollowPictureChanges) {
    ScreenScenario t("Thread");
    ASSERT_TRUE(t.ReachChoice()) << "the choice is offered";
    t.s.RunFor(1.0);
    game::NpcInfo& ana = t.s.Thread("AnaThread");
    // A copy of the node pointers. Comparing pointers shows that the same elements are still
    // there, which a comparison of counts or texts could not tell from an identical rebuild.
    const std::vector<engine::Node*> before = t.Lines();
    t.Screen().ButtonConversantClicked(&ana);
    EXPECT_EQ(t.Lines(), before) << "the open thread is not rebuilt when its button is clicked again";

    ana.profilePictures.pictures.push_back("portraits/nora_small");
    // The index is computed after the push, so it names the picture just added. The list and the
    // index only hold the data; the bubbles and the header follow when
    // UpdateDisplayedProfilePictures() is called.
    ana.profilePictures.currentIndex = static_cast<int32_t>(ana.profilePictures.pictures.size()) - 1;
    t.Screen().UpdateDisplayedProfilePictures();
    EXPECT_EQ(t.Texting(1)->portraitImage->SpriteName(), "portraits/nora_small") << "a bubble already shown follows";
    EXPECT_EQ(t.Screen().activeConversantZone->conversantPicture->SpriteName(), "portraits/nora_small")
        << "the header follows";
    // The bubble and the header are right as soon as the call returns, while the list button is
    // checked one frame later.
    t.s.Step();
    auto* buttonPicture = ana.button->FindChild("Portrait")->GetComponent<engine::Image>();
    EXPECT_EQ(buttonPicture->SpriteName(), "portraits/nora_small") << "the conversant's button follows";
}

// Follows one four-way choice through refusal and payment. T_Locked must never play, T_Premium is
// tried first with too little currency and then with enough, and T_Free covers a price key that
// carries no amount. The order matters, since the successful purchase moves the story on and uses
// up the choice.
TEST(ScreenScenario, LockedPremiumAndFreeResponseButtons) {
    ScreenScenario t("Thread");
    ASSERT_TRUE(t.ReachChoice()) << "the choice is offered";
    t.s.Step();
    ASSERT_EQ(t.Screen().currentDisplayedResponses.size(), 4u) << "one button per response";
    auto* plain = t.Button("T_Plain");
    auto* locked = t.Button("T_Locked");
    auto* premium = t.Button("T_Premium");
    auto* unknown = t.Button("T_Free");
    ASSERT_TRUE(plain && locked && premium && unknown) << "every response has its button";
    // Which template a button was made from is read from its node's name.
    EXPECT_EQ(plain->GetNode()->Name(), "Response") << "normal template";
    EXPECT_EQ(locked->GetNode()->Name(), "ResponseLocked") << "locked template";
    EXPECT_EQ(premium->GetNode()->Name(), "ResponsePremium") << "premium template";
    EXPECT_EQ(unknown->GetNode()->Name(), "ResponsePremium") << "a price key means the premium template";
    EXPECT_EQ(t.Screen().responseBar->currentResponseBarState, game::ResponseBarState::ResponseAvailable)
        << "the bar offers the responses";

    EXPECT_TRUE(locked->choiceLocked) << "locked";
    EXPECT_EQ(locked->choicePrice, 300) << "a locked choice still shows its price";
    EXPECT_EQ(locked->priceLabel->LocaKey(), game::ResponseButtonTemplate::kPriceAmountKey) << "price label key";
    EXPECT_EQ(locked->priceLabel->label.Parameters, std::vector<std::string>{"300"}) << "price parameter";
    EXPECT_FALSE(locked->GetComponent<engine::Selectable>()->interactable()) << "a locked button is not selectable";
    EXPECT_EQ(unknown->choicePrice, 0) << "a key without an amount is free";
    EXPECT_FALSE(unknown->priceLabel->GetNode()->ActiveSelf()) << "and shows no price";

    const size_t before = t.s.Log("AnaThread").size();
    // Called directly, without a pointer, so the button not being selectable cannot be what stops
    // it: the response itself has to refuse. The two seconds that follow give a wrongly started
    // branch time to reach the log.
    locked->DirectlyPlayResponseSelected();
    t.s.RunFor(2.0);
    EXPECT_EQ(t.s.Log("AnaThread").size(), before) << "a locked response never plays";

    // Not enough currency: nothing is paid, the flow waits, the hold buttons work again.
    t.s.Hub().hardCurrencyManager->currentHardCurrency = 100;
    // Switches the hold buttons off first, as a starting state. Without this, the check below that
    // the plain button is interactable would pass even if the refused payment had switched nothing
    // back on.
    premium->GetComponent<game::HoldingButton>()->DeactivateAllHoldingButtonsSameParent();
    premium->DirectlyPlayResponseSelected();
    t.s.RunFor(2.0);
    EXPECT_EQ(t.s.Log("AnaThread").size(), before) << "an unpaid premium response does not play";
    EXPECT_EQ(t.s.Hub().hardCurrencyManager->currentHardCurrency, 100) << "the balance is unchanged";
    EXPECT_TRUE(plain->GetComponent<game::HoldingButton>()->interactable) << "the other hold buttons are usable again";

    // Enough currency: paid once, remembered, analytics sent, the branch plays.
    t.s.Hub().hardCurrencyManager->currentHardCurrency = 500;
    // The payment happens within this call: 500 - 300 leaves 200, checked before the clock moves.
    // The same goes for the remembered choice and the analytics event; only the branch itself
    // needs time to play.
    premium->DirectlyPlayResponseSelected();
    EXPECT_EQ(t.s.Hub().hardCurrencyManager->currentHardCurrency, 200) << "the price was taken";
    const auto& paid = *t.s.Conversations().paidChoicesTechNames;
    EXPECT_NE(std::find(paid.begin(), paid.end(), "T_Premium"), paid.end()) << "the paid choice is remembered";
    const auto& events = t.s.Hub().analyticsManager->sentEvents;
    // Accepts one or more events of this name, and does not look at their number or contents.
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const game::AnalyticsEvent& e) {
        return e.name == "hc_spent";
    })) << "the spending is reported";
    EXPECT_TRUE(t.s.RunUntil([&] { return t.Logged("AnaThread", "T_Premium"); }, 10.0)) << "the premium branch plays";
}

// The hold times lie on both sides of the limit: 0.3 s is too short and 0.8 s is enough. The two
// cancelled holds last 1.2 s in all, longer than the one that succeeds, so it is the drag or the
// back key that stops them and not their length.
TEST(ScreenScenario, HoldingAResponseWithThePointerSendsIt) {
    ScreenScenario t("Thread");
    ASSERT_TRUE(t.ReachChoice()) << "the choice is offered";
    t.Screen().ButtonResponseMenuClicked();
    // The panel needs time to open. The button's bounds are read only once it has, because a
    // centre taken while the panel is still moving would miss the button later.
    t.s.RunFor(1.5);
    ASSERT_EQ(t.Screen().responseBar->currentResponseBarState, game::ResponseBarState::ResponseOpen)
        << "responses open";
    auto* plain = t.Button("T_Plain");
    ASSERT_NE(plain, nullptr) << "the plain response's button";
    const engine::RectF bounds = engine::GeometryOf(plain->GetNode()).Bounds();
    const engine::Vec2 centre{bounds.x + bounds.width / 2, bounds.y + bounds.height / 2};
    auto& input = engine::Input::Instance();

    input.PointerDown(centre);
    t.s.RunFor(0.3);
    input.PointerUp(centre);
    t.s.RunFor(2.0);
    EXPECT_FALSE(t.Logged("AnaThread", "T_Plain")) << "a press released early sends nothing";

    // Dragging off the button lets go of the hold, even when the pointer stays down long enough.
    input.PointerDown(centre);
    t.s.RunFor(0.2);
    // The button reaches half its height from the centre, so three heights away is well outside
    // it.
    input.PointerMove({centre.x, centre.y + bounds.height * 3});
    t.s.RunFor(1.0);
    input.PointerUp({centre.x, centre.y + bounds.height * 3});
    t.s.RunFor(2.0);
    EXPECT_FALSE(t.Logged("AnaThread", "T_Plain")) << "a hold dragged off the button sends nothing";

    // The back key during a hold lets go of it; holding on afterwards sends nothing.
    input.PointerDown(centre);
    t.s.RunFor(0.2);
    input.KeyDown(engine::Key::Back);
    t.s.RunFor(1.0);
    input.PointerUp(centre);
    t.s.RunFor(2.0);
    EXPECT_FALSE(t.Logged("AnaThread", "T_Plain")) << "the back key cancels the hold";
    // The input object is shared by the whole process and the back key was pressed without a
    // release, so it is reset before the next press.
    input.Reset();

    // Back on the thread with the responses open again.
    t.Screen().ButtonConversantClicked(&t.s.Thread("AnaThread"));
    t.Screen().ButtonResponseMenuClicked();
    t.s.RunFor(1.5);
    // The thread was opened and its responses unfolded again, so the button and its bounds are
    // looked up anew rather than reusing the earlier pointer and centre.
    plain = t.Button("T_Plain");
    ASSERT_NE(plain, nullptr) << "the plain response's button again";
    const engine::RectF again = engine::GeometryOf(plain->GetNode()).Bounds();
    const engine::Vec2 middle{again.x + again.width / 2, again.y + again.height / 2};
    input.PointerDown(middle);
    t.s.RunFor(0.8);
    input.PointerUp(middle);
    EXPECT_TRUE(t.s.RunUntil([&] { return t.Logged("AnaThread", "T_Plain"); }, 5.0))
        << "holding half a second sends it";
}

TEST(ScreenScenario, ListAndThreadSideBySideFromFiveByFourOn) {
    ScreenScenario t("Thread");
    engine::Node* list = FindNamed(t.s.Scene().root, "ListScreen");
    engine::Node* thread = FindNamed(t.s.Scene().root, "ThreadScreen");
    ASSERT_TRUE(list && thread) << "the two screens";
    // The limit is a width to height ratio of 1.25. 1270 x 1024 is about 1.24 and still shows one
    // screen, 1280 x 1024 is exactly 1.25 and shows both, and 1000 x 900 is about 1.11. All sizes
    // are applied in turn to one running scene, and the first size comes back at the end to check
    // that the layout also returns to a single screen.
    const struct {
        int w, h;
        bool both;
    } cases[] = {{540, 960, false}, {1000, 900, false}, {1270, 1024, false}, {1280, 1024, true},
                 {1200, 700, true}, {1600, 900, true}, {540, 960, false}};
    for (const auto& c : cases) {
        engine::Screen::SetSize(c.w, c.h);
        t.s.Step(2);
        // For a narrow window this only says that the two are not both active; it does not say
        // which one is.
        EXPECT_EQ(list->ActiveSelf() && thread->ActiveSelf(), c.both) << c.w << " x " << c.h;
    }
}

TEST(ScreenScenario, StartUpLabelsReceiveTheirTextThroughTheLabelHook) {
    ScreenScenario t("Thread");
    EXPECT_EQ(FindNamed(FindNamed(t.s.Scene().root, "ListScreen"), "Footer"), nullptr)
        << "no version or device id under the list";
    engine::Node* footer = FindNamed(t.s.Hub().settingsScreen->GetNode(), "Row_SettingsVersion")->Parent();
    ASSERT_NE(footer, nullptr) << "the settings' About row";
    // A missing node or label gives a text that no label has, so the comparison fails with a
    // readable value instead of a null dereference.
    auto text = [&](const char* name) {
        engine::Node* n = FindNamed(footer, name);
        auto* label = n ? n->GetComponent<engine::TextLabel>() : nullptr;
        return label ? label->Text() : std::string("<none>");
    };
    EXPECT_EQ(text("Version"), "v. " + engine::Device::ApplicationVersion()) << "the version label is bound";
    // The scenario story has no text for the key: the runtime delivers the key itself.
    EXPECT_EQ(text("DeviceId"), "SaveMenuDeviceId") << "the device-id label receives its text through the hook";

    // Any screen label handed to the hook directly lands on its text (userData is a RichTextTarget).
    auto* label = FindNamed(footer, "DeviceId")->GetComponent<game::LocalizedText>();
    ASSERT_TRUE(dialogue::Localization::GetTextAssignmentHook()) << "the hub installed the hook";
    dialogue::Localization::GetTextAssignmentHook()(label->label, "Device id: 42");
    EXPECT_EQ(text("DeviceId"), "Device id: 42");
}

TEST(ScreenScenario, BadgesCountMessagesBeforeResponses) {
    ScreenScenario t("Badges");
    ASSERT_TRUE(t.s.WaitForResponse("BenThread", "B_Answer")) << "Ben's choice is offered";
    t.s.Step();
    game::NpcInfo& ben = t.s.Thread("BenThread");
    EXPECT_EQ(ben.notificationNewMessagesNotSeen, 2) << "Ben's two messages are unread (Ana's thread is open)";
    auto* total = t.Screen().zoneTotalNotifications;
    EXPECT_TRUE(total->GetNode()->ActiveSelf()) << "the total badge shows";
    // A choice is waiting in Ben's thread as well, yet the badge shows one kind at a time: unread
    // messages take precedence, and the response is not added to the number.
    EXPECT_TRUE(total->notifMessage->ActiveSelf()) << "with messages before responses";
    EXPECT_FALSE(total->notifResponse->ActiveSelf()) << "the response part waits";
    EXPECT_EQ(total->notificationNumber->Text(), "2") << "the count is of messages only";
    t.s.Step();
    auto* button = ben.button->GetComponentInChildren<game::NotificationNewMessage>(true);
    ASSERT_NE(button, nullptr) << "Ben's button has a badge";
    EXPECT_EQ(button->notificationNumber->Text(), "2") << "Ben's button counts his messages";
    EXPECT_TRUE(button->notifMessage->ActiveSelf()) << "messages first on the button too";

    t.s.Scene().screen->ButtonConversantClicked(&ben);
    t.s.RunFor(1.0);
    EXPECT_EQ(ben.notificationNewMessagesNotSeen, 0) << "opening Ben's thread at the bottom clears his count";
    // Ben's choice has still not been answered, but his is now the open thread, and this badge
    // speaks for the others.
    EXPECT_FALSE(total->GetNode()->ActiveSelf()) << "nothing else is waiting: the total badge hides";
}

TEST(ScreenScenario, AReaderScrolledUpKeepsPlaceAndCountUntilScrollingDown) {
    ScreenScenario t("Long");
    ASSERT_TRUE(t.s.RunUntil([&] { return t.Logged("AnaThread", "L_14"); })) << "the long thread";
    t.s.RunFor(1.0);
    auto* scroll = t.Screen().scrollRect;
    // A precondition for the rest: if everything fitted in the view, there would be no place above
    // the bottom to scroll to.
    ASSERT_GT(scroll->ContentSize().y, scroll->ViewportSize().y) << "the thread is taller than its view";
    scroll->SetVerticalNormalizedPosition(0.5f);
    t.s.Step();
    // The position of the content is compared rather than the normalized one. A new message makes
    // the content taller, which changes the normalized value even when nothing moves in front of
    // the reader.
    const float contentY = scroll->content->Rect().anchoredPosition.y;
    ASSERT_TRUE(t.s.RunUntil([&] { return t.Logged("AnaThread", "L_Seen"); })) << "the must-be-seen message arrives";
    game::SoundManager* sounds = t.s.Hub().soundManager;
    // Asked right after the arrival, before the three seconds below give the sound time to end.
    EXPECT_TRUE(sounds->notificationAS.IsPlaying()) << "a message the reader does not see rings the notification";
    // Long enough for an unwanted scroll, or for the story wrongly going on, to show up in the
    // checks that follow.
    t.s.RunFor(3.0);
    EXPECT_NEAR(scroll->content->Rect().anchoredPosition.y, contentY, 1.0f) << "the thread did not move";
    EXPECT_GT(t.NormY(), 0.02f) << "and the reader is still above the bottom";
    game::NpcInfo& ana = t.s.Thread("AnaThread");
    EXPECT_GE(ana.notificationNewMessagesNotSeen, 1) << "the unread count stays";
    EXPECT_TRUE(ana.mustBeSeenBeforeContinue) << "the story waits for the message to be seen";
    EXPECT_FALSE(t.Logged("AnaThread", "L_After")) << "and does not go on";
    EXPECT_TRUE(t.Screen().goToBottomButton->stateIsActive) << "the go-to-bottom button shows";

    // Reaching the bottom is what counts as having seen the message: it clears the count and
    // releases the story, which was held by mustBeSeenBeforeContinue.
    t.Screen().GoToBottomFromSpecificButton();
    t.s.RunFor(1.0);
    EXPECT_EQ(ana.notificationNewMessagesNotSeen, 0) << "scrolling down clears the count";
    EXPECT_TRUE(t.s.RunUntil([&] { return t.Logged("AnaThread", "L_After"); }, 10.0)) << "and the story goes on";
    EXPECT_FALSE(t.Screen().goToBottomButton->stateIsActive) << "the go-to-bottom button hides at the bottom";
}

TEST(ScreenScenario, ElementsFarOffScreenAreCulledBehindSpacersThatKeepTheHeight) {
    ScreenScenario t("Long");
    ASSERT_TRUE(t.s.RunUntil([&] { return t.Logged("AnaThread", "L_14"); })) << "the long thread";
    t.s.RunFor(1.0);
    auto* scroll = t.Screen().scrollRect;
    EXPECT_LE(t.NormY(), 0.02f) << "a reader at the bottom is kept at the bottom as the thread grows";
    const float height = scroll->ContentSize().y;
    scroll->SetVerticalNormalizedPosition(1.0f);  // the top: the last messages are far below the screen
    t.s.RunFor(0.5);
    size_t culled = 0;
    // A culled line stays in the list and is merely inactive, so the list's size says nothing
    // about culling and the inactive nodes are counted instead.
    for (engine::Node* line : t.Lines()) culled += line->ActiveSelf() ? 0 : 1;
    EXPECT_GT(culled, 0u) << "messages far below the screen are deactivated";
    EXPECT_GT(t.Screen().afterOptimizElement->minHeight, 0.0f) << "the spacer below stands in for them";
    // The scroll position is relative to the content's height. If the spacer did not take over the
    // height of the inactive lines, the content would shrink and the view would jump as lines were
    // culled. Two units are allowed for rounding.
    EXPECT_NEAR(scroll->ContentSize().y, height, 2.0f) << "the content keeps its height";
    EXPECT_TRUE(t.Lines().front()->ActiveSelf()) << "messages on screen stay";

    scroll->SetVerticalNormalizedPosition(0.0f);
    t.s.RunFor(0.5);
    EXPECT_TRUE(t.Lines().back()->ActiveSelf()) << "back at the bottom, the last message is shown again";
    EXPECT_NEAR(scroll->ContentSize().y, height, 2.0f) << "and the height is still the same";
}

TEST(ScreenScenario, AnObstructorHoldsTheEndSeenCheckUntilRemoved) {
    ScreenScenario t("Covered");
    engine::Node* menu = t.s.Scene().root->AddChild("Menu");
    auto* obstructor = menu->AddComponent<game::ObstructorElement>();
    // The overlay is in place before the first message can arrive, so no message is seen before
    // the thread is covered. Adding it twice matters for the removal: with two entries, one
    // removal would leave the thread hidden.
    obstructor->AddToObstructorsActivatedList();
    obstructor->AddToObstructorsActivatedList();
    EXPECT_EQ(t.Screen().activatedObstructorElements.size(), 1u) << "an overlay added twice is listed once";
    EXPECT_TRUE(t.Screen().IsConversationThreadHidden()) << "the thread is hidden";
    ASSERT_TRUE(t.s.RunUntil([&] { return t.Logged("AnaThread", "O_Seen"); })) << "the message arrives under the menu";
    t.s.RunFor(3.0);
    game::NpcInfo& ana = t.s.Thread("AnaThread");
    EXPECT_EQ(ana.notificationNewMessagesNotSeen, 1) << "not seen while covered";
    EXPECT_FALSE(t.Logged("AnaThread", "O_After")) << "the story waits";

    obstructor->RemoveFromObstructorsActivatedList();
    // Read without stepping a frame, so the check must run inside the removal itself and not at
    // some later update.
    EXPECT_EQ(ana.notificationNewMessagesNotSeen, 0) << "removing the overlay runs the end-seen check";
    EXPECT_TRUE(t.s.RunUntil([&] { return t.Logged("AnaThread", "O_After"); }, 10.0)) << "and the story goes on";

    // A destroyed overlay that never removed itself is dropped when the hidden state is asked.
    engine::Node* popup = t.s.Scene().root->AddChild("Popup");
    popup->AddComponent<game::ObstructorElement>()->AddToObstructorsActivatedList();
    popup->Destroy();
    // One frame passes after Destroy() so that the destruction is complete before the hidden state
    // is asked.
    t.s.Step();
    EXPECT_FALSE(t.Screen().IsConversationThreadHidden()) << "the destroyed overlay no longer hides the thread";
}

TEST(ScreenScenario, GroupThreadKeepsOnePortraitPerRunOfOneSpeaker) {
    ScreenScenario t("Crowd");
    ASSERT_TRUE(t.s.RunUntil([&] { return t.Logged("CrewThread", "K_Ben"); })) << "the group's messages";
    game::NpcInfo& crew = t.s.Thread("CrewThread");
    t.Screen().ButtonConversantClicked(&crew);
    ASSERT_EQ(t.Lines().size(), 3u) << "three messages in the group thread";
    EXPECT_FALSE(t.PortraitShown(0)) << "Ana's first message continues into her second";
    EXPECT_TRUE(t.PortraitShown(1)) << "Ana's last message of the run shows her portrait";
    EXPECT_TRUE(t.PortraitShown(2)) << "Ben, a different speaker, keeps his";
    // In a group the speaker differs from the thread: each bubble points to the writer's own
    // NpcInfo, here Ana's and Ben's, and not to that of the crew.
    EXPECT_EQ(t.Texting(1)->speakingConversant, &t.s.Thread("AnaThread")) << "the bubble knows its speaker";
    EXPECT_EQ(t.Texting(2)->speakingConversant, &t.s.Thread("BenThread")) << "in a group too";
}

TEST(ScreenScenario, GroupThreadNamesTheWriterOnBubblesPreviewAndHeader) {
    ScreenScenario t("Gang");
    game::NpcInfo& crew = t.s.Thread("CrewThread");
    ASSERT_TRUE(t.s.RunUntil([&] { return t.Logged("CrewThread", "N_Ben"); })) << "the group's first messages";
    t.Screen().ButtonConversantClicked(&crew);
    // The header and the typing dots can only be checked while a message is being written, so the
    // test stops in that phase, with three messages logged and a fourth on its way.
    ASSERT_TRUE(t.s.RunUntil([&] { return crew.isWriting; }, 5.0)) << "Ben types his long message";
    t.s.Step(2);
    ASSERT_EQ(t.Lines().size(), 3u) << "three messages so far";
    // Gives "-" for a line without a bubble as well as for a hidden name. It reads whichever
    // thread is displayed at the time of the call, so it serves for Ana's thread at the end too.
    auto sender = [&](size_t i) {
        auto* texting = t.Texting(i);
        const bool shown = texting && texting->senderNameElement && texting->senderNameElement->ActiveSelf();
        return shown ? texting->senderName->target->Text() : std::string("-");
    };
    EXPECT_EQ(sender(0), "Ana") << "the first bubble of Ana's run is named";
    EXPECT_EQ(sender(1), "-") << "her second is not";
    EXPECT_EQ(sender(2), "Ben") << "Ben's run is named";
    auto* header = t.Screen().activeConversantZone;
    EXPECT_EQ(header->conversantUserName->target->Text(), "Ben is typing\u2026") << "the header says who types";

    auto* row = crew.button->GetComponent<game::ConversationButtonTemplate>();
    ASSERT_NE(row, nullptr);
    // The preview's text is kept up to date even while its node is hidden behind the typing dots,
    // so text and visibility are checked separately.
    EXPECT_EQ(row->buttonSubtitleCareTaker->target->Text(), "Ben: Ben joins") << "the preview names the writer";
    EXPECT_FALSE(row->buttonSubtitleCareTaker->GetNode()->ActiveSelf()) << "the typing dots take the preview's place";
    EXPECT_TRUE(row->writingNot->GetNode()->ActiveSelf()) << "the dots show";

    ASSERT_TRUE(t.s.RunUntil([&] { return t.Logged("CrewThread", "N_Emoji"); })) << "the emoji message";
    t.s.Step(2);
    EXPECT_EQ(row->buttonSubtitleCareTaker->target->Text(), "Ben: <sprite name=emoji/house>")
        << "a message of emoji alone previews its emoji";
    EXPECT_TRUE(row->buttonSubtitleCareTaker->GetNode()->ActiveSelf()) << "the preview is back";
    EXPECT_EQ(header->conversantUserName->target->Text(), "Group chat") << "nobody types";

    // A one-to-one thread names nobody.
    game::NpcInfo& ana = t.s.Thread("AnaThread");
    t.Screen().ButtonConversantClicked(&ana);
    for (size_t i = 0; i < t.Lines().size(); ++i) EXPECT_EQ(sender(i), "-") << "line " << i << " of Ana's thread";
}

TEST(ScreenScenario, ListRowsEndThePreviewBeforeTheBadgeAndShowTheTime) {
    ScreenScenario t("Gang");
    ASSERT_TRUE(t.s.RunUntil([&] { return t.Logged("CrewThread", "N_Ben"); }));
    game::NpcInfo& crew = t.s.Thread("CrewThread");
    auto* row = crew.button->GetComponent<game::ConversationButtonTemplate>();
    // One size shows the list and the thread one at a time, the other side by side, so the row is
    // checked at the widths of both layouts.
    for (auto [w, h] : {std::pair{540, 960}, {1600, 900}}) {
        engine::Screen::SetSize(w, h);
        t.s.Step(3);
        engine::TextLabel* preview = row->buttonSubtitleCareTaker->target;
        preview->SetText("A preview far too long for any row of the list, it goes on and on and on and on and on");
        preview->style.ellipsis = true;
        t.s.Step(2);
        // Where the drawn text ends: the label's left edge plus its laid-out width (pixels).
        const float scale = FindNamed(t.s.Scene().root, "MainCanvas")->GetComponent<engine::Canvas>()->ScaleFactor();
        const engine::NodeGeometry g = engine::GeometryOf(preview->GetNode());
        // The width of the laid-out text is used, not the label's box: the box only says where
        // text may be drawn. LayoutFor() takes the available width in canvas units together with
        // the scale, and its result can be added to the left edge in pixels.
        const float textRight = g.Bounds().x + static_cast<float>(preview->LayoutFor(g.size.x, scale).width);
        const engine::RectF badge = engine::GeometryOf(row->notificationNewMessageZone->GetNode()).Bounds();
        // The badge has to be showing, or comparing against its left edge would prove nothing.
        ASSERT_TRUE(row->notificationNewMessageZone->GetNode()->ActiveSelf()) << "the group's unread badge";
        EXPECT_LT(textRight, badge.x) << "the preview ends before the badge at " << w << " x " << h;
        // The lower limit: a preview cut down to a few letters would also end before the badge, so
        // the text must reach past the middle of its box.
        EXPECT_GT(textRight, g.Bounds().x + g.Bounds().width / 2) << "and fills its room";
    }
    engine::Screen::SetSize(540, 960);
    t.s.Step(2);
    EXPECT_EQ(row->lastMessageTime->Text(), t.s.Log("CrewThread").back().Time) << "today's message shows its time";
}

TEST(ScreenScenario, ListRowsKeepTheLastMessageWhenItsPackageIsNoLongerLoaded) {
    // An earlier chapter's package is unloaded when the next one opens, and a reload loads only the
    // current one: the rows of threads whose last message is in another package keep showing it.
    const struct {
        const char* flow;
        const char* thread;
        const char* last;
        const char* preview;
    } cases[] = {
        {"Crowd", "CrewThread", "K_Ben", "Ben: Ben joins"},  // in a group, the writer first
        {"Days", "AnaThread", "D_Later", "Much later"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flow);
        ScreenScenario t(c.flow);
        ASSERT_TRUE(t.s.RunUntil([&] { return t.Logged(c.thread, c.last); }));
        t.s.Step(2);
        game::NpcInfo& thread = t.s.Thread(c.thread);
        auto* row = thread.button->GetComponent<game::ConversationButtonTemplate>();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->buttonSubtitleCareTaker->target->Text(), c.preview);
        EXPECT_EQ(row->lastMessageTime->Text(), t.s.Log(c.thread).back().Time);

        ASSERT_TRUE(t.s.session->Database()->UnloadPackage("Screen"));
        // A day later on the story clock the row (on screen or not) shows its preview and day again.
        t.s.Conversations().currentStoryDate = t.s.Conversations().currentStoryDate.AddDays(1);
        t.s.Step(2);
        // Called by hand so that the result does not depend on the row being on screen and updated
        // by the frames.
        row->Sync();
        EXPECT_EQ(row->buttonSubtitleCareTaker->target->Text(), c.preview) << "the package is unloaded";
        EXPECT_EQ(row->lastMessageTime->Text(), "Yesterday");
        // Asking the function directly shows that the preview can still be worked out from the
        // thread without its package, and is not just an old text left in the label.
        EXPECT_EQ(game::ConversationButtonTemplate::LastMessagePreview(thread), c.preview);
    }
}

TEST(ScreenScenario, ThreadsSeparateTheDaysOfTheStoryClock) {
    ScreenScenario t("Days");
    ASSERT_TRUE(t.s.RunUntil([&] { return t.Logged("AnaThread", "D_Later"); })) << "four days of messages";
    t.s.Step(2);
    // Gives one string for each line, with "-" where no separator shows, so a comparison checks
    // the number of lines and the place of the separators along with their names.
    auto separators = [&] {
        std::vector<std::string> out;
        for (size_t i = 0; i < t.Lines().size(); ++i) {
            auto* texting = t.Texting(i);
            const bool shown = texting && texting->daySeparator && texting->daySeparator->ActiveSelf();
            out.push_back(shown ? texting->daySeparatorLabel->Text() : "-");
        }
        return out;
    };
    // The story starts on Thursday 17 November 2016 at 22:14; the last message is on Monday.
    const std::vector<std::string> expected = {"Thursday", "Friday", "Today"};
    EXPECT_EQ(separators(), expected) << "live messages";
    game::NpcInfo& ana = t.s.Thread("AnaThread");
    auto* row = ana.button->GetComponent<game::ConversationButtonTemplate>();
    EXPECT_EQ(row->lastMessageTime->Text(), t.s.Log("AnaThread").back().Time);

    // Rebuilt from the chat log (the thread opened again), the days stay.
    t.Screen().DisplayConversation(&ana);
    EXPECT_EQ(separators(), expected) << "rebuilt";
    // A day later on the story clock, the names follow it.
    t.s.Conversations().currentStoryDate = t.s.Conversations().currentStoryDate.AddDays(1);
    t.Screen().DisplayConversation(&ana);
    // The clock is now on Tuesday, so Monday's message changes from Today to Yesterday, while
    // Thursday and Friday are further back and keep their weekday names.
    EXPECT_EQ(separators(), (std::vector<std::string>{"Thursday", "Friday", "Yesterday"}));
    t.s.Step(2);
    EXPECT_EQ(row->lastMessageTime->Text(), "Yesterday") << "the row follows the clock too";
}

TEST(ScreenScenario, TheHeaderBadgeCountsOnlyTheOtherThreads) {
    ScreenScenario t("Badges");
    ASSERT_TRUE(t.s.WaitForResponse("BenThread", "B_Answer")) << "Ben's choice is offered";
    game::NpcInfo& ben = t.s.Thread("BenThread");
    game::NpcInfo& ana = t.s.Thread("AnaThread");
    auto* total = t.Screen().zoneTotalNotifications;
    // Ben's thread open but scrolled away from its end: his own count stays on his button only.
    t.Screen().currentConversationDisplayed = &ben;
    // The counts are set by hand and Ben is made the current thread without opening it, since
    // opening it at the bottom would clear his count. With Ben at 2 and Ana at 0 the badge hides;
    // with Ana at 1 it shows 1 and not 3.
    ben.notificationNewMessagesNotSeen = 2;
    ana.notificationNewMessagesNotSeen = 0;
    t.Screen().UpdateNotificationNewMessageDisplay();
    EXPECT_FALSE(total->GetNode()->ActiveSelf()) << "nothing waits elsewhere: the open thread's count is not shown";
    ana.notificationNewMessagesNotSeen = 1;
    t.Screen().UpdateNotificationNewMessageDisplay();
    EXPECT_TRUE(total->GetNode()->ActiveSelf()) << "Ana's message waits elsewhere";
    EXPECT_EQ(total->notificationNumber->Text(), "1") << "only hers is counted";
    EXPECT_TRUE(total->GetNode()->IsDescendantOf(FindNamed(t.s.Scene().root, "Back")))
        << "it sits on the way back to the list";
}

TEST(ScreenScenario, InterfaceWordsComeFromTheStoryLocalisation) {
    ScreenScenario t("Thread");
    // The scenario story has none of the keys: the English words show, never a key.
    auto text = [&](const char* node) {
        engine::Node* n = FindNamed(t.s.Scene().root, node);
        auto* l = n ? n->GetComponentInChildren<game::LocalizedText>(true) : nullptr;
        return l ? std::pair{l->LocaKey(), l->target->Text()} : std::pair{std::string(), std::string("<none>")};
    };
    EXPECT_EQ(text("Hint"), (std::pair<std::string, std::string>{"UiHoldToSend", "Hold a reply to send it"}));
    EXPECT_EQ(text("Reply").first, "UiReply");
    EXPECT_EQ(text("MoveForward").second, "Skip wait");
    // A story that has the keys is followed, also on a language change.
    dialogue::Localization* loc = dialogue::Localization::Default();
    ASSERT_NE(loc, nullptr);
    loc->AddText(loc->CurrentLanguage(), "UiHoldToSend", "Keep pressing to send");
    loc->AddText(loc->CurrentLanguage(), "UiOnline", "here");
    // Labels already on screen do not pick up an added text by themselves in this test; this call
    // makes them look up their keys again. The header is checked after its thread has been
    // displayed again.
    game::LocalizedText::RefreshAll();
    EXPECT_EQ(text("Hint").second, "Keep pressing to send");
    t.Screen().DisplayConversation(&t.s.Thread("AnaThread"));
    EXPECT_EQ(t.Screen().activeConversantZone->conversantUserName->target->Text(), "here");
}

TEST(ScreenScenario, AnotherThreadsOpenResponsesDoNotFlashWhenSwitching) {
    ScreenScenario t("Badges");
    ASSERT_TRUE(t.s.WaitForResponse("BenThread", "B_Answer")) << "Ben's choice is offered";
    game::NpcInfo& ben = t.s.Thread("BenThread");
    t.Screen().ButtonConversantClicked(&ben);
    t.Screen().ButtonResponseMenuClicked();
    t.s.RunFor(1.5);
    game::ResponseBarStates* bar = t.Screen().responseBar;
    ASSERT_EQ(bar->currentResponseBarState, game::ResponseBarState::ResponseOpen) << "Ben's responses are open";
    t.Screen().ButtonConversantClicked(&t.s.Thread("AnaThread"));
    // A single frame only: if the old panel faded out or the new bar faded in, the opacity would
    // still be on its way and the checks below would see it.
    t.s.Step();
    EXPECT_EQ(bar->currentResponseBarState, game::ResponseBarState::NoResponse) << "Ana has nothing to answer";
    EXPECT_FALSE(bar->showRespEle->GetNode()->ActiveSelf()) << "Ben's open responses are gone at once";
    EXPECT_TRUE(bar->noRespEle->GetNode()->ActiveSelf()) << "Ana's bar is there at once";
    EXPECT_FLOAT_EQ(bar->noRespEle->GetComponent<engine::OpacityGroup>()->alpha, 1.0f) << "without fading in";
    EXPECT_FLOAT_EQ(engine::GeometryOf(bar->GetNode()).size.y, 150.0f) << "at its own height";
}

TEST(ScreenScenario, AReaderAtTheBottomStaysThereWhenTheWindowNarrows) {
    ScreenScenario t("Long");
    ASSERT_TRUE(t.s.RunUntil([&] { return t.Logged("AnaThread", "L_14"); })) << "the long thread";
    t.s.RunFor(1.0);
    ASSERT_LE(t.NormY(), 0.02f) << "at the bottom";
    const float tall = t.Screen().scrollRect->ContentSize().y;
    engine::Screen::SetSize(400, 960);  // narrower: every bubble wraps onto more lines
    t.s.Step(3);
    // Makes sure that the narrower window really changed the layout. Without growth, staying at
    // the bottom would be no achievement.
    EXPECT_GT(t.Screen().scrollRect->ContentSize().y, tall) << "the thread grew";
    EXPECT_LE(t.NormY(), 0.02f) << "the reader is still at the bottom";
    // A reader who scrolled up is left where they are.
    t.s.RunFor(1.0);
    t.Screen().scrollRect->SetVerticalNormalizedPosition(0.5f);
    t.s.Step(2);
    engine::Screen::SetSize(540, 960);
    t.s.Step(3);
    // The limit is loose because the wider window makes the content shorter, which shifts the
    // normalized position from 0.5 even when the reader is left alone.
    EXPECT_GT(t.NormY(), 0.1f) << "a reader scrolled up is not pulled down";
}

TEST(ScreenScenario, TheOpenResponsesPanelKeepsTheHeightOfItsResponses) {
    for (auto [w, h] : {std::pair{540, 960}, {360, 600}, {1280, 1024}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        ScreenScenario t("Thread");
        // Replaces the size set by the fixture, so each pass starts at 540 x 960 and is resized
        // while running.
        engine::Screen::SetSize(w, h);
        t.s.Step(3);
        game::ResponseBarStates* bar = t.Screen().responseBar;
        engine::Node* open = bar->showRespEle->GetNode();
        auto barHeight = [&] { return engine::GeometryOf(bar->GetNode()).size.y; };
        // Under the last response: only the panel's own margin, however many responses it holds (in
        // canvas units).
        auto roomUnderLast = [&] {
            // Takes the smallest y of the four corners, with y growing upwards, so the result does
            // not rely on the order in which the corners come.
            auto bottom = [](const engine::Node* n) {
                float y = engine::GetWorldCorners(n)[0].y;
                for (const auto& corner : engine::GetWorldCorners(n)) y = std::min(y, corner.y);
                return y;
            };
            engine::Node* last = t.Screen().currentDisplayedResponses.back()->GetNode();
            const float scale = FindNamed(t.s.Scene().root, "MainCanvas")->GetComponent<engine::Canvas>()->ScaleFactor();
            // World corners are in pixels. Dividing by the canvas scale makes the margin
            // comparable between windows: 40 pixels at a scale of 2 and 20 pixels at a scale of 1
            // are both 20 units.
            return (bottom(last) - bottom(bar->GetNode())) / scale;
        };
        ASSERT_TRUE(t.s.WaitForResponse("AnaThread", "T_Me"));
        t.Screen().ButtonConversantClicked(&t.s.Thread("AnaThread"));
        t.Screen().ButtonResponseMenuClicked();
        t.s.RunFor(1.5);
        const float oneReply = barHeight();
        EXPECT_NEAR(oneReply, engine::GeometryOf(open).size.y, 0.5f) << "one reply";
        // Measured with one reply and kept as the reference: every later measurement, with four
        // responses and other sizes, must give the same margin within one unit.
        const float margin = roomUnderLast();
        EXPECT_LT(margin, oneReply / 2) << "no empty area under a single reply";

        ASSERT_TRUE(t.s.Choose("AnaThread", "T_Me"));
        ASSERT_TRUE(t.s.WaitForResponse("AnaThread", "T_Plain"));
        t.Screen().ButtonResponseMenuClicked();
        t.s.RunFor(1.5);
        const float four = barHeight();
        EXPECT_GT(four, oneReply * 2) << "four responses";
        // While it stays open, the text size and the window change the responses' height: the panel follows.
        const struct {
            game::TextSize size;
            int width, height;
        } changes[] = {{game::TextSize::Largest, w, h},
                       {game::TextSize::Default, w, h},
                       {game::TextSize::Largest, 360, 600},
                       {game::TextSize::Small, 1280, 1024}};
        // The text size changes alone first, then goes back to the default, and after that text
        // and window change together. The panel is not closed in between, so its height has to
        // follow the responses and cannot come from being opened again.
        for (const auto& c : changes) {
            t.s.Hub().readingComfort->SetTextSize(c.size);
            engine::Screen::SetSize(c.width, c.height);
            // The new text size and window have to pass through the layout of the responses before
            // the panel can take their height, hence several frames before measuring.
            t.s.Step(4);
            EXPECT_NEAR(barHeight(), engine::GeometryOf(open).size.y, 0.5f)
                << "text size " << static_cast<int>(c.size) << " at " << c.width << " x " << c.height;
            EXPECT_NEAR(roomUnderLast(), margin, 1.0f) << "the same margin under the last response";
        }
    }
}

}  // namespace
