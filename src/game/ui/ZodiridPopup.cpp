// ZodiridPopupManager and ZodiridPopupTemplate; see ZodiridPopupManager.h.
//
// Sections: shared response rule, manager, template (content, responses, background, reset).
#include "dialogue/Database.h"
#include "dialogue/Objects.h"
#include "engine/Log.h"
#include "engine/ui/Graphic.h"
#include "game/services/SoundManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/HandlingResponses.h"
#include "game/story/ReadingComfort.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/story/Utilities.h"
#include "game/ui/FadeTweens.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/ZodiridPopupManager.h"

namespace game {

namespace {

// Shows story messages in one reusable popup and turns the player's answer back into story
// progress. A message passes through the manager's arrival sequence to InitContent, which hides
// the old content, swaps in the new, grows the rectangle and fades the content in. PlayOutro runs
// that same fade backwards, and the end of the rewind reports the answer, advances the story and
// shrinks the rectangle. PopContentRewinded serves both cases: a set `newContent` means swap, null
// means the player has answered. The full-screen pages share the branch and answer-text functions.
ConversationManagerArticy* Conversations() {
    return GameManager::instance ? GameManager::instance->conversationManager : nullptr;
}

constexpr float kPopupTweenTime = 0.2f;
constexpr float kPopupPadding = 60.0f;

}  // namespace

// ---- shared response rule ----

std::vector<dialogue::Branch> ZodiridResponseBranches() {
    std::vector<dialogue::Branch> kept;
    ConversationManagerArticy* cm = Conversations();
    dialogue::ArticyFlowPlayer* player = cm ? cm->FlowPlayer() : nullptr;
    // An empty result is a normal outcome, not an error: the popup then offers its continue
    // button, and a full-screen page hides its response container.
    if (!player || !cm->pcResponseToZodiridEntity) return kept;
    for (const dialogue::Branch& branch : player->AvailableBranches()) {
        if (!branch.IsValid || !branch.Target) continue;
        auto* target = branch.Target->As<dialogue::DialogueFragment>();
        // Of the valid branches, those whose target fragment is spoken by the player's answering
        // entity count as answers; other outgoing branches are left out.
        if (target && target->SpeakerEntity() == cm->pcResponseToZodiridEntity) kept.push_back(branch);
    }
    if (kept.size() > 1) kept = Utilities::OrderResponses(kept);
    return kept;
}

std::string ZodiridAnswerText(dialogue::DialogueFragment* answer) {
    if (!answer) return {};
    // The menu text is preferred, with the full text as a fallback when it is empty. A continue
    // button has no answer fragment and yields an empty string above.
    return Utilities::ReplaceTags(!answer->MenuText().empty() ? answer->MenuText() : answer->Text());
}

// ---- manager ----

void ZodiridPopupManager::InitEntityRef() {
    entity = entityRef.GetEntity(GameManager::instance ? GameManager::instance->Database() : nullptr);
}

void ZodiridPopupManager::ZodiridPopupMessageReceived(dialogue::DialogueFragment* obj) {
    if (!obj) return;
    if (!popupScreen) {
        // No popup in the scene: the story must not stall on it.
        engine::Log::Warning("No Zodirid popup in the scene: continuing the story.");
        if (ConversationManagerArticy* cm = Conversations()) {
            cm->previousMessageTypeReceived = MessageType::ZodiridPopup;
            cm->TryToGoToNextMessageOrResponse();
        }
        return;
    }
    // A newer message replaces one still waiting to appear: if two arrive within the delay, the
    // second alone is shown.
    arrival.Kill();
    arrival = engine::Sequence::Create();
    // A popup already on screen swaps its content without the delay.
    if (!popupScreen->GetNode()->ActiveSelf()) arrival.AppendInterval(delayBeforeAppearing);
    engine::Handle<ZodiridPopupManager> self(this);
    arrival.AppendCallback([self, obj] {
        // Checked again because the manager or its popup may have gone during the wait.
        if (!self || !self->popupScreen) return;
        // The container is activated before the popup, so that InitContent finds the popup active
        // in the hierarchy and can start its routine directly.
        if (self->ZodiridPopupContainer && !self->ZodiridPopupContainer->ActiveSelf())
            self->ZodiridPopupContainer->SetActive(true);
        self->popupScreen->GetNode()->SetActive(true);
        self->popupScreen->InitContent(obj);
    });
}

void ZodiridPopupManager::ReinitPopupManager() {
    // Killed first, or a pending arrival would reopen the popup after the reset.
    arrival.Kill();
    if (popupScreen) popupScreen->ReinitPopup();
    // Has to follow ReinitPopup, which hides the popup: the container is switched off just when
    // the popup is inactive.
    CheckToDeactivateContainer();
}

void ZodiridPopupManager::PopupFinished() {
    CheckToDeactivateContainer();
}

void ZodiridPopupManager::CheckToDeactivateContainer() {
    if (!ZodiridPopupContainer) return;
    if (!popupScreen || !popupScreen->GetNode()->ActiveSelf()) ZodiridPopupContainer->SetActive(false);
}

void ZodiridPopupManager::OnDestroy() {
    arrival.Kill();
}

// ---- template: content ----

void ZodiridPopupTemplate::SetContentInput(bool allowed) {
    if (!content) return;
    content->interactable = allowed;
    content->blocksRaycasts = allowed;
}

void ZodiridPopupTemplate::BuildContentSequence() {
    engine::Handle<ZodiridPopupTemplate> self(this);
    popContentSeq = engine::Sequence::Create();
    // Needs a non-null `content`; InitContent checks that before calling.
    popContentSeq.Append(FadeGroup(content, 1.0f, kPopupTweenTime));
    // Kept after completion because hiding the content means playing this same sequence backwards.
    // Input opens when the fade-in completes, so a half-visible button cannot be pressed.
    popContentSeq.SetAutoKill(false)
        .OnPlay([self] {
            if (self) self->SetContentInput(false);
        })
        .OnComplete([self] {
            if (self) self->SetContentInput(true);
        })
        .OnRewind([self] {
            if (self) self->PopContentRewinded();
        });
    // Held until TweenPopupRectOn has grown the rectangle and plays it forward.
    popContentSeq.Pause();
}

void ZodiridPopupTemplate::InitContent(dialogue::DialogueFragment* obj) {
    newContent = obj;
    ConversationManagerArticy* cm = Conversations();
    // Read before the next line overwrites the type. It decides whether the arrival sound plays.
    firstZodiridPopup = !cm || cm->previousMessageTypeReceived != MessageType::ZodiridPopup;
    if (cm) cm->previousMessageTypeReceived = MessageType::ZodiridPopup;
    // A size tween left running could end by fading the content in too early, or by hiding the
    // popup under the new message.
    if (popBgSeq.IsPlaying()) popBgSeq.Kill();

    // A sequence that is neither playing nor complete has nothing to rewind, so no rewind callback
    // would come and the swap is called directly.
    if (popContentSeq.IsActive()) {
        // Content visible or appearing: hide it first; the swap happens once it has rewound.
        if (popContentSeq.IsPlaying() || popContentSeq.IsComplete())
            popContentSeq.PlayBackwards();
        else
            PopContentRewinded();
        return;
    }
    if (content) content->alpha = 0.0f;
    // Collapsed to a height of 1, the same value TweenPopupRectOff shrinks to, so the popup opens
    // from a closed state.
    if (popupRect) popupRect->Rect().sizeDelta.y = 1.0f;
    if (content) BuildContentSequence();
    PopContentRewinded();
}

void ZodiridPopupTemplate::PlayOutro() {
    // The answer is handled by the rewind callback, not here. Before the first content has been
    // built there is nothing to play back.
    if (!popContentSeq.IsActive()) return;
    popContentSeq.PlayBackwards();
}

bool ZodiridPopupTemplate::IsWaitingForPlayer() const {
    // True once the swap is done and the fade-in has completed with input open; while content is
    // still changing, the popup does not count as waiting.
    return GetNode()->ActiveInHierarchy() && shownFragment && !newContent && popContentSeq.IsComplete() &&
           (!content || content->interactable);
}

void ZodiridPopupTemplate::PopContentRewinded() {
    if (newContent) {
        if (mainText) mainText->SetLocaKey(std::string(newContent->LocaKey_Text()));
        if (responsesHandler) responsesHandler->Reinit();
        CleanResponses();
        InitResponses();
        shownFragment = newContent;
        // Cleared once used, so that the next rewind is taken as the player's answer and not as
        // another swap.
        newContent = nullptr;
        if (GetNode()->ActiveInHierarchy()) {
            StartRoutine(TweenPopupRectOn());
        } else {
            // An inactive node cannot run the routine yet, so OnEnable starts it. The flag is set
            // before SetActive because OnEnable may run inside that call.
            waitingForActivation = true;
            GetNode()->SetActive(true);
        }
        return;
    }

    // The player has answered.
    dialogue::DialogueFragment* answered = shownFragment;
    dialogue::DialogueFragment* answer = nullptr;
    // A visible continue button means no answers were on offer, so it takes precedence over a
    // branch the handler might still hold.
    const bool continued = defaultContinueButton && defaultContinueButton->GetNode()->ActiveSelf();
    if (!continued && responsesHandler && responsesHandler->chosenBranch && responsesHandler->chosenBranch->Target)
        answer = responsesHandler->chosenBranch->Target->As<dialogue::DialogueFragment>();
    // Cleared before listeners and the story run, so IsWaitingForPlayer is already false for them.
    shownFragment = nullptr;
    if (manager && answered) manager->onPopupAnswered.Invoke(answered, ZodiridAnswerText(answer));
    if (continued) {
        if (ConversationManagerArticy* cm = Conversations()) cm->TryToGoToNextMessageOrResponse();
    } else if (responsesHandler) {
        responsesHandler->PlayChosenBranch();
    }
    // Shrinks even if the story has just queued another popup. When that message reaches
    // InitContent during the shrink, this tween is killed and the rectangle grows again.
    TweenPopupRectOff();
}

// ---- template: responses ----

void ZodiridPopupTemplate::CleanResponses() {
    if (defaultContinueButton) defaultContinueButton->GetNode()->SetActive(false);
    for (ResponseButtonTemplate* button : currentResponses)
        if (button && pool.despawn) pool.despawn(button->GetNode());
    // The buttons went back to the pool and may be reused elsewhere, so no pointers to them are
    // kept.
    currentResponses.clear();
}

void ZodiridPopupTemplate::MakeContinueButtonAppear() {
    if (!defaultContinueButton) return;
    // One button serves successive messages, so its interactable state and its progress are set
    // afresh here.
    defaultContinueButton->GetNode()->SetActive(true);
    defaultContinueButton->SetInteractable(true);
    defaultContinueButton->Reinit();
}

void ZodiridPopupTemplate::InitResponses() {
    const std::vector<dialogue::Branch> branches = ZodiridResponseBranches();
    if (branches.empty()) {
        MakeContinueButtonAppear();
        return;
    }
    for (const dialogue::Branch& branch : branches) {
        engine::Node* node = pool.spawn ? pool.spawn(responsePrefab) : nullptr;
        auto* button = node ? node->GetComponent<ResponseButtonTemplate>() : nullptr;
        if (!button) {
            engine::Log::Warning("Zodirid popup: no response template \"{0}\".", responsePrefab);
            continue;
        }
        node->SetActive(true);
        button->InitResponse(branch, responseContainer);
        currentResponses.push_back(button);
    }
    // Without a single usable button the player could never answer: offer the continue button.
    if (currentResponses.empty()) MakeContinueButtonAppear();
}

// ---- template: background ----

engine::Routine ZodiridPopupTemplate::TweenPopupRectOn() {
    // One frame, so that the content's layout height is known.
    co_await engine::NextFrame();
    if (!popupRect || !content) co_return;
    // A content height of 240 gives a rectangle of 300.
    const float target = content->GetNode()->Rect().sizeDelta.y + kPopupPadding;
    engine::Handle<ZodiridPopupTemplate> self(this);
    // The width is passed through unchanged, so just the height moves. The content fades in after
    // the growth ends, and keeping the tween in popBgSeq lets a newer message or a reset stop it.
    popBgSeq = engine::Tween::Size(popupRect, {popupRect->Rect().sizeDelta.x, target}, MotionTime(kPopupTweenTime))
                   .OnComplete([self] {
                       if (self) self->popContentSeq.PlayForward();
                   });
    // Of three popups in a row, the first alone sounds, and not while the intro audio plays.
    if (firstZodiridPopup)
        if (GameManager* hub = GameManager::instance; hub && hub->soundManager)
            if (!hub->soundManager->introAS.IsPlaying()) hub->soundManager->zodiridAS.Play();
}

void ZodiridPopupTemplate::TweenPopupRectOff() {
    if (!popupRect) {
        OutroFinished();
        return;
    }
    engine::Handle<ZodiridPopupTemplate> self(this);
    popBgSeq = engine::Tween::Size(popupRect, {popupRect->Rect().sizeDelta.x, 1.0f}, MotionTime(kPopupTweenTime)).OnComplete([self] {
        if (self) self->OutroFinished();
    });
}

void ZodiridPopupTemplate::OutroFinished() {
    // The popup is hidden first because the manager's check looks at its active flag.
    GetNode()->SetActive(false);
    if (manager) manager->CheckToDeactivateContainer();
}

void ZodiridPopupTemplate::OnEnable() {
    if (!waitingForActivation) return;
    // Cleared before the routine starts, so a later activation without new content does not run it
    // again.
    waitingForActivation = false;
    StartRoutine(TweenPopupRectOn());
}

// ---- template: reset ----

void ZodiridPopupTemplate::ReinitPopup() {
    newContent = nullptr;
    shownFragment = nullptr;
    popBgSeq.Kill();
    // Dropped, not rewound: a rewind would resume the story. The next popup builds it again.
    popContentSeq.Kill();
    // With an empty sequence, the next InitContent takes its first-time path and builds the fade
    // anew.
    popContentSeq = engine::Sequence();
    if (content) {
        content->alpha = 0.0f;
        SetContentInput(false);
    }
    if (popupRect) popupRect->Rect().sizeDelta.y = 1.0f;
    CleanResponses();
    if (responsesHandler) responsesHandler->Reinit();
    // Otherwise the next activation would start the size routine for a message that has been
    // dropped.
    waitingForActivation = false;
    GetNode()->SetActive(false);
}

void ZodiridPopupTemplate::OnDestroy() {
    popBgSeq.Kill();
    popContentSeq.Kill();
}

}  // namespace game
