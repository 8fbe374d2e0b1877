/*
 * Passes control between nested coroutines and records what the current wait needs in the one
 * RoutineTask they share. Starting a nested routine makes it the task's leaf; finishing it makes
 * its awaiter the leaf again. The waits resume nothing themselves: they fill in the wait kind, the
 * earliest frame and, where needed, a wake time or predicate.
 */
#include "engine/Routine.h"

#include "engine/Log.h"
#include "engine/RoutineScheduler.h"

#include <cmath>
#include <exception>

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle) handle.destroy();
        handle = other.handle;
        other.handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle) handle.destroy();
}

// The nested coroutine takes over the caller's task, so a wait inside it suspends the whole chain.
// Returning its handle starts it at once in place of the caller.
coroutine_handle<> Routine::await_suspend(Handle caller) noexcept {
    detail::RoutineTask* task = caller.promise().task;
    handle.promise().task = task;
    handle.promise().continuation = caller;
    if (task) task->leaf = handle;
    return handle;
}

coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    detail::RoutineTask* task = p.task;
    // A failed or stopped routine does not hand control back to the routine awaiting it.
    if (p.continuation && task && !task->finished) {
        task->leaf = p.continuation;
        return p.continuation;
    }
    return noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("[Routine] A routine failed: {0}", e.what());
    } catch (...) {
        Log::Error("[Routine] A routine failed");
    }
    // The task covers the whole chain, so a throw in a nested routine also ends the routines
    // awaiting it; they cannot catch it.
    if (task) task->finished = true;
}

bool RoutineHandle::IsRunning() const {
    auto t = task.lock();
    return t && !t->finished;
}

void RoutineHandle::Stop() {
    if (auto t = task.lock(); t && !t->finished && t->scheduler) t->scheduler->Stop(*t);
}

namespace {
detail::RoutineTask* TaskOf(Routine::Handle h) {
    return h.promise().task;
}
// Zero, negative, NaN and infinite durations all become 0, which leaves only the one-frame
// minimum.
float NonNegative(float s) {
    return (s > 0.0f && std::isfinite(s)) ? s : 0.0f;
}
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    detail::RoutineTask* t = TaskOf(h);
    t->wait = detail::WaitKind::NextFrame;
    t->resumeFrame = t->scheduler->GetTime().frameCount + 1;
}

void Seconds::await_suspend(Routine::Handle h) const noexcept {
    detail::RoutineTask* t = TaskOf(h);
    const TimeState& time = t->scheduler->GetTime();
    t->wait = detail::WaitKind::ScaledTime;
    t->resumeFrame = time.frameCount + 1;
    t->wakeAt = time.time + NonNegative(seconds);
}

void RealSeconds::await_suspend(Routine::Handle h) const noexcept {
    detail::RoutineTask* t = TaskOf(h);
    const TimeState& time = t->scheduler->GetTime();
    t->wait = detail::WaitKind::RealTime;
    t->resumeFrame = time.frameCount + 1;
    t->wakeAt = time.unscaledTime + NonNegative(seconds);
}

bool Until::await_ready() const {
    return !predicate || predicate();
}

void Until::await_suspend(Routine::Handle h) noexcept {
    detail::RoutineTask* t = TaskOf(h);
    t->wait = detail::WaitKind::Until;
    t->resumeFrame = t->scheduler->GetTime().frameCount + 1;
    t->predicate = std::move(predicate);
}

void EndOfFrame::await_suspend(Routine::Handle h) const noexcept {
    detail::RoutineTask* t = TaskOf(h);
    t->wait = detail::WaitKind::EndOfFrame;
    uint64_t frame = t->scheduler->GetTime().frameCount;
    // In frame 10 this gives 10 before the end-of-frame phase and 11 within it, so a loop on
    // EndOfFrame does not resume twice in one phase.
    t->resumeFrame = t->scheduler->InEndOfFramePhase() ? frame + 1 : frame;
}

}  // namespace engine
