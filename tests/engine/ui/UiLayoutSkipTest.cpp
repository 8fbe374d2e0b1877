// The layout phase skips canvases in which nothing changed: every kind of change must still reach
// the layout, frame for frame exactly as a canvas laid out every frame.
#include "engine/FrameLoop.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace engine;

namespace {

// A layout source that cannot tell when it changed: its canvas is laid out every frame, as all
// canvases were before the skip existed. It wishes for nothing.
class OpaqueSource : public Behaviour, public LayoutSource {
public:
    float MinSize(int) const override { return -1; }
    float PreferredSize(int) const override { return -1; }
    float FlexibleSize(int) const override { return -1; }
};

// Moves its node every frame to where its group does not place it (a tween fighting the layout):
// the frame looks the same before each layout pass, yet each pass has work to do.
class Pusher : public Behaviour {
protected:
    void Update() override { GetNode()->Rect().anchoredPosition = {77, -5}; }
};

// One small thread screen: a column that fits its rows (bubbles of text in row groups, a spacer),
// a grid of cells and a fixed box.
struct Tree {
    Node* canvasNode = nullptr;
    Canvas* canvas = nullptr;
    Node* column = nullptr;
    VerticalLayoutGroup* columnGroup = nullptr;
    ContentSizeFitter* fitter = nullptr;
    std::vector<Node*> rows;
    std::vector<TextLabel*> labels;
    LayoutElement* spacer = nullptr;
    Node* grid = nullptr;
    GridLayoutGroup* gridGroup = nullptr;
    Node* box = nullptr;
    TextLabel* fittedLabel = nullptr;

    static Node* AddRow(Node* column, const std::string& text, Tree* tree) {
        Node* row = column->AddChild("Row");
        auto* rowGroup = row->AddComponent<HorizontalLayoutGroup>();
        rowGroup->childAlignment = TextAnchor::UpperRight;
        Node* bubble = row->AddChild("Bubble");
        bubble->AddComponent<VerticalLayoutGroup>()->padding = {20, 20, 10, 10};
        auto* label = bubble->AddChild("Text")->AddComponent<TextLabel>();
        label->SetText(text);
        label->style.fontSize = 40;
        label->maxPreferredWidth = 500;
        if (tree) tree->rows.push_back(row), tree->labels.push_back(label);
        return row;
    }

    explicit Tree(Node* root, bool laidOutEveryFrame) {
        canvasNode = root->AddChild("Canvas");
        canvas = canvasNode->AddComponent<Canvas>();
        if (laidOutEveryFrame) canvasNode->AddComponent<OpaqueSource>();
        column = canvasNode->AddChild("Column");
        column->Rect().anchorMin = {0, 1};
        column->Rect().anchorMax = {1, 1};
        column->Rect().pivot = {0.5f, 1};
        columnGroup = column->AddComponent<VerticalLayoutGroup>();
        columnGroup->spacing = 12;
        columnGroup->padding = {30, 30, 30, 30};
        columnGroup->childForceExpandWidth = true;
        fitter = column->AddComponent<ContentSizeFitter>();
        fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
        AddRow(column, "Hey! Are you still up?", this);
        spacer = column->AddChild("Spacer")->AddComponent<LayoutElement>();
        spacer->minHeight = 40;
        AddRow(column, "I found the café we talked about. Tiny place, amazing pasta.", this);
        AddRow(column, "Friday at eight?", this);
        grid = canvasNode->AddChild("Grid");
        grid->Rect().sizeDelta = {600, 300};
        gridGroup = grid->AddComponent<GridLayoutGroup>();
        gridGroup->cellSize = {100, 80};
        for (int i = 0; i < 5; ++i) grid->AddChild("Cell");
        box = canvasNode->AddChild("Box");
        box->Rect().sizeDelta = {200, 100};
        // A group that leaves its children's sizes alone reads a fitted child's height before the
        // child's fitter sets it: such a layout needs a second pass to come to rest.
        Node* stack = canvasNode->AddChild("Stack");
        stack->Rect().sizeDelta = {600, 800};
        auto* stackGroup = stack->AddComponent<VerticalLayoutGroup>();
        stackGroup->childControlHeight = false;
        stackGroup->spacing = 10;
        Node* fitted = stack->AddChild("Fitted");
        fitted->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
        fitted->AddComponent<VerticalLayoutGroup>();
        fittedLabel = fitted->AddChild("Text")->AddComponent<TextLabel>();
        fittedLabel->SetText("Short");
        stack->AddChild("Below")->Rect().sizeDelta = {100, 50};
    }
};

// Every rectangle under the two canvases is bit for bit the same.
void ExpectSameLayout(const Node* a, const Node* b, const std::string& path) {
    ASSERT_EQ(a->ChildCount(), b->ChildCount()) << path;
    EXPECT_EQ(std::memcmp(&a->Rect(), &b->Rect(), sizeof(RectTransform)), 0)
        << path << ": size " << a->Rect().sizeDelta.x << " x " << a->Rect().sizeDelta.y << " against "
        << b->Rect().sizeDelta.x << " x " << b->Rect().sizeDelta.y << ", position " << a->Rect().anchoredPosition.x
        << ", " << a->Rect().anchoredPosition.y << " against " << b->Rect().anchoredPosition.x << ", "
        << b->Rect().anchoredPosition.y;
    for (size_t i = 0; i < a->ChildCount(); ++i)
        ExpectSameLayout(a->Child(i), b->Child(i), path + "/" + a->Child(i)->Name() + std::to_string(i));
}

// The rectangles of a subtree, in tree order, as bytes.
std::string RectBytes(const Node* node) {
    std::string out(reinterpret_cast<const char*>(&node->Rect()), sizeof(RectTransform));
    for (const auto& child : node->Children()) out += RectBytes(child.get());
    return out;
}

class LayoutSkipTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(1080, 1920);
        Screen::SetSafeArea({});
    }
    void TearDown() override { Screen::SetSize(1080, 1920); }
    ManualLoop loop;
    UiSystem ui{loop.loop};
};

}  // namespace

TEST_F(LayoutSkipTest, AnUnchangedCanvasIsSkippedAndOneThatCannotTellIsNot) {
    Tree skipping(loop.Root(), false);
    loop.Steps(3);
    const uint64_t runs = ui.LayoutRuns(), skips = ui.LayoutSkips();
    loop.Steps(5);
    EXPECT_EQ(ui.LayoutRuns(), runs) << "a settled canvas is not laid out again";
    EXPECT_EQ(ui.LayoutSkips(), skips + 5) << "one skip per frame";

    Tree everyFrame(loop.Root(), true);
    loop.Steps(3);
    const uint64_t runsBoth = ui.LayoutRuns();
    loop.Steps(4);
    EXPECT_EQ(ui.LayoutRuns(), runsBoth + 4) << "the canvas with a source that cannot tell runs every frame";
}

TEST_F(LayoutSkipTest, EveryKindOfChangeIsLaidOutAsWhenLayoutRanEveryFrame) {
    struct Case {
        const char* what;
        std::function<void(Tree&)> change;
        bool restored = false;  // the layout puts the changed values back
    } cases[] = {
        {"label text",
         [](Tree& t) { t.labels[0]->SetText("A much longer line that has to wrap at the cap, twice over"); }},
        {"label font size", [](Tree& t) { t.labels[1]->style.fontSize = 60; }},
        {"label width cap", [](Tree& t) { t.labels[1]->maxPreferredWidth = 300; }},
        {"label rich text off",
         [](Tree& t) { t.labels[2]->SetText("<b>Friday</b> at eight?"), t.labels[2]->richText = false; }},
        {"layout element size", [](Tree& t) { t.spacer->minHeight = 400; }},
        {"layout element ignored", [](Tree& t) { t.spacer->ignoreLayout = true; }},
        {"layout element disabled", [](Tree& t) { t.spacer->SetEnabled(false); }},
        {"group spacing", [](Tree& t) { t.columnGroup->spacing = 40; }},
        {"group padding", [](Tree& t) { t.columnGroup->padding.top = 200; }},
        {"group expand flag", [](Tree& t) { t.columnGroup->childForceExpandWidth = false; }},
        {"group alignment",
         [](Tree& t) { t.rows[2]->GetComponent<HorizontalLayoutGroup>()->childAlignment = TextAnchor::UpperLeft; }},
        {"fitter mode", [](Tree& t) { t.fitter->verticalFit = ContentSizeFitter::FitMode::MinSize; }},
        {"grid cell size",
         [](Tree& t) {
             t.gridGroup->cellSize = {150, 60};
         }},
        {"grid constraint",
         [](Tree& t) {
             t.gridGroup->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
             t.gridGroup->constraintCount = 2;
         }},
        {"row deactivated", [](Tree& t) { t.rows[0]->SetActive(false); }},
        {"sibling order", [](Tree& t) { t.rows[2]->SetAsFirstSibling(); }},
        {"row moved to another parent", [](Tree& t) { t.rows[1]->SetParent(t.grid); }},
        {"text of a fitted child that comes to rest in two passes",
         [](Tree& t) { t.fittedLabel->SetText("A longer text\nover\nfour lines\nnow"); }},
        {"a position set again every frame", [](Tree& t) { t.rows[0]->AddComponent<Pusher>(); }, true},
        {"row added", [](Tree& t) { Tree::AddRow(t.column, "A new message 🌙", nullptr); }},
        {"row destroyed", [](Tree& t) { t.rows[1]->Destroy(); }},
        {"size of a free rectangle", [](Tree& t) { t.grid->Rect().sizeDelta.x = 250; }},
        {"anchors of the column", [](Tree& t) { t.column->Rect().anchorMin.x = 0.25f; }},
        {"position a group overrides",
         [](Tree& t) {
             t.rows[0]->Rect().anchoredPosition = {77, -5};
         },
         true},
        {"size a group overrides",
         [](Tree& t) {
             t.rows[2]->Rect().sizeDelta = {3, 3};
         },
         true},
        {"canvas reference size",
         [](Tree& t) {
             t.canvas->referenceResolution = {720, 1280};
         }},
        {"screen size", [](Tree&) { Screen::SetSize(1600, 1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen::SetSize(1080, 1920);
        ManualLoop l;
        UiSystem system(l.loop);
        Tree skipping(l.Root(), false), reference(l.Root(), true);
        l.Steps(3);
        const uint64_t skipsBefore = system.LayoutSkips();
        l.Step();
        ASSERT_GT(system.LayoutSkips(), skipsBefore) << "the canvas had settled before the change";
        const std::string settled = RectBytes(reference.canvasNode);
        c.change(skipping);
        c.change(reference);
        for (int frame = 0; frame < 3; ++frame) {
            l.Step();
            ExpectSameLayout(skipping.canvasNode, reference.canvasNode, std::string("frame ") + std::to_string(frame));
        }
        // (Values a group overrides come back as they were: the comparison above is the proof.)
        if (!c.restored) {
            EXPECT_TRUE(RectBytes(reference.canvasNode) != settled)
                << "the change moves something (else the case proves nothing)";
        }
    }
}
