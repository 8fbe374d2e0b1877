// Secret Service client over GDBus (see Keyring.h). The "plain" session algorithm: the secret crosses
// only the local session bus, to the keyring daemon that stores it encrypted.
#include "platform/auth/Keyring.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {
namespace {

// Stores, finds and deletes secrets in the desktop keyring through blocking D-Bus calls. Each
// public Keyring method opens its own Session, which holds a private bus connection and a Secret
// Service session, and closes both when the method returns. Items are located by their attributes;
// Search turns these into object paths, which Lookup and Erase then act on. Failures travel as a
// false or empty result, with the reason written to the caller's error string when one is given.
constexpr const char* kService = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kDefaultCollection = "/org/freedesktop/secrets/aliases/default";
// This limit applies to each call, not to a whole operation. Lookup makes up to four (OpenSession,
// SearchItems, GetSecrets, Close), so a very slow daemon can hold the caller for close to 6
// seconds, connecting not counted.
constexpr int kTimeoutMs = 1500;

// One deleter serves both GLib types because the pointer's type picks the overload: variants and
// connections have different release functions.
struct Unref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
    void operator()(GDBusConnection* c) const { g_object_unref(c); }
};
using Variant = std::unique_ptr<GVariant, Unref>;

void Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
}

// A connection to the session bus and an open "plain" session on its Secret Service.
class Session {
public:
    // A constructor cannot return failure, so every early return leaves `session` empty and the
    // reason in `error`. Callers must test Open() before making other calls.
    explicit Session(std::string* error) {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        // Without this check GLib would have no address to connect to; the address is read from
        // the environment so that no bus gets launched.
        if (!address || !*address) {
            Fail(error, "no session bus");
            return;
        }
        GError* e = nullptr;
        // This makes a connection of our own instead of sharing GLib's common one, so the
        // destructor may close it without disturbing other users of the bus.
        connection.reset(g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &e));
        if (!connection) {
            Fail(error, Take(e, "the session bus cannot be reached"));
            return;
        }
        // Losing the bus must not end the game's process.
        g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
        Variant reply = Call(kServicePath, kServiceInterface, "OpenSession",
                             g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)", error);
        if (!reply) return;
        const gchar* path = nullptr;
        // The "&o" path is borrowed from the reply, so it is copied into `session` while the reply
        // is still alive.
        g_variant_get(reply.get(), "(v&o)", nullptr, &path);
        session = path ? path : "";
    }
    // The session is closed first because that call still needs the connection. A session that
    // never opened skips it, and a connection that was made is closed even when OpenSession
    // failed.
    ~Session() {
        if (!session.empty())
            Call(session.c_str(), "org.freedesktop.Secret.Session", "Close", nullptr, nullptr, nullptr);
        if (connection) g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Open() const { return !session.empty(); }
    const std::string& Path() const { return session; }

    // Floating `args` are consumed by the call, so callers do not release them. When `replyType`
    // is given, a reply of another shape counts as a failure, which lets callers unpack the result
    // without checking its type. Needs a live connection.
    Variant Call(const char* path, const char* interface, const char* method, GVariant* args, const char* replyType,
                 std::string* error) {
        GError* e = nullptr;
        // The no-auto-start flag makes the call fail when no keyring daemon is running, instead of
        // launching one.
        GVariant* reply = g_dbus_connection_call_sync(connection.get(), kService, path, interface, method, args,
                                                      replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                                      G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, &e);
        if (!reply) Fail(error, Take(e, "the keyring did not answer"));
        return Variant(reply);
    }

    // Paths of the unlocked items with these attributes.
    std::vector<std::string> Search(const Keyring::Attributes& attributes, std::string* error) {
        std::vector<std::string> found;
        Variant reply = Call(kServicePath, kServiceInterface, "SearchItems", g_variant_new("(@a{ss})", Dict(attributes)),
                             "(aoao)", error);
        if (!reply) return found;
        GVariantIter* unlocked = nullptr;
        // SearchItems answers with two lists, unlocked then locked. The null skips the locked one,
        // whose secrets could not be read without a prompt.
        g_variant_get(reply.get(), "(aoao)", &unlocked, nullptr);
        const gchar* path = nullptr;
        while (g_variant_iter_next(unlocked, "&o", &path)) found.emplace_back(path);
        g_variant_iter_free(unlocked);
        return found;
    }

    // The result is a floating reference, to be placed straight into another variant that takes
    // ownership of it.
    static GVariant* Dict(const Keyring::Attributes& attributes) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a{ss}"));
        for (const auto& [k, v] : attributes) g_variant_builder_add(&b, "{ss}", k.c_str(), v.c_str());
        return g_variant_builder_end(&b);
    }

private:
    // Frees the GError after copying its message, so each error is released exactly once; the
    // fallback covers a missing one.
    static std::string Take(GError* e, const char* fallback) {
        std::string why = e && e->message ? e->message : fallback;
        if (e) g_error_free(e);
        return why;
    }

    std::unique_ptr<GDBusConnection, Unref> connection;
    std::string session;
};

GVariant* Bytes(const std::string& text) {
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1);
}

}  // namespace

// The secret is sent as a struct of session path, parameters, value bytes and content type. The
// session must stay open until CreateItem has answered, because the struct refers to it.
bool Keyring::Store(const Attributes& attributes, const std::string& label, const std::string& secret,
                    std::string* error) {
    Session s(error);
    if (!s.Open()) return false;
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "org.freedesktop.Secret.Item.Label", g_variant_new_string(label.c_str()));
    g_variant_builder_add(&props, "{sv}", "org.freedesktop.Secret.Item.Attributes", Session::Dict(attributes));
    GVariant* value = g_variant_new("(o@ay@ays)", s.Path().c_str(), Bytes(""), Bytes(secret), "text/plain");
    // The final TRUE asks the keyring to replace an item with the same attributes, so saving a new
    // password does not pile up duplicates.
    Variant reply = s.Call(kDefaultCollection, "org.freedesktop.Secret.Collection", "CreateItem",
                           g_variant_new("(a{sv}@(oayays)b)", &props, value, TRUE), "(oo)", error);
    if (!reply) return false;
    const gchar *item = nullptr, *prompt = nullptr;
    g_variant_get(reply.get(), "(&o&o)", &item, &prompt);
    // In the Secret Service, "/" stands for no object. Success is therefore an item path with
    // prompt "/"; a real prompt path means the item has not been stored yet.
    if (std::string(prompt) != "/" || std::string(item) == "/") {
        // A locked keyring wants the player to unlock it in a prompt the game cannot show.
        Fail(error, "the keyring is locked");
        return false;
    }
    return true;
}

// Finding no matching item leaves `error` untouched, while a failed call fills it, so a caller can
// tell the two apart.
std::optional<std::string> Keyring::Lookup(const Attributes& attributes, std::string* error) {
    Session s(error);
    if (!s.Open()) return std::nullopt;
    std::vector<std::string> items = s.Search(attributes, error);
    if (items.empty()) return std::nullopt;
    // GetSecrets takes an array of paths, so the first match is wrapped in an array of one, which
    // takes over the floating path.
    GVariant* item = g_variant_new_object_path(items.front().c_str());
    Variant reply = s.Call(kServicePath, kServiceInterface, "GetSecrets",
                           g_variant_new("(@aoo)", g_variant_new_array(G_VARIANT_TYPE_OBJECT_PATH, &item, 1),
                                         s.Path().c_str()),
                           "(a{o(oayays)})", error);
    if (!reply) return std::nullopt;
    GVariantIter* secrets = nullptr;
    g_variant_get(reply.get(), "(a{o(oayays)})", &secrets);
    std::optional<std::string> found;
    GVariant* valueBytes = nullptr;
    // One path was asked for, so one step of the iterator is enough. The "&" fields are borrowed
    // and skipped, but "@ay" hands over a reference of its own, released below after the bytes are
    // copied.
    if (g_variant_iter_next(secrets, "{&o(&o@ay@ay&s)}", nullptr, nullptr, nullptr, &valueBytes, nullptr)) {
        gsize size = 0;
        const void* data = g_variant_get_fixed_array(valueBytes, &size, 1);
        // Built from pointer and length, as the byte array has no terminating zero and may hold
        // zeros itself.
        found = std::string(static_cast<const char*>(data), size);
        g_variant_unref(valueBytes);
    }
    g_variant_iter_free(secrets);
    return found;
}

// True means that a session could be opened, also when no item matched. Locked items are not
// touched, since Search leaves them out.
bool Keyring::Erase(const Attributes& attributes) {
    Session s(nullptr);
    if (!s.Open()) return false;
    for (const std::string& item : s.Search(attributes, nullptr))
        s.Call(item.c_str(), "org.freedesktop.Secret.Item", "Delete", nullptr, "(o)", nullptr);
    return true;
}

}  // namespace platform
