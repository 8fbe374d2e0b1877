// FirebaseManager: starts the cloud backend and reports when it is ready.
//
// Interim form: the backend is ready at once (the real start-up comes with the sign-in work).
#pragma once

#include "engine/Behaviour.h"

namespace game {

class FirebaseManager : public engine::Behaviour {
public:
    FirebaseManager() { instance = this; }
    virtual ~FirebaseManager() {
        if (instance == this) instance = nullptr;
    }
    FirebaseManager(const FirebaseManager&) = delete;
    FirebaseManager& operator=(const FirebaseManager&) = delete;

    static inline FirebaseManager* instance = nullptr;
    bool isFirebaseReady = true;
};

}  // namespace game
