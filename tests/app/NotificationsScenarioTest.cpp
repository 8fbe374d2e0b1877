// Notifications and push gifts in the running game: the chapter's series when the app goes to the
// background (delays from the running time, texts from the preset table), cancelled on return;
// nothing before the services have started; push gifts added once ever, bad gifts refused.
#include "ScenarioHarness.h"
#include "StarterSession.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/SaveLoad.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/NotificationsManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using apptest::Scenario;

// The cast is unchecked: it needs the manager's service to derive from ScheduledNotifications, as
// AskingNotifications below does. The service is looked up on each call, so the helper also
// follows a SetService.
platform::ScheduledNotifications& Service(game::NotificationsManager& m) {
    return static_cast<platform::ScheduledNotifications&>(*m.Service());
}

// Each case gets its own scenario, is moved to a chosen running time and is then paused. The
// pending list is compared entry by entry, and resuming must leave it empty.
TEST(NotificationSeries, PausingSchedulesTheChaptersSeriesAndResumingCancelsIt) {
    struct Case {
        int chapter;
        double runningFor;  // seconds since launch when the app goes to the background
        std::vector<std::pair<std::string, std::string>> texts;
        std::vector<float> delays;  // empty: from the running time
    };
    // The running time is taken off whole days: after 600 s the first delay is 86400 - 600 = 85800
    // and the last 604800 - 600 = 604200. After 13 hours nothing is taken off and the delays are
    // the full 86400 to 604800. Chapter 36 repeats the endings text four times, while 0 and 37 lie
    // just outside the chapters that have a series.
    const std::vector<Case> cases = {
        {7, 600.0,
         {{"LocalNotifTitleTim", "LocalNotifMessageChap07"},
          {"LocalNotifTitlePendingMessage", "LocalNotifMessageGeneralD2"},
          {"LocalNotifTitlePendingMessage", "LocalNotifMessageGeneralD4"},
          {"LocalNotifTitlePendingMessage", "LocalNotifMessageGeneralD7"}},
         {85800, 172200, 345000, 604200}},
        {36, 600.0,
         {{"LocalNotifTitleUnlockEndings", "LocalNotifMessageUnlockEndings"},
          {"LocalNotifTitleUnlockEndings", "LocalNotifMessageUnlockEndings"},
          {"LocalNotifTitleUnlockEndings", "LocalNotifMessageUnlockEndings"},
          {"LocalNotifTitleUnlockEndings", "LocalNotifMessageUnlockEndings"}},
         {85800, 172200, 345000, 604200}},
        {1, 13 * 3600.0,
         {{"LocalNotifTitleZiduDoruri", "LocalNotifMessageChap01"},
          {"LocalNotifTitlePendingMessage", "LocalNotifMessageGeneralD2"},
          {"LocalNotifTitlePendingMessage", "LocalNotifMessageGeneralD4"},
          {"LocalNotifTitlePendingMessage", "LocalNotifMessageGeneralD7"}},
         {86400, 172800, 345600, 604800}},
        {0, 600.0, {}, {}},
        {37, 600.0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("chapter " + std::to_string(c.chapter));
        Scenario s("Clock");
        game::NotificationsManager& manager = *s.Hub().notificationsManager;
        ASSERT_TRUE(manager.IsInitialised());
        s.Conversations().currentChapterNumber = c.chapter;
        // Jump the clock to the running time (one long frame), then pause exactly there.
        const double now = engine::Time::RealtimeSinceStartup();
        // The last frame's length is taken off as well, because the Step below adds a frame of its
        // own. From 2.0 s with 0.03 s frames, the jump to 600 is 597.97 s and the step supplies
        // the rest.
        s.session->ManualClock()->Advance(c.runningFor - now - s.session->Loop().GetTime().unscaledDeltaTime);
        s.Step();
        ASSERT_NEAR(engine::Time::RealtimeSinceStartup(), c.runningFor, 0.05);
        // The capture begins after the jump, so the status lines checked below can only come from
        // the pause.
        engine::LogCapture log;
        s.Hub().OnApplicationPause(true);
        const auto& pending = Service(manager).PendingNotifications();
        // This has to stop the test on a mismatch, since the loop indexes texts and delays by the
        // position in the pending list.
        ASSERT_EQ(pending.size(), c.texts.size());
        for (size_t i = 0; i < pending.size(); ++i) {
            // The whole series shares one id, so entries are told apart by their order and fire
            // time, not by the id.
            EXPECT_EQ(pending[i].id, 100);
            EXPECT_EQ(pending[i].channel, "Quenvo");
            EXPECT_EQ(pending[i].notification.title, c.texts[i].first) << i;
            EXPECT_EQ(pending[i].notification.text, c.texts[i].second) << i;
            // Fire times are absolute on the manager's wall clock, so subtracting its current
            // reading turns them back into delays.
            EXPECT_NEAR(pending[i].notification.fireTime - manager.wallClock(), c.delays[i], 0.1) << i;
            EXPECT_EQ(pending[i].notification.smallIcon, "icon_small");
        }
        // The shared id explains the two statuses: the first notification finds nothing under 100
        // and logs Unknown, and later ones find the earlier entry and log Scheduled. An empty
        // series logs neither line, so it is left out.
        if (!c.texts.empty()) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Notifications] local notif schedule 100 / current "
                                                             "status : Unknown"));
            EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Notifications] local notif schedule 100 / current "
                                                             "status : Scheduled"));
        }
        s.Hub().OnApplicationPause(false);
        EXPECT_TRUE(Service(manager).PendingNotifications().empty()) << "coming back cancels the series";
    }
}

TEST(NotificationSeries, ANotificationLeftWaitingFiresWhileTheGameRunsInTheBackground) {
    Scenario s("Clock");
    s.Conversations().currentChapterNumber = 3;
    std::vector<platform::NotificationEvent> events;
    Service(*s.Hub().notificationsManager).listeners.push_back([&](const auto& e) { events.push_back(e); });
    s.Hub().OnApplicationPause(true);
    // A day's advance passes the first notification, due at 86400 s less the running time, but not
    // the second, due a day later. One of four fires and three stay pending.
    s.session->ManualClock()->Advance(86400.0);
    // Advancing the clock runs no frame by itself; the steps give the service its chance to notice
    // that the time has come.
    s.Step(2);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, platform::NotificationEvent::Kind::Shown);
    EXPECT_EQ(events.back().notification.title, "LocalNotifTitleNewMessage");
    EXPECT_EQ(Service(*s.Hub().notificationsManager).PendingNotifications().size(), 3u);
}

// What a pause schedules, as "title / text" lines (the series is cancelled again on return).
std::vector<std::string> SeriesOnPause(Scenario& s) {
    s.Hub().OnApplicationPause(true);
    std::vector<std::string> series;
    // The titles and texts are copied out before the resume below, which empties the pending list.
    for (const auto& p : Service(*s.Hub().notificationsManager).PendingNotifications())
        series.push_back(p.notification.title + " / " + p.notification.text);
    // Returning to the foreground leaves nothing waiting, so the helper can be called repeatedly
    // in one scenario without mixing two series.
    s.Hub().OnApplicationPause(false);
    return series;
}

// The same save is followed through three stages: before the flow's end, after it, and in a new
// session that loads it. The last two must give the same single notice.
TEST(NotificationSeries, AfterAnEndingNoChapterIsAnnouncedOnlyTheEndingsNoticeAlsoAfterARelaunch) {
    const auto savesBeginning = [](nlohmann::json& config) { config["beginning"]["package"] = "Saves"; };
    auto s = std::make_unique<Scenario>("Gift", savesBeginning);
    s->Conversations().currentChapterNumber = 5;  // the story's last chapter
    EXPECT_FALSE(game::NotificationsManager::IsStoryOver());
    // This series is taken while the story still runs, to show that the later change comes from
    // reaching the end and not from the chapter number, which stays 5.
    const std::vector<std::string> playing = SeriesOnPause(*s);
    ASSERT_EQ(playing.size(), 4u) << "mid-chapter: the chapter's series";
    EXPECT_EQ(playing[0], "LocalNotifTitleZiduDoruri / LocalNotifMessageChap05");

    // The flow's last line is logged and the flow runs into its end.
    ASSERT_TRUE(s->WaitForEntries("AnaThread", 2));
    // The last line is logged before the flow reaches its end, so a couple of frames are needed
    // before the story counts as over.
    s->Step(2);
    ASSERT_EQ(s->Log("AnaThread").back().EntryTechName, "V_After");
    EXPECT_TRUE(game::NotificationsManager::IsStoryOver());
    const std::vector<std::string> ending = {"LocalNotifTitleUnlockEndings / LocalNotifMessageUnlockEndings"};
    EXPECT_EQ(SeriesOnPause(*s), ending) << "one notice, no chapter, no follow-ups";

    // Opened again on the finished save, the story is still over.
    const auto bytes = engine::Files::ReadAllBytes(game::SaveLoad::SaveFilePath("main"));
    ASSERT_TRUE(bytes);
    // The old scenario is destroyed first because assigning a new one directly would build the
    // second while the first was still alive.
    s.reset();
    // Passing false holds back the boot, which leaves time to put the saved bytes in place.
    // Writing them after Boot would be too late for the load.
    s = std::make_unique<Scenario>("Gift", savesBeginning, false);
    std::filesystem::create_directories(engine::Files::DirectoryName(game::SaveLoad::SaveFilePath("main")));
    engine::Files::WriteAllBytes(game::SaveLoad::SaveFilePath("main"), *bytes);
    s->Boot();
    s->RunFor(2);
    // Nothing sets the chapter in this second scenario, so the 5 can only have come from the save.
    EXPECT_EQ(s->Conversations().currentChapterNumber, 5);
    EXPECT_TRUE(game::NotificationsManager::IsStoryOver());
    EXPECT_EQ(SeriesOnPause(*s), ending);
}

// ---- the player's switch ----

// A service that needs the player's leave, as the browser's does; it answers `grants`.
class AskingNotifications final : public platform::ScheduledNotifications {
public:
    explicit AskingNotifications(bool grants) : ScheduledNotifications(platform::SystemWallClock), grants(grants) {}
    bool Initialize() override { return usable = true; }
    bool HasPermission() const override { return granted; }
    // The answer is given inside the call, not later as a real prompt would, so a caller's
    // callback has run by the time the request returns. The counter lets the test tell one request
    // from several.
    void RequestPermission(std::function<void(bool)> done) override {
        ++asked;
        granted = grants;
        done(granted);
    }
    // Leave starts out as not granted whatever the eventual answer, which is why both browser
    // cases begin with notifications off.
    bool grants, granted = false;
    int asked = 0;

protected:
    // Reports success without displaying anything, so the inherited scheduling can be tested
    // without a real notification system.
    bool Show(const Pending&) override { return true; }
    void Close(int) override {}
};

TEST(NotificationSwitch, OffSchedulesNothingAndTurningOnAsksForLeaveOnlyWhereTheServiceNeedsIt) {
    struct Case {
        const char* name;
        std::optional<bool> grants;  // none: a service that needs no leave (the desktop's)
        bool onByDefault, onAfterTurningOn;
    };
    const Case cases[] = {
        {"desktop", std::nullopt, true, true},
        {"browser, allowed", true, false, true},
        {"browser, refused", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s("Clock");
        game::NotificationsManager& manager = *s.Hub().notificationsManager;
        s.Conversations().currentChapterNumber = 3;
        AskingNotifications* asking = nullptr;
        // The replacement arrives after the scenario has booted, so the test initialises it and
        // registers the manager's channel itself. The raw pointer is taken before ownership moves
        // to the manager and is used only to read the request count.
        if (c.grants) {
            auto service = std::make_unique<AskingNotifications>(*c.grants);
            asking = service.get();
            manager.SetService(std::move(service));
            manager.Service()->Initialize();
            platform::NotificationChannel channel;
            channel.id = game::NotificationsManager::LocalNotifChannelId;
            manager.Service()->RegisterChannel(channel);
        }
        const std::string file = engine::Files::Combine(engine::Files::PersistentDataPath(), "notifications.json");
        // The switch is loaded after the service is replaced, because the default depends on that
        // service: on where no leave is needed, off where it has not been given.
        manager.LoadSwitch(file);
        EXPECT_EQ(manager.Enabled(), c.onByDefault);
        EXPECT_EQ(SeriesOnPause(s).size(), c.onByDefault ? 4u : 0u);

        // An empty optional equals neither true nor false, so the comparison below also fails if
        // the callback has not run by the time SetEnabled returns.
        std::optional<bool> settled;
        // Where notifications are already on they are turned off first, so that turning them on is
        // a real change in each case.
        if (c.onByDefault) manager.SetEnabled(false);
        manager.SetEnabled(true, [&](bool on) { settled = on; });
        EXPECT_EQ(settled, c.onAfterTurningOn);
        if (asking) {
            // The switch was loaded and a pause tried before this point, so a count of one also
            // shows that neither of them asked.
            EXPECT_EQ(asking->asked, 1) << "asked once, when the player turned them on";
        }
        EXPECT_EQ(SeriesOnPause(s).size(), c.onAfterTurningOn ? 4u : 0u);

        // Off cancels what waits, and the choice holds at the next launch.
        s.Hub().OnApplicationPause(true);
        // Switched off while the app is in the background, when a series may be waiting, so the
        // cancellation cannot be credited to the resume that follows.
        manager.SetEnabled(false);
        EXPECT_TRUE(Service(manager).PendingNotifications().empty());
        s.Hub().OnApplicationPause(false);
        // Loading the same file again stands in for the next launch: a choice kept only in memory
        // would be replaced by what the file holds.
        manager.LoadSwitch(file);
        EXPECT_FALSE(manager.Enabled());
        EXPECT_TRUE(SeriesOnPause(s).empty());
    }
}

// ---- push gifts ----

struct PushSession {
    // The data path is set before the session is created, so the session reads and writes there.
    // Both directories come from the caller, which lets two sessions in turn share one save and
    // one drop directory.
    explicit PushSession(const std::string& dataDir, const std::string& dropDir) {
        engine::Files::SetPersistentDataPath(dataDir);
        app::SessionSettings settings = apptest::StarterSettings();
        settings.backgroundLoad = false;
        settings.pushInboxDir = dropDir;
        session = std::make_unique<app::GameSession>(settings);
        EXPECT_TRUE(session->Begin());
    }
    // Null until the scene exists. Started allows for that, but Balance does not, so call Balance
    // only once Hub has returned something.
    game::GameManager* Hub() { return session->Scene() ? session->Scene()->hub : nullptr; }
    bool Started() { return Hub() && Hub()->gameLoadedAndStarted; }
    int Balance() { return Hub()->hardCurrencyManager->currentHardCurrency; }
    std::unique_ptr<app::GameSession> session;
};

void DropMessage(const std::string& dir, const std::string& name, const std::string& text) {
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the whole message is on disk
    // before a session can look for it.
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
}

TEST(PushGifts, AGiftIsAddedOnceAfterTheStartAndNeverAgainOnTheNextLaunch) {
    const std::string data = apptest::FreshDataDir("push_gift_data");
    const std::string drop = data + "_drop";
    // The drop directory lies beside the data directory, not in it, so it is cleared separately; a
    // message left by an earlier run would otherwise count as a gift.
    std::filesystem::remove_all(drop);
    DropMessage(drop, "gift.json", R"({"id": "gift-1", "data": {"HardCurrencyOffered": "50"}})");
    int balanceAfter = 0;
    {
        // The block ends the first session before the second opens on the same data, as a real
        // relaunch would.
        PushSession a(data, drop);
        // The limit of 30 s of game time keeps a session that never starts from looping forever;
        // the assertion after the loop then reports it.
        while (!a.Started() && a.session->GameTime() < 30) {
            a.session->Step();
            if (a.Hub() && !a.Started()) {
                ASSERT_EQ(a.Balance(), 0) << "the gift waits for the story to run";
            }
        }
        ASSERT_TRUE(a.Started());
        const int before = a.Balance();
        const double startedAt = a.session->GameTime();
        engine::LogCapture log;
        while (a.Balance() == before && a.session->GameTime() < startedAt + 5) a.session->Step();
        EXPECT_EQ(a.Balance(), before + 50);
        // The allowance is one second plus a little for the frame in which the gift is noticed.
        EXPECT_LE(a.session->GameTime() - startedAt, 1.1) << "applied about a second after the start";
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "HC given from push notif: 50"));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Will save because of HC added from Push Notif"));
        bool reported = false;
        for (const auto& e : a.Hub()->analyticsManager->sentEvents)
            if (e.name == "hc_earned") {
                reported = true;
                // The parameter is read by its position, so adding or reordering parameters of
                // this event means changing the index here.
                EXPECT_EQ(std::get<std::string>(e.parameters[1].second), "not set");
            }
        EXPECT_TRUE(reported);
        a.session->RunFor(3);
        EXPECT_EQ(a.Balance(), before + 50) << "seen again by later scans, not added again";
        // Read while the first session is alive and kept outside the block, to be compared with
        // what the second session loads.
        balanceAfter = a.Balance();
    }
    PushSession b(data, drop);
    b.session->RunFor(20);
    ASSERT_TRUE(b.Started());
    // One comparison covers two failures: a balance that was not saved would be lower, and a gift
    // applied again would be 50 higher.
    EXPECT_EQ(b.Balance(), balanceAfter) << "the saved balance, and no second gift";
}

TEST(PushGifts, BadGiftsAddNothingAndSayWhy) {
    const std::string data = apptest::FreshDataDir("push_bad_data");
    const std::string drop = data + "_drop";
    std::filesystem::remove_all(drop);
    // The amounts fail in different ways. "99999999999" does not fit a 32-bit integer, whose
    // largest value is 2147483647, while "2000000000" does fit and is still refused as too large.
    // " 5" and "2.5" are refused although a lenient parser would read a number from their start.
    const std::pair<std::string, std::string> gifts[] = {
        {"neg", "-5"}, {"zero", "0"}, {"huge", "99999999999"}, {"big", "2000000000"},
        {"word", "lots"}, {"empty", ""}, {"spaced", " 5"}, {"decimal", "2.5"},
    };
    // The id serves as both file name and message id, so no gift can be turned away merely as a
    // repeat of another.
    for (const auto& [id, amount] : gifts)
        DropMessage(drop, id + ".json", R"({"id": ")" + id + R"(", "data": {"HardCurrencyOffered": ")" + amount + "\"}}");
    engine::LogCapture log;
    PushSession a(data, drop);
    a.session->RunFor(25);
    ASSERT_TRUE(a.Started());
    EXPECT_EQ(a.Balance(), 0);
    size_t refused = 0;
    for (const auto& r : log.Records())
        if (r.level == engine::LogLevel::Error && r.text.rfind("[Push] Message ", 0) == 0) ++refused;
    // The count must match exactly: eight gifts give eight errors, so a refused message is
    // reported once and not again during the 25 s run.
    EXPECT_EQ(refused, std::size(gifts));
}

}  // namespace

namespace {

// The pause and return come from the session's own settings here, not from calls to the hub, and
// the result is read from the transcript file.
TEST(NotificationTranscript, BackgroundAndForegroundTimesRecordTheSeriesAndItsCancel) {
    apptest::FreshDataDir("notification_transcript");
    const std::string transcript = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/notification_transcript.tsv";
    app::SessionSettings settings = apptest::StarterSettings();
    settings.backgroundLoad = false;
    settings.transcriptFile = transcript;
    settings.backgroundAt = 20.0;
    settings.foregroundAt = 30.0;
    {
        app::GameSession session(settings);
        ASSERT_TRUE(session.Begin());
        session.RunFor(10);
        ASSERT_NE(session.Scene(), nullptr);
        // Set at 10 s, ahead of the pause at 20 s. The further 25 s carry the run to 35 s, past
        // the return at 30 s.
        session.Scene()->conversations->currentChapterNumber = 1;  // as if the first interlude were waiting
        session.RunFor(25);
    }
    std::ifstream in(transcript);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Notification\t", 0) == 0) lines.push_back(line);
    // Four scheduled notifications and one cancellation; the single cancel line is enough because
    // the series shares the id 100.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("Notification\t20.0\tScheduled\t100\tLake Orrin: Chapter 1 is ready", 0), 0u) << lines[0];
    // The pause comes at 20 s, so the first delay is 86400 - 20 = 86380 and the fourth, checked
    // next, is 604800 - 20 = 604780.
    EXPECT_NE(lines[0].find("(in 86380 s)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[3].find("(in 604780 s)"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "Notification\t30.0\tCancelled\t100\t");
}

}  // namespace
