#include "engine/MainThreadQueue.h"

#include "engine/Log.h"

#include <exception>

namespace engine {

void MainThreadQueue::Post(std::function<void()> action) {
    if (!action) return;
    std::lock_guard lock(mutex);
    queue.push_back(std::move(action));
    hasItems.store(true, std::memory_order_release);
}

size_t MainThreadQueue::RunPending() {
    if (!hasItems.load(std::memory_order_acquire)) return 0;
    batch.clear();
    {
        std::lock_guard lock(mutex);
        batch.swap(queue);
        hasItems.store(false, std::memory_order_release);
    }
    // Run outside the lock so that actions may post more (they run next time).
    std::vector<std::function<void()>> running;
    running.swap(batch);
    for (auto& action : running) {
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error("[MainThreadQueue] A queued action failed: {0}", e.what());
        } catch (...) {
            Log::Error("[MainThreadQueue] A queued action failed");
        }
    }
    size_t ran = running.size();
    running.clear();
    batch.swap(running);  // keep the capacity for the next frame
    return ran;
}

}  // namespace engine
