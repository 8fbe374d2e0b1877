// The parts of Utilities that reach the hub and the story: tag sources and the response order.
#include "dialogue/FlowPlayer.h"
#include "engine/Log.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/PlayerInfo.h"
#include "game/story/Utilities.h"

namespace game {

// The tag and the name are views into the hub's and the player handler's data, not copies. Use the
// result at once rather than storing it across a change of either.
TagSources Utilities::HubSources() {
    TagSources sources;
    GameManager* hub = GameManager::instance;
    if (!hub) return sources;
    sources.playerTag = hub->playerTag;
    if (hub->conversationManager && hub->conversationManager->playerInfo)
        sources.playerName = hub->conversationManager->playerInfo->playerName;
    // The function holds the plain manager pointer, so it must not be called after the manager is
    // gone. Without a manager it stays null and prices count 0.
    if (HardCurrencyManager* hc = hub->hardCurrencyManager)
        sources.priceForKey = [hc](std::string_view key) { return hc->GetHCFromKey(key); };
    return sources;
}

namespace {
// A branch without a target sorts as if it stood at height 0.
float VerticalPosition(const dialogue::Branch& branch) {
    return branch.Target ? branch.Target->Position.y : 0.0f;
}
}  // namespace

// An insertion sort: each branch goes before the first one with a strictly greater position, which
// keeps equal ones in input order. Heights 30, 10, 30 end as 10, first 30, second 30.
std::vector<dialogue::Branch> Utilities::OrderResponses(const std::vector<dialogue::Branch>& branches) {
    std::vector<dialogue::Branch> ordered;
    ordered.reserve(branches.size());
    for (const dialogue::Branch& branch : branches) {
        float y = VerticalPosition(branch);
        auto at = std::find_if(ordered.begin(), ordered.end(),
                               [y](const dialogue::Branch& other) { return VerticalPosition(other) > y; });
        ordered.insert(at, branch);
    }
    if (ordered.size() != branches.size()) engine::Log::Warning("Losing branches while sorting them!");
    return ordered;
}

}  // namespace game
