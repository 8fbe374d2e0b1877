// ResponseButtonTemplate: one response the player can pick, in three templates (normal, locked,
// premium). Shows the response's menu text and, for a premium choice, its price or "unlocked";
// confirming it pays when needed and then plays the branch (conversation screen) or stores it for
// later (inside a HandlingResponses, Zodirid popups).
//
//     button->InitResponse(branch, responseContainer);
//     holdingButton->onCompleteFilling -> button->DirectlyPlayResponseSelected()   (scene binding)
//
// A response is never charged without a visible price: a template without a price label plays
// every response for free (with a warning when it had a price). Buttons are pooled; every
// InitResponse resets all per-response state. Main thread only.
#pragma once

#include "game/ui/ComfortListener.h"
#include "dialogue/FlowPlayer.h"
#include "engine/Behaviour.h"
#include "engine/Tween.h"
#include "game/story/ResponseButtonTemplateRules.h"

#include <cstdint>
#include <optional>
#include <string>

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

namespace dialogue {
class DialogueFragment;
}

namespace game {

class LocalizedText;
class HoldingButton;

class ResponseButtonTemplate : public engine::Behaviour {
public:
    static constexpr const char* kPriceAmountKey = "PriceLabelChoiceAmount";
    static constexpr const char* kPriceUnlockedKey = "PriceLabelChoiceUnlocked";

    LocalizedText* label = nullptr;       // the response's menu text
    LocalizedText* priceLabel = nullptr;  // may be absent in a template
    engine::Image* glowImage = nullptr;   // pulses while shown; may be absent
    std::optional<dialogue::Branch> target;
    bool choiceLocked = false;
    int32_t choicePrice = 0;

    // Sets the button up for one branch, under `parent` (last among its siblings).
    void InitResponse(const dialogue::Branch& branch, engine::Node* parent);
    // Conversation screen: pay if needed, then play the branch at once.
    void DirectlyPlayResponseSelected();
    // Inside a HandlingResponses: pay if needed, then store the branch for later.
    void SetResponseSelected();

    bool AlreadyPaid() const { return alreadyPaid; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    dialogue::DialogueFragment* TargetFragment() const;
    // Spends the price; on failure makes the hold controls usable again. True when paid.
    bool Pay();
    void StartGlow();
    void StopGlow();

    bool alreadyPaid = false;
    std::string choicePriceKey;  // the hard-currency key of the price (names the spending)
    engine::Tween glowTween;
    ComfortListener comfortListener;  // the glow follows reduced motion at once
};

}  // namespace game
