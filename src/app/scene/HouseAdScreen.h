// The house ads on screen: a full-screen panel for the rewarded video and the interstitial (the
// picture, a countdown, the close button and the reward line) and the banner strip at the bottom,
// on a canvas above every other screen. It draws what the house ad service shows and hands the
// close button's click back to it.
//
//     app::BuildHouseAdScreen(scene.root, houseAds, scene.hub);   // before the scene is activated
#pragma once

#include <memory>

#include "engine/Behaviour.h"
#include "platform/ads/AdService.h"

namespace engine {
class Node;
class TextLabel;
class Image;
}  // namespace engine

namespace game {
class GameManager;
}

namespace app {

// Keeps the panels in step with the service every frame.
class HouseAdView : public engine::Behaviour {
public:
    std::shared_ptr<platform::HouseAdService> service;
    engine::Node* fullScreen = nullptr;
    engine::Image* picture = nullptr;
    engine::TextLabel* countdown = nullptr;
    engine::TextLabel* rewardLine = nullptr;
    engine::Node* closeButton = nullptr;
    engine::TextLabel* closeLabel = nullptr;
    engine::Node* banner = nullptr;
    engine::Image* bannerPicture = nullptr;

protected:
    void Update() override;
};

// Builds the ad canvas under `parent`; returns its view (null without a service).
// `hub` (may be null) gets the canvas's scaler.
HouseAdView* BuildHouseAdScreen(engine::Node* parent, std::shared_ptr<platform::HouseAdService> service,
                                game::GameManager* hub);

}  // namespace app
