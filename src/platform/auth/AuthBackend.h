// The cloud backend's authentication service: the signed-in backend user, sign-in with a provider's
// credential, re-authentication, deletion, sign-out, and the backend's dependency check.
//
// `IAuthBackend` is what the game uses. `LocalAuthBackend` is this platform's backend: the signed-in
// user is kept in the data directory (so the next start is still signed in, as a phone's backend
// session is), and the accounts live in a folder beside the cloud files ("<cloud>/accounts/<id>.json"),
// so two data folders on one cloud see the same accounts. `FakeAuthBackend` (FakeAuth.h) is for tests.
// Completions are posted to the main thread. Main thread only.
#pragma once

#include "platform/cloud/CloudStorage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// The kinds of identity provider. The values are the saved sign-in state's: keep them.
enum class ProviderKind : int32_t { None = 0, GameServices = 1, SocialLogin = 2, Apple = 3, WebDav = 4 };

struct BackendUser {
    // The backend user id: names the user's cloud file, so only letters, digits, '.', '_' and '-'.
    std::string userId;
    std::string displayName;
};

// What a provider hands the backend to sign in: the provider's kind and its proof (a one-time code,
// an access token, a WebDAV user that has just been checked with its password).
struct BackendCredential {
    ProviderKind kind = ProviderKind::None;
    std::string token;
    std::string displayName;
};

struct AuthAnswer {
    bool ok = false;
    bool canceled = false;
    std::string error;
};
using AuthCallback = std::function<void(const AuthAnswer&)>;

class IAuthBackend {
public:
    virtual ~IAuthBackend() = default;
    // The dependency check; `done` gets "Available" or the reason they are not.
    virtual void CheckAndFixDependencies(std::function<void(const std::string& status)> done) = 0;
    virtual std::optional<BackendUser> CurrentUser() const = 0;
    virtual void SignInWithCredential(const BackendCredential& credential, AuthCallback done) = 0;
    // Proves again that the current user is who signed in (before a deletion).
    virtual void Reauthenticate(const BackendCredential& credential, AuthCallback done) = 0;
    // Deletes the current user's account and signs out.
    virtual void DeleteCurrentUser(AuthCallback done) = 0;
    virtual void SignOut() = 0;
};

class LocalAuthBackend final : public IAuthBackend {
public:
    // `sessionFile`: where the signed-in user is kept (in the data directory); `accountsFolder`: the
    // accounts (beside the cloud files).
    LocalAuthBackend(std::string sessionFile, std::string accountsFolder, CloudPoster post);

    void CheckAndFixDependencies(std::function<void(const std::string& status)> done) override;
    std::optional<BackendUser> CurrentUser() const override { return current; }
    void SignInWithCredential(const BackendCredential& credential, AuthCallback done) override;
    void Reauthenticate(const BackendCredential& credential, AuthCallback done) override;
    void DeleteCurrentUser(AuthCallback done) override;
    void SignOut() override;

    // The backend user id a credential stands for ("local-<account id>", "webdav-<user>"); empty when the
    // credential names none that can be used.
    static std::string UserIdFor(const BackendCredential& credential);

private:
    void Deliver(AuthCallback done, AuthAnswer answer) const;
    void SaveSession() const;
    std::string sessionFile, accountsFolder;
    CloudPoster post;
    std::optional<BackendUser> current;
};

}  // namespace platform
