// ZodiridFSManager and ZodiridFSTemplate; see ZodiridFSManager.h.
//
// Sections: manager (arrival, removal), page (content, intro and outro, controls).
#include "dialogue/Database.h"
#include "dialogue/Features.h"
#include "dialogue/Objects.h"
#include "engine/Log.h"
#include "engine/ui/Graphic.h"
#include "game/chapters/ChaptersManager.h"
#include "game/services/SoundManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/story/Utilities.h"
#include "game/ui/FadeTweens.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// Null before the game manager exists or when it has no conversation manager, so every caller
// tests the result before using it.
ConversationManagerArticy* Conversations() {
    return GameManager::instance ? GameManager::instance->conversationManager : nullptr;
}

// In seconds, shared by the intro and the outro.
constexpr float kPageFadeTime = 0.5f;
// The chapter marker whose page records itself as the last dialogue and saves.
constexpr int32_t kSavingChapterMarker = 36;

}  // namespace

// ---- manager: arrival ----

void ZodiridFSManager::InitEntityRef() {
    entity = entityRef.GetEntity(GameManager::instance ? GameManager::instance->Database() : nullptr);
}

// Handles the chapter marker first, then picks the page by the fragment's tutorial step. A
// fragment without the tutorial feature leaves the step empty, and a null fragment is ignored
// altogether.
void ZodiridFSManager::ZodiridFSMessageReceived(dialogue::DialogueFragment* obj) {
    if (!obj) return;
    std::string tutoStep;
    if (auto* tuto = obj->GetFeature<dialogue::Feature_TutoFeature>()) tutoStep = tuto->Tuto_Step();
    if (auto* reached = obj->GetFeature<dialogue::Feature_Chapter_ReachedFeature>()) {
        const float raw = reached->Number_Chapter_Reached();
        // Converting NaN or infinity to an integer is undefined in C++, so such values become 0,
        // which means no chapter here. A fraction is cut off: 36.9 gives 36.
        const int32_t chapterNumber = std::isfinite(raw) ? static_cast<int32_t>(raw) : 0;
        if (chapterNumber != 0) {
            ConversationManagerArticy* cm = Conversations();
            // Must come before the SaveGame() call below, so that the fragment is already recorded
            // when saving starts.
            if (chapterNumber == kSavingChapterMarker && cm) cm->currentLastDialogueLogged = obj->TechnicalName;
            if (GameManager* hub = GameManager::instance; hub && hub->chaptersManager)
                hub->chaptersManager->AnalyticsChapterReached(chapterNumber);
            if (chapterNumber == kSavingChapterMarker && GameManager::instance) GameManager::instance->SaveGame();
        }
    }
    // The default page stays chosen when no entry has this step; with duplicate steps the first
    // entry wins.
    const ZodiridFSRef* chosen = &defaultZodiridFS;
    for (const ZodiridFSRef& ref : zodiridFSArray)
        if (ref.tuto_step == tutoStep) {
            chosen = &ref;
            break;
        }
    LaunchNewInit(*chosen, obj);
}

// Builds the page under its configured container, or under the manager's own node when none is
// set. If no usable page results, the story advances as though the page had been shown and passed.
void ZodiridFSManager::LaunchNewInit(const ZodiridFSRef& zodiridRef, dialogue::DialogueFragment* flowObj) {
    engine::Node* container = zodiridRef.container ? zodiridRef.container : GetNode();
    engine::Node* node = zodiridRef.pageTemplate ? zodiridRef.pageTemplate->Build(container) : nullptr;
    auto* page = node ? node->GetComponent<ZodiridFSTemplate>() : nullptr;
    if (!page) {
        // A scene without that page must not stall the story on it.
        engine::Log::Warning("No Zodirid page template for \"{0}\": continuing the story.",
                             flowObj ? flowObj->TechnicalName : std::string());
        if (node) node->Destroy();
        if (ConversationManagerArticy* cm = Conversations()) {
            // PlayIntro() would have recorded this type; it is set here because no page exists to
            // do it.
            cm->previousMessageTypeReceived = MessageType::ZodiridFS;
            cm->TryToGoToNextMessageOrResponse();
        }
        return;
    }
    // The manager and the list entry below must both be set before InitContent(). A page without
    // an opacity group finishes its intro inside that call, and EndOfIntro() then uses the manager
    // to clear the other pages from the list.
    page->manager = this;
    container->SetActive(true);
    if (node->Parent() != container) node->SetParent(container);
    node->SetAsLastSibling();
    node->SetActive(true);
    zodiridFSInstantiated.push_back(page);
    page->InitContent(flowObj);
}

// Searches from the newest page back, because during a change of pages the old one is still listed
// while the new one fades in. Pages already answered or not active are passed over.
ZodiridFSTemplate* ZodiridFSManager::PageWaitingForPlayer() const {
    for (auto it = zodiridFSInstantiated.rbegin(); it != zodiridFSInstantiated.rend(); ++it)
        if (*it && !(*it)->Answered() && (*it)->GetNode()->ActiveInHierarchy()) return *it;
    return nullptr;
}

// ---- manager: removal ----

void ZodiridFSManager::Remove(ZodiridFSTemplate* page, bool now) {
    // Does not touch the list: callers take the page out of zodiridFSInstantiated first. The page
    // is hidden at once in both cases; `now` only decides whether its node is destroyed
    // immediately or after destroyDelay.
    if (!page) return;
    engine::Node* node = page->GetNode();
    node->SetActive(false);
    if (now) {
        node->Destroy();
        return;
    }
    // The node may be destroyed by something else during the delay, so the callback holds a handle
    // and checks it instead of keeping a raw pointer.
    engine::Handle<engine::Node> handle(node);
    engine::Tween::DelayedCall(destroyDelay, [handle] {
        if (engine::Node* n = handle.Get()) n->Destroy();
    });
}

// The list is cut down before the first Remove(), so code that reacts to a page being hidden
// already sees the final list. With [A, B, C] and C remaining, the list becomes [C], then A and B
// are removed.
void ZodiridFSManager::ClearAllExcept(ZodiridFSTemplate* remaining) {
    std::vector<ZodiridFSTemplate*> removed;
    for (ZodiridFSTemplate* page : zodiridFSInstantiated)
        if (page != remaining) removed.push_back(page);
    std::erase_if(zodiridFSInstantiated, [remaining](ZodiridFSTemplate* p) { return p != remaining; });
    for (ZodiridFSTemplate* page : removed) Remove(page, false);
}

void ZodiridFSManager::ClearSpecificInstance(ZodiridFSTemplate* toClear) {
    auto it = std::find(zodiridFSInstantiated.begin(), zodiridFSInstantiated.end(), toClear);
    // A page already taken off the list by another clear is ignored, so its destruction is not
    // scheduled a second time.
    if (it == zodiridFSInstantiated.end()) return;
    zodiridFSInstantiated.erase(it);
    Remove(toClear, false);
}

void ZodiridFSManager::ClearAll() {
    std::vector<ZodiridFSTemplate*> pages;
    // Swapping empties the member list first, and the loop then runs over a local list that
    // nothing else can change.
    pages.swap(zodiridFSInstantiated);
    for (ZodiridFSTemplate* page : pages) Remove(page, true);
}

void ZodiridFSManager::TryToLaunchOutroTemplates() {
    if (zodiridFSInstantiated.empty()) return;
    // Iterates over a copy because a page without an opacity group ends its outro inside
    // PlayOutro(), which erases it from the member list during the loop.
    const std::vector<ZodiridFSTemplate*> pages = zodiridFSInstantiated;
    for (ZodiridFSTemplate* page : pages) page->PlayOutro();
}

// ---- page: content ----

void ZodiridFSTemplate::Awake() {
    if (!content) content = GetNode()->GetComponentInChildren<engine::OpacityGroup>();
    // Starts invisible, so the intro fade rises from zero.
    if (content) content->alpha = 0.0f;
}

void ZodiridFSTemplate::InitContent(dialogue::DialogueFragment* obj) {
    fragment = obj;
    if (mainText) mainText->SetLocaKey(std::string(obj ? obj->LocaKey_Text() : ""));
    // Without both a container and a prefab the answers are skipped and the continue button keeps
    // its state from the scene.
    if (responseContainer && responsePrefab) InitResponses();
    PlayIntro();
}

void ZodiridFSTemplate::InitResponses() {
    // With no answers the container is hidden and the method returns early, leaving the continue
    // button as it was. Otherwise that button is shown only if none of the branches produced a
    // usable answer button.
    const std::vector<dialogue::Branch> branches = ZodiridResponseBranches();
    if (branches.empty()) {
        responseContainer->SetActive(false);
        return;
    }
    responseContainer->SetActive(true);
    for (const dialogue::Branch& branch : branches) {
        engine::Node* node = responsePrefab->Build(responseContainer);
        auto* button = node ? node->GetComponent<ResponseButtonTemplate>() : nullptr;
        if (!button) continue;
        node->SetActive(true);
        button->InitResponse(branch, responseContainer);
        currentResponses.push_back(button);
    }
    // The page's own continue control stands in when it offers answers no more.
    if (continueButton) continueButton->GetNode()->SetActive(currentResponses.empty());
}

// ---- page: intro and outro ----

void ZodiridFSTemplate::PlayIntro() {
    StartIntroEvent.Invoke();
    // The sound belongs to the first page of a run: a page directly after another finds the type
    // already set and stays silent. The type is recorded even when a playing intro sound
    // suppresses this one.
    if (ConversationManagerArticy* cm = Conversations(); cm && cm->previousMessageTypeReceived != MessageType::ZodiridFS) {
        cm->previousMessageTypeReceived = MessageType::ZodiridFS;
        if (GameManager* hub = GameManager::instance; hub && hub->soundManager)
            if (!hub->soundManager->introAS.IsPlaying()) hub->soundManager->zodiridAS.Play();
    }
    // Stops an earlier fade, so that two tweens never drive the same opacity.
    fade.Kill();
    if (!content) {
        EndOfIntro();
        return;
    }
    // The page can be destroyed before the fade ends; the handle lets the callback notice that.
    engine::Handle<ZodiridFSTemplate> self(this);
    fade = FadeGroup(content, 1.0f, kPageFadeTime).OnComplete([self] {
        if (self) self->EndOfIntro();
    });
}

// Older pages are cleared only now, when this one is fully opaque, so the screen behind does not
// show through during the change.
void ZodiridFSTemplate::EndOfIntro() {
    introFinished = true;
    EndIntroEvent.Invoke();
    if (manager) manager->ClearAllExcept(this);
}

void ZodiridFSTemplate::PlayOutro() {
    // Several paths lead here, such as an answer and the manager's TryToLaunchOutroTemplates().
    // The first call wins, so the outro events fire once.
    if (closing) return;
    closing = true;
    StartOutroEvent.Invoke();
    fade.Kill();
    // Blocks further presses while the page fades out.
    if (content) content->interactable = false;
    if (!content) {
        EndOfOutro();
        return;
    }
    engine::Handle<ZodiridFSTemplate> self(this);
    fade = FadeGroup(content, 0.0f, kPageFadeTime).OnComplete([self] {
        if (self) self->EndOfOutro();
    });
}

// Listeners are told before the manager hides the page and schedules its destruction.
void ZodiridFSTemplate::EndOfOutro() {
    EndOutroEvent.Invoke();
    if (manager) manager->ClearSpecificInstance(this);
}

void ZodiridFSTemplate::OnDestroy() {
    fade.Kill();
}

// ---- page: controls ----

void ZodiridFSTemplate::Report(const std::string& answer) {
    if (answered) return;
    // Set before the event fires, so a listener that calls back into the page finds it already
    // answered. Without a fragment the page still counts as answered, but nothing is reported.
    answered = true;
    if (manager && fragment) manager->onPageAnswered.Invoke(fragment, answer);
}

// Plays no outro itself. The page stays up until a following page finishes its intro and clears
// it, or until the manager closes it.
void ZodiridFSTemplate::GoToNextMessage() {
    if (answered) return;
    Report("");
    if (ConversationManagerArticy* cm = Conversations()) cm->TryToGoToNextMessageOrResponse();
}

void ZodiridFSTemplate::ResponseChosen(ResponseButtonTemplate* button) {
    if (answered || !button || !button->target) return;
    dialogue::DialogueFragment* answer =
        button->target->Target ? button->target->Target->As<dialogue::DialogueFragment>() : nullptr;
    // Reported before the response is played, because playing it may move the story on and launch
    // another page. CloseUnlessCovered() comes last for the same reason: it must see whether that
    // happened.
    Report(ZodiridAnswerText(answer));
    button->DirectlyPlayResponseSelected();
    CloseUnlessCovered();
}

void ZodiridFSTemplate::CloseUnlessCovered() {
    // New pages are appended, so a different last entry means a newer page is arriving, and its
    // EndOfIntro() will remove this one. With [A, B], A returns here and stays as a backdrop,
    // while B would play its outro.
    if (manager && !manager->zodiridFSInstantiated.empty() && manager->zodiridFSInstantiated.back() != this) return;
    PlayOutro();
}

void ZodiridFSTemplate::NameChosen(const std::string& name) {
    if (answered) return;
    Report(name);
    // The outro starts before the story advances, so unlike ResponseChosen() this page fades out
    // even if a new page follows.
    PlayOutro();
    if (ConversationManagerArticy* cm = Conversations()) cm->TryToGoToNextMessageOrResponse();
    // The name is kept at once: a relaunch before the next save point does not ask it again.
    if (GameManager* hub = GameManager::instance) hub->SaveGame();
}

void ZodiridFSTemplate::OpenSettingsMenu() {
    if (manager && manager->openSettingsScreen) manager->openSettingsScreen();
}

}  // namespace game
