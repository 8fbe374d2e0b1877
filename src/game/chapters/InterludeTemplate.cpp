// The interlude page (see InterludeTemplate.h). Sections: helpers; showing the page; loading the
// chapter into the page or closing it; button groups; comparing with internet time; the wait;
// leaving the page; coming back.
#include "game/chapters/InterludeTemplate.h"

#include "dialogue/FlowPlayer.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiTweens.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/LocalDay.h"
#include "game/chapters/UTime.h"
#include "game/economy/AdsManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/SoundManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/ScreenTexts.h"
#include "game/ui/PanelTweener.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace game {

using engine::DateTime;
using engine::DateTimeKind;
using engine::Log;

// ---- helpers ----

namespace {

GameManager* Hub() {
    return GameManager::instance;
}
ConversationManagerArticy* Conversations() {
    return Hub() ? Hub()->conversationManager : nullptr;
}
AnalyticsManager* Analytics() {
    return Hub() ? Hub()->analyticsManager : nullptr;
}
// The local save is written first and the upload attempted after it, so the upload follows the
// state just saved.
void SaveAndUpload() {
    if (!Hub()) return;
    Hub()->SaveGame();
    if (Hub()->saveInCloudManager) Hub()->saveInCloudManager->TryToUploadSave();
}
void ShowInternetPanel(bool shown) {
    PanelTweener* panel = Hub() ? Hub()->activateInternetPanel : nullptr;
    if (!panel) return;
    if (shown) {
        if (!panel->stateIsActive) panel->SetActive();
    } else if (panel->stateIsActive) {
        panel->SetInactive();
    }
}
void HideAdBanner() {
    if (Hub() && Hub()->adsManager) Hub()->adsManager->HideAdBanner();
}
// A date of unspecified kind is read as device-local time, which is how the chapter's start is
// kept. Comparisons in this page go through here so that they are made between instants and not
// between wall-clock readings of different kinds.
DateTime AsUtc(const DateTime& d) {
    if (d.Kind() == DateTimeKind::Utc) return d;
    return d.Kind() == DateTimeKind::Unspecified ? d.SpecifyKind(DateTimeKind::Local).ToUniversalTime()
                                                 : d.ToUniversalTime();
}
// A clock that counts on through a suspend (CLOCK_BOOTTIME keeps counting, the steady clock does not).
double DefaultWallClock() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // Seconds and nanoseconds are joined into one number: 12 s and 500,000,000 ns give 12.5. Only
    // differences between two readings are used.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

void InterludeTemplate::Start() {
    if (!wallClock) wallClock = DefaultWallClock;
}

void InterludeTemplate::OnDisable() {
    // A negative value means no earlier reading. Without this reset, the first `Update` after the
    // page is enabled again would take the whole time it was disabled for a sleep of the game.
    lastWall = -1.0;
}

void InterludeTemplate::OnDestroy() {
    tweenTimerChapterWaitTime.Kill();
    tweenTimerComparingInternetTime.Kill();
    buttonsFade.Kill();
    if (sequencesBuilt) {
        popBgSeq.Kill();
        popContentSeq.Kill();
    }
}

DateTime InterludeTemplate::EstimatedInternetNow() const {
    if (lastInternetTimeUtc == DateTime::MinValue()) return DateTime::MinValue();
    // The last answer is carried forward by the unscaled time since it arrived: 12:00:00 noted at
    // 100 s reads 12:01:00 at 160 s. `MinValue` stands for no answer yet, and callers must test
    // for it.
    return lastInternetTimeUtc.AddSeconds(engine::Time::UnscaledTime() - lastInternetTimeAt);
}

void InterludeTemplate::NoteInternetTime(const DateTime& utc) {
    // The instant and the engine time at which it was noted form a pair. Changing one without the
    // other would shift each later estimate.
    lastInternetTimeUtc = AsUtc(utc);
    lastInternetTimeAt = engine::Time::UnscaledTime();
}

// ---- showing the page ----

void InterludeTemplate::BuildSequences() {
    // The two sequences are built once and then played in both directions for each chapter, which
    // is why auto-kill is turned off below. Their callbacks hold a weak handle, so one that runs
    // after the page is gone does nothing.
    if (sequencesBuilt) return;
    sequencesBuilt = true;
    engine::Handle<InterludeTemplate> self(this);
    if (backgroundImage) backgroundImage->color.a = 0.0f;
    popBgSeq = engine::Sequence::Create();
    // Without a background image an empty interval of the same length takes the fade's place, so
    // the completion and rewind callbacks that drive the page still have a sequence to run on.
    if (backgroundImage)
        popBgSeq.Append(engine::UiTween::Fade(backgroundImage, 1.0f, 1.0f));
    else
        popBgSeq.AppendInterval(1.0f);
    popBgSeq.SetAutoKill(false);
    popBgSeq.Pause();
    popBgSeq.OnPlay([self] {
        if (self && self->GetNode()) self->GetNode()->SetActive(true);
    });
    // The background's end leads to loading the chapter, and its return to the start leads to
    // `OutroFinished`. The flow of the page hangs on these callbacks: no other code here calls
    // `OutroFinished`.
    popBgSeq.OnComplete([self] {
        if (self) self->PopContentRewinded();
    });
    popBgSeq.OnRewind([self] {
        if (self) self->OutroFinished();
    });

    if (content) content->alpha = 0.0f;
    popContentSeq = engine::Sequence::Create();
    if (content)
        popContentSeq.Append(engine::UiTween::Fade(content, 1.0f, 1.0f));
    else
        popContentSeq.AppendInterval(1.0f);
    popContentSeq.SetAutoKill(false);
    popContentSeq.Pause();
    popContentSeq.OnPlay([self] {
        if (self && self->content) self->content->interactable = false;
    });
    popContentSeq.OnComplete([self] {
        if (self && self->content) self->content->interactable = true;
    });
    popContentSeq.OnRewind([self] {
        // The content faded out is the moment to swap chapters or to close the page;
        // `PopContentRewinded` tells the two apart by `newContent`. The flag keeps the rewind in
        // `ReinitInterlude` from doing either.
        if (self && !self->resetting) self->PopContentRewinded();
    });
}

void InterludeTemplate::InitContent(dialogue::ArticyObject* obj, bool instantSet) {
    BuildSequences();
    // Must be set before any sequence moves: an instant `Complete` or `Rewind` may reach
    // `PopContentRewinded` at once, and a null `newContent` there means closing the page.
    newContent = obj;
    if (GetNode()) GetNode()->SetActive(true);
    const bool contentUp = popContentSeq.IsPlaying() || popContentSeq.IsComplete();
    // Three starting points lead to `PopContentRewinded`. A background not fully shown finishes
    // its fade first; content of an earlier chapter fades out first; with the background up and no
    // content showing, for example after a reset, it is called directly.
    if (!popBgSeq.IsComplete()) {
        if (instantSet)
            popBgSeq.Complete();
        else
            popBgSeq.PlayForward();
    } else if (contentUp) {
        if (instantSet)
            popContentSeq.Rewind();
        else
            popContentSeq.PlayBackwards();
    } else {
        PopContentRewinded();
    }
}

bool InterludeTemplate::IsInterludeActive() const {
    return GetNode() && GetNode()->ActiveSelf() && isActive;
}

// ---- loading the chapter into the page or closing it ----

void InterludeTemplate::PopContentRewinded() {
    HideAdBanner();
    SetGroupsInteractable(true);
    ConversationManagerArticy* conversations = Conversations();
    if (newContent) {
        isActive = true;
        // The previous chapter's timer and deadline go before the new chapter is set, so they can
        // neither free it nor appear in its countdown.
        tweenTimerChapterWaitTime.Kill();
        deadlineUtc = DateTime::MinValue();
        auto* fragment = newContent->As<dialogue::DialogueFragment>();
        // A copy, since the name is still needed after `newContent` is cleared below.
        const std::string techName = newContent->TechnicalName;
        if (chapterName) chapterName->SetLocaKey(std::string(fragment ? fragment->LocaKey_MenuText() : ""));
        if (chapterSubtitle) chapterSubtitle->SetLocaKey(std::string(fragment ? fragment->LocaKey_Text() : ""));
        if (onChapterShown) onChapterShown(techName);
        // The threads about to be emptied stay readable above the next chapter's.
        if (conversations && chaptersManager && !chaptersManager->currentChapter.empty() &&
            chaptersManager->currentChapter != techName)
            conversations->KeepChapterHistory(chaptersManager->currentChapter);
        // From here `currentChapter` names the new chapter, so the history above has to be kept
        // before this line, and also before `ReinitConversationsState`.
        if (chaptersManager) chaptersManager->SetInfoCurrentChapter(techName);
        UpdatePriceLabels();
        InstantSetButtonState(InterludeButtonState::NoContent);
        if (conversations) conversations->ReinitConversationsState();
        // The package is loaded before the flow player starts on the fragment, so that the
        // chapter's content is there when the flow begins.
        if (chaptersManager) chaptersManager->LoadChapPackageUnloadOthers(techName);
        if (conversations) conversations->mustIgnoreComingFlow = true;
        if (Hub() && Hub()->articyFlowPlayer) Hub()->articyFlowPlayer->StartOn(newContent);
        // A flow player that did not pause on it leaves nothing to drop later.
        if (conversations) conversations->mustIgnoreComingFlow = false;
        // Cleared once the chapter is in the page. The next time the content fades out, after a
        // free or paid unlock, the null value sends `PopContentRewinded` into the branch that
        // closes the page.
        newContent = nullptr;
        if (chaptersManager) chaptersManager->CheckChapterReached(techName);
        if (Hub() && Hub()->adsManager) Hub()->adsManager->CheckIfShowOrHideAdBanner();
        if (SoundManager* sound = Hub() ? Hub()->soundManager : nullptr)
            if (!sound->introAS.IsPlaying()) sound->zodiridAS.Play();
        popContentSeq.PlayForward();
    } else {
        isActive = false;
        if (conversations) conversations->ReinitConversationsState();
        // Closing takes two fades: the content is already gone, and the background now follows.
        // The story goes on when that ends, in `OutroFinished`.
        popBgSeq.PlayBackwards();
    }
}

void InterludeTemplate::OutroFinished() {
    if (GetNode()) GetNode()->SetActive(false);
    ConversationManagerArticy* conversations = Conversations();
    if (conversations) conversations->chapterJustBegun = true;
    HideAdBanner();
    ShowInternetPanel(false);
    deadlineUtc = DateTime::MinValue();
    if (conversations) conversations->TryToGoToNextMessageOrResponse();
    if (chaptersManager) {
        // The start, the unlock and the free flag belong to the wait that has just ended. They are
        // cleared together before the check below, so the chapter now beginning does not inherit
        // an old date or an unlock already granted.
        chaptersManager->dateChapterBegun = DateTime::MinValue();
        chaptersManager->dateChapterUnlockUTC = DateTime::MinValue();
        chaptersManager->isCurrentChapterFree = false;
    }
    // `StopAllTimeFetch` turned this off when the button was used. It must be on again before the
    // check, or an answer from internet time would be dropped.
    canCheckTimeForChapter = true;
    if (chaptersManager) chaptersManager->CheckWaitingTimeChapter(false);
}

// ---- button groups ----

engine::OpacityGroup* InterludeTemplate::GroupFor(InterludeButtonState state) const {
    switch (state) {
        case InterludeButtonState::OfflineContent: return offlineContent;
        case InterludeButtonState::PayingContent: return payingContent;
        case InterludeButtonState::FreeContent: return freeContent;
        case InterludeButtonState::NoContent: return nullptr;
    }
    return nullptr;
}

void InterludeTemplate::SetGroupsInteractable(bool interactable) {
    for (HoldingButton* b : {freeButton, payingButton, offlineButton})
        if (b) {
            // A hold button that was filled completely is put back to its start before it accepts
            // input again, so that it can be held a second time, for instance after a purchase
            // that did not go through.
            if (interactable && b->fillingComplete) b->Reinit();
            b->SetInteractable(interactable);
        }
}

void InterludeTemplate::InstantSetButtonState(InterludeButtonState state) {
    // A fade killed halfway leaves its groups at arbitrary opacity and its callbacks not run.
    // Hence all three groups are hidden and the chosen one is set to full opacity and interactable
    // by hand.
    buttonsFade.Kill();
    currentButtonState = state;
    for (engine::OpacityGroup* g : {offlineContent, payingContent, freeContent})
        if (g && g->GetNode()) g->GetNode()->SetActive(false);
    if (engine::OpacityGroup* g = GroupFor(state)) {
        g->alpha = 1.0f;
        g->interactable = true;
        if (g->GetNode()) g->GetNode()->SetActive(true);
    }
}

void InterludeTemplate::ChangeButtons(InterludeButtonState state) {
    // Repeated checks often ask for the state already shown, such as one failed time request after
    // another. Returning here keeps them from restarting the fade.
    if (state == currentButtonState) return;
    // A cross-fade still running ends where it was going first.
    if (buttonsFade.IsActive()) buttonsFade.Complete();
    engine::OpacityGroup* oldGroup = GroupFor(currentButtonState);
    engine::OpacityGroup* newGroup = GroupFor(state);
    // Set as the fade starts, not when it ends, so a second request during the half-second fades
    // compares with the group being shown last.
    currentButtonState = state;
    buttonsFade = engine::Sequence::Create();
    engine::Handle<engine::OpacityGroup> oldH(oldGroup), newH(newGroup);
    bool any = false;
    if (oldGroup && oldGroup->GetNode() && oldGroup->GetNode()->ActiveSelf()) {
        // The old group stops taking input at once and the new one takes it only after its fade,
        // so a press during the change cannot reach a button on its way out or in.
        oldGroup->interactable = false;
        buttonsFade.Append(engine::UiTween::Fade(oldGroup, 0.0f, 0.5f));
        buttonsFade.AppendCallback([oldH] {
            if (auto* g = oldH.Get()) g->GetNode()->SetActive(false);
        });
        any = true;
    } else if (oldGroup && oldGroup->GetNode()) {
        oldGroup->GetNode()->SetActive(false);
    }
    if (newGroup) {
        newGroup->interactable = false;
        newGroup->alpha = 0.0f;
        if (newGroup->GetNode()) newGroup->GetNode()->SetActive(true);
        buttonsFade.Append(engine::UiTween::Fade(newGroup, 1.0f, 0.5f));
        buttonsFade.AppendCallback([newH] {
            if (auto* g = newH.Get()) g->interactable = true;
        });
        any = true;
    }
    // With no group to fade out or in, the empty sequence is dropped.
    if (!any) buttonsFade.Kill();
}

void InterludeTemplate::MakeFreeContent() {
    ShowInternetPanel(false);
    tweenTimerChapterWaitTime.Kill();
    // Starting from true means no unlock is reported without a chapters manager. With one, the
    // event goes out only on the change from not free to free, so calling this again for a free
    // chapter reports nothing more.
    bool wasFree = true;
    if (chaptersManager) {
        wasFree = chaptersManager->isCurrentChapterFree;
        chaptersManager->isCurrentChapterFree = true;
    }
    ChangeButtons(InterludeButtonState::FreeContent);
    if (!wasFree && chaptersManager) {
        ChapterEvent unlocked;
        unlocked.kind = ChapterEvent::Kind::Unlocked;
        unlocked.techName = chaptersManager->currentChapter;
        if (Hub() && Hub()->database)
            unlocked.chapterNumber = ChaptersManager::ChapterNumberOf(Hub()->database->FindObject(unlocked.techName));
        unlocked.how = unlockHow;
        DateTime now = EstimatedInternetNow();
        // The estimate can trail the deadline slightly when the timer ends. A wait due at 00:00:00
        // with an estimate of 23:59:59.8 is reported as 00:00:00, so a waited unlock is not dated
        // before its own deadline.
        if (unlockHow == "wait" && deadlineUtc != DateTime::MinValue() && now < deadlineUtc) now = deadlineUtc;
        unlocked.internetTime = now;
        chaptersManager->Report(unlocked);
    }
    // "wait" holds for one call. The callers that end a wait set it just before, and a call that
    // sets nothing reports "free".
    unlockHow = "free";
}

void InterludeTemplate::UpdatePriceLabels() {
    HardCurrencyManager* currency = Hub() ? Hub()->hardCurrencyManager : nullptr;
    const int32_t price = currency ? currency->GetHCFromKey(ChapterPriceKey) : 0;
    // A price of zero hides both labels. Otherwise the amount is shown without its sign, so -5 and
    // 5 both read 5; widening to 64 bits first keeps the absolute value of the lowest 32-bit
    // number in range.
    for (engine::TextLabel* label : {priceLabelPremium, priceLabelOffline}) {
        if (!label) continue;
        if (label->GetNode()) label->GetNode()->SetActive(price != 0);
        if (price != 0)
            label->SetText(fmt::format("{0} <sprite name=\"gold_kisses\">", std::llabs(static_cast<long long>(price))));
    }
}

// ---- comparing with internet time ----

void InterludeTemplate::ComparingInternetTime() {
    // Without a start there is nothing to compare. The chapters manager is asked to check again,
    // and no time request is sent from here.
    if (!chaptersManager || !chaptersManager->IsDateChapterBegunSet()) {
        Log::Warning("chaptersManager.dateChapterBegun not set in ComparingInternetTime");
        if (chaptersManager) chaptersManager->CheckWaitingTimeChapter(false);
        return;
    }
    engine::Handle<InterludeTemplate> self(this);
    UTime::GetUtcTimeAsync([self](bool success, const std::string& error, DateTime dateTime) {
        if (InterludeTemplate* page = self.Get()) page->TimeReceivedForComparingInternetTime(success, error, dateTime);
    });
}

void InterludeTemplate::TimeReceivedForComparingInternetTime(bool success, const std::string& error,
                                                             DateTime dateTime) {
    // Killing the timers does not recall a request already sent. An answer that arrives after the
    // player has unlocked the chapter ends here instead of changing the buttons or restarting the
    // wait.
    if (!canCheckTimeForChapter) {
        Log::Warning("canCheckTime false in TimeReceivedForComparingInternetTime");
        return;
    }
    if (success) {
        const DateTime utc = AsUtc(dateTime);
        NoteInternetTime(utc);
        const DateTime local = utc.ToLocalTime();
        // The offset is in seconds, so the limit of 14 hours is 50,400. A larger one is sent as an
        // error event and the calculation continues, since the comparison itself is made on UTC
        // instants.
        const double offset = std::fabs(static_cast<double>(local.UtcOffsetSeconds()));
        if (offset > 14.0 * 3600.0 && Analytics())
            Analytics()->SendErrorEvent("offset too long 2", fmt::format("rDate: {0} / lDate: {1} / offset: {2}",
                                                                         utc.ToIso8601(), local.ToIso8601(), offset));
        if (chaptersManager) CalculateTimer(chaptersManager->dateChapterBegun, local);
        ShowInternetPanel(false);
        return;
    }
    ShowInternetPanel(true);
    // The offline group stays up while the time cannot be fetched, and the start and any saved
    // unlock are left as they are. A later answer that succeeds moves the page on through
    // `CalculateTimer`.
    ChangeButtons(InterludeButtonState::OfflineContent);
    Log::Info("No internet or couldn't retrieve time to compare with saved time.");
    Log::Info("Error is: {0}", error);
    // Ends a retry still pending, so failures in a row leave one retry waiting and not several.
    // The retry goes through the chapters manager, which can then deal with a start that has been
    // cleared meanwhile.
    tweenTimerComparingInternetTime.Kill();
    engine::Handle<InterludeTemplate> self(this);
    tweenTimerComparingInternetTime = engine::Tween::DelayedCall(
        delayToRefreshTime,
        [self] {
            if (InterludeTemplate* page = self.Get(); page && page->chaptersManager)
                page->chaptersManager->CheckWaitingTimeChapter(false);
        },
        true);
}

// ---- the wait ----

DateTime InterludeTemplate::UnlockInstant(const DateTime& startUtc) {
    // Example: a start at 21:00 UTC in a UTC+1 zone fixes the unlock at 23:00 UTC. Computed again
    // after a move to UTC+2 it would be 22:00 UTC, an hour early, so the saved 23:00 is returned,
    // being 2 hours after the start.
    const DateTime computed = FirstInstantOfNextLocalDay(startUtc);
    if (!chaptersManager) return computed;
    const DateTime saved = chaptersManager->dateChapterUnlockUTC;
    // The unlock fixed with the start is kept: recomputed in another zone it could come hours earlier.
    // One that no zone could give (not after the start, or more than a long day after it) is replaced.
    if (saved != DateTime::MinValue()) {
        const double after = AsUtc(saved).SecondsSince(startUtc);
        if (after > 0.0 && after <= 26.0 * 3600.0) return AsUtc(saved);
        Log::Warning("[Chapters] The saved unlock {0} does not fit the chapter's start {1}: it is computed again.",
                     AsUtc(saved).ToIso8601(), startUtc.ToIso8601());
    }
    chaptersManager->dateChapterUnlockUTC = computed;
    return computed;
}

// Turns the chapter's start and the internet time into one of two outcomes: free now, or a timer
// to the unlock. A start at 22:00 local time checked at 23:30 leaves 1,800 s until midnight;
// checked at 08:00 the next morning the difference is negative and the chapter is free.
void InterludeTemplate::CalculateTimer(const DateTime& savedDate, const DateTime& currentDate) {
    ShowInternetPanel(false);
    // On instants: the first instant of the local day after the chapter's day, by the zone rules of
    // that date, minus the current instant. Wall-clock subtraction would be an hour off on DST days.
    DateTime savedUtc = AsUtc(savedDate);
    const DateTime currentUtc = AsUtc(currentDate);
    if (savedUtc > currentUtc) {
        // A start after the internet time now (a nonsense answer saved once, say) counts as now:
        // waited for, it would hold the chapter until that date.
        Log::Warning("[Chapters] The chapter's start {0} is after the internet time {1}: it counts as now.",
                     savedUtc.ToIso8601(), currentUtc.ToIso8601());
        savedUtc = currentUtc;
        if (chaptersManager) {
            chaptersManager->dateChapterBegun = currentUtc.ToLocalTime();
            // The saved unlock belonged to the replaced start, so both change together.
            // `UnlockInstant` below then finds a pair that fits.
            chaptersManager->dateChapterUnlockUTC = FirstInstantOfNextLocalDay(currentUtc);
            if (Hub()) Hub()->SaveGame();
        }
    }
    const DateTime dateToWait = UnlockInstant(savedUtc);
    Log::Info("dateToWait 03: {0}", dateToWait.ToLocalTime().ToIso8601());
    const double total = dateToWait.SecondsSince(currentUtc);
    Log::Info("timeToWait 03: {0}", total);
    // The longest wait the chapter's day allows (23 to 25 hours on DST change days).
    const double dayLength = std::max(dateToWait.SecondsSince(FirstInstantOfLocalDay(savedUtc)),
                                      dateToWait.SecondsSince(savedUtc));
    int32_t secondsToWait = 0;
    if (total >= 2147483647.0) {
        secondsToWait = SecondsInOneDay;
        if (Analytics())
            Analytics()->SendErrorEvent("total seconds too high", fmt::format("sDate: {0} / cDate: {1}",
                                                                              savedDate.ToIso8601(),
                                                                              currentDate.ToIso8601()));
    } else if (total <= -2147483648.0) {
        secondsToWait = 0;
        if (Analytics())
            Analytics()->SendErrorEvent("total seconds too low", fmt::format("sDate: {0} / cDate: {1}",
                                                                             savedDate.ToIso8601(),
                                                                             currentDate.ToIso8601()));
    } else {
        // Rounded up: a fraction of a second still to wait is still a wait.
        secondsToWait = static_cast<int32_t>(std::ceil(total));
    }
    Log::Info("timeToWaitInSeconds 03: {0}", total);
    Log::Info("secondsToWait 03: {0}", secondsToWait);
    // Rounding up means 0.2 s left counts as 1 and still waits, while exactly 0 or anything below
    // it frees the chapter.
    if (secondsToWait <= 0) {
        // The deadline and the reason must be in place before `MakeFreeContent`, which reads both
        // for its event. The save follows it so that the free flag is in the record.
        deadlineUtc = dateToWait;
        unlockHow = "wait";
        MakeFreeContent();
        SaveAndUpload();
        if (savedUtc == currentUtc && Analytics()) Analytics()->SendErrorEvent("no wait chapter", "no time to wait");
        return;
    }
    ChangeButtons(InterludeButtonState::PayingContent);
    if (total <= dayLength + 1.0) {
        // Has to be set before `SetGameTimer`, which decides from the deadline whether the end of
        // the timer may free the chapter.
        deadlineUtc = dateToWait;
        SetGameTimer(total);
    } else {
        // Internet time before the chapter's own day: wait a day, then look again rather than free.
        deadlineUtc = DateTime::MinValue();
        Log::Warning("Could not be possible that timeToWait is more than 1 day or null.");
        if (Analytics())
            Analytics()->SendErrorEvent("time to wait 03", fmt::format("timeToWait more than 1 day: {0}", secondsToWait));
        SetGameTimer(SecondsInOneDay);
    }
}

void InterludeTemplate::SetGameTimer(double secondsToWait) {
    // One wait timer runs at a time: each new calculation replaces the last one.
    tweenTimerChapterWaitTime.Kill();
    // Captured when the timer starts. The callback thus reports on the wait it was made for, even
    // if the deadline changes before it ends.
    const bool bounded = deadlineUtc != DateTime::MinValue();
    engine::Handle<InterludeTemplate> self(this);
    tweenTimerChapterWaitTime = engine::Tween::DelayedCall(
        static_cast<float>(secondsToWait),
        [self, bounded] {
            if (InterludeTemplate* page = self.Get()) page->WaitTimerEnded(bounded);
        },
        true);
}

void InterludeTemplate::WaitTimerEnded(bool boundedWait) {
    // A timer without a deadline proves nothing about the unlock, so internet time is asked again.
    // When the page is no longer active, the call below returns without doing anything.
    if (!boundedWait || !IsInterludeActive()) {
        CheckAgainAfterComingBack();
        return;
    }
    unlockHow = "wait";
    MakeFreeContent();
    SaveAndUpload();
}

// ---- leaving the page ----

void InterludeTemplate::StopAllTimeFetch() {
    canCheckTimeForChapter = false;
    tweenTimerChapterWaitTime.Kill();
    tweenTimerComparingInternetTime.Kill();
    if (chaptersManager) chaptersManager->tweenTimerLoopCheckWaitingTimeChapter.Kill();
}

void InterludeTemplate::FreeButtonSelected() {
    if (!IsInterludeActive()) return;
    StopAllTimeFetch();
    if (Analytics()) Analytics()->LogEventWithGlobalParameters("chapter_free_unlocked");
    // Playing the content backwards starts the whole way out: `PopContentRewinded` finds no new
    // content and fades the background, and `OutroFinished` then resumes the story.
    popContentSeq.PlayBackwards();
}

void InterludeTemplate::PayingButtonSelected(const std::string& nameForAnalytics) {
    if (!IsInterludeActive()) return;
    HardCurrencyManager* currency = Hub() ? Hub()->hardCurrencyManager : nullptr;
    const int32_t price = currency ? currency->GetHCFromKey(ChapterPriceKey) : 0;
    // A price of 0 goes through without a spend. Otherwise the left side is false and `SpendHC`
    // runs, and the unlock depends on its result, so nothing below happens before the payment has
    // succeeded.
    if (price == 0 || (currency && currency->SpendHC(price, ChapterPriceKey))) {
        StopAllTimeFetch();
        if (Analytics())
            Analytics()->LogEventWithGlobalParameters(
                "hc_spent",
                {{"context_of_offer", std::string("skip interlude")}, {"name", nameForAnalytics}, {"amount", price}});
        if (chaptersManager) {
            ChapterEvent unlocked;
            unlocked.kind = ChapterEvent::Kind::Unlocked;
            unlocked.techName = chaptersManager->currentChapter;
            if (Hub() && Hub()->database)
                unlocked.chapterNumber = ChaptersManager::ChapterNumberOf(Hub()->database->FindObject(unlocked.techName));
            unlocked.how = "paid";
            unlocked.internetTime = EstimatedInternetNow();
            // The event is reported here because a paid skip does not pass through
            // `MakeFreeContent`; the page closes without showing the free group.
            chaptersManager->Report(unlocked);
        }
        // The skip is saved at once: a crash before the chapter's first line keeps what was paid for.
        if (chaptersManager) chaptersManager->isCurrentChapterFree = true;
        SaveAndUpload();
        popContentSeq.PlayBackwards();
        return;
    }
    // Reached when the spend was refused. The page stays open, time checks remain allowed, and the
    // completely filled hold button is reset so that the player can try again.
    canCheckTimeForChapter = true;
    SetGroupsInteractable(true);
}

bool InterludeTemplate::IsPaidSkipOffered() const {
    // `canCheckTimeForChapter` turns false as soon as a button is accepted, so the offer ends
    // while the page is still fading out with the paying or offline group on it.
    return IsInterludeActive() && canCheckTimeForChapter &&
           (currentButtonState == InterludeButtonState::PayingContent ||
            currentButtonState == InterludeButtonState::OfflineContent);
}

void InterludeTemplate::ReinitInterlude() {
    BuildSequences();
    // An interlude waiting for its pause would otherwise open the page after the reset.
    // `newContent` is cleared for the same reason: a chapter not yet loaded must not come up
    // later.
    if (chaptersManager) chaptersManager->CancelInterludeAppearance();
    newContent = nullptr;
    if (content) content->alpha = 0.0f;
    // A reset only puts the page back: its rewind must not close the page as an outro would (that
    // went on with the flow and reset the loaded chapter's start date a second later).
    resetting = true;
    popContentSeq.Rewind();
    resetting = false;
    canCheckTimeForChapter = true;
    tweenTimerChapterWaitTime.Kill();
    tweenTimerComparingInternetTime.Kill();
    deadlineUtc = DateTime::MinValue();
    if (GetNode()) GetNode()->SetActive(false);
    isActive = false;
}

// ---- coming back ----

void InterludeTemplate::CheckAgainAfterComingBack() {
    if (!IsInterludeActive() || !canCheckTimeForChapter || !chaptersManager) return;
    // A chapter already free stays free; a new comparison could only put the wait back in front of
    // the player.
    if (currentButtonState == InterludeButtonState::FreeContent) return;
    Log::Info("Checking the chapter wait again against internet time.");
    chaptersManager->CheckWaitingTimeChapter(false);
}

void InterludeTemplate::RefreshCountdown() {
    if (!countdownLabel) return;
    const DateTime now = EstimatedInternetNow();
    // -1 stands for no countdown and gives an empty label. That covers the offline, free and empty
    // states, a wait without a deadline, and the time before the first answer.
    int64_t left = -1;
    if (currentButtonState == InterludeButtonState::PayingContent && deadlineUtc != DateTime::MinValue() &&
        now != DateTime::MinValue())
        left = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(deadlineUtc.SecondsSince(now))));
    // This runs each frame while the value changes once a second, so the text is set only when the
    // whole number of seconds differs.
    if (left == countdownShown) return;
    countdownShown = left;
    countdownLabel->SetText(CountdownText(left));
}

std::string InterludeTemplate::CountdownText(int64_t left) {
    if (left < 0) return "";
    if (left < 3600)
        return UiText(ui::kInterludeOpensInMinutes, {fmt::format("{:02}", left / 60), fmt::format("{:02}", left % 60)});
    // The minutes are rounded up as a whole, so a carry reaches the hours.
    const int64_t minutes = (left + 59) / 60;
    // Examples: 3,600 s gives 60 minutes, shown as 1 and 00. 7,141 s is 1 hour 59 minutes and 1
    // second; rounded up it is 120 minutes, shown as 2 and 00 and not as 1 and 60.
    return UiText(ui::kInterludeOpensInHours, {std::to_string(minutes / 60), fmt::format("{:02}", minutes % 60)});
}

void InterludeTemplate::Update() {
    RefreshCountdown();
    if (!wallClock) return;
    const double wall = wallClock();
    const double frame = engine::Time::UnscaledDeltaTime();
    // The frame's own time is taken off so that a long frame is not mistaken for a sleep. If the
    // wall clock moved 600 s and the frame counted 0.02 s, 599.98 s went by unseen. The timer and
    // the estimated time may be behind by that much, so internet time is asked again.
    if (lastWall >= 0.0 && wall - lastWall - frame > wakeThresholdSeconds) {
        Log::Info("The game was asleep for {0} s.", wall - lastWall - frame);
        CheckAgainAfterComingBack();
    }
    // Stored after the comparison in each frame, so one sleep is noticed once.
    lastWall = wall;
}

}  // namespace game
