/*
 * Exercises small UI behaviours (click ripple, rotating icon, breathing star, fading scroll
 * handle, culling flag, safe area, per-platform element) on a loop that moves only when a test
 * steps it. A test builds nodes under the fixture's canvas, advances time with Step or RunFor,
 * then reads back scales, colours, anchors and active flags. Where a component must be configured
 * before it is first shown, the node is made inactive, the fields are set and only then is it
 * activated. The screen, the input and the random source are shared by the whole process, so the
 * fixture puts them back between tests.
 */
#include "engine/FrameLoop.h"
#include "engine/ObjectPool.h"
#include "engine/Random.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/Widgets.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace game;

namespace {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With this size the canvas centre is at pointer position (540, 960), which the press
        // positions in the ripple test are counted from.
        Screen::SetSize(1080, 1920);
        Screen::SetSafeArea({});
        Input::Instance().Reset();
        canvas = loop.Root()->AddChild("Canvas");
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override {
        Input::Instance().Reset();
        Screen::SetSafeArea({});
        // A test may install a source that captures its own locals by reference, as the shiner
        // test does. It has to go before another test draws a number, since those locals are gone
        // by then.
        Random::SetSource(nullptr);
    }
    // The Image matters as much as the size: tests set and read the colour through it on the nodes
    // made here.
    Node* Box(Node* parent, const char* name, Vec2 size) {
        Node* n = parent->AddChild(name);
        n->Rect().sizeDelta = size;
        n->AddComponent<Image>();
        return n;
    }
    ManualLoop loop;
    // Built from the loop, so it must stay declared after it; members are also destroyed in
    // reverse order, the UI system before the loop.
    UiSystem ui{loop.loop};
    Node* canvas = nullptr;
};

}  // namespace

TEST_F(WidgetTest, RippleOnlyFromClippingButtonsAndBackToThePool) {
    Node* plain = Box(canvas, "plain", {200, 100});
    // 300 above the centre, so the button spans y 1210 to 1310 and the first press at y 1260 hits
    // its middle. The masked button stays at the centre, spanning 910 to 1010, so the two never
    // overlap.
    plain->Rect().anchoredPosition = {0, 300};
    plain->AddComponent<Button>();
    Node* button = Box(canvas, "masked", {200, 100});
    button->AddComponent<Button>();
    button->AddComponent<RectMask>();
    button->GetComponent<Image>()->color = {0.5f, 0.6f, 0.7f, 0.9f};
    Node* label = button->AddChild("label");
    auto* effect = canvas->AddComponent<ClickWaveEffect>();
    // Counts how often the template builds a node, which tells a newly made ripple from one taken
    // back out of the pool.
    int made = 0;
    NodeTemplate waveTemplate("wave", [&](Node* parent) {
        ++made;
        Node* n = parent->AddChild("wave");
        n->Rect().sizeDelta = {100, 100};
        n->AddComponent<Image>();
        return n;
    });
    ObjectPool pool;
    effect->WaveObject = &waveTemplate;
    effect->pool = &pool;
    loop.Step();
    Input::Instance().PointerDown({540, 1260});  // on the button without a mask
    loop.Step();
    EXPECT_EQ(made, 0) << "a button that does not clip gets no ripple";

    Input::Instance().PointerUp({540, 1260});
    Input::Instance().PointerDown({560, 970});  // 20 right and 10 up of the masked button's centre
    loop.Step();
    ASSERT_EQ(made, 1) << "a ripple under the clipping button";
    Node* wave = button->Child(0);
    ASSERT_EQ(wave->Name(), "wave") << "placed first, under the label";
    EXPECT_EQ(pool.TemplateOf(wave), &waveTemplate) << "spawned from the pool";
    EXPECT_EQ(button->Child(1), label);
    EXPECT_NEAR(wave->Rect().anchoredPosition.x, 20, 1e-3) << "at the pointer";
    EXPECT_NEAR(wave->Rect().anchoredPosition.y, 10, 1e-3);
    // Read in the frame the ripple appears, before the fade has touched alpha. Each colour channel
    // is the button's minus 0.1: red 0.5 gives 0.4 and blue 0.7 gives 0.6, while alpha stays 0.9.
    const Color c = wave->GetComponent<Image>()->color;
    EXPECT_NEAR(c.r, 0.4f, 1e-4) << "darkened by 0.1";
    EXPECT_NEAR(c.b, 0.6f, 1e-4);
    EXPECT_NEAR(c.a, 0.9f, 1e-4) << "alpha kept";
    // Long enough for the growth, the fade and the return to the pool to finish. The pointer to
    // the wave stays usable afterwards because the pool keeps the node inactive instead of
    // destroying it.
    loop.RunFor(0.6);
    EXPECT_NEAR(wave->Rect().scale.x, 2.7f, 1e-3) << "grown to 2.7";
    EXPECT_NEAR(wave->GetComponent<Image>()->color.a, 0, 1e-3) << "faded out";
    EXPECT_FALSE(wave->ActiveSelf()) << "returned to the pool";
    EXPECT_EQ(pool.Available(waveTemplate), 1u) << "kept for reuse";
    Input::Instance().PointerUp({560, 970});
    // A second press on the same button. The count staying at 1 and the old node turning active
    // again show that the pool handed it out, and scale 0 shows that the final 2.7 was not carried
    // over.
    Input::Instance().PointerDown({540, 960});
    loop.Step();
    EXPECT_EQ(made, 1) << "the pooled ripple is reused";
    EXPECT_TRUE(wave->ActiveSelf());
    EXPECT_FLOAT_EQ(wave->Rect().scale.x, 0.0f) << "from scale 0 again";
}

TEST_F(WidgetTest, RotatingIconTurnsAtItsSpeedOnlyWhileShown) {
    Node* icon = canvas->AddChild("icon");
    icon->SetActive(false);
    // The speed is set while the icon is inactive, so it is in place before the component is first
    // shown.
    icon->AddComponent<SimpleRotateTween>()->rotationSpeed = 90;
    icon->SetActive(true);
    loop.Step();  // the tween starts up
    // 3 s at 90 degrees a second is 270 degrees, negative because clockwise turns count down. The
    // tolerance of 4 degrees is worth about 0.04 s of turning, a few frames of start-up.
    loop.RunFor(3.0);
    EXPECT_NEAR(icon->Rect().rotation, -270, 4) << "90 degrees a second, clockwise, past the first loop";
    icon->SetActive(false);
    const float stopped = icon->Rect().rotation;
    // A rotation still alive would turn another 90 degrees in this second.
    loop.RunFor(1.0);
    EXPECT_FLOAT_EQ(icon->Rect().rotation, stopped) << "hidden: the rotation is killed";
}

TEST_F(WidgetTest, ShinerBreathesWithDrawnValues) {
    // Draws in [0, 1]: scale 0.5 + 0.3 * (1/3) = 0.6, duration 1 + 0 = 1 s, delay 0.
    std::vector<double> draws = {1.0 / 3.0, 0.0, 0.0};
    // The index wraps around, so draws beyond the third repeat the same triple instead of running
    // off the end.
    size_t next = 0;
    Random::SetSource([&] { return draws[next++ % draws.size()]; });
    Node* host = canvas->AddChild("shiner");
    host->SetActive(false);
    Node* star = host->AddChild("star");
    // Starts at 0.3 so that the scale of 1 seen right after activation can only have been set by
    // the component.
    star->Rect().scale = {0.3f, 0.3f};
    host->AddComponent<Shiner>()->childrenToTween = {star};
    host->SetActive(true);
    EXPECT_FLOAT_EQ(star->Rect().scale.x, 1) << "starts at scale 1";
    loop.Step();
    loop.RunFor(1.0);
    EXPECT_NEAR(star->Rect().scale.x, 0.6f, 1e-3) << "reaches the drawn scale after the drawn duration";
    loop.RunFor(1.0);
    EXPECT_NEAR(star->Rect().scale.x, 1.0f, 1e-3) << "and back (yoyo)";
    host->SetActive(false);
    // The star is hidden at the turning point, at scale 1. A tween left running would be on its
    // way down to 0.6 again after half a second.
    loop.RunFor(0.5);
    EXPECT_NEAR(star->Rect().scale.x, 1.0f, 1e-3) << "killed while hidden";
}

TEST_F(WidgetTest, ScrollBarHandleFadesThreeSecondsAfterTheLastScroll) {
    Node* view = Box(canvas, "view", {800, 1000});
    Node* content = view->AddChild("content");
    content->Rect().anchorMin = {0, 1};
    content->Rect().anchorMax = {1, 1};
    content->Rect().pivot = {0.5f, 1};
    // 5000 of content in a view of 1000 leaves 4000 to scroll, so setting a normalized position
    // really moves it.
    content->Rect().sizeDelta = {0, 5000};
    Node* bar = Box(view, "bar", {20, 1000});
    Node* handle = Box(bar, "handle", {0, 0});
    handle->GetComponent<Image>()->color = {0.2f, 0.2f, 0.2f, 0.8f};
    auto* scrollbar = bar->AddComponent<Scrollbar>();
    scrollbar->handleRect = handle;
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->verticalScrollbar = scrollbar;
    auto* hide = view->AddComponent<ScrollBarAutoHide>();
    loop.Step();
    scroll->SetVerticalNormalizedPosition(0.5f);
    loop.RunFor(2.9);
    EXPECT_TRUE(handle->ActiveSelf()) << "visible while scrolling";
    EXPECT_NEAR(handle->GetComponent<Image>()->color.a, 0.8f, 1e-3) << "not fading before 3 s";
    // 3.5 s after the scroll: the 3 s wait is over and the 1 s fade is about half done.
    loop.RunFor(0.6);
    const float fading = handle->GetComponent<Image>()->color.a;
    EXPECT_LT(fading, 0.8f) << "fading after 3 s";
    // No step follows before the check, so the colour has to be restored within the scroll
    // notification itself, not in a later frame.
    scroll->SetVerticalNormalizedPosition(0.4f);  // a new scroll restores it
    EXPECT_NEAR(handle->GetComponent<Image>()->color.a, 0.8f, 1e-3) << "colour restored on scroll";
    // Counted from the second scroll: 3 s of waiting and 1 s of fading end at 4.0 s, and 0.2 s is
    // left as slack.
    loop.RunFor(4.2);
    EXPECT_FALSE(handle->ActiveSelf()) << "hidden 1 s after the fade began";
    // The second scroll came in the middle of a fade. The remembered alpha must still be the
    // original 0.8, or each interrupted fade would leave the handle fainter.
    EXPECT_NEAR(hide->baseColor.a, 0.8f, 1e-4) << "the remembered colour";
}

TEST_F(WidgetTest, CullingFlagSafeAreaAndPlatformElements) {
    Node* element = canvas->AddChild("element");
    auto* flag = element->AddComponent<ScrollElementToOptim>();
    EXPECT_FALSE(flag->activeForOptimization) << "not in the frame it is shown";
    loop.Step();
    loop.Step();
    EXPECT_TRUE(flag->activeForOptimization) << "one frame later";

    Node* panel = canvas->AddChild("panel");
    Node* holder = canvas->AddChild("holder");
    holder->SetActive(false);
    holder->AddComponent<SafeAreaSetting>()->parentRects = {panel};
    holder->SetActive(true);
    EXPECT_EQ(panel->Rect().anchorMin, Vec2(0, 0)) << "full-screen safe area";
    EXPECT_EQ(panel->Rect().anchorMax, Vec2(1, 1));
    // The anchors are the area's edges as fractions of the 1920 height: 96 / 1920 = 0.05 at the
    // bottom and (96 + 1728) / 1920 = 0.95 at the top.
    Screen::SetSafeArea({0, 96, 1080, 1728});
    holder->GetComponent<SafeAreaSetting>()->Apply();
    EXPECT_FLOAT_EQ(panel->Rect().anchorMin.y, 0.05f) << "a notch at the top and a bar at the bottom";
    EXPECT_FLOAT_EQ(panel->Rect().anchorMax.y, 0.95f);

    Node* iosOnly = canvas->AddChild("ios");
    iosOnly->SetActive(false);
    auto* device = iosOnly->AddComponent<DeviceElement>();
    device->AvailableIn = static_cast<int>(Device::IOS);
    EXPECT_FALSE(device->IsAvailable(Device::Android));
    EXPECT_TRUE(device->IsAvailable(Device::IOS));
    // The node destroys itself in the next step, so a raw pointer could not be checked afterwards;
    // the handle reads as null once its node is gone.
    Handle<Node> handle = iosOnly;
    iosOnly->SetActive(true);
    loop.Step();
    EXPECT_FALSE(handle.Get()) << "an element not for this platform removes itself";
    Node* both = canvas->AddChild("both");
    auto* everywhere = both->AddComponent<DeviceElement>();
    loop.Step();
    EXPECT_TRUE(both->ActiveInHierarchy()) << "available on both stays";
    // 3 has the two lowest bits set and 4 is the third bit, so they share none and the element is
    // not available there.
    everywhere->AvailableIn = 3;
    EXPECT_FALSE(everywhere->IsAvailable(static_cast<Device>(4))) << "all bits must be present";
}
