// IBehaviourUpdatable: an object that receives one BehaviourUpdate() per frame from the
// BehaviourManager dispatcher instead of running its own frame callback.
//
// Destroying an updatable removes it from the dispatcher, so the dispatcher never calls a deleted
// object.
#pragma once

namespace game {

class IBehaviourUpdatable {
public:
    // Called once per frame, on the main loop, while a dispatcher is active and this is registered.
    virtual void BehaviourUpdate() = 0;

protected:
    IBehaviourUpdatable() = default;
    IBehaviourUpdatable(const IBehaviourUpdatable&) = default;
    IBehaviourUpdatable& operator=(const IBehaviourUpdatable&) = default;
    virtual ~IBehaviourUpdatable();
};

}  // namespace game
