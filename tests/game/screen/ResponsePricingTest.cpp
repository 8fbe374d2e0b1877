// How a response button prices itself: free, premium, already paid, locked, and the rule that a
// template without a price label never charges.
#include "game/economy/HardCurrencyManager.h"
#include "game/story/ResponseButtonTemplateRules.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using game::PriceLabelMode;

TEST(ResponsePricing, TableOfChoices) {
    const std::map<std::string, int32_t> table{{"PremiumChoice", 15}, {"Refund", -5}};
    // Stands in for the price lookup and captures the table by reference. Returning 0 for an
    // unknown key makes it look the same as a free choice.
    auto price = [&](const std::string& key) {
        auto it = table.find(key);
        return it == table.end() ? 0 : it->second;  // a key without an amount counts as 0
    };
    // Holds fragment names, not price keys: a choice counts as paid when the last field of its
    // ResponseChoiceInfo is in this list.
    const std::vector<std::string> paid{"Frag_Paid"};
    struct Case {
        const char* what;
        // In the rows below the fields are, in order, whether the choice has the choice feature,
        // whether it is locked, its price key and its fragment name.
        game::ResponseChoiceInfo choice;
        bool hasLabel;
        int32_t price;
        bool locked, alreadyPaid;
        PriceLabelMode label;
        // True only when a real price was given up for want of a label; a choice that was free
        // anyway does not set it.
        bool dropped;
    };
    // "PremiumChoice" gives 15 and the Amount label. With "Frag_Paid" the same key gives 0 and
    // Unlocked, since payment outranks the table. Locking does not touch the price, so a locked
    // choice can still cost 15. Without a label the 15 becomes 0 and is flagged as dropped. A
    // label shows for amounts other than 0, which is why -5 still appears.
    const Case cases[] = {
        {"no choice feature is free",
         {false, false, "PremiumChoice", "Frag_A"},
         true,
         0,
         false,
         false,
         PriceLabelMode::Hidden,
         false},
        {"premium shows its amount",
         {true, false, "PremiumChoice", "Frag_A"},
         true,
         15,
         false,
         false,
         PriceLabelMode::Amount,
         false},
        {"key without an amount is free and shows nothing",
         {true, false, "Unknown", "Frag_A"},
         true,
         0,
         false,
         false,
         PriceLabelMode::Hidden,
         false},
        {"already paid costs nothing and says unlocked",
         {true, false, "PremiumChoice", "Frag_Paid"},
         true,
         0,
         false,
         true,
         PriceLabelMode::Unlocked,
         false},
        {"locked and priced keeps its price",
         {true, true, "PremiumChoice", "Frag_A"},
         true,
         15,
         true,
         false,
         PriceLabelMode::Amount,
         false},
        {"locked and free", {true, true, "", "Frag_A"}, true, 0, true, false, PriceLabelMode::Hidden, false},
        {"no price label never charges",
         {true, false, "PremiumChoice", "Frag_A"},
         false,
         0,
         false,
         false,
         PriceLabelMode::Hidden,
         true},
        {"no label, free: nothing dropped",
         {true, false, "", "Frag_A"},
         false,
         0,
         false,
         false,
         PriceLabelMode::Hidden,
         false},
        {"negative amount still shows",
         {true, false, "Refund", "Frag_A"},
         true,
         -5,
         false,
         false,
         PriceLabelMode::Amount,
         false},
    };
    // The five results are checked separately, so a failing row shows which part of the decision
    // differs.
    for (const Case& c : cases) {
        const auto got = game::DecideResponsePricing(c.choice, paid, price, c.hasLabel);
        EXPECT_EQ(got.choicePrice, c.price) << c.what;
        EXPECT_EQ(got.choiceLocked, c.locked) << c.what;
        EXPECT_EQ(got.alreadyPaid, c.alreadyPaid) << c.what;
        EXPECT_EQ(got.label, c.label) << c.what;
        EXPECT_EQ(got.priceDroppedForMissingLabel, c.dropped) << c.what;
    }
}

TEST(ResponsePricing, AmountTextIsTheAbsoluteValue) {
    EXPECT_EQ(game::PriceLabelAmountText(15), "15") << "positive";
    EXPECT_EQ(game::PriceLabelAmountText(-5), "5") << "negative shown without sign";
    // The lowest int32_t is -2147483648, while the highest is only 2147483647, so its sign cannot
    // be removed within 32 bits; the work needs a wider or unsigned type.
    EXPECT_EQ(game::PriceLabelAmountText(INT32_MIN), "2147483648") << "lowest value does not overflow";
}

TEST(ResponsePricing, SpendingTakesThePriceOnlyWhenTheBalanceCoversIt) {
    game::HardCurrencyManager hc;
    hc.currentHardCurrency = 300;
    // 301 against 300 and then 300 against 300 pin the limit: a price equal to the balance is
    // allowed, and a refusal takes no part of the money.
    EXPECT_FALSE(hc.SpendHC(301)) << "one more than the balance is refused";
    EXPECT_EQ(hc.currentHardCurrency, 300) << "and the balance is unchanged";
    EXPECT_TRUE(hc.SpendHC(300)) << "exactly the balance is paid";
    EXPECT_EQ(hc.currentHardCurrency, 0) << "leaving nothing";
    hc.currentHardCurrency = INT32_MAX;
    // Comparing the price with the balance alone would let -5 through, and subtracting it would
    // add 5 to a balance already at the int32_t maximum. Negative prices therefore have to be
    // refused before the subtraction.
    EXPECT_FALSE(hc.SpendHC(-5)) << "a negative price would be a gain: refused";
    EXPECT_EQ(hc.currentHardCurrency, INT32_MAX) << "and nothing changes, nothing wraps round";
}

}  // namespace
