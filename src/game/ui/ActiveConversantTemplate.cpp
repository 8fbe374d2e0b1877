// ActiveConversantTemplate; see ActiveConversantTemplate.h.
#include "game/ui/ActiveConversantTemplate.h"

#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/story/NpcInfo.h"
#include "game/ui/ConversationButtonTemplate.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/UiTexts.h"

namespace game {

void ActiveConversantTemplate::UpdateConversant(NpcInfo* displayed) {
    if (!displayed) return;
    UpdateConvPicture(displayed);
    if (conversantName) conversantName->SetLocaKey(displayed->firstNameLocaKey);
    if (conversantUserName) {
        // The header borrows the subtitle key from the conversant's list button, so both show the
        // same subtitle. Without a button or subtitle the key is empty.
        ConversationButtonTemplate* button =
            displayed->button ? displayed->button->GetComponent<ConversationButtonTemplate>() : nullptr;
        const std::string key =
            button && button->buttonSubtitleCareTaker ? button->buttonSubtitleCareTaker->LocaKey() : std::string();
        conversantUserName->SetLocaKey(key);
        // Must follow SetLocaKey, because ShowTyping looks at the key to choose the text. It is
        // called even when nobody types, so that an empty key gets its group or online text.
        ShowTyping(displayed, displayed->isWriting);
    }
    if (threadBg && !displayed->threadBackground.empty()) threadBg->SetSprite(displayed->threadBackground);
}

void ActiveConversantTemplate::UpdateConvPicture(NpcInfo* displayed) {
    if (!displayed) return;
    const std::string picture = displayed->profilePictures.Current();
    if (conversantPicture) conversantPicture->SetSprite(picture);
    // Stored even when there is no portrait image to show it.
    conversantPictureFullSize = picture;
}

void ActiveConversantTemplate::ShowTyping(NpcInfo* displayed, bool typing) {
    if (!displayed || !conversantUserName) return;
    // The typing text goes straight to the label and leaves the key alone. That is what lets the
    // subtitle be restored afterwards.
    engine::TextLabel* label = conversantUserName->target;
    if (typing) {
        // A group says who types.
        NpcInfo* who = displayed->writingSpeaker;
        if (label)
            label->SetText(displayed->isGroupedConversation && who && who != displayed
                               ? UiText(ui::kIsTyping, {ConversantName(*who)})
                               : UiText(ui::kTyping));
        // Returning here keeps the subtitle code below from overwriting the typing text.
        return;
    }
    if (!conversantUserName->LocaKey().empty()) {
        // Writes the key's text back over the typing text.
        conversantUserName->Refresh();
    } else if (label) {
        // Without a subtitle of its own the header says what kind of thread it is.
        label->SetText(UiText(displayed->isGroupedConversation ? ui::kGroupChat : ui::kOnline));
    }
}

}  // namespace game
