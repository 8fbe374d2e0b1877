// The sign-in state and its providers (see FirebaseAuthManager.h). Sections: the manager, sign-in,
// sign-out and the per-frame update, re-authentication and deletion, the providers.
#include "game/persistence/FirebaseAuthManager.h"

#include "engine/Log.h"
#include "game/persistence/FirebaseManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/shell/GameManager.h"

namespace game {

using engine::Log;

namespace {

// Looked up afresh on each call, so a backend set later is found. The result is null when no
// services are set or they hold no backend, and callers test for that. The pointer does not own
// the backend; CloudServices does.
platform::IAuthBackend* Backend() {
    CloudServices* services = FirebaseManager::Services();
    return services ? services->auth.get() : nullptr;
}

SaveInCloudManager* CloudSave() {
    return GameManager::instance ? GameManager::instance->saveInCloudManager : nullptr;
}

// Without a game manager, or when it has no node to run on, the routine is dropped and the caller
// is not told.
void HostRoutine(engine::Routine routine) {
    if (GameManager* hub = GameManager::instance; hub && hub->GetNode())
        hub->StartRoutine(std::move(routine));
}

// Wraps an outcome known at once in the form of an asynchronous one, so a wait on `completed`
// passes at its first check. An empty credential leaves `failed` false, which is why users of a
// request test the credential too.
std::shared_ptr<CredentialRequest> Completed(std::optional<platform::BackendCredential> credential) {
    auto request = std::make_shared<CredentialRequest>();
    request->credential = std::move(credential);
    request->completed = true;
    return request;
}

// A WebDAV user as one part of a backend user id: anything but letters, digits, '.', '_' and '-'
// becomes '-'.
std::string SafeWebDavUser(const std::string& user) {
    // Works byte by byte, so a character of two UTF-8 bytes becomes two dashes: "zoé@x" gives
    // "zo---x".
    std::string out;
    for (char c : user) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        out += ok ? c : '-';
    }
    // What is left is plain ASCII, so the cut at 100 bytes cannot split a character.
    return out.substr(0, 100);
}

}  // namespace

// ---- the manager ----

std::unique_ptr<FirebaseAuthManager> FirebaseAuthManager::owned;

// Starting with LogInNull makes Status() LoggedOut, not Pending, before the first sign-in.
FirebaseAuthManager::FirebaseAuthManager() : login(std::make_unique<LogInNull>()) {}

// A second call changes nothing. Instance is a plain view of the object that `owned` keeps alive.
void FirebaseAuthManager::CreateInstance() {
    if (Instance) return;
    owned = std::make_unique<FirebaseAuthManager>();
    Instance = owned.get();
}

// Instance is cleared before the object goes, so code running during its destruction finds null
// rather than a dying manager. The listeners are static and would otherwise outlive it.
void FirebaseAuthManager::DestroyInstance() {
    Instance = nullptr;
    owned.reset();
    OnAuthLogin.clear();
}

const char* FirebaseAuthManager::KindName(AuthCredentialType type) {
    switch (type) {
        case AuthCredentialType::None: return "None";
        case AuthCredentialType::GooglePlayGames: return "GooglePlayGames";
        case AuthCredentialType::Facebook: return "Facebook";
        case AuthCredentialType::Apple: return "Apple";
        case AuthCredentialType::WebDav: return "WebDav";
    }
    // Reached by a value outside the enumerators, which a save can bring in: its reader casts
    // whatever int32 it finds to the kind.
    return "None";
}

static const char* StatusName(LoginStatus status) {
    switch (status) {
        case LoginStatus::LoggedOut: return "LoggedOut";
        case LoginStatus::Pending: return "Pending";
        case LoginStatus::LoggedIn: return "LoggedIn";
    }
    return "LoggedOut";
}

std::optional<platform::BackendUser> FirebaseAuthManager::CurrentUser() const {
    platform::IAuthBackend* backend = Backend();
    return backend ? backend->CurrentUser() : std::nullopt;
}

// No state means a default record. The dirty flag is left alone, so taking over a loaded state
// does not by itself cause a save.
void FirebaseAuthManager::SetCurrentState(const std::optional<State>& state) {
    currentState = state.value_or(State{});
}

// ---- sign-in ----

void FirebaseAuthManager::Login() {
    CloudServices* services = FirebaseManager::Services();
    if (services && services->signInAtStart) {
        // A scripted run names the account to be signed in with: another one is signed out first.
        const AuthCredentialType kind = *services->signInAtStart;
        // A different kind is enough to count as another account: with Facebook recorded and
        // GooglePlayGames asked for, the old user is signed out.
        bool other = kind != currentState.AccessTypeRecorded;
        // The account name is compared just for the two kinds that use local accounts, whose user
        // id is expected to be "local-" and the name: "ana" must match "local-ana". For WebDav the
        // kind alone decides.
        if (auto user = CurrentUser(); user && kind != AuthCredentialType::None && !services->accountAtStart.empty() &&
                                       (kind == AuthCredentialType::GooglePlayGames || kind == AuthCredentialType::Facebook))
            other = other || user->userId != "local-" + services->accountAtStart;
        if (other) {
            // Must come first: while the backend still has a user, InitLoginRoutine would settle
            // for LogInAlready and keep the old account.
            SignOut();
            return HostRoutine(InitLoginRoutine(kind));
        }
    }
    HostRoutine(InitLoginRoutine(currentState.AccessTypeRecorded));
}

// Does not sign out first. With a backend user present, a kind other than None ends in
// LogInAlready without asking that provider, so switching accounts needs SignOut() before this
// call.
void FirebaseAuthManager::Login(AuthCredentialType type) {
    HostRoutine(InitLoginRoutine(type));
}

// The constructors of the three real providers start their sign-in at once, so call this just when
// one is wanted. None and Apple share the default, whose LoggedOut status ends a wait immediately.
std::unique_ptr<FirebaseAuthManager::ICredentialProvider> FirebaseAuthManager::GetAuthProvider(AuthCredentialType type) {
    switch (type) {
        case AuthCredentialType::Facebook: return std::make_unique<LogInFacebook>();
        case AuthCredentialType::GooglePlayGames: return std::make_unique<LogInGooglePlayGames>();
        case AuthCredentialType::WebDav: return std::make_unique<LogInWebDav>();
        default: return std::make_unique<LogInNull>();
    }
}

engine::Routine FirebaseAuthManager::InitLoginRoutine(AuthCredentialType authType) {
    Log::Info("[Auth] InitLoginRoutine with authType: {0}", KindName(authType));
    // A user the backend still has needs no new sign-in: LogInAlready reports LoggedIn and the
    // next check ends the routine. The recorded kind stays as it is and OnAuthLogin is not raised,
    // since AttemptAuth is not reached.
    if (auto user = CurrentUser()) {
        Log::Info("[Auth] CurrentUser is not null. Id: {0}. Name: {1}", user->userId, user->displayName);
        if (authType != AuthCredentialType::None) {
            login = std::make_unique<LogInAlready>(currentState.Username.value_or(""));
        } else {
            Log::Info("[Auth] CurrentUser is not null BUT AuthCredentialType.None. So signing out.");
            // Leaves LogInNull in place, so the check below falls through and the routine ends as
            // not logged in, with IsReady set.
            SignOut();
        }
    }
    if (Status() == LoginStatus::LoggedIn) {
        Log::Info("[Auth] Status is LoggedIn already");
        IsReady = true;
        co_return;
    }
    Log::Info("[Auth] Trying to auth with: {0}", KindName(authType));
    // The old provider gets to drop its token before the assignment destroys it.
    if (login) login->Dispose();
    login = GetAuthProvider(authType);
    Log::Info("[Auth] Getting auth provider...");
    // Status() goes through `login` at each check, so the wait follows a replaced provider: a
    // SignOut() while the sign-in sheet is open puts LogInNull there and ends the wait.
    co_await engine::Until([this] { return Status() != LoginStatus::Pending; });
    Log::Info(std::string("[Auth] Finished getting auth provider. Status: ") + StatusName(Status()));
    if (Status() == LoginStatus::LoggedIn) {
        Log::Info("[Auth] Logged in.");
        // Recorded before the backend is asked. If AttemptAuth fails, its SignOut() sets the kind
        // back to None; recording it afterwards would overwrite that None and the next start would
        // try again.
        currentState.AccessTypeRecorded = authType;
        isDirtyState = true;
        co_await AttemptAuth();
        // AttemptAuth returns nothing, so its outcome is read from the state: a failure has left
        // LogInNull behind. The reason then stays Unknown, because the server itself had accepted
        // the account.
        EndWebDavSignIn(authType, {Status() == LoginStatus::LoggedIn && CurrentUser().has_value()});
    } else {
        Log::Info("[Auth] NOT logged in.");
        IsReady = true;
        // Only the WebDAV provider knows a reason. The cast also covers a provider that was
        // replaced during the wait.
        const auto* webDav = dynamic_cast<const LogInWebDav*>(login.get());
        EndWebDavSignIn(authType, {false, webDav ? webDav->Problem() : platform::CloudErrorCode::Unknown});
    }
}

void FirebaseAuthManager::EndWebDavSignIn(AuthCredentialType authType, WebDavOutcome outcome) {
    if (authType != AuthCredentialType::WebDav || !onWebDavSignInEnded) return;
    // Taken out and cleared before the call, so the callback may set a new one for another attempt
    // without losing it on return.
    auto tell = std::move(onWebDavSignInEnded);
    // A moved-from std::function has an unspecified value; the explicit null makes the test above
    // reliable next time.
    onWebDavSignInEnded = nullptr;
    tell(outcome);
}

engine::Routine FirebaseAuthManager::AttemptAuth() {
    // (No conditional expression here: temporaries of one inside a coroutine are not safe with every compiler.)
    std::shared_ptr<CredentialRequest> request;
    // The request is held here by shared pointer, so it lives through the wait even if the
    // provider is replaced meanwhile.
    if (login)
        request = login->GetCredential();
    else
        request = Completed(std::nullopt);
    // Only plain pointers in an awaited predicate: its lambda is a temporary of the co_await expression,
    // and some compilers destroy such temporaries twice (fatal for a captured shared_ptr).
    co_await engine::Until([r = request.get()] { return r->completed; });
    // Shared with the backend's callback, so the answer has a place to go whether it comes during
    // the call or frames later. An empty optional means no answer yet.
    auto answer = std::make_shared<std::optional<platform::AuthAnswer>>();
    platform::IAuthBackend* backend = Backend();
    // Local failures are put in the form of a backend answer, so the one error path below handles
    // them too.
    if (!backend)
        *answer = platform::AuthAnswer{false, false, "There is no cloud backend."};
    else if (request->failed || !request->credential)
        *answer = platform::AuthAnswer{false, false, request->error.empty() ? "No credential." : request->error};
    else
        backend->SignInWithCredential(*request->credential, [answer](const platform::AuthAnswer& a) { *answer = a; });
    co_await engine::Until([a = answer.get()] { return a->has_value(); });
    // Set before the outcome is looked at: a failed sign-in also counts as a finished attempt and
    // must not hold up the start.
    IsReady = true;
    const platform::AuthAnswer& a = **answer;
    if (a.canceled || !a.ok) {
        if (a.canceled)
            Log::Error("[Auth] SignInWithCredentialAsync was canceled.");
        else
            Log::Error("[Auth] SignInWithCredentialAsync encountered an error: " + a.error);
        // Signs out before telling the screen, so LoginFailed() runs with the state already
        // cleared.
        SignOut();
        if (SaveInCloudManager* cloud = CloudSave()) cloud->LoginFailed();
        co_return;
    }
    // Should the backend report no user after a successful answer, the name is a default one
    // instead of a read from an empty optional.
    const auto user = CurrentUser().value_or(platform::BackendUser{});
    Log::Info("[Auth] User signed in successfully: {0} ({1})", user.displayName, user.userId);
    currentState.Username = user.displayName;
    isDirtyState = true;
    if (SaveInCloudManager* cloud = CloudSave()) cloud->UpdateButtonText();
    // Listeners may add or remove listeners: call a copy.
    const auto listeners = OnAuthLogin;
    // Calling an empty std::function would throw, hence the test.
    for (const auto& listener : listeners)
        if (listener) listener();
}

// ---- sign-out and the per-frame update ----

void FirebaseAuthManager::SignOut() {
    // Can be called with nobody signed in, and also serves as the clean-up after a failed backend
    // sign-in. The backend goes first and the screen last, so CheckForSuccessfullLogout() sees the
    // finished state.
    if (platform::IAuthBackend* backend = Backend()) backend->SignOut();
    if (login) login->Dispose();
    // A null object rather than a null pointer: Status() is LoggedOut at once, which also ends a
    // pending wait for a provider.
    login = std::make_unique<LogInNull>();
    // With None recorded, the next start does not sign in unasked.
    currentState.AccessTypeRecorded = AuthCredentialType::None;
    currentState.Username = std::string();
    isDirtyState = true;
    if (SaveInCloudManager* cloud = CloudSave()) cloud->CheckForSuccessfullLogout();
}

void FirebaseAuthManager::Update() {
    // PreviousLogType starts as None, so a kind loaded from the save also refreshes the button at
    // the first update.
    if (PreviousLogType != currentState.AccessTypeRecorded) {
        PreviousLogType = currentState.AccessTypeRecorded;
        if (SaveInCloudManager* cloud = CloudSave()) cloud->UpdateButtonText();
    }
    // Changes just set the flag, so several in one frame cost one save.
    if (isDirtyState) SaveState();
}

void FirebaseAuthManager::SaveState() {
    if (GameManager::instance) GameManager::instance->SaveGame();
    // Cleared even without a game manager, so the attempt is not repeated in each frame.
    isDirtyState = false;
}

void FirebaseAuthManager::SendAuthStatusEvent() {
    // Taking over the kind here keeps Update() from refreshing the button a second time for the
    // same change.
    PreviousLogType = CurrentLogType();
    if (SaveInCloudManager* cloud = CloudSave()) cloud->UpdateButtonText();
}

// ---- re-authentication and deletion ----

engine::Routine FirebaseAuthManager::ReauthentificateAsync(std::shared_ptr<std::optional<bool>> result) {
    // Waits look again about every 0.025 seconds, at most some 40 times a second. `result` is set
    // on each way out, so the caller needs no separate sign of failure.
    const auto poll = [] { return engine::RealSeconds(0.025f); };
    platform::IAuthBackend* backend = Backend();
    if (!backend || !CurrentUser()) {
        *result = false;
        co_return;
    }
    // (No conditional expression here: temporaries of one inside a coroutine are not safe with every compiler.)
    std::shared_ptr<CredentialRequest> request;
    // The provider in use may have nothing to give: after a start that found the user still signed
    // in it is LogInAlready. The block below then asks a new provider of the recorded kind, which
    // can open the sign-in sheet.
    if (login)
        request = login->GetCredential();
    else
        request = Completed(std::nullopt);
    while (!request->completed) co_await poll();
    if (!request->credential) {
        // Kept apart from `login` until it has signed in, so a player who closes the sheet leaves
        // the current provider in place.
        std::unique_ptr<ICredentialProvider> provider = GetAuthProvider(currentState.AccessTypeRecorded);
        while (provider->Status() == LoginStatus::Pending) co_await poll();
        if (provider->Status() != LoginStatus::LoggedIn) {
            Log::Error("[Auth] ReauthenticateAsync failed because of null credential from assigned provider.");
            *result = false;
            co_return;
        }
        request = provider->GetCredential();
        while (!request->completed) co_await poll();
        // The swap waits for the request to complete. Moving the pointer does not move the
        // provider, so a callback that captured its address stays valid.
        if (login) login->Dispose();
        login = std::move(provider);
        if (!request->credential) {
            Log::Error("[Auth] ReauthenticateAsync failed because of null credential from assigned provider.");
            *result = false;
            co_return;
        }
    }
    auto answer = std::make_shared<std::optional<platform::AuthAnswer>>();
    backend->Reauthenticate(*request->credential, [answer](const platform::AuthAnswer& a) { *answer = a; });
    while (!answer->has_value()) co_await poll();
    // Tested before `ok`, so a cancellation is logged as one and not as an error.
    if ((*answer)->canceled) {
        Log::Error("[Auth] ReauthenticateAsync was canceled.");
        *result = false;
    } else if (!(*answer)->ok) {
        Log::Error("[Auth] ReauthenticateAsync encountered an error: " + (*answer)->error);
        *result = false;
    } else {
        *result = true;
    }
}

engine::Routine FirebaseAuthManager::DeleteCloudAsync(std::shared_ptr<std::optional<bool>> result,
                                                      std::shared_ptr<std::string> error) {
    // Three steps, each needing the one before: prove the identity again, delete the save, delete
    // the account. A failed first step sets `result` to false with no error text; the later ones
    // fill `error` and leave `result` unset, so read it with value_or(false).
    const auto poll = [] { return engine::RealSeconds(0.025f); };
    auto reauthenticated = std::make_shared<std::optional<bool>>();
    co_await ReauthentificateAsync(reauthenticated);
    if (!reauthenticated->value_or(false)) {
        Log::Warning(
            "[Auth] Cloud account deletion failed. Your account has not been deleted as the connection failed. "
            "Please try again.");
        *result = false;
        co_return;
    }
    // The save file goes before the account.
    auto deleted = std::make_shared<std::optional<std::string>>();
    // Three states in one value: no string while deletion runs, an empty string for success, a
    // text for the failure.
    if (SaveInCloudManager* cloud = CloudSave())
        cloud->DeleteAllDatas([deleted](std::string failure) { *deleted = std::move(failure); });
    else
        *deleted = std::string("There is no cloud save.");
    while (!deleted->has_value()) co_await poll();
    // Stops with the account still there, so the player can sign in and try again.
    if (!(*deleted)->empty()) {
        *error = **deleted;
        co_return;
    }
    // Read before the wait below, so a sign-out in the meantime, which resets the kind to None,
    // cannot change which clean-up follows.
    const bool webDav = currentState.AccessTypeRecorded == AuthCredentialType::WebDav;
    auto answer = std::make_shared<std::optional<platform::AuthAnswer>>();
    if (platform::IAuthBackend* backend = Backend())
        backend->DeleteCurrentUser([answer](const platform::AuthAnswer& a) { *answer = a; });
    else
        *answer = platform::AuthAnswer{false, false, "There is no cloud backend."};
    while (!answer->has_value()) co_await poll();
    // The word "canceled" is a marker that DeleteCloudAccount() compares with; change both
    // together.
    if (!(*answer)->ok) {
        *error = (*answer)->canceled ? std::string("canceled") : (*answer)->error;
        co_return;
    }
    // A WebDAV account is the player's own server: deleting it here forgets it on this device.
    if (webDav)
        if (CloudServices* services = FirebaseManager::Services()) {
            // Both copies must go, the stored one and this run's: CurrentWebDavAccount() would go
            // on offering whichever was left.
            platform::WebDavAccount::Forget(services->dataDirectory);
            services->webDavAccount.reset();
        }
    Log::Info("[Auth] User deleted successfully.");
    SignOut();
    *result = true;
}

void FirebaseAuthManager::DeleteCloudAccount() {
    // The manager is passed as a parameter, not captured: a coroutine copies its parameters into
    // its frame, while captures stay in the lambda object, a temporary that is gone after this
    // statement.
    HostRoutine([](FirebaseAuthManager* self) -> engine::Routine {
        auto result = std::make_shared<std::optional<bool>>();
        auto error = std::make_shared<std::string>();
        co_await self->DeleteCloudAsync(result, error);
        if (*error == "canceled")
            Log::Error("[Auth] DeleteCloudAccount was canceled.");
        else if (!error->empty())
            Log::Error("[Auth] DeleteCloudAccount encountered an error: " + *error);
        else if (result->value_or(false))
            Log::Info("[Auth] Cloud account deleted successfully");
        // Reached after success and failure alike, so the screen can stop waiting. A failed
        // re-authentication arrives as false with an empty error.
        if (SaveInCloudManager* cloud = CloudSave()) cloud->AccountDeletionFinished(result->value_or(false), *error);
    }(this));
}

// ---- the providers ----

std::shared_ptr<CredentialRequest> LogInNull::GetCredential() {
    return Completed(std::nullopt);
}

// Has no credential, since the backend user came from an earlier sign-in. ReauthentificateAsync()
// takes this as the cue to ask a new provider.
std::shared_ptr<CredentialRequest> LogInAlready::GetCredential() {
    return Completed(std::nullopt);
}

// Opens the sheet at once and stays Pending until the player answers. The callback shares the
// result values instead of capturing `this`, so an answer that comes after the provider is
// destroyed still has valid places to write to.
LogInGooglePlayGames::LogInGooglePlayGames() {
    CloudServices* services = FirebaseManager::Services();
    // Without a sheet the status must leave Pending here, or the wait in InitLoginRoutine would
    // not end.
    if (!services || !services->pickAccount) {
        *status = LoginStatus::LoggedOut;
        Log::Info("[Auth] SignIn Failed");
        return;
    }
    // Activating the game services and authenticating the local user: the sign-in sheet.
    services->pickAccount([status = status, username = username, account = account,
                           code = authCode](std::optional<platform::LocalAccount> picked) {
        if (!picked) {
            *status = LoginStatus::LoggedOut;
            Log::Info("[Auth] SignIn Failed");
            return;
        }
        *account = picked;
        *code = picked->id;  // the server-side access code of a local account
        *username = picked->displayName;
        *status = LoginStatus::LoggedIn;
        Log::Info("[Auth] SignIn Success");
    });
}

void LogInGooglePlayGames::RequestServerSideAccess(std::function<void(std::string)> done) {
    // Does not call `done` without an account, so GetCredential() has to rule that case out first;
    // otherwise its request would stay incomplete.
    if (*account) done((*account)->id);
}

std::shared_ptr<CredentialRequest> LogInGooglePlayGames::GetCredential() {
    auto request = std::make_shared<CredentialRequest>();
    auto finish = [this, request] {
        platform::BackendCredential credential{platform::ProviderKind::GameServices, *authCode, *username};
        cachedCred = credential;
        authCode->clear();  // a code is used once
        request->credential = credential;
        request->completed = true;
    };
    // The first call spends the code that came with the sign-in; `finish` empties it, so a later
    // call, for re-authentication, comes through here and requests another.
    if (authCode->empty()) {
        if (!*account) {
            request->failed = true;
            request->error = "The game services are not signed in.";
            request->completed = true;
            return request;
        }
        RequestServerSideAccess([this, finish](std::string code) {
            *authCode = std::move(code);
            Log::Info("[Auth] New Auth code requested");
            finish();
        });
        return request;
    }
    finish();
    return request;
}

LogInFacebook::LogInFacebook() {
    CloudServices* services = FirebaseManager::Services();
    if (!services || !services->pickAccount) {
        Log::Info("[Auth] Failed to Initialize the Facebook SDK");
        *status = LoginStatus::LoggedOut;
        return;
    }
    // Comes before the sheet opens, so the default consent is in place when the player signs in.
    if (SaveInCloudManager* cloud = CloudSave()) cloud->ApplyDefaultTrackingConsentFB();
    // No session is remembered without the player: the silent login finds no token.
    Log::Info("[Auth] Failure: Access Token could not be retrieved");
    services->pickAccount([status = status, username = username, token = accessToken](
                              std::optional<platform::LocalAccount> picked) {
        if (!picked) {
            Log::Info("[Auth] User cancelled login");
            *status = LoginStatus::LoggedOut;
            return;
        }
        Log::Info("[Auth] " + picked->id);
        Log::Info("[Auth] public_profile");
        *status = LoginStatus::LoggedIn;
        *token = picked->id;
        *username = picked->id;
    });
}

std::shared_ptr<CredentialRequest> LogInFacebook::GetCredential() {
    // Unlike the game-services code, the token is not used up: later calls give the same
    // credential. Before a sign-in there is no cached one either, and the request completes empty.
    if (!accessToken->empty())
        cachedCred = platform::BackendCredential{platform::ProviderKind::SocialLogin, *accessToken, ""};
    return Completed(cachedCred);
}

void LogInFacebook::Dispose() {
    accessToken->clear();
}

LogInWebDav::LogInWebDav() {
    CloudServices* services = FirebaseManager::Services();
    const auto account = FirebaseManager::CurrentWebDavAccount();
    // Opens no sheet: the account must have been set up beforehand. This way out leaves Problem()
    // at Unknown, as no server was asked.
    if (!services || !services->checkWebDavAccount || !account) {
        Log::Info("[Auth] No WebDAV account is set up.");
        *status = LoginStatus::LoggedOut;
        return;
    }
    // The user name is copied into the callback because `account` is a local that may be gone when
    // the server answers.
    services->checkWebDavAccount(*account, [status = status, username = username, problem = problem,
                                            user = account->user](const platform::CloudAnswer& answer) {
        // A failed answer may come without error details, so both the code and the text have a
        // fallback.
        if (!answer.ok) {
            *problem = answer.error ? answer.error->code : platform::CloudErrorCode::Unknown;
            Log::Warning("[Auth] WebDAV sign-in failed: " + (answer.error ? answer.error->ToString() : "failed"));
            *status = LoginStatus::LoggedOut;
            return;
        }
        *username = user;
        *status = LoginStatus::LoggedIn;
        Log::Info("[Auth] SignIn Success");
    });
}

std::shared_ptr<CredentialRequest> LogInWebDav::GetCredential() {
    // `username` is filled only when the check succeeds, so an earlier call gives no credential
    // instead of one with an empty user.
    if (Status() != LoginStatus::LoggedIn) return Completed(std::nullopt);
    // The id is the cleaned name and the display name is the original: "ana@home" gives "ana-home"
    // and "ana@home". The password is not part of the credential.
    return Completed(platform::BackendCredential{platform::ProviderKind::WebDav, SafeWebDavUser(*username), *username});
}

}  // namespace game
