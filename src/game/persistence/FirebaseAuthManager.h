// FirebaseAuthManager: the sign-in state (a plain singleton). It owns the identity provider in use,
// the link to the backend user and the saved record `State` (the provider kind that last signed in and
// the user name), which the save keeps as CloudAuthState so the next start signs in again, unasked,
// with the same provider.
//
// Providers on this platform: the game-services and social-login kinds sign in with a local account
// from the in-game sign-in sheet (or the run's --account); WebDav signs in with the player's WebDAV
// account; Apple has none. The routines (sign-in, backend sign-in, re-authentication, deletion) run
// on the hub's frame loop. Main thread only.
#pragma once

#include "engine/Routine.h"
#include "game/persistence/SaveRecords.h"
#include "platform/auth/AuthBackend.h"
#include "platform/auth/LocalAccounts.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game {

// A credential operation in flight: `completed` once it has an outcome.
struct CredentialRequest {
    bool completed = false;
    bool failed = false;
    std::optional<platform::BackendCredential> credential;
    std::string error;
};

class FirebaseAuthManager {
public:
    using LoginStatus = game::LoginStatus;
    using AuthCredentialType = game::AuthCredentialType;
    using State = AuthState;

    // An identity provider.
    class ICredentialProvider {
    public:
        virtual ~ICredentialProvider() = default;
        virtual LoginStatus Status() const = 0;
        virtual std::string Username() const = 0;
        // The backend credential (none from providers that have none to give).
        virtual std::shared_ptr<CredentialRequest> GetCredential() = 0;
        virtual void Dispose() {}
    };

    FirebaseAuthManager();
    static inline FirebaseAuthManager* Instance = nullptr;
    // Raised after every successful backend sign-in.
    static inline std::vector<std::function<void()>> OnAuthLogin;

    // Creates Instance unless it exists. DestroyInstance is for the app's end and tests.
    static void CreateInstance();
    static void DestroyInstance();

    std::unique_ptr<ICredentialProvider> login;
    State currentState;
    bool isDirtyState = false;
    bool IsReady = false;
    AuthCredentialType PreviousLogType = AuthCredentialType::None;

    LoginStatus Status() const { return login ? login->Status() : LoginStatus::LoggedOut; }
    std::optional<platform::BackendUser> CurrentUser() const;
    AuthCredentialType CurrentLogType() const { return currentState.AccessTypeRecorded; }
    std::string CurrentUserName() const { return currentState.Username.value_or(""); }

    // Start-up: signs in again with the recorded kind.
    void Login();
    void Login(AuthCredentialType type);
    engine::Routine InitLoginRoutine(AuthCredentialType authType);
    std::unique_ptr<ICredentialProvider> GetAuthProvider(AuthCredentialType type);
    engine::Routine AttemptAuth();
    void SignOut();
    State GetCurrentState() const { return currentState; }
    void SetCurrentState(const std::optional<State>& state);
    // Once IsReady, every frame: tells the screen about a changed kind and saves a changed state.
    void Update();
    void SaveState();
    void SendAuthStatusEvent();
    void DeleteCloudAccount();
    engine::Routine DeleteCloudAsync(std::shared_ptr<std::optional<bool>> result, std::shared_ptr<std::string> error);
    engine::Routine ReauthentificateAsync(std::shared_ptr<std::optional<bool>> result);

    static const char* KindName(AuthCredentialType type);

    // How a sign-in with WebDAV ended, for the account form that started it: signed in, or why not (the
    // server's reason; Unknown when the sign-in failed past the server's check).
    struct WebDavOutcome {
        bool ok = false;
        platform::CloudErrorCode reason = platform::CloudErrorCode::Unknown;
    };
    // Told once, at the end of the next WebDAV sign-in, then cleared.
    std::function<void(const WebDavOutcome&)> onWebDavSignInEnded;

private:
    void EndWebDavSignIn(AuthCredentialType authType, WebDavOutcome outcome);
    static std::unique_ptr<FirebaseAuthManager> owned;
};

// The providers.
class LogInNull final : public FirebaseAuthManager::ICredentialProvider {
public:
    LoginStatus Status() const override { return LoginStatus::LoggedOut; }
    std::string Username() const override { return {}; }
    std::shared_ptr<CredentialRequest> GetCredential() override;
};

class LogInAlready final : public FirebaseAuthManager::ICredentialProvider {
public:
    explicit LogInAlready(std::string username) : username(std::move(username)) {}
    LoginStatus Status() const override { return LoginStatus::LoggedIn; }
    std::string Username() const override { return username; }
    std::shared_ptr<CredentialRequest> GetCredential() override;

private:
    std::string username;
};

// Game services: the local account from the sign-in sheet; its one-time server code is the account's.
class LogInGooglePlayGames final : public FirebaseAuthManager::ICredentialProvider {
public:
    LogInGooglePlayGames();
    LoginStatus Status() const override { return *status; }
    std::string Username() const override { return *username; }
    std::shared_ptr<CredentialRequest> GetCredential() override;

    std::shared_ptr<std::string> authCode = std::make_shared<std::string>();
    std::optional<platform::BackendCredential> cachedCred;

private:
    void RequestServerSideAccess(std::function<void(std::string)> done);
    std::shared_ptr<LoginStatus> status = std::make_shared<LoginStatus>(LoginStatus::Pending);
    std::shared_ptr<std::string> username = std::make_shared<std::string>();
    std::shared_ptr<std::optional<platform::LocalAccount>> account =
        std::make_shared<std::optional<platform::LocalAccount>>();
};

// Social login: the local account from the sign-in sheet, its id as the access token.
class LogInFacebook final : public FirebaseAuthManager::ICredentialProvider {
public:
    LogInFacebook();
    LoginStatus Status() const override { return *status; }
    std::string Username() const override { return *username; }
    std::shared_ptr<CredentialRequest> GetCredential() override;
    void Dispose() override;

    std::optional<platform::BackendCredential> cachedCred;

private:
    std::shared_ptr<LoginStatus> status = std::make_shared<LoginStatus>(LoginStatus::Pending);
    std::shared_ptr<std::string> username = std::make_shared<std::string>();
    std::shared_ptr<std::string> accessToken = std::make_shared<std::string>();
};

// WebDAV: the player's WebDAV account, checked against the server (address and password).
class LogInWebDav final : public FirebaseAuthManager::ICredentialProvider {
public:
    LogInWebDav();
    LoginStatus Status() const override { return *status; }
    std::string Username() const override { return *username; }
    std::shared_ptr<CredentialRequest> GetCredential() override;
    // Why the server refused the account (Unknown when it did not, or there was none to check).
    platform::CloudErrorCode Problem() const { return *problem; }

private:
    std::shared_ptr<LoginStatus> status = std::make_shared<LoginStatus>(LoginStatus::Pending);
    std::shared_ptr<std::string> username = std::make_shared<std::string>();
    std::shared_ptr<platform::CloudErrorCode> problem =
        std::make_shared<platform::CloudErrorCode>(platform::CloudErrorCode::Unknown);
};

}  // namespace game
