// ConversationButtonTemplate: one conversant's button in the conversation list: portrait, name,
// subtitle, unread badge, typing indicator and the time of the last message. It follows its
// conversant's button state (name key, picture, typing, badge counts) and applies only what changed.
// Without a subtitle key of its own the subtitle previews the thread's last message ("You: " before
// the player's own, the writer's name in a group, emoji kept); while the conversant types, the
// typing indicator takes the preview's place.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"

#include <cstdint>
#include <string>

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

namespace game {

class LocalizedText;
class NotificationNewMessage;
class NpcInfo;
class WritingNotification;

class ConversationButtonTemplate : public engine::Behaviour {
public:
    LocalizedText* buttonText = nullptr;               // name
    LocalizedText* buttonSubtitleCareTaker = nullptr;  // subtitle
    NotificationNewMessage* notificationNewMessageZone = nullptr;
    engine::Image* profilePicture = nullptr;
    // The row's ground: tinted while its conversation is open beside the list (a wide window).
    engine::Image* background = nullptr;
    engine::Color backgroundColor;
    engine::Color openBackgroundColor;
    WritingNotification* writingNot = nullptr;
    NpcInfo* conversant = nullptr;  // the conversant this button opens (scene)
    // The last message's time today, else its day (scene; optional).
    engine::TextLabel* lastMessageTime = nullptr;

    // Activates the typing indicator for true, deactivates it for false.
    void ShowWritingNotif(bool writing);
    // Applies the conversant's current button state now.
    void Sync();
    // The preview of a thread's last conversant or player message: its text on one line, without
    // formatting but with its emoji, shortened to `maxCharacters` (the label cuts it to its width).
    static std::string LastMessagePreview(const NpcInfo& conversant, size_t maxCharacters = 80);

protected:
    void Awake() override;
    void Update() override;

private:
    std::string shownName, shownPicture;
    int32_t shownMessages = -1, shownResponses = -1;
    int shownWriting = -1;
    size_t shownLogSize = static_cast<size_t>(-1);
    std::string shownLanguage;
    int64_t shownDay = -1;
    void ApplyPreviewAndTime();
};

}  // namespace game
