// HardCurrencyManager; see HardCurrencyManager.h.
#include "game/economy/HardCurrencyManager.h"

#include "game/economy/PriceTable.h"

#include "engine/Log.h"
#include "engine/ui/TextLabel.h"
#include "game/economy/HCRewardFeedback.h"
#include "game/services/AnalyticsManager.h"
#include "game/shell/GameManager.h"
#include "game/ui/PanelTweener.h"

#include <cstdint>
#include <limits>

namespace game {

// Shared by the registered counters and the feedback's own label, which keeps their format
// identical.
std::string HCDisplayText(int32_t value) {
    return std::to_string(value) + " <sprite name=gold_kisses>";
}

// ---- the counters ----

void HCText::Add(engine::TextLabel* label) {
    if (!label) return;
    labels.emplace_back(label);
    // A late counter shows the value last written, which during a roll is an intermediate step and
    // not the balance, so it matches the others.
    label->SetText(HCDisplayText(value));
}

void HCText::SetValue(int32_t v) {
    value = v;
    ++writes;
    const std::string text = HCDisplayText(v);
    // Labels are held by handle; one that has been destroyed is skipped, though its entry stays in
    // the list.
    for (auto& label : labels)
        if (engine::TextLabel* l = label.Get()) l->SetText(text);
}

std::vector<engine::Node*> HCText::Nodes() const {
    std::vector<engine::Node*> nodes;
    for (const auto& label : labels)
        if (engine::TextLabel* l = label.Get()) nodes.push_back(l->GetNode());
    return nodes;
}

// ---- the manager ----

const std::vector<std::pair<std::string, int32_t>>& HardCurrencyManager::DefaultPriceTable() {
    static const std::vector<std::pair<std::string, int32_t>> table = [] {
        std::vector<std::pair<std::string, int32_t>> out;
        for (const auto& [key, amount] : kDefaultPriceTable) out.emplace_back(key, amount);
        return out;
    }();
    return table;
}

HardCurrencyManager::HardCurrencyManager() {
    // If a key were listed twice, emplace would keep the first amount.
    for (const auto& [key, amount] : DefaultPriceTable()) HCPriceTableDic.emplace(key, amount);
}

void HardCurrencyManager::Start() {
    // Passing the balance through SetHC clamps it and fills the counters. An unchanged value gives
    // a change of 0 and tells no listener; a start value of -5 becomes 0 and reports +5.
    SetHC(currentHardCurrency);
}

int32_t HardCurrencyManager::GetHCFromKey(std::string_view keyString) const {
    if (auto it = HCPriceTableDic.find(keyString); it != HCPriceTableDic.end()) return it->second;
    engine::Log::Warning("Couldn't find a corresponding HC for key: {0}", keyString);
    engine::Log::Warning("HC is then: {0}", 0);
    return 0;
}

namespace {
HCRewardFeedback* Feedback() {
    GameManager* hub = GameManager::instance;
    return hub ? hub->hcRewardFeedback : nullptr;
}
}  // namespace

void HardCurrencyManager::AddToHC(int32_t amount, std::string_view reason) {
    // Widened: the sum of two 32-bit values must be judged before it could wrap.
    int64_t next = static_cast<int64_t>(currentHardCurrency) + amount;
    // Refused before anything is written: with a balance of 30, adding -50 gives -20 and leaves
    // balance, counters and feedback as they were.
    if (next < 0) {
        engine::Log::Warning("Can't go negative with HC!");
        return;
    }
    if (next > std::numeric_limits<int32_t>::max()) {
        engine::Log::Warning("HC balance would pass {0}: it stays at {0} ({1} not added)",
                             std::numeric_limits<int32_t>::max(), next - std::numeric_limits<int32_t>::max());
        if (GameManager* hub = GameManager::instance; hub && hub->analyticsManager)
            hub->analyticsManager->SendErrorEvent("hc_overflow",
                                                  "balance " + std::to_string(currentHardCurrency) + " + " +
                                                      std::to_string(amount) + " passes the 32-bit limit");
        // At 2147483600, a gain of 100 stops at 2147483647: 47 is added and the warning reports 53
        // as not added.
        next = std::numeric_limits<int32_t>::max();
    }
    const int32_t before = currentHardCurrency;
    // The balance is final from here on; the feedback only animates the display towards it.
    currentHardCurrency = static_cast<int32_t>(next);
    const int32_t added = currentHardCurrency - before;  // what was actually added (less when capped)
    // Branches on the amount asked for, not on `added`: a gain at the limit still plays the
    // feedback, with +0, but reaches no listener.
    if (amount > 0) {
        textHC.SetValue(before);
        if (HCRewardFeedback* feedback = Feedback())
            feedback->LaunchHCFeedback(std::to_string(added), currentHardCurrency - added, currentHardCurrency);
        else
            textHC.SetValue(currentHardCurrency);  // nothing animates it: show it now
    } else if (amount < 0) {
        // Cleared before the write, or the next icon to arrive would replace the new balance with
        // a step of the old roll.
        if (HCRewardFeedback* feedback = Feedback()) feedback->canChangeHCText = false;
        textHC.SetValue(currentHardCurrency);
    }
    if (added != 0) Changed(added, reason);
}

bool HardCurrencyManager::SpendHC(int32_t number, std::string_view reason) {
    if (number < 0) {
        engine::Log::Warning("Can't spend a negative HC price: {0}", number);
        return false;
    }
    // `number` is known to be non-negative here, so negating it can't overflow, and the comparison
    // ensures AddToHC won't refuse the result.
    if (currentHardCurrency >= number) {
        AddToHC(-number, reason);
        return true;
    }
    // Set before the shop opens so the shop can show it: a price of 450 against a balance of 300
    // leaves 150.
    shortfall = number - currentHardCurrency;
    if (GameManager* hub = GameManager::instance; hub && hub->shopScreen) hub->shopScreen->SetActive();
    return false;
}

void HardCurrencyManager::SetHC(int32_t number) {
    if (number < 0) {
        engine::Log::Warning("HC balance {0} can't be negative: set to 0", number);
        number = 0;
    }
    // Widened because the old balance may be a negative start value, and the difference could then
    // pass 32 bits.
    const int64_t change = static_cast<int64_t>(number) - currentHardCurrency;
    currentHardCurrency = number;
    if (HCRewardFeedback* feedback = Feedback()) feedback->canChangeHCText = false;
    textHC.SetValue(currentHardCurrency);
    if (change != 0) Changed(change, "set");
}

void HardCurrencyManager::UpdateHCText() {
    textHC.SetValue(currentHardCurrency);
}

void HardCurrencyManager::UpdateHCTextIfNoHCFeedback() {
    HCRewardFeedback* feedback = Feedback();
    // The flag decides, not the animation: after a spend in mid-feedback the icons still fly, yet
    // this writes the balance.
    if (!feedback || !feedback->canChangeHCText) textHC.SetValue(currentHardCurrency);
}

void HardCurrencyManager::SetHCTexts(int32_t value) {
    textHC.SetValue(value);
}

// Callers run this last, so a listener that reads the manager finds the new balance already
// stored.
void HardCurrencyManager::Changed(int64_t change, std::string_view reason) {
    // A listener may add one of its own; walk by index over the ones there now.
    const size_t count = balanceListeners.size();
    for (size_t i = 0; i < count; ++i)
        if (balanceListeners[i]) balanceListeners[i](currentHardCurrency, change, reason);
}

}  // namespace game
