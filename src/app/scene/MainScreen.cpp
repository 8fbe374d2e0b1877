// The main screen's builder; see MainScreen.h.
//
// Sections: palette and node helpers, screen switching, bubble templates, response templates,
// conversant list, thread, response bar, assembly.
#include "app/scene/MainScreen.h"

#include "app/scene/SceneKit.h"
#include "app/scene/SaveProblemScreen.h"

#include "app/scene/GameScene.h"

#include "engine/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Color.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/services/SoundManager.h"
#include "game/services/LocalisationManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "game/story/ResponseBarElement.h"
#include "game/story/ResponseBarStates.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/story/ResponseNotifAnimation.h"
#include "game/story/ThoughtInfo.h"
#include "game/story/ZodiridNarrationInfo.h"
#include "game/ui/ActiveConversantTemplate.h"
#include "game/ui/ConversationButtonTemplate.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/RowGlide.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/NavigationManager.h"
#include "game/ui/MediaContentManager.h"
#include "game/ui/NotificationNewMessage.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/TextingLineTemplate.h"
#include "game/ui/UiTexts.h"
#include "game/ui/ThoughtThreadTemplate.h"
#include "game/ui/Widgets.h"
#include "game/ui/WritingNotification.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace app {

// ---- palette and node helpers ----

namespace {

using namespace scene;
using engine::ColorFromHex;

// White for the list and its rows, and at 0.96 alpha for the thread's header and the response bar,
// so a change here moves all of them together.
const Color kListBg = ColorFromHex(0xFFFFFF);
const Color kDivider = ColorFromHex(0xE5E7EB);
// Gold stands for money: the coin balance in the list header and the price on locked and premium
// responses.
const Color kGold = ColorFromHex(0xB7791F);











// Three dots that pop in turn (a WritingNotification), on a small bubble.
Node* TypingDots(Node* parent, float dot, Color dotColor, const std::string& bubbleSprite, Color bubbleColor) {
    // All measures follow from the dot's size. A dot of 22, as in the thread, gives gaps of 13.2,
    // 30.8 of padding at the sides and 24.2 above and below. An empty sprite name gives bare dots
    // without a bubble.
    Node* bubble = Child(parent, "Typing");
    if (!bubbleSprite.empty()) AddImage(bubble, bubbleSprite, bubbleColor, true);
    AddRow(bubble, dot * 0.6f, {dot * 1.4f, dot * 1.4f, dot * 1.1f, dot * 1.1f}, engine::TextAnchor::MiddleCenter);
    for (int i = 0; i < 3; ++i) {
        Node* d = Child(bubble, "Dot");
        AddImage(d, "icons/dot", dotColor)->raycastTarget = false;
        AddLayout(d, dot, dot);
    }
    // The component goes on the returned node itself, because the list row fetches it from there
    // with GetComponent.
    bubble->AddComponent<game::WritingNotification>();
    return bubble;
}

// An unread badge: a red disc with the count, or a blue disc with the reply icon.
game::NotificationNewMessage* Badge(Node* parent, Vec2 anchor, float size, Vec2 pos) {
    Node* badgeNode = Anchored(Child(parent, "Badge"), anchor, {size, size}, pos);
    // Hidden until there is something to report; the component gets both discs and the number
    // below and is what callers keep.
    badgeNode->SetActive(false);
    auto* badge = badgeNode->AddComponent<game::NotificationNewMessage>();
    Node* messages = Stretch(Child(badgeNode, "Messages"));
    AddImage(messages, "icons/badge")->raycastTarget = false;
    Node* number = Stretch(Child(messages, "Number"), 4, 4, 4, 6);
    // The count is half as high as the disc: 32 on the list row's badge of 64, 28 on the header's
    // badge of 56.
    auto* label = AddText(number, "0", size * 0.5f, Color::White(), true, engine::TextAlignment::Center);
    label->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    Node* responses = Stretch(Child(badgeNode, "Responses"));
    AddImage(responses, "icons/badge_response")->raycastTarget = false;
    Node* icon = Stretch(Child(responses, "Icon"), size * 0.22f, size * 0.22f, size * 0.22f, size * 0.22f);
    AddImage(icon, "icons/reply")->raycastTarget = false;
    // Both discs fill the same square, so one has to be off. The count is the one that shows first
    // when the badge is switched on.
    responses->SetActive(false);
    badge->notifMessage = messages;
    badge->notifResponse = responses;
    badge->notificationNumber = label;
    return badge;
}

}  // namespace

// ---- template pool ----

void TemplatePool::Register(const std::string& name, engine::NodeTemplate::Factory factory) {
    // The template is held by pointer, so the reference the pool is given keeps its address
    // however the container moves its entries. Registering a name a second time destroys the
    // earlier template and puts the new one in its place.
    templates[name] = std::make_unique<engine::NodeTemplate>(name, std::move(factory));
}

engine::Node* TemplatePool::Spawn(const std::string& name) {
    auto it = templates.find(name);
    if (it == templates.end()) {
        // There is no substitute for an unknown name: the caller gets null and has to check for
        // it. BuildMainScreen avoids the case by replacing message prefab names that the pool does
        // not have.
        engine::Log::Warning("[UI] Unknown template: {0}", name);
        return nullptr;
    }
    // Instances are handed storage as their parent. BuildMainScreen keeps that node inactive, so
    // an instance stays out of sight until the caller moves it under a visible one.
    return pool.Spawn(*it->second, storage);
}

void TemplatePool::Despawn(engine::Node* instance) {
    // Null is accepted, so a caller can pass on the result of a failed Spawn.
    if (!instance) return;
    pool.Despawn(instance);
    // Back under the inactive storage node, the instance no longer takes up room in the thread's
    // or the response bar's column.
    instance->SetParent(storage);
}

// An unknown name counts as zero, without the warning that Spawn logs; the same holds for
// Available.
size_t TemplatePool::Made(const std::string& name) const {
    auto it = templates.find(name);
    return it == templates.end() ? 0 : pool.Made(*it->second);
}

size_t TemplatePool::Available(const std::string& name) const {
    auto it = templates.find(name);
    return it == templates.end() ? 0 : pool.Available(*it->second);
}

// ---- screen switching ----

// Shows the list and the thread side by side on a wide canvas, as two screens on a narrow one
// (the back key and the header's back arrow return from the thread to the list).
class ScreenSwitcher : public engine::Behaviour {
public:
    // Side by side from 5:4 on (1280 x 1024 and wider): the thread then keeps more than a phone's
    // width beside the list. The canvas follows the window's height there, so this is its aspect.
    static constexpr float kWideFromAspect = 1.25f;
    // In canvas units. A canvas of 2400 by 1920 is just 5:4 and counts as wide: the list takes 900
    // and the thread keeps 1500.
    static constexpr float kListWidthWide = 900.0f;

    engine::Canvas* canvas = nullptr;
    Node* list = nullptr;
    Node* thread = nullptr;
    Node* backButton = nullptr;
    // Header parts that move into the back button's place when it is hidden (wide windows).
    std::vector<Node*> besideBack;
    // The back arrow's left margin of 20 plus its width of 96. Without the arrow the portrait
    // moves from 136 to 20, where the arrow stood, and the name from 282 to 166. A change to the
    // arrow's place or size in BuildMainScreen has to be made here too.
    float backWidth = 116.0f;
    // Also kept up to date while the window is wide, where it has no visible effect, so that a
    // window made narrow again shows the thread if a conversation was chosen.
    bool threadShownOnNarrow = false;

    // A missing canvas or one without height counts as narrow. Multiplying by the height rather
    // than dividing by it needs no special case for zero, and exactly 5:4 is already wide.
    bool IsWide() const {
        if (!canvas) return false;
        const Vec2 size = canvas->Size();
        return size.y > 0 && size.x >= kWideFromAspect * size.y;
    }
    void ShowThread() {
        threadShownOnNarrow = true;
        Apply();
    }
    void ShowList() {
        threadShownOnNarrow = false;
        Apply();
    }
    // In a wide window the thread is on screen whatever was chosen last, since Apply switches both
    // parts on.
    bool ThreadVisible() const { return IsWide() || threadShownOnNarrow; }

    // Can be called as often as needed: rects and active states are set outright. The header's
    // shift is the exception, being relative, which is why it depends on lastWide.
    void Apply() {
        const bool wide = IsWide();
        if (list && thread) {
            if (wide) {
                auto& l = list->Rect();
                l.anchorMin = {0, 0};
                l.anchorMax = {0, 1};
                l.pivot = {0, 0.5f};
                l.anchoredPosition = {0, 0};
                l.sizeDelta = {kListWidthWide, 0};
                auto& t = thread->Rect();
                t.anchorMin = {0, 0};
                t.anchorMax = {1, 1};
                t.pivot = {0.5f, 0.5f};
                // The thread spans the whole screen less the list's width, and moving its centre
                // by half of that puts the gap on the left. On a canvas 1920 wide it is 1020 wide
                // around 1410, so it runs from 900 to 1920.
                t.anchoredPosition = {kListWidthWide / 2, 0};
                t.sizeDelta = {-kListWidthWide, 0};
                list->SetActive(true);
                thread->SetActive(true);
            } else {
                // Both rects are set back to the full screen, undoing the wide layout's; without
                // this the list would stay a 900 wide column after the window is made narrow. One
                // of the two is then shown.
                Stretch(list);
                Stretch(thread);
                list->SetActive(!threadShownOnNarrow);
                thread->SetActive(threadShownOnNarrow);
            }
        }
        if (backButton) backButton->SetActive(!wide);
        // The header is built for the narrow layout; shift it whenever the layout changes kind.
        const bool wasWide = lastWide == 1;
        // Shifts on a change of kind alone. The first Apply finds lastWide at -1, which counts as
        // narrow like the layout the header is built in: a narrow window moves nothing, a wide one
        // moves the parts left once. Without the test, each conversation chosen in a wide window
        // would push them another 116 to the left.
        if (wide != wasWide)
            for (Node* n : besideBack) n->Rect().anchoredPosition.x += wide ? -backWidth : backWidth;
        // Stored last, because the comparison above needs the previous value.
        lastWide = wide ? 1 : 0;
    }

protected:
    void Update() override {
        const int wide = IsWide() ? 1 : 0;
        // The canvas's shape is compared in each frame, so a resized or turned window changes its
        // layout here without anyone having to report it.
        if (wide != lastWide) Apply();
        // The key leads back to the list just where the list is hidden, on a narrow canvas with
        // the thread open. The menus are asked last, and so just when the key was really pressed.
        if (!wide && threadShownOnNarrow && engine::Input::Instance().BackKeyPressed() && !MenuTookBackKey()) ShowList();
    }

private:
    // A menu over the screen closes first: the press is the navigation manager's.
    static bool MenuTookBackKey() {
        game::GameManager* hub = game::GameManager::instance;
        game::NavigationManager* nav = hub ? hub->navigationManager : nullptr;
        // Two tests, because either component may run first in a frame. If the navigation manager
        // has already closed its menu with this press, no menu is open any more and the first test
        // alone keeps the press from leaving the thread as well. If it has still to run, the open
        // menu gives it away.
        if (nav && (nav->HandledBackThisFrame() || nav->HasOpenMenu())) return true;
        // A hold or the open responses take it next (the navigation manager closes them).
        return hub && hub->conversationDisplayManager && hub->conversationDisplayManager->ResponsesTakeBackKey(false);
    }

    // -1 before the first Apply, then 0 for narrow and 1 for wide.
    int lastWide = -1;
};

// ---- bubble templates ----

namespace {

// Shared by the portrait's slot, the indents of the sender's name and the typing zone, and the
// bubble's width limit. These line up just as long as they are all worked out from it.
constexpr float kPortrait = 88;
constexpr float kBubbleFont = 40;
constexpr float kTimeFont = 26;
constexpr float kBubbleInsetH = 34;
constexpr float kBubbleInsetV = 22;

// A row of the thread: the extra space above a new run, then the row itself.
Node* ThreadLine(Node* parent, const char* name, Node*& space) {
    Node* line = Child(parent, name);
    AddColumn(line, 0, {0, 0, 0, 0});
    // Stands before the row in the column, so its 22 units open above the bubble. The node goes
    // back through the reference, for the caller to hand to its message component.
    space = Child(line, "AdditionalSpace");
    AddLayout(space, -1, 22);
    line->AddComponent<game::ScrollElementToOptim>();
    return line;
}

// The bubble body: a 9-sliced sprite around the text and the time.
Node* BubbleBody(Node* row, const std::string& sprite, Color textColor, Color timeColor, engine::TextLabel*& text,
                 engine::TextLabel*& time, bool withTime, engine::TextAlignment timeAlign) {
    Node* bubble = Child(row, "Bubble");
    AddImage(bubble, sprite, Color::White(), true)->raycastTarget = false;
    // Not expanding: the bubble is as wide as its text, up to the room the row leaves it.
    AddColumn(bubble, 4, {kBubbleInsetH, kBubbleInsetH, kBubbleInsetV, kBubbleInsetV})->childForceExpandWidth = false;
    bubble->Rect().pivot = {0.5f, 0.5f};
    Node* t = Child(bubble, "Text");
    text = AddText(t, "", kBubbleFont, textColor);
    text->style.lineSpacing = 1.1f;
    // Without a time line `time` is left untouched, so the caller has to start it at null, as both
    // callers do.
    if (withTime) {
        Node* tm = Child(bubble, "Time");
        time = AddText(tm, "", kTimeFont, timeColor, false, timeAlign);
    }
    return bubble;
}

// The day's name centred on a pale pill, above the first message of a day (hidden until shown).
Node* DaySeparator(Node* line, engine::TextLabel*& label) {
    Node* separator = Child(line, "DaySeparator");
    // ThreadLine has already put the extra space into the line, so the separator has to be moved
    // to the front to stand above it.
    separator->SetSiblingIndex(0);
    AddRow(separator, 0, {0, 0, 26, 14}, engine::TextAnchor::MiddleCenter);
    Node* pill = Child(separator, "Pill");
    AddImage(pill, "bubbles/panel", ColorFromHex(0xE4E7EE), true)->raycastTarget = false;
    AddRow(pill, 0, {28, 28, 10, 10}, engine::TextAnchor::MiddleCenter);
    Node* text = Child(pill, "Text");
    label = FollowTextSize(AddText(text, "", 28, kMuted, true, engine::TextAlignment::Center));
    // On one line the pill is as wide as the day's name plus 28 at either end.
    label->style.wrap = false;
    separator->SetActive(false);
    return separator;
}

// A group member's name above the first bubble of their run, in line with the bubble's text.
Node* SenderName(Node* line, game::LocalizedText*& name) {
    Node* sender = Child(line, "Sender");
    // 28 of row padding, 88 of portrait and 16 of spacing lead to the bubble's left edge at 132;
    // another 14 set the name at 146, inside that edge. The first three repeat the values of the
    // row in MessageBubble and have to change with them.
    AddRow(sender, 0, {28 + kPortrait + 16 + 14, 28, 4, 2}, engine::TextAnchor::LowerLeft);
    Node* text = Child(sender, "Name");
    auto* label = FollowTextSize(AddText(text, "", 30, kAccent, true));
    label->style.wrap = false;
    name = AddLocalized(text, label);
    sender->SetActive(false);
    return sender;
}

// The widest a bubble gets (reference pixels): about fifty characters a line.
constexpr float kBubbleMaxWidth = 1000;

// Widens the far side's room of a message row so that its bubble never passes kBubbleMaxWidth (the
// row's padding, portrait and spacing besides).
class ReadableBubbleWidth : public engine::Behaviour {
public:
    // The layout element on the far side of the row, set by MessageBubble right after the
    // component is added; Update does nothing without it.
    engine::LayoutElement* room = nullptr;

protected:
    void Update() override {
        if (!room) return;
        constexpr float kRowBesidesBubble = 28 + 28 + kPortrait + 2 * 16;
        // The row's other parts add up to 28 + 28 + 88 + 32 = 176. A row 1500 wide gets 1500 - 176
        // - 1000 = 324 of room, which leaves the bubble its 1000. For a row of 1080 the result is
        // -96, so the minimum of 200 holds and the bubble gets at most 704.
        const float want = std::max(200.0f, GetNode()->Rect().sizeDelta.x - kRowBesidesBubble - kBubbleMaxWidth);
        // The half unit of tolerance keeps rounding from rewriting the layout values in every
        // frame.
        if (std::fabs(room->minWidth - want) > 0.5f) {
            // Minimum and preferred width are set alike, so a long message cannot press the room
            // below the wanted width.
            room->minWidth = want;
            room->preferredWidth = want;
        }
    }
};

// Builds one row for either side of the talk: day separator, extra space, sender's name for
// characters, then portrait, bubble and free room. Text, time and pictures are left empty;
// TextingLineTemplate gets references to all the parts, so one node can serve many messages.
Node* MessageBubble(Node* storage, bool player) {
    Node* space = nullptr;
    Node* line = ThreadLine(storage, player ? "PlayerMessage" : "ConversantMessage", space);
    // The line is switched off before its components are added, and they are all wired below
    // before anyone can show it.
    line->SetActive(false);
    engine::TextLabel* dayLabel = nullptr;
    Node* daySeparator = DaySeparator(line, dayLabel);
    game::LocalizedText* senderName = nullptr;
    // The player's own messages carry no name: `sender` and `senderName` stay null and are handed
    // on like that.
    Node* sender = player ? nullptr : SenderName(line, senderName);
    Node* row = Child(line, "Row");
    // Characters on the left with their portrait, the player on the right.
    AddRow(row, 16, {28, 28, 0, 0}, player ? engine::TextAnchor::LowerRight : engine::TextAnchor::LowerLeft);
    Node* portraitNode = nullptr;
    auto addPortrait = [&] {
        // The slot keeps its place when the portrait is hidden (a run shows it on its last bubble).
        Node* slot = Child(row, "PortraitSlot");
        auto* slotLayout = AddLayout(slot, kPortrait, kPortrait);
        slotLayout->minWidth = kPortrait;  // long messages wrap; the portrait never shrinks
        slotLayout->minHeight = kPortrait;
        portraitNode = Stretch(Child(slot, "Portrait"));
    };
    auto addRoom = [&] {
        // Keeps room free on the far side (long messages wrap) and takes the space a short one leaves;
        // in a wide thread it grows so that a bubble stays at a readable width.
        Node* room = Child(row, "Room");
        // The flexible width of 1 takes what a short message leaves, which pushes its bubble
        // against its own side; the minimum of 200 makes a long one wrap before the far edge.
        auto* le = AddLayout(room, 200, 1, 1, -1);
        le->minWidth = 200;
        row->AddComponent<ReadableBubbleWidth>()->room = le;
    };
    engine::TextLabel* text = nullptr;
    engine::TextLabel* time = nullptr;
    Node* bubble = nullptr;
    // The row places its children from left to right in the order they are made, so the two sides
    // differ in the order of the calls: room, bubble, portrait for the player, and portrait,
    // bubble, room for a character.
    if (player) {
        addRoom();
        bubble = BubbleBody(row, "bubbles/bubble_right", Color::White(), engine::WithAlpha(Color::White(), 0.75f), text,
                            time, true, engine::TextAlignment::Right);
        addPortrait();
    } else {
        addPortrait();
        bubble = BubbleBody(row, "bubbles/bubble_left", kInk, kMuted, text, time, true, engine::TextAlignment::Right);
        addRoom();
    }
    FollowTextSize(text);
    FollowTextSize(time);
    // Has to come after the branches above, since addPortrait is what sets portraitNode. The
    // sprite is empty because the template belongs to no particular character.
    auto* portrait = AddImage(portraitNode, "");
    portrait->preserveAspect = true;
    auto* texting = line->AddComponent<game::TextingLineTemplate>();
    texting->subtitleLine = AddLocalized(text->GetNode(), text);
    texting->subtitleTime = time;
    texting->portraitImage = portrait;
    texting->daySeparator = daySeparator;
    texting->daySeparatorLabel = dayLabel;
    texting->senderNameElement = sender;
    texting->senderName = senderName;
    texting->additionalSpaceElement = space;
    texting->bubble = bubble;
    // OutBack runs a little past its end value before it settles, which gives the bubble a small
    // bounce as it appears.
    texting->BubbleAppearance = [](float t) { return engine::Evaluate(engine::Ease::OutBack, t); };
    // The portrait opens the full-size picture.
    auto* portraitButton = portraitNode->AddComponent<engine::Button>();
    portraitButton->targetGraphic = portrait;
    // The listener keeps a handle and tests it, so a click that comes after the component is gone
    // does nothing.
    engine::Handle<game::TextingLineTemplate> textingHandle(texting);
    portraitButton->onClick.AddListener([textingHandle] {
        if (auto* t = textingHandle.Get()) t->OpenProfilePictureFS();
    });
    return line;
}

// Thoughts and narration share this builder and differ in sprite, text colour, slant and size.
// Compared with MessageBubble there is no portrait, name, time or day separator, and the row is
// centred with 90 free at each side.
Node* ThoughtBubble(Node* storage, bool narration) {
    Node* space = nullptr;
    Node* line = ThreadLine(storage, narration ? "NarrationMessage" : "ThoughtMessage", space);
    line->SetActive(false);
    Node* row = Child(line, "Row");
    AddRow(row, 0, {90, 90, 4, 4}, engine::TextAnchor::MiddleCenter);
    engine::TextLabel* text = nullptr;
    engine::TextLabel* unused = nullptr;
    Node* bubble = BubbleBody(row, narration ? "bubbles/bubble_narration" : "bubbles/bubble_thought",
                              narration ? ColorFromHex(0x7C4A03) : ColorFromHex(0x5B4B8A), kMuted, text, unused, false,
                              engine::TextAlignment::Center);
    text->style.alignment = engine::TextAlignment::Center;
    text->style.italic = !narration;
    // Replaces the size that BubbleBody gave the text, and does so before the label is handed to
    // FollowTextSize.
    text->style.fontSize = narration ? 36 : 38;
    FollowTextSize(text);
    auto* thought = line->AddComponent<game::ThoughtThreadTemplate>();
    thought->subtitleLine = AddLocalized(text->GetNode(), text);
    thought->additionalSpaceElement = space;
    thought->bubble = bubble;
    thought->BubbleAppearance = [](float t) { return engine::Evaluate(engine::Ease::OutBack, t); };
    return line;
}

// ---- response templates ----

enum class ResponseKind { Normal, Locked, Premium };

// Builds one answer button. A press runs from the trigger to HoldingButton, which fills the bar;
// when the bar is full, its event makes ResponseButtonTemplate play the answer. There is a
// Selectable but no Button here, so a plain click has no listener of its own.
Node* ResponseButtonNode(Node* storage, ResponseKind kind) {
    Node* n = Child(storage, kind == ResponseKind::Normal   ? "Response"
                             : kind == ResponseKind::Locked ? "ResponseLocked"
                                                            : "ResponsePremium");
    n->SetActive(false);
    const std::string sprite = kind == ResponseKind::Normal   ? "bubbles/response_normal"
                               : kind == ResponseKind::Locked ? "bubbles/response_locked"
                                                              : "bubbles/response_premium";
    engine::Image* glow = nullptr;
    if (kind == ResponseKind::Premium) {
        // The negative margins let the glow stand out 18 on each side, and as the first child it
        // lies behind the button's face.
        Node* g = Stretch(Child(n, "Glow"), -18, -18, -18, -18);
        glow = AddImage(g, "icons/glow", Color::White(), false);
        glow->raycastTarget = false;
        g->AddComponent<engine::LayoutElement>()->ignoreLayout = true;
    }
    auto* bg = AddImage(n, "", Color::Clear());  // catches the pointer over the whole button
    Node* face = Stretch(Child(n, "Face"));
    // The row layout sits on this same node, so the face, like the glow, has to be left out of it;
    // otherwise it would be lined up beside the label instead of lying behind it.
    face->AddComponent<engine::LayoutElement>()->ignoreLayout = true;
    AddImage(face, sprite, Color::White(), true)->raycastTarget = false;
    // The hold bar: fills from the left while the button is held.
    Node* fill = Child(face, "Fill");
    fill->Rect().anchorMin = {0, 0};
    fill->Rect().anchorMax = {1, 1};
    fill->Rect().pivot = {0, 0.5f};
    fill->Rect().sizeDelta = {-8, -8};
    fill->Rect().anchoredPosition = {4, 0};
    // With the pivot on the left edge, raising the horizontal scale from 0 to 1 makes the bar grow
    // to the right. At full scale it is 8 smaller than the face both ways and so leaves a margin
    // of 4 all round.
    fill->Rect().scale = {0, 1};
    AddImage(fill, "bubbles/hold_fill", engine::WithAlpha(kAccent, 0.22f), true)->raycastTarget = false;

    AddRow(n, 16, {40, 40, 26, 26}, engine::TextAnchor::MiddleLeft);
    if (kind == ResponseKind::Locked) {
        Node* lock = Child(n, "Lock");
        AddImage(lock, "icons/lock", kMuted)->raycastTarget = false;
        AddLayout(lock, 44, 44);
    }
    Node* labelNode = Child(n, "Label");
    auto* labelText = FollowTextSize(AddText(labelNode, "", 38, kind == ResponseKind::Locked ? kMuted : kInk));
    labelText->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    // The label takes all the width that the lock and the price leave, which pushes the price to
    // the right end and makes long answers wrap.
    AddLayout(labelNode, -1, -1, 1, -1);
    game::LocalizedText* price = nullptr;
    if (kind != ResponseKind::Normal) {
        Node* priceNode = Child(n, "Price");
        auto* priceText = FollowTextSize(AddText(priceNode, "", 34, kGold, true, engine::TextAlignment::Right));
        priceText->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
        price = AddLocalized(priceNode, priceText);
    }
    // The press goes to the first handler on the node: the hold's trigger, before the selectable.
    auto* trigger = n->AddComponent<engine::PointerTrigger>();
    auto* selectable = n->AddComponent<engine::Selectable>();
    selectable->targetGraphic = bg;
    auto* hold = n->AddComponent<game::HoldingButton>();
    hold->fillingBackground = fill;
    hold->endAnimation = engine::WithAlpha(kAccent, 0.45f);
    auto* response = n->AddComponent<game::ResponseButtonTemplate>();
    response->label = AddLocalized(labelNode, labelText);
    // Null for a normal response, and the glow is null for all but the premium one, so the
    // template has to allow for both.
    response->priceLabel = price;
    response->glowImage = glow;
    engine::Handle<game::HoldingButton> holdHandle(hold);
    engine::Handle<game::ResponseButtonTemplate> responseHandle(response);
    trigger->onPointerDown.AddListener([holdHandle] {
        if (auto* h = holdHandle.Get()) h->BeginFillingByPointer();
    });
    // Letting go just reports the end of the press. The answer is played from onCompleteFilling
    // below, so what counts as a full press is for HoldingButton to decide.
    trigger->onPointerUp.AddListener([holdHandle] {
        if (auto* h = holdHandle.Get()) h->StopFilling();
    });
    hold->onCompleteFilling.AddListener([responseHandle] {
        if (auto* r = responseHandle.Get()) r->DirectlyPlayResponseSelected();
    });
    return n;
}

// ---- conversant list ----

Node* ConversantButton(Node* list, game::NpcInfo* npc, game::ConversationDisplayManager* display) {
    // A character may bring a button node along; it is moved into the list and dressed here, so
    // its place among the others survives through the order of the calls. Otherwise a new node is
    // named after the character's node.
    Node* n = npc->button;
    if (n)
        n->SetParent(list);
    else
        n = Child(list, ("Button_" + npc->GetNode()->Name()).c_str());
    AddLayout(n, -1, 176);
    auto* bg = AddImage(n, "ui/white", kListBg);
    Node* divider = Child(n, "Divider");
    divider->Rect().anchorMin = {0, 0};
    divider->Rect().anchorMax = {1, 0};
    divider->Rect().pivot = {0.5f, 0};
    // 200 narrower than the row and moved 100 to the right, the line starts beyond the portrait
    // and reaches the right edge: in a row 900 wide it runs from 200 to 900.
    divider->Rect().sizeDelta = {-200, 2};
    divider->Rect().anchoredPosition = {100, 0};
    AddImage(divider, "ui/white", kDivider)->raycastTarget = false;

    Node* portraitNode = Anchored(Child(n, "Portrait"), {0, 0.5f}, {128, 128}, {36, 0});
    auto* portrait = AddImage(portraitNode, npc->profilePictures.Current());
    portrait->raycastTarget = false;

    Node* name = Child(n, "Name");
    name->Rect().anchorMin = {0, 0.5f};
    name->Rect().anchorMax = {1, 0.5f};
    // The name stands on its lower edge, 6 above the row's middle, and the preview hangs from its
    // upper edge, 6 below it. Each can change its height without running into the other.
    name->Rect().pivot = {0, 0};
    // Name and time on the first line; the preview (or the typing dots) on the second, ending
    // before the badge.
    name->Rect().sizeDelta = {-(190 + 240), 60};
    name->Rect().anchoredPosition = {190, 6};
    auto* nameText = AddText(name, "", 44, kInk, true);
    // Without wrapping and with an ellipsis, a long name is cut to one line instead of growing
    // down into the preview.
    nameText->style.wrap = false;
    nameText->style.ellipsis = true;

    Node* time = Anchored(Child(n, "Time"), {1, 0.5f}, {210, 50}, {-40, 10});
    time->Rect().pivot = {1, 0};
    auto* timeText = AddText(time, "", 28, kMuted, false, engine::TextAlignment::Right);
    timeText->style.wrap = false;
    timeText->verticalAlignment = engine::TextLabel::VerticalAlignment::Bottom;

    Node* subtitle = Child(n, "Subtitle");
    subtitle->Rect().anchorMin = {0, 0.5f};
    subtitle->Rect().anchorMax = {1, 0.5f};
    subtitle->Rect().pivot = {0, 1};
    // 190 for the portrait's side, then 40 of margin, 64 of badge and 24 of gap. In a row 900 wide
    // the preview runs from 190 to 772, and the badge from 796 to 860.
    subtitle->Rect().sizeDelta = {-(190 + 40 + 64 + 24), 56};
    subtitle->Rect().anchoredPosition = {190, -6};
    auto* subtitleText = AddText(subtitle, "", 34, kMuted);
    subtitleText->style.wrap = false;
    subtitleText->style.ellipsis = true;

    Node* typingHolder = Anchored(Child(n, "TypingHolder"), {0, 0.5f}, {110, 44}, {190, -32});
    Node* typing = TypingDots(typingHolder, 14, kAccent, "bubbles/pill", ColorFromHex(0xEEF1FF));
    Stretch(typing);
    // The dots lie where the preview is, so they start hidden; the row's component gets them
    // through writingNot.
    typing->SetActive(false);

    auto* badge = Badge(n, {1, 0.5f}, 64, {-40, -34});

    auto* button = n->AddComponent<game::ConversationButtonTemplate>();
    button->buttonText = AddLocalized(name, nameText);
    button->buttonSubtitleCareTaker = AddLocalized(subtitle, subtitleText);
    button->notificationNewMessageZone = badge;
    button->profilePicture = portrait;
    button->background = bg;
    button->backgroundColor = kListBg;
    button->openBackgroundColor = ColorFromHex(0xE8EDFF);
    button->writingNot = typing->GetComponent<game::WritingNotification>();
    button->conversant = npc;
    button->lastMessageTime = timeText;

    auto* click = AddButton(n, bg);
    // A new message may move the rows under a tap: the row the finger went down on opens.
    click->tapsWhatWasPressed = true;
    n->AddComponent<game::RowGlide>();
    engine::Handle<game::ConversationDisplayManager> screen(display);
    // The display is reached through a handle, but the character through a plain pointer, so the
    // character has to live as long as its row.
    click->onClick.AddListener([screen, npc] {
        if (auto* s = screen.Get()) s->ButtonConversantClicked(npc);
    });
    // Written back for characters that came without a button: BuildMainScreen reads the sibling
    // index through this pointer right after the call.
    npc->button = n;
    return n;
}

}  // namespace

// ---- assembly ----

MainScreen BuildMainScreen(GameScene& scene) {
    MainScreen out;
    game::ConversationManagerArticy* manager = scene.conversations;
    Node* canvasNode = Child(scene.root, "MainCanvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    // The hub's callback keeps a plain pointer to the canvas, so the canvas has to live for as
    // long as the hub may call it.
    if (scene.hub) scene.hub->canvasScalers.push_back([canvas](float match) { canvas->matchWidthOrHeight = match; });
    Node* root = Stretch(Child(canvasNode, "MainScreen"));
    out.root = root;
    AddImage(root, "ui/white", kScreenBg)->raycastTarget = false;

    Node* storage = Child(root, "Pool");
    // Switched off before the pool is made, because it is both where instances are built and where
    // returned ones are kept.
    storage->SetActive(false);
    out.pool = std::make_shared<TemplatePool>(storage);
    TemplatePool& pool = *out.pool;
    pool.Register(kMessageConversantTemplate, [](Node* s) { return MessageBubble(s, false); });
    pool.Register(kMessagePlayerTemplate, [](Node* s) { return MessageBubble(s, true); });
    pool.Register(kMessageThoughtTemplate, [](Node* s) { return ThoughtBubble(s, false); });
    pool.Register(kMessageNarrationTemplate, [](Node* s) { return ThoughtBubble(s, true); });
    pool.Register("ResponseButton", [](Node* s) { return ResponseButtonNode(s, ResponseKind::Normal); });
    pool.Register("ResponseButtonLocked", [](Node* s) { return ResponseButtonNode(s, ResponseKind::Locked); });
    pool.Register("ResponseButtonPremium", [](Node* s) { return ResponseButtonNode(s, ResponseKind::Premium); });

    // The display has to exist before this call, since its fields are filled without a check. The
    // hub, the hard-currency manager and the conversation manager may be missing; their parts are
    // then left out.
    game::ConversationDisplayManager* display = scene.screen;
    out.display = display;
    // The controller keeps the pool alive for as long as it lives.
    std::shared_ptr<TemplatePool> sharedPool = out.pool;
    display->pool.spawn = [sharedPool](const std::string& name) { return sharedPool->Spawn(name); };
    display->pool.despawn = [sharedPool](Node* n) { sharedPool->Despawn(n); };
    // These three names have to match the ones registered above, or Spawn finds no template and
    // returns null.
    display->responsePrefab = "ResponseButton";
    display->responsePrefabLocked = "ResponseButtonLocked";
    display->responsePrefabPremium = "ResponseButtonPremium";

    // ---- the conversant list ----
    Node* list = Stretch(Child(root, "ListScreen"));
    AddImage(list, "ui/white", kListBg)->raycastTarget = false;
    Node* listHeader = TopStrip(Child(list, "Header"), 200);
    AddImage(listHeader, "ui/white", kListBg)->raycastTarget = false;
    // (the menu button sits left of the title)
    Node* title = Stretch(Child(listHeader, "Title"), 150, 30, 300, 60);
    game::UseUiText(AddLocalized(title, AddText(title, "", 64, kInk)), game::ui::kMessagesTitle);
    Node* coins = Anchored(Child(listHeader, "Coins"), {1, 0.5f}, {240, 70}, {-150, -12});
    auto* coinsText = AddText(coins, "<sprite name=gold_kisses> 0", 40, kGold, true, engine::TextAlignment::Right);
    coinsText->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    Node* mute = Anchored(Child(listHeader, "Mute"), {1, 0.5f}, {88, 88}, {-40, -12});
    auto* muteButton = IconButton(mute, "icons/sound_on", kAccent, 88);
    Node* headerLine = Child(listHeader, "Divider");
    headerLine->Rect().anchorMin = {0, 0};
    headerLine->Rect().anchorMax = {1, 0};
    headerLine->Rect().pivot = {0.5f, 0};
    headerLine->Rect().sizeDelta = {0, 2};
    AddImage(headerLine, "ui/white", kDivider)->raycastTarget = false;

    Node* listView = Stretch(Child(list, "ConversantScroll"), 0, 0, 0, 200);
    listView->AddComponent<engine::RectMask>();
    // The picture is invisible, but gives the scroll view a surface to be dragged by where no row
    // lies. The thread's scroll view has one for the same reason.
    AddImage(listView, "ui/white", Color::Clear());
    // Starts without height; FitHeight below makes it as high as its rows, and that height is what
    // the scroll view moves through.
    Node* listContent = TopStrip(Child(listView, "Content"), 0);
    AddColumn(listContent, 0, {0, 0, 0, 40});
    FitHeight(listContent);
    auto* listScroll = listView->AddComponent<engine::ScrollRect>();
    listScroll->content = listContent;
    listScroll->viewport = listView;

    // ---- the thread ----
    Node* thread = Stretch(Child(root, "ThreadScreen"));
    // Made before the body, so the picture lies behind the messages. It has no sprite yet; the
    // header's component gets the image as threadBg.
    Node* threadBgNode = Stretch(Child(thread, "ThreadBackground"));
    auto* threadBg = AddImage(threadBgNode, "", Color::White());
    threadBg->raycastTarget = false;
    Node* body = Stretch(Child(thread, "Body"));
    AddColumn(body, 0, {0, 0, 0, 0});

    // header
    Node* header = Child(body, "Header");
    AddLayout(header, -1, 200);
    AddImage(header, "ui/white", engine::WithAlpha(kListBg, 0.96f));
    Node* back = Anchored(Child(header, "Back"), {0, 0.5f}, {96, 96}, {20, -10});
    IconButton(back, "icons/back", kAccent, 96);
    // What waits in the other threads sits on the way back to the list (a wide window shows the
    // list itself, with each thread's badge, and no back arrow).
    Node* totalZone = Anchored(Child(back, "OtherThreads"), {1, 1}, {56, 56}, {14, 14});
    Node* headerPortraitNode = Anchored(Child(header, "Portrait"), {0, 0.5f}, {120, 120}, {136, -10});
    auto* headerPortrait = AddImage(headerPortraitNode, "");
    Node* headerName = Child(header, "Name");
    headerName->Rect().anchorMin = {0, 0.5f};
    headerName->Rect().anchorMax = {1, 0.5f};
    headerName->Rect().pivot = {0, 0};
    headerName->Rect().sizeDelta = {-420, 60};
    headerName->Rect().anchoredPosition = {282, -8};
    auto* headerNameText = AddText(headerName, "", 46, kInk, true);
    headerNameText->style.wrap = false;
    Node* headerSub = Child(header, "Subtitle");
    headerSub->Rect().anchorMin = {0, 0.5f};
    headerSub->Rect().anchorMax = {1, 0.5f};
    headerSub->Rect().pivot = {0, 1};
    headerSub->Rect().sizeDelta = {-420, 46};
    headerSub->Rect().anchoredPosition = {282, -12};
    auto* headerSubText = AddText(headerSub, "", 32, kMuted);
    headerSubText->style.wrap = false;
    auto* totalBadge = Badge(totalZone, {0.5f, 0.5f}, 56, {0, 0});
    Node* headerLine2 = Child(header, "Divider");
    headerLine2->Rect().anchorMin = {0, 0};
    headerLine2->Rect().anchorMax = {1, 0};
    headerLine2->Rect().pivot = {0.5f, 0};
    headerLine2->Rect().sizeDelta = {0, 2};
    AddImage(headerLine2, "ui/white", kDivider)->raycastTarget = false;

    auto* activeConversant = header->AddComponent<game::ActiveConversantTemplate>();
    activeConversant->conversantPicture = headerPortrait;
    activeConversant->conversantName = AddLocalized(headerName, headerNameText);
    activeConversant->conversantUserName = AddLocalized(headerSub, headerSubText);
    activeConversant->threadBg = threadBg;
    // The header's portrait opens the full-size picture of the thread's character.
    auto* headerPortraitButton = headerPortraitNode->AddComponent<engine::Button>();
    headerPortraitButton->targetGraphic = headerPortrait;
    headerPortraitButton->onClick.AddListener([display] {
        game::GameManager* hub = game::GameManager::instance;
        game::NpcInfo* shown = display ? display->currentConversationDisplayed : nullptr;
        // Any link may be missing: no hub yet, no picture viewer, or no conversation on display.
        // The click then does nothing.
        if (hub && hub->mediaContentManager && hub->mediaContentManager->fullscreenImages && shown)
            hub->mediaContentManager->fullscreenImages->InitFullscreen(shown->profilePictures.CurrentFullSize());
    });

    // the scrolling thread
    Node* threadView = Child(body, "ThreadScroll");
    // The flexible height of 1 gives the thread all that the header and the response bar leave in
    // the column, so it shrinks when the bar grows.
    AddLayout(threadView, -1, 200, -1, 1);
    threadView->AddComponent<engine::RectMask>();
    AddImage(threadView, "ui/white", Color::Clear());
    Node* content = TopStrip(Child(threadView, "Content"), 0);
    content->AddComponent<engine::OpacityGroup>();
    AddColumn(content, 6, {0, 0, 24, 24});
    FitHeight(content);
    auto* threadScroll = threadView->AddComponent<engine::ScrollRect>();
    threadScroll->content = content;
    threadScroll->viewport = threadView;

    // This element and AfterOptimiz below are empty and start with no height, minimum included, so
    // they add none of their own. The display gets the layout elements of both in the wiring
    // section.
    Node* before = Child(content, "BeforeOptimiz");
    auto* beforeLayout = AddLayout(before, -1, 0);
    beforeLayout->minHeight = 0;
    Node* after = Child(content, "AfterOptimiz");
    auto* afterLayout = AddLayout(after, -1, 0);
    afterLayout->minHeight = 0;
    // The typing zone: a character's bubble with dots, last in the thread.
    Node* writingZone = Child(content, "WritingZone");
    // 28 + 88 + 16 = 132 is where a character's bubble begins in its row, so the dots stand in
    // line with the messages although no portrait is shown.
    AddRow(writingZone, 16, {28 + kPortrait + 16, 28, 10, 6}, engine::TextAnchor::LowerLeft);
    Node* typing = TypingDots(writingZone, 22, kMuted, "bubbles/bubble_left", Color::White());
    (void)typing;
    writingZone->SetActive(false);

    // floating buttons just above the response bar
    Node* goDown = Anchored(Child(threadView, "GoToBottom"), {1, 0}, {110, 110}, {-36, 30});
    goDown->AddComponent<engine::OpacityGroup>()->alpha = 0;
    goDown->Rect().scale = {0.6f, 0.6f};
    IconButton(goDown, "icons/down", kAccent, 110);
    // The button starts at alpha 0 and scale 0.6, set above; the tweener holds the other end, full
    // alpha and full size, reached in 0.2 seconds. The two ends belong together when one is
    // changed.
    auto* goDownPanel = goDown->AddComponent<game::PanelTweener>();
    goDownPanel->changeFade = true;
    goDownPanel->endFade = 1;
    goDownPanel->changeScale = true;
    goDownPanel->endLocalScale = {1, 1, 1};
    goDownPanel->tweenTime = 0.2f;

    // ---- the response bar ----
    Node* bar = Child(body, "ResponseBar");
    auto* barLayout = AddLayout(bar, -1, 150);
    // The bar's own backing stays while its elements cross-fade.
    AddImage(bar, "ui/white", engine::WithAlpha(kListBg, 0.96f));
    // Off while its elements are put together, and switched on again once barStates has all three
    // of them.
    bar->SetActive(false);
    auto* barStates = bar->AddComponent<game::ResponseBarStates>();
    // The three states are placed over one another on the bar's lower edge and so grow upwards.
    // Each has an opacity group of its own, which is what lets one fade in while another fades
    // out.
    auto element = [&](const char* name, float height) {
        Node* e = Child(bar, name);
        e->Rect().anchorMin = {0, 0};
        e->Rect().anchorMax = {1, 0};
        e->Rect().pivot = {0.5f, 0};
        e->Rect().sizeDelta = {0, height};
        e->AddComponent<engine::OpacityGroup>();
        return e;
    };
    // no response: the message field, greyed while there is nothing to answer
    Node* noResp = element("NoResponse", 150);
    AddImage(noResp, "ui/white", engine::WithAlpha(kListBg, 0.96f));
    Node* field = Stretch(Child(noResp, "Field"), 40, 28, 40, 28);
    AddImage(field, "bubbles/pill", ColorFromHex(0xEEF0F4), true)->raycastTarget = false;
    Node* fieldText = Stretch(Child(field, "Text"), 44, 0, 44, 0);
    auto* noRespLabel = AddText(fieldText, "", 38, ColorFromHex(0x9CA3AF));
    noRespLabel->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    game::UseUiText(AddLocalized(fieldText, noRespLabel), game::ui::kMessagePlaceholder);
    // The move-forward button sits in the field while a wait can be cut, under the thumb.
    Node* forward = Anchored(Child(field, "MoveForward"), {1, 0.5f}, {290, 80}, {-8, 0});
    auto* forwardBg = AddImage(forward, "bubbles/pill", kAccent, true);
    Node* forwardRow = Stretch(Child(forward, "Row"));
    AddRow(forwardRow, 12, {26, 26, 14, 14}, engine::TextAnchor::MiddleCenter);
    Node* forwardIcon = Child(forwardRow, "Icon");
    AddImage(forwardIcon, "icons/forward")->raycastTarget = false;
    AddLayout(forwardIcon, 44, 44);
    Node* forwardLabel = Child(forwardRow, "Label");
    auto* forwardText = AddText(forwardLabel, "", 32, Color::White(), true);
    forwardText->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    forwardText->style.wrap = false;
    game::UseUiText(AddLocalized(forwardLabel, forwardText), game::ui::kSkipWait);
    auto* forwardButton = AddButton(forward, forwardBg);
    // Hidden at first; the display gets the node as moveForwardButton and shows it when there is a
    // wait to cut.
    forward->SetActive(false);
    // responses available: a wide "Reply" button with the pulsing badge
    Node* avail = element("ResponseAvailable", 150);
    AddImage(avail, "ui/white", engine::WithAlpha(kListBg, 0.96f));
    Node* replyNode = Stretch(Child(avail, "Reply"), 40, 24, 40, 24);
    auto* replyBg = AddImage(replyNode, "bubbles/pill", kAccent, true);
    Node* replyText = Stretch(Child(replyNode, "Text"));
    auto* replyLabel = AddText(replyText, "", 42, Color::White(), false, engine::TextAlignment::Center);
    replyLabel->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    game::UseUiText(AddLocalized(replyText, replyLabel), game::ui::kReply);
    auto* replyButton = AddButton(replyNode, replyBg);
    Node* replyBadge = Anchored(Child(replyNode, "Badge"), {1, 0.5f}, {60, 60}, {-24, 0});
    AddImage(replyBadge, "icons/badge_response")->raycastTarget = false;
    Node* replyBadgeIcon = Stretch(Child(replyBadge, "Icon"), 14, 14, 14, 14);
    AddImage(replyBadgeIcon, "icons/reply")->raycastTarget = false;
    replyBadge->AddComponent<game::ResponseNotifAnimation>();
    // responses open: the buttons, stacked
    Node* open = element("ResponseOpen", 150);
    AddImage(open, "ui/white", engine::WithAlpha(kListBg, 0.96f));
    AddColumn(open, 18, {32, 32, 28, 36});
    // The 150 given above is a starting height: this element becomes as high as the hint and the
    // stacked responses need.
    FitHeight(open);
    Node* hint = Child(open, "Hint");
    // Two texts are given, one for holding and one for tapping, so the hint can match the way the
    // player sends an answer.
    UseGestureText(AddText(hint, "", 30, kMuted, false, engine::TextAlignment::Center), game::ui::kHoldToSend,
                   game::ui::kTapToSend);
    Node* container = Child(open, "Responses");
    AddColumn(container, 18, {0, 0, 0, 0});

    barStates->noRespEle = noResp->AddComponent<game::ResponseBarElement>();
    barStates->respAvailEle = avail->AddComponent<game::ResponseBarElement>();
    barStates->showRespEle = open->AddComponent<game::ResponseBarElement>();
    (void)barLayout;
    bar->SetActive(true);

    // ---- wiring ----
    display->responseContainer = container;
    display->responseBar = barStates;
    display->textContent = content;
    display->scrollRect = threadScroll;
    display->writingZone = writingZone;
    display->conversantScrollRect = listScroll;
    display->zoneTotalNotifications = totalBadge;
    display->activeConversantZone = activeConversant;
    display->goToBottomButton = goDownPanel;
    display->beforeOptimizElement = beforeLayout;
    display->afterOptimizElement = afterLayout;
    display->moveForwardButton = forward;
    display->activeConversantPanel = header;
    // The badge's parent is the holder on the back arrow, so the display can switch the whole
    // corner as well as the badge in it.
    display->totalNotificationsPanel = totalBadge->GetNode()->Parent();

    // The listeners below share this handle and test it, so a press does nothing once the display
    // is gone.
    engine::Handle<game::ConversationDisplayManager> screen(display);
    replyButton->onClick.AddListener([screen] {
        if (auto* s = screen.Get()) s->ButtonResponseMenuClicked();
    });
    goDown->GetComponent<engine::Button>()->onClick.AddListener([screen] {
        if (auto* s = screen.Get()) s->GoToBottomFromSpecificButton();
    });
    forwardButton->onClick.AddListener([screen] {
        if (auto* s = screen.Get()) s->MoveForwardButtonClicked();
    });
    muteButton->onClick.AddListener([muteButton] {
        game::GameManager* hub = game::GameManager::instance;
        if (!hub || !hub->soundManager) return;
        // Toggled first, since the sprite read below has to be the one for the new state. The hub
        // is looked up at the click and not captured, so it need not exist while the screen is
        // built.
        hub->soundManager->ToggleMuteButton();
        if (auto* icon = muteButton->GetNode()->FindChild("Icon"))
            if (auto* img = icon->GetComponent<engine::Image>()) img->SetSprite(hub->soundManager->currentMuteSprite);
    });

    // the coin balance is one of the hard-currency manager's counters
    if (scene.hardCurrency) scene.hardCurrency->textHC.Add(coinsText);
    out.listHeader = listHeader;
    out.coins = coins;

    // the screens
    auto* switcher = root->AddComponent<ScreenSwitcher>();
    switcher->canvas = canvas;
    switcher->list = list;
    switcher->thread = thread;
    switcher->backButton = back;
    // These three are moved left when the arrow is hidden. A part added to the header beside the
    // arrow has to be listed here as well, or it stays behind in a wide window.
    switcher->besideBack = {headerPortraitNode, headerName, headerSub};
    out.switcher = switcher;
    out.backToList = back->GetComponent<engine::Button>();
    engine::Handle<ScreenSwitcher> switcherHandle(switcher);
    back->GetComponent<engine::Button>()->onClick.AddListener([switcherHandle] {
        if (auto* s = switcherHandle.Get()) s->ShowList();
    });
    // The switcher listens to the display's event and not to the rows' clicks, so a conversation
    // chosen in some other way brings up the thread too. In a wide window this just records the
    // choice.
    display->onConversationChosen.AddListener([switcherHandle](game::NpcInfo*) {
        if (auto* s = switcherHandle.Get()) s->ShowThread();
    });

    // handlers without one of our bubble templates get the matching one
    if (manager) {
        // A prefab name that the pool knows is kept; any other would make Spawn return null, so
        // the standard bubble takes its place.
        if (manager->playerInfo && !pool.Has(manager->playerInfo->messagePrefab))
            manager->playerInfo->messagePrefab = kMessagePlayerTemplate;
        if (manager->thoughtInfo && !pool.Has(manager->thoughtInfo->messagePrefab))
            manager->thoughtInfo->messagePrefab = kMessageThoughtTemplate;
        if (manager->zodiridNarrationInfo && !pool.Has(manager->zodiridNarrationInfo->messagePrefab))
            manager->zodiridNarrationInfo->messagePrefab = kMessageNarrationTemplate;
    }

    // The list keeps the buttons' beginning order: move them in by sibling index.
    if (manager) {
        // A copy, so the sorting leaves the manager's own order alone. It has to be finished
        // before the first button is moved, because moving one changes the indexes being compared.
        std::vector<game::NpcInfo*> byPosition = manager->npcsInfoArray;
        std::stable_sort(byPosition.begin(), byPosition.end(), [](game::NpcInfo* a, game::NpcInfo* b) {
            // Characters with buttons at 2, 0 and 1 come out as second, third, first. A missing
            // character or button counts as 0, and the stable sort leaves equal ones in the
            // manager's order.
            return (a && a->button ? a->button->SiblingIndex() : 0) < (b && b->button ? b->button->SiblingIndex() : 0);
        });
        for (game::NpcInfo* npc : byPosition) {
            if (!npc) continue;
            if (npc->messagePrefab.empty() || !pool.Has(npc->messagePrefab))
                npc->messagePrefab = kMessageConversantTemplate;
            ConversantButton(listContent, npc, display);
            // The index is read after the button has joined the list, so it is its place there and
            // not the one it had under its former parent.
            npc->buttonSiblingIndexForBeginning = npc->button->SiblingIndex();
        }
    }
    // Sets the first layout once both parts and the header exist. No thread has been chosen yet,
    // so a narrow window starts with the list.
    switcher->Apply();
    // Built last and directly under the canvas, after the main screen, so the panel lies above
    // everything made here.
    if (scene.hub) scene.hub->saveProblemPanel = BuildSaveProblemPanel(canvasNode);
    return out;
}

}  // namespace app
