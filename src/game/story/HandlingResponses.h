// HandlingResponses: the two-step response selector of Zodirid popups. A response button inside it
// stores its branch (SetChosenBranch); the popup plays it when it closes (PlayChosenBranch).
//
// Scene: on the node that holds the popup's response buttons, with an OpacityGroup whose
// interactable flag blocks the buttons once a branch is chosen. Main thread only.
#pragma once

#include "dialogue/FlowPlayer.h"
#include "engine/Behaviour.h"

#include <optional>

namespace game {

class HandlingResponses : public engine::Behaviour {
public:
    std::optional<dialogue::Branch> chosenBranch;

    // Keeps the branch; the buttons below stop taking input, so no second response can be picked.
    void SetChosenBranch(const dialogue::Branch& branch);
    // Plays the kept branch; without one, warns "Chosen branch stored is null!".
    void PlayChosenBranch();
    // The buttons take input again; the kept branch is cleared.
    void Reinit();

private:
    void SetButtonsInteractable(bool interactable);
};

}  // namespace game
