#include "game/story/ArticyMethodsManager.h"

#include "engine/Log.h"
#include "game/economy/AdsManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"

namespace game {

namespace {
GameManager* Hub() {
    return GameManager::instance;
}
}  // namespace

void ArticyMethodsManager::AnalyticsChoiceMade(const std::string& choiceName, const std::string& responseChosen) {
    if (!IsCalledInForecast) engine::Log::Info("[Story] choice made: {0} / {1}", choiceName, responseChosen);
}

void ArticyMethodsManager::AnalyticsStepReached(const std::string& stepName) {
    if (!IsCalledInForecast) engine::Log::Info("[Story] step reached: {0}", stepName);
}

void ArticyMethodsManager::GroupedConversationFinished() {
    if (IsCalledInForecast) return;
    if (Hub() && Hub()->conversationManager) Hub()->conversationManager->lastConversant = nullptr;
}

void ArticyMethodsManager::SaveGame() {
    if (IsCalledInForecast || !Hub()) return;
    Hub()->SaveGame();
    if (Hub()->saveInCloudManager) Hub()->saveInCloudManager->TryToUploadSave();
}

void ArticyMethodsManager::OpenRating() {
    if (!IsCalledInForecast && Hub()) Hub()->RateGame();
}

void ArticyMethodsManager::PlayAdFromFlow(const std::string& currencyRewardKey) {
    if (!IsCalledInForecast) engine::Log::Info("[Story] rewarded ad asked for: {0}", currencyRewardKey);
}

void ArticyMethodsManager::AddToHardCurrency(const std::string& currencyKey, const std::string& name) {
    if (IsCalledInForecast) return;
    int amount = Hub() && Hub()->hardCurrencyManager ? Hub()->hardCurrencyManager->GetHCFromKey(currencyKey) : 0;
    engine::Log::Info("[Story] currency gift {0} ({1}): {2}", currencyKey, name, amount);
}

void ArticyMethodsManager::CheckIfRVAvailable() {
    if (!Hub() || !Hub()->Database()) return;
    auto& variables = Hub()->Database()->GetGlobalVariables();
    if (variables.Store().Find("player.rvadavailable"))
        variables.SetByFullName("player.rvadavailable",
                                dialogue::Value(Hub()->adsManager && Hub()->adsManager->IsRewardedVideoAvailable()));
}

void ArticyMethodsManager::AdPresented(const std::string& currencyRewardKey) {
    if (!IsCalledInForecast) engine::Log::Info("[Story] ad presented: {0}", currencyRewardKey);
}

void ArticyMethodsManager::AnalyticsNameChosen() {
    if (!IsCalledInForecast) engine::Log::Info("[Story] name chosen");
}

void ArticyMethodsManager::UnlockAchievement(const std::string& achievementName) {
    if (!IsCalledInForecast) engine::Log::Info("[Story] achievement: {0}", achievementName);
}

void ArticyMethodsManager::OpenMenuFromFlow(const std::string& menu) {
    if (!IsCalledInForecast) engine::Log::Info("[Story] menu asked for: {0}", menu);
}

void ArticyMethodsManager::OpenQuenvoInstagramPage() {
    if (!IsCalledInForecast && Hub()) Hub()->OpenInstagramPage();
}

void ArticyMethodsManager::AnalyticsPremiumChoicePresented(const std::string& choiceName, const std::string&) {
    if (Hub() && Hub()->hardCurrencyManager) Hub()->hardCurrencyManager->premiumChoiceNamePresented = choiceName;
}

void ArticyMethodsManager::AnalyticsStoryReached(const std::string& storyName) {
    if (!IsCalledInForecast) engine::Log::Info("[Story] story reached: {0}", storyName);
}

void ArticyMethodsManager::OpenStorePage(const std::string& storePageKey) {
    if (!IsCalledInForecast && Hub()) Hub()->OpenStorePage(storePageKey);
}

}  // namespace game
