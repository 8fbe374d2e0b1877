// LocalizedText: a text label bound to a localisation key of the story (with parameters). Setting
// the key refreshes it: the localised text goes through the runtime's label hook (the hub's
// AssignDialogueText: tag replacement), which hands it to this component as the label's
// RichTextTarget; the delivery handler then puts it on the label (by default as it is). Bubbles
// install their own handler (tags, then emoji enlargement). Without a hook installed the component
// applies the tag replacement itself. RefreshAll re-delivers every live label (language change).
// A key the story lacks shows `fallbackText` (when set) instead of the key itself.
//
//     name->SetLocaKey(npc->firstNameLocaKey);
//     price->SetLocaKey("PriceLabelChoiceAmount", {"15"});
#pragma once

#include "dialogue/Localization.h"
#include "engine/Behaviour.h"
#include "game/ui/RichTextTarget.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class TextLabel;
}

namespace game {

class LocalizedText : public engine::Behaviour, public RichTextTarget {
public:
    using Handler = std::function<void(engine::TextLabel* target, const std::string& localizedText)>;

    LocalizedText();
    ~LocalizedText() override;

    engine::TextLabel* target = nullptr;  // the label on this node when not set
    dialogue::LocalizedLabel label;
    // Receives every delivered text; empty: tag replacement onto `target`.
    Handler onTextDelivered;
    // Shown (with the parameters put in) when the story has no text for the key: the interface's own
    // English words, so a story without them still reads well.
    std::string fallbackText;

    void SetLocaKey(std::string key, std::vector<std::string> parameters = {});
    // Delivers the current key's text again.
    void Refresh();
    const std::string& LocaKey() const { return label.LocaKey; }
    // The hook's delivery (already tag-replaced): to the handler, or onto the label.
    void SetRichText(const std::string& text) override;

    // Every live label, refreshed (after a language change).
    static void RefreshAll();

private:
    engine::TextLabel* Target();
};

}  // namespace game
