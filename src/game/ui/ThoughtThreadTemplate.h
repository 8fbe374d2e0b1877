// ThoughtThreadTemplate: the bubble of a thought of the player or of a Zodirid narration line, in
// the middle of the thread, without portrait, time or speaker.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Tween.h"
#include "game/story/DialogueEntryLogged.h"

#include <functional>
#include <string>

namespace engine {
class TextLabel;
}

namespace game {

class LocalizedText;

class ThoughtThreadTemplate : public engine::Behaviour {
public:
    LocalizedText* subtitleLine = nullptr;
    engine::Node* additionalSpaceElement = nullptr;
    engine::Node* bubble = nullptr;
    std::function<float(float)> BubbleAppearance;

    void InitMessage(const DialogueEntryLogged& dialogue, bool newIncoming, bool sameSpeaker);
    static void AssignDialogueText(engine::TextLabel* aTargetComponent, const std::string& aLocalizedText);
    void LaunchPopSequence();

protected:
    void Start() override;
    void OnDisable() override;

private:
    void RegisterTextHandler();
    engine::Sequence popSeq;
};

}  // namespace game
