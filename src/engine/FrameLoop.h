// FrameLoop: one thread, one frame at a time. Each Step() runs, in order:
//   Input        (pluggable: the window runner polls events here)
//   Update       main-thread queue actions, then Start/Update of every active component
//   Routines     routine waits that are due
//   Tweens       every playing tween
//   Layout       (pluggable: UI layout)
//   Render       (pluggable: drawing)
//   EndOfFrame   routines waiting for EndOfFrame()
//   Destroy      deferred destroys
// Handlers added with AddPhaseHandler run after the phase's own work, in the order added.
//
//     engine::SteadyClock clock;
//     engine::FrameLoop loop(clock);
//     loop.Run([&] { return !window.Closed(); });   // paced to Time::TargetFrameRate() (30)
//
// Tests use ManualLoop below: frames of a chosen length, no sleeping.
// The most recently created loop still alive is FrameLoop::Current(); Time, tweens and the static
// helpers use it. Main thread only (except Queue().Post).
#pragma once

#include "engine/Clock.h"
#include "engine/MainThreadQueue.h"
#include "engine/RoutineScheduler.h"
#include "engine/Scene.h"
#include "engine/Time.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class TweenManager;

enum class FramePhase { Input, Update, Routines, Tweens, Layout, Render, EndOfFrame, Destroy, Idle };

class FrameLoop {
public:
    // The clock must outlive the loop. The first frame's delta is the time since construction.
    explicit FrameLoop(Clock& clock);
    // Destroys the scene (OnDisable/OnDestroy run) before the routines and tweens.
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // The most recently created loop that is still alive, or null. Safe to read from any thread
    // (e.g. to post to its Queue()), as long as the loop outlives the use.
    static FrameLoop* Current();

    // Runs one frame, reading the clock for its delta.
    void Step();
    // Steps frames until `keepRunning` returns false or Quit() was called, sleeping (through the
    // clock) to keep to the target frame rate. Checks `keepRunning` before each frame.
    void Run(const std::function<bool()>& keepRunning);
    // Makes Run() return after the current frame.
    void Quit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }

    using PhaseHandlerId = int;
    // `handler` runs every frame in `phase` (Input, Layout and Render are meant for the window, UI
    // layout and renderer). Returns an id for RemovePhaseHandler.
    PhaseHandlerId AddPhaseHandler(FramePhase phase, std::function<void()> handler);
    void RemovePhaseHandler(PhaseHandlerId id);

    Scene& GetScene() { return *scene; }
    RoutineScheduler& Routines() { return routines; }
    TweenManager& Tweens() { return *tweens; }
    MainThreadQueue& Queue() { return queue; }
    TimeState& GetTime() { return time; }
    const TimeState& GetTime() const { return time; }
    Clock& GetClock() { return clock; }
    // Real seconds since construction, read from the clock now.
    double RealtimeSinceStartup() const { return clock.Now() - startTime; }
    // The clock's readings the loop works from: at construction, and at the start of the current
    // (or last) frame. A session recording keeps them so a replay steps exactly the same frames.
    double StartReading() const { return startTime; }
    double FrameReading() const { return lastFrameTime; }
    // The phase running now (Idle between frames).
    FramePhase CurrentPhase() const { return phase; }

private:
    struct PhaseHandler {
        PhaseHandlerId id;
        FramePhase phase;
        std::function<void()> fn;
    };
    void RunHandlers(FramePhase p);

    Clock& clock;
    TimeState time;
    double startTime = 0.0;
    double lastFrameTime = 0.0;
    bool quitRequested = false;
    FramePhase phase = FramePhase::Idle;
    MainThreadQueue queue;
    RoutineScheduler routines;
    std::unique_ptr<TweenManager> tweens;
    std::vector<PhaseHandler> handlers;
    PhaseHandlerId nextHandlerId = 1;
    std::unique_ptr<Scene> scene;  // last member: destroyed first
};

// A frame loop on a manual clock, for tests: frames of a chosen length, no sleeping.
//     engine::ManualLoop loop;
//     auto* n = loop.Root()->AddChild("n");
//     loop.Steps(10, 0.1);    // ten frames of 0.1 s
class ManualLoop {
public:
    ManualLoop() : loop(clock) {}
    // One frame of `dt` seconds.
    void Step(double dt = 1.0 / 30.0) {
        clock.Advance(dt);
        loop.Step();
    }
    void Steps(int frames, double dt = 1.0 / 30.0) {
        for (int i = 0; i < frames; ++i) Step(dt);
    }
    // Frames of `dt` until at least `seconds` have passed.
    void RunFor(double seconds, double dt = 1.0 / 30.0) {
        double end = clock.Now() + seconds - 1e-9;
        while (clock.Now() < end) Step(dt);
    }
    Scene& GetScene() { return loop.GetScene(); }
    Node* Root() { return loop.GetScene().Root(); }

    ManualClock clock;
    FrameLoop loop;
};

}  // namespace engine
