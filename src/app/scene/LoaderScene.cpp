/*
 * Builds the node trees seen while the game starts: the loader, with its backdrop, title and
 * spinner, and a plain cover on a canvas of its own. Neither builder animates anything. Each hands
 * back the pointers the caller needs to fade the group, turn the spinner or remove the cover.
 */
#include "app/scene/LoaderScene.h"

#include "engine/render/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace app {

namespace {
// Anchors at opposite corners with a zero sizeDelta make the child exactly as large as its parent,
// and it follows when the parent is resized.
engine::Node* Stretched(engine::Node* parent, const char* name) {
    engine::Node* n = parent->AddChild(name);
    n->Rect().anchorMin = {0, 0};
    n->Rect().anchorMax = {1, 1};
    n->Rect().sizeDelta = {0, 0};
    return n;
}
}  // namespace

LoaderVisuals BuildLoaderVisuals(engine::Node* parent) {
    LoaderVisuals v;
    engine::Node* canvasNode = parent->AddChild("LoaderCanvas");
    v.canvas = canvasNode->AddComponent<engine::Canvas>();
    // The backdrop stays opaque, in the start cover's colour, from the first frame to the hand-over:
    // only the title and the spinner fade, so the start never flashes the empty window.
    Stretched(canvasNode, "Background")->AddComponent<engine::Image>()->color = engine::ColorFromHex(0x4F46E5);
    engine::Node* container = Stretched(canvasNode, "Container");
    v.container = container->AddComponent<engine::OpacityGroup>();
    // Title and spinner start invisible and stay so until the caller raises this alpha.
    v.container->alpha = 0.0f;

    engine::Node* title = container->AddChild("Title");
    title->Rect().sizeDelta = {900, 160};
    title->Rect().anchoredPosition = {0, 180};
    auto* label = title->AddComponent<engine::TextLabel>();
    label->SetText("<b>Zodirid</b>");
    label->style.fontSize = 110;
    label->style.alignment = engine::TextAlignment::Center;
    label->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;

    v.spinner = container->AddChild("Spinner");
    v.spinner->Rect().sizeDelta = {120, 120};
    v.spinner->Rect().anchoredPosition = {0, -80};
    v.spinner->AddComponent<engine::Image>()->SetSprite("ui/ring");
    return v;
}

engine::Node* BuildStartCover(engine::Node* parent, engine::OpacityGroup** opacity) {
    engine::Node* cover = parent->AddChild("StartCover");
    auto* canvas = cover->AddComponent<engine::Canvas>();
    // Canvases with a lower order, such as screens still being built, stay behind the cover.
    canvas->sortOrder = 100;
    engine::Node* image = Stretched(cover, "Cover");
    *opacity = image->AddComponent<engine::OpacityGroup>();
    image->AddComponent<engine::Image>()->color = engine::ColorFromHex(0x4F46E5);
    return cover;
}

}  // namespace app
