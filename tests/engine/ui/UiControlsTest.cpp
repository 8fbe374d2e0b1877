/*
 * Drives the UI controls with simulated pointer, wheel and key input, with no window or renderer.
 * Tests build a small node tree under one canvas, feed input, advance frames through ManualLoop,
 * then read back component state or node positions. Input takes effect in a frame, so a Step or
 * Steps call stands between an event and the check on it. Coordinates are screen pixels with y
 * upwards, and (540, 960) is the centre of the 1080 x 1920 screen. Screen and Input are shared by
 * the whole process, so the fixture resets them for each test.
 */
#include "engine/FrameLoop.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;

namespace {

class UiControls : public ::testing::Test {
protected:
    // Puts the shared screen size, safe area and input state back to known values before building
    // the canvas, so an earlier test that changed them cannot shift the positions hard-coded
    // below.
    void SetUp() override {
        Screen::SetSize(1080, 1920);
        Screen::SetSafeArea({});
        Input::Instance().Reset();
        canvasNode = loop.Root()->AddChild("Canvas");
        canvasNode->AddComponent<Canvas>();
    }
    void TearDown() override { Input::Instance().Reset(); }
    // With the default anchors and position the box is centred in its parent: a 200 x 100 box on
    // the canvas covers x 440 to 640 and y 910 to 1010, so a tap at (540, 960) hits it.
    Node* Box(Node* parent, const char* name, Vec2 size, Vec2 position = {}) {
        Node* n = parent->AddChild(name);
        n->Rect().sizeDelta = size;
        n->Rect().anchoredPosition = position;
        n->AddComponent<Image>();
        return n;
    }
    // A 1000-tall viewport (centre of the screen) with a top-anchored content of `height`.
    ScrollRect* MakeScroll(float height) {
        Node* view = Box(canvasNode, "view", {800, 1000});
        view->AddComponent<RectMask>();
        Node* content = view->AddChild("content");
        // The content spans the view's top edge and hangs from its own top. anchoredPosition.y is
        // therefore 0 when scrolled to the top and grows as the content moves up; the view itself
        // covers y 460 to 1460.
        content->Rect().anchorMin = {0, 1};
        content->Rect().anchorMax = {1, 1};
        content->Rect().pivot = {0.5f, 1};
        content->Rect().sizeDelta = {0, height};
        auto* scroll = view->AddComponent<ScrollRect>();
        scroll->content = content;
        return scroll;
    }
    // Queues press and release together and runs one frame, so both reach the controls in the same
    // Step. Tests that need a frame between them, as for drags or a re-ordered list, send the
    // events themselves.
    void Tap(Vec2 p) {
        Input::Instance().PointerDown(p);
        Input::Instance().PointerUp(p);
        loop.Step();
    }
    ManualLoop loop;
    // Takes a reference into `loop`, so it must stay declared after it: members are built in this
    // order and destroyed in reverse.
    UiSystem ui{loop.loop};
    Node* canvasNode = nullptr;
};

}  // namespace

TEST_F(UiControls, ButtonClicksOnlyWhenReleasedOverItAndInteractable) {
    Node* node = Box(canvasNode, "button", {200, 100});
    auto* button = node->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    loop.Step();
    Tap({540, 960});
    EXPECT_EQ(clicks, 1) << "press and release over the button";
    Input::Instance().PointerDown({540, 960});
    // (100, 100) is outside the button, so a press that began on it must not count.
    Input::Instance().PointerUp({100, 100});
    loop.Step();
    EXPECT_EQ(clicks, 1) << "released elsewhere: no click";
    button->SetInteractable(false);
    Tap({540, 960});
    EXPECT_EQ(clicks, 1) << "non-interactable";
    button->SetInteractable(true);
    // The group sits on the button's own node. The button's own flag is true again here, so
    // IsInteractable must take the group into account as well.
    node->AddComponent<OpacityGroup>()->interactable = false;
    Tap({540, 960});
    EXPECT_EQ(clicks, 1) << "a non-interactable group above";
    EXPECT_FALSE(button->IsInteractable());
}

TEST_F(UiControls, ScrollViewNormalisedPositionZeroIsTheBottom) {
    ScrollRect* scroll = MakeScroll(3000);
    std::vector<float> changes;
    scroll->onValueChanged.AddListener([&](Vec2 v) { changes.push_back(v.y); });
    loop.Step();
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1, 1e-4) << "content top at the viewport top: 1";
    // 3000 of content in a 1000 view hides 2000, and the position is y = (1 - n) * 2000: n = 0
    // gives 2000, n = 0.25 gives 1500 and n = 1 gives 0. The setter acts at once, with no Step
    // before the checks.
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(scroll->content->Rect().anchoredPosition.y, 2000, 0.01) << "moved up by the hidden 2000";
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-4) << "bottom";
    ASSERT_FALSE(changes.empty()) << "value-changed fired";
    EXPECT_NEAR(changes.back(), 0, 1e-4);
    scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(scroll->content->Rect().anchoredPosition.y, 1500, 0.01) << "a quarter above the bottom";

    // The wheel scrolls and stops at the edges.
    Input::Instance().PointerMove({540, 960});
    // Only 500 is left below at this point, so a far larger wheel movement must stop at the edge.
    // A negative wheel value goes towards the bottom, a positive one back up.
    Input::Instance().Wheel(-1000);
    loop.Step();
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-4) << "wheel down to the end, clamped";
    Input::Instance().Wheel(1);
    loop.Step();
    EXPECT_NEAR(scroll->content->Rect().anchoredPosition.y, 2000 - scroll->scrollSensitivity, 0.01) << "one line up";

    // A drag moves the content with the pointer; released, it keeps going (inertia) and slows.
    scroll->SetVerticalNormalizedPosition(0.5f);
    loop.Step();
    // Halfway is y = 1000, which leaves 1000 free in both directions, so the 200 drag below never
    // meets an edge and can be compared exactly.
    const float start = scroll->content->Rect().anchoredPosition.y;
    Input::Instance().PointerDown({540, 900});
    loop.Step();
    for (int i = 1; i <= 5; ++i) {
        Input::Instance().PointerMove({540, 900.0f + i * 40});
        loop.Step();
    }
    EXPECT_NEAR(scroll->content->Rect().anchoredPosition.y, start + 200, 0.01) << "follows the pointer";
    // Released where the last move ended, so the release adds no distance and what follows comes
    // from the velocity gathered in the drag.
    Input::Instance().PointerUp({540, 1100});
    loop.Step();
    const float released = scroll->content->Rect().anchoredPosition.y;
    loop.Steps(3);
    const float later = scroll->content->Rect().anchoredPosition.y;
    EXPECT_GT(later, released) << "inertia carries it on";
    loop.Steps(200);
    // The velocity must really reach zero; one that merely keeps shrinking could still fail here.
    EXPECT_FLOAT_EQ(scroll->Velocity().y, 0) << "and it comes to rest";
    EXPECT_LE(scroll->content->Rect().anchoredPosition.y, 2000.01f) << "within the content";
}

TEST_F(UiControls, DraggingFromAButtonScrollsInsteadOfClicking) {
    ScrollRect* scroll = MakeScroll(3000);
    Node* buttonNode = Box(scroll->content, "button", {400, 200});
    buttonNode->Rect().anchorMin = buttonNode->Rect().anchorMax = {0.5f, 1};
    // Anchored to the content's top centre, the button covers y 1060 to 1260 and moves along with
    // the content.
    buttonNode->Rect().anchoredPosition = {0, -300};  // on screen: centre at y = 1460 - 300
    int clicks = 0;
    buttonNode->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    loop.Step();
    Input::Instance().PointerDown({540, 1160});
    loop.Step();
    // The content is already at its top, so pulling down 60 stretches it past the edge and y goes
    // negative. The pointer is still within the button's original area on release, so it is the
    // drag that must cancel the click.
    Input::Instance().PointerMove({540, 1100});
    loop.Step();
    Input::Instance().PointerUp({540, 1100});
    loop.Step();
    EXPECT_EQ(clicks, 0) << "a drag is not a click";
    EXPECT_LT(scroll->content->Rect().anchoredPosition.y, -1) << "the drag pulled the content down (elastic)";
    // The spring must finish first, as the tap below aims at the button's original place.
    loop.Steps(60);
    EXPECT_NEAR(scroll->content->Rect().anchoredPosition.y, 0, 0.5) << "and it sprang back";
    Tap({540, 1160});
    EXPECT_EQ(clicks, 1) << "a plain tap on the button still clicks";
}

TEST_F(UiControls, ShortContentRestsAtTheTopAndSpringsBack) {
    ScrollRect* scroll = MakeScroll(400);
    loop.Step();
    // With 400 of content in a 1000 view nothing is hidden, so the resting place at the top reads
    // 0, whereas for tall content the top reads 1.
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-4) << "content shorter than the view reads 0";
    // Set directly, without a drag, so the spring has to work from the position alone.
    scroll->content->Rect().anchoredPosition.y = 150;  // pulled up past the edge
    loop.Steps(60);
    EXPECT_NEAR(scroll->content->Rect().anchoredPosition.y, 0, 0.5) << "elastic: back to the top";
}

TEST_F(UiControls, InputFieldTypesEditsCapsAndSubmits) {
    Node* node = Box(canvasNode, "field", {600, 100});
    Node* textNode = node->AddChild("text");
    textNode->Rect().anchorMin = {0, 0};
    textNode->Rect().anchorMax = {1, 1};
    textNode->Rect().sizeDelta = {0, 0};
    auto* field = node->AddComponent<InputField>();
    field->textComponent = textNode->AddComponent<TextLabel>();
    field->characterLimit = 6;
    std::vector<std::string> values, submitted;
    field->onValueChanged.AddListener([&](const std::string& v) { values.push_back(v); });
    field->onSubmit.AddListener([&](const std::string& v) { submitted.push_back(v); });
    loop.Step();

    // This text must be dropped, not held until the field gets focus; otherwise it would turn up
    // in the checks below.
    Input::Instance().Type("ignored");
    loop.Step();
    EXPECT_EQ(field->Text(), "") << "typing before focus does nothing";
    Tap({540, 960});
    EXPECT_TRUE(field->IsFocused()) << "a press focuses the field";
    Input::Instance().Type("Zoé");
    loop.Step();
    // Removing a single byte would leave half of the é behind as broken UTF-8.
    Input::Instance().KeyDown(Key::Backspace);
    loop.Step();
    EXPECT_EQ(field->Text(), "Zo") << "backspace removes one code point (é is two bytes)";
    Input::Instance().KeyDown(Key::Home);
    loop.Step();
    Input::Instance().Type("<b>");
    loop.Step();
    EXPECT_EQ(field->Text(), "<b>Zo") << "typed at the caret after Home";
    EXPECT_FALSE(field->textComponent->richText) << "typed tags are shown, not applied";
    // Five of the six code points are used, so only "1" fits. It goes in at the caret, after
    // "<b>", and the overflow is cut from the new text without pushing out "Zo".
    Input::Instance().Type("12345");
    loop.Step();
    EXPECT_EQ(field->Text(), "<b>1Zo") << "capped at six code points";
    EXPECT_EQ(values.back(), "<b>1Zo") << "value-changed carries the text";
    Input::Instance().KeyDown(Key::Return);
    loop.Step();
    EXPECT_EQ(submitted, std::vector<std::string>{"<b>1Zo"}) << "return submits";
    EXPECT_FALSE(field->IsFocused()) << "and leaves the field";
    field->SetText("far too long");
    EXPECT_EQ(field->Text(), "far to") << "set text is capped too";
}

// Ctrl+A selects the whole text; what comes next acts on all of it.
TEST_F(UiControls, InputFieldSelectAllIsTypedOverErasedOrLeft) {
    Node* node = Box(canvasNode, "field", {600, 100});
    Node* textNode = node->AddChild("text");
    textNode->Rect().anchorMin = {0, 0};
    textNode->Rect().anchorMax = {1, 1};
    textNode->Rect().sizeDelta = {0, 0};
    auto* field = node->AddComponent<InputField>();
    field->textComponent = textNode->AddComponent<TextLabel>();
    field->characterLimit = 10;
    loop.Step();
    Tap({540, 960});
    ASSERT_TRUE(field->IsFocused());
    struct Case {
        const char* what;
        std::function<void()> then;
        std::string text;
        size_t caret;
    } cases[] = {
        {"typing replaces it", [] { Input::Instance().Type("new"); }, "new", 3},
        {"backspace erases it", [] { Input::Instance().KeyDown(Key::Backspace); }, "", 0},
        {"delete erases it", [] { Input::Instance().KeyDown(Key::Delete); }, "", 0},
        {"left ends it at the start", [] { Input::Instance().KeyDown(Key::Left); }, "https://", 0},
        {"end ends it at the end", [] { Input::Instance().KeyDown(Key::End); }, "https://", 8},
        {"a long paste is capped", [] { Input::Instance().Type("https://example.org"); }, "https://ex", 10},
    };
    for (const Case& c : cases) {
        // Restores the same eight characters for each case. The field keeps its focus from the
        // single tap above, since no case presses Return.
        field->SetText("https://");
        Input::Instance().KeyDown(Key::SelectAll);
        loop.Step();
        EXPECT_TRUE(field->AllSelected()) << c.what;
        // The test never creates the "Selection" child; it must already exist under the text node
        // by now, and its active state shows whether the highlight is visible.
        EXPECT_TRUE(textNode->FindChild("Selection")->ActiveSelf()) << c.what << ": the selection is shown";
        c.then();
        loop.Step();
        EXPECT_EQ(field->Text(), c.text) << c.what;
        EXPECT_EQ(field->CaretPosition(), c.caret) << c.what;
        EXPECT_FALSE(field->AllSelected()) << c.what;
        EXPECT_FALSE(textNode->FindChild("Selection")->ActiveSelf()) << c.what;
    }
    field->SetText("");
    Input::Instance().KeyDown(Key::SelectAll);
    loop.Step();
    EXPECT_FALSE(field->AllSelected()) << "nothing to select";
}

// Anchors are the area's edges as fractions of the screen: for y 60 and height 1780, 60 / 1920 =
// 0.03125 and (60 + 1780) / 1920 = 0.958333. The second half checks that the component applies
// them to a real node.
TEST_F(UiControls, SafeAreaAnchorsCoverTheSafeRectangle) {
    struct Case {
        RectF area;
        Vec2 min, max;
    } cases[] = {{{0, 0, 1080, 1920}, {0, 0}, {1, 1}}, {{0, 60, 1080, 1780}, {0, 0.03125f}, {1, 0.95833333f}}};
    for (const auto& c : cases) {
        auto [mn, mx] = SafeAreaAnchors(c.area, 1080, 1920);
        EXPECT_NEAR(mn.x, c.min.x, 1e-5) << "min x";
        EXPECT_NEAR(mn.y, c.min.y, 1e-5) << "min y";
        EXPECT_NEAR(mx.x, c.max.x, 1e-5) << "max x";
        EXPECT_NEAR(mx.y, c.max.y, 1e-5) << "max y";
    }
    Screen::SetSafeArea({0, 60, 1080, 1780});
    Node* safe = canvasNode->AddChild("safe");
    safe->AddComponent<SafeArea>();
    loop.Step();
    EXPECT_NEAR(WorldRect(safe).y, 60, 0.01) << "the node sits on the safe area";
    EXPECT_NEAR(WorldRect(safe).height, 1780, 0.01);
    Screen::SetSafeArea({});
}

// A list row clicks on the tap that went down on it, even when the list re-ordered under the finger
// before it lifted; a drag or a release far away clicks nothing.
TEST_F(UiControls, ATapClicksTheRowUnderTheFingerWhenItWentDown) {
    struct Case {
        const char* what;
        bool reorderBeforeRelease;
        Vec2 releaseOffset;
        bool tapsWhatWasPressed;
        const char* clicked;  // "" none
    };
    const Case cases[] = {
        {"a plain tap", false, {0, 0}, true, "maya"},
        {"the list re-orders between down and up", true, {0, 0}, true, "maya"},
        {"a small wobble is still a tap", true, {12, -8}, true, "maya"},
        {"released far away", false, {0, 300}, true, ""},
        {"an ordinary button: the row under the finger at release must be the one pressed", true, {0, 0}, false, ""},
    };
    for (const Case& c : cases) {
        // The list covers y 760 to 1160, so the upper row is 960 to 1160 and the lower one 760 to
        // 960.
        Node* list = canvasNode->AddChild("list");
        list->Rect().sizeDelta = {800, 400};
        auto* column = list->AddComponent<VerticalLayoutGroup>();
        column->childControlHeight = true;
        column->childControlWidth = true;
        column->childForceExpandWidth = true;
        std::string clicked;
        auto row = [&](const char* name) {
            Node* n = Box(list, name, {800, 200});
            n->AddComponent<LayoutElement>()->preferredHeight = 200;
            auto* b = n->AddComponent<Button>();
            b->tapsWhatWasPressed = c.tapsWhatWasPressed;
            // `name` is captured by value because the parameter is gone once `row` returns, while
            // `clicked` must be a reference to record the result.
            b->onClick.AddListener([&clicked, name] { clicked = name; });
            return n;
        };
        Node* maya = row("maya");
        row("tomas");
        loop.Step();
        const Vec2 press{540, 1060};  // the upper row: Maya's
        Input::Instance().PointerDown(press);
        // The press needs a frame of its own, so that it lands on Maya's row before the order
        // changes.
        loop.Step();
        if (c.reorderBeforeRelease) {
            // Sibling order sets the column order, so Maya drops to the lower row and Tomas is
            // under the finger at release. An ordinary button then clicks for neither, since the
            // pressed and released rows differ.
            maya->SetAsLastSibling();  // a new message in Tomas's thread puts his row on top
            loop.Step();
        }
        // An offset of 300 ends at y 1360, above the list; (12, -8) ends at (552, 1052), still in
        // the upper row.
        Input::Instance().PointerUp(press + c.releaseOffset);
        loop.Step();
        EXPECT_EQ(clicked, c.clicked) << c.what;
        // The next case builds its list in the same place, so this one must be gone before the
        // next press.
        list->Destroy();
        loop.Step();
    }
}
