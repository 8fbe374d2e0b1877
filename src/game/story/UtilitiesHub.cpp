// Utilities' link to the hub: where the tag replacement finds the player tag, name and prices.
#include "game/story/Utilities.h"

namespace game {

TagSources Utilities::HubSources() {
    return TagSources{};
}

}  // namespace game
