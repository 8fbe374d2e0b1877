// ConversationManagerArticy: drives the story. It receives the flow player's pause for every dialogue
// fragment, applies the skip jump and the repeat check, routes the fragment by its speaker to a
// handler (conversant, player, thought, Zodirid narration, Zodirid page or popup, chapter marker),
// files the player's responses by thread, logs entries into the threads' chat logs and keeps the
// story clock.
//
// Sections: routing (OnFlowPlayerPaused), continuing (TryToGoToNextMessageOrResponse,
// FindPlayerStoryResponses, NextMessage), logging (AddToChatLog), lookups, resets, waiting status.
//
// The flow moves on only through TryToGoToNextMessageOrResponse, NextMessage and the skip jump.
// Calls nest: logging continues the flow, which may deliver the next pause before it returns.
// Main thread only.
#pragma once

#include "dialogue/FlowPlayer.h"
#include "engine/Behaviour.h"
#include "engine/DateTime.h"
#include "game/story/ArticyRef.h"
#include "game/persistence/SaveRecords.h"
#include "game/story/DialogueEntryLogged.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace game {

class NpcInfo;
class PlayerInfo;
class ThoughtInfo;
class ZodiridNarrationInfo;
class ZodiridFSManager;
class ZodiridPopupManager;
class ChaptersManager;

using SharedNameList = std::shared_ptr<std::vector<std::string>>;

class ConversationManagerArticy : public engine::Behaviour {
public:
    ConversationManagerArticy();

    NpcInfo* lastConversant = nullptr;
    std::string currentLastDialogueLogged;
    bool stopAnyFlowToContinue = false;
    engine::DateTime currentStoryDate;
    std::unordered_map<dialogue::ObjectId, NpcInfo*> npcsInfoArticy;
    std::vector<NpcInfo*> npcsInfoArray;
    PlayerInfo* playerInfo = nullptr;
    ThoughtInfo* thoughtInfo = nullptr;
    ZodiridNarrationInfo* zodiridNarrationInfo = nullptr;
    ZodiridFSManager* zodiridFSManager = nullptr;
    ZodiridPopupManager* zodiridPopupManager = nullptr;
    ChaptersManager* chaptersManager = nullptr;
    ArticyRef pcResponseToZodiridEntityRef;
    dialogue::Entity* pcResponseToZodiridEntity = nullptr;
    MessageType previousMessageTypeReceived = MessageType::Conversant;
    // Shared with the save record.
    SharedNameList flowsAlreadySeen = std::make_shared<std::vector<std::string>>();
    SharedNameList paidChoicesTechNames = std::make_shared<std::vector<std::string>>();
    bool chapterJustBegun = false;
    bool mustIgnoreComingFlow = false;
    float diegeticTimeMultiplier = 1.0f;
    int32_t currentChapterNumber = 0;
    int32_t highestChapterReachedNumber = 0;
    bool saveOnNextZodiridFSReached = false;
    bool skipCurrentWaitingTime = false;
    bool isWaitingTimeOn = false;
    // Set by a restore whose save was written after the flow had gone on from its last logged entry:
    // the repeat of that entry on resume continues without running the instructions on the way to
    // the next pause again. Used (and cleared) by the next pause.
    bool resumeWithInstructionsDone = false;

    // True when the flow has gone on from the last logged entry (the instructions between it and the
    // next pause have run); a new entry logged makes it false again.
    bool FlowWentOnFromLastLogged() const {
        return !currentLastDialogueLogged.empty() && flowWentOnFrom == currentLastDialogueLogged;
    }
    // After a restore (the position already set): whether the save was written after the flow went on.
    void RestoreFlowWentOn(bool wentOn) {
        flowWentOnFrom = wentOn ? currentLastDialogueLogged : std::string();
        resumeWithInstructionsDone = wentOn;
    }

    // ---- flow player callbacks ----
    void OnFlowPlayerPaused(dialogue::ArticyObject* object);
    void OnBranchesUpdated(const std::vector<dialogue::Branch>& branches);

    // ---- continuing ----
    void TryToGoToNextMessageOrResponse();
    bool FindPlayerStoryResponses();
    // Plays the chosen branch; null continues along the first available one.
    void NextMessage(const dialogue::Branch* branch);

    // ---- logging ----
    void AddToChatLog(NpcInfo* conversant, const std::string& techName, MessageType type, bool mustBeSeen,
                      const std::string& timestamp);
    // Called after every entry is logged (QA transcript, tests).
    std::vector<std::function<void(NpcInfo& thread, const DialogueEntryLogged& entry)>> entryLoggedListeners;

    // ---- lookups ----
    void ClearLoggedResponses();
    void FindConversant(dialogue::ArticyObject* object);
    NpcInfo* FindNpcSpeakerFromTechName(const std::string& techName);
    // The conversant registered for an entity, or null.
    NpcInfo* ConversantForEntity(const dialogue::Entity* entity) const;

    // ---- earlier chapters ----
    // The threads of the chapters before the current one, oldest first, shown read-only above the
    // current threads; shared with the save record (null: none yet).
    SharedChapterHistory chapterHistory;
    // Before a new chapter empties the threads: files them under `chapterLeft`, the chapter they
    // belong to (threads without entries are left out; nothing when every thread is empty; a chapter
    // kept before is replaced).
    void KeepChapterHistory(const std::string& chapterLeft);
    // A journal replay: keeps only the chapters `keep` says come before the one replayed.
    void TrimChapterHistory(const std::function<bool(const std::string& chapterTechName)>& keep);
    // The entries of `conversant` kept for one chapter, or null.
    static const ChatLogList* HistoryOf(const ChapterHistoryEntry& chapter, const NpcInfo& conversant);

    // ---- resets ----
    void ReinitConversationsState();
    void StopAllAddingRoutines();
    void StopAlreadyLaunchedFlows();
    void CleanFlowScreens();

    // ---- waiting status ----
    void SetWaitingTimeStatus(bool isWait);
    void TryToSkipCurrentWaitingTime();

    void InitEntityRef();

    // Advances the story clock by `seconds` of waiting and typing (times the multiplier).
    void AdvanceStoryClock(double seconds);
    // The clock as it is stamped on entries.
    std::string StoryTimeStamp() const { return currentStoryDate.Format("HH:mm"); }

    dialogue::ArticyDatabase* Database() const;
    dialogue::ArticyFlowPlayer* FlowPlayer() const;

protected:
    void Start() override;

private:
    // The repeat check: true (and the flow continued) when the fragment is the last one logged.
    // `instructionsDone`: the continuation runs no instruction up to the next pause.
    bool IsRepeatOfLastLogged(const dialogue::DialogueFragment& fragment, bool instructionsDone);
    // A Zodirid page or popup reached: the position moves there and the game is saved.
    void SaveAtScreen(const dialogue::DialogueFragment& fragment);
    // On resume at a page or popup the save was made after: true (and the flow continued without
    // running its instructions again) instead of showing it again.
    bool ResumeAfterAnsweredScreen(const dialogue::DialogueFragment& fragment, bool instructionsDone);
    void OpenThreadForNewChapter(NpcInfo* thread);
    void ContinueFlow();
    void MarkFlowWentOn() { flowWentOnFrom = currentLastDialogueLogged; }

    // The last logged entry the flow went on from (see FlowWentOnFromLastLogged).
    std::string flowWentOnFrom;
    // The next ContinueFlow runs no instruction up to the next pause (the repeat on resume).
    bool continueWithInstructionsDone = false;
};

}  // namespace game
