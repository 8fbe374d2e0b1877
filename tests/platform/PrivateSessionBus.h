// A private D-Bus session bus for tests (a dbus-daemon of its own on a socket in /tmp, stopped with
// the test) and a small desktop-notification server on it, run on a thread of its own, that keeps
// every call it receives.
//
//     testing_support::PrivateSessionBus bus;                 // ASSERT_TRUE(bus.Running())
//     testing_support::NotificationServer server(bus.Address());
//     ... client calls Notify ...
//     EXPECT_EQ(server.Calls().size(), 1u);
//
// The client's calls are synchronous, so a call has been recorded when it returns: tests never wait.
#pragma once

#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Passed to posix_spawnp below so that the daemon starts with the environment of the test process.
extern char** environ;

namespace testing_support {

// The constructor blocks until the daemon has printed its address or closed its output. It reports
// failure through Running and not by an exception, so a test has to check that first.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        // mkdtemp writes the final name over the X's, so this must be a writable array. Each bus
        // gets a folder of its own, and buses running at the same time do not share a socket.
        char dir[] = "/tmp/zodirid-bus-XXXXXX";
        if (!mkdtemp(dir)) return;
        folder = dir;
        const std::string config = folder + "/bus.conf";
        // The temporary stream closes at the end of the statement, so the daemon finds a complete
        // file. The policy lets any client own any name, which the test services need to take
        // well-known ones.
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                 "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:path="
                              << folder
                              << "/socket</listen><auth>EXTERNAL</auth>"
                                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe, which is where
        // --print-address=1 sends the address.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string configArg = "--config-file=" + config;
        // With --nofork the daemon stays the direct child, so pid is the process that the
        // destructor has to signal and wait for.
        const char* argv[] = {"dbus-daemon", configArg.c_str(), "--nofork", "--print-address=1", nullptr};
        // posix_spawnp returns an error number and may leave pid undefined when it fails. Setting
        // it to 0 keeps Running false and stops the destructor from signalling some other process.
        if (posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its write end before reading. Otherwise a daemon that exits
        // without printing would never cause an end of file, and fgets would wait forever.
        close(out[1]);
        // The daemon prints its address once it listens.
        FILE* f = fdopen(out[0], "r");
        char line[512] = {};
        // If the daemon ends early, fgets returns null and the address stays empty.
        if (f && fgets(line, sizeof line, f)) address = line;
        // This closes out[0] as well, since the stream took over the descriptor.
        if (f) fclose(f);
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
    }
    ~PrivateSessionBus() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            // Waiting reaps the child and makes sure it has finished with the socket before the
            // files are removed.
            waitpid(pid, &status, 0);
        }
        if (!folder.empty()) {
            // rmdir removes only an empty folder, so the two files go first. A file that is
            // already gone just makes remove return an error, which is ignored.
            std::remove((folder + "/bus.conf").c_str());
            std::remove((folder + "/socket").c_str());
            rmdir(folder.c_str());
        }
    }
    // A copy would signal the same process and remove the same folder a second time.
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // A pid alone is not enough: the daemon may have started and then failed before it listened.
    bool Running() const { return pid > 0 && !address.empty(); }
    const std::string& Address() const { return address; }

private:
    pid_t pid = 0;
    std::string folder, address;
};

// A service on the bus at `address` under a well-known name, answering on a thread of its own. A
// subclass registers its objects in `Publish` and withdraws them in `Withdraw` (both on that thread);
// it calls `Start` at the end of its constructor and `Stop` first thing in its destructor.
class BusService {
public:
    BusService() = default;
    BusService(const BusService&) = delete;
    BusService& operator=(const BusService&) = delete;
    // When this destructor runs, the subclass is already gone and its Withdraw can no longer be
    // called. That is why stopping is left to the subclass.
    virtual ~BusService() = default;

    // Whether the service owns its name on the bus.
    bool Owned() const { return owned; }

protected:
    // Called before the name is requested, so a client that sees the name on the bus finds the
    // objects in place.
    virtual void Publish(GDBusConnection* connection) = 0;
    // Called after the loop has ended but while the connection is still open.
    virtual void Withdraw(GDBusConnection* connection) = 0;

    // Returns once the thread has tried to connect and to take the name, whether or not that
    // worked; Owned tells which.
    void Start(const std::string& address, const std::string& name) {
        context = g_main_context_new();
        loop = g_main_loop_new(context, FALSE);
        // Address and name are captured by value, so the thread does not depend on the caller's
        // strings.
        thread = std::thread([this, address, name] { Run(address, name); });
        std::unique_lock lock(readyMutex);
        // The condition covers a wake-up without cause and also a thread that was ready before
        // this wait began.
        readyChanged.wait(lock, [this] { return ready; });
    }
    void Stop() {
        // Start was never called or Stop has already run, so there is nothing to join.
        if (!context) return;
        // The service thread owns the context from its first line on, so the quit is queued and
        // runs inside that thread's loop. A direct call made before g_main_loop_run had begun
        // would have been lost, and the join below would hang.
        g_main_context_invoke(context, [](gpointer l) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            return G_SOURCE_REMOVE;
        }, loop);
        // Run uses the loop and the context until its last line, so both may be released only
        // after the join.
        thread.join();
        g_main_loop_unref(loop);
        g_main_context_unref(context);
        context = nullptr;
    }

private:
    void Run(const std::string& address, const std::string& name) {
        // Objects are served on the context that is the thread's default when they are registered.
        // Without this line their calls would go to the global context, which this thread does not
        // run.
        g_main_context_push_thread_default(context);
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (connection) {
            // If the bus goes away, only this connection may close; the test process must go on.
            g_dbus_connection_set_exit_on_close(connection, FALSE);
            Publish(connection);
            GVariant* r = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                nullptr);
            if (r) {
                guint32 reply = 0;
                g_variant_get(r, "(u)", &reply);
                // Any other reply, a failed call or a missing connection leaves owned false.
                owned = reply == 1;
                g_variant_unref(r);
            }
        }
        {
            // owned is written before this lock is taken and Start wakes under the same mutex, so
            // Owned can read it later without locking.
            std::lock_guard lock(readyMutex);
            ready = true;
        }
        readyChanged.notify_all();
        // Reached even without a connection, so that Start does not hang and Stop finds a loop to
        // quit in either case.
        g_main_loop_run(loop);
        if (connection) {
            Withdraw(connection);
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        // Let the closing finish its own callbacks before the context goes.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
    }

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    std::mutex readyMutex;
    std::condition_variable readyChanged;
    bool ready = false;
    bool owned = false;
};

// org.freedesktop.Notifications on the bus at `address`, answering on its own thread.
class NotificationServer : public BusService {
public:
    struct Call {
        std::string method;  // "Notify" or "CloseNotification"
        std::string appName, icon, summary, body;
        uint32_t replacesId = 0;  // Notify: replaces_id; CloseNotification: the id closed
        uint32_t answeredId = 0;  // Notify: the id given
    };

    // The members, including the mutex and the list, are initialized before this body runs, so the
    // thread may receive calls as soon as it starts.
    explicit NotificationServer(const std::string& address) { Start(address, "org.freedesktop.Notifications"); }
    // The join inside Stop has to come before the members are destroyed, because OnCall uses them
    // from the other thread.
    ~NotificationServer() override { Stop(); }

    // A copy made under the lock: the test can read it while the server goes on recording, but it
    // does not grow with later calls.
    std::vector<Call> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }

private:
    // GDBus checks incoming arguments against these signatures before OnCall sees them. The
    // formats in OnCall must match them, so a change to one needs the same change in the other.
    static constexpr const char* kXml =
        "<node><interface name='org.freedesktop.Notifications'>"
        "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='u' direction='out'/></method>"
        "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
        "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
        "</interface></node>";

    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* server = static_cast<NotificationServer*>(self);
        Call call;
        call.method = method;
        if (call.method == "Notify") {
            const gchar *app, *icon, *summary, *body;
            guint32 replaces = 0;
            // The & makes the strings borrowed pointers into parameters, which is why they are
            // copied into the Call. The null pointers skip the actions, the hints and the timeout.
            g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr,
                          nullptr, nullptr);
            call.appName = app, call.icon = icon, call.summary = summary, call.body = body;
            call.replacesId = replaces;
            // A new notification takes the next number, starting at 1, and a replacement keeps its
            // own. With replaces 0 and then 1, both calls are answered with 1.
            call.answeredId = replaces ? replaces : ++server->lastId;
            {
                // Recorded before the answer is sent. The other way round, a client could return
                // from its call and read Calls before the entry was there.
                std::lock_guard lock(server->mutex);
                server->calls.push_back(call);
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", call.answeredId));
        } else if (call.method == "CloseNotification") {
            g_variant_get(parameters, "(u)", &call.replacesId);
            {
                std::lock_guard lock(server->mutex);
                server->calls.push_back(call);
            }
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else {
            // GetCapabilities is the one method left in kXml. It is not recorded, so a client that
            // asks for it does not change the counts the tests check.
            const gchar* caps[] = {"body", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
        }
    }

    void Publish(GDBusConnection* connection) override {
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
        static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
        // The instance is passed as user data and comes back as self in OnCall, which is static
        // and has no this.
        registration = g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                                         info->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(info);
    }
    void Withdraw(GDBusConnection* connection) override {
        // A registration of 0 means that no object was registered.
        if (registration) g_dbus_connection_unregister_object(connection, registration);
    }

    guint registration = 0;
    // Guards calls, which the service thread fills and the test thread reads. lastId needs no lock
    // because only OnCall touches it.
    std::mutex mutex;
    uint32_t lastId = 0;
    std::vector<Call> calls;
};

}  // namespace testing_support
