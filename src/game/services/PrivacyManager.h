// PrivacyManager: the consent step that runs before any service starts.
//
// Interim form: the step finishes at once without asking anything and lets the hub start its
// services (the consent dialogs and service come with the consent work).
#pragma once

#include "engine/Behaviour.h"

namespace game {

class PrivacyManager : public engine::Behaviour {
public:
    virtual ~PrivacyManager() = default;
    // Starts the consent step; when it finishes (with or without an error) it sets the hub's
    // `canInitServices`.
    virtual void StartConsentStep();
};

}  // namespace game
