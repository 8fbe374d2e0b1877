// ArticyMethodsManager: the script methods story instructions call to reach the game: saving,
// gold-kiss gifts, rewarded videos offered by the Zodirid, menus and outside pages, achievements,
// the end of a grouped conversation, whether a video is ready, and the story's analytics.
//
//     do AnalyticsStepReached("020_ChooseName"); AddToHardCurrency("Chapter01EndGift", "chapter01_end")
//
// Forecast rule: the flow player also runs instructions while it looks ahead (IsCalledInForecast
// set); every method with an effect returns at once then, so looking ahead never saves, pays,
// shows, opens or sends anything. Two exceptions: CheckIfRVAvailable always runs (the story branches
// on its answer), and AnalyticsPremiumChoicePresented stores the choice's name before it checks.
//
// Bad story input (an unknown key, a negative amount, a number where a key belongs, an unknown menu)
// logs a warning naming the method and the fragment the flow is at, changes nothing and lets the
// flow go on. The manager also watches "player.rating": the first true sets the hub's
// hasAlreadyRated for good. Main thread only, in the middle of a flow step.
#pragma once

#include "dialogue/ScriptMethods.h"
#include "dialogue/Value.h"
#include "engine/Behaviour.h"

#include <string>
#include <string_view>

namespace game {

class ArticyMethodsManager : public engine::Behaviour, public dialogue::IScriptMethodProvider {
public:
    // ---- the script methods ----
    void AnalyticsChoiceMade(const std::string& choiceName, const std::string& responseChosen) override;
    void AnalyticsStepReached(const std::string& stepName) override;
    void GroupedConversationFinished() override;
    void SaveGame() override;
    void OpenRating() override;
    void PlayAdFromFlow(const std::string& currencyRewardKey) override;
    void AddToHardCurrency(const std::string& keyString, const std::string& name) override;
    void CheckIfRVAvailable() override;
    void AdPresented(const std::string& currencyRewardKey) override;
    void AnalyticsNameChosen() override;
    void UnlockAchievement(const std::string& achievName) override;
    // "store": the shop screen; "cloudSave": the cloud-save screen; anything else: a warning.
    void OpenMenuFromFlow(const std::string& menu) override;
    void OpenQuenvoInstagramPage() override;
    void AnalyticsPremiumChoicePresented(const std::string& choiceName, const std::string& currencyRewardKey) override;
    void AnalyticsStoryReached(const std::string& storyName) override;
    void OpenStorePage(const std::string& game) override;
    // The conversant whose object name is `character` (or the player, for the hub's playerTag) shows
    // the portrait named `pictureName`; otherwise "Couldn't find a character named {0} to
    // SetProfilePicture.". Nothing while looking ahead.
    void SetProfilePicture(const std::string& character, const std::string& pictureName) override;
    // The ending `endingKey` is found (EndingsManager); nothing while looking ahead.
    void ReachEnding(const std::string& endingKey) override;

    // ---- further operations (no caller in the game; scene events may bind them) ----
    void OpenQuenvoFacebookPage();
    // Plays the reward sound when `name` is "reward1".
    void PlaySound(const std::string& name);
    // The rating watcher's listener (registered on "player.rating" when the manager wakes).
    void OnStoryVariableChanged(const std::string& fullName, const dialogue::Value& value);
    // Registers that listener on the variables of the story the hub runs now (again after the story
    // was reloaded).
    void WatchRating();

protected:
    void Awake() override;

private:
    // Logs "[Story] {method}: {problem} (fragment {tech name})".
    void WarnBadInput(std::string_view method, const std::string& problem) const;
    // A number written where a key belongs (the story passed the wrong type): warns and is true.
    bool RejectsNumberAsKey(std::string_view method, const std::string& key) const;
};

}  // namespace game
