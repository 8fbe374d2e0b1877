// The freedesktop notification service over GDBus, and handing waiting notifications over to user
// timers at quit (see LocalNotifications.h).
#include "platform/notifications/LocalNotifications.h"

#include "engine/Files.h"
#include "engine/Log.h"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace platform {

namespace {

// Shows notifications through the desktop's notification service on the session bus and, at quit,
// turns those still waiting into systemd user timers that make the same call later. Initialize
// must succeed first: it sets the connection and the usable flag, without which Show fails and
// HandOverPending does nothing. Show stores the number the service answers with, so that a
// repeated Show replaces that notification and Close can remove it. The names of started timers go
// into a file, from which CancelHandedOver stops them in a later run.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// A variable that is set but empty counts as unset and gives the fallback.
std::string EnvOr(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Texts on the bus must be UTF-8; anything else is mended rather than refused.
std::string ValidUtf8(const std::string& s) {
    // With the length passed in, a NUL byte inside the text counts as invalid too and is mended,
    // so the c_str() calls further on do not cut the text short.
    if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return s;
    gchar* fixed = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    std::string out = fixed;
    g_free(fixed);
    return out;
}

// The text as a GVariant literal ('...', quotes and backslashes escaped), which `gdbus call` reads
// back as exactly that text.
std::string StringLiteral(const std::string& s) {
    // A new GVariant starts with a floating reference; sinking it makes it ours, so the unref
    // below frees it.
    GVariant* v = g_variant_ref_sink(g_variant_new_string(ValidUtf8(s).c_str()));
    gchar* printed = g_variant_print(v, FALSE);
    std::string out = printed;
    g_free(printed);
    g_variant_unref(v);
    return out;
}

// A notification's body may be read as markup (servers that show links and pictures): a text from the
// game or a save is shown as it stands, never as a link or an image.
std::string BodyText(const std::string& text) {
    // Working one input character at a time keeps the '&' of an added entity from being escaped
    // again: "a < b" grows from 5 characters to 8. Only the body goes through this; titles are
    // sent without it.
    std::string out;
    for (char c : ValidUtf8(text)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

// systemd expands "$NAME" and "${NAME}" in the command a unit runs; "$$" is a '$' that stays.
std::string SystemdWord(const std::string& word) {
    // A text with "$5" is passed as "$$5", which the unit turns back into "$5"; left alone, it
    // could be replaced by a variable's value.
    std::string out;
    for (char c : word) {
        out += c;
        if (c == '$') out += '$';
    }
    return out;
}

// The user manager keeps a socket at this path, so looking for it answers the question without
// running a command.
bool DefaultHasUserManager() {
    const std::string runtime = EnvOr("XDG_RUNTIME_DIR");
    return !runtime.empty() && engine::Files::FileExists(runtime + "/systemd/private");
}

// Any failure gives an empty list, which callers treat as no earlier timers. A missing or
// unreadable file is passed over silently; one of the wrong shape is logged.
std::vector<std::string> ReadHandedOver(const std::string& file) {
    std::vector<std::string> units;
    if (file.empty() || !engine::Files::FileExists(file)) return units;
    auto text = engine::Files::ReadAllText(file);
    if (!text) return units;
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || !j.contains("Timers") || !j["Timers"].is_array()) {
        engine::Log::Warning("[Notifications] {0} is not a list of timers: ignored.", file);
        return units;
    }
    for (const auto& u : j["Timers"])
        if (u.is_string()) {
            // rfind at position 0 is a prefix test. The character check also keeps out patterns
            // such as a trailing '*', which systemctl would match against several units. Names
            // built in HandOverPending must stay within this set, or they could not be stopped
            // later.
            const std::string name = u.get<std::string>();
            // Only our own unit names are ever stopped.
            if (name.rfind("zodirid-notification-", 0) == 0 &&
                name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos)
                units.push_back(name);
        }
    return units;
}

}  // namespace

// Holds the one reference to the connection. It is created only after a notification service was
// found, and the destructor closes and releases it.
struct DesktopNotifications::Bus {
    GDBusConnection* connection = nullptr;
};

// The environment variable wins; otherwise the usual socket is tried, so a runtime directory of
// /run/user/1000 gives unix:path=/run/user/1000/bus. An empty result means no bus was found.
std::string DesktopNotifications::SessionBusAddress() {
    std::string address = EnvOr("DBUS_SESSION_BUS_ADDRESS");
    if (!address.empty()) return address;
    const std::string runtime = EnvOr("XDG_RUNTIME_DIR");
    if (!runtime.empty() && engine::Files::FileExists(runtime + "/bus")) return "unix:path=" + runtime + "/bus";
    return {};
}

DesktopNotifications::DesktopNotifications(WallClock c, DesktopNotificationOptions o)
    : ScheduledNotifications(std::move(c)), options(std::move(o)) {
    // Filling in the defaults here lets later code call both functions without a test; calling an
    // empty std::function would throw.
    if (!options.hasUserManager) options.hasUserManager = DefaultHasUserManager;
    if (!options.run) options.run = RunCommand;
}

DesktopNotifications::~DesktopNotifications() {
    if (bus) {
        if (bus->connection) {
            // The connection was opened for this object alone, not taken from GLib's shared one,
            // so closing it disturbs no other user of the bus.
            g_dbus_connection_close_sync(bus->connection, nullptr, nullptr);
            g_object_unref(bus->connection);
        }
        delete bus;
    }
}

// May be called again: after success it returns at once, and after a failure nothing is kept, so
// the next call starts afresh. Its bus calls block the caller, the queries for up to callTimeoutMs
// each.
bool DesktopNotifications::Initialize() {
    if (usable) return true;
    const std::string address = options.busAddress.empty() ? SessionBusAddress() : options.busAddress;
    if (address.empty()) {
        engine::Log::Warning("[Notifications] No session bus (DBUS_SESSION_BUS_ADDRESS is not set): notifications "
                             "are not shown.");
        return false;
    }
    GError* error = nullptr;
    // Both flags are needed: one takes the client's side of the authentication, the other sends
    // the greeting a message bus expects before it routes calls.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) {
        engine::Log::Warning("[Notifications] Cannot reach the session bus at {0} ({1}): notifications are not shown.",
                             address, error ? error->message : "unknown error");
        if (error) g_error_free(error);
        return false;
    }
    // If the bus goes away, the process must live on; Show then finds the connection closed and
    // reports it.
    g_dbus_connection_set_exit_on_close(connection, FALSE);

    // The service runs now, or the bus can start it on the first call.
    bool present = false;
    // A failed query is not an error of its own: it counts as no owner, and the list of startable
    // services is asked next.
    GVariant* owner = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kService),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, options.callTimeoutMs,
                                                  nullptr, nullptr);
    if (owner) {
        // g_variant_get writes a gboolean, which is an int; the address of a bool would be too
        // small for it.
        gboolean has = FALSE;
        g_variant_get(owner, "(b)", &has);
        present = has;
        g_variant_unref(owner);
    }
    if (!present) {
        GVariant* names = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                      G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                                                      options.callTimeoutMs, nullptr, nullptr);
        if (names) {
            GVariantIter* it = nullptr;
            const gchar* name = nullptr;
            g_variant_get(names, "(as)", &it);
            // "&s" lends the string from inside names instead of copying it, so name is not freed
            // and names must outlive the loop.
            while (g_variant_iter_next(it, "&s", &name))
                if (std::string_view(name) == kService) present = true;
            g_variant_iter_free(it);
            g_variant_unref(names);
        }
    }
    if (!present) {
        engine::Log::Warning("[Notifications] No notification service on the session bus ({0}): notifications are "
                             "not shown.",
                             kService);
        // bus is not set yet, so the destructor would not find this connection; it has to be
        // released here.
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        return false;
    }
    bus = new Bus{connection};
    usable = true;
    return true;
}

// An unknown name gives an empty text: Show then leaves out the picture hint, and the small icon
// is sent empty.
std::string DesktopNotifications::Icon(const std::string& name) const {
    auto it = options.icons.find(name);
    return it == options.icons.end() ? std::string() : it->second;
}

// Logs only the first failure in a row; a successful Show arms it again. Two failures, a success
// and another failure give two warnings.
void DesktopNotifications::ReportLost(const std::string& why) {
    if (lostReported) return;
    lostReported = true;
    engine::Log::Warning("[Notifications] The notification service did not answer ({0}): waiting notifications are "
                         "kept and offered again later.",
                         why);
}

bool DesktopNotifications::Show(const Pending& p) {
    if (!bus || !bus->connection || g_dbus_connection_is_closed(bus->connection)) {
        ReportLost("the session bus connection is closed");
        return false;
    }
    // 0 asks for a new notification; an earlier number makes the service replace that one in
    // place, so showing the same id twice does not stack two.
    const uint32_t replaces = serviceIds.count(p.id) ? serviceIds[p.id] : 0;
    GVariantBuilder hints;
    // The builder needs no clearing: g_variant_new consumes it when the call's arguments are
    // built. The early return above comes before it is set up.
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "x-zodirid-channel", g_variant_new_string(ValidUtf8(p.channel).c_str()));
    const std::string large = Icon(p.notification.largeIcon);
    if (!large.empty()) g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(large.c_str()));
    GError* error = nullptr;
    // Blocks for up to callTimeoutMs. "@as" takes a ready-made array, here an empty list of
    // actions, and the last -1 leaves the display time to the service. The order of arguments is
    // fixed by the interface and must match the command line in HandOverPending.
    GVariant* reply = g_dbus_connection_call_sync(
        bus->connection, kService, kPath, kService, "Notify",
        g_variant_new("(susss@asa{sv}i)", ValidUtf8(options.appName).c_str(), replaces,
                      ValidUtf8(Icon(p.notification.smallIcon)).c_str(), ValidUtf8(p.notification.title).c_str(),
                      BodyText(p.notification.text).c_str(), g_variant_new_array(G_VARIANT_TYPE_STRING, nullptr, 0),
                      &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, options.callTimeoutMs, nullptr, &error);
    if (!reply) {
        ReportLost(error ? error->message : "no answer");
        if (error) g_error_free(error);
        return false;
    }
    guint32 serviceId = 0;
    g_variant_get(reply, "(u)", &serviceId);
    g_variant_unref(reply);
    // Stored after every success, because the service may answer with a new number even when asked
    // to replace.
    serviceIds[p.id] = serviceId;
    if (lostReported) engine::Log::Info("[Notifications] The notification service answers again.");
    lostReported = false;
    return true;
}

void DesktopNotifications::Close(int id) {
    auto it = serviceIds.find(id);
    if (it == serviceIds.end()) return;
    const uint32_t serviceId = it->second;
    // Forgotten before the call and whatever its outcome, so a second Close does nothing and a
    // later Show of this id starts a new notification.
    serviceIds.erase(it);
    if (!bus || !bus->connection || g_dbus_connection_is_closed(bus->connection)) return;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus->connection, kService, kPath, kService, "CloseNotification",
                                                  g_variant_new("(u)", serviceId), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  options.callTimeoutMs, nullptr, &error);
    if (reply) g_variant_unref(reply);
    if (error) {
        engine::Log::Warning("[Notifications] Could not close notification {0}: {1}", id, error->message);
        g_error_free(error);
    }
}

// The early returns leave pending untouched. Past them the list is emptied whatever happens, and
// the result counts only the timers that systemd-run accepted.
size_t DesktopNotifications::HandOverPending() {
    if (!usable || pending.empty()) return 0;
    // Without a file to note their names in, a later run could not stop the timers, so none are
    // started.
    if (options.handedOverFile.empty()) return 0;
    if (!options.hasUserManager()) {
        engine::Log::Info("[Notifications] No user service manager: the {0} waiting notification(s) end with the game.",
                          pending.size());
        return 0;
    }
    // Looked up with the game's own PATH and passed on as a full path, as the user manager may run
    // the unit with a different one.
    gchar* gdbusPath = g_find_program_in_path("gdbus");
    if (!gdbusPath) {
        engine::Log::Warning("[Notifications] gdbus is not installed: the waiting notifications end with the game.");
        return 0;
    }
    const std::string gdbus = gdbusPath;
    g_free(gdbusPath);

    // The file is rewritten as a whole below, so names from earlier runs are loaded first and
    // kept.
    std::vector<std::string> units = ReadHandedOver(options.handedOverFile);
    const double now = clock();
    const long stamp = static_cast<long>(now);
    size_t handed = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
        const Pending& p = pending[i];
        // Rounded up so that a notification does not come early, and at least 1 for one already
        // due: fire time 100.2 at 90.0 gives 11 seconds, fire time 85 gives 1.
        const long delay = std::max(1L, static_cast<long>(std::ceil(p.notification.fireTime - now)));
        // The second tells runs apart and the index tells entries of one run apart, even with
        // equal ids: id 7 in first place at second 1000 gives zodirid-notification-1000-7-0.
        const std::string unit = fmt::format("zodirid-notification-{0}-{1}-{2}", stamp, p.id, i);
        // The words go to systemd-run as a list, and "--" ends its own options. --collect unloads
        // the unit even after a failure, and AccuracySec narrows systemd's default window of a
        // minute. The gdbus arguments follow the order in Show, but replace nothing and carry no
        // hints, so the channel and the large icon are left out.
        std::vector<std::string> argv = {"systemd-run",
                                         "--user",
                                         "--quiet",
                                         "--collect",
                                         "--unit=" + unit,
                                         fmt::format("--on-active={0}s", delay),
                                         "--timer-property=AccuracySec=1s",
                                         "--",
                                         SystemdWord(gdbus),
                                         "call",
                                         "--session",
                                         "--dest",
                                         kService,
                                         "--object-path",
                                         kPath,
                                         "--method",
                                         std::string(kService) + ".Notify",
                                         SystemdWord(StringLiteral(options.appName)),
                                         "uint32 0",
                                         SystemdWord(StringLiteral(Icon(p.notification.smallIcon))),
                                         SystemdWord(StringLiteral(p.notification.title)),
                                         SystemdWord(StringLiteral(BodyText(p.notification.text))),
                                         "@as []",
                                         "@a{sv} {}",
                                         "int32 -1"};
        const int rc = options.run(argv);
        if (rc != 0) {
            engine::Log::Warning("[Notifications] systemd-run could not take notification {0} (exit {1}).", p.id, rc);
            continue;
        }
        units.push_back(unit);
        ++handed;
        // p refers into pending, so a listener must not change that list while the loop runs.
        Notify(NotificationEvent::Kind::HandedOver, p.id, p.notification);
    }
    nlohmann::json j = {{"Timers", units}};
    const std::string text = j.dump();
    // A failed write is only logged, since the timers are already running and will fire without
    // the file.
    if (auto r = engine::Files::WriteAllBytes(options.handedOverFile,
                                              {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        !r)
        engine::Log::Warning("[Notifications] Could not note the timers handed over: {0}", r.error);
    engine::Log::Info("[Notifications] {0} notification(s) handed over to user timers.", handed);
    pending.clear();
    return handed;
}

// Works without Initialize, as it needs only the file and systemctl. Exit codes are not looked at,
// because a timer that has fired may be gone already; the logged number therefore counts the names
// tried. Deleting the file keeps them from being tried again.
void DesktopNotifications::CancelHandedOver() {
    std::vector<std::string> units = ReadHandedOver(options.handedOverFile);
    if (units.empty()) return;
    for (const std::string& unit : units) options.run({"systemctl", "--user", "stop", unit + ".timer"});
    engine::Files::Delete(options.handedOverFile);
    engine::Log::Info("[Notifications] {0} user timer(s) of an earlier run stopped.", units.size());
}

}  // namespace platform
