// RemoteSettingsManager: remote settings that tune prices, rewards and ad frequencies.
//
// Interim form: starting does nothing, so the built-in defaults stay in place.
#pragma once

#include "engine/Behaviour.h"

namespace game {

class RemoteSettingsManager : public engine::Behaviour {
public:
    virtual ~RemoteSettingsManager() = default;
    virtual void Init() {}
};

}  // namespace game
