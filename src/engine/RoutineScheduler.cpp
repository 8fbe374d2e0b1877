/*
 * Runs coroutines cooperatively on one thread: Start takes over a routine's coroutine, resumes it
 * to its first wait and keeps a shared task for it. The frame loop then calls ResumeWaiting and
 * ResumeEndOfFrame, which test each task's wait and pass the ready ones to Resume. Finishing and
 * stopping both end in Release, which drops the owner counts and destroys the coroutine. Ended
 * tasks stay listed until Compact runs outside a phase, so indexes and raw task pointers hold
 * while routines start or stop one another during one.
 */
#include "engine/RoutineScheduler.h"

#include "engine/Behaviour.h"
#include "engine/Log.h"
#include "engine/Node.h"

#include <algorithm>
#include <exception>

namespace engine {

namespace {
// Time waits end when the clock reaches the deadline; the margin absorbs summing error
// (ten frames of 0.1 s add up to 0.9999999999999999).
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

RoutineScheduler::RoutineScheduler(const TimeState& t) : time(t) {}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
}

RoutineHandle RoutineScheduler::Start(Routine routine, Node* owner, Behaviour* component) {
    if (!routine.Valid()) return {};
    auto task = std::make_shared<detail::RoutineTask>();
    task->scheduler = this;
    task->root = routine.Release();
    task->root.promise().task = task.get();
    task->leaf = task->root;
    task->owner = owner;
    // The counts on the owner and component go down again in Release, once per task; Scene reads
    // the owner's count to skip the scan in StopOwnedBy.
    if (owner) ++owner->routineCount;
    task->component = component;
    if (component) ++component->routineCount;
    tasks.push_back(task);
    // The task is listed before its first run, so a routine that stops its owner's routines from
    // inside is found too.
    Resume(*task);
    return RoutineHandle(task);
}

void RoutineScheduler::Resume(detail::RoutineTask& t) {
    t.wait = detail::WaitKind::Running;
    t.predicate = nullptr;
    t.resuming = true;
    t.leaf.resume();
    t.resuming = false;
    // The leaf was resumed, but the root decides whether the routine is over. finished is already
    // set here if the routine was stopped during its own run; this second Release then destroys
    // the coroutine.
    if (t.finished || !t.root || t.root.done()) {
        t.finished = true;
        Release(t);
    }
}

void RoutineScheduler::Stop(detail::RoutineTask& t) {
    if (t.finished) return;
    t.finished = true;
    Release(t);
}

void RoutineScheduler::Release(detail::RoutineTask& t) {
    if (t.owner) {
        --t.owner->routineCount;
        t.owner = nullptr;
    }
    if (t.component) {
        --t.component->routineCount;
        t.component = nullptr;
    }
    t.predicate = nullptr;
    // A routine that stops itself is destroyed once it suspends, not while it runs.
    if (!t.resuming && t.root) {
        Routine::Handle root = t.root;
        // root is cleared before destroy() because destructors in the coroutine may call back in
        // here and must not destroy it twice.
        t.root = {};
        root.destroy();
    }
}

void RoutineScheduler::StopOwnedBy(Node* owner) {
    if (!owner) return;
    // Index loop: destroying a coroutine may start or stop others.
    for (size_t i = 0; i < tasks.size(); ++i) {
        detail::RoutineTask* t = tasks[i].get();
        if (t->owner == owner && !t->finished) Stop(*t);
    }
}

void RoutineScheduler::StopStartedBy(Behaviour* component) {
    if (!component) return;
    for (size_t i = 0; i < tasks.size(); ++i) {
        detail::RoutineTask* t = tasks[i].get();
        if (t->component == component && !t->finished) Stop(*t);
    }
}

void RoutineScheduler::StopAll() {
    for (size_t i = 0; i < tasks.size(); ++i) Stop(*tasks[i]);
    if (phaseDepth == 0) Compact();
}

size_t RoutineScheduler::Count() const {
    return static_cast<size_t>(std::count_if(tasks.begin(), tasks.end(), [](auto& t) { return !t->finished; }));
}

void RoutineScheduler::ResumeWaiting() {
    ++phaseDepth;
    const uint64_t frame = time.frameCount;
    // Tasks added during the pass lie past n and wait for the next one; Start has already run them
    // to their first wait.
    const size_t n = tasks.size();
    for (size_t i = 0; i < n; ++i) {
        detail::RoutineTask* t = tasks[i].get();
        if (t->finished || t->resuming || frame < t->resumeFrame) continue;
        bool ready = false;
        switch (t->wait) {
            case detail::WaitKind::NextFrame:
                ready = true;
                break;
            case detail::WaitKind::ScaledTime:
                ready = time.time + kTimeEpsilon >= t->wakeAt;
                break;
            case detail::WaitKind::RealTime:
                ready = time.unscaledTime + kTimeEpsilon >= t->wakeAt;
                break;
            case detail::WaitKind::Until:
                try {
                    ready = !t->predicate || t->predicate();
                } catch (const std::exception& e) {
                    Log::Error("[Routine] A routine's wait condition failed: {0}", e.what());
                    Stop(*t);
                    continue;
                }
                break;
            case detail::WaitKind::EndOfFrame:
            case detail::WaitKind::Running:
                break;
        }
        if (ready) Resume(*t);
    }
    --phaseDepth;
    if (phaseDepth == 0) Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
    ++phaseDepth;
    inEndOfFrame = true;
    const uint64_t frame = time.frameCount;
    const size_t n = tasks.size();
    for (size_t i = 0; i < n; ++i) {
        detail::RoutineTask* t = tasks[i].get();
        if (!t->finished && !t->resuming && t->wait == detail::WaitKind::EndOfFrame && frame >= t->resumeFrame)
            Resume(*t);
    }
    inEndOfFrame = false;
    --phaseDepth;
    if (phaseDepth == 0) Compact();
}

void RoutineScheduler::Compact() {
    // A stopped task that is still running keeps its entry until its coroutine is destroyed.
    std::erase_if(tasks, [](const auto& t) { return t->finished && !t->resuming && !t->root; });
}

}  // namespace engine
