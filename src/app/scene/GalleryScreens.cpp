// The photos' screens; see GalleryScreens.h.
//
// Sections: templates (bubble photo, section, gallery photo, locked placeholder), viewer, gallery,
// back key, assembly.
#include "app/scene/GalleryScreens.h"

#include "app/scene/GameScene.h"
#include "app/scene/MainScreen.h"
#include "app/scene/MenuScreens.h"
#include "app/scene/SceneKit.h"

#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Color.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "game/shell/GameManager.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/MediaContentManager.h"
#include "game/ui/NavigationManager.h"
#include "game/ui/ObstructorElement.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/ScreenTexts.h"
#include "game/ui/UiTexts.h"
#include "game/ui/Widgets.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace app {

namespace {

using namespace scene;
using engine::ColorFromHex;

// Builds the photo templates, the gallery and the full-screen viewer on one canvas and ties them
// to the hub's MediaContentManager. Four template builders make inactive nodes that a pool hands
// out by name; the manager reaches the pool through its spawn and despawn functions. A tap on a
// photo calls GoFullScreen on its PhotoContainer, and the viewer's backdrop turns wheel, drag and
// double tap into zoom and pan. Opening the gallery panel fires the event that has the manager
// refill the sections. The hub and its media manager must exist before BuildGalleryScreens runs,
// or nothing is built.
const Color kPaper = ColorFromHex(0xF3F4F8);

// These four names link the pool to the manager: BuildGalleryScreens registers a builder under
// each one and puts the same name in one of the manager's prefab fields, so both places have to
// use the same constant.
constexpr const char* kBubblePhoto = "BubblePhoto";
constexpr const char* kGallerySection = "GallerySection";
constexpr const char* kGalleryPhoto = "GalleryPhoto";
constexpr const char* kGalleryLocked = "GalleryLocked";
// Side of a square gallery cell in canvas units. The grid, the picture and the width of the locked
// cell's text follow it, while the lock's size and offsets are fixed numbers that fit a cell of
// 300.
constexpr float kCell = 300.0f;

// Turns a node into a button that shows its photo in full screen. The listener keeps a handle and
// asks it again at click time, so a click after the container is gone does nothing. The target
// differs by caller: the picture itself in a bubble, the frame around it in the gallery.
void ClickOpensFullScreen(Node* n, engine::Graphic* target, game::PhotoContainer* container) {
    auto* button = n->AddComponent<engine::Button>();
    button->targetGraphic = target;
    engine::Handle<game::PhotoContainer> c(container);
    button->onClick.AddListener([c] {
        if (auto* x = c.Get()) x->GoFullScreen();
    });
}

// ---- templates ----

Node* BubblePhoto(Node* storage) {
    Node* n = storage->AddChild("Photo");
    // Inactive while it is assembled, so the components added below have their fields filled
    // before the node is first activated.
    n->SetActive(false);
    // A 4:3 box: a maxDimension of 400 would give 400 by 300. preserveAspect then fits a picture
    // of another shape inside without stretching it.
    AddLayout(n, game::MediaContentManager::maxDimension, game::MediaContentManager::maxDimension * 0.75f);
    n->AddComponent<engine::RectMask>();
    auto* image = AddImage(n, "");
    image->preserveAspect = true;
    auto* container = n->AddComponent<game::PhotoContainer>();
    container->image = image;
    ClickOpensFullScreen(n, image, container);
    return n;
}

Node* GallerySection(Node* storage) {
    Node* n = storage->AddChild("Section");
    n->SetActive(false);
    AddColumn(n, 24, {48, 48, 24, 24});
    Node* title = n->AddChild("Title");
    auto* label = FollowTextSize(AddText(title, "", 42, kInk, true));
    AddLocalized(title, label);
    Node* grid = n->AddChild("Grid");
    auto* g = grid->AddComponent<engine::GridLayoutGroup>();
    // Three cells and their two gaps take 3 * 300 + 2 * 24 = 948 units; a fourth column needs
    // 1272, besides the section's padding.
    g->cellSize = {kCell, kCell};
    g->spacing = {24, 24};
    // As many columns as the width holds (three on a phone).
    g->constraint = engine::GridLayoutGroup::Constraint::Flexible;
    g->childAlignment = engine::TextAnchor::UpperLeft;
    return n;
}

Node* GalleryPhoto(Node* storage) {
    // The frame (first rectangle) clips the picture (second rectangle), which fills the cell along one side.
    Node* n = storage->AddChild("GalleryPhoto");
    n->SetActive(false);
    n->AddComponent<engine::RectMask>();
    auto* frame = AddImage(n, "ui/white", ColorFromHex(0xE5E7EB));
    Node* picture = Anchored(n->AddChild("Picture"), {0.5f, 0.5f}, {kCell, kCell});
    picture->Rect().pivot = {0.5f, 0.5f};
    auto* image = AddImage(picture, "");
    // The picture can reach past the cell, so it takes no pointer hits; the tap lands on the
    // frame, which is the button's target.
    image->raycastTarget = false;
    auto* container = n->AddComponent<game::PhotoContainer>();
    container->image = image;
    ClickOpensFullScreen(n, frame, container);
    return n;
}

Node* GalleryLocked(Node* storage) {
    Node* n = storage->AddChild("GalleryLocked");
    n->SetActive(false);
    // Neither the panel nor the lock takes pointer hits and the node has no button, so a locked
    // cell does not react to a tap.
    AddImage(n, "bubbles/panel", ColorFromHex(0xE9EBF2), true)->raycastTarget = false;
    // In a cell 300 high the lock's centre is at 150 + 22 = 172 from the bottom, so it spans 130
    // to 214. The text box below spans 24 to 108, which leaves 22 units between them.
    Node* lock = Anchored(n->AddChild("Lock"), {0.5f, 0.5f}, {84, 84}, {0, 22});
    lock->Rect().pivot = {0.5f, 0.5f};
    AddImage(lock, "icons/lock", ColorFromHex(0x9CA3AF))->raycastTarget = false;
    // Room for the largest text size under the lock.
    Node* text = Anchored(n->AddChild("Text"), {0.5f, 0}, {kCell - 30, 84}, {0, 24});
    text->Rect().pivot = {0.5f, 0};
    UseText(FollowTextSize(AddText(text, "", 28, ColorFromHex(0x9CA3AF), false, engine::TextAlignment::Center)),
            game::ui::kGalleryNotSeen);
    return n;
}

// ---- viewer ----

// Zoom by wheel or double tap, drag while zoomed; a tap outside a zoomed picture does nothing.
class ZoomPanArea : public engine::Behaviour, public engine::PointerHandler {
public:
    game::FullscreenImages* viewer = nullptr;
    engine::Canvas* canvas = nullptr;
    static constexpr float kDoubleTapSeconds = 0.35f;

    unsigned Handled() const override { return Down | Click | Drag | Scroll; }
    void OnScroll(const engine::PointerEventData& e) override {
        // The factor is a power, so steps in opposite directions cancel out: one step up gives
        // 1.15, two give about 1.32, and one down gives about 0.87. The pointer's place goes along
        // as the point to zoom about.
        if (viewer) viewer->ZoomBy(std::pow(1.15f, e.wheel), ToFrame(e.position));
    }
    void OnDrag(const engine::PointerEventData& e) override {
        // The delta comes in screen pixels and the picture moves in canvas units, so it is divided
        // by the scale to keep the picture under the finger.
        if (viewer) viewer->Pan(e.delta / Scale());
    }
    void OnPointerClick(const engine::PointerEventData& e) override {
        // Unscaled time, so that a changed or stopped game clock does not alter what counts as a
        // double tap.
        const double now = engine::Time::UnscaledTime();
        if (now - lastTap <= kDoubleTapSeconds && viewer) {
            if (viewer->zoom > game::FullscreenImages::minZoom)
                viewer->ResetZoom();
            else
                viewer->ZoomBy(2.5f, ToFrame(e.position));
            // Forgetting the tap ends the pair. With taps at 10.0, 10.2 and 10.4 seconds the
            // second one zooms and the third only starts a new pair; otherwise the third would
            // undo the zoom at once.
            lastTap = -1.0;
            return;
        }
        lastTap = now;
    }

private:
    // Pixels per canvas unit; without a canvas the two are taken as equal.
    float Scale() const { return canvas ? canvas->ScaleFactor() : 1.0f; }
    // A screen point as reference units from the screen's centre (the picture's frame fills it).
    engine::Vec2 ToFrame(engine::Vec2 screen) const {
        // On a screen 1080 wide at scale 1.5, a point at x = 840 is 300 pixels right of the centre
        // and gives 200 units.
        const engine::Vec2 centre{engine::Screen::Width() / 2.0f, engine::Screen::Height() / 2.0f};
        return (screen - centre) / Scale();
    }
    // Minus one means no tap is waiting. As the clock does not go below zero, the gap is then at
    // least one second, beyond the double-tap limit, so a first tap cannot pass for a second.
    double lastTap = -1.0;
};

// The viewer's hint names the gestures of the pointer the player last used: a mouse's or a finger's.
class PointerHint : public engine::Behaviour {
public:
    game::LocalizedText* label = nullptr;

protected:
    void OnEnable() override { Follow(); }
    void Update() override { Follow(); }

private:
    void Follow() {
        const engine::PointerKind kind = engine::Input::Instance().LastPointerKind();
        // Runs every frame, so it leaves early unless the pointer kind has changed. A missing
        // label returns before shown is set, which lets a later call still write the text.
        if (!label || kind == shown) return;
        shown = kind;
        game::UseUiText(label, kind == engine::PointerKind::Touch ? game::ui::kGalleryViewerHintTouch
                                                                  : game::ui::kGalleryViewerHint);
    }
    // Empty until the first text is set, so the first comparison differs whatever the pointer kind
    // is.
    std::optional<engine::PointerKind> shown;
};

game::FullscreenImages* BuildViewer(Node* canvasNode, engine::Canvas* canvas) {
    Node* root = Stretch(canvasNode->AddChild("FullscreenImages"));
    // The panel starts transparent, and the tweener fades this group up to endFade.
    root->AddComponent<engine::OpacityGroup>()->alpha = 0;
    auto* panel = root->AddComponent<game::PanelTweener>();
    panel->changeFade = true;
    panel->endFade = 1;
    panel->tweenTime = 0.25f;
    auto* backdrop = AddImage(Stretch(root->AddChild("Backdrop")), "ui/white", Color(0.03f, 0.03f, 0.06f, 1.0f));
    (void)backdrop;
    Node* frame = Stretch(root->AddChild("Frame"), 0, 120, 0, 160);
    frame->AddComponent<engine::RectMask>();
    Node* pictureNode = Stretch(frame->AddChild("Picture"));
    auto* image = AddImage(pictureNode, "");
    image->preserveAspect = true;
    // The picture lies over the backdrop but lets the pointer through, so that the ZoomPanArea on
    // the backdrop receives the gestures.
    image->raycastTarget = false;
    auto* viewer = root->AddComponent<game::FullscreenImages>();
    viewer->image = image;
    viewer->panel = panel;
    auto* area = root->FindChild("Backdrop")->AddComponent<ZoomPanArea>();
    area->viewer = viewer;
    area->canvas = canvas;

    Node* close = Anchored(root->AddChild("Close"), {0, 1}, {110, 110}, {36, -36});
    AddImage(close, "icons/circle", Color(1, 1, 1, 0.16f));
    Node* x = Stretch(close->AddChild("Icon"), 30, 30, 30, 30);
    AddImage(x, "icons/back", Color::White())->raycastTarget = false;
    auto* closeButton = close->AddComponent<engine::Button>();
    closeButton->targetGraphic = close->GetComponent<engine::Image>();
    engine::Handle<game::FullscreenImages> v(viewer);
    closeButton->onClick.AddListener([v] {
        if (auto* y = v.Get()) y->Close();
    });
    // As wide as the screen allows: the French hint keeps to one line in a wide window.
    Node* hint = Anchored(root->AddChild("Hint"), {0.5f, 0}, {900, 60}, {0, 40});
    // These lines replace the fixed 900 width set above: anchored to both sides with a size of
    // -80, the hint is 1000 wide on a canvas of 1080. The height of 40 above the bottom edge
    // stays.
    hint->Rect().anchorMin = {0, 0};
    hint->Rect().anchorMax = {1, 0};
    hint->Rect().sizeDelta = {-80, 60};
    hint->Rect().pivot = {0.5f, 0};
    auto* hintText = AddText(hint, "", 30, Color(1, 1, 1, 0.6f), false, engine::TextAlignment::Center);
    hint->AddComponent<PointerHint>()->label = AddLocalized(hint, hintText);
    // Hidden last, once the fields are wired; showing it is the panel's work.
    root->SetActive(false);
    return viewer;
}

// ---- gallery ----

// Shows "n of m photos" whenever the gallery opens.
class GalleryCount : public engine::Behaviour {
public:
    engine::TextLabel* label = nullptr;

protected:
    void OnEnable() override {
        game::GameManager* hub = game::GameManager::instance;
        game::MediaContentManager* media = hub ? hub->mediaContentManager : nullptr;
        if (!label || !media) return;
        // Both numbers come from the lists of nodes now in the gallery, so 5 photos and 7
        // placeholders give "5" of "12". They are read on enabling only and do not follow changes
        // while the gallery stays open.
        const size_t unlocked = media->instantiatedGalleryPhotos.size();
        const size_t total = unlocked + media->instantiatedGalleryLockedPhotos.size();
        label->SetText(game::UiText(game::ui::kGalleryCount, {std::to_string(unlocked), std::to_string(total)}));
    }
};

game::PanelTweener* BuildGallery(Node* canvasNode, game::MediaContentManager* media) {
    Node* root = Stretch(canvasNode->AddChild("Gallery"));
    root->AddComponent<engine::OpacityGroup>()->alpha = 0;
    auto* panel = root->AddComponent<game::PanelTweener>();
    panel->changeFade = true;
    panel->endFade = 1;
    panel->tweenTime = 0.25f;
    AddImage(Stretch(root->AddChild("Background")), "ui/white", kPaper);

    Node* view = Stretch(root->AddChild("Scroll"), 0, 0, 0, 200);
    view->AddComponent<game::BannerRoom>();  // the last row stays clear of the banner
    view->AddComponent<engine::RectMask>();
    // Invisible, but it gives the pointer something to hit between the photos, so a drag can begin
    // in a gap.
    AddImage(view, "ui/white", Color::Clear());
    Node* content = view->AddChild("Content");
    // Pinned to the top edge with its pivot there, the content grows downwards as sections are
    // added, and FitHeight sets its height.
    content->Rect().anchorMin = {0, 1};
    content->Rect().anchorMax = {1, 1};
    content->Rect().pivot = {0.5f, 1};
    content->Rect().sizeDelta = {0, 0};
    AddColumn(content, 8, {0, 0, 24, 60});
    FitHeight(content);
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->content = content;
    scroll->viewport = view;

    Node* header = root->AddChild("Header");
    header->Rect().anchorMin = {0, 1};
    header->Rect().anchorMax = {1, 1};
    header->Rect().pivot = {0.5f, 1};
    // The same 200 as the inset given to the scroll area above, so the rows begin right under the
    // header; change both together.
    header->Rect().sizeDelta = {0, 200};
    AddImage(header, "ui/white", Color::White());
    Node* back = Anchored(header->AddChild("Back"), {0, 0.5f}, {96, 96}, {20, -10});
    AddImage(back, "icons/circle", kAccent);
    Node* backIcon = Stretch(back->AddChild("Icon"), 22, 22, 22, 22);
    AddImage(backIcon, "icons/back")->raycastTarget = false;
    auto* backButton = back->AddComponent<engine::Button>();
    backButton->targetGraphic = back->GetComponent<engine::Image>();
    Node* title = header->AddChild("Title");
    title->Rect().anchorMin = {0, 0.5f};
    title->Rect().anchorMax = {1, 0.5f};
    title->Rect().pivot = {0, 0};
    title->Rect().sizeDelta = {-160, 70};
    // The back button ends at 20 + 96 = 116, so the text starts 24 units after it. With -160 as
    // size, a canvas of 1080 gives a width of 920, ending 20 short of the right edge.
    title->Rect().anchoredPosition = {140, -12};
    UseText(AddText(title, "", 56, kInk), game::ui::kGalleryTitle);
    Node* count = header->AddChild("Count");
    count->Rect().anchorMin = {0, 0.5f};
    count->Rect().anchorMax = {1, 0.5f};
    // The title stands on its bottom edge 12 below the middle and the count hangs from its top
    // edge 16 below it. Larger text therefore moves neither towards the other, and 4 units stay
    // between the boxes.
    count->Rect().pivot = {0, 1};
    count->Rect().sizeDelta = {-160, 46};
    count->Rect().anchoredPosition = {140, -16};
    auto* countLabel = FollowTextSize(AddText(count, "", 32, kMuted));
    header->AddComponent<GalleryCount>()->label = countLabel;
    Node* line = header->AddChild("Divider");
    line->Rect().anchorMin = {0, 0};
    line->Rect().anchorMax = {1, 0};
    line->Rect().pivot = {0.5f, 0};
    line->Rect().sizeDelta = {0, 2};
    AddImage(line, "ui/white", ColorFromHex(0xE5E7EB))->raycastTarget = false;

    engine::Handle<game::MediaContentManager> m(media);
    backButton->onClick.AddListener([m] {
        if (auto* x = m.Get()) x->CloseGallery();
    });
    media->categoriesContainer = content;
    // Each opening builds the sections afresh and starts at the top.
    engine::Handle<game::MediaContentManager> built(media);
    panel->StartIntroEvent.AddListener([built, scroll] {
        // The sections come first, because the scroll position is a fraction of the content's
        // height; 1 is the top.
        if (auto* x = built.Get()) x->InitGalleryElements();
        scroll->SetVerticalNormalizedPosition(1);
    });
    root->SetActive(false);
    return panel;
}


}  // namespace

// ---- assembly ----

void BuildGalleryScreens(GameScene& scene) {
    // A scene without the hub or its media manager gets no photo screens, and galleryScreen is
    // left as it was.
    game::MediaContentManager* media = scene.hub ? scene.hub->mediaContentManager : nullptr;
    if (!media) return;
    Node* canvasNode = scene.root->AddChild("PhotosCanvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    canvas->sortOrder = 30;  // above the menus (the left menu opens the gallery)
    // The hub keeps this function in its list and calls it to change how the canvas weighs width
    // against height.
    scene.hub->canvasScalers.push_back([canvas](float match) { canvas->matchWidthOrHeight = match; });

    Node* storage = canvasNode->AddChild("Pool");
    storage->SetActive(false);
    // Shared by the spawn and despawn functions below, which keep the pool alive after this
    // function returns.
    auto pool = std::make_shared<TemplatePool>(storage);
    pool->Register(kBubblePhoto, BubblePhoto);
    pool->Register(kGallerySection, GallerySection);
    pool->Register(kGalleryPhoto, GalleryPhoto);
    pool->Register(kGalleryLocked, GalleryLocked);
    media->spawn = [pool](const std::string& name) { return pool->Spawn(name); };
    media->despawn = [pool](Node* n) { pool->Despawn(n); };
    media->prefabPhoto = kBubblePhoto;
    media->prefabPhotoCategory = kGallerySection;
    media->prefabPhotoGallery = kGalleryPhoto;
    media->prefabPhotoLocked = kGalleryLocked;

    media->galleryPanel = BuildGallery(canvasNode, media);
    // Built after the gallery on the same canvas, so a photo opened from the gallery is drawn over
    // it.
    media->fullscreenImages = BuildViewer(canvasNode, canvas);
    RegisterWithNavigation(media->galleryPanel);
    RegisterWithNavigation(media->fullscreenImages->panel);
    // The picture and its hint are the whole screen: no banner over them.
    game::ObstructWhileShown(media->fullscreenImages->panel);
    // The left menu's gallery entry opens it.
    scene.hub->galleryScreen = media->galleryPanel;
}

}  // namespace app
