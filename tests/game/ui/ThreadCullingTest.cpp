// Culling a long thread: the lines found shown by their places are those a look at every line would
// keep, the spacers keep the content's height, and a pass looks at a few lines, not all of them.
#include "engine/FrameLoop.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/ConversationCulling.h"
#include "game/ui/ConversationDisplayManagerRules.h"
#include "game/ui/Widgets.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using namespace game;

namespace {

constexpr float kGap = 10, kMargin = 50;

// A scroll view 600 high (the screen is 1000) over a column of lines of varied heights between two
// spacers, culled by a behaviour like the conversation screen's.
class ThreadCullingTest : public ::testing::Test {
protected:
    class Culler : public Behaviour {
    public:
        ThreadCullingTest* test = nullptr;

    protected:
        void Update() override { test->Pass(); }
    };

    void SetUp() override {
        Screen::SetSize(500, 1000);
        Node* canvas = loop.Root()->AddChild("Canvas");
        canvas->AddComponent<Canvas>();
        view = canvas->AddChild("View");
        view->Rect().sizeDelta = {500, 600};
        view->AddComponent<RectMask>();
        content = view->AddChild("Content");
        content->Rect().anchorMin = {0, 1};
        content->Rect().anchorMax = {1, 1};
        content->Rect().pivot = {0.5f, 1};
        auto* column = content->AddComponent<VerticalLayoutGroup>();
        column->spacing = kGap;
        column->childForceExpandWidth = true;
        content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
        scroll = view->AddComponent<ScrollRect>();
        scroll->content = content;
        scroll->inertia = false;
        before = content->AddChild("Before")->AddComponent<LayoutElement>();
        after = content->AddChild("After")->AddComponent<LayoutElement>();
        canvas->AddComponent<Culler>()->test = this;
    }

    void AddLines(int count) {
        for (int k = 0; k < count; ++k) {
            Node* line = content->AddChild("Line");
            line->SetSiblingIndex(static_cast<int>(content->ChildCount()) - 2);
            line->AddComponent<LayoutElement>()->preferredHeight = 40.0f + static_cast<float>(lines.size() % 7) * 13.0f;
            line->AddComponent<Image>();
            line->AddComponent<ScrollElementToOptim>();
            lines.push_back(line);
        }
    }

    // What the full rule says for every line as it stands: one action each and the two heights.
    CullingResult Expected() const {
        std::vector<CullingElement> elements;
        SiblingGeometry geometries;
        for (Node* line : lines) {
            CullingElement e;
            e.participates = line->GetComponent<ScrollElementToOptim>()->activeForOptimization;
            const auto g = geometries.Of(line);
            const auto c = g.Corners();
            e.topY = std::max(c[0].y, c[1].y);
            e.bottomY = std::min(c[0].y, c[1].y);
            e.height = g.size.y + kGap;
            elements.push_back(e);
        }
        return PlanCulling(elements, static_cast<float>(Screen::Height()), kMargin);
    }

    void Pass() {
        // The rule, worked out before the pass switches anything.
        expected = Expected();
        const auto heights = culling.Cull(lines, 0, static_cast<float>(Screen::Height()), kMargin, kGap);
        before->minHeight = heights.above;
        after->minHeight = heights.below;
        for (size_t i = 0; i < lines.size(); ++i) {
            const CullingAction a = expected.actions[i];
            if (a == CullingAction::Skip) continue;
            const bool shown = a == CullingAction::Activate;
            if (lines[i]->ActiveSelf() != shown) ++mismatches;
        }
        EXPECT_NEAR(heights.above, expected.aboveHeight, 0.05f) << "the spacer above";
        EXPECT_NEAR(heights.below, expected.belowHeight, 0.05f) << "the spacer below";
        maxLooked = std::max(maxLooked, culling.LinesLookedAt());
    }

    size_t Shown() const {
        size_t n = 0;
        for (Node* line : lines) n += line->ActiveSelf() ? 1 : 0;
        return n;
    }

    ManualLoop loop;
    UiSystem ui{loop.loop};
    Node* view = nullptr;
    Node* content = nullptr;
    ScrollRect* scroll = nullptr;
    LayoutElement* before = nullptr;
    LayoutElement* after = nullptr;
    std::vector<Node*> lines;
    ThreadCulling culling;
    CullingResult expected;
    size_t mismatches = 0;
    size_t maxLooked = 0;
};

}  // namespace

TEST_F(ThreadCullingTest, ShownLinesAreFoundByTheirPlacesWhereverTheReaderScrolls) {
    AddLines(3000);
    loop.Steps(3);  // laid out, flags set, culled
    maxLooked = 0;  // the first pass looks at every line once
    const float height = scroll->ContentSize().y;
    EXPECT_LT(Shown(), 40u) << "only the lines near the view stay";
    // Jumps and small steps, down and back up, then appends at the bottom.
    for (float position : {0.0f, 0.5f, 0.5004f, 0.5008f, 0.2f, 1.0f, 0.9999f, 0.0f, 0.37f, 0.0f}) {
        scroll->SetVerticalNormalizedPosition(position);
        loop.Steps(3);
        EXPECT_NEAR(scroll->ContentSize().y, height, 0.5f) << "the content keeps its height at " << position;
        EXPECT_GT(Shown(), 0u) << "something is shown at " << position;
    }
    EXPECT_EQ(mismatches, 0u) << "every pass shows exactly the lines the full rule shows";
    // Each pass looks at the lines around the view and about log2(3000) = 12 more, twice.
    EXPECT_LT(maxLooked, 120u) << "a pass does not look at every line";

    for (int k = 0; k < 5; ++k) {
        AddLines(1);
        scroll->SetVerticalNormalizedPosition(0);
        loop.Steps(3);
    }
    EXPECT_EQ(mismatches, 0u) << "appended lines are culled by the same rule";
    EXPECT_TRUE(lines.back()->ActiveSelf()) << "the newest line is shown at the bottom";
    EXPECT_FALSE(lines.front()->ActiveSelf()) << "the first one is far above";
}

TEST_F(ThreadCullingTest, ALineThatGrowsOnScreenMovesTheSpacersAndAResetStartsOver) {
    AddLines(400);
    scroll->SetVerticalNormalizedPosition(0.5f);
    loop.Steps(3);
    ASSERT_GT(culling.EndShown(), culling.FirstShown());
    // A shown line wraps anew and grows: the lines below it are summed with its new height.
    Node* grown = lines[culling.FirstShown()];
    grown->GetComponent<LayoutElement>()->preferredHeight += 300;
    loop.Steps(2);
    scroll->SetVerticalNormalizedPosition(0.1f);
    loop.Steps(3);
    EXPECT_EQ(mismatches, 0u);

    // Emptied (the lines put away, as the template pool does) and filled again with other lines:
    // the pass starts over instead of trusting old places.
    Node* storage = loop.Root()->AddChild("Storage");
    storage->SetActive(false);
    for (Node* line : lines) {
        line->SetActive(false);
        line->SetParent(storage);
    }
    lines.clear();
    culling.Reset();
    AddLines(50);
    scroll->SetVerticalNormalizedPosition(1);
    loop.Steps(3);
    EXPECT_EQ(mismatches, 0u) << "the new thread is culled by its own places";
    EXPECT_TRUE(lines.front()->ActiveSelf()) << "the top of the new thread is shown ";
}
