// LocalizedText; see LocalizedText.h.
#include "game/ui/LocalizedText.h"

#include "engine/ui/TextLabel.h"
#include "game/story/Utilities.h"

#include <algorithm>

namespace game {

namespace {
std::vector<LocalizedText*>& Live() {
    static std::vector<LocalizedText*> live;
    return live;
}
}  // namespace

LocalizedText::LocalizedText() {
    label.userData = this;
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
    const std::string text = label.LocaKey.empty() ? std::string() : label.LocalizedText();
    if (onTextDelivered) {
        onTextDelivered(Target(), text);
        return;
    }
    if (engine::TextLabel* t = Target()) t->SetText(Utilities::ReplaceTags(text));
}

void LocalizedText::RefreshAll() {
    const std::vector<LocalizedText*> copy = Live();
    for (LocalizedText* l : copy) l->Refresh();
}

}  // namespace game
