// The reward celebration on the manual clock: the counter steps, the icons' count, order and timing,
// where they fly, a second gain during a feedback, and the true balance at the end.
#include "EconomyFixture.h"

#include "engine/ui/Geometry.h"
#include "engine/ui/Image.h"

using economytest::EconomyScene;
using game::HCRewardFeedback;

namespace {

class RewardFeedback : public EconomyScene {
protected:
    // The value in the header counter after each frame, while the feedback plays (changes only).
    std::vector<std::string> CounterSteps(double seconds) {
        std::vector<std::string> seen;
        for (int i = 0; i < static_cast<int>(seconds * 30.0 + 0.5); ++i) {
            loop.Step();
            if (seen.empty() || seen.back() != headerCounter->Text()) seen.push_back(headerCounter->Text());
        }
        return seen;
    }
};

TEST(RewardFeedbackSteps, FourteenStepsRoundHalvesToEvenAndEndExactly) {
    const struct {
        int32_t start, end;
        std::vector<int32_t> steps;
    } cases[] = {
        {100, 114, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114}},
        {0, 5, {0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5}},  // the 7th is exactly 2.5: to 2
        {2147483600, 2147483647, {}},                        // near the limit: no wrap on the way
    };
    for (const auto& c : cases) {
        for (int k = 0; k < HCRewardFeedback::numberOfGKToAnim; ++k) {
            const int32_t v = HCRewardFeedback::CounterValueAtStep(c.start, c.end, k);
            if (!c.steps.empty()) {
                EXPECT_EQ(v, c.steps[static_cast<size_t>(k)]) << c.start << "->" << c.end << " step " << k;
            }
            EXPECT_GE(v, c.start) << "never below the start, step " << k;
            EXPECT_LE(v, c.end) << "never past the end, step " << k;
        }
        EXPECT_EQ(HCRewardFeedback::CounterValueAtStep(c.start, c.end, 13), c.end) << "the last step is the end value";
    }
}

TEST_F(RewardFeedback, IconsLeaveATenthApartAndEachBumpsTheCounterOnArrival) {
    hc->SetHC(100);
    hc->AddToHC(14);
    // Before 1.6 s: the panel and the shine, no icon, the counter at the old balance.
    Run(1.5);
    EXPECT_EQ(feedback->IconsInFlight(), 0) << "icons start at 1.6 s";
    EXPECT_EQ(headerCounter->Text(), Shown(100));
    EXPECT_FLOAT_EQ(feedback->rewardScreen->Rect().scale.x, 1.0f) << "the panel has popped in";
    // Icons leave 0.1 s apart: count them as they appear (the newest is drawn behind: first child).
    std::vector<engine::Node*> order;
    for (int frame = 0; frame < 45; ++frame) {
        loop.Step();
        engine::Node* first = feedback->gkToAnim->Parent()->Children().front().get();
        if (first != feedback->gkToAnim && first->ActiveSelf() && (order.empty() || order.back() != first))
            order.push_back(first);
    }
    EXPECT_EQ(order.size(), 14u) << "fourteen icons, each new one first among its siblings";
    // By 3.6 s every icon has landed and the counter has taken its fourteen steps.
    Run(0.7);
    EXPECT_EQ(feedback->IconsInFlight(), 0) << "landed icons go back to the pool";
    EXPECT_EQ(headerCounter->Text(), Shown(114));
    EXPECT_EQ(feedback->bumpI, 14) << "one bump per icon";
    Run(0.5);
    EXPECT_FALSE(feedback->mainParent->ActiveSelf()) << "the layer hides after 4 s";
}

TEST_F(RewardFeedback, TheCounterRollsOneStepPerIconFrom16Seconds) {
    hc->SetHC(0);
    hc->AddToHC(5);
    std::vector<std::string> steps = CounterSteps(4.3);
    const std::vector<std::string> expected = {Shown(0), Shown(1), Shown(2), Shown(3), Shown(4), Shown(5)};
    EXPECT_EQ(steps, expected) << "distinct values shown in order, ending on the new balance";
    EXPECT_FALSE(feedback->canChangeHCText) << "the feedback let go of the counters";
}

// A menu on top shows its own balance (the left menu's, the shop's): the icons fly to it, and the
// counter panel, which would cover the shop's, stays hidden.
TEST_F(RewardFeedback, IconsFlyToTheBalanceOfTheMenuOnTop) {
    auto oldestIconNearer = [&](engine::Node* target, engine::Node* other) {
        engine::Node* icon = nullptr;  // the oldest flying icon: the last active one
        for (const auto& child : feedback->gkToAnim->Parent()->Children())
            if (child->ActiveSelf()) icon = child.get();
        if (!icon) return false;
        auto centre = [](engine::Node* n) {
            const engine::RectF b = engine::GeometryOf(n).Bounds();
            return engine::Vec2{b.x + b.width / 2, b.y + b.height / 2};
        };
        return (centre(icon) - centre(target)).Length() < (centre(icon) - centre(other)).Length();
    };
    engine::Node* panel = feedback->currentHCText->GetNode()->Parent();
    const struct {
        game::PanelTweener* menu;
        engine::TextLabel* counter;
    } menus[] = {{hub->leftMenu, menuCounter}, {hub->shopScreen, shopCounter}};
    for (const auto& m : menus) {
        m.menu->SetActive();
        loop.Step();
        hc->AddToHC(50);
        Run(2.1);  // the first icon is about to land
        EXPECT_TRUE(oldestIconNearer(m.counter->GetNode(), panel)) << m.menu->GetNode()->Name() << " on top: to its balance";
        EXPECT_FALSE(panel->ActiveSelf()) << "the feedback's own counter panel stays hidden";
        m.menu->SetInactive();
        Run(3.0);
        hc->AddToHC(50);
        Run(2.1);
        EXPECT_TRUE(oldestIconNearer(panel, m.counter->GetNode())) << "without a menu: to the counter panel";
        EXPECT_TRUE(panel->ActiveSelf()) << "which is shown";
        Run(3.0);
    }
}

TEST_F(RewardFeedback, ASecondGainRestartsFromItsStartAndTheEndShowsTheTrueBalance) {
    hc->SetHC(100);
    hc->AddToHC(450);
    Run(2.0);  // icons of the first feedback are flying
    ASSERT_GT(feedback->IconsInFlight(), 0);
    hc->AddToHC(50);
    EXPECT_EQ(feedback->IconsInFlight(), 0) << "the first feedback's icons vanish";
    EXPECT_EQ(feedback->rewardScreen->Rect().scale.x, 0.0f) << "the panel starts again from scale 0";
    EXPECT_EQ(headerCounter->Text(), Shown(550)) << "the counters show the second feedback's start value";
    EXPECT_EQ(feedback->rewardText->Text(), "+50");
    // A loss during the second feedback: the icons still fly, the counters no longer move.
    Run(2.0);
    hc->AddToHC(-10);
    EXPECT_EQ(headerCounter->Text(), Shown(590)) << "a loss is shown at once";
    Run(1.0);
    EXPECT_EQ(headerCounter->Text(), Shown(590)) << "the remaining icons leave the counters alone";
    Run(1.5);
    EXPECT_EQ(headerCounter->Text(), Shown(590)) << "the true balance at the end";
    EXPECT_FALSE(feedback->mainParent->ActiveSelf());
}

}  // namespace
