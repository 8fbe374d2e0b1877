// The cloud-save screens; see CloudScreens.h.
//
// Sections: helpers, summaries, the cloud-save screen, the save-choice panel, the deletion
// confirmation, the sign-in sheet, the WebDAV form, assembly.
#include "app/scene/CloudScreens.h"

#include "app/scene/GameScene.h"
#include "app/scene/MenuScreens.h"
#include "app/scene/SceneKit.h"

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/render/Color.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "game/persistence/FirebaseAuthManager.h"
#include "game/persistence/FirebaseManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/shell/GameManager.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/ObstructorElement.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/ScreenTexts.h"
#include "platform/auth/LocalAccounts.h"
#include "platform/auth/WebDavAccount.h"
#include "platform/cloud/WebDavStorage.h"

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// ---- helpers ----

namespace {

using namespace scene;
using engine::ColorFromHex;

// Builds the cloud-save interface as node trees on two canvases and wires it to the cloud-save
// manager. The builders write the nodes and labels they create into the manager's fields, so the
// manager can change what is shown, while button clicks travel back to it through handles looked
// up at click time. The sign-in sheet and the WebDAV form are different: each is a behaviour on
// its own panel that keeps the state of one sign-in attempt, and each is reached through a
// callback installed at the end of assembly. The hub and its cloud-save manager must exist before
// assembly runs, because without them nothing is built.
const Color kAccent = ColorFromHex(0x0EA5E9);
const Color kDanger = ColorFromHex(0xDC2626);
const Color kSoft = ColorFromHex(0xE0F2FE);
const Color kField = ColorFromHex(0xF1F3F9);
// The smallest text of these screens: about 12 pixels in the smallest window (360 by 600).
constexpr float kSmallPrint = 36;







// A row whose children share its width evenly.
engine::HorizontalLayoutGroup* EvenRow(Node* n, float spacing) {
    // Child control and forced expansion work together here: the group sets the widths itself and
    // hands spare width to the buttons, so two buttons fill the row whatever the length of their
    // labels.
    auto* g = n->AddComponent<engine::HorizontalLayoutGroup>();
    g->spacing = spacing;
    g->childControlWidth = true;
    g->childControlHeight = true;
    g->childForceExpandWidth = true;
    g->childForceExpandHeight = false;  // a row never grows taller than its buttons
    return g;
}


// A localised text whose label is the cloud-save manager's: the manager sets the key, this shows it.
void Bind(dialogue::LocalizedLabel& label, Node* n, float size, Color color, bool bold = false,
          engine::TextAlignment align = engine::TextAlignment::Left) {
    // Starts empty because the text arrives later, when a key is set on the label. Until this
    // function has run for a label, that label has no text on screen to write to.
    auto* text = AddText(n, "", size, color, bold, align);
    auto* localized = n->AddComponent<game::LocalizedText>();
    localized->target = text;
    // Converted to the RichTextTarget base before it is stored. Code that reads userData back has
    // to take it as that same type, since a base part may sit at another address than the whole
    // LocalizedText.
    label.userData = static_cast<game::RichTextTarget*>(localized);
}

// A pill button with a label; `onClick` runs on a click.
engine::Button* PillButton(Node* parent, const char* name, const std::string& text, Color face, Color ink,
                           std::function<void()> onClick, float height = 112) {
    // Only the height is fixed here; the width is left to the row or column the button is placed
    // in. The label is a child node called "Label", a name the overload below searches for.
    Node* n = parent->AddChild(name);
    AddLayout(n, -1, height);
    auto* bg = AddImage(n, "bubbles/pill", face, true);
    // Room at both ends of the pill; a label too long for one line takes two.
    Node* labelNode = Stretch(n->AddChild("Label"), 40, 6, 40, 6);
    auto* label = AddText(labelNode, text, 38, ink, true, engine::TextAlignment::Center);
    // Centred vertically so that a label on one line and a label on two both sit in the middle of
    // the fixed height.
    label->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    label->style.wrap = true;
    label->style.lineSpacing = 0.92f;
    auto* button = n->AddComponent<engine::Button>();
    button->targetGraphic = bg;
    button->onClick.AddListener(std::move(onClick));
    return button;
}

// A pill button labelled with one of the interface's texts.
engine::Button* PillButton(Node* parent, const char* name, const game::UiTextKey& text, Color face, Color ink,
                           std::function<void()> onClick, float height = 112) {
    // Builds the button with an empty label, then finds that label by its node name and gives it
    // the interface text. If the name differed between the two overloads, the lookup would return
    // null and the button would stay blank.
    engine::Button* button = PillButton(parent, name, std::string(), face, ink, std::move(onClick), height);
    if (Node* label = button->GetNode()->FindChild("Label")) UseText(label->GetComponent<engine::TextLabel>(), text);
    return button;
}


// A modal card in the middle of the screen over a veil; returns the card's column.
Node* ModalCard(Node* layer, const char* name, game::PanelTweener*& panel, float width = 920) {
    // The root fills the layer and holds wash, veil and card in that order, so the card is drawn
    // over both. Callers add their content to the returned card, and it stacks downwards in the
    // order it was added.
    Node* root = Stretch(layer->AddChild(name));
    // The screen behind is washed out, then darkened: its text fades too, even the darkest.
    AddImage(Stretch(root->AddChild("Wash")), "ui/white", Color(0.96f, 0.97f, 0.99f, 0.55f));
    AddImage(Stretch(root->AddChild("Veil")), "ui/white", Color(0.06f, 0.08f, 0.14f, 0.4f));
    // The height of 0 is only a start: the column and FitHeight below make the card as tall as its
    // content. With the pivot in the middle it grows equally up and down and stays centred.
    Node* card = Anchored(root->AddChild("Card"), {0.5f, 0.5f}, {width, 0});
    card->Rect().pivot = {0.5f, 0.5f};
    AddImage(card, "bubbles/panel", Color::White(), true);
    AddColumn(card, 26, {52, 52, 52, 52});
    FitHeight(card);
    // The panel is made on the root and not on the card, so the veil comes and goes with the card.
    // Its node is also where the sign-in sheet and the WebDAV form attach their behaviours. The
    // zero offset means it does not slide.
    panel = MakePanel(root, {0, 0}, 0.25f);
    return card;
}

Node* Title(Node* parent, const game::UiTextKey& text, float size = 50) {
    Node* n = parent->AddChild("Title");
    UseText(AddText(n, "", size, kInk), text);
    AddLayout(n, -1, size * 1.5f);
    return n;
}

Node* Paragraph(Node* parent, const char* name, const game::UiTextKey& text, float size = 36, Color color = kMuted) {
    // Unlike Title, no height is given, so the wrapped text itself decides how much room it takes
    // in the column.
    Node* n = parent->AddChild(name);
    auto* label = UseText(AddText(n, "", size, color), text);
    label->style.wrap = true;
    label->style.lineSpacing = 1.12f;
    return n;
}

// The line under a form that says what is wrong; it grows with a message on two lines.
engine::TextLabel* ProblemLine(Node* card) {
    Node* problem = card->AddChild("Problem");
    // A minimum and not a fixed height: the empty line already holds 44 units, so the card does
    // not jump when a short message appears, yet a longer one can still push it taller.
    AddLayout(problem)->minHeight = 44;
    auto* label = AddText(problem, "", kSmallPrint, kDanger);
    label->style.wrap = true;
    return label;
}

// ---- summaries ----

// One save's summary: a heading, the state text (when nothing is shown) and the four values.
Node* SummaryCard(Node* parent, const char* name, const game::UiTextKey& heading, game::SaveInCloudManager::Summary& s,
                  float fontSize = kSmallPrint) {
    // Fills the widget fields of `s` as it builds, so `s` has to be the manager's own summary and
    // not a copy. Called twice for the same summary, it would leave the first card without
    // updates, which is why the screen and the popup use separate ones.
    Node* card = parent->AddChild(name);
    AddImage(card, "bubbles/panel", ColorFromHex(0xF8FAFC), true)->raycastTarget = false;
    AddColumn(card, 10, {32, 32, 26, 26});
    Node* head = card->AddChild("Heading");
    UseText(AddText(head, "", fontSize + 4, kInk), heading);
    AddLayout(head, -1, fontSize * 1.6f);

    // The state line and the block of values are separate nodes handed to the summary, so that
    // either can be shown without the other. This function hides neither.
    s.retrievedStateParent = card->AddChild("State");
    AddLayout(s.retrievedStateParent, -1, fontSize * 1.5f);
    Bind(s.retrievedStateText, s.retrievedStateParent, fontSize, kMuted);

    s.infosContainer = card->AddChild("Infos");
    AddColumn(s.infosContainer, 6, {0, 0, 0, 0});
    // Each entry pairs a fixed caption with the summary's label for its value. The table holds
    // references and pointers, not copies, so Bind in the loop works on the summary's own labels.
    const struct {
        const char* caption;
        const game::UiTextKey& text;
        dialogue::LocalizedLabel* label;
    } rows[] = {{"Name", game::ui::kCloudRowName, &s.playerNameText},
                {"Chapter", game::ui::kCloudRowChapter, &s.chapterText},
                {"Photos", game::ui::kCloudRowPhotos, &s.photosText},
                {"Gold kisses", game::ui::kCloudRowKisses, &s.coinsText}};
    // Caption and value side by side (42 : 58); a value on two lines (a long chapter title) makes its row
    // taller instead of running over the next.
    for (const auto& r : rows) {
        Node* row = s.infosContainer->AddChild(r.caption);
        // At the default size of 36 a row is at least 52.2 high, with 7.2 of padding above and
        // below its text.
        AddLayout(row)->minHeight = fontSize * 1.45f;
        AddRow(row, 0, {0, 0, fontSize * 0.2f, fontSize * 0.2f}, engine::TextAnchor::UpperLeft);
        Node* caption = row->AddChild("Caption");
        // A width of 0 plus a weight of 42 here and 58 for the value makes the split depend on the
        // weights alone. In a row 1000 wide the caption gets 420 and the value 580, so the values
        // line up from row to row however long the texts are.
        AddLayout(caption, 0, -1, 42);
        auto* c = UseText(AddText(caption, "", fontSize, kMuted), r.text);
        // The caption stays on one line and is cut with an ellipsis, so only the value can make
        // the row taller.
        c->style.wrap = false;
        c->style.ellipsis = true;
        Node* value = row->AddChild("Value");
        AddLayout(value, 0, -1, 58);
        Bind(*r.label, value, fontSize, kInk, true);
    }
    return card;
}

// ---- the cloud-save screen ----

game::PanelTweener* BuildScreen(Node* canvasRoot, game::SaveInCloudManager& cloud) {
    Node* screen = Stretch(canvasRoot->AddChild("CloudSaveScreen"));
    AddImage(screen, "ui/white", kScreenBg);  // takes the pointer: nothing below is reachable
    // This shift and the offset passed to the panel belong together: the screen is placed 60 units
    // low and the panel's 60 brings it back up, -60 + 60 = 0. Changing one without the other would
    // leave the open screen out of place.
    screen->Rect().anchoredPosition = {0, -60};
    game::PanelTweener* panel = MakePanel(screen, {0, 60}, 0.25f);

    Node* header = screen->AddChild("Header");
    // Anchored to both top corners with the pivot on the top edge: a width delta of 0 means the
    // full width of the screen, and the 200 is measured downwards from the top.
    header->Rect().anchorMin = {0, 1};
    header->Rect().anchorMax = {1, 1};
    header->Rect().pivot = {0.5f, 1};
    header->Rect().sizeDelta = {0, 200};
    AddImage(header, "ui/white", Color::White());
    Node* back = Anchored(header->AddChild("Back"), {0, 0.5f}, {96, 96}, {20, -10});
    auto* backDisc = AddImage(back, "icons/circle", kAccent);
    Node* glyph = Anchored(back->AddChild("Icon"), {0.5f, 0.5f}, {52, 52});
    // The icon lies over the disc, so it is kept from taking the pointer; the click then lands on
    // the disc, which is the button's target graphic.
    AddImage(glyph, "icons/back")->raycastTarget = false;
    auto* backButton = back->AddComponent<engine::Button>();
    backButton->targetGraphic = backDisc;
    // The panel is captured as a plain pointer because this button sits inside the panel's own
    // node and goes away with it. The callbacks that reach the manager use handles instead.
    backButton->onClick.AddListener([panel] { panel->SetInactive(); });
    Node* titleNode = Stretch(header->AddChild("Title"), 150, 30, 40, 60);
    UseText(AddText(titleNode, "", 60, kInk), game::ui::kCloudTitle);

    // The 230 keeps the body below the 200-high header with a gap of 30.
    Node* body = Stretch(screen->AddChild("Body"), 40, 40, 40, 230);
    AddColumn(body, 24, {0, 0, 0, 0});

    // The account.
    Node* account = body->AddChild("Account");
    AddImage(account, "bubbles/panel", Color::White(), true)->raycastTarget = false;
    AddColumn(account, 14, {40, 40, 30, 30});
    Node* status = account->AddChild("Status");
    AddLayout(status, -1, 100);
    Bind(cloud.buttonAuthStatusText, status, 38, kInk, true);
    Node* id = account->AddChild("CloudId");
    AddLayout(id, -1, 48);
    Bind(cloud.cloudIdDisplayed, id, kSmallPrint, kMuted);
    // The whole line is handed over besides its label, so it can be hidden together with the room
    // it takes.
    cloud.cloudIdLine = id;

    // The counterpart of signedInContainer below: one holds the ways to sign in, the other what an
    // account can do. Both are only handed to the manager here, and this function makes no choice
    // between them.
    cloud.buttonsProvidersContainer = account->AddChild("Providers");
    AddColumn(cloud.buttonsProvidersContainer, 16, {0, 0, 6, 0});
    Paragraph(cloud.buttonsProvidersContainer, "Why", game::ui::kCloudWhy, kSmallPrint);
    engine::Button* localAccount = PillButton(cloud.buttonsProvidersContainer, "LocalAccount", game::ui::kCloudSignInAccount,
                                              kAccent, Color::White(), [] {
        // The local-account button goes through LoginGoogle. The instance is looked up at the
        // click and not when the screen is built, and a click without one does nothing.
        if (game::FirebaseManager::instance) game::FirebaseManager::instance->LoginGoogle();
    });
    // Local accounts live in the local cloud folder: without one (the browser) only WebDAV is offered.
    const game::CloudServices* services = game::FirebaseManager::Services();
    // Hidden only when services exist and have no local storage; with no services at all the
    // button stays visible. This is decided once, while the screen is built, so the services
    // should be in place before then.
    localAccount->GetNode()->SetActive(!services || services->localStorage);
    // The manager is not part of this screen's node tree, so the buttons hold a handle and ask it
    // at each click. If the manager has been destroyed, the handle gives null and the click is
    // ignored.
    engine::Handle<game::SaveInCloudManager> manager(&cloud);
    PillButton(cloud.buttonsProvidersContainer, "WebDav", game::ui::kCloudSignInWebDav, kSoft, kAccent, [manager] {
        if (auto* x = manager.Get()) x->SignInWithWebDav();
    });

    cloud.signedInContainer = account->AddChild("SignedIn");
    Node* buttons = cloud.signedInContainer;
    AddLayout(buttons, -1, 112);
    EvenRow(buttons, 20);
    engine::Handle<game::SaveInCloudManager> c(&cloud);
    PillButton(buttons, "SignOut", game::ui::kCloudSignOut, kSoft, kAccent, [c] {
        if (auto* x = c.Get()) x->SignOut();
    });
    PillButton(buttons, "Delete", game::ui::kCloudDeleteAccount, ColorFromHex(0xFEE2E2), kDanger, [c] {
        // Leads only to the confirmation step; the deletion itself starts from the button in the
        // confirmation panel.
        if (auto* x = c.Get()) x->DeleteAccountConfirmation();
    });
    Node* operation = account->AddChild("Operation");
    AddLayout(operation, -1, 44);
    Bind(cloud.accountOperationText, operation, kSmallPrint, kMuted);

    // The two saves.
    SummaryCard(body, "LocalSave", game::ui::kCloudThisDevice, cloud.local);
    // Has to come after SummaryCard, whose Bind connects this label to a text on screen. It gives
    // the local card a state text from the start, before the manager has filled in anything.
    cloud.local.retrievedStateText.SetLocaKey("LocalSaveStateNone");
    SummaryCard(body, "CloudCopy", game::ui::kCloudInTheCloud, cloud.cloud);
    // The height of 112 belongs to the row, while LoadButton is the node of the button inside it.
    // Hiding the button therefore does not by itself take away the row's height.
    Node* load = body->AddChild("LoadRow");
    AddLayout(load, -1, 112);
    AddColumn(load, 0, {0, 0, 0, 0});
    cloud.LoadButton = PillButton(load, "Load", game::ui::kCloudContinueFromCloud, kAccent, Color::White(), [c] {
        if (auto* x = c.Get()) x->LoadCloudSave();
    })->GetNode();
    cloud.bottomSpaceCloudUI = body->AddChild("BottomSpace");
    AddLayout(cloud.bottomSpaceCloudUI, -1, 10);
    // The rest of the screen's height stays empty at the bottom.
    Node* rest = body->AddChild("Rest");
    rest->AddComponent<engine::LayoutElement>()->flexibleHeight = 1;

    // Each opening shows the account and both saves afresh.
    panel->StartIntroEvent.AddListener([c] {
        if (auto* x = c.Get()) x->CloudSavedMenuOpened();
    });
    return panel;
}

// ---- the save-choice panel ----

game::PanelTweener* BuildChoice(Node* layer, game::SaveInCloudManager& cloud) {
    // Filled in by ModalCard through its reference parameter, so it must not be used or captured
    // before that call.
    game::PanelTweener* panel = nullptr;
    Node* card = ModalCard(layer, "SaveChoicePanel", panel, 960);
    Title(card, game::ui::kCloudTwoSaves);
    Paragraph(card, "Text", game::ui::kCloudTwoSavesText);
    // Uses the popup's own summaries: the labels of `cloud.local` and `cloud.cloud` are already
    // bound to the cards of the full screen.
    SummaryCard(card, "LocalSave", game::ui::kCloudThisDevice, cloud.localPopup);
    cloud.localPopup.retrievedStateText.SetLocaKey("LocalSaveStateNone");
    SummaryCard(card, "CloudCopy", game::ui::kCloudInTheCloud, cloud.cloudPopup);
    Node* row = card->AddChild("Buttons");
    AddLayout(row, -1, 112);
    EvenRow(row, 20);
    engine::Handle<game::SaveInCloudManager> c(&cloud);
    // Always there: without a save on this device it starts a new game.
    PillButton(row, "KeepLocal", game::ui::kCloudKeepLocal, kSoft, kAccent, [c] {
        // Neither of the two buttons closes the panel here. They only pass the choice to the
        // manager, which also holds the panel as saveChoicePanel.
        if (auto* x = c.Get()) x->ChooseLocalSave();
    });
    PillButton(row, "LoadCloud", game::ui::kCloudPlayCloud, kAccent, Color::White(), [c] {
        if (auto* x = c.Get()) x->LoadCloudSave();
    });
    // The choice is the player's: the back key does not close it.
    return panel;
}

// ---- the deletion confirmation ----

game::PanelTweener* BuildConfirmation(Node* layer, game::SaveInCloudManager& cloud) {
    game::PanelTweener* panel = nullptr;
    Node* card = ModalCard(layer, "DeleteCloudConfirmation", panel);
    Title(card, game::ui::kCloudDeleteQuestion);
    Paragraph(card, "Text", game::ui::kCloudDeleteText);
    Node* row = card->AddChild("Buttons");
    AddLayout(row, -1, 112);
    EvenRow(row, 20);
    // The lambda copies the pointer, so it has to be created after ModalCard has set it; earlier
    // it would have stored null.
    PillButton(row, "Cancel", game::ui::kCancel, kSoft, kAccent, [panel] { panel->SetInactive(); });
    engine::Handle<game::SaveInCloudManager> c(&cloud);
    PillButton(row, "Delete", game::ui::kCloudDelete, kDanger, Color::White(), [c] {
        // Closes nothing by itself; the manager is given this panel as
        // deleteCloudConfirmationPanel during assembly.
        if (auto* x = c.Get()) x->DeleteAccount();
    });
    return panel;
}

// ---- the sign-in sheet ----

// Lists the local accounts to pick from and makes new ones; answers the waiting sign-in once.
class AccountSheet : public engine::Behaviour {
public:
    game::PanelTweener* panel = nullptr;
    Node* list = nullptr;
    engine::InputField* name = nullptr;
    engine::TextLabel* problem = nullptr;
    // The callback of the sign-in now in progress, at most one at a time and empty when nobody
    // waits. It receives the picked account, or nullopt when the sheet ends without one.
    std::function<void(std::optional<platform::LocalAccount>)> waiting;

    // The order matters: the earlier caller is answered first, or its callback would be
    // overwritten and never run. The input and the list are refreshed before the panel is shown,
    // so nothing from the last opening appears.
    void Open(std::function<void(std::optional<platform::LocalAccount>)> done) {
        Answer(std::nullopt);  // an earlier sheet still open counts as closed
        waiting = std::move(done);
        if (name) name->SetText("");
        if (problem) problem->SetText("");
        RebuildList();
        panel->SetActive();
    }
    // The callback is taken out of the field before it runs. If it closes the sheet, the nested
    // Answer finds nothing waiting and does nothing, so no caller is answered twice. The explicit
    // reset is needed because a moved-from std::function is not guaranteed to be empty.
    void Answer(std::optional<platform::LocalAccount> account) {
        auto done = std::move(waiting);
        waiting = nullptr;
        if (done) done(std::move(account));
    }
    void Pick(const platform::LocalAccount& account) {
        Answer(account);  // before closing: closing answers "nobody" to whoever still waits
        panel->SetInactive();
    }
    // Shared by the button and by submitting the name field. Success ends in Pick, as if the
    // account had been chosen from the list; on failure the sheet stays open with a message and
    // the caller goes on waiting.
    void Create() {
        game::CloudServices* services = game::FirebaseManager::Services();
        const std::string typed = name ? name->Text() : std::string();
        const std::string id = platform::LocalAccounts::IdFromName(typed);
        // The id is derived from the typed name, and an empty id counts as no name given. A
        // missing account store ends in the same message.
        if (!services || !services->accounts || id.empty()) {
            if (problem) problem->SetText(game::UiText(game::ui::kCloudNameNeeded));
            return;
        }
        // Looks the id up before making anything, so typing a name whose id already exists leads
        // to that account and not to a second one.
        auto account = services->accounts->FindOrCreate(id, typed);
        if (!account) {
            if (problem) problem->SetText(game::UiText(game::ui::kCloudAccountNotMade));
            return;
        }
        Pick(*account);
    }

protected:
    // Covers the case where the node is disabled without the closing animation having started, so
    // that the caller still gets its answer. After a normal close nobody is waiting any more and
    // this does nothing.
    void OnDisable() override { Answer(std::nullopt); }

private:
    void RebuildList() {
        if (!list) return;
        // The children are collected first and destroyed in a second pass, because destroying one
        // may change the very list being walked.
        std::vector<Node*> old;
        for (const auto& child : list->Children()) old.push_back(child.get());
        for (Node* child : old) child->Destroy();
        game::CloudServices* services = game::FirebaseManager::Services();
        // Read again at each opening, so accounts made since the last one appear. Without services
        // or an account store the list is simply empty.
        const auto accounts = services && services->accounts ? services->accounts->List()
                                                             : std::vector<platform::LocalAccount>{};
        // Each button keeps a handle to the sheet and its own copy of the account, since the
        // `accounts` vector is gone once this function returns.
        engine::Handle<AccountSheet> self(this);
        for (const auto& account : accounts)
            PillButton(list, ("Account_" + account.id).c_str(), account.displayName, kSoft, kAccent, [self, account] {
                if (auto* x = self.Get()) x->Pick(account);
            }, 100);
        // With no accounts the empty list is hidden, so it leaves no gap between the text and the
        // name field.
        list->SetActive(!accounts.empty());
    }
};

engine::InputField* Field(Node* parent, const char* name, const game::UiTextKey& hint) {
    Node* fieldNode = parent->AddChild(name);
    // Kept inactive while it is put together, so the InputField does not start up before its text,
    // placeholder and limit are set. The node is switched on again as the last step.
    fieldNode->SetActive(false);
    AddLayout(fieldNode, -1, 104);
    AddImage(fieldNode, "bubbles/pill", kField, true);
    Node* textNode = Stretch(fieldNode->AddChild("Text"), 44, 16, 44, 16);
    auto* label = AddText(textNode, "", 36, kInk);
    label->style.wrap = false;
    label->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    // Has the same insets as the text node, so the hint stands exactly where the typed text will
    // appear.
    Node* placeholder = Stretch(fieldNode->AddChild("Placeholder"), 44, 16, 44, 16);
    UseText(AddText(placeholder, "", 36, ColorFromHex(0xB0B5C6)), hint)->verticalAlignment =
        engine::TextLabel::VerticalAlignment::Middle;
    auto* field = fieldNode->AddComponent<engine::InputField>();
    field->textComponent = label;
    field->placeholder = placeholder;
    field->characterLimit = 200;
    field->caretColor = kAccent;
    fieldNode->SetActive(true);
    return field;
}

AccountSheet* BuildAccountSheet(Node* layer, game::PanelTweener*& panel) {
    Node* card = ModalCard(layer, "SignInSheet", panel);
    // Attached to the panel's own node and not to the card, so that its OnDisable runs when the
    // panel's node is switched off.
    auto* sheet = panel->GetNode()->AddComponent<AccountSheet>();
    sheet->panel = panel;
    Title(card, game::ui::kCloudSignInTitle);
    Paragraph(card, "Text", game::ui::kCloudPickAccount);
    sheet->list = card->AddChild("Accounts");
    AddColumn(sheet->list, 14, {0, 0, 0, 0});
    sheet->name = Field(card, "Name", game::ui::kYourName);
    sheet->problem = ProblemLine(card);
    Node* row = card->AddChild("Buttons");
    AddLayout(row, -1, 112);
    EvenRow(row, 20);
    engine::Handle<AccountSheet> s(sheet);
    PillButton(row, "Cancel", game::ui::kCancel, kSoft, kAccent, [s] {
        // Gives no answer itself: closing starts the outro, and the listener added below tells the
        // caller that nobody was picked.
        if (auto* x = s.Get()) x->panel->SetInactive();
    });
    PillButton(row, "Create", game::ui::kCloudMakeAccount, kAccent, Color::White(), [s] {
        if (auto* x = s.Get()) x->Create();
    });
    // Submitting the field does the same as the Create button, including its checks; the text
    // passed in is ignored because Create reads the field itself.
    sheet->name->onSubmit.AddListener([s](const std::string&) {
        if (auto* x = s.Get()) x->Create();
    });
    // Closing the sheet any way (back key, cancel) answers "nobody".
    panel->StartOutroEvent.AddListener([s] {
        if (auto* x = s.Get()) x->Answer(std::nullopt);
    });
    return sheet;
}

// ---- the WebDAV form ----

class WebDavForm : public engine::Behaviour {
public:
    // BuildWebDavForm sets all of these pointers. Open and Submit use them without a check, so
    // neither may be called before the form is completely built.
    game::PanelTweener* panel = nullptr;
    engine::InputField *url = nullptr, *user = nullptr, *password = nullptr;
    engine::TextLabel* problem = nullptr;

    // Shows what is already known so the player need only correct it. With nothing stored, the
    // address starts with the scheme and the player types the rest.
    void Open() {
        const auto stored = game::FirebaseManager::CurrentWebDavAccount();
        url->SetText(stored ? stored->url : "https://");
        user->SetText(stored ? stored->user : "");
        password->SetText("");  // never shown again, not even as dots
        problem->SetText("");
        // Submit turns this line to the muted colour while it checks, so the colour has to be
        // restored before the next error message.
        problem->color = kDanger;
        panel->SetActive();
    }
    // Checks from cheap to costly: the address, the filled-in fields, the saving on this device,
    // then the server. Each failure before the server writes its message and returns with the form
    // still open.
    void Submit() {
        platform::WebDavAccount account{url->Text(), user->Text(), password->Text()};
        // Left empty: the password already known for this address and user.
        if (const auto known = game::FirebaseManager::CurrentWebDavAccount();
            account.password.empty() && known && known->url == account.url && known->user == account.user)
            account.password = known->password;
        if (!platform::IsAcceptableWebDavAddress(account.url))
            return problem->SetText(game::UiText(game::ui::kWebDavNeedsHttps));
        // Reached with an empty password when none was typed and the known account has another
        // address or user: a known password is reused only if both match exactly.
        if (account.user.empty() || account.password.empty()) return problem->SetText(game::UiText(game::ui::kWebDavFillIn));
        game::CloudServices* services = game::FirebaseManager::Services();
        std::string error;
        // The account is saved before the sign-in is tried, so a failure to save stops here and
        // the server is not contacted.
        if (!services || !platform::WebDavAccount::Save(account, services->dataDirectory, &error))
            return problem->SetText(game::UiText(game::ui::kWebDavNotKept));
        services->webDavAccount.reset();  // the stored one from now on
        // Once saved, the password need not stay in the field. After a network failure, for
        // instance, a second try with the field empty can take it from the known account, as
        // above.
        password->SetText("");
        game::FirebaseAuthManager* auth = game::FirebaseAuthManager::Instance;
        if (!auth || !game::FirebaseManager::instance) return problem->SetText(game::UiText(game::ui::kWebDavFailed));
        // The form stays open until the server has said yes; a refusal is said here, in words.
        problem->SetText(game::UiText(game::ui::kWebDavChecking));
        // Muted because this message reports progress and not an error.
        problem->color = kMuted;
        engine::Handle<WebDavForm> self(this);
        // Copied as a string because the callback runs later and should not depend on the services
        // pointer still being valid then.
        const std::string dataDirectory = services->dataDirectory;
        // Set before LoginWebDav is called, so that an outcome arriving at once is not missed.
        // Assigning replaces the callback of an earlier attempt, and if the form has been
        // destroyed meanwhile, the outcome is ignored.
        auth->onWebDavSignInEnded = [self, dataDirectory](const game::FirebaseAuthManager::WebDavOutcome& outcome) {
            WebDavForm* form = self.Get();
            if (!form) return;
            // Success is the only outcome that closes the form. Any other keeps it open, and only
            // NotAuthenticated forgets the saved account; after a network or certificate error it
            // stays saved.
            if (outcome.ok) {
                form->problem->SetText("");
                form->panel->SetInactive();
                return;
            }
            // A refused password is not kept for the next try.
            if (outcome.reason == platform::CloudErrorCode::NotAuthenticated)
                platform::WebDavAccount::Forget(dataDirectory);
            form->problem->color = kDanger;
            form->problem->SetText(game::UiText(ProblemText(outcome.reason)));
        };
        game::FirebaseManager::instance->LoginWebDav();
    }

    // What the player reads for the server's reason.
    static const game::UiTextKey& ProblemText(platform::CloudErrorCode reason) {
        // NotAFolder and NotFound share one text, since for the player both mean that the address
        // does not lead to a usable folder. A code without a case of its own gets the general
        // failure text, so there is always something to show.
        switch (reason) {
            case platform::CloudErrorCode::NotAuthenticated: return game::ui::kWebDavRefused;
            case platform::CloudErrorCode::Network: return game::ui::kWebDavUnreachable;
            case platform::CloudErrorCode::NotAFolder:
            case platform::CloudErrorCode::NotFound: return game::ui::kWebDavNotAFolder;
            case platform::CloudErrorCode::Certificate: return game::ui::kWebDavCertificate;
            default: return game::ui::kWebDavFailed;
        }
    }
};

game::PanelTweener* BuildWebDavForm(Node* layer, WebDavForm*& form) {
    // Two results leave this function: the panel as return value, and the behaviour through
    // `form`, which the assembly needs for opening it.
    game::PanelTweener* panel = nullptr;
    Node* card = ModalCard(layer, "WebDavForm", panel);
    form = panel->GetNode()->AddComponent<WebDavForm>();
    form->panel = panel;
    Title(card, game::ui::kWebDavTitle);
    Paragraph(card, "Text", game::ui::kWebDavText, kSmallPrint);
    form->url = Field(card, "Url", game::ui::kWebDavUrl);
    // The comparison is what ends the loop: SetText may raise this event again, and an address
    // that needs no change is left alone. The field's pointer can be captured directly because the
    // listener belongs to that same field.
    form->url->onValueChanged.AddListener([url = form->url](const std::string& text) {
        if (const std::string typed = WebDavAddressTyped(text); typed != text) url->SetText(typed);
    });
    form->user = Field(card, "User", game::ui::kWebDavUser);
    // The field shows one dot per character typed (and its caret after the dots); the password itself
    // is in no label.
    form->password = Field(card, "Password", game::ui::kWebDavPassword);
    form->password->maskCharacter = "\xE2\x80\xA2";
    form->problem = ProblemLine(card);
    Node* row = card->AddChild("Buttons");
    AddLayout(row, -1, 112);
    EvenRow(row, 20);
    engine::Handle<WebDavForm> f(form);
    PillButton(row, "Cancel", game::ui::kCancel, kSoft, kAccent, [f] {
        if (auto* x = f.Get()) {
            // Emptied on cancel too, so a typed password does not wait in the hidden field until
            // the next Open clears it.
            x->password->SetText("");
            x->panel->SetInactive();
        }
    });
    PillButton(row, "SignIn", game::ui::kCloudSignIn, kAccent, Color::White(), [f] {
        if (auto* x = f.Get()) x->Submit();
    });
    return panel;
}

}  // namespace

// ---- assembly ----

std::string WebDavAddressTyped(const std::string& text) {
    // Ignores case in `s` only, so the prefixes passed in must be lower case. The cast to unsigned
    // char is needed because std::tolower is undefined for negative values, which the bytes of
    // non-ASCII text can be where char is signed.
    auto startsWith = [](std::string_view s, std::string_view prefix) {
        if (s.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
        return true;
    };
    constexpr std::string_view kPrefill = "https://";
    if (!startsWith(text, kPrefill)) return text;
    const std::string_view rest = std::string_view(text).substr(kPrefill.size());
    for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://")})
        if (startsWith(rest, scheme)) return std::string(rest);
    return text;
}

CloudScreens BuildCloudScreens(GameScene& scene) {
    CloudScreens out;
    game::GameManager* hub = scene.hub;
    game::SaveInCloudManager* cloud = hub ? hub->saveInCloudManager : nullptr;
    // Without a hub or a manager the result is returned as constructed, and neither canvas nor the
    // callbacks on the scene and the manager are set up.
    if (!cloud) return out;

    Node* screenCanvasNode = scene.root->AddChild("CloudCanvas");
    auto* screenCanvas = screenCanvasNode->AddComponent<engine::Canvas>();
    screenCanvas->sortOrder = 30;  // over the left menu that opens it
    // Each canvas registers its own function with the hub, so both follow the same width-or-height
    // match when the hub passes one on.
    hub->canvasScalers.push_back([screenCanvas](float match) { screenCanvas->matchWidthOrHeight = match; });
    out.screen = BuildScreen(Stretch(screenCanvasNode->AddChild("Screens")), *cloud);

    // Above the start cover too: the choice and the sign-in may come before the game has started.
    Node* popupCanvasNode = scene.root->AddChild("CloudPopupCanvas");
    auto* popupCanvas = popupCanvasNode->AddComponent<engine::Canvas>();
    // Well above the 30 of the other canvas, so the deletion confirmation, which is requested from
    // the cloud-save screen, appears on top of it.
    popupCanvas->sortOrder = 110;
    hub->canvasScalers.push_back([popupCanvas](float match) { popupCanvas->matchWidthOrHeight = match; });
    // The popups share this layer and are drawn in the order they are built, so the WebDAV form
    // would lie over the others if two were open at once.
    Node* layer = Stretch(popupCanvasNode->AddChild("Popups"));
    out.choice = BuildChoice(layer, *cloud);
    out.confirmDeletion = BuildConfirmation(layer, *cloud);
    AccountSheet* sheet = BuildAccountSheet(layer, out.accountSheet);
    WebDavForm* form = nullptr;
    out.webDavForm = BuildWebDavForm(layer, form);

    // The account's screens and sheets have no banner over them.
    for (game::PanelTweener* panel : {out.screen, out.choice, out.confirmDeletion, out.accountSheet, out.webDavForm})
        game::ObstructWhileShown(panel);
    // The hub and the manager both receive the same panel. These assignments come after the
    // builders because only then do the pointers exist.
    hub->cloudSaveScreen = out.screen;
    cloud->cloudSaveScreen = out.screen;
    cloud->saveChoicePanel = out.choice;
    cloud->deleteCloudConfirmationPanel = out.confirmDeletion;
    engine::Handle<AccountSheet> s(sheet);
    // The scene's way into the sheet. If the sheet no longer exists, the caller is told "nobody"
    // at once and is not left waiting for an answer that cannot come.
    scene.openAccountSheet = [s](std::function<void(std::optional<platform::LocalAccount>)> done) {
        if (auto* x = s.Get())
            x->Open(std::move(done));
        else
            done(std::nullopt);
    };
    // The WebDAV button asks for the account first when none is known on this device.
    engine::Handle<WebDavForm> f(form);
    // Takes no callback, unlike the account sheet: the form starts the sign-in itself in Submit
    // and shows the outcome in its own message line.
    cloud->askWebDavAccount = [f] {
        if (auto* x = f.Get()) x->Open();
    };
    return out;
}

}  // namespace app
