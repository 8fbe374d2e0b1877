// Acting on the Zodirid's popups and pages in scenario tests as a player would: waiting until one
// waits for the player, then completing the hold of its continue control or of an answer.
#pragma once

#include "ScenarioHarness.h"
#include "engine/ui/InputField.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/InputValidation.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

#include <string>
#include <vector>

namespace apptest {

inline game::ZodiridPopupTemplate& Popup(Scenario& s) {
    return *s.Scene().zodiridPopups->popupScreen;
}
inline bool WaitForPopup(Scenario& s, double limit = 60.0) {
    return s.RunUntil([&] { return Popup(s).IsWaitingForPlayer(); }, limit);
}
// The page waiting for the player once its intro has finished (null when none).
inline game::ZodiridFSTemplate* OpenPage(Scenario& s) {
    game::ZodiridFSTemplate* page = s.Scene().zodiridPages->PageWaitingForPlayer();
    return page && page->IntroFinished() ? page : nullptr;
}
inline bool WaitForPage(Scenario& s, double limit = 60.0) {
    return s.RunUntil([&] { return OpenPage(s) != nullptr; }, limit);
}

// The tech names of the answers a popup or page shows, in their order.
inline std::vector<std::string> AnswerNames(const std::vector<game::ResponseButtonTemplate*>& buttons) {
    std::vector<std::string> out;
    for (auto* b : buttons) out.push_back(b->target && b->target->Target ? b->target->Target->TechnicalName.str() : std::string());
    return out;
}

// Completes the hold of the answer with that tech name ("" : the continue control). False when the
// popup or page does not show it.
inline bool Hold(game::HoldingButton* hold) {
    if (!hold || !hold->GetNode()->ActiveInHierarchy()) return false;
    hold->FillingComplete();
    return true;
}
inline game::HoldingButton* AnswerHold(const std::vector<game::ResponseButtonTemplate*>& buttons,
                                        const std::string& techName) {
    for (auto* b : buttons)
        if (b->target && b->target->Target && b->target->Target->TechnicalName == techName)
            return b->GetComponent<game::HoldingButton>();
    return nullptr;
}
inline bool AnswerPopup(Scenario& s, const std::string& techName = "") {
    game::ZodiridPopupTemplate& popup = Popup(s);
    return Hold(techName.empty() ? popup.defaultContinueButton : AnswerHold(popup.currentResponses, techName));
}
inline bool AnswerPage(Scenario& s, const std::string& techName = "") {
    game::ZodiridFSTemplate* page = OpenPage(s);
    if (!page) return false;
    return Hold(techName.empty() ? page->continueButton : AnswerHold(page->currentResponses, techName));
}
// Types into the open name page and holds its submit control; false when the control is hidden.
inline bool SubmitName(Scenario& s, const std::string& typed) {
    game::ZodiridFSTemplate* page = OpenPage(s);
    if (!page || !page->nameEntry) return false;
    page->nameEntry->input->SetText(typed);
    s.Step();
    return Hold(page->nameEntry->GetComponent<game::HoldingButton>());
}

}  // namespace apptest
