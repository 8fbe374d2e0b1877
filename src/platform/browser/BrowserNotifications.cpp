// The browser's form of DesktopNotifications (LocalNotifications.h): the page's Notification API,
// while the page is open. A notification's explicit id is its tag, so a new one under the same id
// replaces the one shown. Nothing is handed over when the page closes (a page has no timers of its
// own after it is gone). The permission is asked for only when the player turns notifications on
// (RequestPermission, from the settings); until it is granted, what comes due is logged and dropped.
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

// The answer awaited from the browser's permission prompt (one at a time: a second request
// replaces the first, whose answer then goes to the second).
std::function<void(bool)>& PermissionAnswer() {
    static std::function<void(bool)> done;
    return done;
}

}  // namespace

}  // namespace platform

// The page's answer to Notification.requestPermission (web/CMakeLists.txt exports it).
extern "C" EMSCRIPTEN_KEEPALIVE void zodirid_notification_permission(int granted) {
    std::function<void(bool)> done = std::move(platform::PermissionAnswer());
    platform::PermissionAnswer() = nullptr;
    if (done) done(granted != 0);
}

namespace platform {

bool DesktopNotifications::HasPermission() const {
    return Permission() == 1;
}

void DesktopNotifications::RequestPermission(std::function<void(bool granted)> done) {
    PermissionAnswer() = std::move(done);
    // Asked while the tap that turned them on still counts as the player's gesture.
    EM_ASM({
        var answer = function(granted) { Module.ccall('zodirid_notification_permission', null, ['number'], [granted ? 1 : 0]); };
        if (typeof Notification === 'undefined') return answer(false);
        if (Notification.permission !== 'default') return answer(Notification.permission === 'granted');
        try {
            Promise.resolve(Notification.requestPermission())
                .then(function(p) { answer(p === 'granted'); }, function() { answer(false); });
        } catch (e) {
            answer(false);
        }
    });
}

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
