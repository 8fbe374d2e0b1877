// ConversationDisplayManager: the conversation screen's controller, as the story sees it.
//
// Interim form: it keeps which conversation is on screen and the screen-side flags the story sets
// (typing zone, move-forward button, the two zones, responses shown), with no drawing. With
// `readerPresent` (QA autoplay) the end of the open thread counts as seen as soon as an entry lands
// or the thread is opened, which lets must-be-seen messages release the flow; without it the flow
// waits until `CheckConversationEndSeen` is called. The real screen replaces this class.
#pragma once

#include "engine/Behaviour.h"
#include "game/story/DialogueEntryLogged.h"

#include <cstdint>

namespace game {

class NpcInfo;

class ConversationDisplayManager : public engine::Behaviour {
public:
    NpcInfo* currentConversationDisplayed = nullptr;
    bool readerPresent = false;
    bool threadHidden = false;

    // What the story has asked the screen to show.
    bool writingZoneShown = false;
    bool moveForwardButtonShown = false;
    bool activeConversantZoneShown = true;
    bool totalNotificationsZoneShown = true;
    int32_t displayedResponses = 0;
    int32_t totalUnseenMessages = 0;
    int32_t totalPendingResponses = 0;

    // Opens a conversation (null: re-opens the current one).
    void DisplayConversation(NpcInfo* conversant);
    void NewMessageIncoming(NpcInfo* conversant, const DialogueEntryLogged& newLogEntry, MessageType type);
    void DisplayResponses();
    void HideResponses();
    void CleanConversation() {}
    void UpdateNotificationNewMessageDisplay();
    void UpdateDisplayResponseMenuButton() {}
    void UpdateDisplayedProfilePictures() {}
    bool IsConversationThreadHidden() const { return threadHidden; }
    // The end of the open thread has been seen: unseen count cleared, a must-be-seen hold released.
    void CheckConversationEndSeen();

    void ShowWritingZone(bool shown) { writingZoneShown = shown; }
    void ShowMoveForwardButton(bool shown) { moveForwardButtonShown = shown; }
    void ShowActiveConversantZone(bool shown) { activeConversantZoneShown = shown; }
    void ShowTotalNotificationsZone(bool shown) { totalNotificationsZoneShown = shown; }

protected:
    void Start() override;
};

}  // namespace game
