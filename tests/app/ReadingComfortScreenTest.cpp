// Reduced motion and text size on the running conversation screen (headless, manual clock, the UI
// laid out on a phone-shaped screen): what moves without the setting stands still or fades with it,
// and every text size re-wraps the thread at once without cutting or overlapping a bubble. The
// thread at each size is drawn to <build>/tests/app/text_size_*.png for a look.
#include "ScenarioHarness.h"

#include "engine/Files.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"
#include "game/story/ReadingComfort.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/FadeTweens.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/NotificationNewMessage.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/TextSizeFollower.h"
#include "game/ui/TextingLineTemplate.h"
#include "game/ui/WritingNotification.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

namespace {

// Walks the tree depth first, parents before children, and appends to out without clearing it.
// Inactive nodes are included, and GetComponent gives at most one component per node. A null root
// adds nothing.
template <class T>
void Collect(engine::Node* node, std::vector<T*>& out) {
    if (!node) return;
    if (auto* c = node->GetComponent<T>()) out.push_back(c);
    for (const auto& child : node->Children()) Collect(child.get(), out);
}

// A scenario of `package` with the UI laid out on a `width` x `height` screen and the reading
// settings file holding `comfort` before the game starts.
struct ComfortScreen {
    // The order matters. The scenario is built unbooted, so that the session and its data path
    // exist; then the settings file, the screen size and the UI system are put in place; and Boot
    // comes last, so that the game starts with all three.
    ComfortScreen(const std::string& flow, const std::string& package, const nlohmann::json& comfort, int width = 540,
                  int height = 960)
        : s(
              flow, [package](nlohmann::json& c) { c["beginning"]["package"] = package; }, /*boot=*/false) {
        std::filesystem::create_directories(engine::Files::PersistentDataPath());
        std::ofstream(engine::Files::Combine(engine::Files::PersistentDataPath(), "reading_comfort.json"))
            << comfort.dump();
        engine::Screen::SetSize(width, height);
        ui = std::make_unique<engine::UiSystem>(s.session->Loop());
        s.Boot();
    }
    // The UI system was built on the session's loop, so it has to go before the scenario does.
    ~ComfortScreen() { ui.reset(); }

    game::ConversationDisplayManager& Screen() { return *s.Scene().screen; }
    // Gives null both for an index past the shown lines and for a line that is not a texting
    // bubble, so callers have to check the result.
    game::TextingLineTemplate* Texting(size_t i) {
        auto& lines = Screen().instantiatedLines;
        return i < lines.size() ? lines[i]->GetComponent<game::TextingLineTemplate>() : nullptr;
    }
    // Every active component of that kind in the scene.
    template <class T>
    std::vector<T*> Active() {
        // Filters by ActiveInHierarchy, so a component whose own node is active but which sits
        // under a hidden parent is left out.
        std::vector<T*> all, active;
        Collect(s.Scene().root, all);
        for (T* c : all)
            if (c->GetNode()->ActiveInHierarchy()) active.push_back(c);
        return active;
    }

    apptest::Scenario s;
    std::unique_ptr<engine::UiSystem> ui;
};

// The set of scales `nodes` take over `frames` frames.
std::set<float> ScalesOver(ComfortScreen& t, const std::vector<engine::Node*>& nodes, int frames) {
    // Collects exact float values: something that stands still gives one entry however many frames
    // pass, and something animated gives many. The nodes must stay alive for all the frames, since
    // the pointers are read after each step.
    std::set<float> seen;
    for (int i = 0; i < frames; ++i) {
        t.s.Step();
        for (engine::Node* n : nodes) seen.insert(n->Rect().scale.x);
    }
    return seen;
}

TEST(ReducedMotion, BubblesFadeInWhereTheyStandAndGlowsHoldStill) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        ComfortScreen t("Thread", "Screen", {{"reducedMotion", reduced}});
        // The checks on the bubble follow at once, while it is still appearing. A step in between
        // could finish the pop-in or the fade and leave nothing to see.
        ASSERT_TRUE(t.s.WaitForEntries("AnaThread", 1));
        game::TextingLineTemplate* first = t.Texting(0);
        ASSERT_NE(first, nullptr);
        // Null is the expected result with full motion, so the pointer is dereferenced in the
        // reduced branch alone, after its own assertion.
        auto* fade = first->bubble->GetComponent<engine::OpacityGroup>();
        if (reduced) {
            EXPECT_FLOAT_EQ(first->bubble->Rect().scale.x, 1.0f) << "no growing";
            ASSERT_NE(fade, nullptr) << "a fade instead";
            EXPECT_LT(fade->alpha, 1.0f);
            t.s.RunFor(game::kReducedMotionFade + 0.05);
            EXPECT_FLOAT_EQ(fade->alpha, 1.0f) << "a short fade";
        } else {
            EXPECT_LT(first->bubble->Rect().scale.x, 1.0f) << "the pop-in";
            EXPECT_EQ(fade, nullptr) << "nothing is added to a bubble without the setting";
        }
        // The premium response's glow: a pulse, or a steady light.
        ASSERT_TRUE(t.s.WaitForResponse("AnaThread", "T_Me") && t.s.Choose("AnaThread", "T_Me") &&
                    t.s.WaitForResponse("AnaThread", "T_Premium"));
        t.Screen().ButtonResponseMenuClicked();
        t.s.RunFor(1.5);
        game::ResponseButtonTemplate* premium = nullptr;
        // The button is found by the technical name of the dialogue entry behind it, not by its
        // position in the menu. Each link on the way is checked, since a button may have no target
        // yet.
        for (auto* b : t.Screen().currentDisplayedResponses)
            if (b && b->target && b->target->Target && b->target->Target->TechnicalName == "T_Premium") premium = b;
        ASSERT_TRUE(premium && premium->glowImage);
        std::set<float> alphas;
        for (int i = 0; i < 20; ++i) {
            t.s.Step();
            alphas.insert(premium->glowImage->color.a);
        }
        if (reduced)
            EXPECT_EQ(alphas.size(), 1u) << "the glow holds still";
        else
            EXPECT_GT(alphas.size(), 5u) << "the glow pulses";
        // Switched while shown: the glow follows at once.
        t.s.Hub().readingComfort->OverrideReducedMotion(!reduced);
        // Without this, the values from before the switch would still be in the set, and a glow
        // that has just stopped could never come out as a single value.
        alphas.clear();
        for (int i = 0; i < 20; ++i) {
            t.s.Step();
            alphas.insert(premium->glowImage->color.a);
        }
        if (reduced)
            EXPECT_GT(alphas.size(), 5u) << "pulsing again at once";
        else
            EXPECT_EQ(alphas.size(), 1u) << "still at once";
    }
}

TEST(ReducedMotion, TypingDotsAndBadgesStandStillAndTheThreadJumpsToItsEnd) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        {
            // Clock: C_One waits 60 s, then types 30 s.
            ComfortScreen t("Clock", "Scenes", {{"reducedMotion", reduced}});
            // The limit of 120 s leaves room for the 60 s wait. The 30 s of typing then easily
            // cover the extra second and both samplings, so the dots do not vanish halfway.
            ASSERT_TRUE(t.s.RunUntil([&] { return t.s.Thread("AnaThread").isWriting; }, 120));
            t.s.RunFor(1.0);
            // The dots are the children of the indicator's node, and it is they that bounce, so
            // their scales are sampled and not the indicator's own.
            std::vector<engine::Node*> dots;
            for (game::WritingNotification* w : t.Active<game::WritingNotification>())
                for (const auto& dot : w->GetNode()->Children()) dots.push_back(dot.get());
            ASSERT_FALSE(dots.empty()) << "a typing indicator shows";
            const std::set<float> scales = ScalesOver(t, dots, 30);
            if (reduced)
                EXPECT_EQ(scales, std::set<float>{1.0f}) << "still dots";
            else
                EXPECT_GT(scales.size(), 3u) << "bouncing dots";
            // Switched while the dots show: they follow at once.
            t.s.Hub().readingComfort->OverrideReducedMotion(!reduced);
            // Sampling starts with the first frame after the switch. When the dots have to stop,
            // the set must be exactly {1.0}, so a single frame of easing back would already fail.
            const std::set<float> after = ScalesOver(t, dots, 30);
            if (reduced)
                EXPECT_GT(after.size(), 3u) << "bouncing again at once";
            else
                EXPECT_EQ(after, std::set<float>{1.0f}) << "still at once";
        }
        {
            // Badges: Ben's two messages arrive while Ana's thread is open; his choice waits.
            ComfortScreen t("Badges", "Screen", {{"reducedMotion", reduced}});
            ASSERT_TRUE(t.s.WaitForResponse("BenThread", "B_Answer"));
            t.s.RunFor(1.0);
            std::vector<engine::Node*> badges;
            // Unlike the typing dots, a badge pulses as a whole, so its own node is the one
            // sampled.
            for (game::NotificationNewMessage* b : t.Active<game::NotificationNewMessage>())
                badges.push_back(b->GetNode());
            ASSERT_FALSE(badges.empty()) << "a badge shows";
            const std::set<float> scales = ScalesOver(t, badges, 30);
            if (reduced)
                EXPECT_EQ(scales, std::set<float>{1.0f}) << "the badge stands still";
            else
                EXPECT_GT(scales.size(), 3u) << "the badge pulses";
            t.s.Hub().readingComfort->OverrideReducedMotion(!reduced);
            const std::set<float> after = ScalesOver(t, badges, 30);
            if (reduced)
                EXPECT_GT(after.size(), 3u) << "pulsing again at once";
            else
                EXPECT_EQ(after, std::set<float>{1.0f}) << "still at once";
        }
        {
            ComfortScreen t("Long", "Screen", {{"reducedMotion", reduced}});
            ASSERT_TRUE(t.s.WaitForEntries("AnaThread", 14));
            t.s.RunFor(1.0);
            engine::ScrollRect* scroll = t.Screen().scrollRect;
            // If the content fitted into the viewport there would be nothing to scroll, and the
            // positions checked below would say nothing about the jump.
            ASSERT_GT(scroll->ContentSize().y, scroll->ViewportSize().y);
            // Position 1 is the top and 0 the end. Starting from the top gives the longest way
            // down, so two frames after the click a glide is still in the upper half, while a jump
            // has already arrived.
            scroll->SetVerticalNormalizedPosition(1.0f);
            t.s.Step();
            t.Screen().ButtonConversantClicked(&t.s.Thread("AnaThread"));  // the open thread: to its end
            t.s.Step(2);
            if (reduced)
                EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.0f, 1e-3f) << "at the end at once";
            else
                EXPECT_GT(scroll->VerticalNormalizedPosition(), 0.5f) << "gliding down";
        }
    }
}

TEST(ReducedMotion, SlidingPanelsShowAndHideAtOnceFadingOnesKeepTheirFade) {
    ComfortScreen t("Thread", "Screen", {{"reducedMotion", true}});
    std::vector<game::PanelTweener*> all;
    // Takes hidden panels too, which Active would leave out; the ones wanted here are those not
    // yet shown.
    Collect(t.s.Scene().root, all);
    game::PanelTweener* sliding = nullptr;
    game::PanelTweener* fading = nullptr;
    for (game::PanelTweener* p : all) {
        // A panel that both moves and fades counts as sliding. Just those that fade and do nothing
        // else go to the second group, whose tween has to survive the setting.
        const bool moves = p->changePosition || p->changeScale || p->changeRotation;
        if (moves && !p->stateIsActive && !sliding) sliding = p;
        if (!moves && p->changeFade && !p->stateIsActive && !fading) fading = p;
    }
    ASSERT_NE(sliding, nullptr) << "the scene has a panel that slides";
    int intros = 0;
    sliding->EndIntroEvent.AddListener([&] { ++intros; });
    // There is no Step between the call and the checks, so the sequence has to be completed, and
    // its end event sent, inside SetActive itself.
    sliding->SetActive();
    EXPECT_TRUE(sliding->activingSeq.IsComplete()) << "shown in the same frame";
    EXPECT_EQ(intros, 1) << "its intro has ended";
    sliding->SetInactive();
    EXPECT_TRUE(sliding->activingSeq.IsAtStart()) << "hidden in the same frame";
    // Checked with if and not asserted, because the scene need not have a hidden panel that does
    // nothing but fade.
    if (fading) {
        fading->SetActive();
        t.s.Step();
        EXPECT_FALSE(fading->activingSeq.IsComplete()) << "a fade stays a fade";
        t.s.RunFor(fading->tweenTime + 0.1);
        EXPECT_TRUE(fading->activingSeq.IsComplete());
    }
}

// Screen rectangle of a node: min and max corner.
std::pair<engine::Vec2, engine::Vec2> ScreenRect(const engine::Node* n) {
    // Takes the smallest and largest coordinates over the four corners, so the result does not
    // depend on which corner comes first.
    auto c = engine::GetWorldCorners(n);
    engine::Vec2 lo = c[0], hi = c[0];
    for (const auto& v : c) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    return {lo, hi};
}

TEST(TextSize, EverySizeReWrapsTheThreadAtOnceWithNothingCutOrOverlappingOnPhoneWindows) {
    const struct {
        int width, height;
    } windows[] = {{540, 960}, {360, 600}};
    for (const auto& w : windows) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        ComfortScreen t("Long", "Screen", nlohmann::json::object(), w.width, w.height);
        auto renderer = engine::Renderer::Offscreen(w.width, w.height);
        ASSERT_TRUE(t.s.WaitForEntries("AnaThread", 14));
        t.s.RunFor(1.0);
        game::ReadingComfort& comfort = *t.s.Hub().readingComfort;
        // Filled in at the Default step and compared at the Largest, so Default must come earlier
        // in kTextSizeSteps. While it is still 0, any bubble would count as taller.
        float defaultHeight = 0;
        for (const game::TextSizeStep& step : game::kTextSizeSteps) {
            SCOPED_TRACE(step.name);
            comfort.SetTextSize(step.size);
            t.s.Step(2);  // laid out again
            // Bigger text makes the thread longer, so the view is moved to the end again after
            // each change. The last lines are then measured at every size.
            t.Screen().JumpToBottom(0);
            t.s.Step(2);
            // Lines that are not active are left out, since the checks are about the bubbles in
            // view; at least three are needed for the overlap check to compare several pairs.
            std::vector<game::TextingLineTemplate*> shown;
            for (engine::Node* line : t.Screen().instantiatedLines)
                if (auto* texting = line->GetComponent<game::TextingLineTemplate>();
                    texting && line->ActiveInHierarchy())
                    shown.push_back(texting);
            ASSERT_GE(shown.size(), 3u) << "bubbles in view";
            for (size_t i = 0; i < shown.size(); ++i) {
                engine::TextLabel* label = shown[i]->subtitleLine->target;
                auto* follower = label->GetNode()->GetComponent<game::TextSizeFollower>();
                ASSERT_NE(follower, nullptr) << "bubble text follows the size";
                // The size is worked out from the designed one and not from the step before. A
                // label designed at 30 with a factor of 1.2 must be 36 whichever size was set
                // last, so factors never pile up over the loop.
                EXPECT_FLOAT_EQ(label->style.fontSize, follower->DesignedSize() * step.factor) << "line " << i;
                const auto bubble = ScreenRect(shown[i]->bubble);
                EXPECT_GE(bubble.first.x, -0.5f) << "line " << i << " inside the window";
                EXPECT_LE(bubble.second.x, w.width + 0.5f) << "line " << i << " inside the window";
                const engine::Vec2 size = engine::SizeOf(label->GetNode());
                // Text is measured for the label's width at the canvas's scale. If the wrapped
                // text needs more height than the label's node has, its last line would be cut;
                // half a unit is allowed for rounding.
                const float scale = label->GetNode()->GetComponentInParent<engine::Canvas>()->ScaleFactor();
                EXPECT_LE(label->PreferredHeight(size.x, scale), size.y + 0.5f) << "line " << i << " is not cut";
                if (i > 0) {
                    const auto above = ScreenRect(shown[i - 1]->bubble);
                    // Either bubble may be the upper one, so the check does not depend on which
                    // way the y axis points. Bubbles that touch, or overlap by up to half a unit,
                    // pass.
                    EXPECT_TRUE(bubble.second.y <= above.first.y + 0.5f || above.second.y <= bubble.first.y + 0.5f)
                        << "lines " << i - 1 << " and " << i << " do not overlap";
                }
            }
            const float height = engine::SizeOf(shown.back()->bubble).y;
            if (step.size == game::TextSize::Default) defaultHeight = height;
            if (step.size == game::TextSize::Largest) {
                EXPECT_GT(height, defaultHeight * 1.2f) << "the largest size re-wraps taller bubbles";
            }
            // The renderer is attached for one frame only, so the layout steps draw nothing. It is
            // detached again because it is declared after the screen and so destroyed first; the
            // UI system must not be left holding it.
            t.ui->SetRenderer(renderer.get());
            t.s.Step();
            t.ui->SetRenderer(nullptr);
            // The step's name and the window's size are both in the file name, so no picture
            // overwrites another.
            EXPECT_TRUE(renderer->SavePng(std::string(ZODIRID_TEST_BINARY_DIR) + "/app/text_size_" + step.name + "_" +
                                          std::to_string(w.width) + "x" + std::to_string(w.height) + ".png"));
        }
    }
}

}  // namespace
