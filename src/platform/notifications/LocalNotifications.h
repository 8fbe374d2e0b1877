// Local notifications: what the game asks of the device's notification service, and the two
// services of this platform behind that interface.
//
//     platform::LoggedNotifications service(clock);          // headless runs and tests: log only
//     platform::DesktopNotifications service(clock, opts);   // the freedesktop service over D-Bus
//     if (service.Initialize()) {
//         service.RegisterChannel({.id = "Quenvo", .name = "Quenvo", .description = "Generic notifications"});
//         service.Send({.title = "Leo", .text = "Are you there?", .fireTime = now + 86400}, "Quenvo", 100);
//     }
//     service.Poll();                                         // every frame: shows what has come due
//
// Notifications are kept by the caller's explicit id. Several sent under one id each fire at their
// own time; the one shown replaces the one shown before it under that id. Fire times are wall-clock
// seconds since the epoch, read from the injected clock (tests and headless runs pass a simulated
// one). Every operation logs and carries on on failure; none throws. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The status of an explicit id (the values the game logs).
enum class NotificationStatus { Unavailable = -1, Unknown = 0, Scheduled = 1, Delivered = 2 };
const char* NotificationStatusName(NotificationStatus status);

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    std::string group;
    int importance = 3;  // Default
    bool canBypassDnd = false;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    std::vector<int64_t> vibrationPattern;
    int lockScreenVisibility = 0;  // Private
};

struct LocalNotification {
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    double fireTime = 0.0;  // wall-clock seconds since the epoch
};

// What happened to a notification, for observers (the QA transcript, tests).
struct NotificationEvent {
    enum class Kind { Scheduled, Shown, Cancelled, HandedOver, Failed };
    Kind kind = Kind::Scheduled;
    int id = 0;
    LocalNotification notification;  // empty for Cancelled
};
const char* NotificationEventName(NotificationEvent::Kind kind);

// Wall-clock seconds since the epoch.
using WallClock = std::function<double()>;
double SystemWallClock();

class ILocalNotifications {
public:
    virtual ~ILocalNotifications() = default;
    // Connects to the service; false (with one log line saying why) when it cannot be used. Every
    // other operation does nothing while the service is not usable.
    virtual bool Initialize() = 0;
    virtual bool IsUsable() const = 0;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    // Null for a channel never registered.
    virtual const NotificationChannel* GetChannel(std::string_view id) const = 0;
    virtual NotificationStatus CheckScheduledStatus(int id) const = 0;
    // Forgets what waits under `id` and takes a shown one off the screen.
    virtual void Cancel(int id) = 0;
    // Cancel for every id, also notifications handed over at an earlier quit.
    virtual void CancelAll() = 0;
    // Schedules `notification` under `id` on a registered channel.
    virtual void Send(const LocalNotification& notification, std::string_view channelId, int id) = 0;
    // Shows every notification whose fire time has come. Called every frame.
    virtual void Poll() = 0;
    // The app quits: what still waits is given to something that outlives the app, where the
    // platform has one (the desktop service: user timers). Returns how many were handed over.
    virtual size_t HandOverPending() { return 0; }
    // Whether the player has let the game show notifications, where the platform asks them (the
    // browser); true where it does not.
    virtual bool HasPermission() const { return true; }
    // Asks the player for that leave; `done(granted)` once they answered (at once where nothing is
    // asked). Main thread.
    virtual void RequestPermission(std::function<void(bool granted)> done) {
        if (done) done(true);
    }

    std::vector<std::function<void(const NotificationEvent&)>> listeners;
};

// The common part of the services: channels, the waiting list by id, firing by the clock.
class ScheduledNotifications : public ILocalNotifications {
public:
    explicit ScheduledNotifications(WallClock clock);

    bool IsUsable() const override { return usable; }
    void RegisterChannel(const NotificationChannel& channel) override;
    const NotificationChannel* GetChannel(std::string_view id) const override;
    NotificationStatus CheckScheduledStatus(int id) const override;
    void Cancel(int id) override;
    void CancelAll() override;
    void Send(const LocalNotification& notification, std::string_view channelId, int id) override;
    void Poll() override;

    // What waits, in fire-time order within each id.
    struct Pending {
        int id = 0;
        std::string channel;
        LocalNotification notification;
    };
    const std::vector<Pending>& PendingNotifications() const { return pending; }

protected:
    // Puts the notification on the screen; false when the service did not take it (it is tried
    // again later).
    virtual bool Show(const Pending& p) = 0;
    // Takes the notification shown under `id` off the screen.
    virtual void Close(int id) = 0;
    // Cancels what an earlier run handed over (CancelAll).
    virtual void CancelHandedOver() {}
    void Notify(NotificationEvent::Kind kind, int id, const LocalNotification& n = {});

    WallClock clock;
    bool usable = false;
    std::map<std::string, NotificationChannel, std::less<>> channels;
    std::vector<Pending> pending;
    std::map<int, bool> delivered;  // ids with a notification on the screen
    double retryAfter = 0.0;        // wall time before which a refused notification is not retried
};

// The default service: nothing reaches the desktop; every notification is logged when it is
// scheduled and when it fires ("[Notifications] shown ..."). Always usable.
class LoggedNotifications final : public ScheduledNotifications {
public:
    explicit LoggedNotifications(WallClock clock = SystemWallClock);
    bool Initialize() override;

protected:
    bool Show(const Pending& p) override;
    void Close(int id) override;
};

// Runs a program with its arguments (no shell) and returns its exit status (-1 when it could not
// be started). Replaceable for tests.
using CommandRunner = std::function<int(const std::vector<std::string>& argv)>;
int RunCommand(const std::vector<std::string>& argv);

struct DesktopNotificationOptions {
    // The bus address; empty: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket in XDG_RUNTIME_DIR.
    std::string busAddress;
    std::string appName = "Zodirid";
    // Icon names or paths by the notification's icon names ("icon_small", "icon_large").
    std::map<std::string, std::string> icons;
    // Time the service may take to answer one call.
    int callTimeoutMs = 1000;
    // Handing over at quit: the user manager's presence (default: its socket in XDG_RUNTIME_DIR),
    // the program that starts transient timers and the file listing the timers handed over (in the
    // data directory; empty: nothing is handed over).
    std::function<bool()> hasUserManager;
    CommandRunner run = RunCommand;
    std::string handedOverFile;
};

// The freedesktop notification service (org.freedesktop.Notifications) on the session bus, spoken
// through GDBus. Notifications wait in the game while it runs (in the background too) and are sent
// when due; an explicit id maps to the id the service gave the last one shown, so a new one
// replaces it. At quit, what still waits becomes transient user timers (systemd-run --user) that
// send it through `gdbus call` when the time comes; the next CancelAll stops them.
class DesktopNotifications final : public ScheduledNotifications {
public:
    DesktopNotifications(WallClock clock, DesktopNotificationOptions options);
    ~DesktopNotifications() override;
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    bool Initialize() override;
    size_t HandOverPending() override;
#ifdef __EMSCRIPTEN__
    // The page's Notification.permission and Notification.requestPermission.
    bool HasPermission() const override;
    void RequestPermission(std::function<void(bool granted)> done) override;
#endif

    // The bus address Initialize uses (empty when there is none).
    static std::string SessionBusAddress();

protected:
    bool Show(const Pending& p) override;
    void Close(int id) override;
    void CancelHandedOver() override;

private:
    std::string Icon(const std::string& name) const;
    void ReportLost(const std::string& why);

    DesktopNotificationOptions options;
    struct Bus;
    Bus* bus = nullptr;
    std::map<int, uint32_t> serviceIds;  // our id -> the service's id of the one shown
    bool lostReported = false;
};

}  // namespace platform
