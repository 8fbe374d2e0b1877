// ConversationDisplayManager: the controller of the conversation screen. It decides which thread is
// on screen, rebuilds it from the conversant's chat log, appends an element for every entry that
// arrives, keeps the thread scrolled (a reader scrolled up is not pulled down; the player's own
// message always scrolls), decides when the end of a thread counts as seen (which clears unread
// counts and releases a message that had to be seen), keeps every badge current, shows the
// responses, and culls elements far off screen behind two spacers.
//
// It never decides what the story says: the conversation manager and the handlers append entries
// and call it. Thread elements and response buttons come from the template pool and go back to it.
//
// Scene: `textContent` is the scroll view's content; its children are `beforeOptimizElement`, the
// message elements in chat-log order, then exactly two fixed trailing elements (one of them
// `afterOptimizElement`). Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Tween.h"
#include "game/story/DialogueEntryLogged.h"
#include "game/ui/ConversationCulling.h"
#include "game/ui/ConversationDisplayManagerRules.h"
#include "game/ui/LastMessageDisplayed.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class FrameLoop;
class LayoutElement;
class OpacityGroup;
class ScrollRect;
}  // namespace engine

namespace game {

class ActiveConversantTemplate;
class NotificationNewMessage;
class NpcInfo;
class ObstructorElement;
class PanelTweener;
class ResponseBarStates;
class ResponseButtonTemplate;

// How the screen gets elements from the template pool and gives them back (set by the scene).
struct TemplatePool {
    std::function<engine::Node*(const std::string& templateName)> spawn;
    std::function<void(engine::Node* element)> despawn;
};

class ConversationDisplayManager : public engine::Behaviour {
public:
    std::string responsePrefab, responsePrefabLocked, responsePrefabPremium;
    engine::Node* responseContainer = nullptr;
    ResponseBarStates* responseBar = nullptr;
    engine::Node* textContent = nullptr;
    engine::ScrollRect* scrollRect = nullptr;
    engine::Node* writingZone = nullptr;
    engine::ScrollRect* conversantScrollRect = nullptr;
    NotificationNewMessage* zoneTotalNotifications = nullptr;
    ActiveConversantTemplate* activeConversantZone = nullptr;
    static constexpr float timeToScrollToBottom = 0.5f;
    static constexpr float threadContentThresholdToConsiderAtBottom = 0.02f;
    LastMessageDisplayed lastMessage;
    std::vector<engine::Node*> instantiatedLines;
    NpcInfo* currentConversationDisplayed = nullptr;
    PanelTweener* goToBottomButton = nullptr;
    engine::LayoutElement* beforeOptimizElement = nullptr;
    engine::LayoutElement* afterOptimizElement = nullptr;
    std::vector<ResponseButtonTemplate*> currentDisplayedResponses;
    std::vector<engine::Handle<ObstructorElement>> activatedObstructorElements;
    float scrollRectLastYPositionForScrollOptim = 0.0f;
    static constexpr float thresholdForRectLastYPositionForScrollOptim = 45.0f;
    static constexpr int marginSize = 50;
    engine::Node* moveForwardButton = nullptr;

    // Set by QA runs (the autoplay bot): someone reads the open thread. It matters only when no UI
    // system runs (nothing is laid out or shown): the end then counts as seen exactly when it is set.
    bool readerPresent = false;

    // Scene wiring beyond the design's fields.
    TemplatePool pool;
    engine::Node* activeConversantPanel = nullptr;    // the header zone's panel
    engine::Node* totalNotificationsPanel = nullptr;  // the total badge's panel
    // Fired when a thread is opened or chosen again (a narrow screen switches to the thread).
    engine::Event<NpcInfo*> onConversationChosen;

    // ---- called by the story ----
    void DisplayConversation(NpcInfo* conversant);
    // Builds the shown thread's bubbles again (after a language switch, say) without choosing it:
    // a narrow screen showing the list stays on the list.
    void RedisplayConversation();
    void NewMessageIncoming(NpcInfo* conversant, const DialogueEntryLogged& newLogEntry, MessageType type);
    void DisplayResponses();
    void HideResponses();
    void CleanConversation();
    void UpdateNotificationNewMessageDisplay();
    void UpdateDisplayResponseMenuButton();
    void UpdateDisplayedProfilePictures();
    bool IsConversationThreadHidden();
    void AddObstructorElement(ObstructorElement* el);
    void RemoveObstructorElement(ObstructorElement* el);
    void ShowWritingZone(bool shown);
    void ShowMoveForwardButton(bool shown);
    void ShowActiveConversantZone(bool shown);
    void ShowTotalNotificationsZone(bool shown);

    // ---- bound to controls ----
    void ButtonConversantClicked(NpcInfo* conversationChosen);
    void ButtonResponseMenuClicked();
    // The back key's turn before the thread's: a hold on a response lets go (nothing else), else
    // the open responses close. True when the press is theirs (`close`: close the panel then).
    bool ResponsesTakeBackKey(bool close);
    void GoToBottomFromSpecificButton();
    void JumpToTopConversantScrollRect();
    void MoveForwardButtonClicked();

    // ---- scrolling and end seen ----
    void JumpToBottom(float timeToGo);
    void ScrollbarValueChanged(float scrollValue);
    void CheckGoToBottomState();
    void CheckScrollRectVertNormPosWhenSizeInferior();
    bool IsConversationEndSeen();
    void CheckConversationEndSeen();
    // The culling pass (every frame; works only after the content moved 45 units).
    void CheckScrollContentChanged();

    void DisplayMessage(const DialogueEntryLogged& dialogue, bool newIncoming);
    void RenderConversation(NpcInfo* previous);
    // A long thread is built over several frames, kLinesPerFrame lines a frame from its start,
    // while its content is still faded out (its fade waits for the last line): opening it never
    // costs more than a frame. True while lines of the opened thread are still to come.
    static constexpr size_t kLinesPerFrame = 500;
    bool ThreadStillBuilding() const { return buildingLog != nullptr; }
    // Builds the rest of the opened thread at once (anything that adds to it or reads it whole first).
    void FinishBuildingThread();

    // The day of each entry of a conversant's thread (see EntryDays), from what the screen saw logged
    // and the story clock.
    std::vector<std::optional<engine::DateTime>> DaysOf(const NpcInfo& conversant) const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    float NormalizedY();
    float ContentHeight();
    float ViewHeight();

    ThreadCulling culling;
    engine::Tween scrollTween;
    bool snapToBottomPending = false;
    void ApplyPendingSnapToBottom();
    // Shows the response bar's current state at once (no cross-fade), at that element's height.
    void SnapResponseBar();
    engine::FrameLoop* snapHandlerLoop = nullptr;
    int snapHandler = 0;
    engine::Tween contentFade;
    int scrollListener = 0;

    // Days: each chat log's entries as they were logged, the days of the thread being rebuilt, and
    // the day of the last separator shown.
    std::map<const ChatLogList*, std::vector<LoggedDay>> loggedDays;
    std::vector<std::optional<engine::DateTime>> threadDays;
    size_t threadDayIndex = 0;
    std::optional<engine::DateTime> lastDayShown;
    // While an earlier chapter's entries are shown: no days, and the first bubble names the chapter.
    bool displayingHistory = false;
    std::string pendingChapterDivider;
    // The pending divider names the current chapter: the day of its first message goes with it.
    bool dividerTakesDay = false;
    // "Chapter 1 · The Lake House" (the beginning: its title alone).
    std::string ChapterDividerText(const std::string& chapterTechName) const;
    int64_t separatorsNamedFor = 0;
    // The thread being built (see kLinesPerFrame): its log, the next entry and the end it had when
    // opened, and when its content's fade was asked for.
    SharedChatLog buildingLog;
    size_t buildingNext = 0, buildingEnd = 0;
    double buildingSince = 0;
    uint64_t buildingGeneration = 0;  // counts the threads opened (one opened by a listener stops the last)
    // Builds up to `count` more lines of the opened thread; finishes it (fade, bottom) after the last.
    void BuildThreadLines(size_t count);
    void FinishThread(bool builtInOneGo);
    // The screen size of the last frame and whether the reader was at the bottom then.
    int lastScreenWidth = 0, lastScreenHeight = 0;
    bool readerAtBottom = true;
    int followBottomFrames = 0;
    engine::DateTime StoryNow() const;
};

}  // namespace game
