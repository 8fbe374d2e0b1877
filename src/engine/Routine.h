// Routines: delayed game logic written as C++20 coroutines, resumed by the frame loop.
//
//     engine::Routine ShowTyping(Bubble* bubble, float typingTime) {
//         bubble->ShowDots();
//         co_await engine::Seconds(typingTime);           // scaled game time
//         co_await engine::NextFrame();                   // the next frame's routine phase
//         co_await engine::Until([&] { return seen; });   // checked now, then once per frame
//         co_await engine::RealSeconds(1.0f);             // ignores the time scale
//         co_await engine::EndOfFrame();                  // after this frame's render
//         co_await OtherRoutine();                        // runs inside this one, same owner
//     }
//     engine::RoutineHandle h = node->StartRoutine(ShowTyping(bubble, 1.5f));
//     h.Stop();
//
// A routine starts running when started (not when called) and runs at once up to its first wait.
// Waits resume in the frame loop's routine phase (EndOfFrame: its end-of-frame phase); a time wait
// always lasts at least until the next frame and ends on the first frame at which the time since it
// began reaches the duration. Stopping destroys the coroutine (its locals are destroyed); a routine
// that stops itself runs on until its next wait. Deactivating or destroying the owner node stops it,
// and so does destroying the component that started it (Behaviour::StartRoutine); disabling a
// component does not.
// An exception escaping a routine is logged ("[Routine] ...") and ends that routine only.
#pragma once

#include "engine/Compat.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Behaviour;
class Node;
class RoutineScheduler;
namespace detail {
struct RoutineTask;
}

// The return type of a routine coroutine. Move-only; owns the coroutine until it is started.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };
    struct promise_type {
        detail::RoutineTask* task = nullptr;
        coroutine_handle<> continuation;  // the routine awaiting this one, if nested
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle(other.handle) { other.handle = {}; }
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle); }

    // Awaiting a routine from another routine runs it as part of the caller.
    bool await_ready() const noexcept { return !handle || handle.done(); }
    coroutine_handle<> await_suspend(Handle caller) noexcept;
    void await_resume() const noexcept {}

private:
    friend class RoutineScheduler;
    explicit Routine(Handle h) : handle(h) {}
    Handle Release() {
        Handle h = handle;
        handle = {};
        return h;
    }
    Handle handle;
};

// Refers to a started routine; empty or finished handles are safe to use.
class RoutineHandle {
public:
    RoutineHandle() = default;
    // True while the routine has neither finished nor been stopped.
    bool IsRunning() const;
    // Stops the routine (no-op when it already ended).
    void Stop();
    void Reset() { task.reset(); }

private:
    friend class RoutineScheduler;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineTask> t) : task(std::move(t)) {}
    std::weak_ptr<detail::RoutineTask> task;
};

// ---- waits (co_await these inside a Routine) ----

// Resumes in the routine phase of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
// Resumes once `seconds` of scaled game time have passed (at least one frame later).
struct Seconds {
    explicit Seconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
    float seconds;
};
// Like Seconds but in unscaled (real) time: the time scale does not slow or stop it.
struct RealSeconds {
    explicit RealSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
    float seconds;
};
// Continues at once if `predicate` is already true, else checks it in each frame's routine phase.
struct Until {
    explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const;
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
    std::function<bool()> predicate;
};
// Resumes in this frame's end-of-frame phase (after render); the next frame's if already past it.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

namespace detail {
enum class WaitKind : uint8_t { Running, NextFrame, ScaledTime, RealTime, Until, EndOfFrame };

struct RoutineTask {
    RoutineScheduler* scheduler = nullptr;
    Routine::Handle root;            // owned: the started coroutine
    coroutine_handle<> leaf;    // the innermost coroutine currently suspended
    Node* owner = nullptr;           // may be null (loop-owned routine)
    Behaviour* component = nullptr;  // the component that started it, if any
    WaitKind wait = WaitKind::Running;
    bool finished = false;     // ran to its end, or stopped
    bool resuming = false;     // inside a resume right now
    uint64_t resumeFrame = 0;  // earliest frame to resume on
    double wakeAt = 0.0;       // for time waits
    std::function<bool()> predicate;
};
}  // namespace detail

}  // namespace engine
