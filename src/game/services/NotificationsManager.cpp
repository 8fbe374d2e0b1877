// NotificationsManager (see NotificationsManager.h). Sections: the preset table, life cycle,
// scheduling, push messages.
#include "game/services/NotificationsManager.h"

#include "dialogue/Database.h"
#include "dialogue/FlowPlayer.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/Utilities.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <span>

namespace game {

// ---- the preset table ----

NotificationsManager::NotificationsManager() {
    // Builds the message key from the chapter number, padded to two digits: chapter 3 gives
    // "LocalNotifMessageChap03". Chapters in one list share a title key but each has its own
    // message key.
    auto add = [this](std::initializer_list<int> chapters, const char* title) {
        for (int c : chapters) {
            char key[40];
            std::snprintf(key, sizeof key, "LocalNotifMessageChap%02d", c);
            localNotifsChapters[c] = {title, key};
        }
    };
    // The lists below name each chapter from 1 to 35 once. A chapter put in two lists would
    // silently take the title of the later call, because the assignment overwrites the earlier
    // entry.
    add({1, 2, 4, 5, 6, 8, 12, 14, 20, 24, 26, 31, 34, 35}, "LocalNotifTitleZiduDoruri");
    add({3, 21}, "LocalNotifTitleNewMessage");
    add({28, 32}, "LocalNotifTitleNewMessages");
    add({7, 10, 15, 17, 22}, "LocalNotifTitleTim");
    add({9, 13, 16, 25}, "LocalNotifTitleLeo");
    add({11, 19}, "LocalNotifTitleVizavi");
    add({23}, "LocalNotifTitleZidu");
    add({18, 27, 29, 30, 33}, "LocalNotifTitleElvinesCase");
    // Chapter 36 has its own message key instead of a numbered one, and
    // ChoosePresetLocalNotifToSend also gives it different follow-ups.
    localNotifsChapters[36] = {"LocalNotifTitleUnlockEndings", "LocalNotifMessageUnlockEndings"};
}

NotificationsManager::~NotificationsManager() = default;

void NotificationsManager::SetService(std::unique_ptr<platform::ILocalNotifications> s) {
    service = std::move(s);
}

void NotificationsManager::SetInbox(std::unique_ptr<platform::PushInbox> i, std::unique_ptr<platform::IWebRequests> w) {
    // The old inbox goes first because it polls through the web requests held in inboxWeb;
    // replacing those first would destroy them under a living inbox. The member order in the class
    // gives the same sequence at destruction.
    inbox.reset();
    inboxWeb = std::move(w);
    inbox = std::move(i);
}

// ---- life cycle ----

void NotificationsManager::InitNotifications() {
    engine::Log::Info("InitNotifications");
    // Set even when there is no service or it fails to initialise. Until then pause and quit do
    // nothing, and AddOrReplaceScheduledNotification sends nothing.
    initialised = true;
    if (service && service->Initialize()) {
        platform::NotificationChannel channel;
        channel.id = channel.name = LocalNotifChannelId;
        channel.description = "Generic notifications";
        service->RegisterChannel(channel);
    }
    // Clears what an earlier run left waiting, whether or not Initialize succeeded above.
    CancelLocalNotifications();
    if (inbox) {
        // Both handlers are in place before Start, so nothing the inbox delivers from then on
        // lacks a receiver.
        inbox->onTokenReceived = [this](const std::string& token) { OnTokenReceived("inbox", token); };
        inbox->onMessageReceived = [this](const platform::PushMessage& m) { OnMessageReceived(m.sender, m); };
        inbox->Start();
    }
}

void NotificationsManager::OnApplicationPause(bool paused) {
    if (!initialised) return;
    if (paused)
        ChoosePresetLocalNotifToSend(static_cast<int>(NotificationIds::AppPause));
    else
        CancelLocalNotifications();
}

void NotificationsManager::OnApplicationQuit() {
    if (!initialised) return;
    // A pause may already have scheduled the series, so it is cleared before being built again
    // with fresh delays. HandOverPending comes last because it passes on what has been scheduled
    // by then.
    CancelLocalNotifications();
    ChoosePresetLocalNotifToSend(static_cast<int>(NotificationIds::AppPause));
    if (service) service->HandOverPending();
}

void NotificationsManager::Update() {
    if (service) service->Poll();
    if (inbox) inbox->Poll();
}

// ---- scheduling ----

void NotificationsManager::ChoosePresetLocalNotifToSend(int id) {
    if (id != static_cast<int>(NotificationIds::AppPause)) {
        engine::Log::Warning("No preset local notif found with name: {0}", id);
        return;
    }
    if (!Enabled()) {
        engine::Log::Info("[Notifications] Notifications are off: none scheduled.");
        return;
    }
    // The first falls 24 h after launch for a short visit, 24 h after leaving for a long one.
    const float running = static_cast<float>(engine::Time::RealtimeSinceStartup());
    // Delay in seconds from now. After a visit of 1 h (3600 s) it is 86400 - 3600 = 82800, which
    // is 24 h after launch; after 13 h it stays 86400. The switch at 43200 s means the first
    // notice comes no sooner than about 12 h after leaving.
    float a = 86400.0f;
    if (running < 43200.0f) a = 86400.0f - running;

    GameManager* hub = GameManager::instance;
    const dialogue::Localization* loc =
        hub && hub->database ? &hub->database->GetLocalization() : dialogue::Localization::Default();
    // Without any localisation the key itself becomes the text, so scheduling still works.
    auto text = [loc](const std::string& key) { return loc ? loc->Localize(key) : key; };
    // After an ending no chapter is ready and nobody is waiting for an answer: one gentle notice
    // that the other endings can be played from the journal, and no follow-ups.
    if (IsStoryOver()) {
        ScheduleNotification(id, text(storyEndedPreset.first), text(storyEndedPreset.second), a);
        return;
    }
    // Chapter 0 stands for no conversation manager. It has no entry in the table as filled by the
    // constructor, so the lookup below ends the method without scheduling.
    const int32_t chapter = hub && hub->conversationManager ? hub->conversationManager->currentChapterNumber : 0;
    auto preset = localNotifsChapters.find(chapter);
    if (preset == localNotifsChapters.end()) return;

    const std::string title = text(preset->second.first);
    const std::string message = text(preset->second.second);
    ScheduleNotification(id, title, message, a);
    if (chapter == 36) {
        // The follow-ups use the same id as the first notice. This works because
        // AddOrReplaceScheduledNotification does not cancel an id whose status is Scheduled.
        // Chapter 36 repeats its own text, while other chapters switch to the general
        // pending-message texts.
        ScheduleNotification(id, title, message, a + 86400.0f);
        ScheduleNotification(id, title, message, a + 259200.0f);
        ScheduleNotification(id, title, message, a + 518400.0f);
    } else {
        const std::string pending = text("LocalNotifTitlePendingMessage");
        ScheduleNotification(id, pending, text("LocalNotifMessageGeneralD2"), a + 86400.0f);
        ScheduleNotification(id, pending, text("LocalNotifMessageGeneralD4"), a + 259200.0f);
        ScheduleNotification(id, pending, text("LocalNotifMessageGeneralD7"), a + 518400.0f);
    }
}

bool NotificationsManager::IsStoryOver() {
    GameManager* hub = GameManager::instance;
    // Before the game is loaded the flow position says nothing about an ending, so the answer is
    // false and the chapter's series is used.
    if (!hub || !hub->gameLoadedAndStarted || !hub->articyFlowPlayer) return false;
    dialogue::ArticyFlowPlayer& player = *hub->articyFlowPlayer;
    const dialogue::ArticyObject* current = player.CurrentObject();
    if (!current || current->Kind() != dialogue::ObjectKind::DialogueFragment) return false;
    // One branch with a target is enough to mean the story goes on. A fragment with no branches,
    // or only branches without a target, counts as an end.
    for (const dialogue::Branch& branch : player.AvailableBranches())
        if (branch.Target) return false;
    return true;
}

void NotificationsManager::ScheduleNotification(int notifId, std::string title, std::string description,
                                                float delay) {
    // Tags are replaced after localisation, because the localised text is what may contain them.
    // The parameters are taken by value so they can be rewritten here and moved into the
    // notification.
    title = Utilities::ReplaceTagsInPlainText(title);
    description = Utilities::ReplaceTagsInPlainText(description);
    engine::Log::Info("[Notifications] local notif schedule : {0} \n{1}\n{2}\nin {3}", notifId, title, description,
                      delay);
    platform::LocalNotification n;
    n.title = std::move(title);
    n.text = std::move(description);
    n.smallIcon = "icon_small";
    n.largeIcon = "icon_large";
    // The service wants a point in time, not a delay: a clock at 1000000 and a delay of 82800 give
    // 1082800. An empty wallClock falls back to the system's clock; a simulated one shifts the
    // schedule with it.
    n.fireTime = (wallClock ? wallClock() : platform::SystemWallClock()) + delay;
    AddOrReplaceScheduledNotification(notifId, n);
}

void NotificationsManager::AddOrReplaceScheduledNotification(int id, const platform::LocalNotification& notification) {
    // Guards direct callers too: before InitNotifications, or without a usable service, the
    // request is dropped silently.
    if (!initialised || !service || !service->IsUsable()) return;
    const platform::NotificationStatus status = service->CheckScheduledStatus(id);
    engine::Log::Info("[Notifications] local notif schedule {0} / current status : {1}", id,
                      platform::NotificationStatusName(status));
    // An id in another state is cleared before it is used again. A Scheduled one is left alone,
    // since cancelling it would drop the earlier notices of the series that share the id.
    if (status != platform::NotificationStatus::Scheduled) service->Cancel(id);
    service->Send(notification, LocalNotifChannelId, id);
}

void NotificationsManager::CancelLocalNotifications() {
    if (service) service->CancelAll();
}

// ---- the switch ----

void NotificationsManager::LoadSwitch(std::string file) {
    switchFile = std::move(file);
    // Forgets the earlier choice first, so an empty path, a missing file or an unreadable one
    // leaves no choice and Enabled falls back to its default.
    chosen.reset();
    if (switchFile.empty() || !engine::Files::FileExists(switchFile)) return;
    const std::optional<std::string> text = engine::Files::ReadAllText(switchFile);
    // Parsing runs with exceptions off: malformed text gives a discarded value and an unreadable
    // file a null one. Neither is an object, so both end in the error branch below.
    const nlohmann::json j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (j.is_object() && j.contains("notifications") && j["notifications"].is_boolean())
        chosen = j["notifications"].get<bool>();
    else
        engine::Log::Error("[Notifications] The switch in \"{0}\" cannot be read: the default is used.", switchFile);
}

bool NotificationsManager::Enabled() const {
    // A stored choice wins over the service's permission. Without one the default is worked out at
    // each call, so it follows a permission that changes while the game runs. With no service at
    // all it is on.
    return chosen.value_or(!service || service->HasPermission());
}

void NotificationsManager::SetEnabled(bool on, std::function<void(bool on)> done) {
    // Turning off, or turning on where nothing has to be asked, settles within this call.
    // Otherwise `done` runs later, from the permission answer.
    if (!on || !service || service->HasPermission()) return SettleSwitch(on, std::move(done));
    // The answer may come after this manager is gone, so the callback holds a handle instead of
    // `this`. In that case nothing is stored and `done` is not called.
    engine::Handle<NotificationsManager> self(this);
    service->RequestPermission([self, done = std::move(done)](bool granted) mutable {
        if (!granted) engine::Log::Info("[Notifications] The player did not allow notifications.");
        if (NotificationsManager* manager = self.Get()) manager->SettleSwitch(granted, std::move(done));
    });
}

void NotificationsManager::SettleSwitch(bool on, std::function<void(bool on)> done) {
    // Kept in memory before the file is written: if the write fails, the choice still holds for
    // this run and `done` is still called. A refused permission arrives here as false and is
    // stored like a choice of off.
    chosen = on;
    if (!on) CancelLocalNotifications();
    if (!switchFile.empty()) {
        const std::string bytes = nlohmann::json{{"notifications", on}}.dump() + "\n";
        auto r = engine::Files::ReplaceFileSafely(
            switchFile, "", switchFile + ".tmp",
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), {}, false);
        if (!r) engine::Log::Error("[Notifications] The switch could not be written to \"{0}\": {1}", switchFile, r.error);
    }
    engine::Log::Info("[Notifications] Notifications turned {0}.", on ? "on" : "off");
    if (done) done(on);
}

// ---- push messages ----

void NotificationsManager::OnTokenReceived(const std::string&, const std::string&) {
    // The token itself stays out of the log.
    engine::Log::Info("[Firebase Messaging] Received Registration Token.");
}

void NotificationsManager::OnMessageReceived(const std::string& sender, const platform::PushMessage& e) {
    engine::Log::Info("[Firebase Messaging] Received a new message from: {0}", sender);
    // The id is what the inbox records to apply a message once, so a message without one is not
    // processed.
    if (e.id.empty()) return;
    // The routine may wait a long time for the game to load, so it takes its own copy of the
    // message instead of the caller's reference.
    StartRoutine(HandlePushNotificationPayload(e));
}

namespace {

std::string MessageText(const platform::PushMessage& e) {
    nlohmann::json data = nlohmann::json::object();
    for (const auto& [k, v] : e.data) data[k] = v;
    return nlohmann::json{{"id", e.id}, {"from", e.sender}, {"data", data}}.dump();
}

}  // namespace

engine::Routine NotificationsManager::HandlePushNotificationPayload(platform::PushMessage e) {
    while (!GameManager::instance || !GameManager::instance->gameLoadedAndStarted) co_await engine::Seconds(1.0f);
    // Fetched after the wait, because the hub may not have existed when the message arrived.
    GameManager* hub = GameManager::instance;
    engine::Log::Info("Push Notif Payload Received: {0}", MessageText(e));
    auto offered = e.data.find(keyHardCurrencyOffered);
    // A message without a gift needs nothing more than being recorded.
    if (offered == e.data.end()) {
        if (inbox) inbox->Claim(e.id);
        co_return;
    }
    const std::string& amountText = offered->second;
    int32_t amount = 0;
    const char* first = amountText.data();
    const char* last = first + amountText.size();
    // from_chars skips no blanks and ignores the locale. `end` must reach the last character, so
    // "50" passes while "50 " and "5.5" are refused. A number too large for int32_t sets `ec`.
    // "-5" parses and is caught by the range check below.
    auto [end, ec] = std::from_chars(first, last, amount);
    if (ec != std::errc() || end != last || amountText.empty()) {
        engine::Log::Error("[Push] Message \"{0}\": the gift \"{1}\" is not a whole number: nothing is added.", e.id,
                           amountText);
        if (inbox) inbox->Claim(e.id);
        co_return;
    }
    // With the default limit 10000 is granted and 10001 is refused. Refused gifts are claimed as
    // well, which records the message as dealt with.
    if (amount <= 0 || amount > maxHardCurrencyFromPush) {
        engine::Log::Error("[Push] Message \"{0}\": a gift of {1} is outside 1 to {2}: nothing is added.", e.id, amount,
                           maxHardCurrencyFromPush);
        if (inbox) inbox->Claim(e.id);
        co_return;
    }
    // Recorded before it is added: a gift is never granted twice, whatever happens next.
    if (inbox && !inbox->Claim(e.id)) {
        engine::Log::Warning("[Push] Message \"{0}\" was applied before (or cannot be recorded): nothing is added.",
                             e.id);
        co_return;
    }
    engine::Log::Info("HC given from push notif: {0}", amount);
    // The balance changes before SaveGame below, so the save can include the gift.
    if (hub->hardCurrencyManager) hub->hardCurrencyManager->AddToHC(amount);
    auto name = e.data.find(keyHCFromPushName);
    const std::string offerName = name != e.data.end() ? name->second : "not set";
    if (hub->analyticsManager)
        hub->analyticsManager->LogEventWithGlobalParameters(
            "hc_earned", {{"context_of_offer", std::string("push notif")}, {"name", offerName}, {"amount", amount}});
    engine::Log::Info("Will save because of HC added from Push Notif");
    // Only reports the empty field; the save goes ahead either way, since the gift must be kept.
    if (hub->conversationManager && hub->conversationManager->currentLastDialogueLogged.empty() &&
        hub->analyticsManager)
        hub->analyticsManager->SendErrorEvent("currentLastDialogueLogged null before save",
                                              "in HandlePushNotificationPayload");
    // The local save comes before the upload attempt, so the gift does not depend on the cloud
    // being reachable.
    hub->SaveGame();
    if (hub->saveInCloudManager) hub->saveInCloudManager->TryToUploadSave();
}

}  // namespace game
