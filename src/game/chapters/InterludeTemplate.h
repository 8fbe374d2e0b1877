// InterludeTemplate: the full-screen page between two chapters. It shows the new chapter's title and
// subtitle and one of three button groups: free (start the chapter now), paying (wait until the local
// day after the one the previous chapter began on, or pay the skip price in gold kisses) and offline
// (internet time cannot be fetched; the skip can still be bought). When the wait ends, the page
// switches to the free group by itself.
//
// The wait is measured on instants: the deadline is the first instant of the device-local day after
// the day the chapter began (LocalDay.h), the current time is internet time (UTime), never the device
// clock. A wait is never longer than the length of that local day (24 h, or 23 to 25 h on DST change
// days); an internet time before the chapter's day waits one day and then checks again. Coming back
// to the game (focus regained, waking from sleep: a real-time jump the frame does not explain) checks
// the wait again against fresh internet time instead of trusting a timer that slept.
//
// Sections: showing the page; loading the chapter into the page or closing it; button groups;
// comparing with internet time; the wait; leaving the page; coming back.
// Main thread only. Timers run in real time (unaffected by the time scale), one of each kind at most.
#pragma once

#include "engine/Behaviour.h"
#include "engine/DateTime.h"
#include "engine/Tween.h"
#include "game/chapters/InterludeManager.h"

#include <cstdint>
#include <functional>
#include <string>

namespace dialogue {
class ArticyObject;
}
namespace engine {
class OpacityGroup;
class Graphic;
class TextLabel;
}  // namespace engine

namespace game {

class ChaptersManager;
class LocalizedText;
class HoldingButton;

enum class InterludeButtonState { OfflineContent = 0, PayingContent = 1, FreeContent = 2, NoContent = 3 };

class InterludeTemplate : public InterludeManager {
public:
    // The countdown's words for `secondsLeft` (negative: none): from an hour on, hours and minutes
    // with the minutes rounded up (10:59:40 left reads "11 h 00 min"), below it minutes and seconds.
    static std::string CountdownText(int64_t secondsLeft);
    ChaptersManager* chaptersManager = nullptr;
    engine::OpacityGroup* content = nullptr;
    LocalizedText* chapterName = nullptr;
    LocalizedText* chapterSubtitle = nullptr;
    engine::OpacityGroup* freeContent = nullptr;
    engine::OpacityGroup* payingContent = nullptr;
    engine::OpacityGroup* offlineContent = nullptr;
    // The hold-to-confirm button of each group (scene binding: free -> FreeButtonSelected, the two
    // priced ones -> PayingButtonSelected).
    HoldingButton* freeButton = nullptr;
    HoldingButton* payingButton = nullptr;
    HoldingButton* offlineButton = nullptr;
    static constexpr const char* ChapterPriceKey = "ChapterSkipPrice";
    engine::TextLabel* priceLabelPremium = nullptr;
    engine::TextLabel* priceLabelOffline = nullptr;
    // Time left until the chapter opens, while the paying group is shown ("Opens in 3 h 05 min").
    engine::TextLabel* countdownLabel = nullptr;
    // The page's own background (its colour's alpha fades).
    engine::Graphic* backgroundImage = nullptr;
    // Told the interlude's technical name as the page fills in with it (the scene shows that
    // chapter's backdrop).
    std::function<void(const std::string& interlude)> onChapterShown;
    engine::Sequence popBgSeq, popContentSeq;
    dialogue::ArticyObject* newContent = nullptr;
    InterludeButtonState currentButtonState = InterludeButtonState::NoContent;
    bool canCheckTimeForChapter = true;
    engine::Tween tweenTimerChapterWaitTime;
    engine::Tween tweenTimerComparingInternetTime;
    bool isActive = false;
    static constexpr int32_t SecondsInOneDay = 86400;
    static constexpr float delayToRefreshTime = 1.0f;

    // The deadline of the wait shown now (Utc; MinValue when none runs).
    engine::DateTime deadlineUtc;
    // The last internet time received, and the frame loop's real time when it came: "now" by internet
    // time is estimated from them between requests.
    engine::DateTime lastInternetTimeUtc;
    double lastInternetTimeAt = 0.0;
    // Seconds of a clock that keeps counting while the machine sleeps (wall time); a jump of it that
    // the frame's real time does not explain means the game was asleep. Tests replace it.
    std::function<double()> wallClock;
    // A jump larger than this (seconds) beyond the frame's own time counts as coming back.
    double wakeThresholdSeconds = 5.0;
    // How the next unlock happens ("wait" when the deadline has passed, else "free"); reported with it.
    std::string unlockHow = "free";

    // ---- showing the page ----
    void InitContent(dialogue::ArticyObject* obj, bool instantSet);
    void PopContentRewinded();
    void OutroFinished();
    bool IsInterludeActive() const override;

    // ---- button groups ----
    void InstantSetButtonState(InterludeButtonState state);
    void ChangeButtons(InterludeButtonState state);
    void MakeFreeContent();
    void UpdatePriceLabels() override;

    // ---- comparing with internet time ----
    void ComparingInternetTime();
    void TimeReceivedForComparingInternetTime(bool success, const std::string& error, engine::DateTime dateTime);

    // ---- the wait ----
    // Both in device-local time (the values are converted to instants for the computation).
    void CalculateTimer(const engine::DateTime& savedDate, const engine::DateTime& currentDate);
    // The instant the wait from `startUtc` ends: the saved one when it fits the start, else the local
    // midnight after it (then kept in the chapters manager).
    engine::DateTime UnlockInstant(const engine::DateTime& startUtc);
    void SetGameTimer(double secondsToWait);

    // ---- leaving the page ----
    void StopAllTimeFetch();
    void FreeButtonSelected();
    void PayingButtonSelected(const std::string& nameForAnalytics) override;
    bool IsPaidSkipOffered() const override;
    void ReinitInterlude() override;

    // ---- coming back ----
    // Focus regained or woken: the wait is checked again against fresh internet time.
    void CheckAgainAfterComingBack();

    // Kept from the start-up order: allows the chapter-time checks.
    void AllowCheckChapterTime() override { canCheckTimeForChapter = true; }

    // Internet time now, estimated from the last answer and the real time since (MinValue when none).
    engine::DateTime EstimatedInternetNow() const;
    // Remembers an internet-time answer (Utc) for the estimate.
    void NoteInternetTime(const engine::DateTime& utc);

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void BuildSequences();
    void SetGroupsInteractable(bool interactable);
    engine::OpacityGroup* GroupFor(InterludeButtonState state) const;
    // The end-of-wait timer fired: free when internet time has reached the deadline, else check again.
    void WaitTimerEnded(bool boundedWait);
    void RefreshCountdown();
    bool sequencesBuilt = false;
    bool resetting = false;  // ReinitInterlude's rewind: no outro
    int64_t countdownShown = -1;
    engine::Sequence buttonsFade;
    double lastWall = -1.0;
};

}  // namespace game
