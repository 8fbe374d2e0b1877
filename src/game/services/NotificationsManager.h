// NotificationsManager: brings players back. Going to the background schedules a short series of
// local notifications whose texts depend on the chapter reached; coming back cancels them all.
// Push messages may carry a hard-currency gift, which is added to the balance, reported and saved.
//
//     paused    ChoosePresetLocalNotifToSend(AppPause): 4 notifications under id 100, the first
//               24 h after launch (short visit) or after leaving (long visit), then +1, +3, +6 days;
//               once the story has ended, only the one "every ending" notice (no chapter is coming)
//     resumed   every local notification cancelled, shown ones included
//     quitting  cancel all, schedule once more, and hand what waits to the platform (user timers)
//     push      a gift waits until the story runs, is applied once ever (the inbox keeps the ids)
//     switch    the settings' "Notifications" row: off, nothing is scheduled (what waits is
//               cancelled); kept in a small file of the data directory ({"notifications": true})
//
// The services come from the scene: `SetService` (the local-notification service: the desktop
// one, or the logged one of headless runs) and `SetInbox` (push messages). Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Routine.h"
#include "platform/messaging/PushInbox.h"
#include "platform/notifications/LocalNotifications.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace game {

enum class NotificationIds { AppPause = 100 };

class NotificationsManager : public engine::Behaviour {
public:
    NotificationsManager();
    ~NotificationsManager() override;

    static inline const std::string LocalNotifChannelId = "Quenvo";
    static constexpr const char* keyHardCurrencyOffered = "HardCurrencyOffered";
    static constexpr const char* keyHCFromPushName = "NameForOffer";
    // The preset table: chapter number -> (title key, message key). Filled at creation.
    std::map<int32_t, std::pair<std::string, std::string>> localNotifsChapters;
    // What a player who has played the story to one of its endings is sent instead of a chapter's
    // series (title key, message key): the other endings wait for them in the journal.
    std::pair<std::string, std::string> storyEndedPreset = {"LocalNotifTitleUnlockEndings",
                                                            "LocalNotifMessageUnlockEndings"};
    // The largest gift one push message may grant; larger, negative or zero gifts are refused.
    int32_t maxHardCurrencyFromPush = 10000;

    void SetService(std::unique_ptr<platform::ILocalNotifications> service);
    platform::ILocalNotifications* Service() { return service.get(); }
    // The inbox, and the web requests it polls its address with (may be null).
    void SetInbox(std::unique_ptr<platform::PushInbox> inbox, std::unique_ptr<platform::IWebRequests> web = nullptr);
    platform::PushInbox* Inbox() { return inbox.get(); }
    // Wall-clock seconds since the epoch (the service's clock; simulated in headless runs).
    platform::WallClock wallClock = platform::SystemWallClock;

    // Called once by the hub when the services start after consent: registers the channel,
    // cancels every notification and starts listening to push messages.
    void InitNotifications();
    // The app's life cycle (the hub forwards the platform's hooks).
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    // Schedules the series of the current chapter (or the ending notice once the story has ended);
    // any id but AppPause warns and does nothing.
    void ChoosePresetLocalNotifToSend(int id);
    // Whether the story has been played to an end: the flow rests on a fragment from which no branch
    // leads to another one (a journal replay starts the flow again, so it is not over then).
    static bool IsStoryOver();
    // Localised texts in, tags replaced here; `delay` in seconds from now.
    void ScheduleNotification(int notifId, std::string title, std::string description, float delay);
    void AddOrReplaceScheduledNotification(int id, const platform::LocalNotification& notification);
    void CancelLocalNotifications();

    void OnTokenReceived(const std::string& sender, const std::string& token);
    void OnMessageReceived(const std::string& sender, const platform::PushMessage& e);

    // Whether InitNotifications has run.
    bool IsInitialised() const { return initialised; }

    // The player's switch, read from `file` at once. Until the player chooses it is on where the
    // service needs no leave to show them (the desktop), else off: the browser asks for its leave
    // only when the player turns them on.
    void LoadSwitch(std::string file);
    bool Enabled() const;
    // Turning it on first asks the service for the player's leave where it needs one; refused, the
    // switch stays off. Off cancels what waits. `done(on)` once the switch is settled (and written).
    void SetEnabled(bool on, std::function<void(bool on)> done = {});

protected:
    void Update() override;

private:
    engine::Routine HandlePushNotificationPayload(platform::PushMessage e);
    void SettleSwitch(bool on, std::function<void(bool on)> done);

    std::unique_ptr<platform::ILocalNotifications> service;
    std::unique_ptr<platform::IWebRequests> inboxWeb;
    std::unique_ptr<platform::PushInbox> inbox;
    bool initialised = false;
    std::string switchFile;
    std::optional<bool> chosen;  // the player's switch, as stored
};

}  // namespace game
