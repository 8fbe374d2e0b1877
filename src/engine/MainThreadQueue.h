// MainThreadQueue: where work finished on other threads (web requests, storage) hands its
// completion to the main thread. Any thread posts; the frame loop runs the actions once per frame,
// at the start of its Update phase, in posting order.
//
//     engine::MainThreadQueue& queue = engine::FrameLoop::Current()->Queue();  // on the main thread
//     std::thread([&queue] { auto body = Fetch(); queue.Post([body] { Use(body); }); }).detach();
//
// Actions posted while a batch runs wait for the next frame. An action that throws is logged
// ("[MainThreadQueue] ...") and the batch goes on with the next action.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    // Any thread. Empty actions are ignored.
    void Post(std::function<void()> action);
    // Main thread: runs the actions queued before this call. Returns how many ran. Does not take
    // the lock when nothing was posted.
    size_t RunPending();
    // Any thread: true when nothing waits.
    bool Empty() const { return !hasItems.load(std::memory_order_acquire); }

private:
    std::mutex mutex;
    std::vector<std::function<void()>> queue;
    std::vector<std::function<void()>> batch;
    std::atomic<bool> hasItems{false};
};

}  // namespace engine
