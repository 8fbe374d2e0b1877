// Local notifications: the desktop service against a private session bus with a notification
// server of the test's own, the hand-over to user timers at quit, and a service that is missing or
// goes away.
#include "PrivateSessionBus.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TestDirectory.h"
#include "platform/notifications/LocalNotifications.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::DesktopNotificationOptions;
using platform::DesktopNotifications;
using platform::LocalNotification;
using platform::NotificationStatus;
using testing_support::NotificationServer;
using testing_support::PrivateSessionBus;

// The function from Fn() holds a pointer to this struct, so moving now is seen at the service's
// next reading. The clock has to stay in place and outlive the services that read it, which is why
// each test declares it first.
struct FakeClock {
    double now = 1'800'000'000.0;
    platform::WallClock Fn() {
        return [this] { return now; };
    }
};

platform::NotificationChannel Channel() {
    platform::NotificationChannel c;
    c.id = c.name = "Quenvo";
    c.description = "Generic notifications";
    return c;
}

// t is a point in time on the clock's own scale, not a delay, so callers add their delay to
// clock.now. Passing a bare 10 would give a notification long overdue.
LocalNotification At(double t, std::string title, std::string text = "text") {
    LocalNotification n;
    n.title = std::move(title);
    n.text = std::move(text);
    n.fireTime = t;
    return n;
}

// Matches a part of a record's text, so the tests fix only the opening words of a message and its
// tail may be reworded.
bool LogHas(const engine::LogCapture& log, const std::string& part) {
    for (const auto& r : log.Records())
        if (r.text.find(part) != std::string::npos) return true;
    return false;
}

TEST(DesktopNotifications, FireAtTheirTimeAndReplaceUnderOneIdThenCancelAll) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.Running()) << "dbus-daemon did not start";
    NotificationServer server(bus.Address());
    ASSERT_TRUE(server.Owned());
    FakeClock clock;
    DesktopNotificationOptions o;
    o.busAddress = bus.Address();
    DesktopNotifications service(clock.Fn(), o);
    ASSERT_TRUE(service.Initialize());
    service.RegisterChannel(Channel());
    ASSERT_NE(service.GetChannel("Quenvo"), nullptr);
    // An id never sent is Unknown while the service is up. Unavailable is kept for a service that
    // could not be reached.
    EXPECT_EQ(service.CheckScheduledStatus(100), NotificationStatus::Unknown);

    std::vector<std::string> events;
    // The lambda writes into events by reference, so events has to live as long as the service can
    // still raise one. The order of the entries is checked at the end.
    service.listeners.push_back([&](const platform::NotificationEvent& e) {
        events.push_back(std::string(platform::NotificationEventName(e.kind)) + " " + e.notification.title);
    });
    const double t0 = clock.now;
    // Sent latest first on purpose: "second" is due at t0 + 20, "first" at t0 + 10. Firing must
    // follow the due time, not the order of sending, and both wait side by side although they
    // share id 100.
    service.Send(At(t0 + 20, "second"), "Quenvo", 100);
    service.Send(At(t0 + 10, "first", "Are you there, l'ami \"<a href='x'>Alex</a>\" & co?"), "Quenvo", 100);
    service.Send(At(t0 + 5, "elsewhere"), "Nope", 100);  // unknown channel: not sent
    EXPECT_EQ(service.CheckScheduledStatus(100), NotificationStatus::Scheduled);

    // At t0 + 9 the notification for the unknown channel, due at t0 + 5, would already have fired
    // had it been accepted. The empty call list therefore covers both that one and the two still
    // waiting.
    clock.now = t0 + 9;
    service.Poll();
    EXPECT_TRUE(server.Calls().empty()) << "nothing is due yet";
    clock.now = t0 + 10;
    service.Poll();
    auto calls = server.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "Notify");
    EXPECT_EQ(calls[0].appName, "Zodirid");
    EXPECT_EQ(calls[0].summary, "first");
    // Only &, < and > are escaped. The quotation marks and apostrophes arrive as typed.
    EXPECT_EQ(calls[0].body, "Are you there, l'ami \"&lt;a href='x'&gt;Alex&lt;/a&gt;\" &amp; co?")
        << "a name's markup is shown as text, never as a link";
    // Zero tells the notification server that nothing is being replaced: this is the first one
    // shown under id 100.
    EXPECT_EQ(calls[0].replacesId, 0u);
    EXPECT_EQ(service.CheckScheduledStatus(100), NotificationStatus::Scheduled) << "the second still waits";

    // "second" was due at t0 + 20 and no poll ran then. A poll ten seconds late must still deliver
    // it.
    clock.now = t0 + 30;
    service.Poll();
    calls = server.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].summary, "second");
    // The id passed back is the one the server answered with, not the game's own 100.
    EXPECT_EQ(calls[1].replacesId, calls[0].answeredId) << "the same id replaces the one shown";
    EXPECT_EQ(service.CheckScheduledStatus(100), NotificationStatus::Delivered);

    service.CancelAll();
    calls = server.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].method, "CloseNotification") << "a delivered notification is taken off the screen";
    // For a CloseNotification call the test compares this same field with the id being closed. It
    // still equals the first answer, since the second notification took over that id.
    EXPECT_EQ(calls[2].replacesId, calls[0].answeredId);
    EXPECT_EQ(service.CheckScheduledStatus(100), NotificationStatus::Unknown);
    // CancelAll raises a single event with an empty title, hence the trailing space in "Cancelled
    // ". The notification for the unknown channel leaves no entry at all.
    EXPECT_EQ(events, (std::vector<std::string>{"Scheduled second", "Scheduled first", "Shown first", "Shown second",
                                                "Cancelled "}));
}

TEST(DesktopNotifications, NoBusOrNoServiceIsOneClearLineAndNothingElse) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.Running());
    struct Case {
        std::string address, expected;
    };
    // The first address has no bus behind it. The second is a running bus on which this test
    // starts no notification server, so connecting works and only the service is absent.
    const Case cases[] = {
        {"unix:path=/nonexistent/zodirid/bus", "[Notifications] Cannot reach the session bus"},
        {bus.Address(), "[Notifications] No notification service on the session bus"},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        FakeClock clock;
        DesktopNotificationOptions o;
        o.busAddress = c.address;
        DesktopNotifications service(clock.Fn(), o);
        EXPECT_FALSE(service.Initialize()) << c.address;
        EXPECT_TRUE(LogHas(log, c.expected)) << c.address;
        // Counted after Initialize has logged its one line. The calls below must leave the count
        // as it is, or a game that polls steadily would fill the log.
        const size_t lines = log.Records().size();
        service.RegisterChannel(Channel());
        // Due at once, so the Poll that follows would have something to deliver if the service
        // were up.
        service.Send(At(clock.now, "x"), "Quenvo", 100);
        service.Poll();
        service.CancelAll();
        EXPECT_EQ(service.CheckScheduledStatus(100), NotificationStatus::Unavailable);
        EXPECT_EQ(log.Records().size(), lines) << "nothing more is logged for " << c.address;
    }
}

TEST(DesktopNotifications, AServiceThatGoesAwayKeepsTheNotificationUntilItAnswersAgain) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.Running());
    FakeClock clock;
    DesktopNotificationOptions o;
    o.busAddress = bus.Address();
    // Held by pointer so that it can leave the bus halfway through while the bus itself keeps
    // running. It has to exist before Initialize, which fails when no service is present.
    auto server = std::make_unique<NotificationServer>(bus.Address());
    DesktopNotifications service(clock.Fn(), o);
    ASSERT_TRUE(service.Initialize());
    service.RegisterChannel(Channel());
    service.Send(At(clock.now + 1, "kept"), "Quenvo", 100);
    server.reset();  // the service leaves the bus

    engine::LogCapture log;
    // The notification was due after one second and the clock is now at two, so this poll tries to
    // deliver it and fails.
    clock.now += 2;
    service.Poll();
    EXPECT_TRUE(LogHas(log, "[Notifications] The notification service did not answer"));
    EXPECT_EQ(service.CheckScheduledStatus(100), NotificationStatus::Scheduled);

    NotificationServer back(bus.Address());
    clock.now += 10;
    service.Poll();
    EXPECT_TRUE(back.Calls().empty()) << "a refused notification waits a minute before it is offered again";
    // Seventy seconds after the failed attempt, the minute of waiting is over. The poll before
    // this one came only ten seconds after it.
    clock.now += 60;
    service.Poll();
    ASSERT_EQ(back.Calls().size(), 1u);
    EXPECT_EQ(back.Calls()[0].summary, "kept");
}

TEST(DesktopNotifications, QuitHandsWaitingOnesToUserTimersAndTheNextRunStopsThem) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.Running());
    NotificationServer server(bus.Address());
    testing_support::TestDirectory dir;
    FakeClock clock;
    std::vector<std::vector<std::string>> commands;
    DesktopNotificationOptions o;
    o.busAddress = bus.Address();
    // Both hooks stand in for the system: no real timer is started, each command line is kept for
    // inspection, and 0 reports success to the service.
    o.hasUserManager = [] { return true; };
    o.run = [&](const std::vector<std::string>& argv) {
        commands.push_back(argv);
        return 0;
    };
    // This file is the only link between the run that hands over and the one that stops the
    // timers, so both services get the same path.
    o.handedOverFile = dir / "notification_timers.json";
    {
        DesktopNotifications service(clock.Fn(), o);
        ASSERT_TRUE(service.Initialize());
        service.RegisterChannel(Channel());
        // The fraction shows the rounding: 86400.4 seconds become 86401, so a timer is never
        // early. The texts mix quotes, shell syntax and markup to test each layer of quoting.
        service.Send(At(clock.now + 86400.4, "Tim $USER", "It's 'me'; $(rm -rf ~) `x` ${HOME} <img src=x>"), "Quenvo", 100);
        service.Send(At(clock.now + 172800, "Later"), "Quenvo", 100);
        EXPECT_EQ(service.HandOverPending(), 2u);
        // What was handed over no longer waits here, otherwise it could be shown by both the game
        // and its timer.
        EXPECT_TRUE(service.PendingNotifications().empty());
    }
    ASSERT_EQ(commands.size(), 2u);
    // A reference into commands, valid only until commands is cleared below.
    const auto& argv = commands[0];
    EXPECT_EQ(argv[0], "systemd-run");
    EXPECT_EQ(argv[1], "--user");
    EXPECT_NE(std::find(argv.begin(), argv.end(), "--on-active=86401s"), argv.end());
    // Everything after "--" is the command the timer will run. Only the file name is compared, as
    // the folder gdbus lives in may differ.
    const auto dashes = std::find(argv.begin(), argv.end(), "--");
    ASSERT_NE(dashes, argv.end());
    EXPECT_EQ(engine::Files::FileNameWithoutExtension(*(dashes + 1)), "gdbus");
    // Texts travel as single arguments in GVariant quoting; nothing is read by a shell, and systemd's
    // own expansion of "$NAME" meets "$$" (a '$' that stays).
    EXPECT_NE(std::find(argv.begin(), argv.end(), "\"It's 'me'; $$(rm -rf ~) `x` $${HOME} &lt;img src=x&gt;\""),
              argv.end());
    // A text without an apostrophe is put in single quotes. The body above contains some and is
    // therefore in double quotes.
    EXPECT_NE(std::find(argv.begin(), argv.end(), "'Tim $$USER'"), argv.end());
    EXPECT_TRUE(engine::Files::FileExists(o.handedOverFile));

    commands.clear();
    DesktopNotifications next(clock.Fn(), o);
    ASSERT_TRUE(next.Initialize());
    next.CancelAll();
    // One stop command for each of the two timers, read back from the file, since this service
    // scheduled nothing itself.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0][0], "systemctl");
    EXPECT_EQ(commands[0][1], "--user");
    EXPECT_EQ(commands[0][2], "stop");
    EXPECT_EQ(commands[0][3].rfind("zodirid-notification-", 0), 0u);
    EXPECT_EQ(commands[0][3].substr(commands[0][3].size() - 6), ".timer");
    // The list goes away with the timers, so a later run does not try to stop them again.
    EXPECT_FALSE(engine::Files::FileExists(o.handedOverFile));

    // Without a user manager nothing is handed over, and the log says so.
    commands.clear();
    o.hasUserManager = [] { return false; };
    DesktopNotifications alone(clock.Fn(), o);
    ASSERT_TRUE(alone.Initialize());
    alone.RegisterChannel(Channel());
    alone.Send(At(clock.now + 100, "x"), "Quenvo", 100);
    // Capturing starts only here, so the line found below comes from the hand-over.
    engine::LogCapture log;
    EXPECT_EQ(alone.HandOverPending(), 0u);
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(LogHas(log, "No user service manager"));
}

}  // namespace
