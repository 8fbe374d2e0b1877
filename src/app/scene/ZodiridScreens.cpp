// The Zodirid's screens; see ZodiridScreens.h.
//
// Sections: helpers, answer buttons, popup, pages (default, name), assembly.
#include "app/scene/ZodiridScreens.h"

#include "app/scene/GameScene.h"
#include "app/scene/MainScreen.h"
#include "app/scene/SceneKit.h"

#include "dialogue/Database.h"
#include "engine/render/Color.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "game/shell/GameManager.h"
#include "game/ui/PanelTweener.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/HandlingResponses.h"
#include "game/story/PlayerInfo.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/InputValidation.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/ScreenTexts.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

#include <memory>
#include <string>

namespace app {

// ---- helpers ----

namespace {

using namespace scene;
using engine::Color;
using engine::ColorFromHex;
using engine::Node;
using engine::Vec2;

const Color kZodirid = ColorFromHex(0x6D4FE0);
const Color kZodiridSoft = ColorFromHex(0xEFEAFE);

// The pool registers the popup's answer button under this name and the popup asks for it by the
// same name, so the two uses must stay equal.
constexpr const char* kPopupResponseTemplate = "ZodiridPopupResponse";

// A hold-to-confirm pill: the press fills the bar, a full bar fires the hold's onCompleteFilling.
struct HoldPill {
    // Borrowed pointers into the node tree, which owns the parts; the struct only carries them
    // from MakeHoldPill to its caller.
    Node* node = nullptr;
    game::HoldingButton* hold = nullptr;
    engine::TextLabel* label = nullptr;
};

// Builds the pill and wires the pointer to the hold, but leaves onCompleteFilling without a
// listener: each caller adds its own action.
HoldPill MakeHoldPill(Node* parent, const char* name, const std::string& text, Color face, Color ink, float height) {
    HoldPill out;
    Node* n = parent->AddChild(name);
    out.node = n;
    AddLayout(n, -1, height);
    // The face and the fill opt out of raycasts below, so this invisible image is what receives
    // the press. Removing it as useless would leave the pill without its pointer target.
    auto* bg = AddImage(n, "", Color::Clear());  // catches the pointer over the whole pill
    Node* faceNode = Stretch(n->AddChild("Face"));
    AddImage(faceNode, "bubbles/pill", face, true)->raycastTarget = false;
    Node* fill = faceNode->AddChild("Fill");
    fill->Rect().anchorMin = {0, 0};
    fill->Rect().anchorMax = {1, 1};
    // The pivot is on the left edge, so a growing x scale fills the bar from left to right instead
    // of from its middle.
    fill->Rect().pivot = {0, 0.5f};
    // Together with the 4-unit offset this insets the bar by 4 units on each side: a 110-unit pill
    // gets a fill 102 units high.
    fill->Rect().sizeDelta = {-8, -8};
    fill->Rect().anchoredPosition = {4, 0};
    // Zero width at the start, so a pill that was never pressed shows an empty bar.
    fill->Rect().scale = {0, 1};
    AddImage(fill, "bubbles/pill", engine::WithAlpha(kZodirid, 0.28f), true)->raycastTarget = false;
    Node* labelNode = Stretch(n->AddChild("Label"), 40, 0, 40, 0);
    out.label = AddText(labelNode, text, 38, ink, true, engine::TextAlignment::Center);
    out.label->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    auto* trigger = n->AddComponent<engine::PointerTrigger>();
    auto* selectable = n->AddComponent<engine::Selectable>();
    selectable->targetGraphic = bg;
    out.hold = n->AddComponent<game::HoldingButton>();
    out.hold->fillingBackground = fill;
    out.hold->endAnimation = engine::WithAlpha(kZodirid, 0.5f);
    // The listeners keep a handle instead of the pointer, so an event that arrives after the
    // button is gone is ignored.
    engine::Handle<game::HoldingButton> h(out.hold);
    trigger->onPointerDown.AddListener([h] {
        if (auto* x = h.Get()) x->BeginFillingByPointer();
    });
    // Letting go before the bar is full stops the filling. Without this listener a short tap would
    // be left filling like a full hold.
    trigger->onPointerUp.AddListener([h] {
        if (auto* x = h.Get()) x->StopFilling();
    });
    return out;
}

// ---- answer buttons ----

// One answer to the Zodirid: a hold pill with the response's menu text.
Node* AnswerButton(Node* parent, bool inPopup) {
    // The label starts empty since the response supplies the text. The pill is handed back
    // inactive, so whoever spawns it has to switch it on.
    HoldPill pill = MakeHoldPill(parent, "Answer", "", kZodiridSoft, kZodirid, 110);
    pill.node->SetActive(false);
    auto* response = pill.node->AddComponent<game::ResponseButtonTemplate>();
    response->label = AddLocalized(pill.label->GetNode(), pill.label);
    engine::Handle<game::ResponseButtonTemplate> r(response);
    // Both kinds of button look the same and differ only in who handles the choice: the popup's
    // response handler, or the page that contains the button.
    if (inPopup) {
        // Stores the branch in the popup's handler, then the popup closes and plays it.
        pill.hold->onCompleteFilling.AddListener([r] {
            // The handler and the popup are looked up when the bar fills, not when the button is
            // built: a pooled button can be made under another parent than the one it is used in.
            game::ResponseButtonTemplate* button = r.Get();
            if (!button) return;
            button->SetResponseSelected();
            auto* handler = button->GetNode()->GetComponentInParent<game::HandlingResponses>();
            auto* popup = button->GetNode()->GetComponentInParent<game::ZodiridPopupTemplate>();
            // The popup closes only if the selection really stored a branch. If none was stored it
            // stays open, so the story is not left without an answer.
            if (handler && handler->chosenBranch && popup) popup->PlayOutro();
        });
    } else {
        pill.hold->onCompleteFilling.AddListener([r] {
            game::ResponseButtonTemplate* button = r.Get();
            if (!button) return;
            // The page receives the button itself and takes over from there; outside a page the
            // finished hold does nothing.
            if (auto* page = button->GetNode()->GetComponentInParent<game::ZodiridFSTemplate>())
                page->ResponseChosen(button);
        });
    }
    return pill.node;
}

// The Zodirid's badge and name above a popup's or page's text.
void ZodiridTitle(Node* parent, float portrait, float font) {
    // The name takes the width left beside the badge. With a portrait of 72 it starts at 96 (72
    // plus a gap of 24) and is 96 units narrower than the row.
    Node* row = parent->AddChild("Title");
    AddLayout(row, -1, portrait);
    Node* avatar = Anchored(row->AddChild("Avatar"), {0, 0.5f}, {portrait, portrait});
    AddImage(avatar, "portraits/zodirid_small")->raycastTarget = false;
    Node* name = row->AddChild("Name");
    name->Rect().anchorMin = {0, 0};
    name->Rect().anchorMax = {1, 1};
    name->Rect().pivot = {0, 0.5f};
    name->Rect().sizeDelta = {-(portrait + 24), 0};
    name->Rect().anchoredPosition = {portrait + 24, 0};
    auto* label = AddText(name, "<b>Zodirid</b>", font, kZodirid);
    label->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
}

// ---- popup ----

void BuildPopup(Node* layer, game::ZodiridPopupManager* manager, const std::shared_ptr<TemplatePool>& pool) {
    // A soft veil: the conversation stays visible, but the story waits for the popup.
    AddImage(Stretch(layer->AddChild("Veil")), "ui/white", Color(0.08f, 0.06f, 0.16f, 0.35f));

    Node* popupNode = Stretch(layer->AddChild("Popup"));
    auto* popup = popupNode->AddComponent<game::ZodiridPopupTemplate>();
    // The background starts 1 unit high and is not fitted to its content here. The popup gets it
    // as popupRect, apart from the content, so the two can be sized and faded separately.
    Node* rect = Anchored(popupNode->AddChild("Background"), {0.5f, 0.5f}, {920, 1}, {0, 80});
    rect->Rect().pivot = {0.5f, 0.5f};
    AddImage(rect, "bubbles/panel", Color::White(), true);
    // 820 units inside the 920 of the background leave 50 on each side. The height of 0 is only a
    // start, since FitHeight below makes it follow the children.
    Node* content = Anchored(rect->AddChild("Content"), {0.5f, 0.5f}, {820, 0});
    content->Rect().pivot = {0.5f, 0.5f};
    auto* group = content->AddComponent<engine::OpacityGroup>();
    // Transparent from the start, so the text and the buttons do not flash before the popup brings
    // them in.
    group->alpha = 0;
    AddColumn(content, 26, {0, 0, 0, 0});
    FitHeight(content);
    ZodiridTitle(content, 72, 38);
    Node* textNode = content->AddChild("Text");
    auto* text = FollowTextSize(AddText(textNode, "", 40, kInk));
    text->style.lineSpacing = 1.1f;
    Node* answers = content->AddChild("Answers");
    AddColumn(answers, 18, {0, 0, 6, 0});
    // The handler sits on the buttons' container, below the popup's own node, so a button placed
    // here finds both by searching upwards. Moving it beside the container would break the answer
    // buttons' lookup.
    auto* handler = answers->AddComponent<game::HandlingResponses>();
    answers->AddComponent<engine::OpacityGroup>();
    HoldPill next = MakeHoldPill(content, "Continue", "", kZodirid, Color::White(), 110);
    UseGestureText(next.label, game::ui::kHoldToContinue, game::ui::kTapToContinue);
    next.node->SetActive(false);
    engine::Handle<game::ZodiridPopupTemplate> p(popup);
    // Continuing carries no choice, so unlike an answer it plays the outro without asking for a
    // chosen branch.
    next.hold->onCompleteFilling.AddListener([p] {
        if (auto* x = p.Get()) x->PlayOutro();
    });

    popup->content = group;
    popup->mainText = AddLocalized(textNode, text);
    popup->responseContainer = answers;
    popup->responsePrefab = kPopupResponseTemplate;
    popup->defaultContinueButton = next.hold;
    popup->responsesHandler = handler;
    popup->popupRect = rect;
    popup->manager = manager;
    // Both functions hold a copy of the shared pointer. This keeps the pool alive after
    // BuildZodiridScreens returns and its own copy is gone.
    popup->pool.spawn = [pool](const std::string& name) { return pool->Spawn(name); };
    popup->pool.despawn = [pool](Node* n) { pool->Despawn(n); };
    popupNode->SetActive(false);

    // The popup is handed to the manager last, when all its fields are set.
    manager->ZodiridPopupContainer = layer;
    manager->popupScreen = popup;
}

// ---- pages ----

// The page's frame: a full-screen Zodirid background and a card with the text.
Node* PageFrame(Node* parent, const char* name, game::ZodiridFSTemplate*& page, engine::TextLabel*& text) {
    // Returns the card, to which the caller adds its own controls, and gives the page and its text
    // label back through the two references. The root is switched off before the page component is
    // added and is left off.
    Node* root = Stretch(parent->AddChild(name));
    root->SetActive(false);
    page = root->AddComponent<game::ZodiridFSTemplate>();
    Node* content = Stretch(root->AddChild("Content"));
    page->content = content->AddComponent<engine::OpacityGroup>();
    page->content->alpha = 0;
    AddImage(Stretch(content->AddChild("Background")), "threads/zodirid");
    AddImage(Stretch(content->AddChild("Tint")), "ui/white", Color(0.2f, 0.12f, 0.45f, 0.25f));
    Node* portrait = Anchored(content->AddChild("Portrait"), {0.5f, 1}, {360, 360}, {0, -230});
    AddImage(portrait, "portraits/zodirid_large")->raycastTarget = false;
    Node* card = Anchored(content->AddChild("Card"), {0.5f, 1}, {940, 0}, {0, -640});
    // With the pivot on the top edge the card hangs 640 units below the top of the screen and
    // grows downwards with its text, so it never creeps up over the portrait.
    card->Rect().pivot = {0.5f, 1};
    AddImage(card, "bubbles/panel", Color::White(), true);
    AddColumn(card, 30, {56, 56, 56, 60});
    FitHeight(card);
    ZodiridTitle(card, 64, 36);
    Node* textNode = card->AddChild("Text");
    text = FollowTextSize(AddText(textNode, "", 44, kInk));
    text->style.lineSpacing = 1.15f;
    page->mainText = AddLocalized(textNode, text);
    return card;
}

// Run by its node template, so each page made from it has its own nodes and handles. It returns
// the page's root and not the card, because the root carries ZodiridFSTemplate.
Node* DefaultPage(Node* parent) {
    game::ZodiridFSTemplate* page = nullptr;
    engine::TextLabel* text = nullptr;
    Node* card = PageFrame(parent, "ZodiridPage", page, text);
    Node* answers = card->AddChild("Answers");
    AddColumn(answers, 18, {0, 0, 10, 0});
    // Shown with the answers (the buttons go after it).
    UseGestureText(AddText(answers->AddChild("Hint"), "", 30, kMuted, false, engine::TextAlignment::Center),
                   game::ui::kHoldAnAnswer, game::ui::kTapAnAnswer);
    page->responseContainer = answers;
    // The page's answers come from a template of their own, not from the popup's pool; the false
    // picks the listener that reports to the page.
    page->responsePrefab = std::make_shared<engine::NodeTemplate>("ZodiridPageAnswer", [](Node* p) {
        return AnswerButton(p, false);
    });
    HoldPill next = MakeHoldPill(card, "Continue", "", kZodirid, Color::White(), 110);
    UseGestureText(next.label, game::ui::kHoldToContinue, game::ui::kTapToContinue);
    page->continueButton = next.hold;
    engine::Handle<game::ZodiridFSTemplate> h(page);
    next.hold->onCompleteFilling.AddListener([h] {
        if (auto* x = h.Get()) {
            // The story moves on first and the page decides about closing afterwards, with the
            // next message already reached. Swapping the calls would make that decision too early.
            x->GoToNextMessage();
            x->CloseUnlessCovered();
        }
    });
    return page->GetNode();
}

// The name goes from the field to InputValidation, which reaches the story only through the four
// functions set below. The last of them tells the page that a name was chosen.
Node* NamePage(Node* parent) {
    game::ZodiridFSTemplate* page = nullptr;
    engine::TextLabel* text = nullptr;
    Node* card = PageFrame(parent, "ZodiridNamePage", page, text);
    Node* fieldNode = card->AddChild("NameField");
    // Off while its parts are wired, and on again below once the field has its label, placeholder
    // and limit.
    fieldNode->SetActive(false);
    AddLayout(fieldNode, -1, 120);
    AddImage(fieldNode, "bubbles/pill", ColorFromHex(0xF1F3F9), true);
    Node* fieldText = Stretch(fieldNode->AddChild("Text"), 50, 20, 50, 20);
    auto* fieldLabel = AddText(fieldText, "", 44, kInk);
    // A name stays on one line; wrapping would push it out of the fixed height of the pill.
    fieldLabel->style.wrap = false;
    fieldLabel->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    Node* placeholder = Stretch(fieldNode->AddChild("Placeholder"), 50, 20, 50, 20);
    auto* placeholderLabel = UseText(AddText(placeholder, "", 44, ColorFromHex(0xB0B5C6)), game::ui::kYourName);
    placeholderLabel->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    auto* field = fieldNode->AddComponent<engine::InputField>();
    field->textComponent = fieldLabel;
    field->placeholder = placeholder;
    field->characterLimit = 20;
    field->caretColor = kZodirid;
    fieldNode->SetActive(true);

    // The submit row keeps its height while the control is hidden, so the card does not jump.
    Node* row = card->AddChild("SubmitRow");
    AddLayout(row, -1, 110);
    AddColumn(row, 0, {0, 0, 0, 0});
    HoldPill submit = MakeHoldPill(row, "Submit", "", kZodirid, Color::White(), 110);
    UseGestureText(submit.label, game::ui::kHoldToConfirm, game::ui::kTapToConfirm);
    // The validation lives on the pill's own node, so that node's active flag also tells the
    // Return listener below whether submitting is possible.
    auto* validation = submit.node->AddComponent<game::InputValidation>();
    validation->input = field;
    // The hub and the database are looked up on every call, so nothing goes stale if they change
    // after the page is built. A missing hub, database or variable all read as an empty string.
    validation->story.getText = [](const std::string& variable) {
        game::GameManager* hub = game::GameManager::instance;
        dialogue::ArticyDatabase* db = hub ? hub->Database() : nullptr;
        if (!db) return std::string();
        auto value = db->GetGlobalVariables().Store().GetByFullName(variable);
        return value ? value->AsString() : std::string();
    };
    // Writes through the global variables, not directly into their store as the read does. Without
    // a database the call does nothing.
    validation->story.setText = [](const std::string& variable, const std::string& value) {
        game::GameManager* hub = game::GameManager::instance;
        if (dialogue::ArticyDatabase* db = hub ? hub->Database() : nullptr)
            db->GetGlobalVariables().SetByFullName(variable, dialogue::Value(value));
    };
    // Updates the player's live data, a step apart from the story variable above; it is skipped
    // when any link of the chain is missing.
    validation->story.setPlayerName = [](const std::string& name) {
        game::GameManager* hub = game::GameManager::instance;
        if (hub && hub->conversationManager && hub->conversationManager->playerInfo)
            hub->conversationManager->playerInfo->ApplyName(name);
    };
    engine::Handle<game::ZodiridFSTemplate> h(page);
    validation->story.closePage = [h] {
        game::ZodiridFSTemplate* p = h.Get();
        game::GameManager* hub = game::GameManager::instance;
        if (!p) return;
        // The name is read back from the player info instead of taken from the field, so the page
        // gets the name as ApplyName left it. Without a player the page is still told, with an
        // empty name, and is not left waiting.
        const bool hasPlayer = hub && hub->conversationManager && hub->conversationManager->playerInfo;
        p->NameChosen(hasPlayer ? hub->conversationManager->playerInfo->playerName : std::string());
    };
    engine::Handle<game::InputValidation> v(validation);
    submit.hold->onCompleteFilling.AddListener([v] {
        if (auto* x = v.Get()) x->SubmitText();
    });
    // Return in the field submits too, once something is typed.
    field->onSubmit.AddListener([v](const std::string&) {
        // Checks the pill's own flag: while the submit control is hidden, Return is ignored and
        // cannot bypass it.
        if (auto* x = v.Get(); x && x->GetNode()->ActiveSelf()) x->SubmitText();
    });
    page->nameEntry = validation;
    return page->GetNode();
}

}  // namespace

// ---- assembly ----

void BuildZodiridScreens(GameScene& scene) {
    // The popups and the pages are built together or not at all; with either manager missing the
    // scene gets no Zodirid canvas.
    if (!scene.zodiridPopups || !scene.zodiridPages) return;
    Node* canvasNode = scene.root->AddChild("ZodiridCanvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    // Low enough to stay under the story notice, whose canvas uses 130.
    canvas->sortOrder = 10;
    if (scene.hub) scene.hub->canvasScalers.push_back([canvas](float match) { canvas->matchWidthOrHeight = match; });

    Node* storage = canvasNode->AddChild("Pool");
    // An inactive parent keeps the buttons stored under it out of sight, whatever their own flags
    // say.
    storage->SetActive(false);
    auto pool = std::make_shared<TemplatePool>(storage);
    // Registered before BuildPopup passes the pool on, so the name is known by the time the popup
    // first spawns an answer.
    pool->Register(kPopupResponseTemplate, [](Node* s) { return AnswerButton(s, true); });

    Node* popupLayer = Stretch(canvasNode->AddChild("ZodiridPopupLayer"));
    BuildPopup(popupLayer, scene.zodiridPopups, pool);
    popupLayer->SetActive(false);

    // Added after the popup layer, so that a page is drawn over a popup when both are shown.
    Node* pageLayer = Stretch(canvasNode->AddChild("ZodiridPageLayer"));
    game::ZodiridFSManager& pages = *scene.zodiridPages;
    // Only the builder function is stored here. The page's nodes are made from the template later,
    // under pageLayer.
    pages.defaultZodiridFS = {"", std::make_shared<engine::NodeTemplate>("ZodiridPage", DefaultPage), pageLayer};
    // The entry for the name page is tied to its tutorial step; the default entry above serves the
    // steps that have no entry in this array.
    pages.zodiridFSArray.push_back(
        {kNamePageTutoStep, std::make_shared<engine::NodeTemplate>("ZodiridNamePage", NamePage), pageLayer});
    // A page's settings button opens the settings screen (over the page).
    pages.openSettingsScreen = [] {
        game::GameManager* hub = game::GameManager::instance;
        if (hub && hub->settingsScreen) hub->settingsScreen->SetActive();
    };
}

}  // namespace app
