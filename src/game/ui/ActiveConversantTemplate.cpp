// ActiveConversantTemplate; see ActiveConversantTemplate.h.
#include "game/ui/ActiveConversantTemplate.h"

#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/story/NpcInfo.h"
#include "game/ui/ConversationButtonTemplate.h"
#include "game/ui/LocalizedText.h"

namespace game {

void ActiveConversantTemplate::UpdateConversant(NpcInfo* displayed) {
    if (!displayed) return;
    UpdateConvPicture(displayed);
    if (conversantName) conversantName->SetLocaKey(displayed->firstNameLocaKey);
    if (conversantUserName) {
        ConversationButtonTemplate* button =
            displayed->button ? displayed->button->GetComponent<ConversationButtonTemplate>() : nullptr;
        const std::string key =
            button && button->buttonSubtitleCareTaker ? button->buttonSubtitleCareTaker->LocaKey() : std::string();
        conversantUserName->SetLocaKey(key);
        // Without a subtitle of its own the header says what kind of thread it is.
        if (key.empty() && conversantUserName->target)
            conversantUserName->target->SetText(displayed->isGroupedConversation ? "Group chat" : "online");
    }
    if (threadBg && !displayed->threadBackground.empty()) threadBg->SetSprite(displayed->threadBackground);
}

void ActiveConversantTemplate::UpdateConvPicture(NpcInfo* displayed) {
    if (!displayed) return;
    const std::string picture = displayed->profilePictures.Current();
    if (conversantPicture) conversantPicture->SetSprite(picture);
    conversantPictureFullSize = picture;
}

}  // namespace game
