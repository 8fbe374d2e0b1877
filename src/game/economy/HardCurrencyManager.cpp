#include "game/economy/HardCurrencyManager.h"

#include "engine/Log.h"

#include <algorithm>
#include <cstdint>

namespace game {

const std::vector<std::pair<std::string, int32_t>>& HardCurrencyManager::DefaultPriceTable() {
    static const std::vector<std::pair<std::string, int32_t>> table = {
        {"PremiumChoice01Gift", 100}, {"PremiumChap08Price", 100}, {"PremiumChap30Price", 100},
        {"LeftMenuRVAdReward", 25},   {"EndChapterReward", 50},    {"LeftMenuRVAdSpecialOfferReward", 50},
        {"Chapter01EndGift", 450},    {"Chapter34EndGift", 450},   {"ChapterSkipPrice", 450},
        {"PremiumChap12Price", 300},  {"PremiumChap19Price", 600}, {"PremiumChap26Price", 900},
        {"PremiumChap32Price", 900},  {"InstagramReward", 100},
    };
    return table;
}

HardCurrencyManager::HardCurrencyManager() {
    for (const auto& [key, amount] : DefaultPriceTable()) HCPriceTableDic.emplace(key, amount);
}

int32_t HardCurrencyManager::GetHCFromKey(std::string_view keyString) const {
    if (auto it = HCPriceTableDic.find(keyString); it != HCPriceTableDic.end()) return it->second;
    engine::Log::Warning("Couldn't find a corresponding HC for key: {0}", keyString);
    engine::Log::Warning("HC is then: {0}", 0);
    return 0;
}

bool HardCurrencyManager::SpendHC(int32_t number) {
    if (currentHardCurrency < number) return false;
    // widened: a balance near the 32-bit limits must not wrap
    const int64_t next = static_cast<int64_t>(currentHardCurrency) - number;
    currentHardCurrency = static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
    return true;
}

void HardCurrencyManager::AddToHC(int32_t number) {
    const int64_t next = static_cast<int64_t>(currentHardCurrency) + number;
    currentHardCurrency = static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
}

}  // namespace game
