// Local notifications (see LocalNotifications.h). Sections: names and helpers, the waiting list,
// the logged service, running commands.
#include "platform/notifications/LocalNotifications.h"

#include "engine/Log.h"

#include <fmt/format.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

// Keeps notifications in a list ordered by fire time and shows each one once the clock reaches it.
// Send puts an entry in the list, Poll takes due entries from the front and hands them to the
// derived class's Show, and Cancel drops waiting entries and closes a shown one. A channel must be
// registered before Send accepts it, and until a derived class sets `usable`, registering,
// sending, cancelling one id and polling do nothing. Listeners hear of each change through Notify.
// RunCommand stands apart: it starts a program with this process's environment and waits for it.
extern char** environ;

namespace platform {

// ---- names and helpers ----

const char* NotificationStatusName(NotificationStatus status) {
    // There is no default case, so a compiler can warn about an enumerator left out; the return
    // after the switch covers values outside the enum.
    switch (status) {
        case NotificationStatus::Unavailable: return "Unavailable";
        case NotificationStatus::Unknown: return "Unknown";
        case NotificationStatus::Scheduled: return "Scheduled";
        case NotificationStatus::Delivered: return "Delivered";
    }
    return "Unknown";
}

const char* NotificationEventName(NotificationEvent::Kind kind) {
    switch (kind) {
        case NotificationEvent::Kind::Scheduled: return "Scheduled";
        case NotificationEvent::Kind::Shown: return "Shown";
        case NotificationEvent::Kind::Cancelled: return "Cancelled";
        case NotificationEvent::Kind::HandedOver: return "HandedOver";
        case NotificationEvent::Kind::Failed: return "Failed";
    }
    return "Unknown";
}

double SystemWallClock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// ---- the waiting list ----

// A refused notification waits this long before it is offered again.
constexpr double kRetrySeconds = 60.0;

// An empty clock function is replaced by the system clock, because Poll calls it without checking.
ScheduledNotifications::ScheduledNotifications(WallClock c) : clock(c ? std::move(c) : WallClock(SystemWallClock)) {}

void ScheduledNotifications::Notify(NotificationEvent::Kind kind, int id, const LocalNotification& n) {
    NotificationEvent e{kind, id, n};
    // Calling an empty std::function would throw, so empty entries are skipped.
    for (const auto& listener : listeners)
        if (listener) listener(e);
}

void ScheduledNotifications::RegisterChannel(const NotificationChannel& channel) {
    if (!usable) return;
    if (channel.id.empty()) {
        engine::Log::Warning("[Notifications] A channel without an id is not registered.");
        return;
    }
    // Registering an id again replaces its channel.
    channels[channel.id] = channel;
}

const NotificationChannel* ScheduledNotifications::GetChannel(std::string_view id) const {
    auto it = channels.find(id);
    return it == channels.end() ? nullptr : &it->second;
}

NotificationStatus ScheduledNotifications::CheckScheduledStatus(int id) const {
    if (!usable) return NotificationStatus::Unavailable;
    // Waiting wins over shown: an id with one notification on the screen and another in the list
    // reports Scheduled.
    for (const Pending& p : pending)
        if (p.id == id) return NotificationStatus::Scheduled;
    auto it = delivered.find(id);
    if (it != delivered.end() && it->second) return NotificationStatus::Delivered;
    return NotificationStatus::Unknown;
}

void ScheduledNotifications::Cancel(int id) {
    if (!usable) return;
    const size_t before = pending.size();
    std::erase_if(pending, [id](const Pending& p) { return p.id == id; });
    auto it = delivered.find(id);
    const bool wasShown = it != delivered.end() && it->second;
    if (wasShown) {
        Close(id);
        delivered.erase(it);
    }
    // One event per call, however many entries were dropped, and none when the id was unknown.
    if (before != pending.size() || wasShown) Notify(NotificationEvent::Kind::Cancelled, id);
}

void ScheduledNotifications::CancelAll() {
    // What an earlier run handed over is cancelled even when the service cannot be used now.
    if (!usable) {
        CancelHandedOver();
        return;
    }
    // Ids are collected first because Cancel changes both containers. Waiting ids 7, 3, 7 and a
    // shown 3 become 3, 7, so each is cancelled once.
    std::vector<int> ids;
    for (const Pending& p : pending) ids.push_back(p.id);
    for (const auto& [id, shown] : delivered)
        if (shown) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int id : ids) Cancel(id);
    CancelHandedOver();
}

void ScheduledNotifications::Send(const LocalNotification& notification, std::string_view channelId, int id) {
    if (!usable) return;
    if (!GetChannel(channelId)) {
        engine::Log::Warning("[Notifications] Notification {0} is for the unknown channel \"{1}\": not sent.", id,
                             channelId);
        return;
    }
    // A NaN would break the ordering that the sorted insert relies on. A time already past is
    // accepted and comes due at once.
    if (!std::isfinite(notification.fireTime)) {
        engine::Log::Warning("[Notifications] Notification {0} has no valid time: not sent.", id);
        return;
    }
    Pending p{id, std::string(channelId), notification};
    // Kept in fire-time order; equal times keep their sending order.
    auto at = std::upper_bound(pending.begin(), pending.end(), p.notification.fireTime,
                               [](double t, const Pending& q) { return t < q.notification.fireTime; });
    pending.insert(at, p);
    Notify(NotificationEvent::Kind::Scheduled, id, notification);
}

void ScheduledNotifications::Poll() {
    if (!usable || pending.empty()) return;
    const double now = clock();
    if (now < retryAfter) return;
    while (!pending.empty() && pending.front().notification.fireTime <= now) {
        // A copy, since the entry is erased before the listeners are told about it.
        Pending p = pending.front();
        if (!Show(p)) {
            // The refused entry stays at the front and holds back the whole list: refused at 1000,
            // nothing is offered before 1060.
            retryAfter = now + kRetrySeconds;
            Notify(NotificationEvent::Kind::Failed, p.id, p.notification);
            return;
        }
        // The list and the map are updated before Notify, so a listener that queries, sends or
        // cancels works on the current state.
        pending.erase(pending.begin());
        delivered[p.id] = true;
        Notify(NotificationEvent::Kind::Shown, p.id, p.notification);
    }
}

// ---- the logged service ----

LoggedNotifications::LoggedNotifications(WallClock c) : ScheduledNotifications(std::move(c)) {}

bool LoggedNotifications::Initialize() {
    usable = true;
    return true;
}

bool LoggedNotifications::Show(const Pending& p) {
    engine::Log::Info("[Notifications] shown {0} on \"{1}\": {2} / {3}", p.id, p.channel, p.notification.title,
                      p.notification.text);
    return true;
}

void LoggedNotifications::Close(int id) {
    engine::Log::Info("[Notifications] closed {0}", id);
}

// ---- running commands ----

int RunCommand(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    // The pointers refer to the strings in `argv`, which outlive the call; the list must end with
    // a null.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input and output go to /dev/null, while stderr stays that of this process.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    // Blocks until the child ends; a wait interrupted by a signal is started again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child that exits with 3 gives 3; one killed by a signal gives -1, the same as a failed
    // start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform
