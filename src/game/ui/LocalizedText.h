// LocalizedText: a text label bound to a localisation key of the story (with parameters). Setting
// the key refreshes it: the localised text goes to its delivery handler, which by default applies
// the tag replacement and puts the result on the label. Bubbles install their own handler (tags,
// then emoji enlargement). RefreshAll re-delivers every live label (language change).
//
//     name->SetLocaKey(npc->firstNameLocaKey);
//     price->SetLocaKey("PriceLabelChoiceAmount", {"15"});
#pragma once

#include "dialogue/Localization.h"
#include "engine/Behaviour.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class TextLabel;
}

namespace game {

class LocalizedText : public engine::Behaviour {
public:
    using Handler = std::function<void(engine::TextLabel* target, const std::string& localizedText)>;

    LocalizedText();
    ~LocalizedText() override;

    engine::TextLabel* target = nullptr;  // the label on this node when not set
    dialogue::LocalizedLabel label;
    // Receives every delivered text; empty: tag replacement onto `target`.
    Handler onTextDelivered;

    void SetLocaKey(std::string key, std::vector<std::string> parameters = {});
    // Delivers the current key's text again.
    void Refresh();
    const std::string& LocaKey() const { return label.LocaKey; }

    // Every live label, refreshed (after a language change).
    static void RefreshAll();

private:
    engine::TextLabel* Target();
};

}  // namespace game
