// The services' screens; see ServicesScreens.h.
//
// Sections: helpers, the settings list, the consent sheet, the settings screen, assembly.
#include "app/scene/ServicesScreens.h"

#include "app/scene/GameScene.h"
#include "app/scene/MenuScreens.h"
#include "app/scene/SceneKit.h"

#include "dialogue/Database.h"
#include "engine/DateTime.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/render/Color.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "game/ui/UiTexts.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/services/LocalisationManager.h"
#include "game/services/NotificationsManager.h"
#include "game/services/PrivacyManager.h"
#include "game/services/ShareManager.h"
#include "game/services/SocialServicesManager.h"
#include "game/services/SoundManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ReadingComfort.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/RichTextTarget.h"
#include "game/ui/Widgets.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// ---- helpers ----

namespace {

using namespace scene;
using engine::ColorFromHex;

const Color kCard = ColorFromHex(0xFFFFFF);
const Color kDivider = ColorFromHex(0xE5E7EB);
// Face of the pills at rest. A chosen pill swaps to kAccent with white text, so the pair
// kSoftAccent/kAccent must stay readable in both roles.
const Color kSoftAccent = ColorFromHex(0xE8ECFE);





// Takes no text, unlike the kit's AddText: the words come later from a LocalizedText or a SetText
// call. The label ignores the pointer, so a press on the words reaches the row or pill behind
// them.
engine::TextLabel* AddText(Node* n, float size, Color color, bool bold = false,
                           engine::TextAlignment align = engine::TextAlignment::Left) {
    auto* t = n->AddComponent<engine::TextLabel>();
    t->style.fontSize = size;
    t->style.bold = bold;
    t->style.alignment = align;
    t->color = color;
    t->raycastTarget = false;
    return t;
}



// The group sets its children's width and height from their preferred sizes and hands out no spare
// room, so the sizes given through AddLayout are what the children get. Callers change the
// alignment or the expansion on the returned group.
engine::HorizontalLayoutGroup* AddRowGroup(Node* n, float spacing, engine::Padding padding) {
    auto* g = n->AddComponent<engine::HorizontalLayoutGroup>();
    g->spacing = spacing;
    g->padding = padding;
    g->childAlignment = engine::TextAnchor::MiddleLeft;
    g->childControlWidth = true;
    g->childControlHeight = true;
    g->childForceExpandWidth = false;
    g->childForceExpandHeight = false;
    return g;
}


// A label whose text follows a localisation key (and the language).
game::LocalizedText* Localized(engine::TextLabel* label, const std::string& key,
                               std::vector<std::string> parameters = {}) {
    // The component sits on the label's own node because SettingsScreen::Set looks for it there
    // and changes its key instead of adding a second one. The target goes in before the key, so
    // whatever the key delivers already has its label.
    auto* l = label->GetNode()->AddComponent<game::LocalizedText>();
    l->target = label;
    l->SetLocaKey(key, std::move(parameters));
    return l;
}

// An empty `onClick` is accepted and adds no listener. `target` is kept as the button's
// targetGraphic, and AddChoices reads it back from there to recolour the pill.
engine::Button* MakeButton(Node* n, engine::Graphic* target, std::function<void()> onClick) {
    auto* b = n->AddComponent<engine::Button>();
    b->targetGraphic = target;
    if (onClick) b->onClick.AddListener(std::move(onClick));
    return b;
}

// A pill button with a localised label.
engine::Button* PillButton(Node* parent, const char* name, const std::string& key, Color face, Color ink,
                           float width, float height, std::function<void()> onClick,
                           game::LocalizedText** labelOut = nullptr) {
    // The child name "Label" below is relied on by AddChoices, which finds the text through it. A
    // width of -1 leaves the preferred width unset, so the surrounding layout group decides it.
    Node* n = parent->AddChild(name);
    AddLayout(n, width, height);
    auto* bg = AddImage(n, "bubbles/pill", face, true);
    Node* text = Stretch(n->AddChild("Label"), 24, 0, 24, 0);
    auto* label = AddText(text, 36, ink, true, engine::TextAlignment::Center);
    label->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    label->style.wrap = false;
    auto* loc = Localized(label, key);
    // Hands the localised text to a caller that must change the key later, as the consent sheet
    // does when its details open and close.
    if (labelOut) *labelOut = loc;
    return MakeButton(n, bg, std::move(onClick));
}

// The handlers ask for the hub at the moment of the tap instead of keeping a pointer from build
// time. The result can be null, so test it before use.
game::GameManager* Hub() {
    return game::GameManager::instance;
}

}  // namespace

// ---- the settings list ----

Node* SettingsList::AddSection(const std::string& titleKey) {
    Node* n = content->AddChild("Section_" + titleKey);
    // A width of -1 leaves the width to the list's column. 96 is the height at the designed text
    // size and grows with the player's setting, as the title does.
    GrowWithTextSize(AddLayout(n, -1, 96));
    Node* text = Stretch(n->AddChild("Title"), 56, 8, 56, 0);
    auto* label = FollowTextSize(AddText(text, 32, kMuted, true));
    label->verticalAlignment = engine::TextLabel::VerticalAlignment::Bottom;
    Localized(label, titleKey);
    return n;
}

// Builds a full-width row and returns its node. With `value`, a right-hand label is created and
// written to `*value`, still without text: the caller fills it. With `onTap`, the whole row
// becomes a button; without it, the row's background lets the pointer through.
Node* SettingsList::AddRow(const std::string& titleKey, engine::TextLabel** value, std::function<void()> onTap) {
    Node* n = content->AddChild("Row_" + titleKey);
    GrowWithTextSize(AddLayout(n, -1, 128));
    auto* bg = AddImage(n, "ui/white", kCard);
    // The title keeps 420 free on the right for a value or for controls. AddChoices and
    // AddStepperRow start their controls 420 from the left, so a long title and a wide set of
    // controls share the middle of the row.
    Node* title = Stretch(n->AddChild("Title"), 56, 0, 420, 0);
    auto* titleLabel = FollowTextSize(AddText(title, 40, kInk));
    titleLabel->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    Localized(titleLabel, titleKey);
    if (value) {
        Node* v = Stretch(n->AddChild("Value"), 520, 0, 56, 0);
        *value = FollowTextSize(AddText(v, 36, onTap ? kAccent : kMuted, onTap != nullptr, engine::TextAlignment::Right));
        (*value)->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    }
    // The line lies on the row's bottom edge, begins under the title and runs out to the right
    // edge. In a row 1000 wide it is 1000 - 56 = 944 wide with its centre at 500 + 28 = 528, so it
    // spans 56 to 1000. Change the width and the offset together, the offset being half the width
    // taken off.
    Node* line = n->AddChild("Divider");
    line->Rect().anchorMin = {0, 0};
    line->Rect().anchorMax = {1, 0};
    line->Rect().pivot = {0.5f, 0};
    line->Rect().sizeDelta = {-56, 2};
    line->Rect().anchoredPosition = {28, 0};
    AddImage(line, "ui/white", kDivider)->raycastTarget = false;
    // `onTap` is moved away here, so the value label's colour and weight, which depend on whether
    // it is set, have to be chosen before this point.
    if (onTap)
        MakeButton(n, bg, std::move(onTap));
    else
        bg->raycastTarget = false;
    return n;
}

// Adds a row of pills and returns a function that marks one of them as chosen. A tap calls
// `onChoose` with the pill's index but recolours nothing: the caller marks the choice once it has
// taken effect. Indexes follow the order of `choiceKeys`.
std::function<void(size_t)> SettingsList::AddChoices(const std::string& titleKey,
                                                     const std::vector<std::string>& choiceKeys,
                                                     std::function<void(size_t)> onChoose) {
    Node* n = AddRow(titleKey, nullptr, {});
    // The insets of 20 above and below leave 128 - 40 = 88 of the row's designed height, just
    // enough for the pills of 84.
    Node* choices = Stretch(n->AddChild("Choices"), 420, 20, 40, 20);
    auto* row = AddRowGroup(choices, 16, {0, 0, 0, 0});
    row->childAlignment = engine::TextAnchor::MiddleRight;
    // Shared ownership keeps this list alive inside the returned function, which outlives this
    // call.
    auto faces = std::make_shared<std::vector<std::pair<engine::Image*, engine::TextLabel*>>>();
    for (size_t i = 0; i < choiceKeys.size(); ++i) {
        auto* button = PillButton(choices, ("Choice_" + choiceKeys[i]).c_str(), choiceKeys[i], kSoftAccent, kAccent,
                                  230, 84, [onChoose, i] {
                                      if (onChoose) onChoose(i);
                                  });
        // The cast holds because PillButton gives its button the Image made by AddImage as target.
        // Another kind of target there would break this line.
        faces->push_back({static_cast<engine::Image*>(button->targetGraphic),
                          button->GetNode()->FindChild("Label")->GetComponent<engine::TextLabel>()});
    }
    // Repaints the whole set, so the former choice is cleared in the same pass. With three pills
    // and `chosen` 1, pill 1 turns accent with white text and pills 0 and 2 turn soft. An index
    // past the end leaves no pill marked.
    return [faces](size_t chosen) {
        for (size_t i = 0; i < faces->size(); ++i) {
            (*faces)[i].first->color = i == chosen ? kAccent : kSoftAccent;
            (*faces)[i].second->color = i == chosen ? Color::White() : kAccent;
        }
    };
}

// Returns the label, not the row. The row is the label's parent, and callers hide or rename the
// note through GetNode()->Parent(). No height is set: the column takes it from the wrapped text.
engine::TextLabel* SettingsList::AddNote() {
    Node* n = content->AddChild("Note");
    AddColumn(n, 0, {56, 56, 12, 12});
    Node* text = n->AddChild("Text");
    auto* label = AddText(text, 30, kMuted);
    label->style.wrap = true;
    return label;
}

namespace {

// ---- the consent sheet ----

// The sheet's behaviour: opened with the service's completion, closed by an answer. A bot accepts
// by itself after a second. An answer takes the card away at once; the veil fades out over the start
// cover as the cover fades (gone at once, it showed the bright cover for a moment: a flash).
class ConsentSheet : public engine::Behaviour {
public:
    static constexpr float kVeilAlpha = 0.55f;
    static constexpr double kVeilFadeSeconds = 0.8;
    // Answer fades the veil only when both the card and the veil are set; with either missing it
    // hides the sheet at once.
    Node* card = nullptr;
    engine::Image* veil = nullptr;
    Node* details = nullptr;
    game::LocalizedText* detailsButtonLabel = nullptr;
    // Read in Update on each frame, so it may be set after the sheet is built, as
    // BuildServicesScreens does.
    bool autoAccept = false;

    // Puts the sheet back to its first state, since an earlier showing may have left the details
    // open, the card hidden or a fade still running. A running fade must be cancelled here, or
    // Update would go on dimming the veil and then hide the sheet while it waits for an answer.
    void Open(std::function<void(platform::ConsentAnswer)> answered) {
        done = std::move(answered);
        if (details) details->SetActive(false);
        if (detailsButtonLabel) detailsButtonLabel->SetLocaKey("ConsentShowDetails");
        fadingSince.reset();
        if (veil) veil->color.a = kVeilAlpha;
        if (card) card->SetActive(true);
        GetNode()->SetActive(true);
        // Starts the one-second wait for the automatic answer again at each opening.
        openedAt = engine::Time::RealtimeSinceStartup();
        engine::Log::Info("[Privacy] Consent sheet shown.");
    }
    void Answer(platform::ConsentAnswer a) {
        // Lets one answer through per opening. A second press, or a press while the veil fades,
        // finds `done` empty and does nothing.
        if (!done) return;
        auto callback = std::move(done);
        // A moved-from std::function is left in an unspecified state, so it is emptied by hand:
        // IsOpen and the test above depend on it being empty.
        done = nullptr;
        if (card && veil) {
            card->SetActive(false);
            fadingSince = engine::Time::RealtimeSinceStartup();
        } else {
            GetNode()->SetActive(false);
        }
        // Called last, when the sheet's own state is settled. If the callback opens the sheet
        // again, Open cancels the fade just begun and its new completion stays in place.
        callback(a);
    }
    void ToggleDetails() {
        if (!details) return;
        // The flip comes first; the button's key is then picked from the new state, so opened
        // details offer "hide" and closed ones "show".
        details->SetActive(!details->ActiveSelf());
        if (detailsButtonLabel)
            detailsButtonLabel->SetLocaKey(details->ActiveSelf() ? "ConsentHideDetails" : "ConsentShowDetails");
    }
    // True while an answer is awaited. It is already false during the fade, though the node is
    // still active then.
    bool IsOpen() const { return static_cast<bool>(done); }

protected:
    void Update() override {
        // The test of `done` keeps the automatic answer to one per opening. Answer may start the
        // fade here, and the block below then takes its first step in the same frame.
        if (autoAccept && done && engine::Time::RealtimeSinceStartup() >= openedAt + 1.0)
            Answer(platform::ConsentAnswer::Accepted);
        if (fadingSince && veil) {
            // `t` runs from 0 to 1 over the fade. After 0.2 seconds it is 0.2 / 0.8 = 0.25 and the
            // alpha is 0.55 * 0.75 = 0.4125. A late frame can push `t` past 1, so the factor is
            // held at 0 and the alpha cannot go negative.
            const double t = (engine::Time::RealtimeSinceStartup() - *fadingSince) / kVeilFadeSeconds;
            veil->color.a = kVeilAlpha * static_cast<float>(std::max(0.0, 1.0 - t));
            if (t >= 1.0) {
                fadingSince.reset();
                // The node has to stay active until this moment, because the fade is driven from
                // its own Update.
                GetNode()->SetActive(false);
            }
        }
    }

private:
    // The pending completion doubles as the sheet's state: set while a question is open, empty
    // otherwise.
    std::function<void(platform::ConsentAnswer)> done;
    double openedAt = 0.0;
    // Start of the veil's fade in real time; empty when no fade runs.
    std::optional<double> fadingSince;
};

// Builds the sheet hidden and returns its behaviour; ConsentSheet::Open shows it. The veil is
// added before the card so that it lies behind it.
ConsentSheet* BuildConsentSheet(Node* canvasNode) {
    Node* root = Stretch(canvasNode->AddChild("ConsentSheet"));
    auto* sheet = root->AddComponent<ConsentSheet>();
    // The veil takes every pointer: nothing under the sheet can be touched while it is open.
    sheet->veil = AddImage(Stretch(root->AddChild("Veil")), "ui/white",
                           Color(0.05f, 0.07f, 0.12f, ConsentSheet::kVeilAlpha));
    Node* card = Anchored(root->AddChild("Card"), {0.5f, 0}, {1000, 0}, {0, 40});
    sheet->card = card;
    // With the pivot on the bottom edge, a change of height, as when the details open, moves the
    // card's top and keeps the gap of 40 below it.
    card->Rect().pivot = {0.5f, 0};
    AddImage(card, "bubbles/panel", kCard, true);
    AddColumn(card, 30, {60, 60, 60, 64});
    FitHeight(card);

    Node* title = card->AddChild("Title");
    Localized(AddText(title, 52, kInk, true), "ConsentTitle");
    Node* text = card->AddChild("Text");
    auto* body = AddText(text, 38, kInk);
    body->style.lineSpacing = 1.15f;
    Localized(body, "ConsentText");
    Node* details = card->AddChild("Details");
    auto* detailsText = AddText(details, 32, kMuted);
    detailsText->style.lineSpacing = 1.15f;
    Localized(detailsText, "ConsentDetails");
    // Starts closed, matching the "ConsentShowDetails" key the button below is built with.
    details->SetActive(false);
    sheet->details = details;

    Node* buttons = card->AddChild("Buttons");
    AddLayout(buttons, -1, 110);
    auto* row = AddRowGroup(buttons, 24, {0, 0, 0, 0});
    row->childAlignment = engine::TextAnchor::MiddleCenter;
    // The card's inner width is 1000 - 120 = 880 and the two pills with their gap take 420 + 24 +
    // 420 = 864; expansion shares the remaining 16 between them.
    row->childForceExpandWidth = true;
    // The buttons hold a handle, not a pointer, so a press after the sheet is gone finds null and
    // does nothing.
    engine::Handle<ConsentSheet> h(sheet);
    PillButton(buttons, "Refuse", "ConsentRefuse", kSoftAccent, kAccent, 420, 110, [h] {
        if (auto* s = h.Get()) s->Answer(platform::ConsentAnswer::Refused);
    });
    PillButton(buttons, "Accept", "ConsentAccept", kAccent, Color::White(), 420, 110, [h] {
        if (auto* s = h.Get()) s->Answer(platform::ConsentAnswer::Accepted);
    });
    // The width is left unset, so the card's column decides it. The last argument stores the
    // button's text in the sheet, which ToggleDetails and Open need to switch its key.
    PillButton(card, "ShowDetails", "ConsentShowDetails", Color::Clear(), kAccent, -1, 80,
               [h] {
                   if (auto* s = h.Get()) s->ToggleDetails();
               },
               &sheet->detailsButtonLabel);
    root->SetActive(false);
    return sheet;
}

// ---- the settings screen ----

// Keeps the rows' values in step with the managers while the screen is open.
class SettingsScreen : public engine::Behaviour {
public:
    // The labels are null until BuildSettingsScreen fills them, and Refresh skips the null ones,
    // so a value row can be left out without touching Refresh.
    engine::TextLabel* soundValue = nullptr;
    engine::TextLabel* privacyValue = nullptr;
    // Not touched by Refresh: it reports the last share and is written by the listener on the
    // share manager.
    engine::TextLabel* shareNote = nullptr;
    engine::TextLabel* notificationsValue = nullptr;
    engine::TextLabel* notificationsNote = nullptr;
    engine::TextLabel* signInValue = nullptr;
    // Language codes in the order of the language pills. An index into this list is also the index
    // given to `markLanguage`, so the two must be built in step.
    std::vector<std::string> languages;
    std::function<void(size_t)> markLanguage;
    engine::TextLabel* chatSpeedValue = nullptr;
    engine::TextLabel* reducedMotionValue = nullptr;
    engine::TextLabel* textSizeValue = nullptr;
    engine::TextLabel* readAloudValue = nullptr;
    engine::TextLabel* sendWithTapValue = nullptr;
    engine::TextLabel* highContrastValue = nullptr;
    // `consoleId` is compared with the ids the game services report; `key` is the one the row's
    // title is made from. `value` must be set, since Refresh writes to it without a test.
    struct AchievementRow {
        std::string key;
        std::string consoleId;
        engine::TextLabel* value = nullptr;
    };
    std::vector<AchievementRow> achievementRows;
    game::PanelTweener* panel = nullptr;

    // Reads the present state from the managers and writes it to the labels. The screen keeps no
    // copy of a setting, so this can be called at any time and as often as needed, and handlers
    // call it after a change instead of editing their label. A manager that is missing leaves its
    // row as it was.
    void Refresh() {
        game::GameManager* hub = Hub();
        if (!hub) return;
        if (soundValue && hub->soundManager)
            Set(soundValue, hub->soundManager->muteSound ? "SettingsSoundOff" : "SettingsSoundOn");
        if (notificationsValue && hub->notificationsManager)
            Set(notificationsValue, hub->notificationsManager->Enabled() ? "SettingsSwitchOn" : "SettingsSwitchOff");
        if (privacyValue && hub->privacyManager) {
            switch (hub->privacyManager->CurrentAnswer()) {
                case platform::ConsentAnswer::Accepted: Set(privacyValue, "SettingsPrivacyAccepted"); break;
                case platform::ConsentAnswer::Refused: Set(privacyValue, "SettingsPrivacyRefused"); break;
                case platform::ConsentAnswer::Unknown: Set(privacyValue, "SettingsPrivacyNotAsked"); break;
            }
        }
        if (chatSpeedValue && hub->readingComfort)
            Set(chatSpeedValue, game::StepOf(hub->readingComfort->GetChatSpeed()).locaKey);
        if (reducedMotionValue && hub->readingComfort) {
            const game::ReadingComfort& c = *hub->readingComfort;
            // Tells apart three cases: off, on because the desktop asks for it, and on by the
            // player's choice. The desktop question is asked only when reduced motion is on.
            Set(reducedMotionValue, !c.IsReducedMotion()           ? "SettingsReducedMotionOff"
                                    : c.ReducedMotionFromDesktop() ? "SettingsReducedMotionDesktop"
                                                                   : "SettingsReducedMotionOn");
        }
        if (textSizeValue && hub->readingComfort)
            Set(textSizeValue, game::StepOf(hub->readingComfort->GetTextSize()).locaKey);
        if (readAloudValue && hub->readingComfort) {
            const game::ReadingComfort& c = *hub->readingComfort;
            Set(readAloudValue, !c.IsReadAloud()              ? "SettingsReadAloudOff"
                                : c.ReadAloudFromDesktop()    ? "SettingsReadAloudScreenReader"
                                                              : "SettingsReadAloudOn");
        }
        if (sendWithTapValue && hub->readingComfort)
            Set(sendWithTapValue, hub->readingComfort->IsSendWithTap() ? "SettingsSwitchOn" : "SettingsSwitchOff");
        if (highContrastValue && hub->readingComfort)
            Set(highContrastValue, hub->readingComfort->IsHighContrast() ? "SettingsSwitchOn" : "SettingsSwitchOff");
        if (markLanguage && hub->localisationManager) {
            // A current language that is not in the list calls no mark, so the pills keep their
            // colours.
            const std::string current = hub->localisationManager->CurrentLanguage();
            for (size_t i = 0; i < languages.size(); ++i)
                if (languages[i] == current) markLanguage(i);
        }
        // Null when there is no social manager or it has no service. The rest of the method then
        // shows "not connected" and lists the achievements as locked.
        platform::IGameServices* services =
            hub->socialServicesManager ? hub->socialServicesManager->GameServices() : nullptr;
        if (signInValue) {
            // The user's name is shown when the service has one. Signed in with an empty name
            // falls to the "on device" text, so no sentence appears with a hole in it.
            if (services && services->IsAuthenticated() && !services->UserName().empty())
                Set(signInValue, "GameServicesAuthStatusSignedIn", {services->UserName()});
            else if (services && services->IsAuthenticated())
                Set(signInValue, "GameServicesAuthStatusOnDevice");
            else
                Set(signInValue, "GameServicesAuthStatusNotConnected");
        }
        const auto unlocked = services ? services->Unlocked() : std::vector<platform::UnlockedAchievement>{};
        for (const AchievementRow& row : achievementRows) {
            // Stays empty unless a matching unlock brings a date, and empty means locked below. An
            // unlock reported without a date therefore shows as locked too.
            std::string at;
            for (const auto& u : unlocked)
                if (u.id == row.consoleId) {
                    // The date in the player's language's order ("2027-01-04" as stored).
                    at = u.unlockedAt.substr(0, 10);
                    // The first ten characters are the day, so "2027-01-04T09:30" gives
                    // "2027-01-04". If that does not parse, the text is shown as it is stored.
                    if (auto day = engine::DateTime::Parse(at)) at = game::NumericDate(*day, false);
                }
            if (at.empty())
                Set(row.value, "SettingsAchievementLocked");
            else
                Set(row.value, "SettingsAchievementUnlocked", {at});
        }
    }

    // Changes the key on the label's existing LocalizedText or adds one on first use. Repeated
    // refreshes thus keep one component per label, where two would both write to it. `parameters`
    // replace those of the former key.
    static void Set(engine::TextLabel* label, const std::string& key, std::vector<std::string> parameters = {}) {
        auto* l = label->GetNode()->GetComponent<game::LocalizedText>();
        if (!l) {
            l = label->GetNode()->AddComponent<game::LocalizedText>();
            l->target = label;
        }
        l->SetLocaKey(key, std::move(parameters));
    }

};

// A stepper row: the current step's name between a "less" and a "more" button (`step(-1)`, `step(1)`).
void AddStepperRow(SettingsList& list, const std::string& titleKey, const char* lessName, const char* lessKey,
                   const char* moreName, const char* moreKey, engine::TextLabel*& value, std::function<void(int)> step) {
    // The row is made without a value or a tap of its own: the name and the two buttons below take
    // their place.
    Node* n = list.AddRow(titleKey, nullptr, {});
    Node* controls = Stretch(n->AddChild("Controls"), 420, 20, 40, 20);
    auto* row = AddRowGroup(controls, 16, {0, 0, 0, 0});
    row->childAlignment = engine::TextAnchor::MiddleRight;
    PillButton(controls, lessName, lessKey, kSoftAccent, kAccent, 110, 84, [step] { step(-1); });
    Node* v = controls->AddChild("Value");
    // The constant width holds the two buttons still while the name between them changes. In all
    // the controls take 110 + 16 + 250 + 16 + 110 = 502.
    AddLayout(v, 250, 84);
    value = AddText(v, 36, kInk, true, engine::TextAlignment::Center);
    value->verticalAlignment = engine::TextLabel::VerticalAlignment::Middle;
    value->style.wrap = false;
    PillButton(controls, moreName, moreKey, kSoftAccent, kAccent, 110, 84, [step] { step(1); });
}

// The chat speed: its name between a slower and a faster button, each step applied and kept at once.
void AddChatSpeedRow(SettingsList& list, engine::TextLabel*& value, std::function<void()> refresh) {
    AddStepperRow(list, "SettingsChatSpeed", "Slower", "SettingsChatSpeedSlower", "Faster", "SettingsChatSpeedFaster",
                  value, [refresh](int by) {
                      game::GameManager* hub = Hub();
                      if (!hub || !hub->readingComfort) return;
                      // The setting's enum value is used as an index into the steps table, so the
                      // enum and the table must keep the same order.
                      int at = static_cast<int>(hub->readingComfort->GetChatSpeed()) + by;
                      // The ends do not wrap round: "slower" at step 0 gives -1 and returns, as
                      // does "faster" at the last step.
                      if (at < 0 || at >= static_cast<int>(game::kChatSpeedSteps.size())) return;
                      hub->readingComfort->SetChatSpeed(game::kChatSpeedSteps[static_cast<size_t>(at)].speed);
                      refresh();
                  });
}

// Reduced motion: a tap switches it (the player's choice from then on, over the desktop's).
void AddReducedMotionRow(SettingsList& list, engine::TextLabel*& value, std::function<void()> refresh) {
    list.AddRow("SettingsReducedMotion", &value, [refresh] {
        game::GameManager* hub = Hub();
        if (!hub || !hub->readingComfort) return;
        // Turns over the state in effect, wherever it came from. If the desktop has reduced motion
        // on, the first tap switches it off here.
        hub->readingComfort->SetReducedMotion(!hub->readingComfort->IsReducedMotion());
        refresh();
    });
}

// The text size: its name between a smaller and a larger button; the thread re-wraps at once.
void AddTextSizeRow(SettingsList& list, engine::TextLabel*& value, std::function<void()> refresh) {
    AddStepperRow(list, "SettingsTextSize", "Smaller", "SettingsTextSizeSmaller", "Larger", "SettingsTextSizeLarger",
                  value, [refresh](int by) {
                      game::GameManager* hub = Hub();
                      if (!hub || !hub->readingComfort) return;
                      // The same index rule as for the chat speed: the text size's enum values
                      // must follow the order of the steps table, and a step past either end
                      // changes nothing.
                      int at = static_cast<int>(hub->readingComfort->GetTextSize()) + by;
                      if (at < 0 || at >= static_cast<int>(game::kTextSizeSteps.size())) return;
                      hub->readingComfort->SetTextSize(game::kTextSizeSteps[static_cast<size_t>(at)].size);
                      refresh();
                  });
}

// A switch row of the reading settings: a tap turns it over (`flip` on the hub's settings).
void AddComfortSwitchRow(SettingsList& list, const std::string& titleKey, engine::TextLabel*& value,
                         std::function<void(game::ReadingComfort&)> flip, std::function<void()> refresh) {
    // `flip` receives the settings found at the moment of the tap, so callers need not hold a
    // pointer to them. The refresh comes after the flip, or the row would show the old state.
    list.AddRow(titleKey, &value, [refresh, flip] {
        game::GameManager* hub = Hub();
        if (!hub || !hub->readingComfort) return;
        flip(*hub->readingComfort);
        refresh();
    });
}

// The version and, in small print under it, the device id that support asks for: the hub's two
// start-up labels deliver here.
void AddAboutRow(SettingsList& list, game::GameManager& hub) {
    engine::TextLabel* version = nullptr;
    // The empty tap makes this a plain row with a muted value, and AddRow fills `version` before
    // the next line uses it.
    list.AddRow("SettingsVersion", &version, {});
    version->GetNode()->SetName("Version");
    // The hub keeps the function below, so it holds a handle: text delivered after the label is
    // gone is dropped.
    engine::Handle<engine::TextLabel> versionHandle(version);
    hub.applicationVersion = [versionHandle](const std::string& text) {
        if (auto* t = versionHandle.Get()) t->SetText(text);
    };
    engine::TextLabel* device = list.AddNote();
    device->GetNode()->SetName("DeviceId");
    // The note's row is the label's parent, and it gets a name of its own so that it can be told
    // from the list's other notes.
    device->GetNode()->Parent()->SetName("AboutNote");
    // The cast stores the address of the RichTextTarget part of the object, so a reader of
    // `userData` must take it as that type and not as a LocalizedText.
    hub.deviceIdDisplayed.userData = static_cast<game::RichTextTarget*>(AddLocalized(device->GetNode(), device));
    // A language change refreshes every screen label, this one too, which has no key of its own (the
    // hub's label carries it) and so came out blank: the hub's label delivers it again in the new one.
    if (hub.localisationManager)
        hub.localisationManager->onLanguageChanged.AddListener([h = &hub](const std::string&) {
            if (!h->deviceIdDisplayed.LocaKey.empty()) h->deviceIdDisplayed.Refresh();
        });
}

// Builds the whole screen hidden and returns its panel. It needs `scene.hub` and the hub's
// database, which supplies the languages; `share` may be null, and the managers are tested where
// they are used. The rows appear in the order of the calls below.
game::PanelTweener* BuildSettingsScreen(Node* canvasNode, GameScene& scene, const SceneOptions& options,
                                        game::ShareManager* share) {
    Node* root = Stretch(canvasNode->AddChild("SettingsScreen"));
    root->AddComponent<engine::OpacityGroup>();
    auto* panel = root->AddComponent<game::PanelTweener>();
    panel->changeFade = true;
    panel->endFade = 1;
    panel->tweenTime = 0.2f;
    auto* screen = root->AddComponent<SettingsScreen>();
    screen->panel = panel;
    AddImage(Stretch(root->AddChild("Background")), "ui/white", kScreenBg);

    // header
    Node* header = TopStrip(root->AddChild("Header"), 200);
    AddImage(header, "ui/white", kCard);
    Node* back = Anchored(header->AddChild("Back"), {0, 0.5f}, {96, 96}, {20, -10});
    auto* backDisc = AddImage(back, "icons/circle", kAccent);
    Node* backIcon = Stretch(back->AddChild("Icon"), 22, 22, 22, 22);
    AddImage(backIcon, "icons/back")->raycastTarget = false;
    engine::Handle<game::PanelTweener> p(panel);
    MakeButton(back, backDisc, [p] {
        if (auto* x = p.Get()) x->SetInactive();
    });
    // The back button ends at 20 + 96 = 116, so the title's inset of 150 leaves a gap of 34.
    Node* title = Stretch(header->AddChild("Title"), 150, 30, 48, 60);
    Localized(AddText(title, 60, kInk, true), "SettingsTitle");

    // the list
    Node* view = Stretch(root->AddChild("Scroll"), 0, 0, 0, 200);
    view->AddComponent<game::BannerRoom>();  // the last row stays clear of the banner
    view->AddComponent<engine::RectMask>();
    // Draws nothing, but gives the view a surface the pointer can hit, so that a drag also scrolls
    // over rows whose own background lets the pointer through.
    AddImage(view, "ui/white", Color::Clear());
    // The height of 0 is a starting value: the column and FitHeight set it from the rows.
    Node* content = TopStrip(view->AddChild("Content"), 0);
    AddColumn(content, 0, {0, 0, 0, 60});
    FitHeight(content);
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->content = content;
    scroll->viewport = view;
    // A helper for the time of building. The handlers below capture the screen, labels or managers
    // they need, not this local object.
    SettingsList list(content);
    engine::Handle<SettingsScreen> sh(screen);
    // Copied into the rows and into listeners held by managers. The handle turns a late call into
    // nothing when the screen is gone.
    auto refresh = [sh] {
        if (auto* s = sh.Get()) s->Refresh();
    };

    // sound
    list.AddSection("SettingsSectionGame");
    // The list header's mute button shows the same state.
    Node* muteIcon = scene.root;
    // Walks down by name; the first name not found leaves null for the rest of the walk. The sound
    // row then still works and just has no header icon to update. Renaming one of these nodes
    // breaks the link without an error.
    for (const char* name : {"MainCanvas", "MainScreen", "ListScreen", "Header", "Mute", "Icon"})
        muteIcon = muteIcon ? muteIcon->FindChild(name) : nullptr;
    engine::Handle<Node> muteIconHandle(muteIcon);
    list.AddRow("SettingsSound", &screen->soundValue, [refresh, muteIconHandle] {
        if (Hub() && Hub()->soundManager) {
            // The toggle must come first, since the sprite read below is the one for the new
            // state.
            Hub()->soundManager->ToggleMuteButton();
            if (Node* icon = muteIconHandle.Get())
                if (auto* img = icon->GetComponent<engine::Image>()) img->SetSprite(Hub()->soundManager->currentMuteSprite);
        }
        refresh();
    });
    // language: one button per language the story has
    std::vector<std::string> languageKeys;
    // Both lists grow together, so pill `i` stands for `languages[i]`. For a language "en" the
    // pill's text key is "SettingsLanguage_en".
    for (const std::string& lang : scene.hub->database->GetLocalization().Languages()) {
        screen->languages.push_back(lang);
        languageKeys.push_back("SettingsLanguage_" + lang);
    }
    std::vector<std::string> langs = screen->languages;
    // The tap asks the manager for the change, and the refresh then marks the language the manager
    // reports, so the pills show what took effect.
    screen->markLanguage = list.AddChoices("SettingsLanguage", languageKeys, [langs, refresh](size_t i) {
        if (Hub() && Hub()->localisationManager && i < langs.size())
            Hub()->localisationManager->SetLanguageFromMenu(langs[i]);
        refresh();
    });
    // notifications: turning them on asks for the device's leave where it needs one (the browser);
    // refused, the switch goes back off and the note says why
    list.AddRow("SettingsNotifications", &screen->notificationsValue, [refresh, sh] {
        game::GameManager* hub = Hub();
        if (!hub || !hub->notificationsManager) return;
        // Taken before the request and carried into the callback, which needs to know what was
        // asked for as well as what came of it.
        const bool wanted = !hub->notificationsManager->Enabled();
        // The answer may come later, after a prompt, so the callback reaches the screen through
        // the handle.
        hub->notificationsManager->SetEnabled(wanted, [refresh, sh, wanted](bool on) {
            refresh();
            if (auto* s = sh.Get()) {
                // Asked on and refused (`wanted` true, `on` false) shows the note. Asked on and
                // granted hides it, and so does switching off, whatever `on` says.
                s->notificationsNote->GetNode()->Parent()->SetActive(wanted && !on);
                SettingsScreen::Set(s->notificationsNote, "SettingsNotificationsRefused");
            }
        });
    });
    // Added right after the switch's row so that it stands under it. The handler above looks the
    // field up when it runs, by which time it is set.
    screen->notificationsNote = list.AddNote();
    screen->notificationsNote->GetNode()->Parent()->SetActive(false);
    // privacy
    Node* privacyRow = list.AddRow("SettingsPrivacy", &screen->privacyValue, [] {
        if (Hub() && Hub()->privacyManager) Hub()->privacyManager->ShowConsentDialog();
    });
    if (scene.hub->privacyManager) {
        // The manager gets the row itself, and its change event refreshes the value, since the
        // answer comes after ShowConsentDialog was called and not from the tap.
        scene.hub->privacyManager->PrivacyManagerButton = privacyRow;
        scene.hub->privacyManager->onConsentChanged.AddListener([refresh](platform::ConsentAnswer) { refresh(); });
    }
    // sharing
    list.AddRow("SettingsShare", nullptr, [share] {
        if (share) share->ShareScreenshot();
    });
    screen->shareNote = list.AddNote();
    // The note under the share row appears with the first result.
    Node* noteRow = screen->shareNote->GetNode()->Parent();
    noteRow->SetActive(false);
    if (share) {
        engine::TextLabel* note = screen->shareNote;
        // An empty path means the share failed. Otherwise the path is put into the text, and
        // `copied` picks the wording that also mentions the copy.
        share->onShared.AddListener([note, noteRow](const std::string& path, bool copied) {
            noteRow->SetActive(true);
            if (path.empty())
                SettingsScreen::Set(note, "SettingsShareFailed");
            else
                SettingsScreen::Set(note, copied ? "SettingsShareSavedCopied" : "SettingsShareSaved", {path});
        });
    }
    // reading comfort
    list.AddSection("SettingsSectionReading");
    // The label fields go in by reference and are filled during the call; `refresh` reads them
    // through the screen when it runs.
    AddChatSpeedRow(list, screen->chatSpeedValue, refresh);
    AddReducedMotionRow(list, screen->reducedMotionValue, refresh);
    AddTextSizeRow(list, screen->textSizeValue, refresh);
    AddComfortSwitchRow(list, "SettingsReadAloud", screen->readAloudValue,
                        [](game::ReadingComfort& c) { c.SetReadAloud(!c.IsReadAloud()); }, refresh);
    AddComfortSwitchRow(list, "SettingsSendWithTap", screen->sendWithTapValue,
                        [](game::ReadingComfort& c) { c.SetSendWithTap(!c.IsSendWithTap()); }, refresh);
    AddComfortSwitchRow(list, "SettingsHighContrast", screen->highContrastValue,
                        [](game::ReadingComfort& c) { c.SetHighContrast(!c.IsHighContrast()); }, refresh);
    // achievements
    list.AddSection("SettingsSectionAchievements");
    list.AddRow("SettingsGameServices", &screen->signInValue, [refresh] {
        if (Hub() && Hub()->socialServicesManager) Hub()->socialServicesManager->SignInOutUserButton();
    });
    for (const AchievementConfig& a : options.services.achievements) {
        SettingsScreen::AchievementRow row{a.articyKey, a.googlePlayKey, nullptr};
        // AddRow writes the label into the local `row`, so the copy into the list has to come
        // after it, or the list would hold a null label.
        list.AddRow("Achievement_" + a.articyKey, &row.value, {});
        screen->achievementRows.push_back(row);
    }
    if (scene.hub->socialServicesManager) {
        // Signing in may finish after the tap has returned, so the rows follow the manager's
        // change event as well as the state at opening.
        scene.hub->socialServicesManager->onChanged.AddListener(refresh);
        // A request to show achievements opens this same screen, where they are a section of the
        // list.
        scene.hub->socialServicesManager->onShowAchievements.AddListener([p, refresh] {
            if (auto* x = p.Get()) x->SetActive();
            refresh();
        });
    }
    // outside pages
    list.AddSection("SettingsSectionAbout");
    list.AddRow("SettingsRate", nullptr, [] {
        if (Hub()) Hub()->RateGame();
    });
    list.AddRow("SettingsSupport", nullptr, [] {
        if (Hub()) Hub()->OpenSupportPage();
    });
    list.AddRow("SettingsTerms", nullptr, [] {
        if (Hub()) Hub()->OpenTermsOfUse();
    });
    list.AddRow("SettingsFacebook", nullptr, [] {
        if (Hub()) Hub()->OpenFacebookPage();
    });
    list.AddRow("SettingsInstagram", nullptr, [] {
        if (Hub()) Hub()->OpenInstagramPage();
    });
    list.AddRow("SettingsOtherGames", nullptr, [] {
        if (Hub()) Hub()->OpenStorePage("PELLIO");
    });
    AddAboutRow(list, *scene.hub);

    // Values may change while the screen is closed, so they are read again when the panel starts
    // to open.
    panel->StartIntroEvent.AddListener(refresh);
    // The language mark and the dates of the achievements depend on the language, and the dates
    // are passed in as finished text, so Refresh has to build them again.
    if (scene.hub->localisationManager)
        scene.hub->localisationManager->onLanguageChanged.AddListener([refresh](const std::string&) { refresh(); });
    root->SetActive(false);
    return panel;
}

}  // namespace

// ---- assembly ----

void BuildServicesScreens(GameScene& scene, const SceneOptions& options) {
    // Without a hub nothing is built. The builders below rely on this test and use `scene.hub`
    // directly.
    if (!scene.hub) return;
    game::GameManager& hub = *scene.hub;
    Node* canvasNode = scene.root->AddChild("ServicesCanvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    canvas->sortOrder = 30;  // over the left menu that opens the settings
    // The hub passes its width-or-height match to the canvases through this list, so a new canvas
    // needs an entry to scale like the others.
    hub.canvasScalers.push_back([canvas](float match) { canvas->matchWidthOrHeight = match; });
    // The consent sheet comes before everything, the start cover included.
    Node* sheetCanvasNode = scene.root->AddChild("ConsentCanvas");
    auto* sheetCanvas = sheetCanvasNode->AddComponent<engine::Canvas>();
    sheetCanvas->sortOrder = 120;
    hub.canvasScalers.push_back([sheetCanvas](float match) { sheetCanvas->matchWidthOrHeight = match; });

    // Made before the settings screen, which takes it for the share row and listens for its
    // results.
    auto* share = scene.root->AddChild("ShareManager")->AddComponent<game::ShareManager>();
    share->capture = options.captureScreen;
    share->copyToClipboard = options.copyToClipboard;

    hub.settingsScreen = BuildSettingsScreen(canvasNode, scene, options, share);

    ConsentSheet* sheet = BuildConsentSheet(sheetCanvasNode);
    sheet->autoAccept = options.autoplay;
    // With the option off, or without a consent service, `showForm` is left as it is and the sheet
    // stays hidden.
    if (options.consentSheet && hub.privacyManager && hub.privacyManager->ConsentService()) {
        engine::Handle<ConsentSheet> h(sheet);
        // The completion is handed to the sheet, which calls it once with the answer. If the sheet
        // is gone, it is answered Unknown at once, so that the service is not left waiting.
        hub.privacyManager->ConsentService()->showForm = [h](std::function<void(platform::ConsentAnswer)> done) {
            if (auto* s = h.Get())
                s->Open(std::move(done));
            else if (done)
                done(platform::ConsentAnswer::Unknown);
        };
    }
    // Comes after the assignment above, because it passes on the panel stored in the hub.
    RegisterWithNavigation(hub.settingsScreen);
}

}  // namespace app
