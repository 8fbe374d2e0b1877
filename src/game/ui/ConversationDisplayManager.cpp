// ConversationDisplayManager; see ConversationDisplayManager.h.
//
// Sections: start-up, opening a thread, appending a message, incoming messages, end seen, badges,
// responses, scrolling, culling, obstructors, header and portraits.
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/ConversationCulling.h"
#include "game/ui/MediaContentManager.h"

#include <algorithm>
#include <limits>

#include "dialogue/Database.h"
#include "dialogue/Features.h"
#include "dialogue/Objects.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiSystem.h"
#include "game/chapters/ChaptersManager.h"
#include "game/economy/AdsManager.h"
#include "game/services/SoundManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "game/story/ReadingComfort.h"
#include "game/story/ResponseBarElement.h"
#include "game/story/ResponseBarStates.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/story/ThoughtInfo.h"
#include "game/story/ZodiridNarrationInfo.h"
#include "game/ui/ActiveConversantTemplate.h"
#include "game/ui/ConversationButtonTemplate.h"
#include "game/ui/ConversationDisplayManagerRules.h"
#include "game/ui/ScreenTexts.h"
#include "game/ui/FadeTweens.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/NotificationNewMessage.h"
#include "game/ui/ObstructorElement.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/TextingLineTemplate.h"
#include "game/ui/ThoughtThreadTemplate.h"
#include "game/ui/UiTexts.h"
#include "game/ui/Widgets.h"
#include "game/ui/ZodiridFSManager.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// The accessors below read the instance anew on each call and pass a missing hub on as null, so
// callers need only test the one pointer they get back.
GameManager* Hub() {
    return GameManager::instance;
}
AdsManager* Ads() {
    return Hub() ? Hub()->adsManager : nullptr;
}
ConversationManagerArticy* Manager() {
    return Hub() ? Hub()->conversationManager : nullptr;
}
SoundManager* Sounds() {
    return Hub() ? Hub()->soundManager : nullptr;
}

// Translates a logged message type into the enum the grouping rules work with. Any value without
// its own case is treated as a conversant's message.
ThreadEntryType ToThreadType(MessageType t) {
    switch (t) {
        case MessageType::Player:
            return ThreadEntryType::Player;
        case MessageType::Thought:
            return ThreadEntryType::Thought;
        case MessageType::Zodirid:
            return ThreadEntryType::Zodirid;
        default:
            return ThreadEntryType::Conversant;
    }
}

}  // namespace

// ---- start-up ----

void ConversationDisplayManager::Awake() {
    // Sources are tried in order and the first hit stays: a conversation already set, the chapters
    // manager's opening one, the first entry of the NPC array, and last any NpcInfo under the
    // conversation manager's node. If none is found the pointer stays null, which the other
    // methods test for.
    if (!currentConversationDisplayed) {
        GameManager* hub = Hub();
        if (hub && hub->chaptersManager)
            currentConversationDisplayed = hub->chaptersManager->beginningConversationToDisplay;
    }
    if (!currentConversationDisplayed) {
        engine::Log::Info("No first conversation chosen, trying the first one found by default");
        if (ConversationManagerArticy* cm = Manager()) {
            if (!cm->npcsInfoArray.empty())
                currentConversationDisplayed = cm->npcsInfoArray.front();
            else if (NpcInfo* any = cm->GetNode()->GetComponentInChildren<NpcInfo>(true))
                currentConversationDisplayed = any;
        }
    }
    if (goToBottomButton) goToBottomButton->GetNode()->SetActive(false);
}

void ConversationDisplayManager::Start() {
    // An instant jump to the bottom is applied again after the layout phase, which is when a bubble
    // added this frame makes the content grow.
    if (engine::FrameLoop* loop = engine::FrameLoop::Current()) {
        // The loop holds this callback beyond the call, so it captures a handle rather than
        // `this`; once the manager is gone the handle gives null and the callback does nothing.
        engine::Handle<ConversationDisplayManager> me(this);
        snapHandlerLoop = loop;
        snapHandler = loop->AddPhaseHandler(engine::FramePhase::Layout, [me] {
            if (auto* m = me.Get()) m->ApplyPendingSnapToBottom();
        });
    }
    // Starting point for CheckScrollContentChanged, which measures from here how far the content
    // has moved.
    if (textContent) scrollRectLastYPositionForScrollOptim = textContent->Rect().anchoredPosition.y;
    if (scrollRect) {
        engine::Handle<ConversationDisplayManager> self(this);
        scrollListener = scrollRect->onValueChanged.AddListener([self](engine::Vec2 v) {
            if (auto* me = self.Get()) me->ScrollbarValueChanged(v.y);
        });
    }
}

void ConversationDisplayManager::OnDestroy() {
    // The remembered loop is used only if it is still the current one. The pointers are compared
    // first, so a loop that has been replaced in the meantime is not called.
    if (snapHandlerLoop && snapHandler && engine::FrameLoop::Current() == snapHandlerLoop)
        snapHandlerLoop->RemovePhaseHandler(snapHandler);
    if (scrollRect && scrollListener) scrollRect->onValueChanged.RemoveListener(scrollListener);
    scrollTween.Kill();
    contentFade.Kill();
}

void ConversationDisplayManager::Update() {
    // A resized window wraps the bubbles anew: a reader at the bottom stays there. (This frame's
    // position is read before the layout reacts; the last frame's says where the reader was.)
    const int screenW = engine::Screen::Width(), screenH = engine::Screen::Height();
    if (screenW != lastScreenWidth || screenH != lastScreenHeight) {
        // Wrapped text settles over a few layout passes: follow the bottom until it has.
        if (readerAtBottom && lastScreenWidth > 0) followBottomFrames = 5;
        lastScreenWidth = screenW;
        lastScreenHeight = screenH;
    } else if (followBottomFrames == 0) {
        readerAtBottom = NormalizedY() <= threadContentThresholdToConsiderAtBottom;
    }
    if (followBottomFrames > 0) {
        --followBottomFrames;
        if (!IsConversationThreadHidden()) snapToBottomPending = true;
    }
    BuildThreadLines(kLinesPerFrame);
    CheckScrollContentChanged();
    // "Today" becomes "Yesterday" when the story clock passes midnight with the thread open.
    const int64_t today = StoryNow().Date().Ticks();
    if (today != separatorsNamedFor) {
        separatorsNamedFor = today;
        const engine::DateTime now = StoryNow();
        for (engine::Node* line : instantiatedLines)
            if (auto* texting = line ? line->GetComponent<TextingLineTemplate>() : nullptr)
                if (texting->SeparatorDay()) texting->RenameDaySeparator(now);
    }
}

void ConversationDisplayManager::ApplyPendingSnapToBottom() {
    if (!snapToBottomPending) return;
    // The request is used up before anything else can return, so each one leads to at most one
    // snap.
    snapToBottomPending = false;
    if (!scrollRect) return;
    // A glide still running would write its own position over the snap, and leftover scroll
    // movement would carry the view off again, so both are stopped before the position is set.
    scrollTween.Kill();
    scrollRect->StopMovement();
    scrollRect->SetVerticalNormalizedPosition(0.0f);
    CheckConversationEndSeen();
}

// ---- opening a thread ----

void ConversationDisplayManager::DisplayConversation(NpcInfo* conversant) {
    NpcInfo* previous = currentConversationDisplayed;
    if (conversant) currentConversationDisplayed = conversant;
    if (!currentConversationDisplayed) {
        engine::Log::Warning("DisplayConversation called but currentConversationDisplayed is null!");
        return;
    }
    if (AdsManager* ads = Ads()) ads->HideAdBanner();
    onConversationChosen.Invoke(currentConversationDisplayed);
    RenderConversation(previous);
}

void ConversationDisplayManager::RedisplayConversation() {
    if (!currentConversationDisplayed) return;
    RenderConversation(currentConversationDisplayed);
}

void ConversationDisplayManager::RenderConversation(NpcInfo* previous) {
    engine::OpacityGroup* group = textContent ? textContent->GetComponent<engine::OpacityGroup>() : nullptr;
    contentFade.Kill();
    if (group) group->alpha = 0.0f;
    currentConversationDisplayed->ShowWritingAttempts();
    DisplayResponses();
    // Another thread's bar (its responses open, say) must not fade out over this one.
    if (previous != currentConversationDisplayed) SnapResponseBar();
    if (activeConversantZone) activeConversantZone->UpdateConversant(currentConversationDisplayed);
    CleanConversation();
    // The log is held (a listener may replace it) and read up to the end it has now: entries
    // logged meanwhile come through NewMessageIncoming, after the rest is built.
    buildingLog = currentConversationDisplayed->chatLog ? currentConversationDisplayed->chatLog : NewChatLog();
    buildingNext = 0;
    buildingEnd = buildingLog->size();
    ++buildingGeneration;
    buildingSince = engine::Time::TimeSinceStart();
    threadDays = DaysOf(*currentConversationDisplayed);
    threadDayIndex = 0;
    // The earlier chapters first, each under its name, read-only (they are never answered).
    ConversationManagerArticy* cm = Manager();
    if (const SharedChapterHistory history = cm ? cm->chapterHistory : nullptr) {
        displayingHistory = true;
        bool shown = false;
        for (const ChapterHistoryEntry& chapter : *history) {
            const ChatLogList* log = ConversationManagerArticy::HistoryOf(chapter, *currentConversationDisplayed);
            if (!log) continue;
            pendingChapterDivider = ChapterDividerText(chapter.ChapterTechName.value_or(""));
            for (const DialogueEntryLogged& entry : *log) DisplayMessage(entry, false);
            shown = true;
        }
        displayingHistory = false;
        pendingChapterDivider.clear();
        // Under the earlier chapters, the current one is named too (with its first day), on the first
        // bubble it has now or the first that arrives.
        ChaptersManager* chapters = Hub() ? Hub()->chaptersManager : nullptr;
        if (shown && chapters) {
            pendingChapterDivider = ChapterDividerText(chapters->currentChapter);
            dividerTakesDay = true;
        }
    }
    BuildThreadLines(kLinesPerFrame);
    if (buildingLog) JumpToBottom(timeToScrollToBottom);  // the rest comes in the next frames
}

void ConversationDisplayManager::BuildThreadLines(size_t count) {
    if (!buildingLog) return;
    const bool oneGo = buildingNext == 0;
    const size_t last = buildingNext + std::min(count, buildingEnd - buildingNext);
    const uint64_t generation = buildingGeneration;
    // Entries past the log's end are gone (the log was emptied meanwhile): the thread ends there.
    while (buildingNext < last && buildingNext < buildingLog->size()) {
        // A copy: displaying never changes the log, but a listener might.
        const DialogueEntryLogged entry = (*buildingLog)[buildingNext++];
        DisplayMessage(entry, false);
        if (!buildingLog || generation != buildingGeneration) return;  // a listener closed it or opened another
    }
    if (buildingNext < std::min(buildingEnd, buildingLog->size())) return;
    FinishThread(oneGo);
}

void ConversationDisplayManager::FinishThread(bool builtInOneGo) {
    buildingLog.reset();
    threadDays.clear();
    engine::OpacityGroup* group = textContent ? textContent->GetComponent<engine::OpacityGroup>() : nullptr;
    if (builtInOneGo) {
        JumpToBottom(timeToScrollToBottom);
        if (group) contentFade = FadeGroup(group, 1.0f, 0.5f).SetDelay(0.3f);
        return;
    }
    // Built over several frames: the fade starts when it would have, or now when that time is past
    // (the glide to the bottom asked for at the start has taken the lines built so far; the end is
    // where the reader is put).
    const double waited = engine::Time::TimeSinceStart() - buildingSince;
    if (group) contentFade = FadeGroup(group, 1.0f, 0.5f).SetDelay(static_cast<float>(std::max(0.0, 0.3 - waited)));
    if (waited >= timeToScrollToBottom) JumpToBottom(0.0f);
}

void ConversationDisplayManager::FinishBuildingThread() {
    BuildThreadLines(std::numeric_limits<size_t>::max());
}

void ConversationDisplayManager::ButtonConversantClicked(NpcInfo* conversationChosen) {
    if (ConversationManagerArticy* cm = Manager(); cm && cm->zodiridFSManager)
        cm->zodiridFSManager->TryToLaunchOutroTemplates();
    // Choosing the thread that is already open does not rebuild it: listeners are told and the
    // view glides to the end. A null choice goes to DisplayConversation, which shows the current
    // thread again.
    if (conversationChosen && conversationChosen == currentConversationDisplayed) {
        onConversationChosen.Invoke(conversationChosen);
        JumpToBottom(timeToScrollToBottom);
    } else
        DisplayConversation(conversationChosen);
}

void ConversationDisplayManager::CleanConversation() {
    if (beforeOptimizElement) beforeOptimizElement->minHeight = 0.0f;
    if (afterOptimizElement) afterOptimizElement->minHeight = 0.0f;
    if (GameManager* hub = GameManager::instance; hub && hub->mediaContentManager)
        hub->mediaContentManager->CleanAllPhotosAttached();
    culling.Reset();
    buildingLog.reset();
    threadDays.clear();
    // Last line first: each leaves the end of the content's children, so nothing behind it moves
    // (from the front, a long thread's every line would shift all the others).
    for (auto it = instantiatedLines.rbegin(); it != instantiatedLines.rend(); ++it) {
        engine::Node* line = *it;
        if (!line) continue;
        if (auto* optim = line->GetComponentInChildren<ScrollElementToOptim>(true))
            optim->activeForOptimization = false;
        if (pool.despawn)
            pool.despawn(line);
        else
            line->Destroy();
    }
    instantiatedLines.clear();
    lastMessage = LastMessageDisplayed{};
    lastDayShown.reset();
    pendingChapterDivider.clear();
    dividerTakesDay = false;
}

// ---- appending a message ----

void ConversationDisplayManager::DisplayMessage(const DialogueEntryLogged& dialogue, bool newIncoming) {
    // A live message was written today; a rebuilt one on the day worked out for its place.
    std::optional<engine::DateTime> day;
    if (newIncoming) {
        if (!dialogue.Time.empty()) day = StoryNow().Date();
    } else if (displayingHistory) {
        // An earlier chapter's entries are named by the chapter, not by days.
    } else if (threadDayIndex < threadDays.size()) {
        day = threadDays[threadDayIndex++];
    }
    ConversationManagerArticy* cm = Manager();
    dialogue::ArticyDatabase* db = cm ? cm->Database() : nullptr;
    // Among all the story's objects: an earlier chapter's message (its package unloaded) still shows.
    dialogue::ArticyObject* object = db ? db->FindObject(dialogue.EntryTechName) : nullptr;
    dialogue::DialogueFragment* fragment = object ? object->As<dialogue::DialogueFragment>() : nullptr;
    if (!fragment) {
        engine::Log::Warning(
            "Trying to display a message that couldn't be retrieved in the database, package not loaded?");
        return;
    }
    std::string templateName =
        currentConversationDisplayed ? currentConversationDisplayed->messagePrefab : std::string();
    if (dialogue::Entity* speaker = fragment->SpeakerEntity()) {
        auto it = cm->npcsInfoArticy.find(speaker->Id);
        if (it != cm->npcsInfoArticy.end() && it->second) templateName = it->second->messagePrefab;
    }
    switch (dialogue.Type) {
        case MessageType::Zodirid:
            if (cm->zodiridNarrationInfo) templateName = cm->zodiridNarrationInfo->messagePrefab;
            break;
        case MessageType::Thought:
            if (cm->thoughtInfo) templateName = cm->thoughtInfo->messagePrefab;
            break;
        case MessageType::Player:
            if (cm->playerInfo) templateName = cm->playerInfo->messagePrefab;
            break;
        default:
            break;
    }
    engine::Node* element = pool.spawn ? pool.spawn(templateName) : nullptr;
    if (!element || !textContent) return;
    // Directly before the two trailing elements.
    const int index =
        std::max(0, static_cast<int>(textContent->ChildCount()) - (element->Parent() == textContent ? 3 : 2));
    element->SetParent(textContent, index);
    instantiatedLines.push_back(element);

    PreviousThreadElement previous;
    previous.hasEntry = lastMessage.dialogueInfo.has_value();
    previous.hasBubbleView = lastMessage.messageTemplate != nullptr;
    NpcInfo* newSpeaker = nullptr;
    if (previous.hasEntry) {
        previous.type = ToThreadType(lastMessage.dialogueInfo->Type);
        if (previous.hasBubbleView && lastMessage.dialogueInfo->Type == dialogue.Type &&
            dialogue.Type == MessageType::Conversant) {
            previous.speaker = cm->FindNpcSpeakerFromTechName(lastMessage.dialogueInfo->EntryTechName);
            newSpeaker = cm->FindNpcSpeakerFromTechName(dialogue.EntryTechName);
        }
    }
    const GroupingDecision grouping = DecideGrouping(previous, ToThreadType(dialogue.Type), newSpeaker);
    if (grouping.hidePreviousPortrait && lastMessage.messageTemplate && lastMessage.messageTemplate->portraitImage)
        lastMessage.messageTemplate->portraitImage->GetNode()->SetActive(false);

    TextingLineTemplate* texting = element->GetComponent<TextingLineTemplate>();
    if (dialogue.Type == MessageType::Conversant || dialogue.Type == MessageType::Player) {
        if (texting) {
            texting->InitMessage(dialogue, newIncoming, grouping.sameSpeaker);
            // The first message of a day (and of the thread) says which day it is.
            const bool newDay = day && (!lastDayShown || *lastDayShown != *day);
            if (!pendingChapterDivider.empty()) {
                if (dividerTakesDay && day) {
                    texting->ShowChapterDivider(pendingChapterDivider + " \u00b7 " + DayName(*day, StoryNow()));
                    lastDayShown = day;
                } else {
                    texting->ShowChapterDivider(pendingChapterDivider);
                }
                pendingChapterDivider.clear();
                dividerTakesDay = false;
            } else if (newDay) {
                texting->ShowDaySeparator(day, StoryNow());
                lastDayShown = day;
            }
            // A group names the writer above the first bubble of each run (again after a new day).
            const bool grouped = currentConversationDisplayed && currentConversationDisplayed->isGroupedConversation;
            texting->ShowSenderName(grouped && dialogue.Type == MessageType::Conversant &&
                                    (!grouping.sameSpeaker || newDay));
        }
    } else if (auto* thought = element->GetComponent<ThoughtThreadTemplate>()) {
        thought->InitMessage(dialogue, newIncoming, grouping.sameSpeaker);
    }
    lastMessage.messageTemplate = texting;
    lastMessage.dialogueInfo = dialogue;
}

// ---- incoming messages ----

void ConversationDisplayManager::NewMessageIncoming(NpcInfo* conversant, const DialogueEntryLogged& newLogEntry,
                                                    MessageType type) {
    // The story clock says which day the entry was written on: keep it for rebuilding the thread.
    if (conversant && conversant->chatLog && !conversant->chatLog->empty() && !newLogEntry.Time.empty()) {
        std::vector<LoggedDay>& days = loggedDays[conversant->chatLog.get()];
        const size_t index = conversant->chatLog->size() - 1;
        // Longer: the log was emptied and filled again; shorter: entries this screen never saw.
        days.resize(index);
        days.push_back({newLogEntry.EntryTechName, StoryNow().Date()});
    }
    const bool displayed = conversant && conversant == currentConversationDisplayed;
    if (displayed) {
        FinishBuildingThread();  // the new line goes after the whole thread
        DisplayMessage(newLogEntry, true);
        if (!IsConversationThreadHidden()) {
            if (type == MessageType::Player) {
                JumpToBottom(0.0f);
                UpdateNotificationNewMessageDisplay();
                return;
            }
            if (NormalizedY() <= threadContentThresholdToConsiderAtBottom)
                JumpToBottom(0.0f);
            else
                CheckScrollRectVertNormPosWhenSizeInferior();
            CheckConversationEndSeen();
        }
    }
    if (type == MessageType::Conversant) {
        if (SoundManager* sm = Sounds()) {
            if (!displayed || !IsConversationEndSeen()) {
                if (!sm->introAS.IsPlaying() && !sm->responseNotificationAS.IsPlaying()) sm->notificationAS.Play();
            } else if (!sm->introAS.IsPlaying()) {
                sm->receivingAS.Play();
            }
        }
    }
    UpdateNotificationNewMessageDisplay();
}

// ---- days ----

std::string ConversationDisplayManager::ChapterDividerText(const std::string& chapterTechName) const {
    ChaptersManager* chapters = Hub() ? Hub()->chaptersManager : nullptr;
    if (!chapters) return chapterTechName;
    const std::string key = chapters->GetCurrentChapterTitleLocaKey(chapterTechName);
    const dialogue::Localization* loc = dialogue::Localization::Default();
    const std::string title = loc && !key.empty() && loc->HasKey(key) ? loc->Localize(key) : chapterTechName;
    const int place = chapters->ChapterPlace(chapterTechName);
    return place > 0 ? UiText(ui::kHistoryChapter, {std::to_string(place), title}) : title;
}

engine::DateTime ConversationDisplayManager::StoryNow() const {
    ConversationManagerArticy* cm = Manager();
    return cm ? cm->currentStoryDate : engine::DateTime();
}

std::vector<std::optional<engine::DateTime>> ConversationDisplayManager::DaysOf(const NpcInfo& conversant) const {
    if (!conversant.chatLog) return {};
    auto it = loggedDays.find(conversant.chatLog.get());
    // A shared empty list, so a thread with no recorded days can go through the same call without
    // a temporary being built for it.
    static const std::vector<LoggedDay> none;
    return EntryDays(*conversant.chatLog, it == loggedDays.end() ? none : it->second, StoryNow());
}

// ---- end seen ----

float ConversationDisplayManager::NormalizedY() {
    // Position 0 is the bottom and 1 the top. Without a scroll view the answer is 0, which callers
    // read as being at the bottom.
    return scrollRect ? scrollRect->VerticalNormalizedPosition() : 0.0f;
}
float ConversationDisplayManager::ContentHeight() {
    return scrollRect ? scrollRect->ContentSize().y : 0.0f;
}
float ConversationDisplayManager::ViewHeight() {
    return scrollRect ? scrollRect->ViewportSize().y : 0.0f;
}

bool ConversationDisplayManager::IsConversationEndSeen() {
    const bool hidden = IsConversationThreadHidden();
    if (hidden || !scrollRect) return false;
    // Without a UI running (nothing laid out or shown) only a reader the QA run declares sees it.
    if (!engine::UiSystem::Current()) return readerPresent;
    return IsThreadEndSeen(hidden, true, NormalizedY(), ContentHeight(), ViewHeight());
}

void ConversationDisplayManager::CheckConversationEndSeen() {
    if (!IsConversationEndSeen() || !currentConversationDisplayed) return;
    NpcInfo* shown = currentConversationDisplayed;
    if (shown->notificationNewMessagesNotSeen != 0) {
        shown->notificationNewMessagesNotSeen = 0;
        UpdateNotificationNewMessageDisplay();
    }
    if (shown->mustBeSeenBeforeContinue) {
        shown->mustBeSeenBeforeContinue = false;
        // Saved at once: a relaunch from here offers what follows (the responses, say) instead of
        // waiting for a thread that has been seen to be seen again.
        if (GameManager* hub = GameManager::instance) hub->SaveGame();
        if (ConversationManagerArticy* cm = Manager()) cm->TryToGoToNextMessageOrResponse();
    }
}

// ---- badges ----

void ConversationDisplayManager::UpdateNotificationNewMessageDisplay() {
    ConversationManagerArticy* cm = Manager();
    if (!cm) return;
    int64_t mess = 0;  // wide: a saved count may be anything an int32 holds
    int32_t resp = 0;
    for (NpcInfo* npc : cm->npcsInfoArray) {
        if (!npc) continue;
        // Also done for the open thread, whose list button must stay current; only the sum below
        // leaves it out.
        npc->UpdateNotificationNewMessageAndResponse();
        // The button applies it now, also while the list is off screen.
        if (auto* button = npc->button ? npc->button->GetComponent<ConversationButtonTemplate>() : nullptr)
            button->Sync();
        // The header's badge tells of the other threads only: the open one is on screen.
        if (npc == currentConversationDisplayed) continue;
        mess += npc->notificationNewMessagesNotSeen;
        resp += static_cast<int32_t>(npc->currentResponsesArticy.size());
    }
    // The wide sum is brought back into range: two counts of 2147483647 add up to 4294967294 and
    // are reported as 2147483647, and a negative sum is reported as 0.
    if (zoneTotalNotifications)
        zoneTotalNotifications->NewNotificationUpdate(
            static_cast<int32_t>(std::clamp<int64_t>(mess, 0, std::numeric_limits<int32_t>::max())), resp);
}

// ---- responses ----

void ConversationDisplayManager::DisplayResponses() {
    HideResponses();
    if (currentConversationDisplayed) {
        // A copy, so the loop stays valid if the conversant's list changes while the buttons are
        // being set up.
        const std::vector<dialogue::Branch> branches = currentConversationDisplayed->currentResponsesArticy;
        for (const dialogue::Branch& branch : branches) {
            std::string templateName = responsePrefab;
            dialogue::DialogueFragment* target =
                branch.Target ? branch.Target->As<dialogue::DialogueFragment>() : nullptr;
            // A locked choice gets the locked template even when it also has a price. A target
            // that is not a dialogue fragment, or has no choices feature, keeps the plain one.
            if (auto* choices = target ? target->GetFeature<dialogue::Feature_ChoicesFeature>() : nullptr) {
                if (choices->Choice_Locked())
                    templateName = responsePrefabLocked;
                else if (!choices->Choice_Price().empty())
                    templateName = responsePrefabPremium;
            }
            engine::Node* node = pool.spawn ? pool.spawn(templateName) : nullptr;
            ResponseButtonTemplate* button = node ? node->GetComponent<ResponseButtonTemplate>() : nullptr;
            if (!button) continue;
            button->InitResponse(branch, responseContainer);
            currentDisplayedResponses.push_back(button);
        }
    }
    UpdateDisplayResponseMenuButton();
    UpdateNotificationNewMessageDisplay();
}

void ConversationDisplayManager::HideResponses() {
    for (ResponseButtonTemplate* button : currentDisplayedResponses) {
        if (!button) continue;
        if (pool.despawn)
            pool.despawn(button->GetNode());
        else
            button->GetNode()->Destroy();
    }
    currentDisplayedResponses.clear();
}

void ConversationDisplayManager::UpdateDisplayResponseMenuButton() {
    if (!responseBar) return;
    // Decided by the conversant's own list of responses, not by the buttons that were spawned.
    const bool any = currentConversationDisplayed && !currentConversationDisplayed->currentResponsesArticy.empty();
    responseBar->ChangeState(any ? ResponseBarState::ResponseAvailable : ResponseBarState::NoResponse);
}

void ConversationDisplayManager::SnapResponseBar() {
    if (!responseBar) return;
    // Applies the state the bar already has, this time without a transition. DisplayConversation
    // therefore calls it after DisplayResponses, which is where the state is chosen.
    const ResponseBarState state = responseBar->currentResponseBarState;
    responseBar->InstantSetStates(state);
    // The bar takes that element's height at once too.
    if (ResponseBarElement* element = responseBar->ElementFor(state))
        if (auto* barLayout = responseBar->GetComponent<engine::LayoutElement>())
            barLayout->preferredHeight = engine::GeometryOf(element->GetNode()).size.y;
}

bool ConversationDisplayManager::ResponsesTakeBackKey(bool close) {
    if (HoldingButton::AnyHeldJustNow()) return true;
    if (!responseBar || responseBar->currentResponseBarState != ResponseBarState::ResponseOpen) return false;
    if (close) responseBar->ChangeState(currentDisplayedResponses.empty() ? ResponseBarState::NoResponse
                                                                           : ResponseBarState::ResponseAvailable);
    return true;
}

void ConversationDisplayManager::ButtonResponseMenuClicked() {
    if (AdsManager* ads = Ads()) ads->AnswerButtonClicked();
    if (responseBar) responseBar->ChangeState(ResponseBarState::ResponseOpen);
    JumpToBottom(0.75f);
}

// ---- scrolling ----

void ConversationDisplayManager::JumpToBottom(float timeToGo) {
    // Must come before the pending flag is worked out: with reduced motion every jump becomes an
    // instant one and so also needs the snap after layout.
    if (ReducedMotion()) timeToGo = 0.0f;  // no glide: straight to the end
    scrollTween.Kill();
    if (!scrollRect) return;
    // An instant jump is repeated after layout, when a bubble added in this frame has made the
    // content taller. A timed glide clears the flag instead, or a snap still waiting would cut it
    // short.
    snapToBottomPending = timeToGo <= 0.0f;
    // The tween may outlive the scroll view or this screen, so its callbacks go through handles
    // and do nothing once their target is gone.
    engine::Handle<engine::ScrollRect> view(scrollRect);
    engine::Handle<ConversationDisplayManager> self(this);
    scrollRect->StopMovement();
    scrollTween = engine::Tween::To([view] { return view ? view->VerticalNormalizedPosition() : 0.0f; },
                                    [view](float v) {
                                        if (auto* s = view.Get()) s->SetVerticalNormalizedPosition(v);
                                    },
                                    0.0f, timeToGo)
                      .SetTarget(scrollRect)
                      .OnComplete([self] {
                          if (auto* me = self.Get()) me->CheckConversationEndSeen();
                      });
}

void ConversationDisplayManager::ScrollbarValueChanged(float) {
    // The value passed in is not used, as both checks read the position from the scroll view. They
    // also run for movement caused by a glide, so the end can count as seen before the glide
    // completes.
    CheckConversationEndSeen();
    CheckGoToBottomState();
}

void ConversationDisplayManager::CheckGoToBottomState() {
    if (!goToBottomButton) return;
    const bool show = ShouldShowGoToBottom(NormalizedY(), ContentHeight(), ViewHeight());
    // Acts only when the wanted state differs from the button's own, so repeated scroll events do
    // not start its change over again.
    if (show && !goToBottomButton->stateIsActive)
        goToBottomButton->SetActive();
    else if (!show && goToBottomButton->stateIsActive)
        goToBottomButton->SetInactive();
}

void ConversationDisplayManager::CheckScrollRectVertNormPosWhenSizeInferior() {
    // Content that fits in the view has nothing to scroll, yet its position can still read as
    // above the threshold; the jump puts it back at the bottom.
    if (ContentHeight() <= ViewHeight() && NormalizedY() > threadContentThresholdToConsiderAtBottom) JumpToBottom(0.0f);
}

void ConversationDisplayManager::GoToBottomFromSpecificButton() {
    JumpToBottom(timeToScrollToBottom);
}

void ConversationDisplayManager::JumpToTopConversantScrollRect() {
    if (conversantScrollRect) conversantScrollRect->SetVerticalNormalizedPosition(1.0f);
}

void ConversationDisplayManager::MoveForwardButtonClicked() {
    if (ConversationManagerArticy* cm = Manager()) cm->TryToSkipCurrentWaitingTime();
}

// ---- culling ----

void ConversationDisplayManager::CheckScrollContentChanged() {
    if (!textContent) return;
    const float y = textContent->Rect().anchoredPosition.y;
    // The stored position is not updated on a skipped call, so small moves add up. With a
    // threshold of 10 and steps of 4, the moves to 4 and 8 are skipped and the one to 12 runs a
    // pass.
    if (std::fabs(y - scrollRectLastYPositionForScrollOptim) < thresholdForRectLastYPositionForScrollOptim) return;
    scrollRectLastYPositionForScrollOptim = y;
    // A culled line takes its gap in the column with it: the spacers stand in for both.
    const auto* column = textContent->GetComponent<engine::VerticalLayoutGroup>();
    const float gap = column ? column->spacing : 0.0f;
    // The view given to the culling is the whole screen height, from 0 up, not the scroll view's
    // own rectangle. marginSize widens it at both ends, so lines are switched on before they
    // scroll into sight.
    const ThreadCulling::Heights heights = culling.Cull(instantiatedLines, 0.0f, static_cast<float>(engine::Screen::Height()),
                                                        static_cast<float>(marginSize), gap);
    if (beforeOptimizElement) beforeOptimizElement->minHeight = heights.above;
    if (afterOptimizElement) afterOptimizElement->minHeight = heights.below;
}

// ---- obstructors ----

void ConversationDisplayManager::AddObstructorElement(ObstructorElement* el) {
    if (!el) return;
    // An element is listed once however often it reports itself, so a single removal uncovers the
    // thread. A repeated report does not bother the ads manager either.
    for (const auto& h : activatedObstructorElements)
        if (h.Get() == el) return;
    activatedObstructorElements.emplace_back(el);
    if (AdsManager* ads = Ads()) ads->CheckIfShowOrHideAdBanner();
}

void ConversationDisplayManager::RemoveObstructorElement(ObstructorElement* el) {
    activatedObstructorElements.erase(
        std::remove_if(activatedObstructorElements.begin(), activatedObstructorElements.end(),
                       [el](const engine::Handle<ObstructorElement>& h) { return h.Get() == el; }),
        activatedObstructorElements.end());
    // The thread may be in view again, so messages that came in while it was covered can count as
    // seen now, and a story waiting for that can go on.
    CheckConversationEndSeen();
    if (AdsManager* ads = Ads()) ads->CheckIfShowOrHideAdBanner();
}

bool ConversationDisplayManager::IsConversationThreadHidden() {
    // More than a query: entries whose element is gone or destroyed are dropped first, so an
    // obstructor that never reported its removal cannot keep the thread hidden for good.
    activatedObstructorElements.erase(
        std::remove_if(activatedObstructorElements.begin(), activatedObstructorElements.end(),
                       [](const engine::Handle<ObstructorElement>& h) { return !h.Get() || h->IsDestroyed(); }),
        activatedObstructorElements.end());
    return !activatedObstructorElements.empty();
}

// ---- small zones ----

void ConversationDisplayManager::ShowWritingZone(bool shown) {
    // A reader at the bottom keeps seeing the bottom when the typing bubble comes or goes.
    const bool atBottom = NormalizedY() <= threadContentThresholdToConsiderAtBottom;
    // The position was read before this switch because the zone changes the content's height. A
    // call that changes nothing does not scroll, while the header is told about typing either way.
    if (writingZone && writingZone->ActiveSelf() != shown) {
        writingZone->SetActive(shown);
        if (atBottom && !IsConversationThreadHidden()) JumpToBottom(0.0f);
    }
    if (activeConversantZone) activeConversantZone->ShowTyping(currentConversationDisplayed, shown);
}

void ConversationDisplayManager::ShowMoveForwardButton(bool shown) {
    if (moveForwardButton) moveForwardButton->SetActive(shown);
}

void ConversationDisplayManager::ShowActiveConversantZone(bool shown) {
    if (activeConversantPanel) activeConversantPanel->SetActive(shown);
}

void ConversationDisplayManager::ShowTotalNotificationsZone(bool shown) {
    if (totalNotificationsPanel) totalNotificationsPanel->SetActive(shown);
}

// ---- header and portraits ----

void ConversationDisplayManager::UpdateDisplayedProfilePictures() {
    for (engine::Node* line : instantiatedLines)
        if (auto* texting = line ? line->GetComponent<TextingLineTemplate>() : nullptr) texting->SetProfileSprite();
    if (activeConversantZone) activeConversantZone->UpdateConvPicture(currentConversationDisplayed);
    if (ConversationManagerArticy* cm = Manager())
        for (NpcInfo* npc : cm->npcsInfoArray) {
            if (!npc) continue;
            // The conversant's button data is refreshed first, then Sync makes the button show it
            // at once, even if the list is off screen.
            npc->UpdateButtonInfo();
            if (auto* button = npc->button ? npc->button->GetComponent<ConversationButtonTemplate>() : nullptr)
                button->Sync();
        }
}

// ---- ObstructorElement ----

ConversationDisplayManager* ObstructorElement::Screen() const {
    // A screen set on the element itself takes precedence; the hub's is only the fallback and may
    // be null.
    if (screen) return screen;
    return Hub() ? Hub()->conversationDisplayManager : nullptr;
}

void ObstructorElement::AddToObstructorsActivatedList() {
    if (auto* s = Screen()) {
        // Remembered so the removal goes to the same screen even if Screen() would name another
        // one by then.
        reportedTo = s;
        s->AddObstructorElement(this);
    }
}

// There are three cases: the screen it was added to is gone, and nothing happens; that screen
// still exists and is told; or the element was never added, and the screen found by Screen() is
// told, where removing an unlisted element leaves the list as it was.
void ObstructorElement::RemoveFromObstructorsActivatedList() {
    // Once added, only the screen it was added to hears of it (it may be gone by now).
    ConversationDisplayManager* s = reportedTo.Expired() ? nullptr : (reportedTo ? reportedTo.Get() : Screen());
    if (s) s->RemoveObstructorElement(this);
}

ObstructorElement* ObstructWhileShown(PanelTweener* panel) {
    if (!panel) return nullptr;
    auto* obstructor = panel->GetNode()->AddComponent<ObstructorElement>();
    engine::Handle<ObstructorElement> h(obstructor);
    panel->StartIntroEvent.AddListener([h] {
        if (auto* o = h.Get()) o->AddToObstructorsActivatedList();
    });
    panel->StartOutroEvent.AddListener([h] {
        if (auto* o = h.Get()) o->RemoveFromObstructorsActivatedList();
    });
    return obstructor;
}

void ObstructorElement::OnDestroy() {
    // Only a screen it was added to, and only while that screen still exists.
    if (ConversationDisplayManager* s = reportedTo.Get()) s->RemoveObstructorElement(this);
}

}  // namespace game
