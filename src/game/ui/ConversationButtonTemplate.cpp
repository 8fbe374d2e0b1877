// ConversationButtonTemplate; see ConversationButtonTemplate.h.
#include "game/ui/ConversationButtonTemplate.h"

#include "dialogue/Database.h"
#include "dialogue/Localization.h"
#include "dialogue/Objects.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLabel.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/Utilities.h"
#include "game/shell/GameManager.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/NotificationNewMessage.h"
#include "game/ui/UiTexts.h"
#include "game/ui/WritingNotification.h"

namespace game {

namespace {

// The last chapter kept for a thread whose current log is empty, or null.
const ChapterHistoryEntry* LastKeptChapter(const NpcInfo& conversant) {
    // A log with entries of its own needs no kept chapter, so null here tells both callers to use
    // the live log. A missing manager also gives null, so a non-null result implies
    // conversant.manager is set.
    if ((conversant.chatLog && !conversant.chatLog->empty()) || !conversant.manager) return nullptr;
    const SharedChapterHistory& history = conversant.manager->chapterHistory;
    if (!history) return nullptr;
    // Newest chapter first; chapters that hold no log for this conversant are passed over. The
    // pointer returned leads into the shared history, so use it at once and don't store it.
    for (auto it = history->rbegin(); it != history->rend(); ++it)
        if (ConversationManagerArticy::HistoryOf(*it, conversant)) return &*it;
    return nullptr;
}

}  // namespace

// References already assigned are kept; only null ones are looked up below this node.
void ConversationButtonTemplate::Awake() {
    if (!notificationNewMessageZone)
        notificationNewMessageZone = GetNode()->GetComponentInChildren<NotificationNewMessage>(true);
    if (!writingNot) writingNot = GetNode()->GetComponentInChildren<WritingNotification>(true);
}

void ConversationButtonTemplate::ShowWritingNotif(bool writing) {
    if (writingNot) writingNot->GetNode()->SetActive(writing);
    // The typing indicator sits where the subtitle is: one or the other.
    if (buttonSubtitleCareTaker) buttonSubtitleCareTaker->GetNode()->SetActive(!writing);
}

void ConversationButtonTemplate::Update() {
    Sync();
}

// Runs on every Update, so each part compares the state with the shown… fields and touches its
// widget only on a difference. A widget that is null leaves its shown… value alone, so the state
// is still applied once the widget is assigned.
void ConversationButtonTemplate::Sync() {
    if (!conversant) return;
    const ConversationButtonState& state = conversant->buttonState;
    if (buttonText && state.nameLocaKey != shownName) {
        shownName = state.nameLocaKey;
        buttonText->SetLocaKey(shownName);
    }
    // The colour is set on every pass, without a comparison. With a height of 1024 the limit is
    // 1280: a 1280 wide window counts as wide, a 768 wide one does not.
    if (background) {
        // Side by side (from 5:4 on) the list says which conversation is open.
        const bool wide = engine::Screen::Height() > 0 &&
                          static_cast<float>(engine::Screen::Width()) >= 1.25f * static_cast<float>(engine::Screen::Height());
        GameManager* hub = GameManager::instance;
        const bool open = wide && hub && hub->conversationDisplayManager &&
                          hub->conversationDisplayManager->currentConversationDisplayed == conversant;
        background->color = open ? openBackgroundColor : backgroundColor;
    }
    if (profilePicture && state.picture != shownPicture) {
        shownPicture = state.picture;
        profilePicture->SetSprite(shownPicture);
    }
    // shownWriting starts at -1, which equals neither 0 nor 1, so the first pass sets indicator
    // and subtitle whichever state holds.
    if (static_cast<int>(state.writingShown) != shownWriting) {
        shownWriting = state.writingShown ? 1 : 0;
        ShowWritingNotif(state.writingShown);
    }
    // The preview and the time follow the log, the language and the story's day.
    const dialogue::Localization* loc = dialogue::Localization::Default();
    const std::string language = loc ? loc->CurrentLanguage() : std::string();
    const ConversationManagerArticy* cm = conversant->manager;
    // Date() drops the time of day, so the clock moving within one day causes no refresh, while
    // passing midnight does.
    const int64_t day = cm ? cm->currentStoryDate.Date().Ticks() : 0;
    // Emptying the log changes its size too, say from 12 to 0, and the preview then moves on to
    // the last kept chapter.
    if (conversant->chatLog &&
        (conversant->chatLog->size() != shownLogSize || language != shownLanguage || day != shownDay)) {
        shownLogSize = conversant->chatLog->size();
        shownLanguage = language;
        shownDay = day;
        ApplyPreviewAndTime();
    }
    if (notificationNewMessageZone &&
        (state.badgeMessages != shownMessages || state.badgeResponses != shownResponses)) {
        shownMessages = state.badgeMessages;
        shownResponses = state.badgeResponses;
        notificationNewMessageZone->NewNotificationUpdate(shownMessages, shownResponses);
    }
}

// Dereferences conversant unchecked: Sync has tested it before calling.
void ConversationButtonTemplate::ApplyPreviewAndTime() {
    // A subtitle with its own key keeps its localized text; the preview is written straight to the
    // label only when the key is empty.
    if (buttonSubtitleCareTaker && buttonSubtitleCareTaker->LocaKey().empty())
        if (engine::TextLabel* t = buttonSubtitleCareTaker->target) t->SetText(LastMessagePreview(*conversant));
    if (!lastMessageTime) return;
    // Stays empty when no entry has a time, which clears the label instead of leaving an old time
    // on it.
    std::string shown;
    ConversationDisplayManager* screen =
        GameManager::instance ? GameManager::instance->conversationDisplayManager : nullptr;
    // Entries of a kept chapter are all dated by the day that chapter ended, combined with the
    // entry's own time.
    if (const ChapterHistoryEntry* kept = LastKeptChapter(*conversant)) {
        const ChatLogList& log = *ConversationManagerArticy::HistoryOf(*kept, *conversant);
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (!it->Time.empty()) {
                shown = RowTime(kept->EndStoryDate.Date(), it->Time, conversant->manager->currentStoryDate);
                break;
            }
    } else if (screen && conversant->chatLog && conversant->manager) {
        const auto days = screen->DaysOf(*conversant);
        // Days run parallel to the log, so one index serves both. The decrement inside the test
        // lets the unsigned index reach 0: three days visit 2, 1, 0, and an empty list visits
        // none.
        for (size_t i = days.size(); i-- > 0;)
            if (days[i]) {
                shown = RowTime(*days[i], (*conversant->chatLog)[i].Time, conversant->manager->currentStoryDate);
                break;
            }
    }
    lastMessageTime->SetText(shown);
}


// Walks from the newest entry back and returns at the first message whose fragment is found; the
// result is empty when there is none.
std::string ConversationButtonTemplate::LastMessagePreview(const NpcInfo& conversant, size_t maxCharacters) {
    if (!conversant.chatLog || !conversant.manager) return {};
    dialogue::ArticyDatabase* db = conversant.manager->Database();
    const ChapterHistoryEntry* kept = LastKeptChapter(conversant);
    const ChatLogList& log = kept ? *ConversationManagerArticy::HistoryOf(*kept, conversant) : *conversant.chatLog;
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        if (it->Type != MessageType::Conversant && it->Type != MessageType::Player) continue;
        // Looked up among all the story's objects: a message of a chapter whose package is no longer
        // loaded (an earlier chapter, or a reload in a later one) still previews.
        dialogue::ArticyObject* object = db ? db->FindObject(it->EntryTechName) : nullptr;
        auto* fragment = object ? object->As<dialogue::DialogueFragment>() : nullptr;
        if (!fragment) continue;  // an entry the story no longer has: the one before it previews
        // The text as a reader sees it on one line: formatting dropped, emoji sprites kept (a
        // message of emoji alone still previews), at most `maxCharacters` (a sprite counts one).
        std::string text;
        size_t count = 0;
        bool cut = false;
        // Tags are replaced before parsing because the player's name goes in as markup, which the
        // parser must turn back into plain characters.
        const std::string markup = Utilities::ReplaceTags(fragment->Text());
        for (const engine::TextSpan& span : engine::ParseRichText(markup)) {
            // Tested only when another span follows, so a text of exactly maxCharacters that ends
            // there gets no ellipsis.
            if (count >= maxCharacters) {
                cut = true;
                break;
            }
            if (span.kind == engine::TextSpan::Kind::Sprite) {
                text += "<sprite name=" + span.spriteName + ">";
                ++count;
            } else {
                std::u32string part = span.kind == engine::TextSpan::Kind::LineBreak ? U" " : span.text;
                for (char32_t& c : part)
                    if (c == U'\n' || c == U'\t') c = U' ';
                // With 75 counted and a part of 10, 85 exceeds 80: five characters are kept and
                // count becomes 80. Cutting before the UTF-8 encoding means no character is split.
                if (count + part.size() > maxCharacters) {
                    part = part.substr(0, maxCharacters - count);
                    cut = true;
                }
                count += part.size();
                text += engine::EncodeUtf8(part);
            }
        }
        // The ellipsis comes on top of maxCharacters, as do the player and sender wordings below.
        if (cut) text += "\u2026";
        if (it->Type == MessageType::Player) return UiText(ui::kPreviewYou, {text});
        // In a group, the writer's name first.
        NpcInfo* speaker =
            conversant.isGroupedConversation ? conversant.manager->ConversantForEntity(fragment->SpeakerEntity()) : nullptr;
        // An unknown speaker, or one that is the group conversant itself, gets the bare text.
        if (speaker && speaker != &conversant) return UiText(ui::kPreviewSender, {ConversantName(*speaker), text});
        return text;
    }
    return {};
}

}  // namespace game
