// ResponseButtonTemplate; see ResponseButtonTemplate.h.
#include "game/story/ResponseButtonTemplate.h"

#include "dialogue/Features.h"
#include "dialogue/Objects.h"
#include "engine/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/HandlingResponses.h"
#include "game/story/ReadingComfort.h"
#include "game/ui/FadeTweens.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/LocalizedText.h"

namespace game {

// Null when no branch is set, the branch has no target or the target is not a dialogue fragment.
// Callers treat that as a response without text, price or tech name.
dialogue::DialogueFragment* ResponseButtonTemplate::TargetFragment() const {
    if (!target || !target->Target) return nullptr;
    return target->Target->As<dialogue::DialogueFragment>();
}

// Prepares a pooled button in three steps: undo what the last response left behind, read the new
// fragment's choice data, then apply the decision of DecideResponsePricing to the controls and the
// price label.
void ResponseButtonTemplate::InitResponse(const dialogue::Branch& branch, engine::Node* parent) {
    engine::Node* node = GetNode();
    node->SetAsLastSibling();
    // A locked response switches these controls off further down, so they are switched on again
    // here before the new lock state is known.
    if (auto* hold = GetComponent<HoldingButton>()) {
        hold->Reinit();
        hold->SetInteractable(true);
    }
    if (auto* selectable = GetComponent<engine::Selectable>()) selectable->SetInteractable(true);
    if (auto* handling = node->GetComponentInParent<HandlingResponses>()) handling->Reinit();
    if (parent && node->Parent() != parent) node->SetParent(parent);

    // Stored before TargetFragment is called, which reads `target`.
    target = branch;
    choicePrice = 0;
    choiceLocked = false;
    alreadyPaid = false;
    choicePriceKey.clear();

    dialogue::DialogueFragment* fragment = TargetFragment();
    // A response without a menu text of its own shows its message text.
    if (label)
        label->SetLocaKey(std::string(!fragment                       ? std::string_view()
                                      : !fragment->MenuText().empty() ? fragment->LocaKey_MenuText()
                                                                      : fragment->LocaKey_Text()));

    // Without a fragment or a choice feature the defaults stand: not locked, no price key, hence
    // free.
    ResponseChoiceInfo info;
    if (fragment) {
        info.techName = fragment->TechnicalName;
        if (auto* choices = fragment->GetFeature<dialogue::Feature_ChoicesFeature>()) {
            info.hasChoiceFeature = true;
            info.choiceLocked = choices->Choice_Locked();
            info.choicePriceKey = choices->Choice_Price();
            // Kept on the button because Pay passes the key on with the amount when it spends.
            choicePriceKey = info.choicePriceKey;
        }
    }
    GameManager* hub = GameManager::instance;
    static const std::vector<std::string> noneYet;
    const std::vector<std::string>& paid =
        hub && hub->conversationManager && hub->conversationManager->paidChoicesTechNames
            ? *hub->conversationManager->paidChoicesTechNames
            : noneYet;
    // Without a currency manager each key is priced at 0, so the response shows as free and Pay
    // isn't reached.
    HardCurrencyManager* hc = hub ? hub->hardCurrencyManager : nullptr;
    const ResponsePricing pricing = DecideResponsePricing(
        info, paid, [hc](const std::string& key) { return hc ? hc->GetHCFromKey(key) : 0; }, priceLabel != nullptr);
    choiceLocked = pricing.choiceLocked;
    choicePrice = pricing.choicePrice;
    alreadyPaid = pricing.alreadyPaid;
    // Locking only ever switches controls off; switching them on is left to the reset at the top.
    if (choiceLocked)
        if (auto* selectable = GetComponent<engine::Selectable>()) selectable->SetInteractable(false);
    if (choiceLocked)
        if (auto* hold = GetComponent<HoldingButton>()) hold->SetInteractable(false);

    if (priceLabel) {
        engine::Node* priceNode = priceLabel->GetNode();
        switch (pricing.label) {
            case PriceLabelMode::Unlocked:
                priceNode->SetActive(true);
                priceLabel->SetLocaKey(kPriceUnlockedKey);
                break;
            case PriceLabelMode::Hidden:
                priceNode->SetActive(false);
                break;
            case PriceLabelMode::Amount:
                priceNode->SetActive(true);
                // The label gets the absolute value while `choicePrice` keeps its sign: a price of
                // -30 is shown as 30.
                priceLabel->SetLocaKey(kPriceAmountKey, {PriceLabelAmountText(choicePrice)});
                break;
        }
    }
    if (pricing.priceDroppedForMissingLabel)
        engine::Log::Warning("Choice price is not 0 but there is no price label! Changing choice price to 0.");
}

// Spending comes first, and the event, the paid list and the upload flag follow only if it
// succeeded. A failed payment thus leaves no trace of a purchase.
bool ResponseButtonTemplate::Pay() {
    GameManager* hub = GameManager::instance;
    HardCurrencyManager* hc = hub ? hub->hardCurrencyManager : nullptr;
    if (!hc || !hc->SpendHC(choicePrice, choicePriceKey)) {
        // The hold that led here has been used up, so the button is reset and the hold buttons
        // beside it are activated again, letting the player choose anew.
        if (auto* hold = GetComponent<HoldingButton>()) {
            hold->Reinit();
            hold->ActivateAllHoldingButtonsSameParent();
        }
        return false;
    }
    // `hub` needs no check of its own from here on: `hc` is non-null only when the hub is.
    if (hub->analyticsManager)
        hub->analyticsManager->LogEventWithGlobalParameters("hc_spent",
                                                            {{"context_of_offer", std::string("premium choice")},
                                                             {"name", hc->premiumChoiceNamePresented},
                                                             {"amount", choicePrice}});
    // Once the name is in this list, a later InitResponse for the same fragment finds it, sets the
    // price to 0 and shows "unlocked".
    if (dialogue::DialogueFragment* fragment = TargetFragment())
        if (hub->conversationManager && hub->conversationManager->paidChoicesTechNames)
            hub->conversationManager->paidChoicesTechNames->push_back(fragment->TechnicalName);
    if (hub->saveInCloudManager) hub->saveInCloudManager->uploadNextChatLogSave = true;
    return true;
}

// A locked response does nothing, and a priced one goes on only after Pay succeeds. A price of 0
// skips Pay altogether, so free choices never enter the paid list.
void ResponseButtonTemplate::DirectlyPlayResponseSelected() {
    if (!target || choiceLocked) return;
    if (choicePrice != 0 && !Pay()) return;
    GameManager* hub = GameManager::instance;
    if (hub && hub->conversationManager) {
        // A local copy, so the pointer handed over stays valid during the call even if this button
        // is set up for another branch meanwhile.
        const dialogue::Branch chosen = *target;
        hub->conversationManager->NextMessage(&chosen);
    }
}

// The checks for a parent handler and a target come before Pay, so nothing is charged when there
// is nowhere to store the branch or no branch to store.
void ResponseButtonTemplate::SetResponseSelected() {
    auto* handling = GetNode()->GetComponentInParent<HandlingResponses>();
    if (!handling || choiceLocked) {
        engine::Log::Warning("No HandlingResponse script found in parent!");
        return;
    }
    if (!target) return;
    if (choicePrice != 0 && !Pay()) return;
    handling->SetChosenBranch(*target);
}

// Without a glow image there is nothing to adjust, so no listener is set.
void ResponseButtonTemplate::OnEnable() {
    StartGlow();
    if (glowImage) comfortListener.Listen([this] { StartGlow(); });
}

// The listener stops first; a settings change arriving later would otherwise start the glow on a
// hidden button.
void ResponseButtonTemplate::OnDisable() {
    comfortListener.Stop();
    StopGlow();
}

// Also runs on each settings change, so it clears the old tween first; otherwise endless tweens
// would pile up on one image.
void ResponseButtonTemplate::StartGlow() {
    if (!glowImage) return;
    StopGlow();
    if (ReducedMotion()) {
        // A steady glow in the middle of the pulse's range.
        glowImage->color.a = 0.55f;
        return;
    }
    // Opacity runs from 0.2 to 0.9 in one second and back in the next, a full pulse every two
    // seconds. The start value is set by hand because a stopped tween can leave the opacity
    // anywhere in between.
    glowImage->color.a = 0.2f;
    glowTween = FadeGraphic(glowImage, 0.9f, 1.0f).SetLoops(-1, engine::LoopType::Yoyo).SetEase(engine::Ease::Linear);
}

void ResponseButtonTemplate::StopGlow() {
    glowTween.Kill();
    if (glowImage) engine::Tween::KillTarget(glowImage);
}

}  // namespace game
