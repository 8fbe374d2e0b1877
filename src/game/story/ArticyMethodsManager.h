// ArticyMethodsManager: the script methods story instructions call.
//
// Interim form: ending a grouped conversation and saving work; the other methods log what they were
// asked (outside a forecast) and have no effect yet: currency, ads, menus, pages, achievements and
// analytics come with their managers.
#pragma once

#include "dialogue/ScriptMethods.h"
#include "engine/Behaviour.h"

namespace game {

class ArticyMethodsManager : public engine::Behaviour, public dialogue::IScriptMethodProvider {
public:
    void AnalyticsChoiceMade(const std::string& choiceName, const std::string& responseChosen) override;
    void AnalyticsStepReached(const std::string& stepName) override;
    void GroupedConversationFinished() override;
    void SaveGame() override;
    void OpenRating() override;
    void PlayAdFromFlow(const std::string& currencyRewardKey) override;
    void AddToHardCurrency(const std::string& currencyKey, const std::string& name) override;
    void CheckIfRVAvailable() override;
    void AdPresented(const std::string& currencyRewardKey) override;
    void AnalyticsNameChosen() override;
    void UnlockAchievement(const std::string& achievementName) override;
    void OpenMenuFromFlow(const std::string& menu) override;
    void OpenQuenvoInstagramPage() override;
    void AnalyticsPremiumChoicePresented(const std::string& choiceName, const std::string& priceKey) override;
    void AnalyticsStoryReached(const std::string& storyName) override;
    void OpenStorePage(const std::string& storePageKey) override;
};

}  // namespace game
