// The browser's form of DesktopNotifications (LocalNotifications.h): the page's Notification API,
// while the page is open. A notification's explicit id is its tag, so a new one under the same id
// replaces the one shown. Nothing is handed over when the page closes (a page has no timers of its
// own after it is gone). The permission is never asked for here: the page asks for it when the
// player turns notifications on; until it is granted, what comes due is logged and dropped.
#include "platform/notifications/LocalNotifications.h"

#include "engine/Log.h"

#include <emscripten.h>
#include <spawn.h>

#include <cerrno>

// A page starts no programs: RunCommand (LocalNotifications.h) finds none to start.
extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
    return ENOSYS;
}

namespace platform {

struct DesktopNotifications::Bus {};

namespace {

// 1 granted, 0 not (yet) granted, -1 no Notification API.
int Permission() {
    return EM_ASM_INT({
        if (typeof Notification === 'undefined') return -1;
        return Notification.permission === 'granted' ? 1 : 0;
    });
}

}  // namespace

std::string DesktopNotifications::SessionBusAddress() {
    return {};
}

DesktopNotifications::DesktopNotifications(WallClock c, DesktopNotificationOptions o)
    : ScheduledNotifications(std::move(c)), options(std::move(o)) {}

DesktopNotifications::~DesktopNotifications() = default;

bool DesktopNotifications::Initialize() {
    if (usable) return true;
    if (Permission() < 0) {
        engine::Log::Warning("[Notifications] This browser has no notifications: notifications are not shown.");
        return false;
    }
    usable = true;
    return true;
}

void DesktopNotifications::ReportLost(const std::string& why) {
    if (lostReported) return;
    lostReported = true;
    engine::Log::Warning("[Notifications] Notifications are not shown: {0}.", why);
}

bool DesktopNotifications::Show(const Pending& p) {
    if (Permission() != 1) {
        ReportLost("the player has not allowed them in this browser");
        return true;  // dropped: the game goes on as if it had been seen
    }
    EM_ASM(
        {
            try {
                new Notification(UTF8ToString($0), {body : UTF8ToString($1), tag : 'zodirid-' + $2, icon : 'icon-192.png'});
            } catch (e) {
                console.warn('[Notifications] ' + e);
            }
        },
        p.notification.title.c_str(), p.notification.text.c_str(), p.id);
    serviceIds[p.id] = static_cast<uint32_t>(p.id);
    lostReported = false;
    return true;
}

void DesktopNotifications::Close(int id) {
    serviceIds.erase(id);
}

size_t DesktopNotifications::HandOverPending() {
    return 0;
}

void DesktopNotifications::CancelHandedOver() {}

}  // namespace platform
