// Response pricing; see ResponseButtonTemplateRules.h.
#include "game/story/ResponseButtonTemplateRules.h"

#include <algorithm>

namespace game {

// Works out lock and price first, then the label, since the label depends on the final price. The
// lock doesn't depend on payment: a choice can be both paid and locked.
ResponsePricing DecideResponsePricing(const ResponseChoiceInfo& choice,
                                      const std::vector<std::string>& paidChoicesTechNames,
                                      const std::function<int32_t(const std::string&)>& priceForKey,
                                      bool hasPriceLabel) {
    ResponsePricing out;
    if (choice.hasChoiceFeature) {
        out.choiceLocked = choice.choiceLocked;
        // An empty tech name never counts as paid, even if the list holds an empty entry;
        // otherwise one such entry would unlock all unnamed choices.
        const bool paid = !choice.techName.empty() &&
                          std::find(paidChoicesTechNames.begin(), paidChoicesTechNames.end(), choice.techName) !=
                              paidChoicesTechNames.end();
        if (paid)
            out.alreadyPaid = true;
        else if (!choice.choicePriceKey.empty() && priceForKey)
            out.choicePrice = priceForKey(choice.choicePriceKey);
    }
    // A key worth 30 gives Amount with a label. Without one, the price becomes 0, the drop flag is
    // set and the label mode stays Hidden.
    if (hasPriceLabel) {
        if (out.alreadyPaid)
            out.label = PriceLabelMode::Unlocked;
        else if (out.choicePrice != 0)
            out.label = PriceLabelMode::Amount;
    } else if (out.choicePrice != 0) {
        out.choicePrice = 0;
        out.priceDroppedForMissingLabel = true;
    }
    return out;
}

std::string PriceLabelAmountText(int32_t choicePrice) {
    // widen first: the absolute value of the lowest 32-bit value does not fit in 32 bits
    const int64_t value = choicePrice;
    // Both -30 and 30 give "30".
    return std::to_string(value < 0 ? -value : value);
}

}  // namespace game
