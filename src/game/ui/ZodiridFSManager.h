// ZodiridFSManager, ZodiridFSTemplate and ZodiridFSRef: the Zodirid's full-screen pages. A fragment of
// the page entity creates a page from the template its tutorial step chooses; the page fades in
// over the earlier ones (which are removed once it is fully shown) and the story waits until the
// player acts on one of its controls: a response (the player's answer to the Zodirid), a continue
// control, or the name entry. Pages write no chat-log entry and never close by themselves.
//
//   created (opacity 0) -> intro 0.5 s -> shown -> outro 0.5 s on request -> deactivated, destroyed 1 s later
//
// Scene: `zodiridFSArray` and `defaultZodiridFS` name the page templates and the layers they go into;
// the page's controls are bound to ResponseChosen, GoToNextMessage, PlayOutro and OpenSettingsMenu.
// Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/ObjectPool.h"
#include "engine/Tween.h"
#include "game/story/ArticyRef.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class OpacityGroup;
}

namespace game {

class HoldingButton;
class InputValidation;
class LocalizedText;
class ResponseButtonTemplate;
class ZodiridFSManager;

struct ZodiridFSRef {
    std::string tuto_step;
    std::shared_ptr<engine::NodeTemplate> pageTemplate;
    engine::Node* container = nullptr;
};

class ZodiridFSTemplate : public engine::Behaviour {
public:
    engine::OpacityGroup* content = nullptr;
    LocalizedText* mainText = nullptr;
    engine::Node* responseContainer = nullptr;
    std::shared_ptr<engine::NodeTemplate> responsePrefab;
    engine::Event<> StartIntroEvent, EndIntroEvent, StartOutroEvent, EndOutroEvent;

    // Scene wiring beyond the design's fields: the page's continue control and name entry (either
    // may be absent), the manager and the fragment shown.
    HoldingButton* continueButton = nullptr;
    InputValidation* nameEntry = nullptr;
    ZodiridFSManager* manager = nullptr;
    dialogue::DialogueFragment* fragment = nullptr;
    std::vector<ResponseButtonTemplate*> currentResponses;

    void InitContent(dialogue::DialogueFragment* obj);
    void InitResponses();
    void PlayIntro();
    void PlayOutro();
    // Bound to a continue control: the story goes on.
    void GoToNextMessage();
    // Closes the page unless a newer one covers it now (that one removes it once it is shown).
    void CloseUnlessCovered();
    // Bound to a response's completed hold: plays its branch and closes the page unless covered.
    void ResponseChosen(ResponseButtonTemplate* button);
    // Called by the name entry once the name is stored: closes the page and the story goes on.
    void NameChosen(const std::string& name);
    void OpenSettingsMenu();
    // Whether the player has answered this page already (its controls no longer count).
    bool Answered() const { return answered; }
    bool IntroFinished() const { return introFinished; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void EndOfIntro();
    void EndOfOutro();
    void Report(const std::string& answer);
    engine::Tween fade;
    bool answered = false;
    bool introFinished = false;
    bool closing = false;
};

class ZodiridFSManager : public engine::Behaviour {
public:
    static constexpr float destroyDelay = 1.0f;

    ArticyRef entityRef;
    dialogue::Entity* entity = nullptr;
    ZodiridFSRef defaultZodiridFS;
    std::vector<ZodiridFSRef> zodiridFSArray;
    std::vector<ZodiridFSTemplate*> zodiridFSInstantiated;
    // Opens the settings screen (bound by the scene; empty: no settings screen yet).
    std::function<void()> openSettingsScreen;

    // Fired when the player answers a page: the page's fragment and the answer's text (the
    // response's text, the name typed, or empty for a continue control). QA transcript.
    engine::Event<dialogue::DialogueFragment*, const std::string&> onPageAnswered;

    void InitEntityRef();
    void ZodiridFSMessageReceived(dialogue::DialogueFragment* obj);
    void LaunchNewInit(const ZodiridFSRef& zodiridRef, dialogue::DialogueFragment* flowObj);
    // Fades every open page out (the player tapped a conversant button).
    void TryToLaunchOutroTemplates();
    // Removes every page at once (flow screens cleaned, a saved chapter replayed).
    void ClearAll();
    void ClearAllExcept(ZodiridFSTemplate* remaining);
    void ClearSpecificInstance(ZodiridFSTemplate* toClear);
    // The newest page that still waits for the player (null when none).
    ZodiridFSTemplate* PageWaitingForPlayer() const;

private:
    void Remove(ZodiridFSTemplate* page, bool now);
};

}  // namespace game
