// The hub on its own: the screen-scaler rule, the single instance, outside pages by key.
#include "game/shell/GameManager.h"

#include "engine/Device.h"
#include "engine/FrameLoop.h"
#include "engine/ui/Canvas.h"
#include "game/ui/PanelTweener.h"

#include <gtest/gtest.h>

namespace game {
namespace {

// Runs the hub in a bare frame loop and checks its reaction to the screen size, to panels, to a
// second hub and to page keys. A hub added to an active node wakes at once, so the scaler test
// keeps its node inactive until the callback is in place. The screen size and the URL opener are
// process-wide, so the tests that change them set them again at the end.
TEST(GameManagerScalers, MatchIsOneFromTheThresholdRatioOn) {
    // The ratio is width divided by height and the threshold is 0.55, itself included: 550 / 1000
    // gives 1 and 549 / 1000 = 0.549 gives 0. Likewise 1080 x 1920 is 0.5625 and gives 1, while
    // 1080 x 2400 is 0.45 and gives 0.
    const struct {
        float w, h, match;
    } cases[] = {{550, 1000, 1}, {1100, 2000, 1}, {549, 1000, 0}, {1080, 1920, 1}, {1080, 2400, 0}, {2000, 1000, 1}};
    for (const auto& c : cases) EXPECT_EQ(GameManager::CanvasScalerMatchFor(c.w, c.h), c.match) << c.w << " x " << c.h;

    engine::ManualLoop loop;
    engine::Node* node = loop.Root()->AddChild("Hub");
    node->SetActive(false);
    auto* hub = node->AddComponent<GameManager>();
    float seen = -1;
    hub->canvasScalers.push_back([&](float m) { seen = m; });
    engine::Screen::SetSize(720, 1600);  // 0.45: a tall phone
    node->SetActive(true);
    EXPECT_EQ(seen, 0.0f) << "the hub applies the rule to the real screen when it wakes";
    engine::Screen::SetSize(1280, 800);
    // The new size is noticed during a frame, not inside SetSize; 1280 / 800 = 1.6 then turns the
    // match to 1.
    loop.Step();
    EXPECT_EQ(seen, 1.0f) << "a resize applies it again";
    EXPECT_EQ(hub->screenWidth, 1280.0f) << "the hub knows the screen it follows";
    engine::Screen::SetSize(1080, 1920);
}

TEST(GameManagerStart, OnlyActivePanelsAreSetToTheirStartState) {
    engine::ManualLoop loop;
    auto* hub = loop.Root()->AddChild("Hub")->AddComponent<GameManager>();
    auto panel = [&](const char* name, bool active) {
        engine::Node* n = loop.Root()->AddChild(name);
        auto* p = n->AddComponent<PanelTweener>();
        p->StartStateIsActive = false;
        p->GameObjectActiveStateInInactiveState = false;
        n->SetActive(active);
        return p;
    };
    PanelTweener* shown = panel("Shown", true);
    PanelTweener* hidden = panel("Hidden", false);
    // Differs from the configured start state, which is false, so the flag would be reset if the
    // hub touched this panel.
    hidden->stateIsActive = true;  // what its owner set while the object was inactive
    hub->InitAllPanelTweenersStartState();
    EXPECT_FALSE(shown->GetNode()->ActiveSelf()) << "an active panel is put in its hidden start state";
    EXPECT_TRUE(hidden->stateIsActive) << "an inactive panel is left as it is";
}

TEST(GameManagerInstance, SecondHubDestroysItselfAndTheFirstStays) {
    engine::ManualLoop loop;
    auto* first = loop.Root()->AddChild("Hub1")->AddComponent<GameManager>();
    EXPECT_EQ(GameManager::instance, first);
    engine::Node* secondNode = loop.Root()->AddChild("Hub2");
    secondNode->AddComponent<GameManager>();
    EXPECT_TRUE(secondNode->IsDestroyed()) << "the second hub's object is destroyed";
    // Completes the pending destruction; taking down the second hub must not clear the instance
    // that belongs to the first.
    loop.Step();
    EXPECT_EQ(GameManager::instance, first) << "the first hub stays the instance";
}

TEST(GameManagerPages, OpensConfiguredPagesByKeyWithoutAShell) {
    engine::ManualLoop loop;
    auto* hub = loop.Root()->AddChild("Hub")->AddComponent<GameManager>();
    hub->outsidePages.storeQV2 = "https://store.example.com/qv2";
    hub->outsidePages.storeQVA = "https://store.example.com/qva";
    std::vector<std::string> opened;
    engine::Device::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    hub->OpenStorePage("QVA");
    // Takes no key: the address expected from it is the one configured for QV2.
    hub->RateGame();
    hub->OpenStorePage("NOPE");
    hub->OpenStorePage("QV3");  // no address configured: nothing opens
    // The opener refers to the local list, so it must be removed before the test returns.
    engine::Device::SetUrlOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.example.com/qva", "https://store.example.com/qv2"}));
}

}  // namespace
}  // namespace game
