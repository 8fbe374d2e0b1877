// The hub on its own: the screen-scaler rule, the single instance, outside pages by key.
#include "game/shell/GameManager.h"

#include "engine/Device.h"
#include "engine/FrameLoop.h"

#include <gtest/gtest.h>

namespace game {
namespace {

TEST(GameManagerScalers, MatchIsOneFromTheThresholdRatioOn) {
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
    hub->screenWidth = 720;
    hub->screenHeight = 1600;  // 0.45
    node->SetActive(true);
    EXPECT_EQ(seen, 0.0f) << "the hub applies the rule to every scaler when it wakes";
}

TEST(GameManagerInstance, SecondHubDestroysItselfAndTheFirstStays) {
    engine::ManualLoop loop;
    auto* first = loop.Root()->AddChild("Hub1")->AddComponent<GameManager>();
    EXPECT_EQ(GameManager::instance, first);
    engine::Node* secondNode = loop.Root()->AddChild("Hub2");
    secondNode->AddComponent<GameManager>();
    EXPECT_TRUE(secondNode->IsDestroyed()) << "the second hub's object is destroyed";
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
    hub->RateGame();
    hub->OpenStorePage("NOPE");
    hub->OpenStorePage("QV3");  // no address configured: nothing opens
    engine::Device::SetUrlOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.example.com/qva", "https://store.example.com/qv2"}));
}

}  // namespace
}  // namespace game
