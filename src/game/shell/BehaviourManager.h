// BehaviourManager: the per-frame dispatcher. Registered IBehaviourUpdatable objects get one
// BehaviourUpdate() per frame, in registration order, from the one active dispatcher object.
//
//     node->AddComponent<game::BehaviourManager>();      // the dispatcher object (one per process)
//     game::BehaviourManager::Register(&myUpdatable);    // works with or without a dispatcher
//
// Dispatch walks the list by index and re-reads its length at every step: an object that
// unregisters itself during its update lets the next one move into its place (that one waits for
// the next frame), and an object registered during dispatch is updated in the same frame.
// A BehaviourUpdate that throws is logged and the dispatch goes on. Main thread only, no lock.
#pragma once

#include "engine/Behaviour.h"
#include "game/shell/IBehaviourUpdatable.h"

#include <vector>

namespace game {

class BehaviourManager : public engine::Behaviour {
public:
    // The registered objects, in order (process-wide, exists before any dispatcher).
    static std::vector<IBehaviourUpdatable*> updatables;
    // The active dispatcher, or null.
    static BehaviourManager* instance;

    // Appends `updatable` unless it is null or already registered.
    static void Register(IBehaviourUpdatable* updatable);
    // Removes its first occurrence, if any.
    static void Unregister(IBehaviourUpdatable* updatable);

    // One dispatch pass (what the dispatcher does every frame).
    static void DispatchUpdates();

protected:
    // A second dispatcher removes itself at once and does nothing more.
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace game
