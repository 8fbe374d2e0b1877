// ChaptersManager: chapter progression. It recognises a chapter's interlude (a fragment spoken by the
// chapters entity), counts chapter numbers and sends their analytics, keeps the stack of saved chapters
// (a snapshot of the story state at each chapter's start) that the journal replays, keeps exactly the
// current chapter's story package loaded, and records from internet time when the current chapter
// began: the next interlude waits until the local day after that one begins (InterludeTemplate).
//
// Sections: start-up; an interlude arrives; chapter numbers; the interlude's content has appeared;
// the saved-chapter stack; chapter time; current chapter; story packages; journal; replaying.
//
// The identifier of the story's beginning, before the first interlude, is "0BEGINNING0".
// Main thread only; internet-time callbacks and the one-second retries run on the frame loop.
#pragma once

#include "engine/Behaviour.h"
#include "engine/DateTime.h"
#include "game/chapters/ImageElement.h"
#include "engine/Tween.h"
#include "game/persistence/SaveRecords.h"
#include "game/story/ArticyRef.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace game {

class NpcInfo;
class InterludeTemplate;
class LocalizedText;
class PanelTweener;

struct ChapterInfo {
    ArticyRef interludeRef;
    std::string packageName;
    // Snapshotted at its start and listed in the journal.
    bool isSavedChapter = true;
    // The chapter's pictures (gallery section titled by the interlude's menu text).
    std::vector<ImageElement> imagesInChapter;
};

// One journal entry: a reached chapter to replay (unlocked) or a chapter not reached yet (locked).
class ChapterJournalElement : public engine::Behaviour {
public:
    // The chapter it replays; none for a locked entry.
    std::optional<ChapterSavedInfo> chapterSavedInfo;
    LocalizedText* chapterTitle = nullptr;
    LocalizedText* chapterSubtitle = nullptr;

    // Sets both labels' keys, refreshes them and keeps `chapter`.
    void InitElement(const std::string& titleKey, const std::string& subtitleKey,
                     std::optional<ChapterSavedInfo> chapter);
    // Bound to the entry's button: this entry becomes the chosen one and the confirmation shows.
    void SetChosenChapter();
};

// What the chapter layer reports as it happens (QA transcript, tests).
struct ChapterEvent {
    enum class Kind { Opened, Unlocked };
    Kind kind = Kind::Opened;
    std::string techName;
    int chapterNumber = 0;
    // Opened: the chapter's title (its menu text).
    std::string title;
    // Unlocked: how ("wait", "paid", "free") and the internet time of that moment (Utc; MinValue when
    // no internet time was ever received).
    std::string how;
    engine::DateTime internetTime;
};

class ChaptersManager : public engine::Behaviour {
public:
    ChaptersManager();

    // ---- scene data and state ----
    ArticyRef entityRef;
    dialogue::Entity* entity = nullptr;
    ChapterJournalElement* beginningChapterElement = nullptr;
    static constexpr const char* beginningCurrentChapterName = "0BEGINNING0";
    std::string beginningChapterTitleKey = "BeginningChapterTitle";
    static constexpr const char* beginningChapterSubtitleKey = "BeginningChapterSubtitle";
    ArticyRef beginningStartingPoint;
    std::string beginningStartingPackage;
    NpcInfo* beginningConversationToDisplay = nullptr;
    engine::DateTime beginningDate{2016, 11, 17, 22, 14, 0};
    std::vector<ChapterInfo> chaptersInfos;
    // The opening's pictures (gallery section titled by `beginningChapterTitleKey`).
    std::vector<ImageElement> beginningImagesInChapter;
    // Saved chapters; the top of the stack (the most recent chapter) is the back.
    std::vector<ChapterSavedInfo> chaptersStack;
    // Device-local time at which the current chapter began, from internet time; not set while it is
    // not later than Utilities::NoNetworkDateTime.
    engine::DateTime dateChapterBegun;
    // The instant the current chapter's wait ends (the local midnight ending the start's day, in the
    // zone of the start), fixed when the start is set so that a zone change cannot move it; not set
    // while it is DateTime::MinValue().
    engine::DateTime dateChapterUnlockUTC = engine::DateTime::MinValue();
    InterludeTemplate* interludeScreen = nullptr;
    float delayBeforeAppearing = 1.0f;
    bool loadedFromJournal = false;
    std::string currentChapter;
    LocalizedText* chapterTitleTextLeftPanel = nullptr;
    LocalizedText* chapterSubtitleTextLeftPanel = nullptr;
    // The journal list and its two entry kinds (spawned from the pool, returned to it).
    engine::Node* chaptersContainer = nullptr;
    std::function<ChapterJournalElement*(bool unlocked)> spawnJournalElement;
    std::function<void(ChapterJournalElement*)> despawnJournalElement;
    PanelTweener* tweenerPopupConfirmation = nullptr;
    // The confirmation's line naming the chapter chosen (may be null).
    LocalizedText* replayChapterName = nullptr;
    ChapterJournalElement* chosenChapterElement = nullptr;
    std::vector<ChapterJournalElement*> listChapterElementsSpawned;
    bool isCurrentChapterFree = false;
    int32_t timesJournalUsed = 0;
    engine::Tween tweenTimerLoopCheckWaitingTimeChapter;
    static constexpr float delayToRefreshTime = 1.0f;

    // Every report of the chapter layer (see ChapterEvent).
    std::vector<std::function<void(const ChapterEvent&)>> chapterListeners;

    // ---- start-up ----
    void InitEntityRef();

    // ---- an interlude arrives ----
    // A fragment spoken by `entity` (conversation manager): chapter analytics, then the interlude page,
    // after `delayBeforeAppearing` unless the page is already up or the game was relaunched on it.
    void InterludeMessageReceived(dialogue::DialogueFragment* fragment);
    void LaunchNewInit(dialogue::ArticyObject* flowObj, bool instantSet);
    // Drops an interlude still waiting for its pause before appearing (replays, new games, loads).
    void CancelInterludeAppearance() { appearingDelay.Kill(); }

    // ---- chapter numbers ----
    void AnalyticsChapterReached(int chapterNumber);
    // The chapter number an interlude fragment carries (0: none).
    static int ChapterNumberOf(const dialogue::ArticyObject* object);

    // ---- the interlude's content has appeared ----
    void CheckChapterReached(const std::string& techName);

    // ---- the saved-chapter stack ----
    bool IsFlowASavedChapter(const std::string& techName);
    bool IsNewSavedChapter(const std::string& techName) const;
    void AddNewToSavedChapters(const std::string& techName);
    void RemoveFurtherChapters(const std::string& techName);

    // ---- chapter time ----
    void CheckWaitingTimeChapter(bool dateChapterBegunJustSet);
    void TryToSetChapterTime();
    void TimeReceivedForSettingChapterTime(bool success, const std::string& error, engine::DateTime date);
    bool IsDateChapterBegunSet() const;

    // ---- current chapter ----
    void SetInfoCurrentChapter(const std::string& techName);
    std::string GetCurrentChapterTitleLocaKey(const std::string& techName);

    // ---- story packages ----
    bool ArticyLoadPackageIfNotLoaded(const std::string& name);
    bool ArticyUnloadPackageIfLoaded(const std::string& name);
    void LoadChapPackageUnloadOthers(const std::string& techName);
    void TryToLoadCorrectChapterForTechName(const std::string& techName);
    void UnloadAllChapterPackages();

    // ---- journal ----
    void InitBeginningChapterElement();
    // When the journal opens: one entry per saved chapter, unlocked when it is on the stack.
    void InitAllChaptersElement();
    void ClearChaptersElement();
    // The journal's public open operation (the left menu's entry): fills the list and shows the screen.
    void OpenJournal();
    // Opens the journal and asks whether to replay chapter `number` (0 the beginning, 1 the first
    // after it); a chapter not reached leaves the journal open without the question.
    void OpenJournalOnChapter(int number);

    // ---- replaying ----
    // Bound to the confirmation popup's confirm button.
    void PlaySavedChapter();
    // Bound to its cancel button.
    void ReinitChapterElement();
    void InitNewGameState();
    void InitSavedChapterState(const ChapterSavedInfo& chapInfo);

    // A chapter's place in the story: 0 the beginning, 1 the first chapter after it, ...; -1 unknown.
    int ChapterPlace(const std::string& techName) const;

    // Sends a chapter event to the listeners.
    void Report(const ChapterEvent& event);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Tween appearingDelay;
};

}  // namespace game
