// TextingLineTemplate: the message bubble of a character (left, with portrait) or of the player
// (right). Initialised from one chat-log entry; pops in only when the message arrives while its
// thread is open.
//
// Scene (a pooled template): `bubble` is the rounded rectangle holding `subtitleLine` and
// `subtitleTime`; `portraitImage` sits beside it; `additionalSpaceElement` is a spacer above the
// bubble that shows only when the bubble starts a new run of messages. Optional: `senderNameElement`
// with `senderName` above the bubble (a group thread names who wrote each run) and `daySeparator`
// with `daySeparatorLabel` above everything (the first message of a day). Both are hidden by
// InitMessage; the conversation screen shows them.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Ease.h"
#include "engine/Tween.h"
#include "game/story/DialogueEntryLogged.h"

#include "engine/DateTime.h"

#include <functional>
#include <optional>
#include <string>

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

namespace game {

class LocalizedText;
class NpcInfo;

class TextingLineTemplate : public engine::Behaviour {
public:
    LocalizedText* subtitleLine = nullptr;
    engine::TextLabel* subtitleTime = nullptr;
    engine::Image* portraitImage = nullptr;
    engine::Node* additionalSpaceElement = nullptr;
    engine::Node* bubble = nullptr;
    // The pop-in's easing curve (0..1 -> 0..1, may overshoot).
    std::function<float(float)> BubbleAppearance;
    MessageType messageType = MessageType::Conversant;
    NpcInfo* speakingConversant = nullptr;
    engine::Node* senderNameElement = nullptr;
    LocalizedText* senderName = nullptr;
    engine::Node* daySeparator = nullptr;
    engine::TextLabel* daySeparatorLabel = nullptr;

    // The speaking conversant's name above the bubble (shown only for a known speaker).
    void ShowSenderName(bool shown);
    // The day's separator above the message, named from the story's `today`; none: no separator.
    void ShowDaySeparator(std::optional<engine::DateTime> day, const engine::DateTime& today);
    // The separator names an earlier chapter instead of a day ("Chapter 1 · The Lake House").
    void ShowChapterDivider(const std::string& text);
    // Names the separator again (the story's day changed while the thread was open).
    void RenameDaySeparator(const engine::DateTime& today);
    const std::optional<engine::DateTime>& SeparatorDay() const { return separatorDay; }

    void InitMessage(const DialogueEntryLogged& dialogue, bool newIncoming, bool sameSpeaker);
    // The current small portrait of the player or of the speaking conversant; unchanged when the
    // speaker of a character's message is unknown.
    void SetProfileSprite();
    // Bound to the portrait's click: the full-size picture of the same owner (nothing for an
    // unknown speaker).
    void OpenProfilePictureFS();
    // Tags, then emoji enlargement, onto the label.
    static void AssignDialogueText(engine::TextLabel* aTargetComponent, const std::string& aLocalizedText);
    void LaunchPopSequence();

protected:
    void Start() override;
    void OnDisable() override;

private:
    void RegisterTextHandler();
    std::optional<engine::DateTime> separatorDay;
    engine::Sequence popSeq;
};

}  // namespace game
