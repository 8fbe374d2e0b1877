// The endings (see EndingsManager.h). Sections: reaching an ending; lookups; the screen.
#include "game/chapters/EndingsManager.h"

#include "dialogue/Localization.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "game/chapters/ChaptersManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/ScreenTexts.h"

#include <algorithm>

namespace game {

namespace {

GameManager* Hub() {
    return GameManager::instance;
}

// The thread whose last entry is the one logged last: the thread the ending ends in.
NpcInfo* ThreadOfLastEntry() {
    // The match is on the entry's technical name, and the first thread in the array whose back
    // entry fits wins. Null comes back when nothing has been logged or no thread ends on that
    // entry; `Update` then waits for no thread and lets only the delay run.
    ConversationManagerArticy* cm = Hub() ? Hub()->conversationManager : nullptr;
    if (!cm || cm->currentLastDialogueLogged.empty()) return nullptr;
    for (NpcInfo* npc : cm->npcsInfoArray)
        if (npc && npc->chatLog && !npc->chatLog->empty() &&
            npc->chatLog->back().EntryTechName == cm->currentLastDialogueLogged)
            return npc;
    return nullptr;
}

}  // namespace

// ---- reaching an ending ----

void EndingsManager::ReachEnding(const std::string& key) {
    const EndingInfo* ending = Find(key);
    if (!ending) {
        engine::Log::Warning("[Story] ReachEnding: no ending \"{0}\" in the scene configuration", key);
        return;
    }
    // The list is shared with the save record and can be null, so it is created before the first
    // key goes in. `IsFound` keeps a replayed ending from being listed twice.
    if (!endingsFound) endingsFound = NewTextList();
    if (!IsFound(key)) endingsFound->push_back(key);
    engine::Log::Info("[Endings] Ending reached: {0} ({1} of {2} found)", key, FoundCount(), Total());
    pendingKey = key;
    pendingThread = ThreadOfLastEntry();
    shownFor = 0.0f;
    // Saving comes last, once the found list and the pending key are both set, so the record is
    // written from the complete state.
    if (Hub()) Hub()->SaveGame();
}

void EndingsManager::RestorePendingEnding(const std::string& key) {
    // An empty key, or one the scene configuration does not have, leaves the pending state
    // untouched. Neither the found list nor the save is changed here.
    if (key.empty() || !Find(key)) return;
    pendingKey = key;
    pendingThread = ThreadOfLastEntry();
    shownFor = 0.0f;
}

void EndingsManager::CancelPendingEnding() {
    pendingKey.clear();
    pendingThread = nullptr;
    shownFor = 0.0f;
}

void EndingsManager::Update() {
    if (pendingKey.empty()) return;
    ConversationDisplayManager* screen = Hub() ? Hub()->conversationDisplayManager : nullptr;
    // The last message must have been seen where it was written: the thread on screen, at its end.
    bool atTheEnd = pendingThread == nullptr;
    if (pendingThread && screen && screen->currentConversationDisplayed == pendingThread)
        atTheEnd = pendingThread->notificationNewMessagesNotSeen == 0 && screen->IsConversationEndSeen();
    // Leaving the thread or scrolling off its end restarts the count. With a delay of 2.5 s, a
    // player who looks away after 2.0 s waits the full 2.5 s again on return.
    if (!atTheEnd) {
        shownFor = 0.0f;
        return;
    }
    shownFor += engine::Time::UnscaledDeltaTime();
    if (shownFor < delayAfterLastMessage) return;
    // The lookup must come before the cancel, which clears `pendingKey`. The pointer stays good
    // afterwards because it points into `endings`, not into the pending state.
    const EndingInfo* ending = Find(pendingKey);
    CancelPendingEnding();
    if (ending) ShowEnding(*ending);
    // Shown: a relaunch does not show it again.
    if (Hub()) Hub()->SaveGame();
}

// ---- lookups ----

const EndingInfo* EndingsManager::Find(const std::string& key) const {
    for (const EndingInfo& e : endings)
        if (e.key == key) return &e;
    return nullptr;
}

bool EndingsManager::IsFound(const std::string& key) const {
    return endingsFound && std::find(endingsFound->begin(), endingsFound->end(), key) != endingsFound->end();
}

int EndingsManager::FoundCount() const {
    // Counts over the configuration, not over the saved list, so a saved key without a configured
    // ending adds nothing: saved {a, x} against configured {a, b} gives 1 of 2.
    return static_cast<int>(std::count_if(endings.begin(), endings.end(),
                                          [this](const EndingInfo& e) { return IsFound(e.key); }));
}

std::string EndingsManager::TitleOf(const EndingInfo& ending) {
    const dialogue::Localization* loc = dialogue::Localization::Default();
    // A title key missing from the localisation shows the ending's own key instead.
    if (loc && loc->HasKey(ending.titleKey)) return loc->Localize(ending.titleKey);
    return ending.key;
}

std::string EndingsManager::JournalText() const {
    std::string text = UiText(ui::kEndingsFoundInJournal, {std::to_string(FoundCount()), std::to_string(Total())});
    for (const EndingInfo& e : endings)
        text += "\n" + (IsFound(e.key) ? "\u2022 " + TitleOf(e) : UiText(ui::kEndingNotFound));
    return text;
}

// ---- the screen ----

void EndingsManager::ShowEnding(const EndingInfo& ending) {
    // Remembered separately because `Update` has already cleared the pending key by now, and
    // `BackToChapter` needs to know the ending after the screen is up.
    shownKey = ending.key;
    const int found = FoundCount();
    if (fillEndingScreen) fillEndingScreen(ending, found, Total());
    if (endingScreen && !endingScreen->stateIsActive) endingScreen->SetActive();
    EndingEvent event{ending.key, TitleOf(ending), found, Total()};
    for (const auto& listener : endingListeners) listener(event);
}

void EndingsManager::CloseEndingScreen() {
    if (endingScreen && endingScreen->stateIsActive) endingScreen->SetInactive();
}

void EndingsManager::BackToChapter() {
    const EndingInfo* ending = Find(shownKey);
    CloseEndingScreen();
    // The screen has closed by this point even when there is no ending or journal to go to.
    if (!ending || !Hub() || !Hub()->chaptersManager) return;
    Hub()->chaptersManager->OpenJournalOnChapter(ending->chapter);
}

}  // namespace game
