// SocialServicesManager: game services (sign-in, achievements).
//
// Interim form: initialising does nothing; achievements come with the game-services work.
#pragma once

#include "engine/Behaviour.h"

#include <string_view>

namespace game {

class SocialServicesManager : public engine::Behaviour {
public:
    virtual ~SocialServicesManager() = default;
    virtual void Init() {}
    virtual void UnlockAchievement(std::string_view) {}
};

}  // namespace game
