// KeyboardControls; see KeyboardControls.h.
#include "game/ui/KeyboardControls.h"

#include "dialogue/Localization.h"
#include "engine/Node.h"
#include "engine/ui/KeyboardNavigation.h"
#include "engine/ui/TextLabel.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/shell/GameManager.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/SelfVoicing.h"

namespace game {

// The returned view points into `scratch`, so it holds only while the caller keeps that string
// alive and unchanged.
std::string_view ControlWords(engine::Node* node, std::string& scratch) {
    scratch.clear();
    if (!node) return scratch;
    for (engine::TextLabel* label : node->GetComponentsInChildren<engine::TextLabel>()) {
        const std::string words = SelfVoicing::Speakable(label->Text());
        if (words.empty()) continue;
        // Adds a comma only where the words so far don't end in punctuation: "Send" and "15" give
        // "Send, 15", but "Ready?" and "Yes" give "Ready? Yes".
        if (!scratch.empty()) scratch += std::string_view(".,!?:").find(scratch.back()) == std::string_view::npos ? ", " : " ";
        scratch += words;
    }
    // A control without words (an icon) says what it is for.
    if (scratch.empty()) {
        const dialogue::Localization* loc = dialogue::Localization::Default();
        const std::string key = "VoiceControl." + node->Name();
        if (loc && loc->HasKey(key)) scratch = loc->Localize(key);
    }
    return scratch;
}

bool ConfirmHoldByKey(engine::Node* node) {
    HoldingButton* hold = node ? node->GetComponent<HoldingButton>() : nullptr;
    if (!hold) return false;
    // A button that is already complete or blocked still answers true, as the node does have a
    // hold button; nothing is confirmed twice.
    if (hold->fillingComplete || !hold->interactable) return true;
    const ResponseButtonTemplate* response = node->GetComponent<ResponseButtonTemplate>();
    const bool unpaid = response && response->choicePrice > 0 && !response->AlreadyPaid();
    // For an unpaid price of 15, the first Enter marks through Tap and the second finds the mark
    // and confirms. Without a price, or once paid, an unmarked button confirms on the first Enter.
    if (hold->IsMarked() || unpaid)
        hold->Tap();  // marks (asking) or, marked, confirms
    else
        hold->ConfirmNow();
    return true;
}

namespace {
engine::Node* CountdownNode() {
    GameManager* hub = GameManager::instance;
    InterludeTemplate* interlude = hub && hub->chaptersManager ? hub->chaptersManager->interludeScreen : nullptr;
    return interlude && interlude->countdownLabel ? interlude->countdownLabel->GetNode() : nullptr;
}
}  // namespace

void UseKeyboardControls(engine::KeyboardNavigation& keys) {
    keys.activate = [](engine::Node* node) { return ConfirmHoldByKey(node); };
    keys.readable = [](engine::Node* node) {
        engine::Node* countdown = CountdownNode();
        // The second test rules out a null node matching a missing countdown. A countdown with no
        // text can't be read either.
        return node == countdown && countdown && countdown->GetComponent<engine::TextLabel>() &&
               !countdown->GetComponent<engine::TextLabel>()->Text().empty();
    };
    keys.onFocusChanged = [](engine::Node* node) {
        SelfVoicing* voice = SelfVoicing::Current();
        if (!voice || !node) return;
        if (node == CountdownNode()) {
            voice->SpeakCountdown();
            return;
        }
        // Must outlive `words`, which views it until SpeakFocus is called.
        std::string scratch;
        const std::string_view words = ControlWords(node, scratch);
        voice->SpeakFocus(words.empty() ? std::string_view(node->Name()) : words);
    };
}

}  // namespace game
