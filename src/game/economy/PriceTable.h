// The built-in hard-currency price table: the amount of each price and reward key before remote
// settings override any of them. Header-only, so the story tools check and show the same amounts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace game {

inline constexpr std::array<std::pair<std::string_view, std::int32_t>, 14> kDefaultPriceTable = {{
    {"PremiumChoice01Gift", 100}, {"PremiumChap08Price", 100}, {"PremiumChap30Price", 100},
    {"LeftMenuRVAdReward", 25},   {"EndChapterReward", 50},    {"LeftMenuRVAdSpecialOfferReward", 50},
    {"Chapter01EndGift", 450},    {"Chapter34EndGift", 450},   {"ChapterSkipPrice", 450},
    {"PremiumChap12Price", 300},  {"PremiumChap19Price", 600}, {"PremiumChap26Price", 900},
    {"PremiumChap32Price", 900},  {"InstagramReward", 100},
}};

// The built-in amount of a key; 0 (free) for a key the table does not have.
constexpr std::int32_t DefaultPrice(std::string_view key) {
    for (const auto& [k, amount] : kDefaultPriceTable)
        if (k == key) return amount;
    return 0;
}

constexpr bool HasDefaultPrice(std::string_view key) {
    for (const auto& entry : kDefaultPriceTable)
        if (entry.first == key) return true;
    return false;
}

}  // namespace game
