// The cloud backend's start and the provider buttons (see FirebaseManager.h).
#include "game/persistence/FirebaseManager.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "game/persistence/FirebaseAuthManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/shell/GameManager.h"

namespace game {

namespace {

// The slot is a function-local static, created on first use, so SetServices can fill it before any
// scene object exists. Until then it is empty and Services() returns null, which the methods below
// check for.
std::shared_ptr<CloudServices>& ServicesSlot() {
    static std::shared_ptr<CloudServices> services;
    return services;
}

// The WebDAV storage made for the account in use, kept while the account stays the same.
struct WebDavStorageCache {
    platform::WebDavAccount account;
    std::shared_ptr<platform::ICloudStorage> storage;
};
WebDavStorageCache& StorageCache() {
    static WebDavStorageCache cache;
    return cache;
}

}  // namespace

FirebaseManager::FirebaseManager() = default;

// Only the registered instance clears the pointer and takes down the sign-in manager. A duplicate
// that Awake turned away leaves both to the live one.
FirebaseManager::~FirebaseManager() {
    if (instance != this) return;
    instance = nullptr;
    // The sign-in manager lives as long as the backend it belongs to.
    FirebaseAuthManager::DestroyInstance();
}

void FirebaseManager::SetServices(std::shared_ptr<CloudServices> services) {
    ServicesSlot() = std::move(services);
    // The cached storage came from the previous services' factory. Without this reset, the same
    // account would go on getting it after the services were replaced.
    StorageCache() = {};
}

CloudServices* FirebaseManager::Services() {
    return ServicesSlot().get();
}

std::optional<platform::WebDavAccount> FirebaseManager::CurrentWebDavAccount() {
    CloudServices* services = Services();
    if (!services) return std::nullopt;
    // An incomplete account given for the run does not count: the search goes on to the one in the
    // data directory.
    if (services->webDavAccount && services->webDavAccount->Complete()) return services->webDavAccount;
    if (services->dataDirectory.empty()) return std::nullopt;
    return platform::WebDavAccount::Load(services->dataDirectory);
}

std::shared_ptr<platform::ICloudStorage> FirebaseManager::Storage() {
    CloudServices* services = Services();
    if (!services) return nullptr;
    FirebaseAuthManager* auth = FirebaseAuthManager::Instance;
    if (auth && auth->CurrentLogType() == AuthCredentialType::WebDav && services->makeWebDavStorage) {
        const auto account = CurrentWebDavAccount();
        // Signed in with WebDAV but without an account, the answer is null and not the local
        // folder, so the two kinds of storage are not mixed up here.
        if (!account) return nullptr;
        WebDavStorageCache& cache = StorageCache();
        // A change of address, user or password makes a new storage. A caller that still holds the
        // old shared pointer keeps that storage alive until it lets go.
        if (!cache.storage || cache.account.url != account->url || cache.account.user != account->user ||
            cache.account.password != account->password)
            cache = {*account, services->makeWebDavStorage(*account)};
        return cache.storage;
    }
    return services->localStorage;
}

void FirebaseManager::Awake() {
    if (instance && instance != this) {
        GetNode()->Destroy();
        return;
    }
    instance = this;
}

void FirebaseManager::Start() {
    if (instance != this) return;
    CloudServices* services = Services();
    if (!services || !services->auth) {
        // A run without a cloud (tests, tools): signed out for good, and the game goes on.
        engine::Log::Warning("No cloud backend is set up: playing without cloud saves.");
        FirebaseAuthManager::CreateInstance();
        isFirebaseReady = true;
        return;
    }
    // The callback captures nothing and goes through `instance`, because the answer may come after
    // this object is gone. The sign-in manager is created before isFirebaseReady is set, so
    // whoever sees the flag can count on the manager.
    services->auth->CheckAndFixDependencies([](const std::string& status) {
        if (!instance) return;
        if (status == "Available") {
            FirebaseAuthManager::CreateInstance();
            instance->isFirebaseReady = true;
        } else {
            instance->isFirebaseReady = false;
            engine::Log::Error("Could not resolve all Firebase dependencies: " + status);
            if (GameManager::instance && GameManager::instance->analyticsManager)
                GameManager::instance->analyticsManager->SendErrorEvent("firebase dependencies", status);
        }
    });
}

void FirebaseManager::Update() {
    if (instance != this) return;
    // IsReady is tested here on each frame, so the manager's Update, which saves a changed state,
    // does not run before that flag is set.
    if (FirebaseAuthManager* auth = FirebaseAuthManager::Instance; auth && auth->IsReady) auth->Update();
}

// `kind` is the number of an AuthCredentialType. The old provider is signed out before the new
// sign-in starts, also when both are of the same kind.
void FirebaseManager::LoginWith(int kind) {
    FirebaseAuthManager* auth = FirebaseAuthManager::Instance;
    if (!auth) return;
    auth->SignOut();
    auth->Login(static_cast<AuthCredentialType>(kind));
}

void FirebaseManager::LoginGoogle() {
    LoginWith(static_cast<int>(AuthCredentialType::GooglePlayGames));
}
void FirebaseManager::LoginFacebook() {
    LoginWith(static_cast<int>(AuthCredentialType::Facebook));
}
void FirebaseManager::LoginApple() {
    LoginWith(static_cast<int>(AuthCredentialType::Apple));
}
void FirebaseManager::LoginWebDav() {
    LoginWith(static_cast<int>(AuthCredentialType::WebDav));
}

}  // namespace game
