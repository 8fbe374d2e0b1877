/*
 * Drives the engine frame by frame: Step turns one clock reading into the frame's times, then runs
 * the queue, scene, routines and tweens in a fixed order, and Run repeats that while pacing itself
 * against the clock. Pluggable handlers share one list and run through RunHandlers, which picks
 * out those of the given phase. `phase` is set before each stage, so code called from it can ask
 * where the frame stands. Loops also enter themselves in a shared list, from which Current() gets
 * its answer.
 */
#include "engine/FrameLoop.h"

#include "engine/TweenManager.h"
#include "engine/internal/Guard.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace engine {

namespace {
// Loops alive, newest last; `current` mirrors the newest so that any thread may read it.
std::mutex loopsMutex;
std::vector<FrameLoop*> loops;
std::atomic<FrameLoop*> current{nullptr};
}  // namespace

FrameLoop::FrameLoop(Clock& c)
    : clock(c), routines(time), tweens(std::make_unique<TweenManager>()), scene(std::make_unique<Scene>(this)) {
    startTime = lastFrameTime = clock.Now();
    std::lock_guard lock(loopsMutex);
    loops.push_back(this);
    current.store(this, std::memory_order_release);
}

FrameLoop::~FrameLoop() {
    scene.reset();
    routines.StopAll();
    tweens.reset();
    // Unregistering comes last, so Current() can still return this loop while the scene's teardown
    // callbacks run.
    std::lock_guard lock(loopsMutex);
    std::erase(loops, this);
    // With loops A and B created in that order, destroying B makes A current again, while
    // destroying A leaves B current.
    current.store(loops.empty() ? nullptr : loops.back(), std::memory_order_release);
}

FrameLoop* FrameLoop::Current() {
    return current.load(std::memory_order_acquire);
}

FrameLoop::PhaseHandlerId FrameLoop::AddPhaseHandler(FramePhase p, std::function<void()> handler) {
    PhaseHandlerId id = nextHandlerId++;
    handlers.push_back({id, p, std::move(handler)});
    return id;
}

// Only blanks the entry, so the indexes RunHandlers is walking stay valid. An unknown id changes
// nothing.
void FrameLoop::RemovePhaseHandler(PhaseHandlerId id) {
    for (auto& h : handlers)
        if (h.id == id) h.fn = nullptr;  // removed after the current frame (may be running now)
}

void FrameLoop::RunHandlers(FramePhase p) {
    phase = p;
    // Indexes and a fresh size() each time, because a handler may grow the vector and move its
    // storage. A handler added to the running phase is therefore reached in the same frame.
    for (size_t i = 0; i < handlers.size(); ++i) {
        if (handlers[i].phase != p || !handlers[i].fn) continue;
        auto fn = handlers[i].fn;  // the handler may remove itself or add others
        internal::Guarded("Frame phase handler", "FrameLoop", fn);
    }
}

void FrameLoop::Step() {
    const double now = clock.Now();
    double dt = now - lastFrameTime;
    // A clock that steps back gives a frame of zero length, never a negative one.
    if (dt < 0) dt = 0;
    lastFrameTime = now;
    ++time.frameCount;
    time.unscaledDeltaTime = dt;
    // The cap applies to scaled time only, and zero or less turns it off. With dt 0.5, a maximum
    // of 0.1 and a scale of 2, deltaTime is 0.2 while unscaledTime still grows by 0.5.
    const double capped = time.maximumDeltaTime > 0 ? std::min(dt, time.maximumDeltaTime) : dt;
    time.deltaTime = capped * time.timeScale;
    time.unscaledTime += dt;
    time.time += time.deltaTime;

    RunHandlers(FramePhase::Input);
    // Set here because the built-in work runs before RunHandlers, which would otherwise be the
    // first to set it.
    phase = FramePhase::Update;
    queue.RunPending();
    scene->UpdateBehaviours();
    RunHandlers(FramePhase::Update);
    phase = FramePhase::Routines;
    routines.ResumeWaiting();
    RunHandlers(FramePhase::Routines);
    phase = FramePhase::Tweens;
    tweens->Update(time.deltaTime, time.unscaledDeltaTime);
    RunHandlers(FramePhase::Tweens);
    RunHandlers(FramePhase::Layout);
    RunHandlers(FramePhase::Render);
    phase = FramePhase::EndOfFrame;
    routines.ResumeEndOfFrame();
    RunHandlers(FramePhase::EndOfFrame);
    phase = FramePhase::Destroy;
    scene->FlushDestroys();
    RunHandlers(FramePhase::Destroy);
    phase = FramePhase::Idle;
    std::erase_if(handlers, [](const PhaseHandler& h) { return !h.fn; });
}

void FrameLoop::Run(const std::function<bool()>& keepRunning) {
    // A Quit() made before Run() is forgotten here.
    quitRequested = false;
    double next = clock.Now();
    while (!quitRequested && (!keepRunning || keepRunning())) {
        Step();
        const double frame = 1.0 / std::max(1, time.targetFrameRate);
        // Deadlines build on the previous deadline, not on the present time, so small sleep errors
        // do not add up.
        next += frame;
        const double now = clock.Now();
        if (next < now - frame) next = now;  // fell behind (a hitch): do not try to catch up
        clock.SleepUntil(next);
    }
}

}  // namespace engine
