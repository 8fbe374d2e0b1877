/*
 * Assembles a hidden panel that covers the whole canvas, with a message card and two buttons, and
 * returns the component that runs it. Place sets each rectangle, Text and Pill fill it, and the
 * builder then hands the finished pieces to SaveProblemPanel. The message starts out empty, while
 * the two button labels get their wording here. A click travels through a handle to ChooseGoOn or
 * ChooseQuit on that component.
 */
#include "app/scene/SaveProblemScreen.h"

#include "engine/Node.h"
#include "engine/render/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/SaveProblemPanel.h"
#include "game/ui/ScreenTexts.h"

namespace app {

namespace {

using engine::Color;
using engine::Node;

// The pivot is the centre, so `pos` moves the node's middle. `size` is added to the span between
// the anchors: with equal anchors it is the full size, and with anchors {0, 0} and {1, 1} a size
// of {0, 0} fills the parent.
Node* Place(Node* n, engine::Vec2 anchorMin, engine::Vec2 anchorMax, engine::Vec2 size, engine::Vec2 pos = {0, 0}) {
    auto& rt = n->Rect();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = {0.5f, 0.5f};
    rt.sizeDelta = size;
    rt.anchoredPosition = pos;
    return n;
}

engine::TextLabel* Text(Node* n, const std::string& text, float size, Color color) {
    auto* t = n->AddComponent<engine::TextLabel>();
    t->SetText(text);
    t->style.fontSize = size;
    t->style.alignment = engine::TextAlignment::Center;
    t->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

engine::Button* Pill(Node* card, const char* name, float x, Color color, engine::TextLabel*& label,
                     const std::string& text, Color textColor) {
    // Hangs from the middle of the card's bottom edge. At x = 165 and -165 the 300-wide pills
    // cover 15 to 315 and -315 to -15, which leaves a gap of 30 between them.
    Node* n = Place(card->AddChild(name), {0.5f, 0}, {0.5f, 0}, {300, 96}, {x, 90});
    auto* bg = n->AddComponent<engine::Image>();
    bg->SetSprite("bubbles/pill");
    bg->type = engine::Image::Type::Sliced;
    bg->color = color;
    label = Text(Place(n->AddChild("Label"), {0, 0}, {1, 1}, {0, 0}), "<b>" + text + "</b>", 36, textColor);
    auto* button = n->AddComponent<engine::Button>();
    button->targetGraphic = bg;
    return button;
}

}  // namespace

game::SaveProblemPanel* BuildSaveProblemPanel(Node* canvasNode) {
    Node* root = Place(canvasNode->AddChild("SaveProblem"), {0, 0}, {1, 1}, {0, 0});
    root->AddComponent<engine::OpacityGroup>()->alpha = 0;
    auto* backdrop = root->AddComponent<engine::Image>();
    backdrop->color = Color(0.06f, 0.07f, 0.12f, 0.55f);  // takes every touch while it shows
    auto* panel = root->AddComponent<game::PanelTweener>();
    panel->changeFade = true;
    panel->endFade = 1;
    panel->tweenTime = 0.25f;

    Node* card = Place(root->AddChild("Card"), {0.5f, 0.5f}, {0.5f, 0.5f}, {720, 560});
    auto* cardBg = card->AddComponent<engine::Image>();
    cardBg->SetSprite("bubbles/panel");
    cardBg->type = engine::Image::Type::Sliced;
    // On the 560-high card this box is 560 - 260 = 300 high with its centre 60 above the middle,
    // so it covers 190 to 490 from the bottom and stays above the buttons, which end at 138.
    Node* messageNode = Place(card->AddChild("Message"), {0, 0}, {1, 1}, {-96, -260}, {0, 60});
    auto* message = Text(messageNode, "", 36, engine::ColorFromHex(0x1F2937));
    message->style.wrap = true;

    auto* component = root->AddComponent<game::SaveProblemPanel>();
    component->panel = panel;
    component->message = message;
    auto* goOn = Pill(card, "GoOn", 165, engine::ColorFromHex(0x4F6DF5), component->goOnLabel, game::UiText(game::ui::kSaveStartAnew),
                      Color::White());
    auto* quit = Pill(card, "Quit", -165, engine::ColorFromHex(0xEEF0F4), component->quitLabel, game::UiText(game::ui::kSaveQuit),
                      engine::ColorFromHex(0x1F2937));
    // The click listeners hold a handle, not the raw pointer, so a click after the component is
    // gone does nothing.
    engine::Handle<game::SaveProblemPanel> handle(component);
    goOn->onClick.AddListener([handle] {
        if (auto* p = handle.Get()) p->ChooseGoOn();
    });
    quit->onClick.AddListener([handle] {
        if (auto* p = handle.Get()) p->ChooseQuit();
    });
    panel->InitStartState();
    return component;
}

}  // namespace app
