// The decisions a response button makes when it is set up for one branch: whether it is locked,
// what it costs and what its price label shows. Kept apart from the button so every case can be
// checked without a scene.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace game {

enum class PriceLabelMode {
    Hidden,    // free: the label is hidden
    Unlocked,  // already paid: "PriceLabelChoiceUnlocked"
    Amount,    // to pay: "PriceLabelChoiceAmount" with the absolute price as its parameter
};

// What the target fragment says about the choice (its choice feature).
struct ResponseChoiceInfo {
    bool hasChoiceFeature = false;
    bool choiceLocked = false;
    std::string choicePriceKey;  // hard-currency key; empty: free
    std::string techName;        // the target fragment's tech name
};

struct ResponsePricing {
    int32_t choicePrice = 0;
    bool choiceLocked = false;
    bool alreadyPaid = false;
    PriceLabelMode label = PriceLabelMode::Hidden;
    // Set when a price was dropped because the template has no price label to show it.
    bool priceDroppedForMissingLabel = false;
};

// `priceForKey` gives the hard-currency amount of a key (0 for a key without an amount).
// A template without a price label never charges: a response is never paid for without a
// visible price.
ResponsePricing DecideResponsePricing(const ResponseChoiceInfo& choice,
                                      const std::vector<std::string>& paidChoicesTechNames,
                                      const std::function<int32_t(const std::string&)>& priceForKey,
                                      bool hasPriceLabel);

// The parameter shown with "PriceLabelChoiceAmount": the absolute value of the price, as a number.
std::string PriceLabelAmountText(int32_t choicePrice);

}  // namespace game
