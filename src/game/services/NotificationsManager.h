// NotificationsManager: local notifications and push gifts.
//
// Interim form: initialising does nothing (scheduling comes with the notifications work).
#pragma once

#include "engine/Behaviour.h"

namespace game {

class NotificationsManager : public engine::Behaviour {
public:
    virtual ~NotificationsManager() = default;
    virtual void Init() {}
};

}  // namespace game
