// ZodiridPopupManager and ZodiridPopupTemplate: the Zodirid's popup box over the conversation
// screen. A fragment of the popup entity pauses the story in a box with the player's answers to the
// Zodirid (hold one) or a continue button; answering fades the content out, resumes the story and
// shrinks the box. Popups write no chat-log entry.
//
//   hidden -> waiting (delayBeforeAppearing, only when the popup was not on screen) -> growing 0.2 s
//   -> fading in 0.2 s (input blocked) -> shown -> fading out 0.2 s -> swap to the next popup
//   (growing again) or, once the story has been resumed, shrinking 0.2 s -> hidden
//
// Scene: `ZodiridPopupContainer` is the layer (hidden when no popup shows), `popupScreen` the one
// template reused for every popup. The template's response buttons store their branch in
// `responsesHandler`; the scene binds their hold and the continue button's hold to PlayOutro().
// Main thread only.
#pragma once

#include "dialogue/FlowPlayer.h"
#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Tween.h"
#include "game/story/ArticyRef.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class OpacityGroup;
}

namespace game {

class HandlingResponses;
class HoldingButton;
class LocalizedText;
class ResponseButtonTemplate;
class ZodiridPopupManager;

// How a popup or page gets response buttons from the template pool and gives them back.
struct ZodiridButtonPool {
    std::function<engine::Node*(const std::string& templateName)> spawn;
    std::function<void(engine::Node* element)> despawn;
};

// The valid branches whose target is a fragment spoken by `pcResponseToZodiridEntity`, in their
// order, then ordered by the response rule when there are several.
std::vector<dialogue::Branch> ZodiridResponseBranches();
// What an answer shows: its menu text, or its text without one (tags replaced); "" for none.
std::string ZodiridAnswerText(dialogue::DialogueFragment* answer);

class ZodiridPopupTemplate : public engine::Behaviour {
public:
    engine::OpacityGroup* content = nullptr;
    LocalizedText* mainText = nullptr;
    engine::Node* responseContainer = nullptr;
    std::string responsePrefab;
    HoldingButton* defaultContinueButton = nullptr;
    HandlingResponses* responsesHandler = nullptr;
    std::vector<ResponseButtonTemplate*> currentResponses;
    // The popup's background; its height is animated (collapsed: 1).
    engine::Node* popupRect = nullptr;
    dialogue::DialogueFragment* newContent = nullptr;
    engine::Tween popBgSeq;
    engine::Sequence popContentSeq;
    bool waitingForActivation = false;
    bool firstZodiridPopup = false;

    ZodiridPopupManager* manager = nullptr;
    ZodiridButtonPool pool;

    // The fragment on screen now (kept after the content was set, for the transcript and reloads).
    dialogue::DialogueFragment* shownFragment = nullptr;

    void InitContent(dialogue::DialogueFragment* obj);
    // Bound to the answers and the continue button: hides the content, which resumes the story.
    void PlayOutro();
    void PopContentRewinded();
    void TweenPopupRectOff();
    void OutroFinished();
    void CleanResponses();
    void InitResponses();
    void MakeContinueButtonAppear();
    void ReinitPopup();
    // True while the player can act on the popup (content fully shown, input allowed).
    bool IsWaitingForPlayer() const;

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Routine TweenPopupRectOn();
    void BuildContentSequence();
    void SetContentInput(bool allowed);
};

class ZodiridPopupManager : public engine::Behaviour {
public:
    ArticyRef entityRef;
    dialogue::Entity* entity = nullptr;
    engine::Node* ZodiridPopupContainer = nullptr;
    ZodiridPopupTemplate* popupScreen = nullptr;
    float delayBeforeAppearing = 2.5f;

    // Fired when the player has answered a popup: its fragment and the answer's text (empty for the
    // continue button). QA transcript.
    engine::Event<dialogue::DialogueFragment*, const std::string&> onPopupAnswered;

    void InitEntityRef();
    void ZodiridPopupMessageReceived(dialogue::DialogueFragment* obj);
    // Resets the popup at once and hides the layer (flow screens cleaned, a saved chapter replayed).
    void ReinitPopupManager();
    void PopupFinished();
    void CheckToDeactivateContainer();

protected:
    void OnDestroy() override;

private:
    engine::Sequence arrival;
};

}  // namespace game
