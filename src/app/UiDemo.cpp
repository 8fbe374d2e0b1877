// The widget showcase (--ui-demo): one chat screen that uses every UI component and widget, so a
// reviewer can try them: a thread of bubbles with emoji, sizes and inline sprites in a scroll view
// with an auto-hiding scroll bar, a typing indicator, hold-to-answer response buttons with the
// click ripple, a profile panel that slides in with the name entry, back-key navigation and an
// exit popup.
//
// Headless runs play a short tour so screenshots can show each part: the thread at first, the
// profile panel from 2 s, a typed name from 2.6 s, held to confirm from 3 s (the greeting shows
// from about 3.9 s and the panel closes at 4.7 s), the exit popup from 5 s.
#include "app/Runners.h"

#include "engine/Behaviour.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/render/AppRunner.h"
#include "engine/render/Color.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiTweens.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/InputValidation.h"
#include "game/ui/NavigationManager.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/Widgets.h"

#include <functional>
#include <map>
#include <string>

namespace app {

namespace {

using engine::Color;
using engine::ColorFromHex;
using engine::Node;
using engine::TextAlignment;
using engine::Vec2;

const Color kInk = ColorFromHex(0x1F2333);
const Color kMuted = ColorFromHex(0x8A90A6);
const Color kBrand = ColorFromHex(0x4F6DF5);
const Color kHeader = ColorFromHex(0xFFFFFF);

// ---- small builders ------------------------------------------------------------------------------

Node* Anchored(Node* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
    // `size` is added to the span between the anchors. On an axis where both anchors are equal it
    // is the plain size; where they are apart, a negative value leaves a margin.
    Node* n = parent->AddChild(name);
    engine::RectTransform& r = n->Rect();
    r.anchorMin = anchorMin, r.anchorMax = anchorMax, r.pivot = pivot;
    r.anchoredPosition = position, r.sizeDelta = size;
    return n;
}

// Fills the parent except for the four margins. With top 190 and bottom 420 the height is 610 less
// than the parent's and the centre moves up by (420 - 190) / 2 = 115, which leaves exactly 190
// above and 420 below.
Node* Stretch(Node* parent, const char* name, float left = 0, float right = 0, float top = 0, float bottom = 0) {
    Node* n = Anchored(parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {(left - right) / 2, (bottom - top) / 2},
                       {-(left + right), -(top + bottom)});
    return n;
}

engine::Image* AddImage(Node* n, const std::string& sprite, Color color = Color::White(), bool sliced = false,
                        float borderScale = 1) {
    auto* image = n->AddComponent<engine::Image>();
    image->SetSprite(sprite);
    image->color = color;
    if (sliced) {
        image->type = engine::Image::Type::Sliced;
        // `borderScale` is inverted here, so 1.6 becomes a multiplier of 0.625. It must not be
        // zero, and it has no effect unless `sliced` is set.
        image->pixelsPerUnitMultiplier = 1 / borderScale;
    }
    return image;
}

engine::TextLabel* AddText(Node* n, const std::string& text, float size, Color color,
                           TextAlignment align = TextAlignment::Left) {
    auto* label = n->AddComponent<engine::TextLabel>();
    label->SetText(text);
    label->style.fontSize = size;
    label->style.alignment = align;
    label->color = color;
    // Labels let the pointer through, so a press on a button's text reaches the button beneath it.
    label->raycastTarget = false;
    return label;
}

// A hold-to-confirm button: sliced background, a fill bar that grows from the left, a label.
struct HoldButton {
    Node* node;
    game::HoldingButton* hold;
    engine::TextLabel* label;
};

HoldButton MakeHoldButton(Node* parent, const char* name, const std::string& text, const std::string& sprite,
                          float height, Color background = Color::White()) {
    Node* n = parent->AddChild(name);
    // The node is off while its components are added and wired, and goes on again once the hold
    // component has its bar and end colour. Keep new setup between the two SetActive calls.
    n->SetActive(false);
    n->Rect().sizeDelta = {0, height};
    AddImage(n, sprite, background, true, 1.6f);
    n->AddComponent<engine::RectMask>();
    n->AddComponent<engine::Button>()->pressedColor = ColorFromHex(0xE8ECFF);
    n->AddComponent<engine::LayoutElement>()->preferredHeight = height;
    Node* bar = Stretch(n, "Fill", 6, 6, 6, 6);
    // The pivot moves to the left edge so that scaling x from 0 to 1 grows the bar rightwards.
    // With the pivot there, x must be 6 to keep the left margin that Stretch gave around the
    // centre. Scale 0 hides the bar at first.
    bar->Rect().pivot = {0, 0.5f};
    bar->Rect().anchoredPosition = {6, 0};
    bar->Rect().scale = {0, 1};
    AddImage(bar, "bubbles/hold_fill", WithAlpha(kBrand, 0.22f), true, 1.6f)->raycastTarget = false;
    Node* labelNode = Stretch(n, "Label", 40, 40, 0, 0);
    auto* label = AddText(labelNode, text, 42, kInk, TextAlignment::Center);
    label->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    auto* hold = n->AddComponent<game::HoldingButton>();
    hold->fillingBackground = bar;
    hold->endAnimation = WithAlpha(kBrand, 0.55f);
    auto* trigger = n->AddComponent<engine::PointerTrigger>();
    // Pointer down starts the fill and pointer up stops it, so a short tap does not complete. What
    // an answer does is left to the caller, which listens to onCompleteFilling.
    trigger->onPointerDown.AddListener([hold] { hold->BeginFillingByPointer(); });
    trigger->onPointerUp.AddListener([hold] { hold->StopFilling(); });
    n->SetActive(true);
    hold->Reinit();
    return {n, hold, label};
}

// ---- the chat thread -------------------------------------------------------------------------------

class Thread : public engine::Behaviour {
public:
    // BuildDemo fills these in after adding the component. `content` must be set before Add and
    // `scroll` before ScrollToBottom; `typing` may still be null in Add, but Reply needs it.
    Node* content = nullptr;
    engine::ScrollRect* scroll = nullptr;
    Node* typing = nullptr;

    // side: 0 left (them), 1 right (me), 2 centred narration, 3 thought
    void Add(int side, const std::string& text, const std::string& time = "") {
        // Each message is a row with one bubble inside. The row's layout group pushes the bubble
        // left, right or to the centre, and the bubble's own group sizes it around the text and
        // time.
        Node* row = content->AddChild("Message");
        auto* rowGroup = row->AddComponent<engine::HorizontalLayoutGroup>();
        rowGroup->childAlignment = side == 1   ? engine::TextAnchor::UpperRight
                                   : side >= 2 ? engine::TextAnchor::UpperCenter
                                               : engine::TextAnchor::UpperLeft;
        // The 140 goes on the side opposite the speaker: left of my messages, right of theirs.
        // Long bubbles therefore stop short of the far edge; narration and thoughts get no such
        // gap.
        rowGroup->padding = {side == 1 ? 140.0f : 0.0f, side == 0 ? 140.0f : 0.0f, 0, 0};
        row->AddComponent<game::ScrollElementToOptim>();
        Node* bubble = row->AddChild("Bubble");
        const char* sprite = side == 0   ? "bubbles/bubble_left"
                             : side == 1 ? "bubbles/bubble_right"
                             : side == 2 ? "bubbles/bubble_narration"
                                         : "bubbles/bubble_thought";
        AddImage(bubble, sprite, Color::White(), true, 1.7f);
        auto* group = bubble->AddComponent<engine::VerticalLayoutGroup>();
        group->padding = {42, 42, 28, 26};
        group->spacing = 4;
        // The text sets the bubble's width; the time sits at its right edge.
        group->childAlignment = side >= 2 ? engine::TextAnchor::UpperCenter : engine::TextAnchor::UpperRight;
        Node* textNode = bubble->AddChild("Text");
        const Color ink = side == 1 ? Color::White() : kInk;
        auto* label = AddText(textNode, side == 3 ? "<i>" + text + "</i>" : text, 44, ink,
                              side >= 2 ? TextAlignment::Center : TextAlignment::Left);
        // Caps the width the text asks for, so a short message keeps a narrow bubble and a long
        // one wraps at 640, or at 760 for the centred kinds.
        label->maxPreferredWidth = side >= 2 ? 760 : 640;
        // Without a time no node is made, so the bubble gets neither an empty line nor the group's
        // spacing of 4.
        if (!time.empty()) {
            Node* timeNode = bubble->AddChild("Time");
            AddText(timeNode, time, 28, side == 1 ? Color(1, 1, 1, 0.75f) : kMuted, TextAlignment::Right);
        }
        // The new row was appended after the typing row, so that row is moved back to the end. It
        // is null while BuildDemo adds the opening messages.
        if (typing) typing->SetAsLastSibling();
    }

    void ScrollToBottom(float seconds) {
        // An earlier scroll that is still running would keep pulling the position its own way, so
        // it is stopped first. Position 0 is the bottom of the thread; zero or negative seconds
        // jump there without a tween.
        engine::Tween::KillTarget(scroll);
        if (seconds <= 0)
            scroll->SetVerticalNormalizedPosition(0);
        else
            engine::UiTween::VerticalScroll(scroll, 0, seconds).SetEase("OutQuad");
    }
};

// Scrolls the thread to its end once the first layout has sized it, and runs the headless tour.
class DemoDirector : public engine::Behaviour {
public:
    Thread* thread = nullptr;
    // Pairs of seconds since the start and the step to run. They must be in rising time order,
    // because Update looks at the front one alone and a late entry would hold back those behind
    // it.
    std::vector<std::pair<double, std::function<void()>>> tour;

protected:
    void Update() override {
        if (engine::Time::FrameCount() == 2) thread->ScrollToBottom(0);
        const double now = engine::Time::TimeSinceStart();
        // After a long frame several steps may be due; they all run now, in order. Each is moved
        // out and erased before it is called, so the step stays valid even if it changes the list.
        while (!tour.empty() && tour.front().first <= now) {
            auto step = std::move(tour.front().second);
            tour.erase(tour.begin());
            step();
        }
    }
};

// Answers a response after a short typing pause.
class Replies : public engine::Behaviour {
public:
    Thread* thread = nullptr;
    std::vector<std::string> lines = {"Haha, I knew you would say that 😄", "Deal! See you at eight 🍝",
                                      "<b>Perfect.</b> Don't be late this time ⏰"};
    // Counts up without a reset; the modulo in Reply wraps it, so with three lines the replies go
    // 0, 1, 2, 0.
    size_t next = 0;

    void Reply() {
        thread->typing->SetActive(true);
        thread->typing->SetAsLastSibling();
        thread->ScrollToBottom(0.4f);
        // The call fires 1.6 s later, when this component may be gone. The handle is tested first,
        // and nothing is touched if it no longer points to anything.
        engine::Handle<Replies> self = this;
        engine::Tween::DelayedCall(1.6f, [self] {
            if (!self) return;
            self->thread->typing->SetActive(false);
            self->thread->Add(0, self->lines[self->next++ % self->lines.size()], "22:16");
            self->thread->ScrollToBottom(0.4f);
        });
    }
};

// ---- panels --------------------------------------------------------------------------------------------

game::PanelTweener* MakeSheet(Node* parent, const char* name, float height, Node** body) {
    // A dimmed backdrop and a sheet that slides up from below the screen.
    Node* root = Stretch(parent, name);
    // The root is off until both tweeners are configured. InitStartState follows the reactivation,
    // so it sees the final settings.
    root->SetActive(false);
    root->AddComponent<engine::OpacityGroup>()->alpha = 0;
    auto* panel = root->AddComponent<game::PanelTweener>();
    panel->changeFade = true;
    panel->endFade = 1;
    panel->tweenTime = 0.3f;
    AddImage(Stretch(root, "Backdrop"), "", Color(0.06f, 0.07f, 0.12f, 0.45f));
    // 60 more than it shows, so its rounded bottom corners stay below the screen.
    Node* sheet = Anchored(root, "Sheet", {0, 0}, {1, 0}, {0.5f, 1}, {0, 0}, {0, height + 60});
    AddImage(sheet, "bubbles/panel", Color::White(), true, 3.0f);
    auto* slide = sheet->AddComponent<game::PanelTweener>();
    slide->changePosition = true;
    // The sheet hangs by its top edge from the bottom of the screen, so at rest all of it is
    // below. Moving up by `height` shows that much: for 600 the sheet is 660 tall and 60 stay
    // hidden. The body's bottom margin of 120 covers those 60 and leaves 60 in view.
    slide->endRelativePosition = {0, height};
    slide->tweenTime = 0.3f;
    slide->GameObjectActiveStateInInactiveState = true;
    // The sheet follows the root panel through its events, so callers drive the returned panel
    // alone. Both tweens take 0.3 s, which keeps the fade and the slide together.
    panel->StartIntroEvent.AddListener([slide] { slide->SetActive(); });
    panel->StartOutroEvent.AddListener([slide] { slide->SetInactive(); });
    *body = Stretch(sheet, "Body", 70, 70, 70, 120);
    root->SetActive(true);
    panel->InitStartState();
    slide->InitStartState();
    return panel;
}

// Builds the whole screen in one pass and connects it with listeners. The order of creation
// matters: the wallpaper comes first and the two sheets come after the safe area, so that they lie
// over the header, thread and answers. Pointers captured by the listeners refer to nodes and
// components of this scene.
void BuildDemo(engine::AppRunner& runner) {
    Node* root = runner.GetScene().Root();
    Node* canvasNode = root->AddChild("DemoCanvas");
    canvasNode->AddComponent<engine::Canvas>();
    runner.Ui().clearColor = ColorFromHex(0xFDEFF5);
    // Placed on the canvas and not in the safe area, so it also fills the strips around notches
    // and rounded corners.
    AddImage(Stretch(canvasNode, "Wallpaper"), "threads/maya")->raycastTarget = false;
    Node* safe = Stretch(canvasNode, "SafeArea");
    safe->AddComponent<engine::SafeArea>();

    auto* thread = canvasNode->AddComponent<Thread>();

    // Header.
    Node* header = Anchored(safe, "Header", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 190});
    AddImage(header, "", kHeader);
    AddImage(Anchored(header, "Shadow", {0, 0}, {1, 0}, {0.5f, 1}, {0, 0}, {0, 14}), "", Color(0, 0, 0, 0.05f));
    AddImage(Anchored(header, "Back", {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {60, 0}, {64, 64}), "icons/back", kBrand);
    AddImage(Anchored(header, "Avatar", {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {170, 0}, {120, 120}),
             "portraits/maya_small");
    // Starts 250 from the left and is 520 narrower than the header, so it ends 270 before the
    // right edge. That is exactly the profile button's 230 plus its margin of 40; change them
    // together.
    Node* name = Anchored(header, "Name", {0, 0.5f}, {1, 0.5f}, {0, 0}, {250, 2}, {-520, 60});
    AddText(name, "<b>Maya</b>", 48, kInk);
    Node* status = Anchored(header, "Status", {0, 0.5f}, {1, 0.5f}, {0, 1}, {250, -6}, {-520, 44});
    auto* statusLabel = AddText(status, "online", 32, ColorFromHex(0x2BB673));
    Node* profile = Anchored(header, "ProfileButton", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-40, 0}, {230, 96});
    AddImage(profile, "bubbles/pill", ColorFromHex(0xEEF1FF), true, 2.0f);
    profile->AddComponent<engine::RectMask>();
    auto* profileButton = profile->AddComponent<engine::Button>();
    auto* profileText = AddText(Stretch(profile, "Label"), "<b>Profile</b>", 36, kBrand, TextAlignment::Center);
    profileText->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;

    // Response area.
    const float responseHeight = 420;
    Node* responses = Anchored(safe, "Responses", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, responseHeight});
    AddImage(responses, "", Color(1, 1, 1, 0.96f));
    AddImage(Anchored(responses, "Line", {0, 1}, {1, 1}, {0.5f, 0}, {0, 0}, {0, 3}), "", Color(0, 0, 0, 0.06f));
    Node* hint = Anchored(responses, "Hint", {0, 1}, {1, 1}, {0.5f, 1}, {0, -26}, {0, 50});
    AddText(hint, "Hold an answer to send it", 32, kMuted, TextAlignment::Center);
    // The offset of -30 turns the 140 of missing height into 100 above and 40 below. The hint ends
    // 76 from the top, so it stays clear, and the 280 left hold two buttons of 112 with their gap
    // of 28.
    Node* answers = Anchored(responses, "Answers", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -30}, {-100, -140});
    auto* answersGroup = answers->AddComponent<engine::VerticalLayoutGroup>();
    answersGroup->spacing = 28;
    answersGroup->childForceExpandWidth = true;
    answersGroup->childAlignment = engine::TextAnchor::MiddleCenter;

    // Thread.
    Node* view = Stretch(safe, "Thread", 0, 0, 190, responseHeight);
    view->AddComponent<engine::RectMask>();
    AddImage(view, "", Color(1, 1, 1, 0.0f));  // catches drags between bubbles
    // Hangs from the top edge with no height of its own; the size fitter below sets it from the
    // messages, so the column grows downwards.
    Node* content = Anchored(view, "Content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    auto* column = content->AddComponent<engine::VerticalLayoutGroup>();
    column->padding = {40, 40, 40, 40};
    column->spacing = 22;
    column->childForceExpandWidth = true;
    content->AddComponent<engine::ContentSizeFitter>()->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    // A strip 12 wide, 8 in from the right edge and 20 shorter than the view at each end.
    Node* bar = Anchored(view, "ScrollBar", {1, 0}, {1, 1}, {1, 0.5f}, {-8, 0}, {12, -40});
    Node* handle = Stretch(bar, "Handle");
    AddImage(handle, "bubbles/pill", Color(0.1f, 0.1f, 0.2f, 0.35f), true, 0.25f);
    auto* scrollbar = bar->AddComponent<engine::Scrollbar>();
    scrollbar->handleRect = handle;
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->content = content;
    scroll->verticalScrollbar = scrollbar;
    view->AddComponent<game::ScrollBarAutoHide>();
    thread->content = content;
    thread->scroll = scroll;

    Node* day = content->AddChild("Day");
    day->AddComponent<engine::HorizontalLayoutGroup>()->childAlignment = engine::TextAnchor::UpperCenter;
    Node* dayPill = day->AddChild("Pill");
    AddImage(dayPill, "bubbles/pill", Color(1, 1, 1, 0.85f), true, 1.4f);
    auto* dayGroup = dayPill->AddComponent<engine::HorizontalLayoutGroup>();
    dayGroup->padding = {34, 34, 12, 12};
    AddText(dayPill->AddChild("Text"), "Thursday 17 November", 30, kMuted);

    // The opening messages show the kinds of bubble and the inline markup: bold, colour, relative
    // sizes and a sprite. They are added before the typing row exists, so that row ends up last
    // without being moved.
    thread->Add(2, "🔮 <b>Zodirid</b>: Maya has joined the conversation", "");
    thread->Add(0, "Hey! Are you still up? 🌙", "22:14");
    thread->Add(1, "Always, for you 😊", "22:14");
    thread->Add(0,
                "I found the café we talked about. Tiny place, <b>amazing</b> pasta, and the owner sings "
                "while he cooks 🍝🎶",
                "22:15");
    thread->Add(0, "<size=260%>😍</size>", "22:15");
    thread->Add(3, "She remembered the café… that has to mean something.", "");
    thread->Add(1, "Zoé says it's the best in town. Ça a l'air génial! Friday at eight?", "22:15");
    thread->Add(2, "You earned 5 <sprite name=gold_kisses> gold kisses!", "");
    thread->Add(0, "<color=#e0457b>Friday</color> works ✨ <size=80%>(but you pick the wine)</size>", "22:16");

    // Typing indicator: three breathing dots.
    Node* typing = content->AddChild("Typing");
    typing->SetActive(false);
    typing->AddComponent<engine::HorizontalLayoutGroup>()->childAlignment = engine::TextAnchor::UpperLeft;
    Node* dots = typing->AddChild("Dots");
    AddImage(dots, "bubbles/bubble_left", Color::White(), true, 1.7f);
    auto* dotsGroup = dots->AddComponent<engine::HorizontalLayoutGroup>();
    dotsGroup->padding = {40, 40, 30, 30};
    dotsGroup->spacing = 14;
    // Keeps the layout from resizing the dots, which stay 26 square. The bubble is then 40 + 3 *
    // 26 + 2 * 14 + 40 = 186 wide.
    dotsGroup->childControlWidth = dotsGroup->childControlHeight = false;
    auto* shiner = dots->AddComponent<game::Shiner>();
    for (int i = 0; i < 3; ++i) {
        Node* dot = dots->AddChild("Dot");
        dot->Rect().sizeDelta = {26, 26};
        AddImage(dot, "ui/circle", kMuted);
        shiner->childrenToTween.push_back(dot);
    }
    typing->SetActive(false);
    thread->typing = typing;

    auto* replies = canvasNode->AddComponent<Replies>();
    replies->thread = thread;

    // Responses: hold one to send it.
    const char* options[] = {"Friday it is! 🍷", "Only if you sing too 🎤"};
    std::vector<game::HoldingButton*> holds;
    for (const char* option : options) {
        HoldButton b = MakeHoldButton(answers, "Answer", option, "bubbles/response_normal", 112);
        holds.push_back(b.hold);
        std::string text = option;
        game::HoldingButton* hold = b.hold;
        // The text is captured as a string of its own because the listener outlives the loop. On
        // completion the answer appears at once, Maya's reply follows after 1.6 s, and the buttons
        // are made ready again at 2.2 s, when the reply is already in the thread.
        hold->onCompleteFilling.AddListener([thread, replies, hold, text] {
            thread->Add(1, text, "22:16");
            thread->ScrollToBottom(0.4f);
            replies->Reply();
            engine::Tween::DelayedCall(2.2f, [hold] {
                hold->ActivateAllHoldingButtonsSameParent();
                // Resets all hold buttons under the same parent, not just the one that was held,
                // so the whole set of answers starts from an empty bar.
                for (auto* h : hold->GetNode()->Parent()->GetComponentsInChildren<game::HoldingButton>()) h->Reinit();
            });
        });
    }

    // Navigation, the profile sheet with the name entry, the exit popup.
    auto* nav = canvasNode->AddComponent<game::NavigationManager>();
    Node* profileBody = nullptr;
    game::PanelTweener* profilePanel = MakeSheet(canvasNode, "ProfileSheet", 600, &profileBody);
    // Registration hangs on the intro event and not on the button, so the panel is registered
    // however it is opened, by a click or by the headless tour.
    profilePanel->StartIntroEvent.AddListener([nav, profilePanel] { nav->RegisterNewMenu(profilePanel); });
    profileButton->onClick.AddListener([profilePanel] { profilePanel->SetActive(); });
    auto* bodyGroup = profileBody->AddComponent<engine::VerticalLayoutGroup>();
    bodyGroup->spacing = 30;
    bodyGroup->childForceExpandWidth = true;
    AddText(profileBody->AddChild("Title"), "<b>What should Maya call you?</b>", 50, kInk);
    auto* greeting = AddText(profileBody->AddChild("Subtitle"), "Type your name, then hold to confirm.", 36, kMuted);
    Node* fieldNode = profileBody->AddChild("NameField");
    // Off until the text, placeholder and limit are set, like the hold buttons.
    fieldNode->SetActive(false);
    fieldNode->AddComponent<engine::LayoutElement>()->preferredHeight = 120;
    AddImage(fieldNode, "bubbles/pill", ColorFromHex(0xF1F3F9), true, 2.4f);
    // The placeholder below uses the same margins and font size, so typed text appears exactly
    // where the hint stood.
    Node* fieldText = Stretch(fieldNode, "Text", 50, 50, 34, 20);
    auto* fieldLabel = AddText(fieldText, "", 44, kInk);
    fieldLabel->style.wrap = false;
    Node* placeholder = Stretch(fieldNode, "Placeholder", 50, 50, 34, 20);
    AddText(placeholder, "Your name", 44, ColorFromHex(0xB0B5C6));
    auto* field = fieldNode->AddComponent<engine::InputField>();
    field->textComponent = fieldLabel;
    field->placeholder = placeholder;
    field->characterLimit = 20;
    field->caretColor = kBrand;
    fieldNode->SetActive(true);

    Node* submitHolder = profileBody->AddChild("SubmitRow");
    submitHolder->AddComponent<engine::LayoutElement>()->preferredHeight = 112;
    submitHolder->AddComponent<engine::HorizontalLayoutGroup>()->childForceExpandWidth = true;
    HoldButton submit =
        MakeHoldButton(submitHolder, "Submit", "<b>Hold to confirm</b>", "bubbles/pill", 112, ColorFromHex(0xE4E9FF));
    // MakeHoldButton returned it switched on. It goes off again while the validation gets its
    // input field and its four story callbacks, and on once they are all in place.
    submit.node->SetActive(false);
    submit.label->color = kBrand;
    submit.node->AddComponent<engine::Selectable>();
    auto* validation = submit.node->AddComponent<game::InputValidation>();
    validation->input = field;
    // Static, so the two callbacks below can use it without a capture and it outlives this
    // function. Reading an unknown key adds it with an empty string and returns that.
    static std::map<std::string, std::string> variables{{"player.name", "Player"}};
    validation->story.getText = [](const std::string& k) { return variables[k]; };
    validation->story.setText = [](const std::string& k, const std::string& v) { variables[k] = v; };
    validation->story.setPlayerName = [greeting, statusLabel](const std::string& n) {
        greeting->SetText("Nice to meet you, <b>" + n + "</b>! 👋");
        statusLabel->SetText("online · chatting with " + n);
    };
    // Waits 0.8 s so the greeting can be read before the sheet slides away. The field is made
    // editable again for the next time the sheet opens.
    validation->story.closePage = [profilePanel, field] {
        engine::Tween::DelayedCall(0.8f, [profilePanel, field] {
            profilePanel->SetInactive();
            field->SetInteractable(true);
        });
    };
    game::HoldingButton* submitHold = submit.hold;
    // A full hold submits the text; the validation then works through the story callbacks set
    // above, which change the greeting and the header's status and close the sheet.
    submitHold->onCompleteFilling.AddListener([validation] { validation->SubmitText(); });
    submit.node->SetActive(true);

    Node* exitBody = nullptr;
    game::PanelTweener* exitPopup = MakeSheet(canvasNode, "ExitSheet", 480, &exitBody);
    exitPopup->StartIntroEvent.AddListener([nav, exitPopup] { nav->RegisterNewMenu(exitPopup); });
    // The navigation gets the popup in two ways: here as its exit popup, and as a registered menu
    // each time the popup starts to open.
    nav->exitPopup = exitPopup;
    auto* exitGroup = exitBody->AddComponent<engine::VerticalLayoutGroup>();
    exitGroup->spacing = 30;
    exitGroup->childForceExpandWidth = true;
    AddText(exitBody->AddChild("Title"), "<b>Leave Zodirid?</b>", 50, kInk);
    AddText(exitBody->AddChild("Text"), "Maya will be waiting for your answer 💬", 36, kMuted);
    Node* row = exitBody->AddChild("Buttons");
    auto* rowSize = row->AddComponent<engine::LayoutElement>();
    rowSize->preferredHeight = 112;
    rowSize->flexibleHeight = 0;
    auto* rowGroup = row->AddComponent<engine::HorizontalLayoutGroup>();
    rowGroup->spacing = 30;
    rowGroup->childForceExpandWidth = true;
    rowGroup->childForceExpandHeight = true;
    // `label` names the node and is also the visible text. The capture by reference is fine
    // because the helper is called just below, while `row` still exists.
    auto makeButton = [&](const char* label, Color fill, Color ink, std::function<void()> onClick) {
        Node* b = row->AddChild(label);
        AddImage(b, "bubbles/pill", fill, true, 2.4f);
        b->AddComponent<engine::RectMask>();
        b->AddComponent<engine::Button>()->onClick.AddListener(std::move(onClick));
        auto* t = AddText(Stretch(b, "Label"), std::string("<b>") + label + "</b>", 40, ink, TextAlignment::Center);
        t->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    };
    makeButton("Stay", ColorFromHex(0xEEF1FF), kBrand, [exitPopup] { exitPopup->SetInactive(); });
    // The runner is captured by reference; it lives in RunUiDemo until Run has returned, so a
    // click during the run finds it alive.
    makeButton("Leave", kBrand, Color::White(), [&runner] { runner.Quit(); });

    // The click ripple on every clipping button.
    static const engine::NodeTemplate rippleTemplate("Ripple", [](Node* parent) {
        Node* wave = parent->AddChild("Ripple");
        wave->Rect().sizeDelta = {180, 180};
        auto* image = wave->AddComponent<engine::Image>();
        image->SetSprite("ui/circle");
        // The ripple lies over the button, so it must not take the pointer itself.
        image->raycastTarget = false;
        return wave;
    });
    canvasNode->AddComponent<game::ClickWaveEffect>()->WaveObject = &rippleTemplate;

    auto* director = canvasNode->AddComponent<DemoDirector>();
    director->thread = thread;
    // With a window the tour stays empty and the director does nothing but the first scroll.
    if (runner.IsHeadless()) {
        director->tour.emplace_back(2.0, [profilePanel] { profilePanel->SetActive(); });
        director->tour.emplace_back(2.6, [field] {
            field->ActivateInputField();
            field->SetText("élodie");
        });
        // Starts the fill directly, with no pointer involved, so no pointer-up event follows to
        // stop it and it runs to completion.
        director->tour.emplace_back(3.0, [submitHold] { submitHold->BeginFilling(); });
        // The profile sheet begins to close at about 4.7 s and its tween takes 0.3 s, so the exit
        // popup opens just as that one is gone.
        director->tour.emplace_back(5.0, [exitPopup] { exitPopup->SetActive(); });
    }
}

}  // namespace

// Start comes before BuildDemo, which needs the runner's scene and UI. A failed start returns 1
// with nothing built; otherwise the result is whatever Run returns.
int RunUiDemo(const AppOptions& options) {
    engine::AppRunnerOptions o;
    o.title = "Zodirid — widgets";
    o.headless = options.headless;
    o.timeScale = static_cast<float>(options.timeScale);
    o.runFor = options.runFor;
    o.screenshotFile = options.screenshotFile;
    o.screenshotAt = options.screenshotAt;
    engine::AppRunner runner(o);
    if (!runner.Start()) return 1;
    BuildDemo(runner);
    return runner.Run();
}

}  // namespace app
