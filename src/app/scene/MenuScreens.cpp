// The menus' builder; see MenuScreens.h. Sections: helpers, left menu, shop, reward feedback, assembly.
#include "app/scene/MenuScreens.h"

#include "app/scene/GameScene.h"
#include "app/scene/MainScreen.h"
#include "app/scene/SceneKit.h"

#include "dialogue/Localization.h"
#include "engine/render/Color.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "game/economy/AdsManager.h"
#include "game/economy/HCRewardFeedback.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/services/RemoteSettingsManager.h"
#include "game/shell/GameManager.h"
#include "game/ui/LeftMenu.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/MenuTexts.h"
#include "game/ui/NavigationManager.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/ScreenTexts.h"
#include "game/ui/Widgets.h"

#include <string>

namespace app {

// ---- helpers ----

namespace {

using namespace scene;
using engine::ColorFromHex;

const Color kAccentDeep = ColorFromHex(0x3B4FC4);
const Color kGold = ColorFromHex(0xB7791F);
const Color kDivider = ColorFromHex(0xE5E7EB);

// The opacity of a video button while no video can be shown.
constexpr float kUnavailableAlpha = 0.25f;
// Serves as the drawer's width, its hidden offset and the distance it slides, so the three cancel
// out: it starts at x = -780, moves by 780 and ends flush with the left edge at 0.
constexpr float kDrawerWidth = 780.0f;




// Code in this file's unnamed namespace finds this version before scene::AddText. It does the same
// work and also centres the text vertically, which the fixed-height boxes of the menus rely on.
engine::TextLabel* AddText(Node* n, const std::string& text, float size, Color color, bool bold = false,
                           engine::TextAlignment align = engine::TextAlignment::Left) {
    auto* t = n->AddComponent<engine::TextLabel>();
    t->SetText(text);
    t->style.fontSize = size;
    t->style.bold = bold;
    t->style.alignment = align;
    t->color = color;
    // A label takes no pointer, so a tap on a row's or button's text lands on the graphic behind
    // it, the one its button uses.
    t->raycastTarget = false;
    t->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    return t;
}

// A label showing the interface text of `key` (in the story's language, English without it).
engine::TextLabel* AddUiText(Node* n, const game::UiTextKey& key, float size, Color color, bool bold = false,
                             engine::TextAlignment align = engine::TextAlignment::Left) {
    // The label starts empty. The LocalizedText added to the same node is bound to it first and
    // then given the key, so code that writes a label itself should use AddText instead.
    engine::TextLabel* label = AddText(n, "", size, color, bold, align);
    auto* localized = n->AddComponent<game::LocalizedText>();
    localized->target = label;
    game::UseUiText(localized, key);
    return label;
}

// Hides scene::AddLayout in the same way. A positive `prefH` also becomes the minimum height, so a
// crowded column cannot squeeze the element below it; callers pass -1 for a size they leave to the
// layout.
engine::LayoutElement* AddLayout(Node* n, float prefW, float prefH, float flexW = -1) {
    auto* le = n->AddComponent<engine::LayoutElement>();
    le->preferredWidth = prefW;
    le->preferredHeight = prefH;
    le->flexibleWidth = flexW;
    if (prefH > 0) le->minHeight = prefH;
    return le;
}




// A horizontal row of the menus: a coloured disc with an icon, a title (and a caption), room.
struct MenuRow {
    Node* node = nullptr;
    engine::Button* button = nullptr;
    engine::TextLabel* title = nullptr;
    engine::TextLabel* caption = nullptr;
    Node* right = nullptr;  // the row's right end (tags, amounts)
};

// A row: the icon at the left, the title over the caption, and `rightRoom` units at the right end
// for a tag or an amount. Title and caption wrap in the width between; the row is `height` tall or
// taller, as its texts need (larger text sizes).
MenuRow MakeRow(Node* parent, const char* name, const std::string& icon, Color disc, const game::UiTextKey& title,
                const game::UiTextKey* caption, float height = 150, bool captionSetByOwner = false,
                float rightRoom = 172) {
    MenuRow row;
    row.node = parent->AddChild(name);
    // Only a minimum height is set, no preferred one: the column below can then make the row
    // taller when wrapped or enlarged texts need it.
    AddLayout(row.node, -1, -1)->minHeight = height;
    // The left padding clears the icon: the disc starts at 44 and is 96 wide, so it ends at 140,
    // and the texts begin 36 units later at 176.
    auto* texts = AddColumn(row.node, 4, {176, rightRoom, 22, 22});
    texts->childAlignment = engine::TextAnchor::MiddleLeft;
    // Transparent, but it covers the whole row and is the button's target graphic. Icons and
    // labels here take no pointer, so this image is what a tap on the row hits.
    auto* bg = AddImage(row.node, "ui/white", Color::Clear());
    // MakeVideoOffer and BuildLeftMenu fetch this group from the row with GetComponent, to dim or
    // disable the row as a whole.
    row.node->AddComponent<engine::OpacityGroup>();
    Node* disc_ = Anchored(row.node->AddChild("Icon"), {0, 0.5f}, {96, 96}, {44, 0});
    // The row's column would otherwise stack the disc as one more line above the title; the same
    // holds for the right end below.
    AddLayout(disc_, -1, -1)->ignoreLayout = true;
    AddImage(disc_, "icons/circle", disc)->raycastTarget = false;
    Node* glyph = Anchored(disc_->AddChild("Glyph"), {0.5f, 0.5f}, {54, 54});
    AddImage(glyph, icon)->raycastTarget = false;
    Node* titleNode = row.node->AddChild("Title");
    row.title = FollowTextSize(AddUiText(titleNode, title, 42, kInk, true));
    row.title->style.wrap = true;
    if (caption) {
        Node* captionNode = row.node->AddChild("Caption");
        // A caption its owner writes gets no LocalizedText, so two writers never compete for one
        // label; it only starts with the text of the key.
        row.caption = FollowTextSize(captionSetByOwner ? AddText(captionNode, game::UiText(*caption), 30, kMuted)
                                                       : AddUiText(captionNode, *caption, 30, kMuted));
        row.caption->style.wrap = true;
    }
    // The pivot is the right edge, so the area ends 36 units inside the row. With the default room
    // of 172 it is 120 wide, which leaves 16 units between it and the texts.
    row.right = Anchored(row.node->AddChild("Right"), {1, 0.5f}, {rightRoom - 52, 70}, {-36, 0});
    AddLayout(row.right, -1, -1)->ignoreLayout = true;
    row.button = AddButton(row.node, bg);
    return row;
}

Node* Divider(Node* parent) {
    Node* line = parent->AddChild("Divider");
    AddLayout(line, -1, 2);
    AddImage(line, "ui/white", kDivider)->raycastTarget = false;
    return line;
}

// Dims a video offer while no video can be shown, and says so (in the language shown).
class VideoOffer : public engine::Behaviour {
public:
    engine::OpacityGroup* group = nullptr;
    engine::TextLabel* caption = nullptr;
    engine::TextLabel* amount = nullptr;
    // Names the reward twice over: it is looked up in the price table for the amount shown, and
    // passed to the advertisement service when the video starts.
    std::string rewardKey;
    // The state as of the last Refresh. Clicked trusts it, and Update compares it with the service
    // to decide whether the row must be redrawn.
    bool available = false;

    // Brings the whole row in line with the service in one pass: opacity, whether it can be
    // pressed, caption and amount. Each part is optional and skipped when null, and a missing hub
    // or ads manager counts as no video.
    void Refresh() {
        game::GameManager* hub = game::GameManager::instance;
        available = hub && hub->adsManager && hub->adsManager->IsRVLoaded();
        // Remembered so that Update can tell when the language has changed and the caption has to
        // be fetched again.
        shownLanguage = Language();
        if (group) {
            group->alpha = available ? 1.0f : kUnavailableAlpha;
            group->interactable = available;
        }
        if (caption) caption->SetText(game::UiText(available ? game::ui::kVideoReady : game::ui::kVideoNotReady));
        // A key that is not in the price table shows as an amount of 0; count() is asked first
        // because at() throws on a missing key. Without a currency manager the label keeps its
        // text.
        if (amount && hub && hub->hardCurrencyManager)
            amount->SetText("+" + game::HCDisplayText(hub->hardCurrencyManager->HCPriceTableDic.count(rewardKey)
                                                          ? hub->hardCurrencyManager->HCPriceTableDic.at(rewardKey)
                                                          : 0));
    }
    // Does nothing while the row is dimmed. The request is marked as coming from the menu before
    // the video is asked for, so the mark is in place by the time the service starts it.
    void Clicked() {
        game::GameManager* hub = game::GameManager::instance;
        if (!available || !hub || !hub->adsManager) return;
        hub->adsManager->SetAdRequestFromMenu();
        hub->adsManager->ShowRewardedAd(rewardKey);
    }

protected:
    void OnEnable() override { Refresh(); }
    void Update() override {
        // Videos load in the background: follow the advertisement service while shown, and the language.
        game::GameManager* hub = game::GameManager::instance;
        // The check runs every frame, but the texts are rewritten only when availability or
        // language differs from what is shown.
        const bool now = hub && hub->adsManager && hub->adsManager->IsRVLoaded();
        if (now != available || Language() != shownLanguage) Refresh();
    }

private:
    std::string shownLanguage;
    // Yields an empty string when there is no localization, which equals the initial
    // shownLanguage, so that case alone causes no refresh.
    static std::string Language() {
        const dialogue::Localization* loc = dialogue::Localization::Default();
        return loc ? loc->CurrentLanguage() : std::string();
    }
};

// Builds a row and attaches a VideoOffer that drives it. The not-ready caption is only the
// starting text; the first Refresh replaces it. The room of 190 at the right gives the amount a
// box 138 units wide.
VideoOffer* MakeVideoOffer(Node* parent, const char* name, const game::UiTextKey& title, const std::string& rewardKey) {
    // The caption follows the video's availability: the offer writes it.
    MenuRow row = MakeRow(parent, name, "icons/video", ColorFromHex(0xEF4444), title, &game::ui::kVideoNotReady, 150,
                          /*captionSetByOwner=*/true, /*rightRoom=*/190);
    auto* amount = AddText(Stretch(row.right->AddChild("Amount")), "", 38, kGold, true, engine::TextAlignment::Right);
    amount->style.wrap = false;
    auto* offer = row.node->AddComponent<VideoOffer>();
    offer->group = row.node->GetComponent<engine::OpacityGroup>();
    offer->caption = row.caption;
    offer->amount = amount;
    offer->rewardKey = rewardKey;
    // The button's listener holds a handle, not the bare pointer, and a tap does nothing once the
    // handle no longer yields the offer.
    engine::Handle<VideoOffer> handle(offer);
    row.button->onClick.AddListener([handle] {
        if (auto* o = handle.Get()) o->Clicked();
    });
    return offer;
}

// A screen's top bar: a back arrow, the title and the balance.
Node* ScreenHeader(Node* screen, const game::UiTextKey& title, game::PanelTweener* panel, game::HardCurrencyManager* hc) {
    // The child names matter: BuildMenuScreens finds "Header" and then "Balance" under it by name,
    // to aim the reward icons at the shop's balance.
    Node* header = screen->AddChild("Header");
    auto& hr = header->Rect();
    hr.anchorMin = {0, 1};
    hr.anchorMax = {1, 1};
    hr.pivot = {0.5f, 1};
    hr.sizeDelta = {0, 200};
    AddImage(header, "ui/white", Color::White());
    Node* back = Anchored(header->AddChild("Back"), {0, 0.5f}, {96, 96}, {20, -10});
    IconButton(back, "icons/back", kAccent, 96)->onClick.AddListener([panel] { panel->SetInactive(); });
    Node* titleNode = Stretch(header->AddChild("Title"), 150, 30, 330, 60);
    AddUiText(titleNode, title, 60, kInk);
    Node* balance = Anchored(header->AddChild("Balance"), {1, 0.5f}, {300, 70}, {-40, -12});
    auto* balanceText = AddText(balance, "", 44, kGold, true, engine::TextAlignment::Right);
    // The label starts empty and joins the currency manager's balance labels; nothing in this
    // function writes an amount to it.
    if (hc) hc->textHC.Add(balanceText);
    Node* line = header->AddChild("Divider");
    line->Rect().anchorMin = {0, 0};
    line->Rect().anchorMax = {1, 0};
    line->Rect().pivot = {0.5f, 0};
    line->Rect().sizeDelta = {0, 2};
    AddImage(line, "ui/white", kDivider)->raycastTarget = false;
    return header;
}

}  // namespace

void RegisterWithNavigation(game::PanelTweener* panel) {
    if (!panel) return;
    // The hub and its navigation manager are looked up when the panel starts showing, not now.
    // Panels can therefore be made before BuildMenuScreens sets hub->navigationManager, which it
    // does after building them.
    panel->StartIntroEvent.AddListener([panel] {
        if (game::GameManager* hub = game::GameManager::instance; hub && hub->navigationManager)
            hub->navigationManager->RegisterNewMenu(panel);
    });
}

// The caller must place the node where the movement starts, since `move` is relative: the drawer
// sits at x = -780 and moves by 780, the shop sits at y = -60 and moves by 60, and both end at 0.
game::PanelTweener* MakePanel(engine::Node* n, engine::Vec2 move, float time) {
    n->AddComponent<engine::OpacityGroup>()->alpha = 0;
    auto* panel = n->AddComponent<game::PanelTweener>();
    panel->changeFade = true;
    panel->endFade = 1;
    panel->tweenTime = time;
    // With a zero `move` the position is left alone and the panel only fades.
    if (move.x != 0 || move.y != 0) {
        panel->changePosition = true;
        panel->endRelativePosition = move;
    }
    // Deactivated here, so components that callers add to the node afterwards can still be given
    // their fields before they are first enabled.
    n->SetActive(false);
    RegisterWithNavigation(panel);
    return panel;
}

// ---- left menu ----

namespace {

// What BuildLeftMenu hands back for the hub and the reward feedback. The counter is the balance
// node that icons fly to while the menu is open.
struct LeftMenuParts {
    game::PanelTweener* panel = nullptr;
    game::LeftMenu* entries = nullptr;
    Node* counter = nullptr;
};

LeftMenuParts BuildLeftMenu(Node* canvasRoot, game::HardCurrencyManager* hc) {
    LeftMenuParts out;
    // The dim backdrop: follows the menu, and a tap on it closes the menu.
    Node* backdropNode = Stretch(canvasRoot->AddChild("LeftMenuBackdrop"));
    // The image is 40% black and the group above it fades from 0 to 1, so the dimming ends at 0.4,
    // not at full black.
    auto* backdropImage = AddImage(backdropNode, "ui/white", engine::WithAlpha(Color::Black(), 0.4f));
    auto* backdropButton = AddButton(backdropNode, backdropImage);
    backdropNode->AddComponent<engine::OpacityGroup>()->alpha = 0;
    // Set up by hand and not through MakePanel, which would register it with the navigation
    // manager: the back key could then close the backdrop by itself and leave the drawer open.
    auto* backdrop = backdropNode->AddComponent<game::PanelTweener>();
    backdrop->changeFade = true;
    backdrop->endFade = 1;
    backdropNode->SetActive(false);

    // The drawer, hidden just off the left edge; showing slides it in.
    Node* drawer = canvasRoot->AddChild("LeftMenu");
    // Anchored to the full height of the left edge with its pivot on its own left side, so x is
    // the position of the drawer's left edge.
    auto& dr = drawer->Rect();
    dr.anchorMin = {0, 0};
    dr.anchorMax = {0, 1};
    dr.pivot = {0, 0.5f};
    dr.sizeDelta = {kDrawerWidth, 0};
    dr.anchoredPosition = {-kDrawerWidth, 0};
    // Unlike the decorative images, this one keeps taking the pointer, so a tap on an empty part
    // of the drawer stops here and does not reach the backdrop, which would close the menu.
    AddImage(drawer, "ui/white", Color::White());
    game::PanelTweener* panel = MakePanel(drawer, {kDrawerWidth, 0}, 0.3f);
    // The backdrop is tied to the drawer's own events, not to the buttons, so it appears and
    // leaves with the drawer however that is opened or closed.
    panel->StartIntroEvent.AddListener([backdrop] { backdrop->SetActive(); });
    panel->StartOutroEvent.AddListener([backdrop] { backdrop->SetInactive(); });
    backdropButton->onClick.AddListener([panel] { panel->SetInactive(); });
    out.panel = panel;

    // The balance card.
    Node* card = drawer->AddChild("BalanceCard");
    auto& cr = card->Rect();
    cr.anchorMin = {0, 1};
    cr.anchorMax = {1, 1};
    cr.pivot = {0.5f, 1};
    cr.sizeDelta = {0, 420};
    AddImage(card, "ui/white", kAccentDeep)->raycastTarget = false;
    Node* close = Anchored(card->AddChild("Close"), {1, 1}, {88, 88}, {-28, -40});
    IconButton(close, "icons/close", engine::WithAlpha(Color::White(), 0.18f), 88)->onClick.AddListener([panel] {
        panel->SetInactive();
    });
    AddUiText(Anchored(card->AddChild("Title"), {0, 1}, {560, 90}, {48, -40}), game::ui::kMenuTitle, 56, Color::White());
    AddUiText(Anchored(card->AddChild("Caption"), {0, 1}, {680, 60}, {48, -170}), game::ui::kMenuBalance, 34,
              engine::WithAlpha(Color::White(), 0.8f));
    Node* counter = Anchored(card->AddChild("Counter"), {0, 1}, {440, 110}, {48, -230});
    auto* counterText = AddText(counter, "", 72, ColorFromHex(0xFFD66B), true);
    if (hc) hc->textHC.Add(counterText);
    out.counter = counter;
    Node* more = Anchored(card->AddChild("GetMore"), {1, 1}, {220, 84}, {-40, -244});
    auto* moreBg = AddImage(more, "bubbles/pill", Color::White(), true);
    AddUiText(Stretch(more->AddChild("Text")), game::ui::kMenuGetMore, 34, kAccentDeep, false,
              engine::TextAlignment::Center);
    auto* moreButton = AddButton(more, moreBg);

    // The entries under the card.
    Node* list = drawer->AddChild("Entries");
    // The list starts 440 units from the top: the card's 420 and a gap of 20.
    Stretch(list, 0, 0, 0, 440);
    auto* column = list->AddComponent<engine::VerticalLayoutGroup>();
    column->padding = {0, 0, 0, 0};
    column->spacing = 0;
    column->childControlWidth = true;
    column->childControlHeight = true;
    column->childForceExpandWidth = true;
    column->childForceExpandHeight = false;
    MakeVideoOffer(list, "VideoOffer", game::ui::kMenuFreeKisses, "LeftMenuRVAdReward");
    Divider(list);

    auto* menu = drawer->AddComponent<game::LeftMenu>();
    out.entries = menu;
    struct EntryLook {
        game::LeftMenu::Entry entry;
        const char* icon;
        Color color;
    };
    // This order is the order of the rows on screen. Texts and views are picked by the value of
    // the entry, so rows can be reordered here without touching the text tables.
    const EntryLook looks[] = {
        {game::LeftMenu::Entry::Journal, "icons/journal", ColorFromHex(0x8B5CF6)},
        {game::LeftMenu::Entry::Gallery, "icons/gallery", ColorFromHex(0xEC4899)},
        {game::LeftMenu::Entry::Settings, "icons/settings", ColorFromHex(0x64748B)},
        {game::LeftMenu::Entry::CloudSave, "icons/cloud", ColorFromHex(0x0EA5E9)},
        {game::LeftMenu::Entry::Shop, "icons/shop", ColorFromHex(0xF59E0B)},
    };
    engine::Handle<game::LeftMenu> menuHandle(menu);
    for (const EntryLook& look : looks) {
        // The entry's value indexes kEntryTitles, kEntryCaptions and menu->entries alike; a new
        // entry needs a place in all three at that index.
        const size_t i = static_cast<size_t>(look.entry);
        MenuRow row = MakeRow(list, ("Entry_" + std::string(game::LeftMenu::EntryName(look.entry))).c_str(), look.icon,
                              look.color, game::ui::kEntryTitles[i], &game::ui::kEntryCaptions[i], 140);
        // Its width of 120 is exactly what the row's default right end offers: 172 - 52.
        Node* tag = Anchored(row.right->AddChild("Soon"), {1, 0.5f}, {120, 56});
        AddImage(tag, "bubbles/pill", ColorFromHex(0xEEF1FF), true)->raycastTarget = false;
        AddUiText(Stretch(tag->AddChild("Text")), game::ui::kSoon, 28, kAccent, true, engine::TextAlignment::Center);
        // LeftMenu receives the row, its opacity group and the tag, and works on them from there.
        // Every row gets a tag here; which rows show it is not decided in this function.
        auto& view = menu->entries[static_cast<size_t>(look.entry)];
        view.row = row.node;
        view.group = row.node->GetComponent<engine::OpacityGroup>();
        view.comingTag = tag;
        // Copied so that the listener keeps its own value; `look` refers to a local array that is
        // gone when the button is tapped.
        const game::LeftMenu::Entry entry = look.entry;
        row.button->onClick.AddListener([menuHandle, entry] {
            if (auto* m = menuHandle.Get()) m->OpenEntry(entry);
        });
    }
    // Goes through OpenEntry like the Shop row does, so both ways into the shop behave alike.
    moreButton->onClick.AddListener([menuHandle] {
        if (auto* m = menuHandle.Get()) m->OpenEntry(game::LeftMenu::Entry::Shop);
    });

    // The "coming soon" note, near the bottom.
    Node* note = Anchored(drawer->AddChild("ComingNote"), {0.5f, 0}, {620, 96}, {0, 60});
    note->Rect().pivot = {0.5f, 0};
    AddImage(note, "bubbles/pill", ColorFromHex(0x111827), true)->raycastTarget = false;
    // Starts empty and hidden. LeftMenu gets both the label, to set the words, and the node, to
    // show them.
    menu->comingNoteText =
        AddText(Stretch(note->AddChild("Text"), 30, 0, 30, 0), "", 32, Color::White(), false, engine::TextAlignment::Center);
    menu->comingNote = note;
    note->SetActive(false);
    return out;
}

// ---- shop ----

game::PanelTweener* BuildShop(Node* canvasRoot, game::HardCurrencyManager* hc, game::RemoteSettingsManager* remote) {
    Node* screen = Stretch(canvasRoot->AddChild("ShopScreen"));
    AddImage(screen, "ui/white", kScreenBg);  // takes the pointer: nothing below is reachable
    // Starts 60 units low to match the upward move of 60 given to MakePanel. It must follow
    // Stretch, which sets the position itself.
    screen->Rect().anchoredPosition = {0, -60};
    game::PanelTweener* panel = MakePanel(screen, {0, 60}, 0.25f);
    ScreenHeader(screen, game::ui::kShopTitle, panel, hc);

    // The top inset of 240 is the header's 200 and a gap of 40.
    Node* body = Stretch(screen->AddChild("Body"), 40, 40, 40, 240);
    body->AddComponent<game::BannerRoom>();
    auto* column = body->AddComponent<engine::VerticalLayoutGroup>();
    column->spacing = 28;
    column->childControlWidth = true;
    column->childControlHeight = true;
    column->childForceExpandWidth = true;
    column->childForceExpandHeight = false;

    // How many kisses the price that opened the shop lacked (shown only then); the offers below
    // are the ways to get them.
    Node* need = body->AddChild("NeedMore");
    GrowWithTextSize(AddLayout(need, -1, 110));
    AddImage(need, "bubbles/pill", ColorFromHex(0xFDE68A), true)->raycastTarget = false;
    Node* needText = Stretch(need->AddChild("Text"), 30, 0, 30, 0);
    auto* needLabel = FollowTextSize(AddText(needText, "", 38, kInk, true, engine::TextAlignment::Center));
    needLabel->style.wrap = true;
    need->SetActive(false);
    if (hc) {
        engine::Handle<game::HardCurrencyManager> hcHandle(hc);
        // Cleared as the shop starts to close, so the next opening shows the "need more" note only
        // if a price has set a shortfall again.
        panel->StartOutroEvent.AddListener([hcHandle] {
            if (auto* h = hcHandle.Get()) h->shortfall = 0;
        });
    }

    // What the kisses are for.
    Node* intro = body->AddChild("Intro");
    GrowWithTextSize(AddLayout(intro, -1, 300));
    AddImage(intro, "bubbles/panel", Color::White(), true)->raycastTarget = false;
    Node* coin = Anchored(intro->AddChild("Coin"), {0, 0.5f}, {150, 150}, {40, 0});
    AddImage(coin, "gold_kisses")->raycastTarget = false;
    Node* introText = Stretch(intro->AddChild("Text"), 220, 30, 40, 30);
    // Left empty here; ShopPrices below writes the text with the current skip price each time the
    // shop is shown.
    auto* introLabel = FollowTextSize(AddText(introText, "", 36, kInk));
    introLabel->style.lineSpacing = 1.15f;

    // The offers: rewarded videos (they come with the advertisements; until then, unavailable).
    Node* offersTitle = body->AddChild("OffersTitle");
    GrowWithTextSize(AddLayout(offersTitle, -1, 70));
    FollowTextSize(AddUiText(offersTitle, game::ui::kShopFreeTitle, 40, kMuted));
    Node* offers = body->AddChild("Offers");
    AddImage(offers, "bubbles/panel", Color::White(), true)->raycastTarget = false;
    auto* offersColumn = offers->AddComponent<engine::VerticalLayoutGroup>();
    offersColumn->padding = {0, 0, 12, 12};
    offersColumn->childControlWidth = true;
    offersColumn->childControlHeight = true;
    offersColumn->childForceExpandWidth = true;
    offersColumn->childForceExpandHeight = false;
    // The panel takes its height from its rows, so it can grow and shrink as the special offer is
    // shown or hidden.
    offers->AddComponent<engine::ContentSizeFitter>()->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    MakeVideoOffer(offers, "Video", game::ui::kShopWatchVideo, "LeftMenuRVAdReward");
    // The special offer's video (its own, larger reward) is on sale only while the remote settings run
    // the offer; they show and hide it (off until they say otherwise).
    Node* specialDivider = Divider(offers);
    Node* special = MakeVideoOffer(offers, "SpecialVideo", game::ui::kShopSpecialOffer, "LeftMenuRVAdSpecialOfferReward")
                        ->GetNode();
    // Divider and row are hidden together and handed over together, so no stray line is left under
    // the first offer. Without remote settings both stay hidden.
    specialDivider->SetActive(false);
    special->SetActive(false);
    if (remote) {
        remote->specialOffer1Objects.push_back(specialDivider);
        remote->specialOffer1Objects.push_back(special);
    }

    Node* earnNode = body->AddChild("Earn");
    GrowWithTextSize(AddLayout(earnNode, -1, 150));
    auto* earn = FollowTextSize(AddUiText(earnNode, game::ui::kShopEarn, 32, kMuted, false, engine::TextAlignment::Center));
    earn->style.wrap = true;

    // The prices shown follow the price table (remote settings may change it).
    class ShopPrices : public engine::Behaviour {
    public:
        engine::TextLabel* label = nullptr;
        engine::TextLabel* needLabel = nullptr;

    protected:
        // Runs each time the shop is shown, as the component sits on the screen's node. With a
        // shortfall of 30 the note appears and its text gets "30"; with 0, or no currency manager,
        // the note is hidden.
        void OnEnable() override {
            game::GameManager* hub = game::GameManager::instance;
            game::HardCurrencyManager* hc = hub ? hub->hardCurrencyManager : nullptr;
            if (needLabel) {
                const int32_t missing = hc ? hc->shortfall : 0;
                // The label's parent is the coloured pill, so the background goes with the text.
                // Putting another node between them would break this.
                needLabel->GetNode()->Parent()->SetActive(missing > 0);
                if (missing > 0) needLabel->SetText(game::UiText(game::ui::kShopNeedMore, {std::to_string(missing)}));
            }
            // A missing manager or table entry gives a price of 0, not an error.
            const int32_t skip = hc && hc->HCPriceTableDic.count("ChapterSkipPrice") ? hc->HCPriceTableDic.at("ChapterSkipPrice") : 0;
            if (label)
                label->SetText(game::UiText(game::ui::kShopIntro, {game::HCDisplayText(skip)}));
        }
    };
    // Added after MakePanel has made the screen inactive, so both labels are set before OnEnable
    // first runs.
    auto* prices = screen->AddComponent<ShopPrices>();
    prices->label = introLabel;
    prices->needLabel = needLabel;
    return panel;
}

// ---- reward feedback ----

game::HCRewardFeedback* BuildRewardFeedback(GameScene& scene, Node* counterInMenu) {
    Node* canvasNode = scene.root->AddChild("RewardFeedbackCanvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    // Above the menus' canvas, which uses 20, so the celebration covers an open menu or shop.
    canvas->sortOrder = 50;
    if (scene.hub) scene.hub->canvasScalers.push_back([canvas](float match) { canvas->matchWidthOrHeight = match; });
    // Sits on the canvas node and not on the layer, so it stays active while the layer is hidden
    // and can show it.
    auto* feedback = canvasNode->AddComponent<game::HCRewardFeedback>();

    // The layer: dims the screen and takes every pointer while the celebration plays.
    Node* layer = Stretch(canvasNode->AddChild("RewardLayer"));
    AddImage(layer, "ui/white", engine::WithAlpha(Color::Black(), 0.35f));
    feedback->mainParent = layer;

    // The icons fly in their own layer, behind the panel: they leave from behind it. The template sits
    // where they start.
    Node* icons = Stretch(layer->AddChild("Icons"));
    // The icon spans y from 92 to 188, inside the reward panel's -180 to 340 (centre 80, height
    // 520), so the panel hides the start of the flight.
    Node* icon = Anchored(icons->AddChild("GoldKiss"), {0.5f, 0.5f}, {96, 96}, {0, 140});
    icon->Rect().pivot = {0.5f, 0.5f};
    AddImage(icon, "gold_kisses")->raycastTarget = false;
    icon->SetActive(false);  // a model only: the icons are made from it
    feedback->gkToAnim = icon;

    Node* rewardScreen = Anchored(layer->AddChild("RewardScreen"), {0.5f, 0.5f}, {700, 520}, {0, 80});
    rewardScreen->Rect().pivot = {0.5f, 0.5f};
    feedback->rewardScreen = rewardScreen;
    feedback->rewardScreenOpacity = rewardScreen->AddComponent<engine::OpacityGroup>();
    // Made before the card so that it draws behind it; at 1300 units it reaches well past the 700
    // by 520 panel on all sides.
    Node* shine = Anchored(rewardScreen->AddChild("Shine"), {0.5f, 0.5f}, {1300, 1300});
    shine->Rect().pivot = {0.5f, 0.5f};
    AddImage(shine, "icons/shine")->raycastTarget = false;
    feedback->bigShineImage = shine;
    Node* card = Stretch(rewardScreen->AddChild("Card"));
    AddImage(card, "bubbles/panel_shadow", Color::White(), true)->raycastTarget = false;
    AddUiText(Anchored(card->AddChild("Title"), {0.5f, 1}, {620, 90}, {0, -40}), game::ui::kRewardTitle, 48, kInk, false,
              engine::TextAlignment::Center);
    Node* amount = Anchored(card->AddChild("Amount"), {0.5f, 0.5f}, {620, 130}, {0, -10});
    amount->Rect().pivot = {0.5f, 0.5f};
    feedback->rewardText = AddText(amount, "", 96, kGold, true, engine::TextAlignment::Center);
    AddUiText(Anchored(card->AddChild("Caption"), {0.5f, 0}, {620, 70}, {0, 40}), game::ui::kRewardCaption, 36, kMuted,
              false, engine::TextAlignment::Center);


    // The feedback's own counter, over the list header's balance (where the icons fly without the menu).
    Node* counterPanel = Anchored(layer->AddChild("CounterPanel"), {1, 1}, {300, 96}, {-260, -112});
    counterPanel->Rect().pivot = {0.5f, 0.5f};  // bumps about its centre
    AddImage(counterPanel, "bubbles/pill", Color::White(), true)->raycastTarget = false;
    feedback->currentHCText =
        AddText(Stretch(counterPanel->AddChild("Text"), 24, 0, 28, 0), "", 44, kGold, true, engine::TextAlignment::Right);
    counterPanel->SetActive(false);
    // One of three targets for the flying icons: this counter without the menu, the menu's balance
    // while it is open, and the shop's balance, which BuildMenuScreens sets.
    feedback->gkToAnimTargetNoLeftMenu = counterPanel;
    feedback->gkToAnimTargetLeftMenu = counterInMenu;

    layer->SetActive(false);
    return feedback;
}

}  // namespace

// ---- assembly ----

MenuScreens BuildMenuScreens(GameScene& scene, MainScreen& main) {
    MenuScreens out;
    game::GameManager* hub = scene.hub;
    game::HardCurrencyManager* hc = scene.hardCurrency;

    Node* canvasNode = scene.root->AddChild("MenusCanvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    canvas->sortOrder = 20;
    if (hub) hub->canvasScalers.push_back([canvas](float match) { canvas->matchWidthOrHeight = match; });
    out.navigation = canvasNode->AddComponent<game::NavigationManager>();
    Node* root = Stretch(canvasNode->AddChild("Menus"));

    // The order matters: the feedback needs the left menu's counter, and its shop target needs the
    // finished shop. The shop also comes after the menu under the same root, so it draws over it.
    LeftMenuParts left = BuildLeftMenu(root, hc);
    out.leftMenu = left.panel;
    out.leftMenuEntries = left.entries;
    out.leftMenuCounter = left.counter;
    out.shopScreen = BuildShop(root, hc, scene.remoteSettings);
    out.feedback = BuildRewardFeedback(scene, left.counter);
    // Depends on the names given in ScreenHeader; if "Header" is not found, the shop target is
    // left unset.
    if (Node* header = out.shopScreen->GetNode()->FindChild("Header"))
        out.feedback->gkToAnimTargetShop = header->FindChild("Balance");

    // Published only once everything is built. Without a hub the screens still exist and are
    // returned to the caller.
    if (hub) {
        hub->navigationManager = out.navigation;
        hub->leftMenu = out.leftMenu;
        hub->shopScreen = out.shopScreen;
        hub->hcRewardFeedback = out.feedback;
    }

    // The list header: the menu button left of the title; the balance opens the shop.
    if (main.listHeader) {
        Node* menuNode = Anchored(main.listHeader->AddChild("Menu"), {0, 0.5f}, {88, 88}, {40, -12});
        out.menuButton = menuNode;
        // The listener captures this copy of the pointer, because `out` is a local that ends with
        // this function; the shop button below does the same.
        game::PanelTweener* leftMenu = out.leftMenu;
        IconButton(menuNode, "icons/menu", kAccent, 88)->onClick.AddListener([leftMenu] { leftMenu->SetActive(); });
    }
    if (main.coins) {
        // An invisible image gives the button a graphic that takes taps over the whole balance
        // area, not just on the digits.
        auto* target = main.coins->AddComponent<engine::Image>();
        target->color = Color::Clear();
        game::PanelTweener* shop = out.shopScreen;
        AddButton(main.coins, target)->onClick.AddListener([shop] { shop->SetActive(); });
    }
    return out;
}

}  // namespace app
