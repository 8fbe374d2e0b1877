// The hard-currency price table and its lookup.
#include "game/economy/HardCurrencyManager.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

namespace game {
namespace {

// Looks up eight of the keys by value. The size check covers the rest, so adding or dropping a
// built-in key means updating the count here.
TEST(HardCurrencyTable, StartsWithTheDefaultAmounts) {
    HardCurrencyManager hc;
    const std::pair<const char*, int> cases[] = {
        {"PremiumChoice01Gift", 100}, {"LeftMenuRVAdReward", 25},  {"LeftMenuRVAdSpecialOfferReward", 50},
        {"ChapterSkipPrice", 450},    {"PremiumChap12Price", 300}, {"PremiumChap19Price", 600},
        {"PremiumChap32Price", 900},  {"InstagramReward", 100},
    };
    for (const auto& [key, amount] : cases) EXPECT_EQ(hc.GetHCFromKey(key), amount) << "key " << key;
    EXPECT_EQ(hc.HCPriceTableDic.size(), 14u) << "fourteen built-in keys";
}

TEST(HardCurrencyTable, UnknownKeyIsFreeWithTwoWarnings) {
    HardCurrencyManager hc;
    engine::LogCapture log;
    EXPECT_EQ(hc.GetHCFromKey("NoSuchPrice"), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Couldn't find a corresponding HC for key: NoSuchPrice"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "HC is then: 0"));
    // Uses count() because operator[] on the map would insert the missing key itself and spoil the
    // check.
    EXPECT_EQ(hc.HCPriceTableDic.count("NoSuchPrice"), 0u) << "a lookup never grows the table";
}

// Replaces the built-in 450 in the public table. The lookup must read the table when called, not a
// copy of the amounts made at construction.
TEST(HardCurrencyTable, OverwrittenEntryIsUsedByLaterLookups) {
    HardCurrencyManager hc;
    hc.HCPriceTableDic["ChapterSkipPrice"] = 300;
    EXPECT_EQ(hc.GetHCFromKey("ChapterSkipPrice"), 300);
}

}  // namespace
}  // namespace game
