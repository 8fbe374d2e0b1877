// TextingLineTemplate and ThoughtThreadTemplate: the thread's bubbles.
#include "game/ui/TextingLineTemplate.h"

#include "dialogue/Database.h"
#include "dialogue/Features.h"
#include "dialogue/Objects.h"
#include "engine/render/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "game/story/ReadingComfort.h"
#include "game/story/Utilities.h"
#include "game/ui/FadeTweens.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/MediaContentManager.h"
#include "game/ui/ThoughtThreadTemplate.h"
#include "game/ui/UiTexts.h"

#include <algorithm>

namespace game {

namespace {

// Null until the GameManager and its conversation manager exist; the callers test for it.
ConversationManagerArticy* Manager() {
    GameManager* hub = GameManager::instance;
    return hub ? hub->conversationManager : nullptr;
}

dialogue::DialogueFragment* FragmentOf(const DialogueEntryLogged& entry) {
    ConversationManagerArticy* cm = Manager();
    dialogue::ArticyDatabase* db = cm ? cm->Database() : nullptr;
    // Among all the story's objects: an earlier chapter's message (its package unloaded) still shows.
    dialogue::ArticyObject* object = db ? db->FindObject(entry.EntryTechName) : nullptr;
    return object ? object->As<dialogue::DialogueFragment>() : nullptr;
}

// Steps shared by both bubble kinds: text key, photo, spacing, pop-in.
void InitCommon(LocalizedText* subtitleLine, engine::Node* additionalSpaceElement, engine::Node* bubble,
                const DialogueEntryLogged& entry, bool sameSpeaker) {
    dialogue::DialogueFragment* fragment = FragmentOf(entry);
    // Set for every message, with an empty key when the fragment is not found, so the bubble does
    // not keep the key of the message it showed before.
    if (subtitleLine) subtitleLine->SetLocaKey(std::string(fragment ? fragment->LocaKey_Text() : ""));
    // A pooled bubble may still hold the photo of the message it showed before.
    MediaContentManager* media = GameManager::instance ? GameManager::instance->mediaContentManager : nullptr;
    if (media && bubble) {
        // Must come before PhotoToSpawn, or it would take away the photo just added for this
        // message.
        media->DetachPhotosFrom(bubble);
        auto* content = fragment ? fragment->GetFeature<dialogue::Feature_Media_ContentFeature>() : nullptr;
        if (content && !content->Picture_Name().empty()) media->PhotoToSpawn(content->Picture_Name(), bubble);
    }
    // The extra space separates speakers, so it is switched off between messages in a row from the
    // same one.
    if (additionalSpaceElement) additionalSpaceElement->SetActive(!sameSpeaker);
}

// Each member of a group keeps one colour for their name, as messengers do: the colour of their place
// among the conversants (distinct for the first six).
engine::Color SenderColor(const NpcInfo& speaker) {
    static const engine::Color palette[] = {
        engine::ColorFromHex(0xBE185D), engine::ColorFromHex(0x1D4ED8), engine::ColorFromHex(0xC2410C),
        engine::ColorFromHex(0x15803D), engine::ColorFromHex(0x7E22CE), engine::ColorFromHex(0x0E7490)};
    // The colour depends on the position in `npcsInfoArray`, so reordering that list recolours the
    // names. The seventh conversant, at place 6, gets 6 % 6 = 0 and shares the first colour. A
    // speaker without a manager uses place 0.
    size_t place = 0;
    if (const ConversationManagerArticy* cm = speaker.manager) {
        const auto& all = cm->npcsInfoArray;
        place = static_cast<size_t>(std::find(all.begin(), all.end(), &speaker) - all.begin());
    }
    return palette[place % (sizeof(palette) / sizeof(palette[0]))];
}

// A curve set on the bubble wins; otherwise OutBack goes a little past full size and settles back.
std::function<float(float)> EaseOrDefault(const std::function<float(float)>& curve) {
    if (curve) return curve;
    return [](float t) { return engine::Evaluate(engine::Ease::OutBack, t); };
}

}  // namespace

// ---- TextingLineTemplate ----

void TextingLineTemplate::RegisterTextHandler() {
    // A handler that is already set is kept, so calling this again changes nothing. The handler is
    // a static function and holds no pointer to the bubble.
    if (subtitleLine && !subtitleLine->onTextDelivered)
        subtitleLine->onTextDelivered = &TextingLineTemplate::AssignDialogueText;
}

void TextingLineTemplate::Start() {
    RegisterTextHandler();
}

void TextingLineTemplate::AssignDialogueText(engine::TextLabel* aTargetComponent, const std::string& aLocalizedText) {
    // Tags are replaced first, so the test for a text that is only emoji sees the final text.
    if (aTargetComponent)
        aTargetComponent->SetText(Utilities::UpdateEmojisSizeIfAlone(Utilities::ReplaceTags(aLocalizedText)));
}

// Resets a bubble that may come from the pool, then fills it. Sender name and separator are hidden
// here, so a caller that wants them must ask after this call, not before.
void TextingLineTemplate::InitMessage(const DialogueEntryLogged& dialogue, bool newIncoming, bool sameSpeaker) {
    // InitMessage can run before Start, and the handler has to be in place before InitCommon sets
    // the text key.
    RegisterTextHandler();
    messageType = dialogue.Type;
    // Cleared first, so a player's message does not keep the speaker of the bubble's last use.
    // SetProfileSprite below reads both this and the type.
    speakingConversant = nullptr;
    if (messageType == MessageType::Conversant)
        if (ConversationManagerArticy* cm = Manager())
            speakingConversant = cm->FindNpcSpeakerFromTechName(dialogue.EntryTechName);
    if (portraitImage) portraitImage->GetNode()->SetActive(true);
    ShowSenderName(false);
    // With no day given the second argument is not read, so a default date will do.
    ShowDaySeparator(std::nullopt, engine::DateTime());
    if (subtitleTime) subtitleTime->SetText(dialogue.Time);
    SetProfileSprite();
    InitCommon(subtitleLine, additionalSpaceElement, bubble, dialogue, sameSpeaker);
    // Undoes the zero scale or fade an earlier pop may have left, for messages that appear without
    // one.
    if (bubble) bubble->Rect().scale = {1.0f, 1.0f};
    if (portraitImage) portraitImage->GetNode()->Rect().scale = {1.0f, 1.0f};
    ShowOpaque(bubble);
    if (portraitImage) ShowOpaque(portraitImage->GetNode());
    // Comes last, because it shrinks or fades the bubble and the resets above would undo that.
    if (newIncoming) LaunchPopSequence();
}

void TextingLineTemplate::ShowSenderName(bool shown) {
    // A name needs a known conversant and a label, so a player's message shows none even when
    // asked to. Relies on InitMessage having set the speaker.
    shown = shown && speakingConversant && senderName;
    if (senderNameElement) senderNameElement->SetActive(shown);
    if (!shown) return;
    senderName->SetLocaKey(speakingConversant->firstNameLocaKey);
    if (engine::TextLabel* label = senderName->target) label->color = SenderColor(*speakingConversant);
}

void TextingLineTemplate::ShowDaySeparator(std::optional<engine::DateTime> day, const engine::DateTime& today) {
    // The day is kept as a date, not only as text, so RenameDaySeparator can name it anew when
    // today changes.
    separatorDay = day;
    if (daySeparator) daySeparator->SetActive(day.has_value());
    RenameDaySeparator(today);
}

void TextingLineTemplate::ShowChapterDivider(const std::string& text) {
    // Shares the separator's node and label. Without a stored day, RenameDaySeparator leaves the
    // divider's text alone.
    separatorDay.reset();
    if (daySeparator) daySeparator->SetActive(true);
    if (daySeparatorLabel) daySeparatorLabel->SetText(text);
}

void TextingLineTemplate::RenameDaySeparator(const engine::DateTime& today) {
    // The name depends on `today` as well as on the day, so a bubble on screen when the date
    // changes needs this call. Bubbles without a day are left as they are.
    if (daySeparatorLabel && separatorDay) daySeparatorLabel->SetText(DayName(*separatorDay, today));
}

void TextingLineTemplate::SetProfileSprite() {
    if (!portraitImage) return;
    if (messageType == MessageType::Player) {
        ConversationManagerArticy* cm = Manager();
        if (cm && cm->playerInfo) portraitImage->SetSprite(cm->playerInfo->profilePictures.Current());
    } else if (messageType == MessageType::Conversant && speakingConversant) {
        portraitImage->SetSprite(speakingConversant->profilePictures.Current());
    }
}

void TextingLineTemplate::OpenProfilePictureFS() {
    GameManager* hub = GameManager::instance;
    FullscreenImages* viewer = hub && hub->mediaContentManager ? hub->mediaContentManager->fullscreenImages : nullptr;
    if (!viewer) return;
    // Picks the same person as SetProfileSprite but takes the full-size picture; with no known
    // person the viewer is not opened.
    if (messageType == MessageType::Player) {
        ConversationManagerArticy* cm = Manager();
        if (cm && cm->playerInfo) viewer->InitFullscreen(cm->playerInfo->profilePictures.CurrentFullSize());
    } else if (messageType == MessageType::Conversant && speakingConversant) {
        viewer->InitFullscreen(speakingConversant->profilePictures.CurrentFullSize());
    }
}

void TextingLineTemplate::LaunchPopSequence() {
    // Stops an earlier pop without finishing it, since the new one sets its own starting values.
    popSeq.Kill();
    if (!bubble) return;
    if (ReducedMotion()) {
        // Fades in where it stands instead of growing.
        popSeq = engine::Sequence::Create();
        // The scale was already set to 1 in InitMessage, so only the opacity changes here. Join
        // lets the portrait fade along with the bubble.
        popSeq.Append(FadeInNode(bubble, kReducedMotionFade));
        if (portraitImage) popSeq.Join(FadeInNode(portraitImage->GetNode(), kReducedMotionFade));
        return;
    }
    // Both start at nothing and grow to 1 in half a second. The bubble may use its own curve,
    // while the portrait keeps OutBack.
    if (portraitImage) portraitImage->GetNode()->Rect().scale = {0.0f, 0.0f};
    bubble->Rect().scale = {0.0f, 0.0f};
    popSeq = engine::Sequence::Create();
    popSeq.Append(engine::Tween::Scale(bubble, 1.0f, 0.5f).SetEase(EaseOrDefault(BubbleAppearance)));
    if (portraitImage)
        popSeq.Join(engine::Tween::Scale(portraitImage->GetNode(), 1.0f, 0.5f).SetEase(engine::Ease::OutBack));
}

void TextingLineTemplate::OnDisable() {
    // A bubble hidden mid-pop (pooled, culled) comes back at full size.
    popSeq.Kill(true);
}

// ---- ThoughtThreadTemplate ----

void ThoughtThreadTemplate::RegisterTextHandler() {
    // Registers this class's own static function, which forwards to TextingLineTemplate so that
    // both kinds of bubble format text alike.
    if (subtitleLine && !subtitleLine->onTextDelivered)
        subtitleLine->onTextDelivered = &ThoughtThreadTemplate::AssignDialogueText;
}

void ThoughtThreadTemplate::Start() {
    RegisterTextHandler();
}

void ThoughtThreadTemplate::AssignDialogueText(engine::TextLabel* aTargetComponent, const std::string& aLocalizedText) {
    TextingLineTemplate::AssignDialogueText(aTargetComponent, aLocalizedText);
}

// The same order as in TextingLineTemplate, without portrait, sender name or separator: handler
// before the key, resets before the pop.
void ThoughtThreadTemplate::InitMessage(const DialogueEntryLogged& dialogue, bool newIncoming, bool sameSpeaker) {
    RegisterTextHandler();
    InitCommon(subtitleLine, additionalSpaceElement, bubble, dialogue, sameSpeaker);
    if (bubble) bubble->Rect().scale = {1.0f, 1.0f};
    ShowOpaque(bubble);
    if (newIncoming) LaunchPopSequence();
}

void ThoughtThreadTemplate::LaunchPopSequence() {
    // A pop still running from the bubble's last message would go on changing its scale against
    // the new one.
    popSeq.Kill();
    if (!bubble) return;
    if (ReducedMotion()) {
        popSeq = engine::Sequence::Create();
        popSeq.Append(FadeInNode(bubble, kReducedMotionFade));
        return;
    }
    bubble->Rect().scale = {0.0f, 0.0f};
    popSeq = engine::Sequence::Create();
    popSeq.Append(engine::Tween::Scale(bubble, 1.0f, 0.5f).SetEase(EaseOrDefault(BubbleAppearance)));
}

void ThoughtThreadTemplate::OnDisable() {
    // Finishing the pop leaves the thought at full size or full opacity for the next time it is
    // shown.
    popSeq.Kill(true);
}

}  // namespace game
