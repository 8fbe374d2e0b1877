// This platform's authentication backend (see AuthBackend.h).
#include "platform/auth/AuthBackend.h"

#include "engine/Files.h"
#include "platform/auth/LocalAccounts.h"

#include <nlohmann/json.hpp>

namespace platform {

// Keeps one signed-in user in memory as `current` and mirrors it to a session file, which the
// constructor reads back so a restart stays signed in. Sign-in and re-authentication both turn a
// credential into a user id through UserIdFor, and credentials of the non-WebDAV kinds must also
// match an existing local account. Each change to `current` is followed by SaveSession, and only
// then does Deliver hand over the answer, so a callback sees the new state.
LocalAuthBackend::LocalAuthBackend(std::string session, std::string accounts, CloudPoster poster)
    : sessionFile(std::move(session)), accountsFolder(std::move(accounts)), post(std::move(poster)) {
    auto text = engine::Files::ReadAllBytes(sessionFile, nullptr, 64 * 1024);
    if (!text) return;
    nlohmann::json j = nlohmann::json::parse(text->begin(), text->end(), nullptr, false);
    // Parsing runs with exceptions off, so broken JSON becomes a discarded value that fails
    // is_object(), and the game starts signed out.
    if (!j.is_object() || !j.contains("userId") || !j["userId"].is_string()) return;
    BackendUser user{j["userId"].get<std::string>(), j.value("displayName", std::string())};
    // A session file that names an unusable id is ignored, not trusted into a cloud path.
    if (IsSafeCloudName(user.userId)) current = std::move(user);
}

// With a poster, the callback and its answer are moved into the posted task, since both must
// outlive this call. Without one, the callback runs before Deliver returns. An empty callback is
// dropped.
void LocalAuthBackend::Deliver(AuthCallback done, AuthAnswer answer) const {
    if (!done) return;
    if (post)
        post([done = std::move(done), answer = std::move(answer)] { done(answer); });
    else
        done(answer);
}

void LocalAuthBackend::SaveSession() const {
    // Being signed out is stored as having no file, which the constructor reads as no user.
    if (!current) {
        engine::Files::Delete(sessionFile);
        return;
    }
    const std::string text = nlohmann::json{{"userId", current->userId}, {"displayName", current->displayName}}.dump();
    engine::Files::CreateDirectories(engine::Files::DirectoryName(sessionFile));
    engine::Files::WriteAllBytes(sessionFile, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// The prefix keeps the kinds apart: token "alex" gives "local-alex" from a local account and
// "webdav-alex" from WebDAV. None and Apple give an empty id, which callers treat as a refusal.
std::string LocalAuthBackend::UserIdFor(const BackendCredential& credential) {
    std::string id;
    switch (credential.kind) {
        case ProviderKind::GameServices:
        case ProviderKind::SocialLogin:
            if (!LocalAccounts::IsValidId(credential.token)) return {};
            id = "local-" + credential.token;
            break;
        case ProviderKind::WebDav:
            id = "webdav-" + credential.token;
            break;
        default: return {};
    }
    // A WebDAV user name has had no check of its own yet, and the finished id goes on to name a
    // cloud file.
    return IsSafeCloudName(id) ? id : std::string();
}

void LocalAuthBackend::CheckAndFixDependencies(std::function<void(const std::string& status)> done) {
    if (!done) return;
    if (post)
        post([done = std::move(done)] { done("Available"); });
    else
        done("Available");
}

void LocalAuthBackend::SignInWithCredential(const BackendCredential& credential, AuthCallback done) {
    const std::string id = UserIdFor(credential);
    if (id.empty()) return Deliver(std::move(done), {false, false, "The credential names no usable account."});
    std::string name = credential.displayName;
    // Local accounts must already exist, as signing in creates none. The shown name is the
    // credential's, else the account's, else the token.
    if (credential.kind != ProviderKind::WebDav) {
        auto account = LocalAccounts(accountsFolder).Find(credential.token);
        if (!account) return Deliver(std::move(done), {false, false, "No such account: " + credential.token});
        if (name.empty()) name = account->displayName;
    }
    current = BackendUser{id, name.empty() ? credential.token : name};
    SaveSession();
    Deliver(std::move(done), {true, false, ""});
}

void LocalAuthBackend::Reauthenticate(const BackendCredential& credential, AuthCallback done) {
    if (!current) return Deliver(std::move(done), {false, false, "No user is signed in."});
    if (UserIdFor(credential) != current->userId)
        return Deliver(std::move(done), {false, false, "The credential is not the signed-in user's."});
    // The account's file lies in a folder other data folders share, so it can be gone although the
    // session still names it.
    if (credential.kind != ProviderKind::WebDav && !LocalAccounts(accountsFolder).Find(credential.token))
        return Deliver(std::move(done), {false, false, "No such account: " + credential.token});
    Deliver(std::move(done), {true, false, ""});
}

void LocalAuthBackend::DeleteCurrentUser(AuthCallback done) {
    if (!current) return Deliver(std::move(done), {false, false, "No user is signed in."});
    const std::string prefix = "local-";
    // Only "local-" users have an account file: "local-alex" loses its six-character prefix and
    // removes account "alex". An account already gone counts as removed, while a failed removal
    // leaves the user signed in.
    if (current->userId.rfind(prefix, 0) == 0) {
        LocalAccounts accounts(accountsFolder);
        const std::string accountId = current->userId.substr(prefix.size());
        if (accounts.Find(accountId) && !accounts.Remove(accountId))
            return Deliver(std::move(done), {false, false, "The account could not be removed."});
    }
    current.reset();
    SaveSession();
    Deliver(std::move(done), {true, false, ""});
}

void LocalAuthBackend::SignOut() {
    current.reset();
    SaveSession();
}

}  // namespace platform
