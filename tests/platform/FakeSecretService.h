// A desktop keyring for tests: the Secret Service calls the game makes (OpenSession, SearchItems,
// GetSecrets, CreateItem on the default collection, Item.Delete), answered on a thread of its own on a
// private bus, keeping its items in memory.
//
//     testing_support::PrivateSessionBus bus;
//     testing_support::FakeSecretService keyring(bus.Address());
//     ... Keyring::Store(...) ...
//     EXPECT_EQ(keyring.Items().size(), 1u);
#pragma once

#include "PrivateSessionBus.h"

#include <map>

namespace testing_support {

// Three fixed objects (service, session, default collection) are exported by Publish, and each
// stored item becomes a further object of its own. Calls to all of them arrive in OnCall, which
// picks the branch by method name and works on the items list. CreateItem adds to that list and
// exports the item, SearchItems and GetSecrets read it, and Delete removes the item whose object
// was called. The list and the locked flag are shared with the test's thread, so both sides take
// the mutex. Withdraw takes back whatever is still exported.
class FakeSecretService : public BusService {
public:
    struct Item {
        std::string path;
        std::map<std::string, std::string> attributes;
        std::string secret;
        // The id that GDBus gave for the item's exported object, needed to unregister it; 0 means
        // none.
        guint registration = 0;
    };

    explicit FakeSecretService(const std::string& address) { Start(address, "org.freedesktop.secrets"); }
    // Stopping belongs here and not in the base destructor: by then the members would be gone and
    // the Withdraw override no longer reached.
    ~FakeSecretService() override { Stop(); }

    // A locked collection answers CreateItem with a prompt and hides its items from searches.
    void SetLocked(bool value) {
        std::lock_guard lock(mutex);
        locked = value;
    }
    // Returns a copy made under the lock, so a test can inspect it while the service goes on
    // changing its own list.
    std::vector<Item> Items() {
        std::lock_guard lock(mutex);
        return items;
    }

private:
    // GDBus checks incoming arguments against these signatures before it calls OnCall, which is
    // why OnCall unpacks them without checking types. Changing a signature here means changing the
    // matching g_variant format below.
    static constexpr const char* kXml =
        "<node>"
        "<interface name='org.freedesktop.Secret.Service'>"
        "<method name='OpenSession'><arg type='s' direction='in'/><arg type='v' direction='in'/>"
        "<arg type='v' direction='out'/><arg type='o' direction='out'/></method>"
        "<method name='SearchItems'><arg type='a{ss}' direction='in'/><arg type='ao' direction='out'/>"
        "<arg type='ao' direction='out'/></method>"
        "<method name='GetSecrets'><arg type='ao' direction='in'/><arg type='o' direction='in'/>"
        "<arg type='a{o(oayays)}' direction='out'/></method>"
        "</interface>"
        "<interface name='org.freedesktop.Secret.Session'><method name='Close'/></interface>"
        "<interface name='org.freedesktop.Secret.Collection'>"
        "<method name='CreateItem'><arg type='a{sv}' direction='in'/><arg type='(oayays)' direction='in'/>"
        "<arg type='b' direction='in'/><arg type='o' direction='out'/><arg type='o' direction='out'/></method>"
        "</interface>"
        "<interface name='org.freedesktop.Secret.Item'><method name='Delete'><arg type='o' direction='out'/></method>"
        "</interface>"
        "</node>";

    // The "&s" format lends pointers into the dictionary. They are copied into strings here, so
    // the caller may release the dictionary afterwards.
    static std::map<std::string, std::string> Attributes(GVariant* dict) {
        std::map<std::string, std::string> out;
        GVariantIter it;
        g_variant_iter_init(&it, dict);
        const gchar *k, *v;
        while (g_variant_iter_next(&it, "{&s&s}", &k, &v)) out[k] = v;
        return out;
    }

    // The result is a floating reference, which the "@ay" in the GetSecrets reply takes over, so
    // nobody has to release it.
    static GVariant* Bytes(const std::string& text) {
        return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1);
    }

    static void OnCall(GDBusConnection* connection, const gchar*, const gchar* path, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* s = static_cast<FakeSecretService*>(self);
        const std::string name = method;
        // Held for the whole call, the early return included, so a test sees the items either
        // before or after a change.
        std::unique_lock lock(s->mutex);
        if (name == "OpenSession") {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(@vo)", g_variant_new_variant(g_variant_new_string("")),
                                          "/org/freedesktop/secrets/session/s1"));
        } else if (name == "Close") {
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else if (name == "SearchItems") {
            GVariant* dict = g_variant_get_child_value(parameters, 0);
            const auto wanted = Attributes(dict);
            g_variant_unref(dict);
            GVariantBuilder unlocked, lockedItems;
            g_variant_builder_init(&unlocked, G_VARIANT_TYPE("ao"));
            g_variant_builder_init(&lockedItems, G_VARIANT_TYPE("ao"));
            for (const Item& item : s->items) {
                // An item matches when it has every wanted attribute; extra ones do not matter,
                // and an empty request matches all items. Testing count first keeps at() from
                // throwing through the C callback.
                bool match = true;
                for (const auto& [k, v] : wanted) match = match && item.attributes.count(k) && item.attributes.at(k) == v;
                if (match) g_variant_builder_add(s->locked ? &lockedItems : &unlocked, "o", item.path.c_str());
            }
            // g_variant_new ends both builders. An empty list is fine because the builders were
            // given their type at the start.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(aoao)", &unlocked, &lockedItems));
        } else if (name == "GetSecrets") {
            GVariantIter* paths = nullptr;
            const gchar* session = nullptr;
            g_variant_get(parameters, "(ao&o)", &paths, &session);
            GVariantBuilder out;
            g_variant_builder_init(&out, G_VARIANT_TYPE("a{o(oayays)}"));
            const gchar* p = nullptr;
            // Paths that match no item are left out of the reply without an error. Each secret is
            // a struct of session, parameters, value and content type.
            while (g_variant_iter_next(paths, "&o", &p))
                for (const Item& item : s->items)
                    if (item.path == p)
                        g_variant_builder_add(&out, "{o(o@ay@ays)}", p, session, Bytes(""), Bytes(item.secret),
                                              "text/plain");
            g_variant_iter_free(paths);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{o(oayays)})", &out));
        } else if (name == "CreateItem") {
            // A reply holds an item path and a prompt path, with "/" for none. Locked gives "/"
            // and a prompt and stores nothing; the normal reply below is the reverse.
            if (s->locked) {
                g_dbus_method_invocation_return_value(invocation,
                                                      g_variant_new("(oo)", "/", "/org/freedesktop/secrets/prompt/p1"));
                return;
            }
            GVariant* props = g_variant_get_child_value(parameters, 0);
            GVariant* secret = g_variant_get_child_value(parameters, 1);
            // The lookup gives null when the property is missing or has another type, and the item
            // then keeps an empty attribute map.
            GVariant* attrs = g_variant_lookup_value(props, "org.freedesktop.Secret.Item.Attributes", G_VARIANT_TYPE("a{ss}"));
            Item item;
            if (attrs) item.attributes = Attributes(attrs);
            // Index 2 is the value within (session, parameters, value, content type).
            GVariant* value = g_variant_get_child_value(secret, 2);
            gsize size = 0;
            const void* data = g_variant_get_fixed_array(value, &size, 1);
            // The length is passed along so that zero bytes inside a secret survive, and the copy
            // is made before the variant is released.
            item.secret.assign(static_cast<const char*>(data), size);
            g_variant_unref(value);
            if (attrs) g_variant_unref(attrs);
            g_variant_unref(secret);
            g_variant_unref(props);
            // Replace: an item with the same attributes goes.
            for (auto it = s->items.begin(); it != s->items.end();)
                if (it->attributes == item.attributes) {
                    g_dbus_connection_unregister_object(connection, it->registration);
                    it = s->items.erase(it);
                } else {
                    ++it;
                }
            // The counter never goes back, so paths are not reused. That matters because a deleted
            // item's object stays exported until Withdraw: after i1 is deleted, a new i1 could not
            // be registered, while i2 can.
            item.path = "/org/freedesktop/secrets/collection/login/i" + std::to_string(++s->lastId);
            // Registration comes before push_back, because the list stores a copy and that copy
            // needs the id.
            item.registration = s->Register(connection, item.path.c_str(), "org.freedesktop.Secret.Item");
            s->items.push_back(item);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(oo)", item.path.c_str(), "/"));
        } else if (name == "Delete") {
            for (auto it = s->items.begin(); it != s->items.end(); ++it)
                if (it->path == path) {
                    // The call being answered came in on this very object, so its id is set aside
                    // for Withdraw. CreateItem, in contrast, unregisters other objects at once.
                    s->pendingUnregister.push_back(it->registration);
                    s->items.erase(it);
                    break;
                }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", "/"));
        }
    }

    guint Register(GDBusConnection* connection, const char* path, const char* interface) {
        static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
        // The interface description is borrowed from info, so info must be parsed before the first
        // Register and released only after the objects are unregistered.
        GDBusInterfaceInfo* found = g_dbus_node_info_lookup_interface(info, interface);
        return g_dbus_connection_register_object(connection, path, found, &vtable, this, nullptr, nullptr);
    }

    void Publish(GDBusConnection* connection) override {
        info = g_dbus_node_info_new_for_xml(kXml, nullptr);
        registrations.push_back(Register(connection, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service"));
        registrations.push_back(Register(connection, "/org/freedesktop/secrets/session/s1", "org.freedesktop.Secret.Session"));
        registrations.push_back(
            Register(connection, "/org/freedesktop/secrets/aliases/default", "org.freedesktop.Secret.Collection"));
    }
    void Withdraw(GDBusConnection* connection) override {
        for (guint id : registrations) g_dbus_connection_unregister_object(connection, id);
        // An item's id is either in items or, after Delete, in pendingUnregister, so no object is
        // unregistered twice.
        for (const Item& item : items) g_dbus_connection_unregister_object(connection, item.registration);
        for (guint id : pendingUnregister) g_dbus_connection_unregister_object(connection, id);
        g_dbus_node_info_unref(info);
        info = nullptr;
    }

    GDBusNodeInfo* info = nullptr;
    std::vector<guint> registrations;
    std::mutex mutex;
    bool locked = false;
    int lastId = 0;
    std::vector<Item> items;
    std::vector<guint> pendingUnregister;  // deleted items, unregistered when the service stops
};

}  // namespace testing_support
