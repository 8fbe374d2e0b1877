// The chapter screens' builder; see ChapterScreens.h.
//
// Sections: node helpers, hold button, interlude page, internet notice and loading panel, journal,
// ending screen, assembly.
#include "app/scene/ChapterScreens.h"

#include "app/scene/GameScene.h"

#include "engine/assets/Sprites.h"
#include "engine/render/Color.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/EndingsManager.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/shell/GameManager.h"
#include "game/story/ReadingComfort.h"
#include "app/scene/MenuScreens.h"
#include "app/scene/SceneKit.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/ScreenTexts.h"
#include "game/ui/Widgets.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace app {

namespace {

using namespace scene;
using engine::ColorFromHex;

// The same night colour paints the interlude page's background and the disc that cuts the moon
// into a crescent. A page painted in another colour would show that disc as a dark circle.
const Color kNight = ColorFromHex(0x141A33);
const Color kNightText = ColorFromHex(0xF5F3FF);
const Color kNightMuted = ColorFromHex(0xB8B5D6);
const Color kGold = ColorFromHex(0xE0A93B);
const Color kCard = ColorFromHex(0xFFFFFF);
const Color kPage = ColorFromHex(0xF3F4F8);

// ---- node helpers ----


// A band across the parent at `y` from the bottom (anchor at `anchorY` of the height), `height` high,
// inset `side` on both sides.
Node* Band(Node* n, float anchorY, float y, float height, float side = 0) {
    // The anchors span the parent's width, so sizeDelta.x is a difference from that width, not a
    // width: side 80 gives -160, and a parent 1080 wide yields a band 920 wide. The pivot is in
    // the middle, so `y` places the band's centre: anchorY 1, y -70 and height 140 fill exactly
    // the top 140 units.
    auto& rt = n->Rect();
    rt.anchorMin = {0, anchorY};
    rt.anchorMax = {1, anchorY};
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {0, y};
    rt.sizeDelta = {-2 * side, height};
    return n;
}



// Labels let the pointer through, so a press on a button's text lands on the pill behind it. Many
// callers pass an empty string because the words come from the UseText or AddLocalized call that
// follows.
engine::TextLabel* AddText(Node* n, const std::string& text, float size, Color color, bool bold = false,
                           engine::TextAlignment align = engine::TextAlignment::Center) {
    auto* t = n->AddComponent<engine::TextLabel>();
    t->SetText(text);
    t->style.fontSize = size;
    t->style.bold = bold;
    t->style.alignment = align;
    t->color = color;
    t->raycastTarget = false;
    t->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    return t;
}


// The opacity starts at 0 and endFade is 1, so the panel is transparent until its tween runs.
// Callers also deactivate the node once it is built; alpha alone would leave an invisible graphic
// in place that can still take the pointer.
game::PanelTweener* FadingPanel(Node* n, float time = 0.25f) {
    n->AddComponent<engine::OpacityGroup>()->alpha = 0;
    auto* panel = n->AddComponent<game::PanelTweener>();
    panel->changeFade = true;
    panel->endFade = 1;
    panel->tweenTime = time;
    return panel;
}

// The pill is both the button's tinted graphic and its touch area, since the label ignores the
// pointer. The label is a child stretched over the pill, so resizing the button's node resizes
// both.
engine::Button* TextButton(Node* n, const game::UiTextKey& text, Color face, Color ink) {
    auto* bg = AddImage(n, "bubbles/pill", face, true);
    Node* label = Stretch(n->AddChild("Label"));
    UseText(AddText(label, "", 38, ink, true), text);
    auto* button = n->AddComponent<engine::Button>();
    button->targetGraphic = bg;
    return button;
}

// ---- hold button ----

// A pill that fills from the left while held and confirms when full. Returns the hold component;
// `label` receives the label so the caller can add the price.
game::HoldingButton* HoldPill(Node* n, const game::UiTextKey& text, const game::UiTextKey& tapText, Color face,
                              engine::TextLabel** label = nullptr) {
    auto* bg = AddImage(n, "bubbles/pill", face, true);
    Node* fill = n->AddChild("Fill");
    // The fill is inset by 5 on each side: sizeDelta takes 10 off the width and height, and the
    // left pivot sits at x = 5. In a pill 900 wide, the full fill runs from 5 to 895.
    fill->Rect().anchorMin = {0, 0};
    fill->Rect().anchorMax = {1, 1};
    fill->Rect().pivot = {0, 0.5f};
    fill->Rect().sizeDelta = {-10, -10};
    fill->Rect().anchoredPosition = {5, 0};
    // Scale x starts at 0 with the pivot on the left edge, so raising it to 1 grows the fill
    // rightwards. A centred pivot would make it spread from the middle instead.
    fill->Rect().scale = {0, 1};
    AddImage(fill, "bubbles/hold_fill", engine::WithAlpha(Color::White(), 0.35f), true)->raycastTarget = false;
    Node* textNode = Stretch(n->AddChild("Label"), 30, 0, 30, 0);
    auto* t = UseGestureText(AddText(textNode, "", 40, Color::White(), true), text, tapText);
    if (label) *label = t;
    // A hold needs separate down and up events, so the pill has a PointerTrigger and a plain
    // Selectable instead of a Button with its click. The Selectable is there for the pill's visual
    // states.
    auto* trigger = n->AddComponent<engine::PointerTrigger>();
    auto* selectable = n->AddComponent<engine::Selectable>();
    selectable->targetGraphic = bg;
    auto* hold = n->AddComponent<game::HoldingButton>();
    hold->fillingBackground = fill;
    hold->endAnimation = engine::WithAlpha(Color::White(), 0.6f);
    // The listeners keep a handle, not the raw pointer, and test Get() on each event, so an event
    // that arrives after the component is gone does nothing. The other callbacks built here follow
    // the same pattern.
    engine::Handle<game::HoldingButton> h(hold);
    trigger->onPointerDown.AddListener([h] {
        if (auto* b = h.Get()) b->BeginFillingByPointer();
    });
    trigger->onPointerUp.AddListener([h] {
        if (auto* b = h.Get()) b->StopFilling();
    });
    return hold;
}

// ---- interlude page ----

// One button group: a line of text above a hold button, at the bottom of the page, as wide as on a
// phone (the page's width less 90 on each side there) and centred in a wider window.
engine::OpacityGroup* Group(Node* contentNode, const char* name, const game::UiTextKey& caption) {
    // The pivot is then set to the centre, so y 330 is the middle of a box 420 high, which spans
    // 120 to 540 above the page's bottom. The free, paying and offline groups share this
    // rectangle, so two of them visible at once would print over each other.
    Node* g = Anchored(contentNode->AddChild(name), {0.5f, 0}, {900, 420}, {0, 330});
    g->Rect().pivot = {0.5f, 0.5f};
    auto* group = g->AddComponent<engine::OpacityGroup>();
    Node* captionNode = Band(g->AddChild("Caption"), 1, -70, 140);
    auto* text = UseText(AddText(captionNode, "", 38, kNightMuted), caption);
    text->style.wrap = true;
    return group;
}

// Builds the nodes under the page's own node and stores the parts that change in the page's
// fields: labels, groups, buttons and the backdrop callback. InterludeTemplate drives them from
// there; nothing here decides which group is shown.
void BuildInterludePage(GameScene& scene, Node* canvasNode, game::InterludeTemplate* page) {
    Node* n = page->GetNode();
    Stretch(n);
    auto* bg = AddImage(n, "ui/white", kNight);  // also catches the pointer: nothing below is touched
    page->backgroundImage = bg;

    Node* contentNode = Stretch(n->AddChild("Content"));
    page->content = contentNode->AddComponent<engine::OpacityGroup>();

    // The chapter's backdrop, chapters/<interlude>.png (tools/art/draw_chapters.py), fitted inside the
    // page: its edges are the page's night, so the rest of a taller or wider window matches. An
    // interlude without one shows the plain night.
    Node* backdropNode = Stretch(contentNode->AddChild("Backdrop"));
    auto* backdrop = AddImage(backdropNode, "");
    backdrop->preserveAspect = true;
    backdrop->raycastTarget = false;
    // Hidden until onChapterShown finds a picture, because the image is created with no sprite
    // name.
    backdropNode->SetActive(false);
    engine::Handle<engine::Image> backdropHandle(backdrop);
    // The sprite name is the interlude's name in lower case, so "Night2" looks for
    // "chapters/night2". The cast to unsigned char matters: std::tolower is undefined for negative
    // char values, which bytes outside ASCII can be.
    page->onChapterShown = [backdropHandle](const std::string& interlude) {
        engine::Image* image = backdropHandle.Get();
        if (!image) return;
        std::string sprite = "chapters/";
        for (char c : interlude) sprite += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Has() is asked before SetSprite, so a missing picture is not requested. The node is
        // switched both ways on each call: an interlude without a picture hides the one left by
        // the interlude before it.
        const bool drawn = engine::Sprites::Instance().Has(sprite);
        if (drawn) image->SetSprite(sprite);
        image->GetNode()->SetActive(drawn);
    };

    // The side menu's button, where the list has it: the journal, the gallery, the settings and the
    // shop stay at hand during a wait (their screens open over the page).
    Node* menuNode = Anchored(contentNode->AddChild("Menu"), {0, 1}, {88, 88}, {40, -68});
    // The hub is looked up at the moment of the click, so the button works whatever the order in
    // which the scene's parts were built, and does nothing while there is no hub or left menu.
    IconButton(menuNode, "icons/menu", kAccent, 88)->onClick.AddListener([] {
        if (game::GameManager* hub = game::GameManager::instance; hub && hub->leftMenu) hub->leftMenu->SetActive();
    });

    Node* moon = Anchored(contentNode->AddChild("Moon"), {0.5f, 1}, {220, 220}, {0, -330});
    AddImage(moon, "icons/circle", engine::WithAlpha(kGold, 0.9f))->raycastTarget = false;
    // A disc of 200 shifted 60 right and 40 up over the gold one of 220 leaves a crescent at the
    // lower left. It is a child of the moon, so it moves with it, and it has to be drawn after it.
    Node* shade = Anchored(moon->AddChild("Shade"), {0.5f, 0.5f}, {200, 200}, {60, 40});
    AddImage(shade, "icons/circle", kNight)->raycastTarget = false;

    // Title and subtitle hang from the same line at 55% of the page's height, one centred 90 above
    // it and the other 90 below, so they stay together however tall the window is.
    Node* titleNode = Band(contentNode->AddChild("Title"), 0.55f, 90, 220, 80);
    auto* title = AddText(titleNode, "", 84, kNightText, true);
    title->style.wrap = true;
    page->chapterName = AddLocalized(titleNode, title);
    Node* subtitleNode = Band(contentNode->AddChild("Subtitle"), 0.55f, -90, 160, 110);
    auto* subtitle = AddText(subtitleNode, "", 44, kNightMuted);
    subtitle->style.wrap = true;
    page->chapterSubtitle = AddLocalized(subtitleNode, subtitle);

    // free: start now
    page->freeContent = Group(contentNode, "FreeContent", game::ui::kInterludeReady);
    Node* freeButton = Band(page->freeContent->GetNode()->AddChild("Start"), 0, 120, 150);
    page->freeButton = HoldPill(freeButton, game::ui::kInterludeHoldToStart, game::ui::kInterludeTapToStart, kAccent);

    // paying: the countdown, and the skip
    page->payingContent = Group(contentNode, "PayingContent", game::ui::kInterludeOpensAtMidnight);
    // Measured from the group's top, the caption takes 0 to 140, the countdown 130 to 210 and the
    // button 225 to 375. A taller countdown would soon run into the button.
    Node* countdown = Band(page->payingContent->GetNode()->AddChild("Countdown"), 1, -170, 80);
    page->countdownLabel = AddText(countdown, "", 46, kNightText, true);
    Node* payButton = Band(page->payingContent->GetNode()->AddChild("Skip"), 0, 120, 150);
    // HoldPill hands its label back through this pointer, because the label has to share the pill
    // with a price.
    engine::TextLabel* payText = nullptr;
    page->payingButton = HoldPill(payButton, game::ui::kInterludeHoldToOpen, game::ui::kInterludeTapToOpen,
                                  ColorFromHex(0xB7791F), &payText);
    Node* payPrice = Anchored(payButton->AddChild("Price"), {1, 0.5f}, {220, 80}, {-40, 0});
    page->priceLabelPremium = AddText(payPrice, "", 40, Color::White(), true, engine::TextAlignment::Right);
    // HoldPill centres its label and gives it margins of 30, so both the alignment and the margins
    // are replaced after the call. The price is aligned to the right edge, which keeps the two
    // texts at opposite ends.
    payText->style.alignment = engine::TextAlignment::Left;
    Stretch(payText->GetNode(), 30, 0, 250, 0);  // the label stops before the price

    // offline: no internet time, the skip still for sale
    page->offlineContent =
        Group(contentNode, "OfflineContent", game::ui::kInterludeOffline);
    // The same pill as in the paying group, at the same height, but with its own button and price
    // label. A change to one skip button's layout has to be repeated in the other.
    Node* offButton = Band(page->offlineContent->GetNode()->AddChild("Skip"), 0, 120, 150);
    engine::TextLabel* offText = nullptr;
    page->offlineButton = HoldPill(offButton, game::ui::kInterludeHoldToOpen, game::ui::kInterludeTapToOpen,
                                  ColorFromHex(0xB7791F), &offText);
    Node* offPrice = Anchored(offButton->AddChild("Price"), {1, 0.5f}, {220, 80}, {-40, 0});
    page->priceLabelOffline = AddText(offPrice, "", 40, Color::White(), true, engine::TextAlignment::Right);
    offText->style.alignment = engine::TextAlignment::Left;
    Stretch(offText->GetNode(), 30, 0, 250, 0);

    // The three pills report through onCompleteFilling, so the page hears of a finished hold and
    // not of the press that began it. Both skips call the same method; the string passed tells it
    // which one was used.
    engine::Handle<game::InterludeTemplate> h(page);
    page->freeButton->onCompleteFilling.AddListener([h] {
        if (auto* p = h.Get()) p->FreeButtonSelected();
    });
    page->payingButton->onCompleteFilling.AddListener([h] {
        if (auto* p = h.Get()) p->PayingButtonSelected("skip interlude paying");
    });
    page->offlineButton->onCompleteFilling.AddListener([h] {
        if (auto* p = h.Get()) p->PayingButtonSelected("skip interlude offline");
    });
    (void)scene;
    (void)canvasNode;
    // The page is hidden last, once its parts are in place; the page object itself stays reachable
    // through scene.interlude and the managers.
    n->SetActive(false);
}

// ---- internet notice and loading panel ----

game::PanelTweener* BuildInternetNotice(Node* canvasNode) {
    // The top pivot makes the notice hang from the page's top edge: 130 high and 160 down, it
    // covers 160 to 290, with 40 free on either side. It lets the pointer through, so the page
    // beneath stays usable while it shows.
    Node* n = canvasNode->AddChild("ActivateInternetPanel");
    auto& rt = n->Rect();
    rt.anchorMin = {0, 1};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 1};
    rt.sizeDelta = {-80, 130};
    rt.anchoredPosition = {0, -160};  // under the page's menu button, above the moon
    AddImage(n, "bubbles/pill", ColorFromHex(0xFDE68A), true)->raycastTarget = false;
    Node* text = Stretch(n->AddChild("Text"), 40, 0, 40, 0);
    UseText(AddText(text, "", 36, kInk, true), game::ui::kConnectToCheckTime);
    auto* panel = FadingPanel(n);
    n->SetActive(false);
    return panel;
}

// Unlike the notice, this sheet keeps its raycast target, so it blocks the screen below it while
// it is up. The short fade of 0.15 makes that block visible quickly.
game::PanelTweener* BuildLoadingPanel(Node* canvasNode) {
    Node* n = Stretch(canvasNode->AddChild("LoadingPanel"));
    AddImage(n, "ui/white", engine::WithAlpha(kNight, 0.4f));
    auto* panel = FadingPanel(n, 0.15f);
    n->SetActive(false);
    return panel;
}

// ---- journal ----

// One entry: a card with the chapter's title and subtitle; a locked one is greyed with a lock.
Node* JournalEntry(Node* storage, bool unlocked) {
    // Built inactive, whoever asks for it: the beginning's entry is switched on by the builder,
    // and pooled entries have to be switched on by the code that takes them out.
    Node* n = storage->AddChild(unlocked ? "JournalEntry" : "JournalEntryLocked");
    n->SetActive(false);
    auto* layout = n->AddComponent<engine::LayoutElement>();
    layout->preferredHeight = 230;
    GrowWithTextSize(layout);
    auto* bg = AddImage(n, "bubbles/panel", unlocked ? kCard : ColorFromHex(0xE5E7EB), true);
    Node* titleNode = n->AddChild("Title");
    // The title and the description share the card by thirds, so both grow with the text size.
    titleNode->Rect().anchorMin = {0, 0.6f};
    // The anchors are fractions of the card's height. At 230 high the title gets 138 to 207 from
    // the bottom and the description 18 to 138; a taller card enlarges both in proportion. The
    // width is the card's less 200: 50 free on the left and 150 on the right for the icon.
    titleNode->Rect().anchorMax = {1, 0.9f};
    titleNode->Rect().pivot = {0, 0.5f};
    titleNode->Rect().sizeDelta = {-200, 0};
    titleNode->Rect().anchoredPosition = {50, 0};
    auto* title = FollowTextSize(AddText(titleNode, "", 46, unlocked ? kInk : kMuted, true, engine::TextAlignment::Left));
    title->style.wrap = false;
    title->style.ellipsis = true;  // a long title (in French, say) ends in "…" before the icon
    Node* subtitleNode = n->AddChild("Subtitle");
    subtitleNode->Rect().anchorMin = {0, 0.08f};
    subtitleNode->Rect().anchorMax = {1, 0.6f};
    subtitleNode->Rect().pivot = {0, 0.5f};
    subtitleNode->Rect().sizeDelta = {-200, 0};
    subtitleNode->Rect().anchoredPosition = {50, 0};
    // Two lines: the whole description reads (in French too), never cut.
    auto* subtitle = FollowTextSize(AddText(subtitleNode, "", 32, kMuted, false, engine::TextAlignment::Left));
    subtitle->style.wrap = true;
    subtitle->verticalAlignment = engine::TextLabel::VerticalAlignment::Top;
    Node* icon = Anchored(n->AddChild("Icon"), {1, 0.5f}, {70, 70}, {-50, 0});
    AddImage(icon, unlocked ? "icons/forward" : "icons/lock", unlocked ? kAccent : kMuted)->raycastTarget = false;
    auto* element = n->AddComponent<game::ChapterJournalElement>();
    element->chapterTitle = AddLocalized(titleNode, title);
    element->chapterSubtitle = AddLocalized(subtitleNode, subtitle);
    // A locked entry gets no button, so tapping it does nothing. An unlocked one tells its own
    // element that it was chosen, and the ChaptersManager carries on from there.
    if (unlocked) {
        auto* button = n->AddComponent<engine::Button>();
        button->targetGraphic = bg;
        engine::Handle<game::ChapterJournalElement> h(element);
        button->onClick.AddListener([h] {
            if (auto* e = h.Get()) e->SetChosenChapter();
        });
    }
    return n;
}

// Builds the list, the replay question and the hooks ChaptersManager uses to fill them. Opening
// the panel raises StartIntroEvent, which has the manager set up the entries; choosing one leads
// to the question, whose two buttons report back to the manager.
void BuildJournal(GameScene& scene, Node* canvasNode) {
    game::ChaptersManager* chapters = scene.chapters;
    Node* screen = Stretch(canvasNode->AddChild("JournalScreen"));
    AddImage(screen, "ui/white", kPage);
    auto* panel = FadingPanel(screen);

    Node* header = screen->AddChild("Header");
    header->Rect().anchorMin = {0, 1};
    header->Rect().anchorMax = {1, 1};
    header->Rect().pivot = {0.5f, 1};
    header->Rect().sizeDelta = {0, 200};
    AddImage(header, "ui/white", kCard)->raycastTarget = false;
    Node* title = Stretch(header->AddChild("Title"), 160, 30, 160, 60);
    UseText(AddText(title, "", 64, kInk), game::ui::kJournalTitle);
    Node* close = Anchored(header->AddChild("Close"), {0, 0.5f}, {96, 96}, {30, -12});
    auto* closeBg = AddImage(close, "icons/circle", kAccent);
    Node* closeIcon = Anchored(close->AddChild("Icon"), {0.5f, 0.5f}, {52, 52});
    AddImage(closeIcon, "icons/back", Color::White())->raycastTarget = false;
    auto* closeButton = close->AddComponent<engine::Button>();
    closeButton->targetGraphic = closeBg;

    // The 200 kept free at the top is the header's height; the two numbers have to change
    // together.
    Node* view = Stretch(screen->AddChild("Chapters"), 0, 0, 0, 200);
    view->AddComponent<game::BannerRoom>();  // the last chapter stays clear of the banner
    view->AddComponent<engine::RectMask>();
    // Transparent, but still a target for the pointer, so a drag that starts in the gap between
    // two cards also scrolls the list.
    AddImage(view, "ui/white", Color::Clear());
    Node* list = view->AddChild("Content");
    list->Rect().anchorMin = {0, 1};
    list->Rect().anchorMax = {1, 1};
    // With the pivot at the top, the list grows downwards as entries are added and its first entry
    // keeps its place.
    list->Rect().pivot = {0.5f, 1};
    auto* column = list->AddComponent<engine::VerticalLayoutGroup>();
    column->spacing = 24;
    column->padding = {40, 40, 40, 60};
    column->childControlWidth = true;
    column->childControlHeight = true;
    column->childForceExpandWidth = true;
    column->childForceExpandHeight = false;
    // The fitter takes the list's height from the column, which adds up the entries' preferred
    // heights: three entries of 230 with two gaps of 24 make 738, plus the padding. The scroll
    // range comes from this height, so an entry without a LayoutElement height would upset it.
    list->AddComponent<engine::ContentSizeFitter>()->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->content = list;
    scroll->viewport = view;

    // The beginning stays first in the list; the chapters follow it.
    Node* beginning = JournalEntry(list, true);
    beginning->SetActive(true);
    // This entry does not come from the pool. The manager gets it directly and should not hand it
    // to despawnJournalElement, which would move it out of the list.
    chapters->beginningChapterElement = beginning->GetComponent<game::ChapterJournalElement>();

    // An inactive parent, so whatever is stored under it stays out of sight and out of the list's
    // layout.
    Node* storage = screen->AddChild("Pool");
    storage->SetActive(false);
    struct Pools {
        std::vector<Node*> unlocked, locked;
    };
    // Shared ownership, because both callbacks outlive this function and have to work on the same
    // two lists.
    auto pools = std::make_shared<Pools>();
    chapters->chaptersContainer = list;
    // Reuses the entry returned last, or builds a new one when that list is empty. Either way it
    // comes back inactive and still under the pool node, so the caller has to move it into
    // chaptersContainer and activate it. Locked and unlocked entries are kept apart because they
    // differ in colours, icon and button.
    chapters->spawnJournalElement = [pools, storage](bool unlocked) -> game::ChapterJournalElement* {
        auto& free = unlocked ? pools->unlocked : pools->locked;
        Node* n = nullptr;
        if (!free.empty()) {
            n = free.back();
            free.pop_back();
        } else {
            n = JournalEntry(storage, unlocked);
        }
        return n->GetComponent<game::ChapterJournalElement>();
    };
    // The pool is chosen by chapterSavedInfo: set means unlocked, null means locked. It therefore
    // has to still be in place when the entry is returned; if it were cleared first, an unlocked
    // card would be handed out later as a locked one. A null element is ignored.
    chapters->despawnJournalElement = [pools, storage](game::ChapterJournalElement* element) {
        if (!element || !element->GetNode()) return;
        Node* n = element->GetNode();
        n->SetActive(false);
        n->SetParent(storage);
        (element->chapterSavedInfo ? pools->unlocked : pools->locked).push_back(n);
    };

    // the confirmation popup
    Node* popup = Stretch(canvasNode->AddChild("ReplayConfirmation"));
    // The dimmed sheet covers the whole journal and takes the pointer, so the list cannot be
    // scrolled or tapped while the question is open. The popup is a sibling of the journal screen,
    // not a child, so it fades on its own.
    AddImage(popup, "ui/white", engine::WithAlpha(kNight, 0.55f));
    auto* popupPanel = FadingPanel(popup, 0.2f);
    Node* card = Band(popup->AddChild("Card"), 0.5f, 0, 560, 70);
    AddImage(card, "bubbles/panel", kCard, true);
    // The chapter's name, then what a replay does.
    Node* chapterName = Band(card->AddChild("Chapter"), 1, -110, 150, 50);
    auto* chapterNameText = AddText(chapterName, "", 46, kInk, true);
    chapterNameText->style.wrap = true;
    chapters->replayChapterName = AddLocalized(chapterName, chapterNameText);
    Node* question = Band(card->AddChild("Question"), 1, -255, 130, 50);
    auto* questionText = UseText(AddText(question, "", 38, kMuted), game::ui::kJournalReplayQuestion);
    questionText->style.wrap = true;
    Node* confirm = Anchored(card->AddChild("Replay"), {1, 0}, {380, 130}, {-50, 60});
    auto* confirmButton = TextButton(confirm, game::ui::kJournalReplay, kAccent, Color::White());
    Node* cancel = Anchored(card->AddChild("Cancel"), {0, 0}, {380, 130}, {50, 60});
    auto* cancelButton = TextButton(cancel, game::ui::kCancel, ColorFromHex(0xE5E7EB), kInk);
    chapters->tweenerPopupConfirmation = popupPanel;
    RegisterWithNavigation(popupPanel);  // over the journal: the back key closes the question first

    engine::Handle<game::ChaptersManager> manager(chapters);
    engine::Handle<game::PanelTweener> panelHandle(panel), popupHandle(popupPanel);
    // Runs each time the journal begins to open, so chapters unlocked since the last visit appear
    // without rebuilding the screen.
    panel->StartIntroEvent.AddListener([manager] {
        if (auto* m = manager.Get()) m->InitAllChaptersElement();
    });
    closeButton->onClick.AddListener([panelHandle] {
        if (auto* p = panelHandle.Get()) p->SetInactive();
    });
    // The question is closed before the replay starts, so it does not stay over the chapter.
    confirmButton->onClick.AddListener([manager, popupHandle] {
        if (auto* p = popupHandle.Get()) p->SetInactive();
        if (auto* m = manager.Get()) m->PlaySavedChapter();
    });
    cancelButton->onClick.AddListener([manager, popupHandle] {
        if (auto* p = popupHandle.Get()) p->SetInactive();
        if (auto* m = manager.Get()) m->ReinitChapterElement();
    });
    // The endings found, after the chapters (the list is filled first, on the same event).
    if (game::EndingsManager* endings = scene.hub ? scene.hub->endingsManager : nullptr; endings && endings->Total() > 0) {
        // Within this block `card` is the endings card and hides the popup's `card` declared
        // above. The block is skipped when there is no hub or no ending, so the list then ends
        // with the chapters.
        Node* card = list->AddChild("Endings");
        auto* cardLayout = card->AddComponent<engine::LayoutElement>();
        AddImage(card, "bubbles/panel", ColorFromHex(0xFFF7E6), true)->raycastTarget = false;
        Node* textNode = Stretch(card->AddChild("Text"), 50, 30, 50, 30);
        auto* text = FollowTextSize(AddText(textNode, "", 38, kInk, false, engine::TextAlignment::Left));
        text->style.wrap = true;
        engine::Handle<game::EndingsManager> endingsHandle(endings);
        engine::Handle<engine::TextLabel> textHandle(text);
        engine::Handle<engine::LayoutElement> layoutHandle(cardLayout);
        engine::Handle<Node> cardHandle(card);
        auto fill = [endingsHandle, textHandle, layoutHandle, cardHandle] {
            game::EndingsManager* e = endingsHandle.Get();
            engine::TextLabel* t = textHandle.Get();
            if (!e || !t) return;
            // The height is 60 for the text's margins (30 above and 30 below) plus 56 a line. Five
            // endings and the heading make 60 + 56 * 6 = 396; at a text scale of 1.5 it is 60 + 84
            // * 6 = 564. A scale below 1 counts as 1, so small text does not shrink the card.
            t->SetText(e->JournalText());
            // A line per ending and the heading: the card grows with them.
            if (auto* l = layoutHandle.Get())
                l->preferredHeight = 60.0f + 56.0f * std::max(1.0f, game::TextScale()) * static_cast<float>(e->Total() + 1);
            // Opening the journal may add entries after this card, so it is moved back to the end
            // on each opening. That works because this listener is added after the one that sets
            // up the chapters; registered earlier, it would run before the new entries exist.
            if (Node* c = cardHandle.Get()) c->SetAsLastSibling();
        };
        // Filled once now as well, so the card has its text and height before the journal is first
        // opened.
        fill();
        panel->StartIntroEvent.AddListener(fill);
    }
    screen->SetActive(false);
    popup->SetActive(false);
    if (scene.hub) scene.hub->journalScreen = panel;
    RegisterWithNavigation(panel);  // the back key closes it, as the other screens of the left menu
}

// ---- ending screen ----

// The ending's moment: "The end", its title and picture, the endings found out of all, the way back
// to the chapter that decides them, the way back to the messages, and the credits. Over the main
// screen and the menus, under the journal it opens.
void BuildEndingScreen(GameScene& scene, Node* canvasNode) {
    game::EndingsManager* endings = scene.hub ? scene.hub->endingsManager : nullptr;
    // Without an endings manager there is nothing to fill the screen or open it, so none is built.
    if (!endings) return;
    Node* screen = Stretch(canvasNode->AddChild("EndingScreen"));
    AddImage(screen, "ui/white", kNight);  // catches the pointer: nothing below is touched
    auto* panel = FadingPanel(screen, 0.6f);
    endings->endingScreen = panel;

    // A column as wide as on a phone, centred in a wider window.
    Node* column = Anchored(screen->AddChild("Column"), {0.5f, 0.5f}, {1000, 1920});
    Node* theEnd = Band(column->AddChild("TheEnd"), 1, -150, 70, 60);
    UseText(AddText(theEnd, "", 40, kGold, true), game::ui::kEndingTheEnd);
    Node* titleNode = Band(column->AddChild("Title"), 1, -290, 200, 60);
    auto* title = AddText(titleNode, "", 76, kNightText, true);
    title->style.wrap = true;
    auto* titleText = AddLocalized(titleNode, title);

    Node* frame = Anchored(column->AddChild("Picture"), {0.5f, 1}, {800, 600}, {0, -420});
    AddImage(frame, "bubbles/panel", engine::WithAlpha(Color::White(), 0.08f), true)->raycastTarget = false;
    Node* pictureNode = Stretch(frame->AddChild("Photo"), 16, 16, 16, 16);
    auto* picture = AddImage(pictureNode, "");
    picture->preserveAspect = true;
    picture->raycastTarget = false;

    Node* countNode = Band(column->AddChild("Found"), 1, -1110, 80, 60);
    auto* count = AddText(countNode, "", 46, kGold, true);
    auto* countText = AddLocalized(countNode, count);

    // The label needs a LocalizedText that can be reworded for each ending, and it wraps because a
    // chapter title goes into it; TextButton gives a fixed text and returns no label.
    Node* back = Band(column->AddChild("TryAnother"), 1, -1260, 150, 70);
    auto* backBg = AddImage(back, "bubbles/pill", kAccent, true);
    Node* backLabelNode = Stretch(back->AddChild("Label"), 40, 0, 40, 0);
    auto* backLabel = AddText(backLabelNode, "", 38, Color::White(), true);
    backLabel->style.wrap = true;
    auto* backText = AddLocalized(backLabelNode, backLabel);
    auto* backButton = back->AddComponent<engine::Button>();
    backButton->targetGraphic = backBg;

    Node* close = Band(column->AddChild("KeepReading"), 1, -1420, 120, 160);
    auto* closeBg = AddImage(close, "bubbles/pill", engine::WithAlpha(Color::White(), 0.12f), true);
    Node* closeLabel = Stretch(close->AddChild("Label"), 30, 0, 30, 0);
    UseText(AddText(closeLabel, "", 36, kNightText, true), game::ui::kEndingKeepReading);
    auto* closeButton = close->AddComponent<engine::Button>();
    closeButton->targetGraphic = closeBg;

    Node* credits = Band(column->AddChild("Credits"), 0, 170, 240, 80);
    auto* creditsLabel = UseText(AddText(credits, "", 32, kNightMuted), game::ui::kEndingCredits);
    creditsLabel->style.wrap = true;

    engine::Handle<game::LocalizedText> titleHandle(titleText), countHandle(countText), backHandle(backText);
    engine::Handle<engine::Image> pictureHandle(picture);
    game::ChaptersManager* chapters = scene.chapters;
    // Fills the screen for one ending: its title, the count, the wording of the first button and
    // the picture. Each part is tested on its own, so one missing widget does not stop the others.
    endings->fillEndingScreen = [titleHandle, countHandle, backHandle, pictureHandle, chapters](
                                    const game::EndingInfo& ending, int found, int total) {
        if (auto* t = titleHandle.Get()) {
            // The ending's key is set as the fallback before the localization key is applied, so
            // it is already there if that key has no text.
            t->fallbackText = ending.key;
            t->SetLocaKey(ending.titleKey);
        }
        if (auto* c = countHandle.Get()) game::UseUiText(c, game::ui::kEndingFoundCount, {std::to_string(found), std::to_string(total)});
        // Starts as the plain number, which is what the button shows when no title can be found.
        std::string chapterTitle = std::to_string(ending.chapter);
        // Chapters count from 1 and the vector from 0, so chapter 3 reads chaptersInfos[2]. A
        // chapter of 0, or one past the end, skips the lookup and keeps the number.
        if (chapters && ending.chapter >= 1 && ending.chapter <= static_cast<int>(chapters->chaptersInfos.size())) {
            const std::string key =
                chapters->GetCurrentChapterTitleLocaKey(chapters->chaptersInfos[ending.chapter - 1].interludeRef.techName);
            // The number goes along as the fallback text, so a key without a translation still
            // gives something readable.
            if (!key.empty()) chapterTitle = game::UiText({key.c_str(), chapterTitle.c_str()});
        }
        // With 5 found of 5 the button uses the all-found wording, with 4 of 5 the try-another
        // one. Both receive the chapter's title and lead to the same action.
        if (auto* b = backHandle.Get())
            game::UseUiText(b, found >= total ? game::ui::kEndingAllFound : game::ui::kEndingTryAnother, {chapterTitle});
        if (auto* image = pictureHandle.Get()) {
            // A picture named "beach" is looked up as "photos/beach" first and used as plain
            // "beach" when there is no such photo. An ending with no picture hides the image,
            // while the frame around it stays.
            const std::string photo = "photos/" + ending.picture;
            const bool isPhoto = engine::Sprites::Instance().Has(photo);
            image->SetSprite(isPhoto ? photo : ending.picture);
            image->GetNode()->SetActive(!ending.picture.empty());
        }
    };
    engine::Handle<game::EndingsManager> manager(endings);
    backButton->onClick.AddListener([manager] {
        if (auto* m = manager.Get()) m->BackToChapter();
    });
    closeButton->onClick.AddListener([manager] {
        if (auto* m = manager.Get()) m->CloseEndingScreen();
    });
    screen->SetActive(false);
    RegisterWithNavigation(panel);  // the back key closes it
}

}  // namespace

// ---- assembly ----

void BuildChapterScreens(GameScene& scene) {
    // Without a ChaptersManager none of these screens is built, the ending screen included, and
    // the hub's pointers to them are left untouched.
    if (!scene.chapters) return;
    Node* canvasNode = scene.root->AddChild("ChaptersCanvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    canvas->sortOrder = 10;
    // The hub keeps one callback per canvas to pass on the width or height match. A canvas that is
    // not registered would keep its own scale when the others change.
    if (scene.hub) scene.hub->canvasScalers.push_back([canvas](float match) { canvas->matchWidthOrHeight = match; });

    // The journal opens from the left menu: its canvas goes over the menus (the interlude page stays
    // under them, so the menu can be opened during a wait).
    Node* journalCanvasNode = scene.root->AddChild("JournalCanvas");
    auto* journalCanvas = journalCanvasNode->AddComponent<engine::Canvas>();
    journalCanvas->sortOrder = 30;
    if (scene.hub)
        scene.hub->canvasScalers.push_back([journalCanvas](float match) { journalCanvas->matchWidthOrHeight = match; });
    // Both screens share this canvas, and the one added later is drawn on top. The ending screen
    // therefore comes first; swapped, a journal opened from it would appear behind it.
    BuildEndingScreen(scene, journalCanvasNode);
    BuildJournal(scene, journalCanvasNode);

    auto* page = canvasNode->AddChild("Interlude")->AddComponent<game::InterludeTemplate>();
    // Page and manager point to each other, and both links are set before the page's contents are
    // built.
    page->chaptersManager = scene.chapters;
    scene.chapters->interludeScreen = page;
    BuildInterludePage(scene, canvasNode, page);
    if (scene.hub) {
        scene.hub->interludeManager = page;
        // The notice and the loading panel are added to the canvas after the interlude page, so
        // they are drawn over it. They are built only when there is a hub, since the hub is what
        // holds them.
        scene.hub->activateInternetPanel = BuildInternetNotice(canvasNode);
        scene.hub->loadingPanel = BuildLoadingPanel(canvasNode);
    }
    scene.interlude = page;
}

}  // namespace app
