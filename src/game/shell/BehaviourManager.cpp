/*
 * Keeps one process-wide list of updatable objects and runs their per-frame step. Register and
 * Unregister edit the list, an object's destructor takes it out, and Update on the active
 * dispatcher walks it. Awake and OnDestroy only settle which dispatcher is active; the list does
 * not depend on one.
 */
#include "game/shell/BehaviourManager.h"

#include "engine/Log.h"

#include <algorithm>
#include <exception>

namespace game {

std::vector<IBehaviourUpdatable*> BehaviourManager::updatables;
BehaviourManager* BehaviourManager::instance = nullptr;

IBehaviourUpdatable::~IBehaviourUpdatable() {
    // Every occurrence: a deleted object must never be called.
    std::erase(BehaviourManager::updatables, this);
}

void BehaviourManager::Register(IBehaviourUpdatable* updatable) {
    if (!updatable) return;
    if (std::find(updatables.begin(), updatables.end(), updatable) != updatables.end()) return;
    updatables.push_back(updatable);
}

void BehaviourManager::Unregister(IBehaviourUpdatable* updatable) {
    auto it = std::find(updatables.begin(), updatables.end(), updatable);
    if (it != updatables.end()) updatables.erase(it);
}

void BehaviourManager::DispatchUpdates() {
    // An index survives changes to the list that would invalidate iterators. With A, B, C, if B
    // unregisters itself at i = 1, C moves to 1 and the loop goes on at 2.
    for (size_t i = 0; i < updatables.size(); ++i) {
        try {
            updatables[i]->BehaviourUpdate();
        } catch (const std::exception& e) {
            engine::Log::Error("[BehaviourManager] BehaviourUpdate failed: {0}", e.what());
        } catch (...) {
            engine::Log::Error("[BehaviourManager] BehaviourUpdate failed");
        }
    }
}

void BehaviourManager::Awake() {
    if (instance && instance != this) {
        Destroy();
        return;
    }
    // The only scene lives for the whole run, so persisting across scene changes needs nothing more.
    instance = this;
}

void BehaviourManager::Update() {
    if (instance == this) DispatchUpdates();
}

void BehaviourManager::OnDestroy() {
    // A duplicate being destroyed must not clear the pointer to the active dispatcher.
    if (instance == this) instance = nullptr;
}

}  // namespace game
