/*
 * Provides the small building steps that screens made in code are put together from: placing a
 * node in its parent, and adding images, labels, layouts and buttons to it. Most functions add one
 * component, set it up and return it, or return the node or label they were given, so calls can be
 * nested. They keep no state of their own. Placement relies on anchors and pivots, while nodes
 * inside a column or row get their size from the layout group instead.
 */
#include "app/scene/SceneKit.h"

#include "game/ui/GestureText.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/TextSizeFollower.h"
#include "game/ui/UiTexts.h"

namespace app::scene {

Node* Child(Node* parent, const char* name) {
    return parent->AddChild(name);
}

// The insets become a centre offset and a negative size. With l 150, b 30, r 330 and t 60, the
// position is (-90, -15) and the size delta (-480, -90).
Node* Stretch(Node* n, float l, float b, float r, float t) {
    auto& rt = n->Rect();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {(l - r) / 2, (b - t) / 2};
    rt.sizeDelta = {-(l + r), -(b + t)};
    return n;
}

Node* TopStrip(Node* n, float height) {
    auto& rt = n->Rect();
    rt.anchorMin = {0, 1};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 1};
    rt.anchoredPosition = {0, 0};
    rt.sizeDelta = {0, height};
    return n;
}

// The pivot equals the anchor, so `pos` runs from a point of the parent to the same point of the
// node: anchor {1, 0.5} with x = -40 puts the right edge 40 units inside. Set the pivot afterwards
// if the node must scale about its centre.
Node* Anchored(Node* n, Vec2 anchor, Vec2 size, Vec2 pos) {
    auto& rt = n->Rect();
    rt.anchorMin = anchor;
    rt.anchorMax = anchor;
    rt.pivot = anchor;
    rt.sizeDelta = size;
    rt.anchoredPosition = pos;
    return n;
}

engine::Image* AddImage(Node* n, const std::string& sprite, Color color, bool sliced) {
    auto* img = n->AddComponent<engine::Image>();
    if (!sprite.empty()) img->SetSprite(sprite);
    img->color = color;
    img->type = sliced ? engine::Image::Type::Sliced : engine::Image::Type::Simple;
    return img;
}

engine::TextLabel* AddText(Node* n, const std::string& text, float size, Color color, bool bold,
                           engine::TextAlignment align) {
    auto* t = n->AddComponent<engine::TextLabel>();
    t->SetText(text);
    t->style.fontSize = size;
    t->style.bold = bold;
    t->style.alignment = align;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

// Returns the label it was given, null included, so it can wrap an AddText call directly.
engine::TextLabel* FollowTextSize(engine::TextLabel* label) {
    if (label) label->GetNode()->AddComponent<game::TextSizeFollower>()->Follow(label);
    return label;
}

engine::LayoutElement* GrowWithTextSize(engine::LayoutElement* element) {
    if (element) element->GetNode()->AddComponent<game::TextSizeFollower>()->Grow(element);
    return element;
}

engine::LayoutElement* AddLayout(Node* n, float prefW, float prefH, float flexW, float flexH) {
    auto* le = n->AddComponent<engine::LayoutElement>();
    le->preferredWidth = prefW;
    le->preferredHeight = prefH;
    le->flexibleWidth = flexW;
    le->flexibleHeight = flexH;
    return le;
}

engine::VerticalLayoutGroup* AddColumn(Node* n, float spacing, engine::Padding padding, bool controlHeight) {
    auto* g = n->AddComponent<engine::VerticalLayoutGroup>();
    g->spacing = spacing;
    g->padding = padding;
    g->childControlWidth = true;
    g->childControlHeight = controlHeight;
    g->childForceExpandWidth = true;
    g->childForceExpandHeight = false;
    return g;
}

engine::HorizontalLayoutGroup* AddRow(Node* n, float spacing, engine::Padding padding, engine::TextAnchor align) {
    auto* g = n->AddComponent<engine::HorizontalLayoutGroup>();
    g->spacing = spacing;
    g->padding = padding;
    g->childAlignment = align;
    g->childControlWidth = true;
    g->childControlHeight = true;
    g->childForceExpandWidth = false;
    g->childForceExpandHeight = false;
    return g;
}

engine::ContentSizeFitter* FitHeight(Node* n) {
    auto* f = n->AddComponent<engine::ContentSizeFitter>();
    f->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    return f;
}

game::LocalizedText* AddLocalized(Node* n, engine::TextLabel* label) {
    auto* l = n->AddComponent<game::LocalizedText>();
    l->target = label;
    return l;
}

// A label that is null or has no node comes back unchanged, with no text bound.
engine::TextLabel* UseText(engine::TextLabel* label, const game::UiTextKey& text) {
    if (!label || !label->GetNode()) return label;
    game::UseUiText(AddLocalized(label->GetNode(), label), text);
    return label;
}

engine::TextLabel* UseGestureText(engine::TextLabel* label, const game::UiTextKey& hold, const game::UiTextKey& tap) {
    if (!label || !label->GetNode()) return label;
    Node* n = label->GetNode();
    // Both texts share one LocalizedText; GestureText receives it with the two keys.
    n->AddComponent<game::GestureText>()->Use(AddLocalized(n, label), hold, tap);
    return label;
}

engine::Button* AddButton(Node* n, engine::Graphic* target) {
    auto* b = n->AddComponent<engine::Button>();
    b->targetGraphic = target;
    return b;
}

// `size` sets only the glyph, here 48 units for a size of 96 and a scale of 0.5. The disc fills
// `n`, so the caller must size that node itself.
engine::Button* IconButton(Node* n, const std::string& icon, Color disc, float size, float iconScale) {
    auto* bg = AddImage(n, "icons/circle", disc);
    Node* glyph = Anchored(Child(n, "Icon"), {0.5f, 0.5f}, {size * iconScale, size * iconScale});
    // The glyph takes no pointer, so a tap in the middle still lands on the disc, the button's
    // target graphic.
    AddImage(glyph, icon)->raycastTarget = false;
    return AddButton(n, bg);
}

}  // namespace app::scene
