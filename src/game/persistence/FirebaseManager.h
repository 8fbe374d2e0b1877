// FirebaseManager: starts the cloud backend (its dependency check), then creates the sign-in manager;
// offers the sign-in entry points of the cloud-save screen's provider buttons; drives the sign-in
// manager's per-frame update once its first sign-in attempt has finished.
//
// What the cloud is made of on this run (the backend, the local cloud folder, the WebDAV account,
// the local accounts and their sign-in sheet) is set up by the app before the scene starts, with
// SetServices; without it the backend never reports ready. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "game/persistence/SaveRecords.h"
#include "platform/auth/AuthBackend.h"
#include "platform/auth/LocalAccounts.h"
#include "platform/auth/WebDavAccount.h"
#include "platform/cloud/CloudStorage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace game {

// The local sign-in sheet: asks the player to pick or create a local account; `done` gets it, or
// nothing when the player closes the sheet.
using LocalAccountPicker =
    std::function<void(std::function<void(std::optional<platform::LocalAccount>)> done)>;

struct CloudServices {
    std::shared_ptr<platform::IAuthBackend> auth;
    // The local cloud folder: the storage of every account but a WebDAV one.
    std::shared_ptr<platform::ICloudStorage> localStorage;
    std::shared_ptr<platform::LocalAccounts> accounts;
    LocalAccountPicker pickAccount;
    // The data directory (where a WebDAV account entered in the game is kept).
    std::string dataDirectory;
    // A WebDAV account given for this run (--cloud webdav:URL and the environment); otherwise the one
    // stored in the data directory is used.
    std::optional<platform::WebDavAccount> webDavAccount;
    // Makes the storage of a WebDAV account (the app's: a WebDavStorage on the main-thread queue).
    std::function<std::shared_ptr<platform::ICloudStorage>(const platform::WebDavAccount&)> makeWebDavStorage;
    // Checks a WebDAV account's address and password; `done` gets the server's answer on the main thread.
    std::function<void(const platform::WebDavAccount&, std::function<void(const platform::CloudAnswer&)>)>
        checkWebDavAccount;
    // Scripted runs (--sign-in, --account): the kind to be signed in with at start, and the local account.
    std::optional<AuthCredentialType> signInAtStart;
    std::string accountAtStart;
};

class FirebaseManager : public engine::Behaviour {
public:
    FirebaseManager();
    ~FirebaseManager() override;
    FirebaseManager(const FirebaseManager&) = delete;
    FirebaseManager& operator=(const FirebaseManager&) = delete;

    static inline FirebaseManager* instance = nullptr;
    bool isFirebaseReady = false;

    // The run's cloud (see above); set before the scene starts. Reset with an empty value.
    static void SetServices(std::shared_ptr<CloudServices> services);
    static CloudServices* Services();

    // The storage to use now: the WebDAV account's when signed in with one, else the local cloud.
    // Null when there is none. Asked again before each use, so a new sign-in takes effect at once.
    static std::shared_ptr<platform::ICloudStorage> Storage();
    // The WebDAV account in use: this run's, else the stored one.
    static std::optional<platform::WebDavAccount> CurrentWebDavAccount();

    // The provider buttons of the cloud-save screen: sign out, then sign in with that provider.
    void LoginGoogle();
    void LoginFacebook();
    void LoginApple();
    void LoginWebDav();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void LoginWith(int kind);
};

}  // namespace game
