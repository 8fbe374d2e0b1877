// LocalizedText; see LocalizedText.h.
#include "game/ui/LocalizedText.h"

#include "engine/ui/TextLabel.h"
#include "game/story/Utilities.h"

#include <algorithm>

namespace game {

namespace {
// Keeps a list of the constructed components and routes each localised text to its label.
// SetLocaKey stores the key, Refresh chooses between clearing, the fallback text, the runtime's
// hook and a direct lookup, and the texts it delivers itself end in SetRichText, where a handler
// takes precedence over the label. The constructor and destructor maintain the list that
// RefreshAll walks.
std::vector<LocalizedText*>& Live() {
    static std::vector<LocalizedText*> live;
    return live;
}
// "{0}", "{1}", ... replaced by the parameters, as the runtime does for a localised text.
std::string FillParameters(std::string text, const std::vector<std::string>& parameters) {
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string token = "{" + std::to_string(i) + "}";
        // The search resumes after the inserted text, so a parameter that contains its own token
        // cannot loop forever. "{0} coins" with "15" becomes "15 coins".
        for (size_t at = 0; (at = text.find(token, at)) != std::string::npos; at += parameters[i].size())
            text.replace(at, token.size(), parameters[i]);
    }
    return text;
}
}  // namespace

LocalizedText::LocalizedText() {
    // The hook casts userData back to RichTextTarget*: store exactly that pointer.
    label.userData = static_cast<RichTextTarget*>(this);
    Live().push_back(this);
}

LocalizedText::~LocalizedText() {
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

engine::TextLabel* LocalizedText::Target() {
    if (!target && GetNode()) target = GetNode()->GetComponent<engine::TextLabel>();
    return target;
}

void LocalizedText::SetLocaKey(std::string key, std::vector<std::string> parameters) {
    label.LocaKey = std::move(key);
    label.Parameters = std::move(parameters);
    Refresh();
}

void LocalizedText::Refresh() {
    if (label.LocaKey.empty()) {
        SetRichText(std::string());
        return;
    }
    const dialogue::Localization* loc = dialogue::Localization::Default();
    // With no localisation loaded the key counts as missing. This path bypasses the hook, so it
    // fills parameters and replaces tags itself.
    if (!fallbackText.empty() && (!loc || !loc->HasKey(label.LocaKey))) {
        SetRichText(Utilities::ReplaceTags(FillParameters(fallbackText, label.Parameters)));
        return;
    }
    if (dialogue::Localization::GetTextAssignmentHook())
        label.Refresh();
    else
        SetRichText(Utilities::ReplaceTags(label.LocalizedText()));
}

void LocalizedText::SetRichText(const std::string& text) {
    if (onTextDelivered) {
        onTextDelivered(Target(), text);
        return;
    }
    if (engine::TextLabel* t = Target()) t->SetText(text);
}

void LocalizedText::RefreshAll() {
    // Walks a copy, since a handler that creates another LocalizedText would grow the live list
    // and invalidate the loop's iterators.
    const std::vector<LocalizedText*> copy = Live();
    for (LocalizedText* l : copy) l->Refresh();
}

}  // namespace game
