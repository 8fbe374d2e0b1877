/*
 * Carries work from any thread to the main loop through one static queue guarded by a mutex, with
 * an atomic flag that lets idle frames skip the lock. Posting appends and clears the flag; Update
 * calls RunQueued, which takes the whole queue and runs it unlocked. Because the queue is static,
 * actions posted before Initialize or after the executor is disabled stay queued until RunQueued
 * is next called.
 */
#include "game/shell/MainThreadEventExecutor.h"

#include "engine/FrameLoop.h"
#include "engine/Log.h"

#include <exception>

namespace game {

MainThreadEventExecutor* MainThreadEventExecutor::instance = nullptr;
std::vector<MainThreadAction> MainThreadEventExecutor::adEventsQueue;
std::atomic<bool> MainThreadEventExecutor::adEventsQueueEmpty{true};
std::mutex MainThreadEventExecutor::queueLock;
std::atomic<uint64_t> MainThreadEventExecutor::lockCount{0};

void MainThreadEventExecutor::Initialize() {
    if (instance) return;
    engine::FrameLoop* loop = engine::FrameLoop::Current();
    if (!loop) {
        engine::Log::Error("[MainThreadEventExecutor] No frame loop to run the executor on");
        return;
    }
    // Hidden and persistent: it lives under the scene root for the whole run.
    engine::Node* node = loop->GetScene().CreateNode("MainThreadEventExecutor");
    instance = node->AddComponent<MainThreadEventExecutor>();
}

bool MainThreadEventExecutor::IsActive() {
    return instance != nullptr;
}

void MainThreadEventExecutor::ExecuteInUpdate(Action action) {
    std::lock_guard lock(queueLock);
    lockCount.fetch_add(1, std::memory_order_relaxed);
    adEventsQueue.push_back(std::move(action));
    adEventsQueueEmpty.store(false, std::memory_order_release);
}

// The event is captured by reference, so it must live as long as its target. Once the target is
// destroyed, the action is skipped and the reference is never used.
void MainThreadEventExecutor::InvokeInUpdate(engine::Object* target, engine::Event<>& event) {
    ExecuteInUpdate(Action(target, [&event] { event.Invoke(); }));
}

size_t MainThreadEventExecutor::RunQueued() {
    // A post that lands just after this check is not lost: its flag is seen on the next call.
    if (adEventsQueueEmpty.load(std::memory_order_acquire)) return 0;
    std::vector<Action> batch;
    {
        std::lock_guard lock(queueLock);
        lockCount.fetch_add(1, std::memory_order_relaxed);
        // Swapping empties the queue, so a running action can post again without blocking on this
        // non-recursive lock.
        batch.swap(adEventsQueue);
        // Set under the lock, so it cannot overwrite the false stored by a concurrent post.
        adEventsQueueEmpty.store(true, std::memory_order_release);
    }
    size_t ran = 0;
    for (size_t i = 0; i < batch.size(); ++i) {
        const Action& action = batch[i];
        if (!action.HasTarget()) {
            engine::Log::Warning("[MainThreadEventExecutor] Discarded an action bound to no object");
            continue;
        }
        if (!action.TargetAlive()) continue;  // its object was destroyed meanwhile
        try {
            action.Run();
            ++ran;
        } catch (...) {
            try {
                throw;
            } catch (const std::exception& e) {
                engine::Log::Error("[MainThreadEventExecutor] An action failed: {0}", e.what());
            } catch (...) {
                engine::Log::Error("[MainThreadEventExecutor] An action failed");
            }
            // The failure ends this frame's run; the rest of the batch is not lost but runs next
            // frame, ahead of anything posted since.
            std::lock_guard lock(queueLock);
            lockCount.fetch_add(1, std::memory_order_relaxed);
            // Example: in a batch A, B, C, B throws after A has posted D. The queue becomes C, D
            // and the call returns 1; B is not retried.
            adEventsQueue.insert(adEventsQueue.begin(), std::make_move_iterator(batch.begin() + i + 1),
                                 std::make_move_iterator(batch.end()));
            if (!adEventsQueue.empty()) adEventsQueueEmpty.store(false, std::memory_order_release);
            break;
        }
    }
    return ran;
}

uint64_t MainThreadEventExecutor::LockCount() {
    return lockCount.load(std::memory_order_relaxed);
}

size_t MainThreadEventExecutor::QueuedCount() {
    std::lock_guard lock(queueLock);
    lockCount.fetch_add(1, std::memory_order_relaxed);
    return adEventsQueue.size();
}

void MainThreadEventExecutor::Update() {
    RunQueued();
}

void MainThreadEventExecutor::OnDisable() {
    // An executor that is not the registered one leaves the pointer alone.
    if (instance == this) instance = nullptr;
}

}  // namespace game
