// SocialServicesManager (see SocialServicesManager.h).
#include "game/services/SocialServicesManager.h"

#include "engine/Log.h"

namespace game {

SocialServicesManager::SocialServicesManager() = default;
SocialServicesManager::~SocialServicesManager() = default;

void SocialServicesManager::SetGameServices(std::unique_ptr<platform::IGameServices> s) {
    services = std::move(s);
}

void SocialServicesManager::InitGameServices() {
    // The status is written before signing in, so the label already has a text while the answer is
    // pending; SignInCallback replaces it later.
    UpdateAuthStatusText();
    signInButtonText.LocaKey = "SettingsMenuGooglePlay";
    imageGPGOrGC = spriteGPG;
    if (services)
        services->Authenticate([this](bool ok, const std::string& error) { SignInCallback(ok, error); });
    signInButtonText.Refresh();
}

// Picks one of three texts: signed in with a name, signed in with an empty name, or not connected.
// A null service counts as not connected.
void SocialServicesManager::UpdateAuthStatusText() {
    if (services && services->IsAuthenticated() && !services->UserName().empty())
        authStatus.SetLocaKey("GameServicesAuthStatusSignedIn", {services->UserName()});
    else if (services && services->IsAuthenticated())
        authStatus.SetLocaKey("GameServicesAuthStatusOnDevice");
    else
        authStatus.SetLocaKey("GameServicesAuthStatusNotConnected");
}

void SocialServicesManager::SignInCallback(bool success, const std::string& error) {
    if (success) {
        UpdateAuthStatusText();
    } else {
        engine::Log::Warning("[GameServices] Sign-in failed: {0}", error);
        // Set directly because UpdateAuthStatusText has no text for a failure and would show "not
        // connected" instead. It stays until the status is next rewritten.
        authStatus.SetLocaKey("GameServicesAuthStatusFailed");
    }
    onChanged.Invoke();
}

// When already signed in, a tap only refreshes the status text; otherwise it starts a sign-in.
void SocialServicesManager::SignInOutUserButton() {
    if (services && services->IsAuthenticated()) {
        UpdateAuthStatusText();
        return;
    }
    if (services) services->Authenticate([this](bool ok, const std::string& error) { SignInCallback(ok, error); });
}

void SocialServicesManager::ShowAchievements() {
    if (services && services->IsAuthenticated()) {
        onShowAchievements.Invoke();
        return;
    }
    // A tap while signed out only starts the sign-in. The list does not open when that succeeds,
    // so the player has to tap again.
    if (services) services->Authenticate([this](bool ok, const std::string& error) { SignInCallback(ok, error); });
}

void SocialServicesManager::UnlockAchievement(std::string_view name) {
    for (const AchievementElement& a : achievements) {
        if (a.articyKey != name) continue;
        if (!services) return;
        // The callback gets its own copy of the name, because `a` refers into `achievements` and
        // the report may complete after this loop has ended.
        const std::string key = a.articyKey;
        services->ReportProgress(a.googlePlayKey, 100.0, [this, key](bool) {
            engine::Log::Info("Achievement unlocked, articyKey is: {0}", key);
            onChanged.Invoke();
        });
        return;
    }
}

}  // namespace game
