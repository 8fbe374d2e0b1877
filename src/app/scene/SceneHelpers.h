// Small builders the Zodirid and gallery screens share: rectangles, images, texts, layout.
#pragma once

#include "engine/Node.h"
#include "engine/render/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/TextLabel.h"
#include "game/ui/LocalizedText.h"

#include <string>

namespace app::scenehelpers {

using engine::Color;
using engine::Node;
using engine::Vec2;

// Fills the parent with insets (left, bottom, right, top).
inline Node* Stretch(Node* n, float l = 0, float b = 0, float r = 0, float t = 0) {
    // With both anchors stretched, sizeDelta is what the insets take away and the position shifts
    // the centre by half their difference. For l = 24 and r = 8 in a 200-wide parent the width is
    // 200 - 32 = 168 and the centre moves by 8, so the node covers 24 to 192.
    auto& rt = n->Rect();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {(l - r) / 2, (b - t) / 2};
    rt.sizeDelta = {-(l + r), -(b + t)};
    return n;
}

// A node of a fixed size anchored at `anchor` of the parent (pivot the same point), offset by `pos`.
inline Node* Anchored(Node* n, Vec2 anchor, Vec2 size, Vec2 pos = {0, 0}) {
    // Because the pivot equals the anchor, a node at {1, 1} has its own top right corner on the
    // parent's, and needs a negative `pos` to move inwards.
    auto& rt = n->Rect();
    rt.anchorMin = anchor;
    rt.anchorMax = anchor;
    rt.pivot = anchor;
    rt.sizeDelta = size;
    rt.anchoredPosition = pos;
    return n;
}

// An empty `sprite` leaves the image without a SetSprite call, so it keeps its default and only
// takes the colour.
inline engine::Image* AddImage(Node* n, const std::string& sprite, Color color = Color::White(), bool sliced = false) {
    auto* img = n->AddComponent<engine::Image>();
    if (!sprite.empty()) img->SetSprite(sprite);
    img->color = color;
    img->type = sliced ? engine::Image::Type::Sliced : engine::Image::Type::Simple;
    return img;
}

inline engine::TextLabel* AddText(Node* n, const std::string& text, float size, Color color, bool bold = false,
                           engine::TextAlignment align = engine::TextAlignment::Left) {
    auto* t = n->AddComponent<engine::TextLabel>();
    t->SetText(text);
    t->style.fontSize = size;
    t->style.bold = bold;
    t->style.alignment = align;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

// A size left at -1 counts as not set.
inline engine::LayoutElement* AddLayout(Node* n, float prefW = -1, float prefH = -1, float flexW = -1, float flexH = -1) {
    auto* le = n->AddComponent<engine::LayoutElement>();
    le->preferredWidth = prefW;
    le->preferredHeight = prefH;
    le->flexibleWidth = flexW;
    le->flexibleHeight = flexH;
    return le;
}

// Forced expansion is on for the width only: children fill the column's width, while spare height
// is not shared out among them.
inline engine::VerticalLayoutGroup* AddColumn(Node* n, float spacing, engine::Padding padding) {
    auto* g = n->AddComponent<engine::VerticalLayoutGroup>();
    g->spacing = spacing;
    g->padding = padding;
    g->childControlWidth = true;
    g->childControlHeight = true;
    g->childForceExpandWidth = true;
    g->childForceExpandHeight = false;
    return g;
}

inline void FitHeight(Node* n) {
    n->AddComponent<engine::ContentSizeFitter>()->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
}

// Only the target is set here; the caller still has to give the component its key.
inline game::LocalizedText* AddLocalized(Node* n, engine::TextLabel* label) {
    auto* l = n->AddComponent<game::LocalizedText>();
    l->target = label;
    return l;
}

}  // namespace app::scenehelpers
