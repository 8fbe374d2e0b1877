#include "engine/FrameLoop.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

std::string Str(const RectF& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + ")";
}

void ExpectRect(const RectF& actual, const RectF& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 0.01) << what << " x: " << Str(actual);
    EXPECT_NEAR(actual.y, expected.y, 0.01) << what << " y: " << Str(actual);
    EXPECT_NEAR(actual.width, expected.width, 0.01) << what << " width: " << Str(actual);
    EXPECT_NEAR(actual.height, expected.height, 0.01) << what << " height: " << Str(actual);
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(1080, 1920);
        Screen::SetSafeArea({});
        canvasNode = loop.Root()->AddChild("Canvas");
        canvas = canvasNode->AddComponent<Canvas>();
    }
    Node* Add(Node* parent, const char* name, RectTransform rect) {
        Node* n = parent->AddChild(name);
        n->Rect() = rect;
        return n;
    }
    ManualLoop loop;
    UiSystem ui{loop.loop};
    Node* canvasNode = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace

TEST_F(UiTest, WorldRectanglesFollowAnchorsPivotAndPosition) {
    // Parent: 400 x 200 centred on the 1080 x 1920 screen -> spans (340, 860) .. (740, 1060).
    RectTransform parentRect;
    parentRect.sizeDelta = {400, 200};
    Node* parent = Add(canvasNode, "parent", parentRect);
    ExpectRect(WorldRect(parent), {340, 860, 400, 200}, "centred parent");

    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, position, sizeDelta, scale;
        float rotation;
        RectF expected;
    } cases[] = {
        {"centre anchor, centre pivot",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {1, 1},
         0,
         {490, 935, 100, 50}},
        {"bottom-left anchor, bottom-left pivot",
         {0, 0},
         {0, 0},
         {0, 0},
         {10, 20},
         {100, 50},
         {1, 1},
         0,
         {350, 880, 100, 50}},
        {"top-right anchor, top-right pivot",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -20},
         {100, 50},
         {1, 1},
         0,
         {630, 990, 100, 50}},
        {"stretched both ways with insets",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -40},
         {1, 1},
         0,
         {350, 880, 380, 160}},
        {"stretched horizontally, top edge",
         {0, 1},
         {1, 1},
         {0.5f, 1},
         {0, 0},
         {0, 30},
         {1, 1},
         0,
         {340, 1030, 400, 30}},
        {"scaled about the pivot",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {100, 50},
         {2, 2},
         0,
         {540, 960, 200, 100}},
        {"rotated a quarter turn",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {1, 1},
         90,
         {515, 910, 50, 100}},
    };
    for (const auto& c : cases) {
        RectTransform r;
        r.anchorMin = c.anchorMin, r.anchorMax = c.anchorMax, r.pivot = c.pivot;
        r.anchoredPosition = c.position, r.sizeDelta = c.sizeDelta, r.scale = c.scale, r.rotation = c.rotation;
        Node* child = Add(parent, c.what, r);
        ExpectRect(WorldRect(child), c.expected, c.what);
        child->Destroy();
    }
    auto corners = GetWorldCorners(parent);
    EXPECT_FLOAT_EQ(corners[0].y, 860) << "bottom-left first";
    EXPECT_FLOAT_EQ(corners[1].y, 1060) << "then top-left (y grows upwards)";
}

TEST_F(UiTest, CanvasScalerMatchesWidthOrHeight) {
    struct Case {
        int w, h;
        float match, factor;
    } cases[] = {
        {1080, 1920, 0.5f, 1}, {540, 960, 0.5f, 0.5f}, {1080, 960, 0, 1}, {1080, 960, 1, 0.5f}, {2160, 960, 0.5f, 1}};
    for (const auto& c : cases) {
        Screen::SetSize(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->ScaleFactor(), c.factor, 1e-4) << c.w << "x" << c.h << " match " << c.match;
        RectTransform full;
        full.anchorMin = {0, 0}, full.anchorMax = {1, 1}, full.sizeDelta = {0, 0};
        Node* n = Add(canvasNode, "full", full);
        ExpectRect(WorldRect(n), {0, 0, static_cast<float>(c.w), static_cast<float>(c.h)},
                   "a stretched node covers the screen");
        n->Destroy();
    }
}

TEST_F(UiTest, VerticalGroupStacksChildrenAndFitterSizesContent) {
    RectTransform r;
    r.anchorMin = {0, 1}, r.anchorMax = {0, 1}, r.pivot = {0, 1}, r.sizeDelta = {500, 0};
    Node* column = Add(canvasNode, "column", r);
    auto* group = column->AddComponent<VerticalLayoutGroup>();
    group->padding = {10, 20, 30, 40};
    group->spacing = 5;
    group->childControlWidth = true;
    group->childForceExpandWidth = true;
    column->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    const float heights[] = {100, 50, 70};
    std::vector<Node*> rows;
    for (float h : heights) {
        Node* row = column->AddChild("row");
        row->AddComponent<LayoutElement>()->preferredHeight = h;
        rows.push_back(row);
    }
    Node* hidden = column->AddChild("hidden");
    hidden->AddComponent<LayoutElement>()->preferredHeight = 1000;
    hidden->SetActive(false);
    Node* ignored = column->AddChild("ignored");
    ignored->AddComponent<LayoutElement>()->ignoreLayout = true;
    loop.Step();

    EXPECT_FLOAT_EQ(SizeOf(column).y, 30 + 100 + 5 + 50 + 5 + 70 + 40)
        << "padding + rows + spacing; hidden and ignored skipped";
    const float top = 1920;
    ExpectRect(WorldRect(rows[0]), {10, top - 30 - 100, 470, 100}, "first row under the top padding, full width");
    ExpectRect(WorldRect(rows[1]), {10, top - 135 - 50, 470, 50}, "second row after the spacing");
    ExpectRect(WorldRect(rows[2]), {10, top - 190 - 70, 470, 70}, "third row");

    // Flexible space: a fixed-height column shares what is left by flexible weight.
    column->GetComponent<ContentSizeFitter>()->SetEnabled(false);
    column->Rect().sizeDelta.y = 30 + 40 + 10 + 220;  // padding, two spacings, the rows
    rows[0]->GetComponent<LayoutElement>()->flexibleHeight = 1;
    rows[2]->GetComponent<LayoutElement>()->flexibleHeight = 3;
    loop.Step();
    EXPECT_FLOAT_EQ(SizeOf(rows[0]).y, 100 + 0) << "no room beyond the preferred heights (220): preferred";
    column->Rect().sizeDelta.y += 40;
    loop.Step();
    EXPECT_FLOAT_EQ(SizeOf(rows[0]).y, 110) << "a quarter of 40 extra";
    EXPECT_FLOAT_EQ(SizeOf(rows[2]).y, 100) << "three quarters of 40 extra";
    EXPECT_FLOAT_EQ(SizeOf(rows[1]).y, 50) << "not flexible";
}

TEST_F(UiTest, HorizontalGroupAlignsAndGridFillsRows) {
    RectTransform r;
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.sizeDelta = {300, 100};
    Node* rowNode = Add(canvasNode, "row", r);
    auto* row = rowNode->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 10;
    row->childAlignment = TextAnchor::MiddleRight;
    row->childControlHeight = false;
    std::vector<Node*> items;
    for (int i = 0; i < 2; ++i) {
        Node* n = rowNode->AddChild("item");
        n->Rect().sizeDelta = {0, 40};
        n->AddComponent<LayoutElement>()->preferredWidth = 50;
        items.push_back(n);
    }
    loop.Step();
    ExpectRect(WorldRect(items[0]), {190, 30, 50, 40}, "right-aligned block, vertically centred");
    ExpectRect(WorldRect(items[1]), {250, 30, 50, 40}, "second after spacing, flush right");

    r.sizeDelta = {330, 0};
    r.anchorMin = r.anchorMax = r.pivot = {0, 1};
    Node* gridNode = Add(canvasNode, "grid", r);
    auto* grid = gridNode->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 80};
    grid->spacing = {10, 20};
    gridNode->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    std::vector<Node*> cells;
    for (int i = 0; i < 7; ++i) cells.push_back(gridNode->AddChild("cell"));
    loop.Step();
    EXPECT_EQ(grid->ColumnsAndRows(7, 330), std::make_pair(3, 3)) << "three 100-wide cells fit in 330 with 10 spacing";
    EXPECT_FLOAT_EQ(SizeOf(gridNode).y, 3 * 80 + 2 * 20) << "three rows";
    ExpectRect(WorldRect(cells[0]), {0, 1920 - 80, 100, 80}, "first cell top-left");
    ExpectRect(WorldRect(cells[4]), {110, 1920 - 180, 100, 80}, "fifth cell: second row, second column");
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    loop.Step();
    ExpectRect(WorldRect(cells[6]), {0, 1920 - 4 * 80 - 3 * 20, 100, 80},
               "fixed two columns: seventh cell on row four");
}

TEST_F(UiTest, TextLabelsWishForTheirWrappedHeight) {
    RectTransform r;
    r.anchorMin = r.anchorMax = r.pivot = {0, 1};
    r.sizeDelta = {400, 0};
    Node* column = Add(canvasNode, "column", r);
    auto* group = column->AddComponent<VerticalLayoutGroup>();
    group->childForceExpandWidth = true;
    column->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto* shortText = column->AddChild("short")->AddComponent<TextLabel>();
    shortText->SetText("Hi");
    auto* longText = column->AddChild("long")->AddComponent<TextLabel>();
    longText->SetText("This sentence is long enough that it must wrap onto several lines in 400 units.");
    loop.Step();
    const float one = SizeOf(shortText->GetNode()).y;
    EXPECT_GT(one, 20) << "a line of 36-pixel text";
    EXPECT_GE(SizeOf(longText->GetNode()).y, one * 2.5f) << "the long text wrapped to three or more lines";
    EXPECT_NEAR(SizeOf(column).y, one + SizeOf(longText->GetNode()).y, 0.01) << "the column fits both";

    // A capped label in a row wraps at the cap and hugs its widest line.
    Node* row = Add(canvasNode, "row", r);
    row->AddComponent<HorizontalLayoutGroup>();
    row->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto* capped = row->AddChild("capped")->AddComponent<TextLabel>();
    capped->SetText("Someone posted this an hour ago.");
    capped->maxPreferredWidth = capped->PreferredWidth(1) * 0.8f;
    loop.Step();
    const float width = SizeOf(capped->GetNode()).x;
    EXPECT_LE(width, capped->maxPreferredWidth + 0.01f) << "no wider than the cap";
    EXPECT_LT(width, capped->maxPreferredWidth - 1) << "as wide as the wrapped text, not the cap";
    EXPECT_EQ(capped->LayoutFor(width, 1).lines.size(), 2u) << "the same two lines at that width";
}

TEST_F(UiTest, RaycastIsTopmostFirstAndRespectsMasksAndGroups) {
    RectTransform full;
    full.anchorMin = {0, 0}, full.anchorMax = {1, 1}, full.sizeDelta = {0, 0};
    Node* back = Add(canvasNode, "back", full);
    back->AddComponent<Image>();
    RectTransform box;
    box.sizeDelta = {200, 200};
    Node* maskNode = Add(canvasNode, "mask", box);  // (440, 860) .. (640, 1060)
    maskNode->AddComponent<RectMask>();
    maskNode->AddComponent<Image>();
    RectTransform big;
    big.sizeDelta = {600, 100};
    Node* inside = Add(maskNode, "inside", big);  // wider than the mask
    inside->AddComponent<Image>();
    Node* overlay = Add(canvasNode, "overlay", box);
    overlay->AddComponent<Image>();
    auto* group = overlay->AddComponent<OpacityGroup>();

    auto names = [&](Vec2 p) {
        std::string out;
        for (const auto& h : ui.Raycast(p)) out += (out.empty() ? "" : ",") + h.node->Name();
        return out;
    };
    EXPECT_EQ(names({540, 960}), "overlay,inside,mask,back") << "later siblings and children are on top";
    group->blocksRaycasts = false;
    EXPECT_EQ(names({540, 960}), "inside,mask,back") << "a group that lets the pointer through";
    EXPECT_EQ(names({300, 960}), "back") << "the part of a child outside its mask is not hit";
    maskNode->GetComponent<RectMask>()->SetEnabled(false);
    EXPECT_EQ(names({300, 960}), "inside,back") << "without the mask the child's overhang is hit";
    inside->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(names({300, 960}), "back") << "graphics that are not targets are skipped";
}
