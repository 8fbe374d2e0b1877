// NpcInfo: one conversant (a character who writes to the player) and the state of its conversation
// thread: chat log, offered responses, unseen count, must-be-seen hold and conversation button.
//
// A conversant message waits (the random pause plus the reading time of the previous message, or
// the fragment's Writing_AI phases), shows the typing indicator while it types, moves the story
// clock by the whole time and is logged through the conversation manager.
#pragma once

#include "dialogue/FlowPlayer.h"
#include "engine/Behaviour.h"
#include "game/story/ArticyRef.h"
#include "game/story/DialogueEntryLogged.h"
#include "game/ui/ProfilePictures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

class ConversationManagerArticy;

// What the conversation button shows; the screen draws it.
struct ConversationButtonState {
    std::string nameLocaKey;
    std::string picture;
    bool writingShown = false;
    int32_t badgeMessages = 0;
    int32_t badgeResponses = 0;
};

class NpcInfo : public engine::Behaviour {
public:
    bool isGroupedConversation = false;
    std::string firstNameLocaKey;
    std::string threadBackground;
    ArticyRef entityRef;
    dialogue::Entity* entity = nullptr;
    std::string messagePrefab;
    bool isButtonVisibleForBeginning = true;
    bool isButtonCurrentlyVisible = true;
    int32_t buttonSiblingIndexForBeginning = 0;
    float writingTimeMin = 0.1f;
    float writingTimeAdd = 0.05f;
    float timeBeforeWritingMin = 0.5f;
    float timeBeforeWritingAdd = 0.5f;
    float readingTimeMin = 0.1f;
    float readingTimeAdd = 0.05f;
    // The thread's button in the conversation list (its node's sibling order is the list order).
    engine::Node* button = nullptr;
    ConversationButtonState buttonState;
    ProfilePictures profilePictures;
    SharedChatLog chatLog = NewChatLog();
    std::vector<dialogue::Branch> currentResponsesArticy;
    engine::RoutineHandle addingRoutine;
    bool isWriting = false;
    // Who writes the message being typed (a member, in a group thread); read while isWriting.
    NpcInfo* writingSpeaker = nullptr;
    bool mustBeSeenBeforeContinue = false;
    int32_t notificationNewMessagesNotSeen = 0;

    // The manager this conversant belongs to (set by the scene builder).
    ConversationManagerArticy* manager = nullptr;

    // Called on the thread (`lastConversant`); `speakingConv` is the conversant who speaks.
    void NPCMessageReceived(dialogue::DialogueFragment* fragment, NpcInfo* speakingConv);

    void InitEntityRef();
    void InitNPC();
    void SetButtonVisibleState(bool visible);
    void SetButtonAtTop();
    void SetButtonConversantName();
    void UpdateButtonInfo();
    void UpdateNotificationNewMessageAndResponse();
    void ShowWritingAttempts();
    // The button's position in its list.
    int32_t ButtonSiblingIndex() const;

    // The reading or typing time of a logged entry's text with this conversant's settings (0 when
    // the fragment is not in a loaded package).
    float ReadingTimeOfEntry(const DialogueEntryLogged& entry) const;

protected:
    void Awake() override;

private:
    engine::Routine AddingRoutine(std::string techName, std::vector<float> times, bool mustBeSeen, bool neverSent);
};

}  // namespace game
