// The chapters manager (see ChaptersManager.h). Sections: helpers; start-up; an interlude arrives;
// chapter numbers; the interlude's content has appeared; the saved-chapter stack; chapter time;
// current chapter; story packages; journal; replaying.
#include "game/chapters/ChaptersManager.h"

#include "dialogue/FlowPlayer.h"
#include "engine/Log.h"
#include "game/economy/AdsManager.h"
#include <fmt/format.h>
#include "engine/Node.h"
#include "game/chapters/EndingsManager.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/chapters/LocalDay.h"
#include "game/chapters/UTime.h"
#include "game/economy/AdsManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/persistence/VariableSnapshots.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/SocialServicesManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/Utilities.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/ScreenTexts.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

#include <algorithm>
#include <cmath>

namespace game {

using engine::DateTime;
using engine::Log;

// ---- helpers ----

namespace {

// Null when no GameManager instance exists. The helpers below turn that into nullptr or a call
// that does nothing, so code using them must test each result before following it.
GameManager* Hub() {
    return GameManager::instance;
}
dialogue::ArticyDatabase* Db() {
    return Hub() ? Hub()->Database() : nullptr;
}
ConversationManagerArticy* Conversations() {
    return Hub() ? Hub()->conversationManager : nullptr;
}
AnalyticsManager* Analytics() {
    return Hub() ? Hub()->analyticsManager : nullptr;
}
void SaveMain() {
    if (Hub()) Hub()->SaveGame();
}
void TryCloudUpload() {
    if (Hub() && Hub()->saveInCloudManager) Hub()->saveInCloudManager->TryToUploadSave();
}
// Null panels are accepted, so callers can pass optional scene references directly. Hiding depends
// on stateIsActive: SetInactive is not called on a panel that is already hidden, whereas showing
// is passed on without a check.
void ShowPanel(PanelTweener* panel, bool shown) {
    if (!panel) return;
    if (shown)
        panel->SetActive();
    else if (panel->stateIsActive)
        panel->SetInactive();
}
std::string ObjectName(const NpcInfo* npc) {
    return npc && npc->GetNode() ? npc->GetNode()->Name() : std::string();
}
// Null both when the reference finds no object and when the object is not a dialogue fragment.
// Callers need one test for the two cases.
dialogue::DialogueFragment* FragmentOf(const ChapterInfo& chapter) {
    dialogue::ArticyObject* o = chapter.interludeRef.GetObject(Db());
    return o ? o->As<dialogue::DialogueFragment>() : nullptr;
}

}  // namespace

// ---- start-up ----

ChaptersManager::ChaptersManager() = default;

void ChaptersManager::InitEntityRef() {
    entity = entityRef.GetEntity(Db());
    // A reference that was left unset is accepted silently. The warning is for a name that was
    // given but leads to no entity.
    if (!entity && entityRef.IsSet()) Log::Warning("No chapters entity \"{0}\" in the story.", entityRef.techName);
}

void ChaptersManager::Start() {
    InitBeginningChapterElement();
    if (interludeScreen) interludeScreen->InstantSetButtonState(InterludeButtonState::NoContent);
}

// Both tweens call back into the manager, so they are stopped with it. The callbacks also hold a
// handle and check it, which covers the internet time request, since that cannot be killed here.
void ChaptersManager::OnDestroy() {
    appearingDelay.Kill();
    tweenTimerLoopCheckWaitingTimeChapter.Kill();
}

void ChaptersManager::Report(const ChapterEvent& event) {
    // Only unlocking is logged here, because InterludeMessageReceived writes its own line before
    // it reports an opening. MinValue stands for a time that was not known and is put into words
    // instead of being printed as a date.
    if (event.kind == ChapterEvent::Kind::Unlocked)
        Log::Info("[Chapters] Chapter unlocked: {0} ({1}) at {2}", event.techName, event.how,
                  event.internetTime == DateTime::MinValue()
                      ? std::string("an unknown internet time")
                      : event.internetTime.Format("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    // Listeners run synchronously and in list order, before Report returns. For an opening this
    // means they have finished before the interlude page is launched or its delay begins.
    for (const auto& listener : chapterListeners) listener(event);
}

// ---- an interlude arrives ----

int ChaptersManager::ChapterNumberOf(const dialogue::ArticyObject* object) {
    auto* interlude = object ? const_cast<dialogue::ArticyObject*>(object)->As<dialogue::Template_Interlude>() : nullptr;
    // Zero means "no chapter number" throughout: InterludeMessageReceived skips the chapter
    // analytics for it and leaves the current chapter number alone.
    if (!interlude) return 0;
    const float number = interlude->Template().Feature_Chapter_Reached().Number_Chapter_Reached();
    // The story stores the number as a float. Converting NaN, infinity or a value outside the
    // range of int is undefined behaviour in C++, so these are rejected first; 2.0e9 lies just
    // under the int limit of 2147483647.
    if (!std::isfinite(number) || std::fabs(number) > 2.0e9f) return 0;
    // The fraction is dropped towards zero: 3.7 gives 3 and -1.5 gives -1.
    return static_cast<int>(std::trunc(number));
}

// First step of a chapter opening: classify the arrival, update the chapter number, tell the
// listeners, then launch the page at once or after a pause. The saved state and the waiting time
// are handled later, in CheckChapterReached.
void ChaptersManager::InterludeMessageReceived(dialogue::DialogueFragment* fragment) {
    if (!fragment) return;
    ConversationManagerArticy* conversations = Conversations();
    bool loadedFromLaunch = false;
    // An interlude that is already the last one logged was recorded earlier, so this is a return
    // to it and not progress. From the journal there is nothing to do; otherwise the page is
    // restored without the pause.
    if (conversations && conversations->currentLastDialogueLogged == fragment->TechnicalName) {
        if (loadedFromJournal) {
            Log::Info("Already on this chapter, do nothing.");
            return;
        }
        loadedFromLaunch = true;
    }
    if (fragment->MenuText().empty())
        Log::Warning("Interlude \"{0}\" has no menu text: its page shows no title.", fragment->TechnicalName);
    const int number = ChapterNumberOf(fragment);
    Log::Info("[Chapters] Interlude reached: {0} (chapter {1})", fragment->TechnicalName, number);
    // Runs before the event is reported, so listeners that read the conversation manager already
    // find the new chapter number there.
    if (number != 0) AnalyticsChapterReached(number);
    ChapterEvent opened;
    opened.kind = ChapterEvent::Kind::Opened;
    opened.techName = fragment->TechnicalName;
    opened.chapterNumber = number;
    opened.title = fragment->MenuText();
    Report(opened);

    // At most one appearance is pending: a second interlude arriving during the delay replaces the
    // first instead of opening the page twice.
    appearingDelay.Kill();
    engine::Handle<ChaptersManager> self(this);
    dialogue::ArticyObject* obj = fragment;
    // The pause is for ordinary play, when the page is not yet on screen. A page that is already
    // active, a restored interlude and a journal replay are launched immediately.
    const bool pause = interludeScreen && interludeScreen->GetNode() && !interludeScreen->GetNode()->ActiveSelf() &&
                       !loadedFromLaunch && !loadedFromJournal;
    // The handle is checked when the call runs, because the manager may be destroyed during the
    // delay. loadedFromJournal is also read at that moment, while loadedFromLaunch is fixed as it
    // was on arrival.
    auto launch = [self, obj, loadedFromLaunch] {
        if (ChaptersManager* m = self.Get()) m->LaunchNewInit(obj, loadedFromLaunch || m->loadedFromJournal);
    };
    if (pause)
        appearingDelay = engine::Tween::DelayedCall(delayBeforeAppearing, launch, true);
    else
        launch();
}

void ChaptersManager::LaunchNewInit(dialogue::ArticyObject* flowObj, bool instantSet) {
    if (Hub() && Hub()->conversationDisplayManager) {
        Hub()->conversationDisplayManager->ShowActiveConversantZone(false);
        Hub()->conversationDisplayManager->ShowTotalNotificationsZone(false);
    }
    if (!interludeScreen) {
        Log::Error("No interlude screen in the scene: the chapter cannot open.");
        return;
    }
    // The node is activated before its content is filled in. InterludeMessageReceived uses this
    // same active state to decide whether the next interlude needs the pause.
    if (interludeScreen->GetNode()) interludeScreen->GetNode()->SetActive(true);
    interludeScreen->InitContent(flowObj, instantSet);
}

// ---- chapter numbers ----

void ChaptersManager::AnalyticsChapterReached(int chapterNumber) {
    ConversationManagerArticy* conversations = Conversations();
    // Read before it is overwritten further down: the journal test and the from_chapter value both
    // need the chapter the player is coming from.
    const int current = conversations ? conversations->currentChapterNumber : 0;
    AnalyticsManager* analytics = Analytics();
    if (chapterNumber == 1 && analytics)
        analytics->LogEventWithGlobalParameters("step_reached", {{"step_name", std::string("010_Chapter01Beginning")}});
    // Counts jumps, not normal progress. Going from 5 to 2 through the journal counts, since 2 is
    // not 6; a first game going from 0 to 1 does not. Chapter 1 is tested separately because a
    // replay from the beginning never sets loadedFromJournal, so 5 to 1 is recognised by the
    // number alone.
    if (chapterNumber != current + 1 && (chapterNumber == 1 || loadedFromJournal)) {
        ++timesJournalUsed;
        // The counter was raised just above, so the achievement is requested from the third use
        // onwards, and again on later uses.
        if (timesJournalUsed > 2 && Hub() && Hub()->socialServicesManager)
            Hub()->socialServicesManager->UnlockAchievement("journal03times");
        if (analytics)
            analytics->LogEventWithGlobalParameters("journal_used",
                                                    {{"from_chapter", current}, {"to_chapter", chapterNumber}});
    }
    if (conversations) {
        conversations->currentChapterNumber = chapterNumber;
        // The highest chapter is raised here, so analytics and the save see how far the player got.
        conversations->highestChapterReachedNumber = std::max(conversations->highestChapterReachedNumber, chapterNumber);
    }
    // Sent last, after both chapter numbers have been updated.
    if (analytics) analytics->LogEventWithGlobalParameters("chapter_reached");
}

// ---- the interlude's content has appeared ----

void ChaptersManager::CheckChapterReached(const std::string& techName) {
    // Second step of an opening. It separates three cases: the interlude already logged, one
    // chosen in the journal, and one newly reached. Only the last two change the logged name,
    // save, upload and go on to the advertisement.
    ConversationManagerArticy* conversations = Conversations();
    if (conversations && conversations->currentLastDialogueLogged == techName) {
        if (loadedFromJournal) {
            if (Analytics()) Analytics()->SendErrorEvent("back on same chap", "01");
            Log::Warning("Back to chapter on the same chapter: should not be possible!");
            return;
        }
        // A chapter that was already free when the game was saved stays free: no internet time is
        // requested for it.
        if (isCurrentChapterFree) {
            if (interludeScreen) interludeScreen->MakeFreeContent();
            return;
        }
        // This flag must be set before the call below, because CheckWaitingTimeChapter returns at
        // once while it is false.
        if (interludeScreen) interludeScreen->canCheckTimeForChapter = true;
        CheckWaitingTimeChapter(false);
        return;
    }
    // From here on this interlude counts as logged. The name has to be set before SaveMain, or the
    // next launch would not recognise the interlude and would treat it as newly reached.
    if (conversations) conversations->currentLastDialogueLogged = techName;
    if (loadedFromJournal) {
        // Both tests are needed: the chapter must be one that is saved, and its entry must already
        // be on the stack. Trimming for a name that is not there would empty the whole stack.
        if (IsFlowASavedChapter(techName) && !IsNewSavedChapter(techName)) RemoveFurtherChapters(techName);
        // The replay is over once its interlude has appeared. Clearing the flag makes the
        // following interlude count as ordinary progress, with its own stack entry and waiting
        // time.
        loadedFromJournal = false;
        if (interludeScreen) interludeScreen->MakeFreeContent();
        SaveMain();
        TryCloudUpload();
    } else {
        // The stack holds at most one entry per chapter through this path. The entry is made
        // before SaveMain so that the save contains it.
        if (IsFlowASavedChapter(techName) && IsNewSavedChapter(techName)) AddNewToSavedChapters(techName);
        // A newly reached chapter starts out locked. If the flag of the previous chapter survived,
        // CheckWaitingTimeChapter would free this one without waiting.
        isCurrentChapterFree = false;
        SaveMain();
        TryCloudUpload();
        if (interludeScreen) interludeScreen->canCheckTimeForChapter = true;
        CheckWaitingTimeChapter(false);
    }
    if (Hub() && Hub()->adsManager) Hub()->adsManager->ShowAdChapterReached();
}

// ---- the saved-chapter stack ----

bool ChaptersManager::IsFlowASavedChapter(const std::string& techName) {
    for (const ChapterInfo& chapter : chaptersInfos) {
        dialogue::DialogueFragment* fragment = FragmentOf(chapter);
        // The fragment's own technical name is compared, not the text of the reference. Chapters
        // whose reference gives no fragment are passed over.
        if (fragment && chapter.isSavedChapter && fragment->TechnicalName == techName) return true;
    }
    return false;
}

// "New" means absent from the stack; it says nothing about whether the chapter is one that gets
// saved. That is the question IsFlowASavedChapter answers, so callers combine the two.
bool ChaptersManager::IsNewSavedChapter(const std::string& techName) const {
    return std::none_of(chaptersStack.begin(), chaptersStack.end(),
                        [&](const ChapterSavedInfo& c) { return c.ChapterTechName == techName; });
}

// Takes the snapshot that InitSavedChapterState later restores: story date, the state of each NPC
// and the changed story variables. A value added here has to be restored there as well, or a
// replay will keep the value from the chapter being left.
void ChaptersManager::AddNewToSavedChapters(const std::string& techName) {
    ChapterSavedInfo info;
    info.ChapterTechName = techName;
    if (ConversationManagerArticy* conversations = Conversations()) {
        info.ChapterStoryDate = conversations->currentStoryDate;
        for (NpcInfo* npc : conversations->npcsInfoArray) {
            // The node name is the key in all three tables and is used again when restoring.
            // Renaming an NPC node therefore cuts it off from snapshots made under the old name.
            const std::string name = ObjectName(npc);
            info.ConversantButtonPositions.Set(name, npc->ButtonSiblingIndex());
            info.ConversantButtonVisibilities.Set(name, npc->isButtonCurrentlyVisible);
            info.ConversantProfilePictureIndex.Set(name, npc->profilePictures.currentIndex);
        }
    }
    info.ChapterArticyGlobalVariables = Utilities::SaveChangedArticyDefaultGlobalVariables();
    chaptersStack.push_back(std::move(info));
}

// Pops from the end until the wanted chapter is on top, and keeps that chapter. With A, B, C, D on
// the stack, replaying B leaves A, B, so C and D are recorded afresh when the player reaches them
// again.
void ChaptersManager::RemoveFurtherChapters(const std::string& techName) {
    while (!chaptersStack.empty()) {
        if (chaptersStack.back().ChapterTechName == techName) return;
        chaptersStack.pop_back();
    }
    Log::Warning("Removed all saved chapters without finding the one we reached!");
}

// ---- chapter time ----

bool ChaptersManager::IsDateChapterBegunSet() const {
    // Compared as instants: the not-set marker is a fixed UTC date.
    if (dateChapterBegun == DateTime::MinValue()) return false;
    // A date not marked as UTC is read as local time, which is how
    // TimeReceivedForSettingChapterTime stores it. For example, 01:00 on the 2nd at UTC+2 is
    // compared as 23:00 on the 1st.
    const DateTime asUtc = dateChapterBegun.Kind() == engine::DateTimeKind::Utc
                               ? dateChapterBegun
                               : dateChapterBegun.SpecifyKind(engine::DateTimeKind::Local).ToUniversalTime();
    return asUtc > Utilities::NoNetworkDateTime;
}

// Decides what the waiting page does next: free the content, compare against the stored start, or
// fetch a start time. It is entered again by the retry timer and after a time has arrived, so it
// first stops both timers; otherwise each entry could leave another one running.
void ChaptersManager::CheckWaitingTimeChapter(bool dateChapterBegunJustSet) {
    tweenTimerLoopCheckWaitingTimeChapter.Kill();
    InterludeTemplate* page = interludeScreen;
    if (page) page->tweenTimerComparingInternetTime.Kill();
    // The gate is closed until CheckChapterReached opens it. A missing page does not stop the
    // check, so the start date can still be fetched without one.
    if (page && !page->canCheckTimeForChapter) {
        Log::Warning("canCheckTime false in CheckWaitingTimeChapter");
        return;
    }
    if (isCurrentChapterFree) {
        if (page && page->IsInterludeActive()) page->MakeFreeContent();
        return;
    }
    if (IsDateChapterBegunSet()) {
        Log::Info("dateChapterBegun already set, no need trying to set it again");
        if (!page || !page->IsInterludeActive()) return;
        // True only straight after the internet time came in. Start and current time are then the
        // same instant, so the timer can be calculated without a second request; in the other case
        // the page has to ask for the current time.
        if (dateChapterBegunJustSet) {
            page->CalculateTimer(dateChapterBegun, dateChapterBegun);
            if (Hub()) ShowPanel(Hub()->activateInternetPanel, false);
        } else {
            page->ComparingInternetTime();
        }
        return;
    }
    Log::Info("trying to set dateChapterBegun because not set yet");
    TryToSetChapterTime();
}

void ChaptersManager::TryToSetChapterTime() {
    // The reply may come after the manager is gone. The callback therefore holds a handle and
    // drops the reply when the handle is empty.
    engine::Handle<ChaptersManager> self(this);
    UTime::GetUtcTimeAsync([self](bool success, const std::string& error, DateTime date) {
        if (ChaptersManager* m = self.Get()) m->TimeReceivedForSettingChapterTime(success, error, date);
    });
}

// Receives the reply to TryToSetChapterTime. Success stores the start and unlock dates; failure
// shows the offline state and schedules another attempt through CheckWaitingTimeChapter.
void ChaptersManager::TimeReceivedForSettingChapterTime(bool success, const std::string& error, DateTime date) {
    InterludeTemplate* page = interludeScreen;
    // Tested again because the request is asynchronous: the gate can close between asking and
    // answering, and a late reply must not set the date then.
    if (page && !page->canCheckTimeForChapter) {
        Log::Warning("canCheckTime false in TimeReceivedForSettingChapterTime");
        return;
    }
    const bool pageActive = page && page->IsInterludeActive();
    if (success) {
        const DateTime utc = date.Kind() == engine::DateTimeKind::Utc ? date : date.ToUniversalTime();
        const DateTime local = utc.ToLocalTime();
        const double offset = std::fabs(static_cast<double>(local.UtcOffsetSeconds()));
        // Real time zones lie within 14 hours of UTC, so a larger offset points to a wrong
        // conversion on the device. It is reported, and the dates are still stored.
        if (offset > 14.0 * 3600.0 && Analytics())
            Analytics()->SendErrorEvent("offset too long 1", fmt::format("rDate: {0} / lDate: {1} / offset: {2}",
                                                                         utc.ToIso8601(), local.ToIso8601(), offset));
        Log::Info("Date chapter begun UTC: {0}", utc.ToIso8601());
        if (page) page->NoteInternetTime(utc);
        dateChapterBegun = local;
        // Worked out from the UTC instant and not from the local copy stored above. The two fields
        // differ in kind: the beginning is kept in local time, the unlocking in UTC.
        dateChapterUnlockUTC = FirstInstantOfNextLocalDay(utc);
        // With the page inactive the dates stay in memory, without a save or a timer from here. A
        // later CheckWaitingTimeChapter finds the date set and carries on from it.
        if (pageActive) {
            SaveMain();
            CheckWaitingTimeChapter(true);
        }
        return;
    }
    if (pageActive) {
        if (Hub()) ShowPanel(Hub()->activateInternetPanel, true);
        page->ChangeButtons(InterludeButtonState::OfflineContent);
    }
    Log::Warning("No internet time found when setting dateChapterBegun because maybe no internet.");
    Log::Warning("Error is: {0}", error);
    tweenTimerLoopCheckWaitingTimeChapter.Kill();
    engine::Handle<ChaptersManager> self(this);
    // The retry goes through CheckWaitingTimeChapter and not straight to the request, so that it
    // stops by itself when the chapter has become free, the date has been set or the gate has
    // closed.
    tweenTimerLoopCheckWaitingTimeChapter = engine::Tween::DelayedCall(
        delayToRefreshTime,
        [self] {
            if (ChaptersManager* m = self.Get()) m->CheckWaitingTimeChapter(false);
        },
        true);
}

// ---- current chapter ----

void ChaptersManager::SetInfoCurrentChapter(const std::string& techName) {
    currentChapter = techName;
    std::string titleKey, subtitleKey;
    if (techName == beginningCurrentChapterName) {
        titleKey = beginningChapterTitleKey;
        subtitleKey = beginningChapterSubtitleKey;
    } else {
        dialogue::ArticyDatabase* db = Db();
        auto* fragment = db ? db->GetObject<dialogue::DialogueFragment>(techName) : nullptr;
        // The labels keep their texts when no fragment is found, although currentChapter has
        // already changed. The beginning needs no lookup, as its keys are fields of the manager.
        if (!fragment) return;
        titleKey = fragment->LocaKey_MenuText();
        subtitleKey = fragment->LocaKey_Text();
    }
    if (chapterTitleTextLeftPanel) chapterTitleTextLeftPanel->SetLocaKey(titleKey);
    if (chapterSubtitleTextLeftPanel) chapterSubtitleTextLeftPanel->SetLocaKey(subtitleKey);
}

// Gives the localisation key, not the displayed text, and an empty string for a name that is
// unknown or not a dialogue fragment.
std::string ChaptersManager::GetCurrentChapterTitleLocaKey(const std::string& techName) {
    if (techName == beginningCurrentChapterName) return beginningChapterTitleKey;
    dialogue::ArticyDatabase* db = Db();
    // Any chapter's title, loaded or not (the journal and the ending screen name others).
    dialogue::ArticyObject* object = db ? db->FindObject(techName) : nullptr;
    auto* fragment = object ? object->As<dialogue::DialogueFragment>() : nullptr;
    return fragment ? std::string(fragment->LocaKey_MenuText()) : std::string();
}

// ---- story packages ----

bool ChaptersManager::ArticyLoadPackageIfNotLoaded(const std::string& name) {
    dialogue::ArticyDatabase* db = Db();
    if (!db || name.empty()) return false;
    auto loaded = db->GetLoadedPackagesNames();
    // True means that the package is available after the call, whether it was loaded now or
    // earlier.
    if (std::find(loaded.begin(), loaded.end(), name) != loaded.end()) return true;
    return db->LoadPackage(name);
}

bool ChaptersManager::ArticyUnloadPackageIfLoaded(const std::string& name) {
    dialogue::ArticyDatabase* db = Db();
    if (!db || name.empty()) return false;
    auto loaded = db->GetLoadedPackagesNames();
    // Unlike the loading counterpart, false also covers a package that was not loaded to begin
    // with, so it does not by itself signal a failure.
    if (std::find(loaded.begin(), loaded.end(), name) == loaded.end()) return false;
    return db->UnloadPackage(name);
}

// Keeps one chapter's package and drops the other configured ones. The chapter is identified
// before anything is unloaded, so an unknown interlude leaves the loaded story untouched.
void ChaptersManager::LoadChapPackageUnloadOthers(const std::string& techName) {
    dialogue::ArticyDatabase* db = Db();
    const ChapterInfo* found = nullptr;
    for (const ChapterInfo& chapter : chaptersInfos) {
        if (!chapter.interludeRef.IsSet()) continue;
        // Looked up among all objects: the interlude's package may not be loaded yet.
        dialogue::ArticyObject* fragment = db ? db->FindObject(chapter.interludeRef.techName) : nullptr;
        if (fragment && fragment->TechnicalName == techName) {
            found = &chapter;
            break;
        }
    }
    if (!found) {
        // Unloading the story around an interlude the configuration does not know would leave the flow
        // nowhere to go: the loaded packages stay, and the interlude's own package is found.
        Log::Warning("Couldn't find package to load for this interlude.");
        Log::Warning("Interlude \"{0}\" is in no chapter of the scene configuration: the loaded packages stay.",
                     techName);
        TryToLoadCorrectChapterForTechName(techName);
        return;
    }
    if (Hub()) ShowPanel(Hub()->loadingPanel, true);
    // Packages are compared by name because chapters can share one. If the beginning or another
    // chapter uses the same package as the chapter found, unloading it here would remove what is
    // needed.
    if (beginningStartingPackage != found->packageName) ArticyUnloadPackageIfLoaded(beginningStartingPackage);
    for (const ChapterInfo& chapter : chaptersInfos)
        if (chapter.interludeRef.IsSet() && chapter.packageName != found->packageName)
            ArticyUnloadPackageIfLoaded(chapter.packageName);
    if (!ArticyLoadPackageIfNotLoaded(found->packageName)) {
        Log::Warning("The package \"{0}\" of chapter \"{1}\" is not in the story.", found->packageName, techName);
        // The configured name did not load, so the remaining packages are searched for one that
        // contains the interlude.
        TryToLoadCorrectChapterForTechName(techName);
    }
    if (Hub()) ShowPanel(Hub()->loadingPanel, false);
}

// Finds the package by trial: load one, look for the object, unload it again if the object is not
// there. With A loaded and the object in C, B is loaded and unloaded, then C is loaded and kept.
// If no package has it, the set of loaded packages ends as it began.
void ChaptersManager::TryToLoadCorrectChapterForTechName(const std::string& techName) {
    dialogue::ArticyDatabase* db = Db();
    if (!db) return;
    if (db->GetObject(techName)) {
        Log::Info("Trying to find correct package to load but package already loaded for this tech name: {0}",
                  techName);
        return;
    }
    for (const dialogue::Package& package : db->Packages()) {
        Log::Info("Trying to find correct package with package: {0}", package.Name);
        auto loaded = db->GetLoadedPackagesNames();
        // Packages that were already loaded are skipped. The check at the top showed that they do
        // not hold the object, and trying them would end in unloading a package that is in use.
        if (std::find(loaded.begin(), loaded.end(), package.Name) != loaded.end()) continue;
        db->LoadPackage(package.Name);
        if (db->GetObject(techName)) {
            Log::Info("Obj loaded for this tech name: {0}", techName);
            return;
        }
        db->UnloadPackage(package.Name);
    }
}

void ChaptersManager::UnloadAllChapterPackages() {
    for (const ChapterInfo& chapter : chaptersInfos) ArticyUnloadPackageIfLoaded(chapter.packageName);
}

// ---- journal ----

void ChapterJournalElement::InitElement(const std::string& titleKey, const std::string& subtitleKey,
                                        std::optional<ChapterSavedInfo> chapter) {
    if (chapterTitle) chapterTitle->SetLocaKey(titleKey);
    if (chapterSubtitle) chapterSubtitle->SetLocaKey(subtitleKey);
    // An empty value marks a chapter without a saved state. The element still shows its titles,
    // but PlaySavedChapter ignores it.
    chapterSavedInfo = std::move(chapter);
}

// Choosing only records the element and opens the confirmation popup. The replay itself is done by
// PlaySavedChapter, which reads chosenChapterElement.
void ChapterJournalElement::SetChosenChapter() {
    GameManager* hub = Hub();
    ChaptersManager* chapters = hub ? hub->chaptersManager : nullptr;
    if (!chapters) return;
    chapters->chosenChapterElement = this;
    if (chapters->replayChapterName) {
        const std::string title = chapterTitle ? chapterTitle->label.LocalizedText() : std::string();
        UseUiText(chapters->replayChapterName, ui::kJournalReplayChapter, {title});
    }
    ShowPanel(chapters->tweenerPopupConfirmation, true);
}

// The beginning has no interlude and no snapshot, so its saved info carries only the name.
// PlaySavedChapter recognises that name and resets the game instead of restoring a state.
void ChaptersManager::InitBeginningChapterElement() {
    if (!beginningChapterElement) return;
    ChapterSavedInfo beginning;
    beginning.ChapterTechName = std::string(beginningCurrentChapterName);
    beginningChapterElement->InitElement(beginningChapterTitleKey, beginningChapterSubtitleKey, beginning);
}

void ChaptersManager::ClearChaptersElement() {
    for (ChapterJournalElement* element : listChapterElementsSpawned) {
        // Cleared before the element is despawned, so that the choice does not point to an element
        // that is gone. The beginning's element is not in this list, so a choice of it survives.
        if (element == chosenChapterElement) chosenChapterElement = nullptr;
        if (despawnJournalElement)
            despawnJournalElement(element);
        else if (element && element->GetNode())
            element->GetNode()->SetActive(false);
    }
    listChapterElementsSpawned.clear();
}

void ChaptersManager::InitAllChaptersElement() {
    ClearChaptersElement();
    // The list can only be built through this callback. Without it the journal stays empty after
    // the clearing above.
    if (!spawnJournalElement) return;
    for (const ChapterInfo& chapter : chaptersInfos) {
        if (!chapter.isSavedChapter || !chapter.interludeRef.IsSet()) continue;
        // Chapters of packages not loaded now are listed too: look among all objects.
        dialogue::ArticyDatabase* db = Db();
        dialogue::ArticyObject* object = db ? db->FindObject(chapter.interludeRef.techName) : nullptr;
        auto* fragment = object ? object->As<dialogue::DialogueFragment>() : nullptr;
        if (!fragment) continue;
        const ChapterSavedInfo* saved = nullptr;
        // Searched from the newest entry backwards, so the latest one would win if a chapter
        // occurred twice.
        for (auto it = chaptersStack.rbegin(); it != chaptersStack.rend(); ++it)
            if (it->ChapterTechName == fragment->TechnicalName) {
                saved = &*it;
                break;
            }
        // The argument tells the spawner whether the chapter has a saved state, so both kinds are
        // listed. The element gets its own copy of the snapshot below and does not depend on the
        // stack staying unchanged.
        ChapterJournalElement* element = spawnJournalElement(saved != nullptr);
        if (!element) continue;
        element->InitElement(std::string(fragment->LocaKey_MenuText()), std::string(fragment->LocaKey_Text()),
                             saved ? std::optional<ChapterSavedInfo>(*saved) : std::nullopt);
        if (engine::Node* node = element->GetNode()) {
            node->SetActive(true);
            if (chaptersContainer) node->SetParent(chaptersContainer);
            // Moving each element to the end puts the list in the order of the chapter
            // configuration, even if a node was used before and had another position.
            node->SetAsLastSibling();
        }
        listChapterElementsSpawned.push_back(element);
    }
}

void ChaptersManager::OpenJournal() {
    GameManager* hub = Hub();
    if (hub && hub->journalScreen) {
        // The screen's intro event fills the list (scene binding); a screen without it is filled here.
        if (hub->journalScreen->StartIntroEvent.ListenerCount() == 0) InitAllChaptersElement();
        hub->journalScreen->SetActive();
    } else {
        InitAllChaptersElement();
    }
}

// Here 0 is the beginning and 1 the first configured chapter, the same numbering as in
// ChapterPlace: 3 selects index 2. Numbers outside the list only open the journal, and so does a
// chapter without a saved state, since no element carries its name.
void ChaptersManager::OpenJournalOnChapter(int number) {
    OpenJournal();
    if (listChapterElementsSpawned.empty()) InitAllChaptersElement();
    if (number == 0 && beginningChapterElement) return beginningChapterElement->SetChosenChapter();
    if (number < 1 || number > static_cast<int>(chaptersInfos.size())) return;
    dialogue::ArticyDatabase* db = Db();
    dialogue::ArticyObject* interlude = db ? db->FindObject(chaptersInfos[number - 1].interludeRef.techName) : nullptr;
    if (!interlude) return;
    for (ChapterJournalElement* element : listChapterElementsSpawned)
        if (element && element->chapterSavedInfo && element->chapterSavedInfo->ChapterTechName == interlude->TechnicalName) {
            element->SetChosenChapter();
            return;
        }
}

// ---- replaying ----

void ChaptersManager::ReinitChapterElement() {
    chosenChapterElement = nullptr;
}

// Replays the chosen chapter in a fixed order: check that it can be replayed, clear what belongs
// to the chapter being left, restore the state, then start the flow. The checks come first because
// the clearing cannot be undone from here.
void ChaptersManager::PlaySavedChapter() {
    ChapterJournalElement* chosen = chosenChapterElement;
    if (!chosen || !chosen->chapterSavedInfo || IsNullOrEmpty(chosen->chapterSavedInfo->ChapterTechName)) return;
    // Copied so that the restoring below does not depend on the journal element, which the screens
    // being reset may change or despawn.
    const ChapterSavedInfo info = *chosen->chapterSavedInfo;
    // An interlude still about to appear belongs to the chapter being left.
    CancelInterludeAppearance();
    const std::string techName = *info.ChapterTechName;
    GameManager* hub = Hub();
    ConversationManagerArticy* conversations = Conversations();
    // Replaying the current interlude would be taken for a repeated arrival and ignored by
    // InterludeMessageReceived, after the conversations had already been emptied.
    if (conversations && techName == conversations->currentLastDialogueLogged) {
        Log::Warning("You're already on that interlude chapter but trying to go back to again.");
        return;
    }
    std::string title = techName;
    if (chosen->chapterTitle && !chosen->chapterTitle->label.LocaKey.empty()) {
        const std::string shown = chosen->chapterTitle->label.LocalizedText();
        if (!shown.empty()) title = shown;
    }
    Log::Info("Back to chap: {0}", title);

    dialogue::ArticyDatabase* db = Db();
    if (techName != beginningCurrentChapterName) {
        // A chapter whose interlude is gone from the story cannot be replayed: refuse before anything is
        // emptied, so the game goes on where it is.
        dialogue::ArticyObject* anywhere = db ? db->FindObject(techName) : nullptr;
        if (!anywhere) {
            Log::Error("The saved chapter \"{0}\" is not in the story any more: it cannot be replayed.", techName);
            if (Analytics()) Analytics()->SendErrorEvent("saved chapter missing", techName);
            chosenChapterElement = nullptr;
            return;
        }
    }

    if (hub && hub->endingsManager) {
        hub->endingsManager->CancelPendingEnding();
        hub->endingsManager->CloseEndingScreen();
    }
    // What came after the replayed chapter is forgotten, its history too: the chapters before it stay.
    if (conversations) {
        // Places follow the configured order, with the beginning at 0. Replaying the third chapter
        // gives 3, so history from places 0, 1 and 2 stays. Names without a place give -1 and are
        // dropped.
        const int replayed = ChapterPlace(techName);
        conversations->TrimChapterHistory([this, replayed](const std::string& chapter) {
            const int place = ChapterPlace(chapter);
            return place >= 0 && place < replayed;
        });
    }
    if (conversations) conversations->ReinitConversationsState();
    if (conversations && conversations->zodiridPopupManager) conversations->zodiridPopupManager->ReinitPopupManager();
    if (conversations && conversations->zodiridFSManager) conversations->zodiridFSManager->ClearAll();
    if (hub) ShowPanel(hub->journalScreen, false);
    // The replayed chapter is what the player sees next: the side menu that opened the journal too.
    if (hub) ShowPanel(hub->leftMenu, false);
    ShowPanel(tweenerPopupConfirmation, false);

    if (techName == beginningCurrentChapterName) {
        if (hub) ShowPanel(hub->loadingPanel, true);
        for (const ChapterInfo& chapter : chaptersInfos) ArticyUnloadPackageIfLoaded(chapter.packageName);
        // Comes after the unloading loop, because the beginning may share its package with a
        // chapter. The starting point is looked up further down, once this package is loaded.
        ArticyLoadPackageIfNotLoaded(beginningStartingPackage);
        if (interludeScreen) interludeScreen->ReinitInterlude();
        // The variables and NPCs are reset before the flow starts, so the first dialogue is
        // evaluated against the defaults and not against the game being left.
        InitNewGameState();
        // A new beginning has no saved chapters. Entries left here would make IsNewSavedChapter
        // false, and the chapters would not be recorded again with the choices of the new game.
        chaptersStack.clear();
        if (conversations) conversations->saveOnNextZodiridFSReached = true;
        if (hub && hub->conversationDisplayManager)
            hub->conversationDisplayManager->DisplayConversation(beginningConversationToDisplay);
        if (dialogue::ArticyObject* start = beginningStartingPoint.GetObject(db); start && hub && hub->articyFlowPlayer)
            hub->articyFlowPlayer->StartOn(start);
        if (hub) ShowPanel(hub->loadingPanel, false);
    } else {
        // Must be set before the flow starts. The arriving interlude reads it to skip the pause,
        // count the journal use and trim the stack; CheckChapterReached clears it.
        loadedFromJournal = true;
        InitSavedChapterState(info);
        dialogue::ArticyObject* interlude = db ? db->GetObject(techName) : nullptr;
        if (!interlude) {
            // The chapter's package may not be loaded at this point. The search loads it if a
            // package contains the interlude, and the lookup is then repeated.
            TryToLoadCorrectChapterForTechName(techName);
            interlude = db ? db->GetObject(techName) : nullptr;
        }
        if (interlude && hub && hub->articyFlowPlayer) hub->articyFlowPlayer->StartOn(interlude);
    }
    chosenChapterElement = nullptr;
}

// Position in the story order: 0 for the beginning, index plus one for a configured chapter, -1
// for an unknown name. It comes from the configuration and is independent of the number stored in
// the interlude.
int ChaptersManager::ChapterPlace(const std::string& techName) const {
    if (techName == beginningCurrentChapterName) return 0;
    dialogue::ArticyDatabase* db = Db();
    for (size_t i = 0; i < chaptersInfos.size(); ++i) {
        dialogue::ArticyObject* o = db ? db->FindObject(chaptersInfos[i].interludeRef.techName) : nullptr;
        if (o && o->TechnicalName == techName) return static_cast<int>(i) + 1;
    }
    return -1;
}

void ChaptersManager::InitNewGameState() {
    GameManager* hub = Hub();
    ConversationManagerArticy* conversations = Conversations();
    // Without this, a player who restarts while on the first interlude would reach it again and
    // have it treated as already logged, so it would get no new snapshot and no new waiting time.
    if (conversations) conversations->currentLastDialogueLogged.clear();
    if (conversations) conversations->chapterHistory.reset();
    SetInfoCurrentChapter(beginningCurrentChapterName);
    if (conversations) conversations->currentStoryDate = beginningDate;
    if (dialogue::ArticyDatabase* db = Db()) {
        db->GetGlobalVariables().ResetToDefaults();
        // Whether the player has rated belongs to the player, not to one playthrough, so it is
        // written back after the reset. The lookup guards against a story that does not define the
        // variable.
        if (db->GetGlobalVariables().Store().Find("player.rating"))
            db->GetGlobalVariables().SetByFullName("player.rating", dialogue::Value(hub && hub->hasAlreadyRated));
    }
    if (conversations)
        for (NpcInfo* npc : conversations->npcsInfoArray) npc->InitNPC();
    if (hub && hub->conversationDisplayManager) {
        hub->conversationDisplayManager->UpdateDisplayedProfilePictures();
        hub->conversationDisplayManager->ShowActiveConversantZone(true);
        hub->conversationDisplayManager->ShowTotalNotificationsZone(true);
    }
}

// Counterpart of AddNewToSavedChapters. It restores the state but neither loads packages nor
// starts the flow; PlaySavedChapter does that afterwards.
void ChaptersManager::InitSavedChapterState(const ChapterSavedInfo& chapInfo) {
    GameManager* hub = Hub();
    ConversationManagerArticy* conversations = Conversations();
    SetInfoCurrentChapter(chapInfo.ChapterTechName.value_or(""));
    if (conversations) conversations->currentStoryDate = chapInfo.ChapterStoryDate;
    Utilities::SetArticyGlobalVariablesFromChangedSet(chapInfo.ChapterArticyGlobalVariables);
    // The snapshot may date from before the player rated. Writing the present value after
    // restoring the variables keeps an old save from undoing it.
    if (dialogue::ArticyDatabase* db = Db(); db && db->GetGlobalVariables().Store().Find("player.rating"))
        db->GetGlobalVariables().SetByFullName("player.rating", dialogue::Value(hub && hub->hasAlreadyRated));
    if (conversations) {
        for (NpcInfo* npc : conversations->npcsInfoArray) {
            const std::string name = ObjectName(npc);
            // Each table is looked up separately and a missing entry changes nothing, so an NPC
            // added to the scene after the snapshot was made keeps its current position,
            // visibility and picture.
            if (const int32_t* position = chapInfo.ConversantButtonPositions.Find(name); position && npc->button)
                npc->button->SetSiblingIndex(*position);
            if (const bool* visible = chapInfo.ConversantButtonVisibilities.Find(name))
                npc->SetButtonVisibleState(*visible);
            if (const int32_t* picture = chapInfo.ConversantProfilePictureIndex.Find(name))
                npc->profilePictures.currentIndex = *picture;
        }
    }
    // Called after the loop, when the picture indices have been restored; the loop itself only
    // changes the numbers.
    if (hub && hub->conversationDisplayManager) hub->conversationDisplayManager->UpdateDisplayedProfilePictures();
}

}  // namespace game
