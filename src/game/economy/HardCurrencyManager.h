// HardCurrencyManager: the gold kisses. It holds the balance (a signed 32-bit integer that never goes
// negative), the price table (amount by hard-currency key) and the balance display.
//
//     int32_t price = hc->GetHCFromKey("ChapterSkipPrice");   // 0: free, don't charge
//     if (price != 0 && !hc->SpendHC(price, "ChapterSkipPrice")) return;   // short: the shop opened
//     hc->AddToHC(hc->GetHCFromKey("Chapter01EndGift"), "Chapter01EndGift");   // celebrated on screen
//
// Every price and reward is named by a key; the table starts with the built-in defaults and remote
// settings may later overwrite entries of it (never add keys). The balance changes only through
// AddToHC and SpendHC (and SetHC when a save is loaded); none of them saves. A gain is handed to the
// reward feedback, which rolls the counters from the old balance to the new one; a loss or an
// outright set is written at once. An addition that would pass the 32-bit limit stops at the limit
// (with a warning and an error report) instead of wrapping. Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
class Node;
class TextLabel;
}  // namespace engine

namespace game {

// The text a balance counter shows: the plain decimal number, then the currency's inline sprite.
std::string HCDisplayText(int32_t value);

// The balance display: every counter that shows the balance (the left menu's, the list header's),
// written together.
class HCText {
public:
    void Add(engine::TextLabel* label);
    // Writes the value into every counter.
    void SetValue(int32_t value);
    // The value last written, and how many times the counters were written.
    int32_t Value() const { return value; }
    int Writes() const { return writes; }
    // The counters' nodes that still exist (the reward feedback punches their scale).
    std::vector<engine::Node*> Nodes() const;

private:
    std::vector<engine::Handle<engine::TextLabel>> labels;
    int32_t value = 0;
    int writes = 0;
};

class HardCurrencyManager : public engine::Behaviour {
public:
    HardCurrencyManager();

    // The built-in defaults, in their order.
    static const std::vector<std::pair<std::string, int32_t>>& DefaultPriceTable();

    // The table's amount for the key. A key not in the table logs "Couldn't find a corresponding HC
    // for key: {0}" and "HC is then: {0}" and gives 0, which callers treat as free.
    int32_t GetHCFromKey(std::string_view keyString) const;

    // Adds a signed amount. A result below 0 is refused whole ("Can't go negative with HC!"). A gain
    // shows the old balance and starts the reward feedback; a loss writes the new balance at once
    // (and stops the feedback's counting); 0 changes nothing. `reason` (a key) only labels the change
    // for the balance listeners.
    void AddToHC(int32_t amount, std::string_view reason = {});
    // Spends `number` when the balance covers it (signed comparison) and returns true; otherwise
    // opens the shop screen and returns false, the balance unchanged. Callers treat a price of 0 as
    // free and do not call it; a negative price is refused with a warning (it would be a gain).
    bool SpendHC(int32_t number, std::string_view reason = {});
    // The gold kisses the last price SpendHC refused lacked, while the shop it opened shows (the
    // shop says so); 0 when the shop was opened otherwise (the shop sets it back when it closes).
    int32_t shortfall = 0;
    // The story gifts already paid in this save, by name (shared with the save record): a replayed
    // chapter's gift is not paid again.
    std::shared_ptr<std::vector<std::string>> storyGiftsGiven = std::make_shared<std::vector<std::string>>();
    // Sets the balance outright (load, start): the feedback stops counting, the counters show it.
    // A negative number (a damaged save) becomes 0 with a warning.
    void SetHC(int32_t number);
    // Writes the balance into the counters.
    void UpdateHCText();
    // Writes the balance into the counters unless the reward feedback is counting.
    void UpdateHCTextIfNoHCFeedback();
    // Writes `value` into the counters, leaving the balance alone.
    void SetHCTexts(int32_t value);

    // Amount by key. Remote settings hold a reference to this map and overwrite its entries.
    std::map<std::string, int32_t, std::less<>> HCPriceTableDic;
    // The balance (scene data gives its start value).
    int32_t currentHardCurrency = 0;
    // The balance counters.
    HCText textHC;
    // Name of the premium choice the story presented most recently.
    std::string premiumChoiceNamePresented;

    // Told after every change of the balance: the new balance, the signed change actually made and
    // the reason the caller gave ("set" for SetHC). QA transcripts and tests listen here.
    using BalanceListener = std::function<void(int32_t newBalance, int64_t change, std::string_view reason)>;
    std::vector<BalanceListener> balanceListeners;

protected:
    void Start() override;

private:
    void Changed(int64_t change, std::string_view reason);
};

}  // namespace game
