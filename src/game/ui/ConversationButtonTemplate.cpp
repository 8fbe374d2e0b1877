// ConversationButtonTemplate; see ConversationButtonTemplate.h.
#include "game/ui/ConversationButtonTemplate.h"

#include "dialogue/Database.h"
#include "dialogue/Objects.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLabel.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/Utilities.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/NotificationNewMessage.h"
#include "game/ui/WritingNotification.h"

namespace game {

void ConversationButtonTemplate::Awake() {
    if (!notificationNewMessageZone)
        notificationNewMessageZone = GetNode()->GetComponentInChildren<NotificationNewMessage>(true);
    if (!writingNot) writingNot = GetNode()->GetComponentInChildren<WritingNotification>(true);
}

void ConversationButtonTemplate::ShowWritingNotif(bool writing) {
    if (writingNot) writingNot->GetNode()->SetActive(writing);
}

void ConversationButtonTemplate::Update() {
    Sync();
}

void ConversationButtonTemplate::Sync() {
    if (!conversant) return;
    const ConversationButtonState& state = conversant->buttonState;
    if (buttonText && state.nameLocaKey != shownName) {
        shownName = state.nameLocaKey;
        buttonText->SetLocaKey(shownName);
    }
    if (profilePicture && state.picture != shownPicture) {
        shownPicture = state.picture;
        profilePicture->SetSprite(shownPicture);
    }
    if (static_cast<int>(state.writingShown) != shownWriting) {
        shownWriting = state.writingShown ? 1 : 0;
        ShowWritingNotif(state.writingShown);
    }
    if (buttonSubtitleCareTaker && buttonSubtitleCareTaker->LocaKey().empty() && conversant->chatLog &&
        conversant->chatLog->size() != shownLogSize) {
        shownLogSize = conversant->chatLog->size();
        if (engine::TextLabel* t = buttonSubtitleCareTaker->target) t->SetText(LastMessagePreview(*conversant));
    }
    if (notificationNewMessageZone &&
        (state.badgeMessages != shownMessages || state.badgeResponses != shownResponses)) {
        shownMessages = state.badgeMessages;
        shownResponses = state.badgeResponses;
        notificationNewMessageZone->NewNotificationUpdate(shownMessages, shownResponses);
    }
}

std::string ConversationButtonTemplate::LastMessagePreview(const NpcInfo& conversant, size_t maxCharacters) {
    if (!conversant.chatLog || !conversant.manager) return {};
    dialogue::ArticyDatabase* db = conversant.manager->Database();
    for (auto it = conversant.chatLog->rbegin(); it != conversant.chatLog->rend(); ++it) {
        if (it->Type != MessageType::Conversant && it->Type != MessageType::Player) continue;
        auto* fragment = db ? db->GetObject<dialogue::DialogueFragment>(it->EntryTechName) : nullptr;
        if (!fragment) return {};
        std::u32string text = engine::DecodeUtf8(engine::PlainText(Utilities::ReplaceTags(fragment->Text())));
        for (char32_t& c : text)
            if (c == U'\n') c = U' ';
        if (text.size() > maxCharacters) text = text.substr(0, maxCharacters - 1) + U"\u2026";
        return (it->Type == MessageType::Player ? "You: " : "") + engine::EncodeUtf8(text);
    }
    return {};
}

}  // namespace game
