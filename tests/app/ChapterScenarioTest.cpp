// Chapters on the whole game, headless, on the manual clock with a simulated internet clock: an
// interlude waits until the next local day and frees the chapter, the skip is bought (or refused on a
// short balance), the offline state retries and recovers, a relaunch during a wait recomputes it, the
// journal replays a saved chapter from its snapshot, coming back from sleep checks again, and bad
// chapter data leaves a playable game.
#include "ScenarioHarness.h"

#include "app/InternetTime.h"
#include "app/scene/HouseAdScreen.h"
#include "dialogue/Database.h"
#include "engine/TestTimeZone.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/economy/AdsManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/SaveBson.h"
#include "game/persistence/SaveRecords.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/MediaContentManager.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/Widgets.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

using engine::DateTime;
using engine::DateTimeKind;
using game::ChapterEvent;
using State = game::InterludeButtonState;

// Plays the whole game through its chapter changes on a simulated internet clock in a chosen time
// zone, then compares the page, the save, the journal and the story log. ChapterRun builds the
// scenario and collects chapter events; a test waits for a button state, acts on the page or the
// journal, and checks what followed. Relaunch ends that session and starts a second one, so only
// what was saved passes between them. Waits carry a limit, so a chapter that does not open fails
// its test instead of hanging it.
DateTime Utc(const char* iso) {
    auto parsed = DateTime::Parse(iso);
    EXPECT_TRUE(parsed.has_value()) << iso;
    return parsed ? parsed->ToUniversalTime() : DateTime();
}
// Drops the fraction of a second, so an unlock noticed in a frame shortly after midnight still
// compares equal to midnight.
std::string Second(const DateTime& utc) {
    return utc.Format("yyyy-MM-dd'T'HH:mm:ss'Z'");
}

// Two chapters follow the beginning, each tied to the interlude that opens it; the journal tests
// count on exactly these two. `start` and `package` let a test begin further into the story, as
// the one starting at "ChapTwo" does.
void ChapterConfig(nlohmann::json& config, const std::string& start = "ChapStart", const std::string& package = "ChapBegin") {
    config["beginning"]["startingPoint"] = start;
    config["beginning"]["package"] = package;
    config["chapters"] = nlohmann::json::array({
        {{"interlude", "C_Interlude1"}, {"package", "ChapOne"}, {"savedChapter", true}},
        {{"interlude", "C_Interlude2"}, {"package", "ChapTwo"}, {"savedChapter", true}},
    });
}

// A new game on the chapter fixture in Paris, internet time starting at `start`.
class ChapterRun {
public:
    // The start time is set even when `offline`, so a test that goes back online has a time to go
    // on from. Listening begins once the scenario is built, so `events` holds nothing raised
    // during the construction.
    explicit ChapterRun(const char* start, bool offline = false, const std::string& startFlow = "ChapStart",
                        const std::string& package = "ChapBegin", const char* zoneName = "Europe/Paris",
                        bool visuals = false)
        : zone(zoneName),
          s(startFlow, [&](nlohmann::json& c) { ChapterConfig(c, startFlow, package); }, true,
            [&](app::SessionSettings& settings) {
                settings.internetTime.start = Utc(start);
                if (offline) settings.internetTime.kind = app::InternetTimeSetting::Kind::Offline;
                settings.withVisuals = visuals;
            }) {
        Listen();
    }
    void Listen() {
        // The listener keeps `this`, so a ChapterRun must not be copied or moved once it is built.
        s.Scene().chapters->chapterListeners.push_back([this](const ChapterEvent& e) { events.push_back(e); });
    }

    game::InterludeTemplate& Page() { return *s.Scene().interlude; }
    game::ChaptersManager& Chapters() { return *s.Scene().chapters; }
    app::SimulatedInternetClock& Clock() { return *s.session->InternetClock(); }
    game::HardCurrencyManager& Currency() { return *s.Scene().hardCurrency; }
    // A button state counts only while the page is active.
    bool Shows(State state) { return Page().IsInterludeActive() && Page().currentButtonState == state; }
    bool WaitFor(State state, double limit = 30) {
        return s.RunUntil([&] { return Shows(state); }, limit);
    }
    // Searches from the newest event back and gives null when there is none of that kind. The
    // pointer leads into `events`, so it must not be kept across steps that may add another event.
    const ChapterEvent* Last(ChapterEvent::Kind kind) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == kind) return &*it;
        return nullptr;
    }
    // Each comparison adds 1 or 0. The result is the total since the scene began, not the change
    // since a test's last step.
    int Count(const std::string& eventName) {
        int n = 0;
        for (const auto& e : s.Scene().analytics->sentEvents) n += e.name == eventName;
        return n;
    }
    // -1 stands for a name the store does not know; the values expected in the tests are 0 or
    // more, so a missing variable cannot pass for one.
    int Variable(const std::string& name) {
        auto value = s.session->Database()->GetGlobalVariables().Store().GetByFullName(name);
        return value ? value->AsInt() : -1;
    }
    // Starts the chapter from the free group and waits for its first line.
    bool StartChapter(const std::string& firstLine) {
        // The page must be offering the chapter for free by now, so the tests wait for FreeContent
        // before they call this.
        Page().FreeButtonSelected();
        return s.RunUntil([&] { return s.LoggedAt(firstLine) >= 0; }, 30);
    }

    // Declared before `s`, since members are built in order and destroyed in reverse: the zone is
    // in place before the game first asks for local time and outlasts it.
    testing_support::TestTimeZone zone;
    Scenario s;
    std::vector<ChapterEvent> events;
};

// Paris is at UTC+2 in May, so its midnight falls at 22:00:00 UTC, 90 seconds after the start. The
// test follows one chapter through the wait, the unlock and the first line, and checks the saved
// record on the way.
TEST(ChapterWait, TheChapterOpensAtTheFirstInstantOfTheNextLocalDay) {
    ChapterRun r("2024-05-10T21:58:30Z");  // 23:58:30 in Paris
    ASSERT_TRUE(r.WaitFor(State::PayingContent)) << "the beginning ends on the first interlude, which waits";
    ASSERT_NE(r.Last(ChapterEvent::Kind::Opened), nullptr);
    EXPECT_EQ(r.Last(ChapterEvent::Kind::Opened)->title, "Chapter One");
    EXPECT_EQ(r.Last(ChapterEvent::Kind::Opened)->chapterNumber, 1);
    EXPECT_EQ(r.s.Log("AnaThread").size(), 0u) << "the threads are emptied for the new chapter";
    EXPECT_EQ(r.Count("step_reached"), 1);
    EXPECT_EQ(r.Count("chapter_reached"), 1);
    EXPECT_EQ(r.Count("journal_used"), 0) << "the first chapter of a new game is no journal use";

    // The saved chapter: the state at the chapter's start, saved with the interlude as the position.
    ASSERT_EQ(r.Chapters().chaptersStack.size(), 1u);
    const game::ChapterSavedInfo& saved = r.Chapters().chaptersStack.back();
    EXPECT_EQ(saved.ChapterTechName, "C_Interlude1");
    ASSERT_NE(saved.ChapterArticyGlobalVariables.Find("chap.visits"), nullptr);
    EXPECT_EQ(std::get<int32_t>(*saved.ChapterArticyGlobalVariables.Find("chap.visits")), 1);
    EXPECT_EQ(*saved.ConversantButtonVisibilities.Find("BenThread"), false);
    // A reference to the hub's record, not a copy: the check of the free flag after the wait reads
    // the same object and so sees what the unlock wrote.
    auto& record = *r.s.Hub().currentEntireSaveNSS;
    EXPECT_EQ(record.LastPositionInFlow, "C_Interlude1");
    ASSERT_TRUE(record.ChaptersArray.has_value());
    EXPECT_EQ(record.ChaptersArray->size(), 1u);
    // Only a lower bound, because the exact moment depends on how long the beginning takes to
    // play.
    EXPECT_GT(record.DateChapterReachedForTimer, DateTime(2024, 5, 10)) << "the chapter's start is saved";

    // Stops a second short of midnight, at most 89 seconds of clock time away and so well within
    // the limit of 200. Together with the short wait that follows, this pins the unlock from both
    // sides.
    ASSERT_TRUE(r.s.RunUntil([&] { return r.Clock().Now() >= Utc("2024-05-10T21:59:59Z"); }, 200));
    EXPECT_TRUE(r.Shows(State::PayingContent)) << "a second before midnight the chapter still waits";
    ASSERT_TRUE(r.WaitFor(State::FreeContent, 5));
    const ChapterEvent* unlocked = r.Last(ChapterEvent::Kind::Unlocked);
    ASSERT_NE(unlocked, nullptr);
    EXPECT_EQ(unlocked->how, "wait");
    EXPECT_EQ(Second(unlocked->internetTime), "2024-05-10T22:00:00Z") << "midnight in Paris";
    EXPECT_TRUE(r.Chapters().isCurrentChapterFree);
    EXPECT_TRUE(record.IsCurrentChapterFree) << "the free chapter is saved";

    ASSERT_TRUE(r.StartChapter("C_One_Ben"));
    EXPECT_FALSE(r.Page().GetNode()->ActiveSelf()) << "the page has gone";
    // The date comes from an internet time request and is not there at once, so it is waited for
    // before it is compared.
    ASSERT_TRUE(r.s.RunUntil([&] { return r.Chapters().IsDateChapterBegunSet(); }, 5))
        << "the new chapter's start is fetched when the page closes";
    EXPECT_GE(r.Chapters().dateChapterBegun.ToUniversalTime(), Utc("2024-05-10T22:00:00Z"));
}

// The ad banner shows under the waiting page and over the menus, which keep its height free at their
// bottom (their last row was under it); the photo viewer and the cloud screens have no banner over them.
TEST(ChapterPage, TheBannerHasItsOwnRoomAndShowsNeitherOverTheViewerNorTheCloud) {
    // Visuals are switched on because the test measures where the banner and the menus' contents
    // lie.
    ChapterRun r("2024-05-10T08:00:00Z", false, "ChapStart", "ChapBegin", "Europe/Paris", /*visuals=*/true);
    ASSERT_TRUE(r.WaitFor(State::PayingContent));
    game::GameManager& hub = r.s.Hub();
    app::HouseAdView* view = r.s.Scene().houseAds;
    ASSERT_NE(view, nullptr);
    // The chapter's interstitial comes first (the banner makes way for it): it is closed once it can be.
    ASSERT_TRUE(r.s.RunUntil([&] {
        // This condition also acts: each time it is asked it closes the ad if that is allowed by
        // then, and it becomes true only when the banner is up.
        if (view->service->Shown() && view->service->Shown()->canClose) view->service->CloseShownAd();
        return view->banner->ActiveSelf();
    }, 60)) << "the banner shows under the page";
    const float bannerTop = engine::WorldRect(view->banner).YMax();

    // Pairs each menu with the node whose lower edge is measured, since the node that has to end
    // above the banner has a different name from menu to menu.
    const struct {
        game::PanelTweener* screen;
        const char* content;
    } menus[] = {{hub.galleryScreen, "Scroll"},
                 {hub.settingsScreen, "Scroll"},
                 {hub.shopScreen, "Body"},
                 {hub.journalScreen, "Chapters"}};
    for (const auto& m : menus) {
        ASSERT_NE(m.screen, nullptr);
        m.screen->SetActive();
        // The panel gets a second to finish opening, so that its resting place is measured and not
        // a point on the way.
        r.s.RunFor(1);
        EXPECT_TRUE(view->banner->ActiveSelf()) << m.screen->GetNode()->Name();
        engine::Node* content = FindNamed(m.screen->GetNode(), m.content);
        ASSERT_NE(content, nullptr);
        // y grows upwards, so a rectangle's y is its lower edge and has to be at or above the
        // banner's top. Half a unit is allowed for rounding.
        EXPECT_GE(engine::WorldRect(content).y, bannerTop - 0.5f) << m.screen->GetNode()->Name() << " ends above the banner";
        m.screen->SetInactive();
        r.s.RunFor(1);
    }

    // Each cover is opened and closed again, to show that the banner is only put away for that
    // time and needs no new request from the test to return.
    for (game::PanelTweener* cover : {hub.mediaContentManager->fullscreenImages->panel, hub.cloudSaveScreen}) {
        cover->SetActive();
        r.s.RunFor(1);
        EXPECT_FALSE(view->banner->ActiveSelf()) << cover->GetNode()->Name();
        // The ads manager's own flag has to agree with what is on screen.
        EXPECT_FALSE(hub.adsManager->isBannerDisplayed);
        cover->SetInactive();
        r.s.RunFor(1);
        EXPECT_TRUE(view->banner->ActiveSelf()) << "back once " << cover->GetNode()->Name() << " has closed";
    }
    // The settings stay open beneath while the cloud screen takes the banner away. The room kept
    // in their list has to fall to 0 although the settings screen itself was neither closed nor
    // reopened.
    hub.settingsScreen->SetActive();
    hub.cloudSaveScreen->SetActive();
    r.s.RunFor(1);
    engine::Node* settingsList = FindNamed(hub.settingsScreen->GetNode(), "Scroll");
    EXPECT_FLOAT_EQ(settingsList->GetComponent<game::BannerRoom>()->Kept(), 0.0f)
        << "without the banner, the screen under the cloud's has its whole height again";
}

// The page shows the chapter's backdrop when the art has one (chapters/<interlude>.png), else the plain night.
TEST(ChapterPage, ShowsTheChaptersBackdropWhenThereIsOne) {
    ChapterRun r("2024-05-10T08:00:00Z");
    std::vector<std::string> shown;
    // The scene's own hook is kept and called from the replacement, so the test records the names
    // while the page goes on behaving as it does in the game.
    auto show = r.Page().onChapterShown;
    ASSERT_TRUE(show) << "the scene sets the hook";
    r.Page().onChapterShown = [&](const std::string& interlude) {
        shown.push_back(interlude);
        show(interlude);
    };
    ASSERT_TRUE(r.WaitFor(State::PayingContent));
    // Comparing the whole list also proves that the hook ran just once for this page.
    EXPECT_EQ(shown, std::vector<std::string>{"C_Interlude1"});
    engine::Node* backdrop = r.Page().GetNode()->FindChild("Content")->FindChild("Backdrop");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_FALSE(backdrop->ActiveSelf()) << "no picture for this interlude";
    // Calls the scene's hook directly, which saves playing on to another interlude. "Interlude_03"
    // is looked up in lower case, as "chapters/interlude_03".
    show("Interlude_03");
    EXPECT_TRUE(backdrop->ActiveSelf());
    EXPECT_EQ(backdrop->GetComponent<engine::Image>()->SpriteName(), "chapters/interlude_03");
    show("C_Interlude2");
    EXPECT_FALSE(backdrop->ActiveSelf()) << "the next interlude without one hides it again";
}

// The price is 450: a balance of 100 is refused and one of 500 leaves 50. The refusal comes first
// and on the same page, so the purchase after it also proves that a refused player can try again.
TEST(ChapterWait, TheSkipIsPaidOrRefusedOnAShortBalance) {
    ChapterRun r("2024-05-10T08:00:00Z");
    ASSERT_TRUE(r.WaitFor(State::PayingContent));
    EXPECT_EQ(r.Page().priceLabelPremium->Text(), "450 <sprite name=\"gold_kisses\">");
    r.Currency().currentHardCurrency = 100;
    r.Page().PayingButtonSelected("test");
    EXPECT_EQ(r.Currency().currentHardCurrency, 100) << "nothing is spent";
    EXPECT_TRUE(r.Shows(State::PayingContent)) << "the page stays";
    EXPECT_TRUE(r.Page().canCheckTimeForChapter) << "time checks resume";
    EXPECT_TRUE(r.Page().payingButton->interactable) << "the buttons work again";
    // A refusal must not end the countdown, or a player who cannot pay would never get the chapter
    // by waiting.
    EXPECT_TRUE(r.Page().tweenTimerChapterWaitTime.IsActive()) << "the wait still runs";

    r.Currency().currentHardCurrency = 500;
    r.Page().PayingButtonSelected("test");
    EXPECT_EQ(r.Currency().currentHardCurrency, 50);
    EXPECT_FALSE(r.Page().tweenTimerChapterWaitTime.IsActive()) << "no timer survives the purchase";
    EXPECT_FALSE(r.Page().tweenTimerComparingInternetTime.IsActive());
    ASSERT_NE(r.Last(ChapterEvent::Kind::Unlocked), nullptr);
    EXPECT_EQ(r.Last(ChapterEvent::Kind::Unlocked)->how, "paid");
    EXPECT_EQ(r.Count("hc_spent"), 1);
    // No step runs between the purchase and this line, so the save has to happen inside
    // PayingButtonSelected itself.
    EXPECT_EQ(r.s.Hub().currentEntireSaveNSS->HardCurrency, 50) << "the purchase is saved at once";
    ASSERT_TRUE(r.s.RunUntil([&] { return r.s.LoggedAt("C_One_Ben") >= 0; }, 30)) << "the chapter starts";
}

TEST(ChapterWait, OfflineRetriesEverySecondAndRecovers) {
    ChapterRun r("2024-05-10T08:00:00Z", true);
    ASSERT_TRUE(r.WaitFor(State::OfflineContent));
    EXPECT_TRUE(r.s.Hub().activateInternetPanel->stateIsActive) << "the player is asked to connect";
    EXPECT_EQ(r.Page().priceLabelOffline->Text(), "450 <sprite name=\"gold_kisses\">") << "the skip is for sale";
    // The clock's counter is read before and after five seconds. One retry a second makes five
    // requests; 4 to 6 allows for where within a second the count begins.
    const int before = r.Clock().requests;
    r.s.RunFor(5);
    EXPECT_GE(r.Clock().requests - before, 4) << "one retry a second";
    EXPECT_LE(r.Clock().requests - before, 6) << "and no more";
    // Without an answer there is no time to begin the wait from, so the date has to stay unset.
    EXPECT_FALSE(r.Chapters().IsDateChapterBegunSet());

    r.Clock().offline = false;
    ASSERT_TRUE(r.WaitFor(State::PayingContent, 3)) << "back online, the wait is computed";
    r.s.RunFor(1);
    EXPECT_FALSE(r.s.Hub().activateInternetPanel->stateIsActive);
    // Counted again after the recovery: the same number five seconds later means that the retry
    // timer has stopped and that the wait runs without asking for the time.
    const int settled = r.Clock().requests;
    r.s.RunFor(5);
    EXPECT_EQ(r.Clock().requests, settled) << "no retry is left running";
}

TEST(ChapterWait, OfflineThePlayerCanStillPay) {
    ChapterRun r("2024-05-10T08:00:00Z", true);
    ASSERT_TRUE(r.WaitFor(State::OfflineContent));
    // Exactly the price, so the final 0 also covers the edge where the balance is only just
    // enough.
    r.Currency().currentHardCurrency = 450;
    r.Page().PayingButtonSelected("test");
    EXPECT_EQ(r.Currency().currentHardCurrency, 0);
    ASSERT_TRUE(r.s.RunUntil([&] { return r.s.LoggedAt("C_One_Ben") >= 0; }, 30));
    EXPECT_FALSE(r.s.Hub().activateInternetPanel->stateIsActive);
}

// Sleep is imitated by moving the wall clock and the internet clock while the game takes no step.
// 08:00 UTC plus 15 hours is 23:00 UTC, which is 01:00 the next day in Paris, an hour past the
// unlock at 22:00 UTC.
TEST(ChapterWait, ComingBackFromSleepChecksAgainstFreshInternetTime) {
    ChapterRun r("2024-05-10T08:00:00Z");
    ASSERT_TRUE(r.WaitFor(State::PayingContent));
    double wall = 1000.0;
    // The page reads this variable as its wall clock. The step that follows lets it see the old
    // value, so the jump has something to be measured against.
    r.Page().wallClock = [&] { return wall; };
    r.s.Step(2);
    // The machine slept 15 hours: its frame clock did not move, the internet's did.
    wall += 15 * 3600.0;
    r.Clock().Advance(15 * 3600.0);
    // Read after the jump, so the count covers the waking alone. The page has to ask once, neither
    // relying on its old countdown nor asking again and again.
    const int before = r.Clock().requests;
    ASSERT_TRUE(r.WaitFor(State::FreeContent, 3)) << "the wait is over by internet time";
    EXPECT_EQ(r.Clock().requests, before + 1) << "one fresh request";
    EXPECT_EQ(r.Last(ChapterEvent::Kind::Unlocked)->how, "wait");
}

// Ends the run `r` and launches again on its save, internet time starting at `at`, until the game has
// started; chapter events of the new launch go to `events`.
std::unique_ptr<app::GameSession> Relaunch(ChapterRun& r, const char* at, std::vector<ChapterEvent>& events) {
    const std::string config = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/config_" + CurrentTestName() + ".json";
    // The old session is gone before the new one begins, so the two are never at work on the same
    // save. Afterwards the helpers of `r` that reach into its session or scene must not be called.
    r.s.session.reset();
    app::SessionSettings settings;
    settings.configFile = config;
    settings.storyFile = ScenarioStory();
    settings.backgroundLoad = false;
    settings.internetTime.kind = app::InternetTimeSetting::Kind::Simulated;
    settings.internetTime.start = Utc(at);
    auto again = std::make_unique<app::GameSession>(settings);
    if (!again->Begin()) return nullptr;
    // Gives up after 600 steps, and the null result stops the caller at its assertion. The
    // listener is added on the first step that has a scene; once it is in the list, the empty
    // check keeps it from being added twice.
    for (int i = 0; i < 600 && !(again->Scene() && again->Scene()->hub->gameLoadedAndStarted); ++i) {
        again->Step();
        // `events` is held by reference, so the caller has to declare it before the session it
        // receives, as the tests do.
        if (again->Scene() && events.empty() && again->Scene()->chapters->chapterListeners.empty())
            again->Scene()->chapters->chapterListeners.push_back([&](const ChapterEvent& e) { events.push_back(e); });
    }
    if (!(again->Scene() && again->Scene()->hub->gameLoadedAndStarted)) return nullptr;
    return again;
}

// The second launch starts at 21:59:30 UTC, 30 seconds before midnight in Paris. The page itself
// has to be up within 0.2 seconds, while the button state is checked a second later, once the time
// has been asked for again.
TEST(ChapterWait, ARelaunchDuringTheWaitShowsThePageAtOnceAndRecomputesIt) {
    ChapterRun r("2024-05-10T08:00:00Z");
    ASSERT_TRUE(r.WaitFor(State::PayingContent));
    std::vector<ChapterEvent> events;
    auto again = Relaunch(r, "2024-05-10T21:59:30Z", events);
    ASSERT_TRUE(again);
    game::InterludeTemplate& page = *again->Scene()->interlude;
    game::ChaptersManager& chapters = *again->Scene()->chapters;
    EXPECT_EQ(chapters.chaptersStack.size(), 1u) << "the stack comes back from the save";
    again->RunFor(0.2);
    EXPECT_TRUE(page.IsInterludeActive()) << "no pause and no background fade on a relaunch";
    again->RunFor(1.0);
    EXPECT_EQ(page.currentButtonState, State::PayingContent) << "the wait is recomputed";
    EXPECT_EQ(chapters.chaptersStack.size(), 1u) << "the chapter is not pushed again";
    // Stepped by hand, because RunUntil belongs to the scenario whose session has ended. The count
    // of steps keeps a wait that never ends from hanging the test.
    for (int i = 0; i < 30 * 40 && page.currentButtonState != State::FreeContent; ++i) again->Step();
    ASSERT_EQ(page.currentButtonState, State::FreeContent) << "the deadline from the saved start";
    ASSERT_FALSE(events.empty());
    // The deadline comes from the start in the save. Had it been counted from the relaunch as a
    // full new wait, the chapter would not open within this loop.
    EXPECT_EQ(Second(events.back().internetTime), "2024-05-10T22:00:00Z");
}

// Starts ten seconds before midnight in Paris, so the first chapter is soon free. The test plays
// on into chapter two and then replays chapter one, to show that variables, buttons, threads,
// stack and chapter number all go back together.
TEST(ChapterJournal, ReplayingASavedChapterRestoresItsSnapshotAndCutsTheStack) {
    ChapterRun r("2024-05-10T21:59:50Z");
    ASSERT_TRUE(r.WaitFor(State::FreeContent, 60));
    // Journal while in chapter one: one entry for the beginning, chapter one unlocked, two locked.
    r.Chapters().OpenJournal();
    // The list holds the chapters alone: index 0 is chapter one and index 1 chapter two. The
    // beginning has an element of its own, `beginningChapterElement`.
    ASSERT_EQ(r.Chapters().listChapterElementsSpawned.size(), 2u);
    EXPECT_TRUE(r.Chapters().listChapterElementsSpawned[0]->chapterSavedInfo.has_value());
    game::ChapterJournalElement* locked = r.Chapters().listChapterElementsSpawned[1];
    EXPECT_FALSE(locked->chapterSavedInfo.has_value());
    locked->SetChosenChapter();
    r.Chapters().PlaySavedChapter();
    EXPECT_TRUE(r.Shows(State::FreeContent)) << "a locked entry does nothing";
    r.s.Hub().journalScreen->SetInstantInactive();

    ASSERT_TRUE(r.StartChapter("C_One_Ben"));
    ASSERT_TRUE(r.WaitFor(State::PayingContent, 30)) << "chapter two waits for the day after chapter one began";
    // Paying skips the wait until the next day; the balance is exactly the price.
    r.Currency().currentHardCurrency = 450;
    r.Page().PayingButtonSelected("test");
    ASSERT_TRUE(r.s.RunUntil([&] { return r.s.LoggedAt("C_Two_Ana") >= 0; }, 30));
    // The value has moved on to 11 by now, so finding 1 after the replay proves that it was
    // restored and not just left alone.
    EXPECT_EQ(r.Variable("chap.visits"), 11);
    EXPECT_TRUE(r.s.Thread("BenThread").isButtonCurrentlyVisible);
    ASSERT_EQ(r.Chapters().chaptersStack.size(), 2u);

    r.Chapters().OpenJournal();
    ASSERT_EQ(r.Chapters().listChapterElementsSpawned.size(), 2u);
    r.Chapters().listChapterElementsSpawned[0]->SetChosenChapter();
    EXPECT_TRUE(r.Chapters().tweenerPopupConfirmation->stateIsActive) << "a replay asks first";
    r.Chapters().PlaySavedChapter();
    EXPECT_EQ(r.Variable("chap.visits"), 1) << "the variables of chapter one's start";
    EXPECT_FALSE(r.s.Thread("BenThread").isButtonCurrentlyVisible) << "Ben's button as it was then";
    EXPECT_TRUE(r.s.Log("AnaThread").empty()) << "the threads are emptied";
    ASSERT_TRUE(r.WaitFor(State::FreeContent, 5)) << "a replayed chapter is free";
    // One, not two and not none: the replayed chapter stays on the stack, is not pushed a second
    // time, and chapter two is gone.
    EXPECT_EQ(r.Chapters().chaptersStack.size(), 1u) << "the later chapters leave the stack";
    EXPECT_EQ(r.Chapters().chaptersStack.back().ChapterTechName, "C_Interlude1");
    EXPECT_EQ(r.Chapters().timesJournalUsed, 1);
    EXPECT_EQ(r.Count("journal_used"), 1);
    // A third way beside "wait" and "paid". Last returns the newest unlock, which is the one the
    // replay caused.
    EXPECT_EQ(r.Last(ChapterEvent::Kind::Unlocked)->how, "free");
    EXPECT_EQ(r.s.Conversations().currentChapterNumber, 1);
    ASSERT_TRUE(r.StartChapter("C_One_Ben"));
}

TEST(ChapterJournal, ReplayingTheBeginningEmptiesTheStackAndCountsAsAJournalUse) {
    ChapterRun r("2024-05-10T21:59:50Z");
    ASSERT_TRUE(r.WaitFor(State::FreeContent, 60));
    ASSERT_TRUE(r.StartChapter("C_One_Ben"));
    // Chosen as an awkward moment: chapter two's interlude has been announced, but the test has
    // not waited for its page. If it survived the replay, the last event below would name
    // "C_Interlude2" again.
    ASSERT_EQ(r.Last(ChapterEvent::Kind::Opened)->techName, "C_Interlude2") << "chapter two is about to appear";
    r.Chapters().OpenJournal();
    r.Chapters().beginningChapterElement->SetChosenChapter();
    r.Chapters().PlaySavedChapter();
    EXPECT_TRUE(r.Chapters().chaptersStack.empty());
    EXPECT_EQ(r.Variable("chap.visits"), 0) << "the beginning's variables";
    EXPECT_EQ(r.Chapters().currentChapter, "0BEGINNING0");
    ASSERT_TRUE(r.s.RunUntil([&] { return r.Page().IsInterludeActive(); }, 30)) << "the beginning plays again";
    EXPECT_EQ(r.Last(ChapterEvent::Kind::Opened)->techName, "C_Interlude1")
        << "the interlude that was about to appear was dropped";
    EXPECT_GE(r.s.LoggedAt("C_Hello"), 0);
    EXPECT_EQ(r.Count("journal_used"), 1) << "chapter one reached again through the journal";
}

// Each chapter's threads stay readable under the chapters after it: kept when the next chapter
// empties them, saved under their own key, shown above the thread, and cut back by a replay.
TEST(ChapterHistory, EachChapterIsKeptShownSavedAndCutBackByAReplay) {
    ChapterRun r("2024-05-10T21:59:50Z");
    game::ConversationManagerArticy& cm = r.s.Conversations();
    ASSERT_TRUE(r.WaitFor(State::FreeContent, 60));
    ASSERT_TRUE(cm.chapterHistory);
    ASSERT_EQ(cm.chapterHistory->size(), 1u) << "the beginning, kept when chapter one emptied the threads";
    EXPECT_EQ(cm.chapterHistory->at(0).ChapterTechName, "0BEGINNING0");
    ASSERT_TRUE(cm.chapterHistory->at(0).Conversations.Find("AnaThread"));
    // A copy: the next chapter makes a new history list.
    const game::ChatLogList beginning = *cm.chapterHistory->at(0).Conversations.Find("AnaThread");
    ASSERT_FALSE(beginning.empty());
    EXPECT_EQ(beginning.front().EntryTechName, "C_Hello") << "in the record's own entry form";
    EXPECT_TRUE(r.s.Log("AnaThread").empty()) << "the thread itself starts afresh";

    ASSERT_TRUE(r.StartChapter("C_One_Ben"));
    ASSERT_TRUE(r.WaitFor(State::PayingContent, 30));
    r.Currency().currentHardCurrency = 450;
    r.Page().PayingButtonSelected("test");
    ASSERT_TRUE(r.s.RunUntil([&] { return r.s.LoggedAt("C_Two_Ana") >= 0; }, 30));
    ASSERT_EQ(cm.chapterHistory->size(), 2u);
    EXPECT_EQ(cm.chapterHistory->at(1).ChapterTechName, "C_Interlude1");
    EXPECT_TRUE(cm.chapterHistory->at(1).Conversations.Find("BenThread")) << "Ben wrote in chapter one";
    EXPECT_FALSE(cm.chapterHistory->at(1).Conversations.Find("CrewThread")) << "an empty thread is left out";

    // Ana's thread shows the beginning's lines above chapter two's.
    game::ConversationDisplayManager& screen = *r.s.Scene().screen;
    screen.DisplayConversation(&r.s.Thread("AnaThread"));
    // The count has to be the exact sum, so a line that is lost or drawn twice shows up.
    EXPECT_EQ(screen.instantiatedLines.size(), beginning.size() + r.s.Log("AnaThread").size());

    // Saved under its own key and read back the same.
    r.s.Hub().SaveGame();
    ASSERT_TRUE(r.s.Hub().currentEntireSaveNSS->ChapterHistory);
    // The record goes through the encoder and back, and the histories are compared whole, so a
    // part that either side leaves out would make them differ.
    auto bytes = game::EncodeSaveBson(*r.s.Hub().currentEntireSaveNSS, nullptr);
    ASSERT_TRUE(bytes);
    auto back = game::DecodeSaveBson(*bytes, nullptr);
    ASSERT_TRUE(back && back->ChapterHistory);
    EXPECT_EQ(*back->ChapterHistory, *cm.chapterHistory);

    // Replaying chapter one forgets what came after it: only the beginning stays.
    r.Chapters().OpenJournal();
    r.Chapters().listChapterElementsSpawned[0]->SetChosenChapter();
    r.Chapters().PlaySavedChapter();
    ASSERT_TRUE(cm.chapterHistory);
    // Down from two to one: the entry of chapter one goes too, since the replay writes that
    // chapter's lines anew.
    ASSERT_EQ(cm.chapterHistory->size(), 1u);
    EXPECT_EQ(cm.chapterHistory->at(0).ChapterTechName, "0BEGINNING0");
    // And the beginning, everything.
    r.Chapters().OpenJournal();
    r.Chapters().beginningChapterElement->SetChosenChapter();
    r.Chapters().PlaySavedChapter();
    // The history is absent here, not merely an empty list.
    EXPECT_FALSE(cm.chapterHistory) << "a replay of the beginning keeps no history";
}

// The beginning's journal element carries the two damaged chapters: once `chapterSavedInfo` is set
// on it, PlaySavedChapter treats it as a saved chapter. The first has to be refused outright, the
// second opened with what is still readable.
TEST(ChapterBadInput, BrokenChaptersLeaveAPlayableGame) {
    engine::LogCapture log;
    ChapterRun r("2024-05-10T21:59:50Z");
    ASSERT_TRUE(r.WaitFor(State::FreeContent, 60));
    ASSERT_TRUE(r.StartChapter("C_One_Ben"));
    // Taken before the refused replay; the same count afterwards shows that the refusal came
    // before the threads were emptied.
    const size_t benLines = r.s.Log("BenThread").size();

    // A saved chapter whose interlude is gone from the story: refused, nothing is emptied.
    game::ChapterJournalElement* element = r.Chapters().beginningChapterElement;
    game::ChapterSavedInfo gone;
    gone.ChapterTechName = std::string("C_Removed");
    element->chapterSavedInfo = gone;
    element->SetChosenChapter();
    r.Chapters().PlaySavedChapter();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "The saved chapter \"C_Removed\" is not in the story any more"));
    EXPECT_EQ(r.s.Log("BenThread").size(), benLines) << "the game goes on where it was";

    // A snapshot with a variable the story no longer has and a value of the wrong kind.
    game::ChapterSavedInfo corrupt = r.Chapters().chaptersStack.front();
    corrupt.ChapterArticyGlobalVariables.Set("chap.visits", std::string("many"));
    corrupt.ChapterArticyGlobalVariables.Set("gone.flag", true);
    element->chapterSavedInfo = corrupt;
    element->SetChosenChapter();
    r.Chapters().PlaySavedChapter();
    ASSERT_TRUE(r.WaitFor(State::FreeContent, 5)) << "the replay still opens its chapter";
    // 0 is the story's initial value, not the 1 that the snapshot held before it was spoilt, so
    // the bad entry was skipped and not guessed at.
    EXPECT_EQ(r.Variable("chap.visits"), 0) << "the unreadable value falls back to the initial one";
    ASSERT_TRUE(r.StartChapter("C_One_Ben"));
}

TEST(ChapterBadInput, AnInterludeWithoutTitleOrChapterEntryStillOpens) {
    // Created before the run, so that it also catches what is logged while the game starts.
    engine::LogCapture log;
    ChapterRun r("2024-05-10T21:59:50Z", false, "ChapTwo", "ChapTwo");
    ASSERT_TRUE(r.WaitFor(State::FreeContent, 60));
    ASSERT_TRUE(r.StartChapter("C_Two_Ana"));
    ASSERT_TRUE(r.s.RunUntil([&] { return r.Page().IsInterludeActive(); }, 30));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Interlude \"C_Untitled\" has no menu text"));
    // ChapterConfig lists only "C_Interlude1" and "C_Interlude2", so this interlude has no package
    // to load.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Couldn't find package to load for this interlude."));
    r.Currency().currentHardCurrency = 450;
    // The page can be up before it knows what to offer; any state but NoContent will do before the
    // button is pressed.
    ASSERT_TRUE(r.s.RunUntil([&] { return r.Page().currentButtonState != State::NoContent; }, 5));
    r.Page().PayingButtonSelected("test");
    ASSERT_TRUE(r.s.RunUntil([&] { return r.s.LoggedAt("C_AfterUntitled") >= 0; }, 30))
        << "the story after it is still loaded";
}

// Resetting the page while it shows a chapter (a journal replay, a cloud save taken) only puts it back:
// no outro runs a moment later, so the start date and the free flag that the load brings stay.
TEST(ChapterPage, ResettingThePageWhileItShowsAChapterRunsNoOutro) {
    ChapterRun r("2024-05-10T21:58:30Z");
    ASSERT_TRUE(r.WaitFor(State::PayingContent));
    r.Page().ReinitInterlude();
    // Set by hand after the reset, in place of a real load. An outro still pending would overwrite
    // the date and the flag during the three seconds that follow.
    const DateTime loaded = Utc("2024-05-09T10:00:00Z");  // what a loaded save would bring
    r.Chapters().dateChapterBegun = loaded;
    r.Chapters().isCurrentChapterFree = true;
    r.s.RunFor(3.0);
    EXPECT_EQ(r.Chapters().dateChapterBegun, loaded) << "the loaded chapter's start date is kept";
    EXPECT_TRUE(r.Chapters().isCurrentChapterFree);
    EXPECT_FALSE(r.Page().IsInterludeActive());
}

// A chapter start after the internet time now (a nonsense answer saved once) counts as now: the wait
// ends at the next local midnight instead of in the year 9999.
TEST(ChapterWait, AChapterStartAfterTheInternetTimeCountsAsNow) {
    ChapterRun r("2024-05-10T21:58:30Z");  // 23:58:30 in Paris
    ASSERT_TRUE(r.WaitFor(State::PayingContent));
    // Hands the bad start straight to the calculation, together with the clock's own time as the
    // present.
    r.Page().CalculateTimer(Utc("9999-12-31T23:59:59Z"), r.Clock().Now());
    // Any date before 2025 will do: it only has to show that the year 9999 was not kept.
    EXPECT_LT(r.Chapters().dateChapterBegun.ToUniversalTime(), Utc("2025-01-01T00:00:00Z")) << "now, and saved so";
    EXPECT_TRUE(r.WaitFor(State::FreeContent, 200)) << "the chapter opens at midnight";
}

// The unlock is fixed when the wait starts and saved: a relaunch in another zone keeps it, whether that
// zone's midnight after the start would come earlier (by 10 h, by 8 h) or later.
TEST(ChapterWait, ARelaunchInAnotherZoneKeepsTheUnlockFixedAtTheStart) {
    // One row: the zone and time of the first launch, the zone and time of the second, and the
    // expected unlock, with the times in UTC.
    struct Case {
        const char* startZone;
        const char* start;
        const char* relaunchZone;
        const char* relaunchAt;
        const char* unlock;
    };
    // The unlock is the next midnight in the start zone. Kiritimati is at UTC+14: 11:00 UTC on the
    // 10th is 01:00 on the 11th there, so midnight comes at 10:00 UTC on the 11th, while UTC's own
    // would be ten hours earlier. Tokyo gives 15:00 UTC against 07:00 for Los Angeles. In the last
    // row the new zone's midnight, 10:00 UTC, would be the later one.
    const Case cases[] = {
        {"Pacific/Kiritimati", "2024-05-10T11:00:00Z", "UTC", "2024-05-10T13:00:00Z", "2024-05-11T10:00:00Z"},
        {"Asia/Tokyo", "2024-05-10T16:00:00Z", "America/Los_Angeles", "2024-05-10T18:00:00Z", "2024-05-11T15:00:00Z"},
        {"UTC", "2024-05-10T20:00:00Z", "Pacific/Kiritimati", "2024-05-10T22:00:00Z", "2024-05-11T00:00:00Z"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows run through the same lines.
        SCOPED_TRACE(std::string(c.startZone) + " to " + c.relaunchZone);
        ChapterRun r(c.start, false, "ChapStart", "ChapBegin", c.startZone);
        ASSERT_TRUE(r.WaitFor(State::PayingContent));
        // Set before Relaunch, so the second session runs in the new zone from its first step.
        testing_support::TestTimeZone moved(c.relaunchZone);
        std::vector<ChapterEvent> events;
        auto again = Relaunch(r, c.relaunchAt, events);
        ASSERT_TRUE(again);
        game::InterludeTemplate& page = *again->Scene()->interlude;
        again->RunFor(1.2);
        EXPECT_EQ(page.currentButtonState, State::PayingContent);
        // Compared as instants in milliseconds, so the zone now in force plays no part in the
        // comparison.
        const int64_t unlock = Utc(c.unlock).ToUnixMilliseconds();
        EXPECT_EQ(page.deadlineUtc.ToUnixMilliseconds(), unlock) << "the unlock has not moved";
        // The chapters manager's date has to match the page's deadline, or a later launch could
        // start from a different unlock than the one shown.
        EXPECT_EQ(again->Scene()->chapters->dateChapterUnlockUTC.ToUnixMilliseconds(), unlock);
    }
}

}  // namespace
}  // namespace apptest
