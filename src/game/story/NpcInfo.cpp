// A conversant and its thread (see NpcInfo.h). Sections: the message and its routine, the button.
#include "game/story/NpcInfo.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/ReadingComfort.h"
#include "game/story/Utilities.h"
#include "game/ui/ConversationDisplayManager.h"

namespace game {

// ---- the message ----

void NpcInfo::NPCMessageReceived(dialogue::DialogueFragment* fragment, NpcInfo* speakingConv) {
    if (!fragment || !manager) return;
    // Without a named speaker the thread speaks for itself, so its own timings are used below.
    if (!speakingConv) speakingConv = this;
    // A group thread cannot be the speaker. The fragment is passed over unlogged, and the flow is
    // continued here because no routine starts that would do it later.
    if (speakingConv->isGroupedConversation) {
        engine::Log::Warning("speakingConv is a groupedConversation!!!");
        manager->TryToGoToNextMessageOrResponse();
        return;
    }

    std::vector<float> times;
    bool neverSent = false;
    bool mustBeSeen = false;
    // The fragment's own date step moves the clock first; the routine later adds the waiting and
    // typing time on top of it.
    if (auto* npc = fragment->As<dialogue::Template_NPC>()) {
        manager->currentStoryDate =
            Utilities::NewTimeForStory(manager->currentStoryDate, npc->Template().Feature_Date().Date_From_Last_Message());
        times = Utilities::GetWaitingAndWritingTimes(npc->Template().Feature_AI().Writing_AI());
        neverSent = npc->Template().Feature_Sent().Never_Sent();
        mustBeSeen = npc->Template().Feature_Seen().Must_Be_Seen();
    }

    // Without authored phases the first pause is drawn from the speaker's range: with the defaults
    // and a draw of 0.5 it is 0.5 + 0.5 * 0.5 = 0.75 s. Time to read the thread's last entry is
    // added when the player or another conversant wrote it; speakers don't reread their own
    // message.
    if (times.empty()) {
        float wait = speakingConv->timeBeforeWritingMin + speakingConv->timeBeforeWritingAdd * Utilities::Random01();
        if (!chatLog->empty()) {
            const DialogueEntryLogged& last = chatLog->back();
            if (last.Type == MessageType::Player) {
                wait += speakingConv->ReadingTimeOfEntry(last);
            } else if (last.Type == MessageType::Conversant) {
                NpcInfo* previous = manager->FindNpcSpeakerFromTechName(last.EntryTechName);
                if (previous && previous != speakingConv) wait += speakingConv->ReadingTimeOfEntry(last);
            }
        }
        times.push_back(wait);
    }
    // Phases alternate pause, typing, pause, typing. An odd count ends on a pause, so the typing
    // time of the real text is appended: {2} becomes {2, typing}, while {2, 1} stays as it is. A
    // message that is never sent may end on a pause, as if the speaker gave up writing.
    if (times.size() % 2 == 1 && !neverSent)
        times.push_back(Utilities::CalculateTimeWritingReading(fragment->Text(), speakingConv->writingTimeMin,
                                                               speakingConv->writingTimeAdd));

    // Set before the routine starts, since the routine may show the typing indicator before
    // StartRoutine returns.
    writingSpeaker = speakingConv;
    engine::RoutineHandle handle =
        StartRoutine(AddingRoutine(fragment->TechnicalName, std::move(times), mustBeSeen, neverSent));
    // A routine that already ended (it logged at once and the flow moved on) must not replace the
    // handle of a routine the nested flow started meanwhile.
    if (handle.IsRunning()) addingRoutine = handle;
}

// Uses the settings of the conversant it is called on, the one who reads, and not those of the
// entry's author.
float NpcInfo::ReadingTimeOfEntry(const DialogueEntryLogged& entry) const {
    dialogue::ArticyDatabase* db = manager ? manager->Database() : nullptr;
    auto* fragment = db ? db->GetObject<dialogue::DialogueFragment>(entry.EntryTechName) : nullptr;
    // A previous message outside the loaded packages has no text to read: it adds no reading time.
    if (!fragment) return 0.0f;
    return Utilities::CalculateTimeWritingReading(fragment->Text(), readingTimeMin, readingTimeAdd);
}

// The name and the times are taken by value because the routine outlives the call that started it;
// references would dangle after the first frame.
engine::Routine NpcInfo::AddingRoutine(std::string techName, std::vector<float> times, bool mustBeSeen,
                                       bool neverSent) {
    bool skipFirst = false;
    if (GameManager* hub = GameManager::instance; hub && hub->hasJustLoaded) {
        // The flag is cleared by the first message after a load, so only that message loses its
        // opening pause.
        hub->hasJustLoaded = false;
        skipFirst = true;
    }
    double totalTime = 0.0;
    manager->SetWaitingTimeStatus(true);
    for (size_t i = 0; i < times.size(); ++i) {
        // Counted before the skip below, so the story clock moves by the full time even when the
        // player doesn't wait for it.
        totalTime += times[i];
        if (skipFirst && i == 0) continue;
        // Odd positions are typing phases, even ones are pauses.
        isWriting = i % 2 == 1;
        ShowWritingAttempts();
        // The chat speed shortens or lengthens what the player waits; the story clock above keeps
        // the story's own times.
        float timer = times[i] * ChatTimingFactor();
        // A phase of 0 s still takes one frame, because the test includes zero. Once the skip flag
        // is up, this phase ends and the later ones pass at once for as long as it stays up.
        while (timer >= 0.0f && !manager->skipCurrentWaitingTime) {
            co_await engine::NextFrame();
            timer -= engine::Time::DeltaTime();
        }
    }
    manager->SetWaitingTimeStatus(false);
    isWriting = false;
    ShowWritingAttempts();
    // The clock moves before logging, so the entry is stamped with the time the message was
    // finished.
    manager->AdvanceStoryClock(totalTime);
    // Must come before the calls below: they continue the flow, which may start this thread's next
    // message and store its handle here. Resetting afterwards would lose that handle.
    addingRoutine.Reset();
    // An unsent message leaves no entry, only the elapsed time and the typing the player saw.
    if (neverSent)
        manager->TryToGoToNextMessageOrResponse();
    else
        manager->AddToChatLog(this, techName, MessageType::Conversant, mustBeSeen, manager->StoryTimeStamp());
}

// ---- the button ----

void NpcInfo::Awake() {
    // Remembers the position laid out in the scene, which InitNPC restores; without a button the
    // configured value stays.
    buttonSiblingIndexForBeginning = button ? button->SiblingIndex() : buttonSiblingIndexForBeginning;
}

void NpcInfo::InitEntityRef() {
    entity = entityRef.GetEntity(manager ? manager->Database() : nullptr);
    if (!entity || !manager) return;
    // The first conversant registered for an entity keeps it. A second one, or a repeated call,
    // returns here with its name and button left untouched.
    if (manager->npcsInfoArticy.count(entity->Id)) return;
    manager->npcsInfoArticy[entity->Id] = this;
    firstNameLocaKey = entity->LocaKey_DisplayName();
    SetButtonConversantName();
}

// Puts the picture, visibility and list position back to their starting values; the chat log and
// the counters are not touched.
void NpcInfo::InitNPC() {
    profilePictures.currentIndex = profilePictures.beginningIndex;
    SetButtonVisibleState(isButtonVisibleForBeginning);
    UpdateButtonInfo();
    if (button) button->SetSiblingIndex(buttonSiblingIndexForBeginning);
}

void NpcInfo::SetButtonVisibleState(bool visible) {
    isButtonCurrentlyVisible = visible;
    if (button) button->SetActive(visible);
}

void NpcInfo::SetButtonAtTop() {
    if (button) button->SetAsFirstSibling();
}

void NpcInfo::SetButtonConversantName() {
    buttonState.nameLocaKey = firstNameLocaKey;
}

void NpcInfo::UpdateButtonInfo() {
    buttonState.picture = profilePictures.Current();
}

// Copies the counts, so it has to be called again whenever the unseen count or the offered
// responses change.
void NpcInfo::UpdateNotificationNewMessageAndResponse() {
    buttonState.badgeMessages = notificationNewMessagesNotSeen;
    buttonState.badgeResponses = static_cast<int32_t>(currentResponsesArticy.size());
}

void NpcInfo::ShowWritingAttempts() {
    GameManager* hub = GameManager::instance;
    ConversationDisplayManager* screen = hub ? hub->conversationDisplayManager : nullptr;
    // Only the open thread drives the screen's writing zone; the button's indicator follows in any
    // case, so typing also shows in the list.
    if (screen && screen->currentConversationDisplayed == this) screen->ShowWritingZone(isWriting);
    buttonState.writingShown = isWriting;
}

int32_t NpcInfo::ButtonSiblingIndex() const {
    return button ? button->SiblingIndex() : buttonSiblingIndexForBeginning;
}

}  // namespace game
