// The small building blocks every screen builder uses: rectangle placements, images, texts, layout
// pieces and buttons, each added to a node with the house defaults. Builders keep their own
// palettes and compose these.
//
//     Node* card = Anchored(parent->AddChild("Card"), {0.5f, 0.5f}, {920, 0});
//     AddImage(card, "bubbles/panel", Color::White(), true);
//     AddColumn(card, 24, {48, 48, 40, 40});
//     FitHeight(card);
#pragma once

#include "engine/Node.h"
#include "engine/render/Color.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"

#include <string>

namespace game {
class LocalizedText;
struct UiTextKey;
}

namespace app::scene {

using engine::Color;
using engine::Node;
using engine::Vec2;

// The house palette the screens share (a screen keeps its own colours beside these).
inline constexpr Color kInk = engine::ColorFromHex(0x1F2937);       // body text
inline constexpr Color kMuted = engine::ColorFromHex(0x6B7280);     // secondary text
inline constexpr Color kAccent = engine::ColorFromHex(0x4F6DF5);    // buttons, links
inline constexpr Color kScreenBg = engine::ColorFromHex(0xF3F4F8);  // a menu screen's ground

// A new child of `parent`.
Node* Child(Node* parent, const char* name);
// Fills the parent with insets (left, bottom, right, top).
Node* Stretch(Node* n, float l = 0, float b = 0, float r = 0, float t = 0);
// A strip along the top of the parent, `height` high.
Node* TopStrip(Node* n, float height);
// A node of a fixed size anchored at `anchor` of the parent (pivot the same point), offset by `pos`.
Node* Anchored(Node* n, Vec2 anchor, Vec2 size, Vec2 pos = {0, 0});

engine::Image* AddImage(Node* n, const std::string& sprite, Color color = Color::White(), bool sliced = false);
// A label that lets pointer presses through to what is behind it.
engine::TextLabel* AddText(Node* n, const std::string& text, float size, Color color, bool bold = false,
                           engine::TextAlignment align = engine::TextAlignment::Left);
// Makes `label` follow the player's text size (its current size is the designed one); returns it.
engine::TextLabel* FollowTextSize(engine::TextLabel* label);
// Grows the element's preferred height with the player's larger text sizes (rows of menus and settings).
engine::LayoutElement* GrowWithTextSize(engine::LayoutElement* element);
// Sizes a layout group gives the node (-1: not set).
engine::LayoutElement* AddLayout(Node* n, float prefW = -1, float prefH = -1, float flexW = -1, float flexH = -1);
// A column whose children take its width and (with `controlHeight`) their preferred heights.
engine::VerticalLayoutGroup* AddColumn(Node* n, float spacing, engine::Padding padding, bool controlHeight = true);
// A row of children at their preferred sizes, aligned by `align`.
engine::HorizontalLayoutGroup* AddRow(Node* n, float spacing, engine::Padding padding, engine::TextAnchor align);
// The node's height follows its content (for a node no layout group places).
engine::ContentSizeFitter* FitHeight(Node* n);
// A localised text delivering into `label`.
game::LocalizedText* AddLocalized(Node* n, engine::TextLabel* label);
// Binds `label` to one of the interface's own texts: it shows the key's text in the story's language
// (the English text when the story lacks the key) and follows language changes. Returns `label`.
engine::TextLabel* UseText(engine::TextLabel* label, const game::UiTextKey& text);
// The same for a hint or label naming a hold-to-confirm gesture: `hold` while holds confirm, `tap`
// with "send with a tap" on, following the setting as it changes. Returns `label`.
engine::TextLabel* UseGestureText(engine::TextLabel* label, const game::UiTextKey& hold, const game::UiTextKey& tap);
engine::Button* AddButton(Node* n, engine::Graphic* target);
// A round icon button of `size` with a sprite on a coloured disc.
engine::Button* IconButton(Node* n, const std::string& icon, Color disc, float size, float iconScale = 0.55f);

}  // namespace app::scene
