// The house ad panels (see HouseAdScreen.h).
#include "app/scene/HouseAdScreen.h"

#include <cmath>

#include "dialogue/Localization.h"
#include "engine/assets/Sprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "game/economy/AdsManager.h"
#include "game/shell/GameManager.h"
#include "game/ui/ScreenTexts.h"

namespace app {

namespace {

using engine::Node;

// Writes all five layout values of the node's rect and returns the same node, so that the call can
// wrap an AddChild. Where the two anchors differ on an axis, the size is added to the parent's:
// {-60, -440} between {0, 0} and {1, 1} makes the ad picture 60 narrower and 440 shorter than the
// panel.
Node* Place(Node* n, engine::Vec2 anchorMin, engine::Vec2 anchorMax, engine::Vec2 pivot, engine::Vec2 size,
            engine::Vec2 pos = {0, 0}) {
    auto& rt = n->Rect();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.sizeDelta = size;
    rt.anchoredPosition = pos;
    return n;
}

engine::Image* Picture(Node* n, const std::string& sprite, engine::Color color) {
    auto* img = n->AddComponent<engine::Image>();
    // An empty name leaves the image without a sprite. The ad picture and the banner picture start
    // that way and get theirs from Update.
    if (!sprite.empty()) img->SetSprite(sprite);
    img->color = color;
    return img;
}

// The creative drawn in the story's language (NAME_fr beside NAME) when there is one, else NAME.
std::string InStoryLanguage(const std::string& creative) {
    const dialogue::Localization* loc = dialogue::Localization::Default();
    // The plain name doubles as the English picture, so "en", no language and no localization all
    // end here. For a creative "tea" and the language "fr" the lookup below tries "tea_fr" and
    // falls back to "tea". An empty name comes back empty, which Update reads as no banner.
    if (creative.empty() || !loc || loc->CurrentLanguage().empty() || loc->CurrentLanguage() == "en") return creative;
    std::string localized = creative + "_" + loc->CurrentLanguage();
    return engine::Sprites::Instance().Has(localized) ? localized : creative;
}

engine::TextLabel* Label(Node* n, float size, engine::Color color, bool bold, engine::TextAlignment align) {
    auto* t = n->AddComponent<engine::TextLabel>();
    t->style.fontSize = size;
    t->style.bold = bold;
    t->style.alignment = align;
    t->color = color;
    // Text takes no touches, so a press on the close button's label is left to the pill under it.
    t->raycastTarget = false;
    return t;
}

}  // namespace

void HouseAdView::Update() {
    if (!service) return;
    const auto& shown = service->Shown();
    // The panel follows the service: it opens in the first frame an ad is shown and closes in the
    // first frame there is none. SetActive is called on a change, not in each frame.
    if (fullScreen && fullScreen->ActiveSelf() != shown.has_value()) fullScreen->SetActive(shown.has_value());
    if (shown) {
        const std::string creative = InStoryLanguage(shown->creative);
        if (picture && picture->SpriteName() != creative) picture->SetSprite(creative);
        const bool rewarded = shown->format == platform::AdFormat::RewardedVideo;
        // Rounded up, so 4.2 seconds left reads 5, and 0 does not appear while any time remains.
        const int seconds = static_cast<int>(std::ceil(shown->remaining));
        if (countdown) {
            if (rewarded)
                countdown->SetText(shown->canClose ? game::UiText(game::ui::kAdRewardEarned)
                                                   : game::UiText(game::ui::kAdRewardIn, {std::to_string(seconds)}));
            else
                countdown->SetText(shown->canClose ? game::UiText(game::ui::kAdLabel)
                                                   : game::UiText(game::ui::kAdCloseIn, {std::to_string(seconds)}));
        }
        if (rewardLine) {
            const game::GameManager* hub = game::GameManager::instance;
            // Read afresh while an ad is shown, so a changed reward shows at once; without a hub
            // or an ads manager the line says 0.
            const int reward = hub && hub->adsManager ? hub->adsManager->rewardHC : 0;
            rewardLine->GetNode()->SetActive(rewarded);
            if (rewarded)
                rewardLine->SetText(game::UiText(shown->canClose ? game::ui::kAdCloseToCollect : game::ui::kAdWatchToTheEnd,
                                                 {std::to_string(reward)}));
        }
        // A rewarded video can be left at any moment, with the label reading skip until canClose
        // is set. An interstitial has no button at all until then.
        if (closeButton) closeButton->SetActive(rewarded || shown->canClose);
        if (closeLabel)
            closeLabel->SetText(game::UiText(rewarded && !shown->canClose ? game::ui::kAdSkip : game::ui::kAdClose));
    }
    // A full-screen ad covers everything, the banner too (drawn last, it would hide the reward line).
    const std::string bannerSprite = InStoryLanguage(service->BannerShown());
    const bool bannerOn = !bannerSprite.empty() && !shown;
    if (banner && banner->ActiveSelf() != bannerOn) banner->SetActive(bannerOn);
    // The picture is also changed while an ad hides the strip, so the strip comes back with the
    // right one. An empty name is not set: the hidden strip keeps its last picture.
    if (bannerPicture && !bannerSprite.empty() && bannerPicture->SpriteName() != bannerSprite)
        bannerPicture->SetSprite(bannerSprite);
}

HouseAdView* BuildHouseAdScreen(Node* parent, std::shared_ptr<platform::HouseAdService> service,
                                game::GameManager* hub) {
    // Without a service nothing is added to the parent, so the caller has to expect null.
    if (!service) return nullptr;
    Node* canvasNode = parent->AddChild("HouseAdsCanvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    canvas->sortOrder = 100;
    canvas->referenceResolution = {1080, 1920};
    canvas->matchWidthOrHeight = 0.5f;
    if (hub)
        hub->canvasScalers.push_back([canvas](float match) { canvas->matchWidthOrHeight = match; });
    // The view sits on the canvas node, above the two panels it switches on and off, so hiding
    // them does not switch the view off with them.
    auto* view = canvasNode->AddComponent<HouseAdView>();
    view->service = service;

    // The full-screen panel: a dark backdrop that takes every touch, the picture, the top bar.
    Node* full = Place(canvasNode->AddChild("HouseAdFullScreen"), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    Picture(full, "ui/white", engine::Color{0.05f, 0.05f, 0.09f, 1.0f});
    Node* pictureNode = Place(full->AddChild("Picture"), {0, 0}, {1, 1}, {0.5f, 0.5f}, {-60, -440}, {0, 0});
    view->picture = Picture(pictureNode, "", engine::Color::White());
    view->picture->preserveAspect = true;
    // The picture lets touches through to the backdrop, which takes them in place of the screens
    // below.
    view->picture->raycastTarget = false;
    // As wide as the bar leaves beside the close button: the French countdown fits on one line.
    Node* count = Place(full->AddChild("Countdown"), {0, 1}, {0, 1}, {0, 1}, {680, 90}, {48, -56});
    view->countdown = Label(count, 44, engine::Color::White(), true, engine::TextAlignment::Left);
    Node* close = Place(full->AddChild("Close"), {1, 1}, {1, 1}, {1, 1}, {300, 110}, {-40, -40});
    auto* closeBg = Picture(close, "bubbles/pill", engine::Color{1, 1, 1, 0.92f});
    closeBg->type = engine::Image::Type::Sliced;
    auto* button = close->AddComponent<engine::Button>();
    button->targetGraphic = closeBg;
    // The view shares ownership of the service, while the button's listener holds it weakly: the
    // click does not keep the service alive, and does nothing once it is gone.
    std::weak_ptr<platform::HouseAdService> weak = service;
    button->onClick.AddListener([weak] {
        if (auto s = weak.lock()) s->CloseShownAd();
    });
    Node* closeText = Place(close->AddChild("Label"), {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 52});
    view->closeLabel = Label(closeText, 40, engine::Color{0.1f, 0.1f, 0.18f, 1}, true, engine::TextAlignment::Center);
    view->closeButton = close;
    Node* reward = Place(full->AddChild("RewardLine"), {0, 0}, {1, 0}, {0.5f, 0}, {-80, 120}, {0, 70});
    view->rewardLine = Label(reward, 46, engine::Color::White(), true, engine::TextAlignment::Center);
    view->fullScreen = full;
    full->SetActive(false);

    // The banner strip at the bottom (above the safe area's edge), as high as the 8:1 picture is
    // across a phone: the picture keeps its shape, centred on the strip's dark ground in a wider window.
    Node* banner = Place(canvasNode->AddChild("HouseAdBanner"), {0, 0}, {1, 0}, {0.5f, 0}, {0, game::kBannerHeight}, {0, 0});
    Picture(banner, "ui/white", engine::Color{0.05f, 0.05f, 0.09f, 1.0f});
    Node* bannerPictureNode = Place(banner->AddChild("Picture"), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    view->bannerPicture = Picture(bannerPictureNode, "", engine::Color::White());
    view->bannerPicture->preserveAspect = true;
    view->banner = banner;
    // Both panels start hidden; the view's Update brings up the one the service asks for.
    banner->SetActive(false);
    return view;
}

}  // namespace app
