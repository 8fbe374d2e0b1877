// The WebDAV password lives in the desktop's keyring, not in our account file; without a keyring (or
// with a locked one) the owner-only file keeps it, and a file from before the keyring moves it there.
#include "FakeSecretService.h"
#include "engine/Files.h"
#include "engine/TestDirectory.h"
#include "platform/auth/Keyring.h"
#include "platform/auth/WebDavAccount.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace {

using platform::WebDavAccount;
using testing_support::TestDirectory;

// Exceptions are off in this parse, so a missing or malformed file gives a discarded JSON value
// here rather than a throw.
nlohmann::json AccountFile(const TestDirectory& dir) {
    std::ifstream in(WebDavAccount::FilePath(dir.Path()));
    return nlohmann::json::parse(in, nullptr, false);
}

// Points the game's session bus at `address` for the test (empty: no session bus at all).
struct SessionBusFor {
    // The environment belongs to the whole process, so a guard has to be declared after the bus it
    // points to. Locals are destroyed in reverse order, and the old address is then back before
    // that bus stops.
    explicit SessionBusFor(const std::string& address) {
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        // Copied into a string, because the pointer from getenv may stop being valid once setenv
        // or unsetenv changes the variable.
        if (old) before = old;
        if (address.empty()) unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~SessionBusFor() {
        if (before) setenv("DBUS_SESSION_BUS_ADDRESS", before->c_str(), 1);
        else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // Empty means the variable was not set before, which the destructor restores by unsetting it;
    // a variable that was set to an empty string is kept apart from that.
    std::optional<std::string> before;
};

// The expectations below repeat "ana" and "hunter-22" as literals, so a change here has to be made
// there too.
const WebDavAccount kAccount{"http://127.0.0.1:1/dav/", "ana", "hunter-22"};

}  // namespace

TEST(Keyring, ThePasswordGoesToTheKeyringAndTheFileKeepsOnlyAddressAndUser) {
    testing_support::PrivateSessionBus bus;
    ASSERT_TRUE(bus.Running());
    testing_support::FakeSecretService keyring(bus.Address());
    ASSERT_TRUE(keyring.Owned());
    SessionBusFor session(bus.Address());
    TestDirectory dir;

    ASSERT_TRUE(WebDavAccount::Save(kAccount, dir.Path()));
    // The whole object is compared, so a password left in the file under any key would fail here.
    EXPECT_EQ(AccountFile(dir), (nlohmann::json{{"url", kAccount.url}, {"user", "ana"}, {"passwordIn", "keyring"}}));
    ASSERT_EQ(keyring.Items().size(), 1u);
    EXPECT_EQ(keyring.Items()[0].secret, "hunter-22");
    EXPECT_EQ(keyring.Items()[0].attributes.at("user"), "ana");

    auto loaded = WebDavAccount::Load(dir.Path());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->password, "hunter-22");

    // Address and user stay the same and only the password differs, so a second item would mean
    // that Save had added one instead of finding the old one.
    ASSERT_TRUE(WebDavAccount::Save({kAccount.url, "ana", "new-pass"}, dir.Path()));
    ASSERT_EQ(keyring.Items().size(), 1u) << "a new password replaces the item";
    EXPECT_EQ(keyring.Items()[0].secret, "new-pass");
    EXPECT_EQ(WebDavAccount::Load(dir.Path())->password, "new-pass");

    WebDavAccount::Forget(dir.Path());
    EXPECT_TRUE(keyring.Items().empty()) << "signing out forgets the password in the keyring too";
    EXPECT_FALSE(WebDavAccount::Load(dir.Path()));
}

TEST(Keyring, AFileFromBeforeTheKeyringMovesItsPasswordThere) {
    testing_support::PrivateSessionBus bus;
    ASSERT_TRUE(bus.Running());
    testing_support::FakeSecretService keyring(bus.Address());
    SessionBusFor session(bus.Address());
    TestDirectory dir;
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before Load reads it.
    std::ofstream(WebDavAccount::FilePath(dir.Path()))
        << nlohmann::json{{"url", kAccount.url}, {"user", "ana"}, {"password", "old-pass"}}.dump();

    auto loaded = WebDavAccount::Load(dir.Path());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->password, "old-pass");
    // Load is the only account call made so far, so it must have moved the password itself: out of
    // the file and into the keyring.
    EXPECT_FALSE(AccountFile(dir).contains("password"));
    ASSERT_EQ(keyring.Items().size(), 1u);
    EXPECT_EQ(keyring.Items()[0].secret, "old-pass");
    WebDavAccount::Forget(dir.Path());
}

TEST(Keyring, WithoutAnUsableKeyringTheOwnerOnlyFileKeepsThePassword) {
    // The first pass has no session bus to ask; the second reaches the service but finds it
    // locked. Both must end in the same fallback.
    for (const bool lockedKeyring : {false, true}) {
        SCOPED_TRACE(lockedKeyring ? "a locked keyring" : "no session bus");
        testing_support::PrivateSessionBus bus;
        testing_support::FakeSecretService keyring(bus.Address());
        keyring.SetLocked(true);
        SessionBusFor session(lockedKeyring ? bus.Address() : std::string());
        TestDirectory dir;
        std::string error;
        // Storing directly must fail with a message, which shows that the Save below succeeds
        // through the file and not through the keyring.
        EXPECT_FALSE(platform::Keyring::Store({{"user", "ana"}}, "x", "secret", &error));
        EXPECT_FALSE(error.empty());

        ASSERT_TRUE(WebDavAccount::Save(kAccount, dir.Path()));
        EXPECT_EQ(AccountFile(dir).value("password", ""), "hunter-22");
        EXPECT_EQ(WebDavAccount::Load(dir.Path())->password, "hunter-22");
        EXPECT_TRUE(keyring.Items().empty());
        WebDavAccount::Forget(dir.Path());
    }
}

TEST(Keyring, AnAccountWhosePasswordLeftTheKeyringAsksToSignInAgain) {
    testing_support::PrivateSessionBus bus;
    testing_support::FakeSecretService keyring(bus.Address());
    SessionBusFor session(bus.Address());
    TestDirectory dir;
    // The file points to the keyring, but the fake service has been given no item, as if the
    // password had been deleted outside the game.
    std::ofstream(WebDavAccount::FilePath(dir.Path()))
        << nlohmann::json{{"url", kAccount.url}, {"user", "ana"}, {"passwordIn", "keyring"}}.dump();
    std::string error;
    EXPECT_FALSE(WebDavAccount::Load(dir.Path(), &error));
    EXPECT_EQ(error, "The WebDAV password is not in the desktop's keyring any more: sign in again");
}
