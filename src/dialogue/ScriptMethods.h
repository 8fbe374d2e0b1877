// The script-method interface: what story instructions may call in the game.
//
// The game implements IScriptMethodProvider (its script-method manager) and hands it to the flow
// player. Before every condition or instruction the script tables set `IsCalledInForecast` to
// whether the variables are in their forecast (shadow) state, so a method with an effect on the
// game can return at once while the flow player is only looking ahead.
//
// Every parameter is a string (the story passes string or integer literals; integers arrive in
// their decimal form). The script language knows exactly these eighteen names and their arity.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace dialogue {

// The runtime's base provider: its only member is the forecast flag.
class IBaseScriptMethodProvider {
public:
    virtual ~IBaseScriptMethodProvider() = default;
    bool IsCalledInForecast = false;
};

class IScriptMethodProvider : public IBaseScriptMethodProvider {
public:
    virtual void AnalyticsChoiceMade(const std::string& choiceName, const std::string& responseChosen) = 0;
    virtual void AnalyticsStepReached(const std::string& stepName) = 0;
    virtual void GroupedConversationFinished() = 0;
    virtual void SaveGame() = 0;
    virtual void OpenRating() = 0;
    virtual void PlayAdFromFlow(const std::string& currencyRewardKey) = 0;
    virtual void AddToHardCurrency(const std::string& currencyKey, const std::string& name) = 0;
    virtual void CheckIfRVAvailable() = 0;
    virtual void AdPresented(const std::string& currencyRewardKey) = 0;
    virtual void AnalyticsNameChosen() = 0;
    virtual void UnlockAchievement(const std::string& achievementName) = 0;
    virtual void OpenMenuFromFlow(const std::string& menu) = 0;
    virtual void OpenQuenvoInstagramPage() = 0;
    virtual void AnalyticsPremiumChoicePresented(const std::string& choiceName, const std::string& priceKey) = 0;
    virtual void AnalyticsStoryReached(const std::string& storyName) = 0;
    virtual void OpenStorePage(const std::string& storePageKey) = 0;
    // The conversant `character` (an object name of the scene) shows its portrait named `pictureName`.
    virtual void SetProfilePicture(const std::string& character, const std::string& pictureName) = 0;
    // The story has reached the ending `endingKey` (a key of the scene configuration's endings).
    virtual void ReachEnding(const std::string& endingKey) = 0;
};

// The method table the script compiler checks calls against.
struct ScriptMethodInfo {
    std::string_view name;
    int arity;
};
extern const std::array<ScriptMethodInfo, 18> kScriptMethods;
const ScriptMethodInfo* FindScriptMethod(std::string_view name);

}  // namespace dialogue
