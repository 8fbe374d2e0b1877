// SocialServicesManager: game-services sign-in and achievements. The story, the chapters and the
// gallery unlock achievements by their story name ("journal03times", "photos08", ...); the table
// maps each to the console id the service knows. The settings screen shows the sign-in status and
// the achievements (ShowAchievements opens that list).
//
//     hub.socialServicesManager->UnlockAchievement("photos08");
//
// The service comes from the scene (SetGameServices). Main thread only.
#pragma once

#include "dialogue/Localization.h"
#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "platform/gameservices/GameServices.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct AchievementElement {
    std::string articyKey;     // the story's name
    std::string googlePlayKey; // the id on this platform's game-services console
    std::string appStoreKey;   // the other store's id (not read here)
};

class SocialServicesManager : public engine::Behaviour {
public:
    SocialServicesManager();
    ~SocialServicesManager() override;

    dialogue::LocalizedLabel signInButtonText;
    dialogue::LocalizedLabel authStatus;
    std::string spriteGPG = "icons/reply";
    std::string spriteGC;
    std::string imageGPGOrGC;  // the logo shown (spriteGPG on this platform)
    std::vector<AchievementElement> achievements;

    void SetGameServices(std::unique_ptr<platform::IGameServices> services);
    platform::IGameServices* GameServices() { return services.get(); }

    // Called once by the hub when the services start after consent.
    virtual void InitGameServices();
    // Bound to settings buttons.
    void SignInOutUserButton();
    void ShowAchievements();
    // Reports progress 100 for the element whose story name is `name` (the first match; none: nothing).
    virtual void UnlockAchievement(std::string_view name);
    void UpdateAuthStatusText();
    void SignInCallback(bool success, const std::string& error);

    // The settings screen opens its achievement list on this.
    engine::Event<> onShowAchievements;
    // After an achievement report completed or the sign-in state changed (the list refreshes).
    engine::Event<> onChanged;

private:
    std::unique_ptr<platform::IGameServices> services;
};

}  // namespace game
