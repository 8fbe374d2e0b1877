// MainThreadEventExecutor: a queue of actions that any thread may post and that the main loop
// runs on its next frame.
//
//     game::MainThreadEventExecutor::Initialize();                       // main thread, once
//     game::MainThreadEventExecutor::ExecuteInUpdate({manager, [manager] { manager->OnDone(); }});
//     game::MainThreadEventExecutor::InvokeInUpdate(panel, panel->StartIntroEvent);
//
// Posting takes the queue's one lock only to append. Every frame the executor checks the empty
// flag without the lock; when something was posted it moves the whole batch out under the lock
// and runs it outside, in posting order (across threads: the order in which they took the lock).
// An action posted while a batch runs waits for the next frame. Each action is bound to a target
// object: an action with no target is discarded (with a warning), and so is one whose target has
// been destroyed. An action that throws ends that frame's run; the rest of its batch goes back to
// the front of the queue for the next frame. Without an executor, actions wait in order.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Object.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace game {

// An action and the object it is bound to.
class MainThreadAction {
public:
    MainThreadAction() = default;
    // Bound to an engine object (node or component); the object must be alive when posting.
    MainThreadAction(engine::Object* target, std::function<void()> fn)
        : fn(std::move(fn)), object(target), bound(target != nullptr) {}
    // Bound to a shared object, held weakly.
    template <class T>
    MainThreadAction(const std::shared_ptr<T>& target, std::function<void()> fn)
        : fn(std::move(fn)), shared(target), bound(target != nullptr), isShared(true) {}
    // A free function: no target.
    explicit MainThreadAction(std::function<void()> fn) : fn(std::move(fn)) {}

    bool HasTarget() const { return bound; }
    // Main thread: the target still exists.
    bool TargetAlive() const { return bound && (isShared ? !shared.expired() : static_cast<bool>(object)); }
    void Run() const {
        if (fn) fn();
    }

private:
    std::function<void()> fn;
    engine::Handle<engine::Object> object;
    std::weak_ptr<void> shared;
    bool bound = false;
    bool isShared = false;
};

class MainThreadEventExecutor : public engine::Behaviour {
public:
    using Action = MainThreadAction;

    // The active executor, or null.
    static MainThreadEventExecutor* instance;
    // Process-wide queue (exists before any executor), its lock and its empty flag.
    static std::vector<Action> adEventsQueue;
    static std::atomic<bool> adEventsQueueEmpty;

    // Main thread: creates the hidden executor object ("MainThreadEventExecutor") under the current
    // frame loop's scene root, unless an executor is active. Logs an error without a loop.
    static void Initialize();
    static bool IsActive();
    // Any thread: queues `action` for the main loop.
    static void ExecuteInUpdate(Action action);
    // Any thread: queues raising `event` (no arguments), bound to its owner `target`.
    static void InvokeInUpdate(engine::Object* target, engine::Event<>& event);

    // Runs the queued batch (what an active executor does every frame). Returns how many ran.
    static size_t RunQueued();
    // How many times the queue's lock has been taken (diagnostics and tests).
    static uint64_t LockCount();
    // Actions waiting (takes the lock).
    static size_t QueuedCount();

protected:
    void Update() override;
    void OnDisable() override;

private:
    static std::mutex queueLock;
    static std::atomic<uint64_t> lockCount;
};

}  // namespace game
