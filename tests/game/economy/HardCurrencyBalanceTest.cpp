// The gold-kiss balance: spending, adding, setting, the counters and the shop on a short balance.
#include "EconomyFixture.h"

#include "engine/Log.h"

#include <climits>

using economytest::EconomyScene;

namespace {

// Adds nothing to the fixture and only gives these tests their own suite name. gtest builds a new
// object for each TEST_F, so a test sets its own starting balance.
class Balance : public EconomyScene {};

TEST_F(Balance, SpendingTakesThePriceOnlyWhenCoveredAndOpensTheShopWhenShort) {
    const struct {
        int32_t balance, price;
        bool paid;
        int32_t after;
        bool shopOpens;
        const char* what;
    } cases[] = {
        {300, 300, true, 0, false, "exactly the balance"},
        {300, 301, false, 300, true, "one more than the balance"},
        {300, 0, true, 300, false, "zero (callers treat it as free)"},
        {300, -5, false, 300, false, "a negative price would be a gain"},
        {0, 1, false, 0, true, "anything from nothing"},
    };
    for (const auto& c : cases) {
        hc->SetHC(c.balance);
        // The rows share one scene. The shop opened by the 301 row would otherwise still be active
        // when the zero-price row expects it closed.
        hub->shopScreen->SetInstantInactive();
        // Cleared after SetHC, since setting a balance reports a change too and would upset the
        // count below.
        changes.clear();
        engine::LogCapture log;
        EXPECT_EQ(hc->SpendHC(c.price, "Price"), c.paid) << c.what;
        EXPECT_EQ(hc->currentHardCurrency, c.after) << c.what;
        EXPECT_EQ(hub->shopScreen->stateIsActive, c.shopOpens) << c.what << ": shop";
        // A price of 0 counts as paid but moves nothing, so it must report no change.
        EXPECT_EQ(changes.size(), c.paid && c.price > 0 ? 1u : 0u) << c.what << ": one change reported when paid";
        if (c.price < 0) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Can't spend a negative HC price: -5"));
        }
        if (c.paid && c.price > 0) {
            EXPECT_EQ(headerCounter->Text(), Shown(c.after)) << c.what << ": shown at once";
        }
    }
    // Relies on the last row being one that opens the shop, because each row closes it first. Keep
    // such a row at the end.
    EXPECT_TRUE(nav->IsOpenedAndAtTop(hub->shopScreen)) << "the shop opened through the navigation stack";
}

TEST_F(Balance, AddingRefusesANegativeResultAndNeverRewritesForZero) {
    hc->SetHC(120);
    engine::LogCapture log;
    // 120 - 121 would give -1, the smallest step below zero.
    hc->AddToHC(-121);
    EXPECT_EQ(hc->currentHardCurrency, 120) << "minus (balance + 1) is refused whole";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Can't go negative with HC!"));
    const int writes = hc->textHC.Writes();
    hc->AddToHC(0);
    EXPECT_EQ(hc->textHC.Writes(), writes) << "adding 0 does not rewrite the display";
    hc->AddToHC(-120, "Spent");
    EXPECT_EQ(hc->currentHardCurrency, 0) << "minus the whole balance leaves 0";
    EXPECT_EQ(menuCounter->Text(), Shown(0)) << "a loss is shown at once, in every counter";
    // The refused -121 and the added 0 leave no entry, so index 1 is the loss.
    ASSERT_EQ(changes.size(), 2u) << "the set and the loss";
    EXPECT_EQ(changes[1].change, -120);
    EXPECT_EQ(changes[1].reason, "Spent");
}

TEST_F(Balance, AGainShowsTheOldBalanceThenTheFeedbackCountsToTheNewOne) {
    hc->SetHC(100);
    hc->AddToHC(450, "Chapter01EndGift");
    EXPECT_EQ(hc->currentHardCurrency, 550);
    EXPECT_EQ(headerCounter->Text(), Shown(100)) << "the old balance first";
    EXPECT_TRUE(feedback->IsPlaying()) << "the celebration takes over";
    EXPECT_EQ(feedback->startValueHC, 100);
    EXPECT_EQ(feedback->endValueHC, 550);
    EXPECT_EQ(feedback->rewardText->Text(), "+450");
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().change, 450);
    EXPECT_EQ(changes.back().reason, "Chapter01EndGift");
    // Runs past the end of the celebration, which lasts about four seconds.
    Run(4.2);
    EXPECT_EQ(headerCounter->Text(), Shown(550)) << "the true balance at the end";
}

TEST_F(Balance, PassingThe32BitLimitStopsAtTheLimitAndIsReported) {
    // Only 10 below the limit, so adding 100 would pass it by 90. The reported change must then be
    // 10, not the 100 asked for.
    hc->SetHC(INT32_MAX - 10);
    changes.clear();
    engine::LogCapture log;
    hc->AddToHC(100, "Gift");
    EXPECT_EQ(hc->currentHardCurrency, INT32_MAX) << "capped, never wrapped";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "HC balance would pass 2147483647"));
    EXPECT_EQ(Events("error_encountered"), 1) << "the operators hear of it";
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].change, 10) << "what was actually added";
    EXPECT_EQ(feedback->endValueHC - feedback->startValueHC, 10) << "and what is celebrated";
    // From the capped balance the sum is 2147483647 - 2147483648 = -1, so this falls under the
    // rule against negative results. Negating INT32_MIN would overflow, as its positive
    // counterpart does not fit in 32 bits.
    hc->AddToHC(INT32_MIN);
    EXPECT_EQ(hc->currentHardCurrency, INT32_MAX) << "the most negative amount is refused, not negated";
}

TEST_F(Balance, SettingShowsTheValueStopsTheCountingAndRefusesNegatives) {
    // A gain starts the counting that the next set has to stop.
    hc->AddToHC(50);
    ASSERT_TRUE(feedback->canChangeHCText) << "the feedback counts";
    hc->SetHC(70);
    EXPECT_FALSE(feedback->canChangeHCText) << "an outright set ends the counting";
    EXPECT_EQ(headerCounter->Text(), Shown(70));
    engine::LogCapture log;
    hc->SetHC(-3);
    EXPECT_EQ(hc->currentHardCurrency, 0) << "a damaged, negative balance becomes 0";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "HC balance -3 can't be negative: set to 0"));
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes.back().reason, "set");
    // The change runs from the old balance to the value stored, 0 - 70, and not to the -3 that was
    // asked for.
    EXPECT_EQ(changes.back().change, -70);
}

}  // namespace
