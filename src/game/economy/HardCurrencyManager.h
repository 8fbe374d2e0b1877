// HardCurrencyManager: the gold-kisses price table (amount by hard-currency key) and its lookup.
//
// Every price and reward is named by a key ("ChapterSkipPrice"); the table starts with the built-in
// defaults and remote settings may later overwrite entries of it (never add keys). The balance and
// its operations live here too; this layer holds the table, the lookup and the balance field.
#pragma once

#include "engine/Behaviour.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

class HardCurrencyManager : public engine::Behaviour {
public:
    HardCurrencyManager();

    // The built-in defaults, in their order.
    static const std::vector<std::pair<std::string, int32_t>>& DefaultPriceTable();

    // The table's amount for the key. A key not in the table logs "Couldn't find a corresponding HC
    // for key: {0}" and "HC is then: {0}" and gives 0, which callers treat as free.
    int32_t GetHCFromKey(std::string_view keyString) const;

    // Takes `number` from the balance when the balance covers it (signed comparison) and returns
    // true; otherwise leaves the balance and returns false. Callers treat a price of 0 as free and
    // do not call it. (The economy work completes it: the shop screen on failure, the balance
    // display.)
    bool SpendHC(int32_t number);
    // Adds `number` to the balance (kept within the 32-bit range).
    void AddToHC(int32_t number);

    // Amount by key. Remote settings hold a reference to this map and overwrite its entries.
    std::map<std::string, int32_t, std::less<>> HCPriceTableDic;
    // The balance (scene data gives its start value).
    int32_t currentHardCurrency = 0;
    // Name of the premium choice the story presented most recently.
    std::string premiumChoiceNamePresented;
};

}  // namespace game
