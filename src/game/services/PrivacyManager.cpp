#include "game/services/PrivacyManager.h"

#include "engine/Log.h"
#include "game/shell/GameManager.h"

namespace game {

void PrivacyManager::StartConsentStep() {
    engine::Log::Info("[Privacy] Consent step finished.");
    if (GameManager::instance) GameManager::instance->canInitServices = true;
}

}  // namespace game
