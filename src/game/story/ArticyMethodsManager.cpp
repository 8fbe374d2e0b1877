// ArticyMethodsManager; see ArticyMethodsManager.h. Sections: helpers, saving and currency,
// advertisements, menus and pages, story analytics, further operations, the rating watcher.
#include "game/story/ArticyMethodsManager.h"

#include "dialogue/Database.h"
#include "dialogue/FlowPlayer.h"
#include "engine/Log.h"
#include "game/chapters/EndingsManager.h"
#include "game/services/SocialServicesManager.h"
#include "game/economy/AdsManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/SocialServicesManager.h"
#include "game/services/SoundManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/PanelTweener.h"

#include <algorithm>
#include <cctype>

namespace game {

// ---- helpers ----

namespace {

// Null when no hub exists, so the methods below test it before use and then do nothing or fall
// back to a default.
GameManager* Hub() {
    return GameManager::instance;
}

// One null test on the result covers both a missing hub and a hub without a currency manager.
HardCurrencyManager* Currency() {
    return Hub() ? Hub()->hardCurrencyManager : nullptr;
}

// Without a hub or an analytics manager the event is dropped without a word, so callers need no
// test of their own.
void Send(std::string_view eventName, const AnalyticsParameters& parameters) {
    if (Hub() && Hub()->analyticsManager) Hub()->analyticsManager->LogEventWithGlobalParameters(eventName, parameters);
}

// An optional sign followed by nothing but digits: "250" and "-5" count as numbers, while "", "+",
// "1.5" and "Gift2" do not. The lambda takes an unsigned char because isdigit is undefined for
// negative values, which a plain char can hold in accented text.
bool LooksLikeNumber(const std::string& text) {
    size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (i >= text.size()) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Also false when there is no currency manager. Callers use the answer to decide whether to warn,
// not whether to stop.
bool KnownKey(const std::string& key) {
    HardCurrencyManager* hc = Currency();
    return hc && hc->HCPriceTableDic.find(key) != hc->HCPriceTableDic.end();
}

// Opens a hub screen; false when the scene has none.
bool OpenScreen(PanelTweener* screen) {
    if (!screen) return false;
    screen->SetActive();
    return true;
}

}  // namespace

// The fragment is looked up at the moment of the warning. It stays "none" when the hub, the flow
// player or a current object is missing, so a warning can be logged before the flow has started.
void ArticyMethodsManager::WarnBadInput(std::string_view method, const std::string& problem) const {
    std::string fragment = "none";
    if (Hub() && Hub()->articyFlowPlayer)
        if (dialogue::ArticyObject* at = Hub()->articyFlowPlayer->CurrentObject()) fragment = at->TechnicalName;
    engine::Log::Warning("[Story] {0}: {1} (fragment {2})", method, problem, fragment);
}

// True means the caller must return at once. Callers ask this ahead of KnownKey, so a number
// written as a key gets one warning and not a second one about an unknown key.
bool ArticyMethodsManager::RejectsNumberAsKey(std::string_view method, const std::string& key) const {
    if (!LooksLikeNumber(key)) return false;
    WarnBadInput(method, "expects a hard-currency key, got the number " + key + "; ignored");
    return true;
}

// ---- saving and currency ----

void ArticyMethodsManager::SaveGame() {
    if (IsCalledInForecast || !Hub()) return;
    // The save is asked for before the upload is tried. A scene without a cloud manager still
    // saves locally.
    Hub()->SaveGame();
    if (Hub()->saveInCloudManager) Hub()->saveInCloudManager->TryToUploadSave();
}

// With a key worth 30 and the name "chapter01_end", the first call lists "chapter01_end" and pays
// 30; a second call finds the name in the list and returns before AddToHC. The name identifies the
// gift, so two gifts sharing a key are both paid as long as their names differ. Without a name the
// key takes that part.
void ArticyMethodsManager::AddToHardCurrency(const std::string& keyString, const std::string& name) {
    if (IsCalledInForecast) return;
    HardCurrencyManager* hc = Currency();
    if (!hc || RejectsNumberAsKey("AddToHardCurrency", keyString)) return;
    if (!KnownKey(keyString)) WarnBadInput("AddToHardCurrency", "no amount for key \"" + keyString + "\"; 0 added");
    const int32_t amount = hc->GetHCFromKey(keyString);
    if (amount < 0) {
        // A gift never takes kisses away (a mistyped remote value, say).
        WarnBadInput("AddToHardCurrency",
                     "key \"" + keyString + "\" has the negative amount " + std::to_string(amount) + "; nothing added");
        return;
    }
    // A story gift is given once per save: a replayed chapter does not pay it again.
    const std::string gift = name.empty() ? keyString : name;
    // The list may not exist yet, so it is made on first use. `given` refers to the manager's own
    // list, and the push_back below therefore changes it in place.
    if (!hc->storyGiftsGiven) hc->storyGiftsGiven = std::make_shared<std::vector<std::string>>();
    auto& given = *hc->storyGiftsGiven;
    if (amount > 0 && std::find(given.begin(), given.end(), gift) != given.end()) {
        engine::Log::Info("[Story] AddToHardCurrency: the gift \"{0}\" was given in this save already; not paid again",
                          gift);
        return;
    }
    // A zero amount is not listed, so a gift that is worth nothing now can still be paid once its
    // key has an amount. Listing comes before paying, so whatever AddToHC sets off already finds
    // the gift recorded.
    if (amount > 0) given.push_back(gift);
    // The event reports how far the balance really moved, not the amount asked for: a balance
    // going from 100 to 110 sends 10, whatever `amount` was.
    const int32_t before = hc->currentHardCurrency;
    hc->AddToHC(amount, keyString);
    Send("hc_earned", {{"context_of_offer", std::string("from flow")},
                       {"name", name},
                       {"amount", static_cast<int32_t>(hc->currentHardCurrency - before)}});
}

// ---- advertisements ----

void ArticyMethodsManager::PlayAdFromFlow(const std::string& currencyRewardKey) {
    if (IsCalledInForecast || !Hub()) return;
    if (RejectsNumberAsKey("PlayAdFromFlow", currencyRewardKey)) return;
    if (!KnownKey(currencyRewardKey))
        WarnBadInput("PlayAdFromFlow", "no amount for reward key \"" + currencyRewardKey + "\"");
    if (Hub()->adsManager) Hub()->adsManager->ShowRewardedAd(currencyRewardKey);
}

void ArticyMethodsManager::AdPresented(const std::string& currencyRewardKey) {
    if (IsCalledInForecast || !Hub()) return;
    if (RejectsNumberAsKey("AdPresented", currencyRewardKey)) return;
    if (!KnownKey(currencyRewardKey))
        WarnBadInput("AdPresented", "no amount for reward key \"" + currencyRewardKey + "\"");
    // Without a currency manager the reward is reported as 0 and the event still goes out.
    const int32_t amount = Currency() ? Currency()->GetHCFromKey(currencyRewardKey) : 0;
    // The ads manager and the event carry the same text. Change both together, or the two will
    // name the offer differently.
    if (Hub()->adsManager) Hub()->adsManager->contextOfOffer = "zodirid ad";
    Send("ad_presented", {{"context_of_offer", std::string("zodirid ad")}, {"hc_reward", amount}});
}

void ArticyMethodsManager::CheckIfRVAvailable() {
    // Runs in a forecast too: the story branches on the answer.
    engine::Log::Info("CheckIfRVAvailable called");
    if (!Hub() || !Hub()->Database()) return;
    auto& variables = Hub()->Database()->GetGlobalVariables();
    // Looked up before it is written, so a story that lacks the variable gets a warning and no
    // write.
    if (!variables.Store().Find("player.rvadavailable")) {
        WarnBadInput("CheckIfRVAvailable", "the story has no variable player.rvadavailable");
        return;
    }
    // A missing ads manager counts as no video ready. The variable is written in that case too, so
    // a true from an earlier check does not linger.
    const bool available = Hub()->adsManager && Hub()->adsManager->IsRVLoaded();
    variables.SetByFullName("player.rvadavailable", dialogue::Value(available));
}

// ---- menus and pages ----

void ArticyMethodsManager::OpenMenuFromFlow(const std::string& menu) {
    if (IsCalledInForecast || !Hub()) return;
    // The names are compared exactly, capitals included: "Store" ends up in the unknown-menu
    // warning.
    if (menu == "store") {
        if (!OpenScreen(Hub()->shopScreen)) WarnBadInput("OpenMenuFromFlow", "the scene has no shop screen");
    } else if (menu == "cloudSave") {
        if (!OpenScreen(Hub()->cloudSaveScreen)) WarnBadInput("OpenMenuFromFlow", "the scene has no cloud-save screen");
    } else {
        WarnBadInput("OpenMenuFromFlow", "unknown menu \"" + menu + "\"; nothing opened");
    }
}

void ArticyMethodsManager::OpenRating() {
    // Nothing here marks the game as rated. In this class that happens only when the story sets
    // the variable WatchRating listens to.
    if (!IsCalledInForecast && Hub()) Hub()->RateGame();
}

void ArticyMethodsManager::OpenStorePage(const std::string& game) {
    if (!IsCalledInForecast && Hub()) Hub()->OpenStorePage(game);
}

void ArticyMethodsManager::OpenQuenvoInstagramPage() {
    if (!IsCalledInForecast && Hub()) Hub()->OpenInstagramPage();
}

void ArticyMethodsManager::UnlockAchievement(const std::string& achievName) {
    if (IsCalledInForecast || !Hub()) return;
    if (Hub()->socialServicesManager) Hub()->socialServicesManager->UnlockAchievement(achievName);
}

// While lastConversant is a grouped thread, the conversation manager keeps putting other
// characters' lines into it. Clearing it here lets the next character to speak take over with
// their own thread.
void ArticyMethodsManager::GroupedConversationFinished() {
    if (IsCalledInForecast) return;
    if (Hub() && Hub()->conversationManager) Hub()->conversationManager->lastConversant = nullptr;
}

// ---- story analytics ----

void ArticyMethodsManager::AnalyticsChoiceMade(const std::string& choiceName, const std::string& responseChosen) {
    if (IsCalledInForecast) return;
    Send("choice_made", {{"choice_name", choiceName}, {"response_chosen", responseChosen}});
}

void ArticyMethodsManager::AnalyticsStepReached(const std::string& stepName) {
    if (IsCalledInForecast) return;
    Send("step_reached", {{"step_name", stepName}});
}

void ArticyMethodsManager::AnalyticsStoryReached(const std::string& storyName) {
    if (IsCalledInForecast) return;
    Send("story_reached", {{"story_name", storyName}});
}

void ArticyMethodsManager::AnalyticsNameChosen() {
    if (IsCalledInForecast) return;
    // Stays empty when the hub, the conversation manager or the player info is missing; the event
    // is sent even so.
    std::string playerName;
    if (Hub() && Hub()->conversationManager && Hub()->conversationManager->playerInfo)
        playerName = Hub()->conversationManager->playerInfo->playerName;
    Send("name_chosen", {{"user_name", playerName}});
}

void ArticyMethodsManager::AnalyticsPremiumChoicePresented(const std::string& choiceName,
                                                           const std::string& currencyRewardKey) {
    // The name is kept while looking ahead too: the premium response shown next reports it when paid.
    if (HardCurrencyManager* hc = Currency()) hc->premiumChoiceNamePresented = choiceName;
    if (IsCalledInForecast) return;
    if (RejectsNumberAsKey("AnalyticsPremiumChoicePresented", currencyRewardKey)) return;
    if (!KnownKey(currencyRewardKey))
        WarnBadInput("AnalyticsPremiumChoicePresented", "no amount for price key \"" + currencyRewardKey + "\"");
    // Falls back to 0 without a currency manager, so the event then carries a price of 0.
    const int32_t price = Currency() ? Currency()->GetHCFromKey(currencyRewardKey) : 0;
    Send("premium_choice_presented", {{"choice_name", choiceName}, {"choice_price", price}});
}

// ---- further operations ----

void ArticyMethodsManager::OpenQuenvoFacebookPage() {
    if (!IsCalledInForecast && Hub()) Hub()->OpenFacebookPage();
}

void ArticyMethodsManager::PlaySound(const std::string& name) {
    if (IsCalledInForecast || !Hub() || !Hub()->soundManager) return;
    // Any other name is passed over without a warning.
    if (name == "reward1") Hub()->soundManager->reward1AS.Play();
}

void ArticyMethodsManager::SetProfilePicture(const std::string& character, const std::string& pictureName) {
    if (IsCalledInForecast) return;
    // Conversants are searched before the player, so one whose object name equals the player tag
    // would receive the picture. Both paths need the conversation manager; without it only the
    // warning is left.
    ConversationManagerArticy* conversations = Hub() ? Hub()->conversationManager : nullptr;
    if (conversations)
        for (NpcInfo* npc : conversations->npcsInfoArray)
            if (npc && npc->GetNode()->Name() == character) {
                npc->profilePictures.SetCurrentIndex(pictureName);
                return;
            }
    if (Hub() && character == Hub()->playerTag && conversations && conversations->playerInfo) {
        conversations->playerInfo->profilePictures.SetCurrentIndex(pictureName);
        return;
    }
    engine::Log::Warning("Couldn't find a character named {0} to SetProfilePicture.", character);
}

void ArticyMethodsManager::ReachEnding(const std::string& endingKey) {
    if (IsCalledInForecast || !Hub()) return;
    if (RejectsNumberAsKey("ReachEnding", endingKey)) return;
    if (Hub()->endingsManager)
        Hub()->endingsManager->ReachEnding(endingKey);
    else
        WarnBadInput("ReachEnding", "the scene has no endings");
}

// ---- the rating watcher ----

void ArticyMethodsManager::Awake() {
    // The hub must already have its database at this point. Otherwise WatchRating returns quietly
    // and nothing is watched until it is called again.
    WatchRating();
}

void ArticyMethodsManager::WatchRating() {
    if (!Hub() || !Hub()->Database()) return;
    auto& store = Hub()->Database()->GetGlobalVariables().Store();
    if (!store.Find("player.rating")) return;
    // The variable store can outlive this manager, so the listener holds a handle and not `this`;
    // Get gives null once the manager is gone. The listener belongs to this one store, which is
    // why another database needs another call. A repeated call on the same store would only set
    // the same flag twice.
    engine::Handle<ArticyMethodsManager> self(this);
    store.AddListener("player.rating", [self](const std::string& fullName, const dialogue::Value& value) {
        if (ArticyMethodsManager* m = self.Get()) m->OnStoryVariableChanged(fullName, value);
    });
}

void ArticyMethodsManager::OnStoryVariableChanged(const std::string& fullName, const dialogue::Value& value) {
    // The method is public, so a caller other than the listener could pass a different variable;
    // its value must not count as a rating.
    if (fullName != "player.rating") return;
    if (value.AsBool() && Hub()) Hub()->hasAlreadyRated = true;
}

}  // namespace game
