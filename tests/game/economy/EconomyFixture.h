// A small economy scene on the manual clock: the hub with the hard-currency manager, analytics, the
// navigation manager, a shop panel, a left-menu panel with its counter, and the reward feedback with
// its panel, shine, icon layer and counter panel. No renderer: nothing is drawn.
#pragma once

#include "engine/FrameLoop.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/economy/HCRewardFeedback.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/shell/GameManager.h"
#include "game/ui/NavigationManager.h"
#include "game/ui/PanelTweener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace economytest {

// One balance notification as the scene's listener received it. The reason is kept as a
// std::string because the listener is handed a string_view, whose characters need not outlive the
// call.
struct Change {
    int32_t balance;
    int64_t change;
    std::string reason;
};

// Base for tests that drive the economy by hand: SetUp wires the hub to its managers, panels and
// feedback, and after that time passes only when a test steps the loop, directly or through Run.
class EconomyScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::SetSize(1080, 1920);
        canvas = loop.Root()->AddChild("Canvas");
        canvas->AddComponent<engine::Canvas>();
        hub = canvas->AddChild("Hub")->AddComponent<game::GameManager>();
        hc = canvas->AddChild("HardCurrency")->AddComponent<game::HardCurrencyManager>();
        hub->hardCurrencyManager = hc;
        hub->analyticsManager = canvas->AddChild("Analytics")->AddComponent<game::AnalyticsManager>();
        nav = canvas->AddComponent<game::NavigationManager>();
        hub->navigationManager = nav;
        // The panels come before the counters because two of the labels are created as children of
        // the panel nodes.
        hub->shopScreen = Panel("Shop");
        hub->leftMenu = Panel("LeftMenu");
        headerCounter = Label(canvas, "HeaderCounter", {400, -800});
        menuCounter = Label(hub->leftMenu->GetNode(), "MenuCounter", {-300, 700});
        shopCounter = Label(hub->shopScreen->GetNode(), "ShopCounter", {300, 700});
        hc->textHC.Add(headerCounter);
        hc->textHC.Add(menuCounter);
        hc->textHC.Add(shopCounter);
        // Has to follow the Label calls: BuildFeedback takes the nodes of menuCounter and
        // shopCounter as flight targets, and both pointers are null until then.
        BuildFeedback();
        hc->balanceListeners.push_back([this](int32_t balance, int64_t change, std::string_view reason) {
            changes.push_back({balance, change, std::string(reason)});
        });
        // One frame passes with everything wired before the test body begins, so a test's own
        // frame counts start after it.
        loop.Step();
    }

    game::PanelTweener* Panel(const char* name) {
        engine::Node* n = canvas->AddChild(name);
        // The node is switched off before the tweener is attached, so the menu starts closed and a
        // test opens it with the tweener's SetActive().
        n->SetActive(false);
        auto* p = n->AddComponent<game::PanelTweener>();
        p->changeScale = true;
        // The listener reads nav when the intro event fires, not now, and so registers the menu
        // with whatever manager the scene holds at that moment.
        p->StartIntroEvent.AddListener([this, p] { nav->RegisterNewMenu(p); });
        return p;
    }
    engine::TextLabel* Label(engine::Node* parent, const char* name, engine::Vec2 at) {
        engine::Node* n = parent->AddChild(name);
        n->Rect().sizeDelta = {200, 60};
        n->Rect().anchoredPosition = at;
        return n->AddComponent<engine::TextLabel>();
    }
    void BuildFeedback() {
        engine::Node* root = canvas->AddChild("Feedback");
        feedback = root->AddComponent<game::HCRewardFeedback>();
        engine::Node* layer = root->AddChild("Layer");
        // Anchors at opposite corners with a zero sizeDelta stretch the layer over its parent; the
        // icon layer below is set up the same way.
        layer->Rect().anchorMin = {0, 0};
        layer->Rect().anchorMax = {1, 1};
        layer->Rect().sizeDelta = {0, 0};
        feedback->mainParent = layer;
        feedback->rewardScreen = layer->AddChild("Screen");
        feedback->rewardScreenOpacity = feedback->rewardScreen->AddComponent<engine::OpacityGroup>();
        feedback->bigShineImage = feedback->rewardScreen->AddChild("Shine");
        feedback->rewardText = feedback->rewardScreen->AddChild("Reward")->AddComponent<engine::TextLabel>();
        engine::Node* icons = layer->AddChild("Icons");
        icons->Rect().anchorMin = {0, 0};
        icons->Rect().anchorMax = {1, 1};
        icons->Rect().sizeDelta = {0, 0};
        feedback->gkToAnim = icons->AddChild("GoldKiss");
        feedback->gkToAnim->AddComponent<engine::Image>();
        // This inactive node stays among the flying icons' siblings, so tests that look for icons
        // skip it by pointer or by its active flag.
        feedback->gkToAnim->SetActive(false);
        engine::Node* counterPanel = layer->AddChild("CounterPanel");
        // Placed apart from both menu counters, at (-300, 700) and (300, 700) in their panels, so
        // that a test can tell by distance which target an icon is flying to.
        counterPanel->Rect().anchoredPosition = {400, 800};
        feedback->currentHCText = counterPanel->AddChild("Text")->AddComponent<engine::TextLabel>();
        feedback->gkToAnimTargetNoLeftMenu = counterPanel;
        feedback->gkToAnimTargetLeftMenu = menuCounter->GetNode();
        feedback->gkToAnimTargetShop = shopCounter->GetNode();
        layer->SetActive(false);
        hub->hcRewardFeedback = feedback;
    }

    // Frames of 1/30 s until `seconds` have passed.
    void Run(double seconds) { loop.Steps(static_cast<int>(seconds * 30.0 + 0.5)); }
    // Counts sent events whose name matches exactly; each comparison adds 0 or 1.
    int Events(const std::string& name) const {
        int n = 0;
        for (const auto& e : hub->analyticsManager->sentEvents) n += e.name == name;
        return n;
    }
    // Expected texts go through the game's own formatter, so tests compare balances without fixing
    // how a number is written.
    static std::string Shown(int32_t value) { return game::HCDisplayText(value); }

    // Owns the node tree that the raw pointers below point into; they are borrowed, must not be
    // deleted, and are valid only while the loop lives.
    engine::ManualLoop loop;
    engine::Node* canvas = nullptr;
    game::GameManager* hub = nullptr;
    game::HardCurrencyManager* hc = nullptr;
    game::NavigationManager* nav = nullptr;
    game::HCRewardFeedback* feedback = nullptr;
    engine::TextLabel* headerCounter = nullptr;
    engine::TextLabel* menuCounter = nullptr;
    engine::TextLabel* shopCounter = nullptr;
    // Notifications in the order they arrived, including any sent during SetUp's frame, since the
    // listener is added before it.
    std::vector<Change> changes;
};

}  // namespace economytest
