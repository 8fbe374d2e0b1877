// The conversation manager (see ConversationManagerArticy.h). Sections: routing, continuing,
// logging, lookups, resets, waiting status, story clock.
#include "game/story/ConversationManagerArticy.h"

#include "engine/Log.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/InterludeManager.h"
#include "game/economy/AdsManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/services/SoundManager.h"
#include "game/shell/GameManager.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "game/story/ThoughtInfo.h"
#include "game/story/Utilities.h"
#include "game/story/ZodiridNarrationInfo.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace game {

namespace {

GameManager* Hub() {
    return GameManager::instance;
}

// Null without a hub or a display manager. The methods below then still update logs and state and
// leave out only the display.
ConversationDisplayManager* Screen() {
    return Hub() ? Hub()->conversationDisplayManager : nullptr;
}

// Null when the object is null, has no conversant feature, names no target, or names one that is
// not an entity. Callers read null as "no thread named".
dialogue::Entity* ConversantFeatureEntity(dialogue::ArticyObject* object) {
    const auto* conversant = object ? object->GetFeature<dialogue::Feature_ConversantFeature>() : nullptr;
    if (!conversant) return nullptr;
    dialogue::ArticyObject* target = conversant->Different_Conversant();
    return target ? target->As<dialogue::Entity>() : nullptr;
}

// The cue is passed as a pointer to a member of SoundManager, so callers can name a sound without
// testing the hub or the manager first. With either missing, nothing counts as playing.
bool IsSoundPlaying(engine::AudioSource SoundManager::*cue) {
    return Hub() && Hub()->soundManager && (Hub()->soundManager->*cue).IsPlaying();
}

void PlaySound(engine::AudioSource SoundManager::*cue) {
    if (Hub() && Hub()->soundManager) (Hub()->soundManager->*cue).Play();
}

}  // namespace

ConversationManagerArticy::ConversationManagerArticy() : currentStoryDate(2016, 11, 17, 22, 14, 0) {}

void ConversationManagerArticy::Start() {
    // The constructor's date remains only when there is no chapters manager.
    if (chaptersManager) currentStoryDate = chaptersManager->beginningDate;
    // A list filled in beforehand wins; the child objects are searched only when it is empty.
    if (npcsInfoArray.empty() && GetNode()) npcsInfoArray = GetNode()->GetComponentsInChildren<NpcInfo>(true);
}

dialogue::ArticyDatabase* ConversationManagerArticy::Database() const {
    return Hub() ? Hub()->Database() : nullptr;
}

dialogue::ArticyFlowPlayer* ConversationManagerArticy::FlowPlayer() const {
    return Hub() ? Hub()->articyFlowPlayer : nullptr;
}

// ---- routing ----

void ConversationManagerArticy::OnFlowPlayerPaused(dialogue::ArticyObject* object) {
    // Only the first pause after a restore is the repeat it was meant for.
    const bool instructionsDone = std::exchange(resumeWithInstructionsDone, false);
    // Good for a single pause. The flag is reset before anything else runs, so the pause after it
    // is routed as usual.
    if (mustIgnoreComingFlow) {
        mustIgnoreComingFlow = false;
        engine::Log::Warning("Must ignore coming flow!");
        return;
    }
    // What was offered at the previous pause is withdrawn before this one is routed, even when the
    // object turns out to be unusable.
    ClearLoggedResponses();
    if (!object) {
        engine::Log::Warning("Flow object received is null!");
        return;
    }
    auto* fragment = object->As<dialogue::DialogueFragment>();
    if (!fragment) {
        engine::Log::Warning("Flow object received is not a DialogueFragment!");
        return;
    }

    // The skip jump: the second time a fragment with a jump target is reached, the flow goes there.
    // Not on the fragment a loaded game resumes at (the last one logged): it is shown already and
    // what follows it has not been played.
    const auto* skip = fragment->GetFeature<dialogue::Feature_SkipFeature>();
    // First visit to a fragment with a target: its name is added to the seen list and the line is
    // shown. Second visit: the name is found and the flow starts on the target. When the target's
    // package is not loaded, the warning is logged and the line is shown once more.
    if (skip && fragment->TechnicalName != currentLastDialogueLogged) {
        dialogue::ArticyObject* target = skip->Jump_To_If_Already_Seen();
        if (target) {
            auto& seen = *flowsAlreadySeen;
            if (std::find(seen.begin(), seen.end(), fragment->TechnicalName) != seen.end()) {
                dialogue::ArticyDatabase* db = Database();
                if (db && db->IsInLoadedPackage(target) && FlowPlayer()) {
                    FlowPlayer()->StartOn(target);
                    // The flow has moved to the target, so the fragment this pause was for must
                    // not be routed any further.
                    return;
                }
                engine::Log::Warning("Object to jump to with feature_skip is not loaded in any package!");
            } else {
                seen.push_back(fragment->TechnicalName);
            }
        }
    }

    dialogue::Entity* speaker = fragment->SpeakerEntity();
    if (speaker) {
        if (NpcInfo* conversant = ConversantForEntity(speaker)) {
            if (conversant->isGroupedConversation) {
                // A line spoken by a grouped conversation is not logged. It only makes that thread
                // the current one, and the flow goes straight on.
                lastConversant = conversant;
                TryToGoToNextMessageOrResponse();
            } else {
                // With group G current, a line by B leaves lastConversant at G and lands in G's
                // thread with B as its speaker. With an ungrouped C current, lastConversant
                // becomes B and the line lands in B's own thread.
                if (!lastConversant || !lastConversant->isGroupedConversation) lastConversant = conversant;
                if (!IsRepeatOfLastLogged(*fragment, instructionsDone))
                    lastConversant->NPCMessageReceived(fragment, conversant);
            }
        } else if (playerInfo && speaker == playerInfo->entity) {
            // Picks the thread before the line is delivered. A fragment that names no conversant
            // stays in the current thread.
            FindConversant(fragment);
            if (!IsRepeatOfLastLogged(*fragment, instructionsDone))
                playerInfo->PCMessageReceived(lastConversant, fragment);
        } else if (thoughtInfo && speaker == thoughtInfo->entity) {
            FindConversant(fragment);
            if (!IsRepeatOfLastLogged(*fragment, instructionsDone))
                thoughtInfo->ThoughtMessageReceived(lastConversant, fragment);
        } else if (zodiridNarrationInfo && speaker == zodiridNarrationInfo->entity) {
            FindConversant(fragment);
            if (!IsRepeatOfLastLogged(*fragment, instructionsDone))
                zodiridNarrationInfo->ZodiridNarrationMessageReceived(lastConversant, fragment);
        } else if (zodiridFSManager && speaker == zodiridFSManager->entity) {
            saveOnNextZodiridFSReached = false;
            // Asked before SaveAtScreen, which would otherwise clear flowWentOnFrom and save the
            // page as one still waiting for its answer.
            if (!ResumeAfterAnsweredScreen(*fragment, instructionsDone)) {
                SaveAtScreen(*fragment);
                zodiridFSManager->ZodiridFSMessageReceived(fragment);
            }
        } else if (zodiridPopupManager && speaker == zodiridPopupManager->entity) {
            if (!ResumeAfterAnsweredScreen(*fragment, instructionsDone)) {
                SaveAtScreen(*fragment);
                zodiridPopupManager->ZodiridPopupMessageReceived(fragment);
            }
        } else if (pcResponseToZodiridEntity && speaker == pcResponseToZodiridEntity) {
            // Lines of this speaker are not logged or shown; the flow passes over them.
            TryToGoToNextMessageOrResponse();
        } else if (chaptersManager && speaker == chaptersManager->entity) {
            chaptersManager->InterludeMessageReceived(fragment);
        } else {
            engine::Log::Warning("Couldn't find entity speaking!");
            // An unknown speaker must not stall the story, so the line is dropped and the flow
            // goes on.
            TryToGoToNextMessageOrResponse();
        }
    }

    // Responses found during the routing above may have opened a thread for the new chapter
    // already. That cleared the flag, and this second opening is then skipped.
    if (lastConversant && chapterJustBegun) {
        engine::Log::Info("DISPLAYING RIGHT CONV NOW BECAUSE IT COMES FROM A CHAPTER");
        OpenThreadForNewChapter(lastConversant);
    }
}

void ConversationManagerArticy::OnBranchesUpdated(const std::vector<dialogue::Branch>&) {}

bool ConversationManagerArticy::IsRepeatOfLastLogged(const dialogue::DialogueFragment& fragment,
                                                     bool instructionsDone) {
    // This test also acts: by the time it returns true the flow has been sent on, so the caller
    // must neither show nor log the fragment. False leaves everything untouched.
    if (fragment.TechnicalName != currentLastDialogueLogged) return false;
    engine::Log::Warning(
        "Dialogue entry coming is the same as last entry logged, not displaying it. BE CAREFUL, scripts attached to "
        "this line are executed again...");
    if (instructionsDone)
        engine::Log::Info(
            "The save was made after the flow went on from this line: its instructions are not run again.");
    // Only a continuation from this pause skips them: offered responses are played as usual.
    continueWithInstructionsDone = instructionsDone;
    TryToGoToNextMessageOrResponse();
    // ContinueFlow uses up the flag, but an unseen message, a stopped flow or offered responses
    // can keep it from being reached. Without this reset the flag would wait and skip the
    // instructions of a later, unrelated line.
    continueWithInstructionsDone = false;
    return true;
}

void ConversationManagerArticy::SaveAtScreen(const dialogue::DialogueFragment& fragment) {
    // A page or popup is no entry of a thread, but the game resumes there: a relaunch shows it again
    // instead of the pages before it (the name asked again, a gift given again). Resumed on it, the
    // save says so already.
    if (fragment.TechnicalName == currentLastDialogueLogged && !FlowWentOnFromLastLogged()) return;
    // The position is set before SaveGame so that the save holds this screen as the last thing
    // reached, with the flow not yet gone on from it.
    currentLastDialogueLogged = fragment.TechnicalName;
    flowWentOnFrom.clear();
    if (Hub()) Hub()->SaveGame();
}

bool ConversationManagerArticy::ResumeAfterAnsweredScreen(const dialogue::DialogueFragment& fragment,
                                                         bool instructionsDone) {
    // Saved after the player answered it and the flow went on: it is not asked again, and what ran
    // after it (a gift) does not run twice.
    if (!instructionsDone || fragment.TechnicalName != currentLastDialogueLogged) return false;
    // Returning true tells the caller that the story has moved on and the screen must stay closed.
    // An unanswered screen returns false above and is shown again, unlike a repeated thread line,
    // which IsRepeatOfLastLogged passes over in both cases.
    engine::Log::Info("[Save] '{0}' was answered before the save: the story goes on after it.",
                      std::string(fragment.TechnicalName));
    continueWithInstructionsDone = true;
    TryToGoToNextMessageOrResponse();
    continueWithInstructionsDone = false;
    return true;
}

void ConversationManagerArticy::OpenThreadForNewChapter(NpcInfo* thread) {
    // Cleared before the screen is touched and even when there is none, so a chapter opens its
    // thread once.
    chapterJustBegun = false;
    if (ConversationDisplayManager* screen = Screen()) {
        screen->DisplayConversation(thread);
        screen->ShowActiveConversantZone(true);
        screen->ShowTotalNotificationsZone(true);
    }
}

// ---- continuing ----

void ConversationManagerArticy::TryToGoToNextMessageOrResponse() {
    // One unseen message in any thread holds the flow for all of them. Nothing here tries again,
    // so whoever clears mustBeSeenBeforeContinue or stopAnyFlowToContinue has to call this method
    // afterwards.
    for (NpcInfo* npc : npcsInfoArray)
        if (npc->mustBeSeenBeforeContinue) return;
    if (stopAnyFlowToContinue) return;
    // Once responses are offered the flow stays on this fragment until NextMessage is called with
    // the chosen branch.
    if (FindPlayerStoryResponses()) {
        if (Hub() && Hub()->adsManager) Hub()->adsManager->HideAdBanner();
        return;
    }
    ContinueFlow();
}

void ConversationManagerArticy::ContinueFlow() {
    dialogue::ArticyFlowPlayer* player = FlowPlayer();
    if (!player) return;
    // Marked before the move: the player may reach the next line while continuing, and logging
    // that line clears flowWentOnFrom. A mark made afterwards would be made with the newer line as
    // the last one logged.
    MarkFlowWentOn();
    // The flag is taken and cleared before the player moves, so pauses reached during the move do
    // not inherit it.
    if (std::exchange(continueWithInstructionsDone, false))
        player->ContinueWithInstructionsDone();
    else
        player->Continue();
}

bool ConversationManagerArticy::FindPlayerStoryResponses() {
    dialogue::ArticyFlowPlayer* player = FlowPlayer();
    if (!player || !playerInfo) return false;
    std::vector<dialogue::Branch> kept;
    // Of three branches, one invalid, one spoken by a character and one by the player, only the
    // last is kept and offered, and the flow waits. Without it nothing is kept, and the false
    // result lets the flow continue by itself.
    for (const dialogue::Branch& branch : player->AvailableBranches()) {
        if (!branch.IsValid || !branch.Target) continue;
        auto* target = branch.Target->As<dialogue::DialogueFragment>();
        if (target && playerInfo->entity && target->SpeakerEntity() == playerInfo->entity) kept.push_back(branch);
    }
    if (kept.empty()) return false;

    // The lists are filled by appending, so a second call at the same pause would offer each
    // response twice without this.
    ClearLoggedResponses();
    NpcInfo* lastThread = nullptr;
    for (const dialogue::Branch& branch : kept) {
        // Each response goes to the current thread unless it names another, so a single choice can
        // be spread over several threads. When the entity it names has no thread, the response is
        // left out with a warning and does not fall back to the current one.
        NpcInfo* thread = lastConversant;
        if (dialogue::Entity* named = ConversantFeatureEntity(branch.Target)) thread = ConversantForEntity(named);
        if (!thread) {
            engine::Log::Warning("No conversant for response found!");
            continue;
        }
        thread->currentResponsesArticy.push_back(branch);
        lastThread = thread;
    }
    for (NpcInfo* npc : npcsInfoArray) {
        if (npc->currentResponsesArticy.empty()) continue;
        if (!npc->isButtonCurrentlyVisible) npc->SetButtonVisibleState(true);
        npc->SetButtonAtTop();
        if (npc->currentResponsesArticy.size() >= 2)
            npc->currentResponsesArticy = Utilities::OrderResponses(npc->currentResponsesArticy);
    }
    // At the start of a chapter the thread of the last response placed is the one opened. This
    // comes before DisplayResponses, so the responses are drawn with that thread already on
    // screen.
    if (lastThread && chapterJustBegun) OpenThreadForNewChapter(lastThread);
    if (ConversationDisplayManager* screen = Screen()) screen->DisplayResponses();
    // The response sound gives way to the intro and to a new-message sound that is still playing.
    if (!IsSoundPlaying(&SoundManager::introAS) && !IsSoundPlaying(&SoundManager::notificationAS))
        PlaySound(&SoundManager::responseNotificationAS);
    return true;
}

void ConversationManagerArticy::NextMessage(const dialogue::Branch* branch) {
    dialogue::ArticyFlowPlayer* player = FlowPlayer();
    if (!player) return;
    // Marked before the move for the same reason as in ContinueFlow. Unlike there, this path has
    // no variant that skips instructions: a null branch simply continues.
    MarkFlowWentOn();
    if (!branch) {
        player->Continue();
    } else if (!player->Play(*branch)) {
        // The story changed under the offer: offer what it leads to now instead.
        TryToGoToNextMessageOrResponse();
    }
}

// ---- logging ----

void ConversationManagerArticy::AddToChatLog(NpcInfo* conversant, const std::string& techName, MessageType type,
                                             bool mustBeSeen, const std::string& timestamp) {
    if (!conversant) return;
    if (!conversant->isButtonCurrentlyVisible) conversant->SetButtonVisibleState(true);
    conversant->chatLog->emplace_back(techName, type, timestamp);
    // A copy, not a reference. The listeners and the display run below may lead to further
    // entries, and a growing list can move its elements.
    const DialogueEntryLogged entry = conversant->chatLog->back();
    previousMessageTypeReceived = type;
    if (mustBeSeen) conversant->mustBeSeenBeforeContinue = true;
    // Set before SaveGame, so the save names this line as the last one logged and not yet left
    // behind.
    currentLastDialogueLogged = techName;
    flowWentOnFrom.clear();
    if (type == MessageType::Conversant) {
        // The count stops at its maximum, since adding one more would overflow a signed integer.
        if (conversant->notificationNewMessagesNotSeen < std::numeric_limits<int32_t>::max())
            conversant->notificationNewMessagesNotSeen += 1;
        conversant->SetButtonAtTop();
    } else if (type == MessageType::Player) {
        if (!IsSoundPlaying(&SoundManager::introAS)) PlaySound(&SoundManager::sendingAS);
    }
    if (GameManager* hub = Hub()) {
        hub->SaveGame();
        if (hub->saveInCloudManager && hub->saveInCloudManager->uploadNextChatLogSave) {
            // A single request gives a single upload: the flag is cleared before the upload is
            // tried, so later entries do not repeat it.
            hub->saveInCloudManager->uploadNextChatLogSave = false;
            hub->saveInCloudManager->TryToUploadSave();
        }
    }
    for (const auto& listener : entryLoggedListeners) listener(*conversant, entry);
    if (ConversationDisplayManager* screen = Screen()) screen->NewMessageIncoming(conversant, entry, type);
    // Must stay last. Going on can reach the next line and enter this method again, so anything
    // placed after it would run once later entries are already logged. An entry that must be seen
    // stops here and leaves the flow waiting.
    if (!mustBeSeen) TryToGoToNextMessageOrResponse();
}

// ---- lookups ----

void ConversationManagerArticy::ClearLoggedResponses() {
    // The lists are emptied before the two displays are refreshed, so these no longer find the old
    // responses.
    for (NpcInfo* npc : npcsInfoArray) npc->currentResponsesArticy.clear();
    if (ConversationDisplayManager* screen = Screen()) {
        screen->UpdateNotificationNewMessageDisplay();
        screen->UpdateDisplayResponseMenuButton();
    }
}

void ConversationManagerArticy::FindConversant(dialogue::ArticyObject* object) {
    // lastConversant changes only when the object names an entity that has a thread; otherwise the
    // current thread is kept.
    if (dialogue::Entity* named = ConversantFeatureEntity(object))
        if (NpcInfo* conversant = ConversantForEntity(named)) lastConversant = conversant;
}

NpcInfo* ConversationManagerArticy::ConversantForEntity(const dialogue::Entity* entity) const {
    if (!entity) return nullptr;
    // Matched by Id and not by address, so an entity object from another database finds the same
    // thread as long as its Id is equal.
    auto it = npcsInfoArticy.find(entity->Id);
    return it == npcsInfoArticy.end() ? nullptr : it->second;
}

NpcInfo* ConversationManagerArticy::FindNpcSpeakerFromTechName(const std::string& techName) {
    dialogue::ArticyDatabase* db = Database();
    // Among all the story's objects: an earlier chapter's message (its package unloaded) still has a speaker.
    dialogue::ArticyObject* object = db ? db->FindObject(techName) : nullptr;
    auto* fragment = object ? object->As<dialogue::DialogueFragment>() : nullptr;
    if (!fragment) {
        engine::Log::Warning(
            "Trying to find a dialogue fragment that couldn't be retrieved in the database, package not loaded?");
        return nullptr;
    }
    dialogue::Entity* speaker = fragment->SpeakerEntity();
    // A fragment without a speaker gives null without a warning, unlike a name that matches no
    // fragment or a speaker who has no thread.
    if (!speaker) return nullptr;
    NpcInfo* conversant = ConversantForEntity(speaker);
    if (!conversant) engine::Log::Warning("Couldn't find npc speaker for a dialogue fragment!");
    return conversant;
}

// ---- earlier chapters ----

void ConversationManagerArticy::KeepChapterHistory(const std::string& chapterLeft) {
    ChapterHistoryEntry kept;
    kept.ChapterTechName = chapterLeft;
    kept.EndStoryDate = currentStoryDate;
    // The logs are copied under each conversant's object name, and HistoryOf looks them up by that
    // same name. Renaming a conversant's object cuts it off from the history kept so far.
    for (NpcInfo* npc : npcsInfoArray)
        if (npc && npc->GetNode() && npc->chatLog && !npc->chatLog->empty())
            kept.Conversations.Set(npc->GetNode()->Name(), *npc->chatLog);
    // A chapter left without a single message changes nothing, so an entry already kept under its
    // name survives.
    if (kept.Conversations.empty()) return;
    // A new list: saves still being written share the old one.
    auto next = std::make_shared<ChapterHistoryList>();
    // An older entry of the same chapter is left out and the new one goes to the end: with A and B
    // kept, leaving A again gives B, then the new A.
    if (chapterHistory)
        for (const ChapterHistoryEntry& chapter : *chapterHistory)
            if (chapter.ChapterTechName != kept.ChapterTechName) next->push_back(chapter);
    next->push_back(std::move(kept));
    chapterHistory = std::move(next);
}

void ConversationManagerArticy::TrimChapterHistory(const std::function<bool(const std::string&)>& keep) {
    if (!chapterHistory) return;
    auto next = std::make_shared<ChapterHistoryList>();
    for (const ChapterHistoryEntry& chapter : *chapterHistory)
        if (keep(chapter.ChapterTechName.value_or(""))) next->push_back(chapter);
    // The list is replaced only if something was dropped: three chapters with one refused give a
    // new list of two, and all refused give null, not an empty list. The old list is left as it
    // was for whoever shares it.
    if (next->size() != chapterHistory->size()) chapterHistory = next->empty() ? nullptr : std::move(next);
}

const ChatLogList* ConversationManagerArticy::HistoryOf(const ChapterHistoryEntry& chapter, const NpcInfo& conversant) {
    if (!conversant.GetNode()) return nullptr;
    const ChatLogList* log = chapter.Conversations.Find(conversant.GetNode()->Name());
    // A missing log and an empty one both give null, so callers need a single test. The pointer
    // leads into `chapter` and is good only while that entry exists.
    return log && !log->empty() ? log : nullptr;
}

// ---- resets ----

void ConversationManagerArticy::ReinitConversationsState() {
    // Comes first so that no routine still adding a message can write into the fresh logs.
    StopAllAddingRoutines();
    for (NpcInfo* npc : npcsInfoArray) {
        // A fresh list: the old one may be a save record's own, which must keep its entries.
        npc->chatLog = NewChatLog();
        npc->isWriting = false;
        npc->ShowWritingAttempts();
        npc->notificationNewMessagesNotSeen = 0;
        npc->mustBeSeenBeforeContinue = false;
    }
    ConversationDisplayManager* screen = Screen();
    if (screen) screen->CleanConversation();
    lastConversant = nullptr;
    flowWentOnFrom.clear();
    resumeWithInstructionsDone = false;
    // Runs after the unseen counts have been set to zero, because it also refreshes the
    // notification display.
    ClearLoggedResponses();
    if (screen) screen->HideResponses();
}

void ConversationManagerArticy::StopAllAddingRoutines() {
    for (NpcInfo* npc : npcsInfoArray) npc->addingRoutine.Stop();
    if (playerInfo) playerInfo->addingRoutine.Stop();
    if (thoughtInfo) thoughtInfo->addingRoutine.Stop();
    if (zodiridNarrationInfo) zodiridNarrationInfo->addingRoutine.Stop();
    // A stopped routine never leaves its waiting phase by itself.
    if (isWaitingTimeOn) SetWaitingTimeStatus(false);
}

// The milder reset: pending messages and the writing signs stop, while the logs, the unseen counts
// and the current thread stay as they are.
void ConversationManagerArticy::StopAlreadyLaunchedFlows() {
    StopAllAddingRoutines();
    for (NpcInfo* npc : npcsInfoArray) {
        npc->isWriting = false;
        npc->ShowWritingAttempts();
    }
}

// Clears what lies outside the threads: the popup, the full page and the interlude. Neither of the
// two resets above does this.
void ConversationManagerArticy::CleanFlowScreens() {
    if (zodiridPopupManager) zodiridPopupManager->ReinitPopupManager();
    if (zodiridFSManager) zodiridFSManager->ClearAll();
    if (Hub() && Hub()->interludeManager) Hub()->interludeManager->ReinitInterlude();
}

// ---- waiting status ----

void ConversationManagerArticy::SetWaitingTimeStatus(bool isWait) {
    isWaitingTimeOn = isWait;
    if (ConversationDisplayManager* screen = Screen()) screen->ShowMoveForwardButton(isWait);
    // A skip request ends with the wait it was made for, so the next wait runs its full length.
    if (!isWait) skipCurrentWaitingTime = false;
}

void ConversationManagerArticy::TryToSkipCurrentWaitingTime() {
    // A request made outside a wait is ignored; kept, it would cut short the next one.
    if (isWaitingTimeOn) skipCurrentWaitingTime = true;
}

void ConversationManagerArticy::InitEntityRef() {
    // The pointer belongs to the database it came from, so this has to run again when the hub
    // changes to another one. It is null when the reference is unset or its object is not loaded,
    // and no speaker is then matched against it.
    pcResponseToZodiridEntity = pcResponseToZodiridEntityRef.GetEntity(Database());
}

// ---- story clock ----

void ConversationManagerArticy::AdvanceStoryClock(double seconds) {
    // With a multiplier of 2, 30 seconds move the story date on by 60.
    currentStoryDate = currentStoryDate.AddSeconds(seconds * static_cast<double>(diegeticTimeMultiplier));
}

}  // namespace game
