// RoutineScheduler: keeps the started routines of one frame loop and resumes them in its routine
// and end-of-frame phases. Game code starts routines through Node::StartRoutine; the scheduler is
// reached through FrameLoop::Routines() for routines without an owner. Main thread only.
#pragma once

#include "engine/Routine.h"
#include "engine/Time.h"

#include <memory>
#include <vector>

namespace engine {

class RoutineScheduler {
public:
    explicit RoutineScheduler(const TimeState& time);
    // Destroys every routine still running.
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Starts `routine` (runs it now up to its first wait). `owner` may be null; a non-null owner
    // must be active in hierarchy (Node::StartRoutine checks). Empty routines give empty handles.
    RoutineHandle Start(Routine routine, Node* owner = nullptr, Behaviour* component = nullptr);
    // Stops every routine owned by `owner` / started by `component`.
    void StopOwnedBy(Node* owner);
    void StopStartedBy(Behaviour* component);
    void StopAll();

    // Frame loop phases.
    void ResumeWaiting();
    void ResumeEndOfFrame();

    // Routines started and not yet ended.
    size_t Count() const;

    // Used by the waits.
    const TimeState& GetTime() const { return time; }
    bool InEndOfFramePhase() const { return inEndOfFrame; }
    void Stop(detail::RoutineTask& task);

private:
    void Resume(detail::RoutineTask& task);
    void Release(detail::RoutineTask& task);
    void Compact();

    const TimeState& time;
    std::vector<std::shared_ptr<detail::RoutineTask>> tasks;
    bool inEndOfFrame = false;
    int phaseDepth = 0;
};

}  // namespace engine
