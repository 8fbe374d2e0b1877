/*
 * Answers static time queries from the state of the current frame loop, with fixed defaults when
 * there is none, and checks new settings before they are stored there.
 */
#include "engine/Time.h"

#include "engine/FrameLoop.h"
#include "engine/Log.h"

#include <cmath>

namespace engine {

namespace {
const TimeState* State() {
    FrameLoop* loop = FrameLoop::Current();
    return loop ? &loop->GetTime() : nullptr;
}
}  // namespace

float Time::DeltaTime() {
    return State() ? static_cast<float>(State()->deltaTime) : 0.0f;
}
float Time::UnscaledDeltaTime() {
    return State() ? static_cast<float>(State()->unscaledDeltaTime) : 0.0f;
}
double Time::TimeSinceStart() {
    return State() ? State()->time : 0.0;
}
double Time::UnscaledTime() {
    return State() ? State()->unscaledTime : 0.0;
}
// Asks the loop itself instead of its TimeState, whose values stand still within a frame.
double Time::RealtimeSinceStartup() {
    FrameLoop* loop = FrameLoop::Current();
    return loop ? loop->RealtimeSinceStartup() : 0.0;
}
uint64_t Time::FrameCount() {
    return State() ? State()->frameCount : 0;
}
float Time::TimeScale() {
    return State() ? State()->timeScale : 1.0f;
}
int Time::TargetFrameRate() {
    return State() ? State()->targetFrameRate : 30;
}

void Time::SetTimeScale(float scale) {
    // The negated comparison also catches NaN, which compares false with everything; isfinite adds
    // infinity.
    if (!(scale >= 0.0f) || !std::isfinite(scale)) {
        Log::Warning("[Time] Ignored time scale {0}", scale);
        return;
    }
    // Without a loop a valid value is dropped, and TimeScale keeps reading 1.
    if (FrameLoop* loop = FrameLoop::Current()) loop->GetTime().timeScale = scale;
}

void Time::SetTargetFrameRate(int fps) {
    if (fps < 1) {
        Log::Warning("[Time] Ignored target frame rate {0}", fps);
        return;
    }
    if (FrameLoop* loop = FrameLoop::Current()) loop->GetTime().targetFrameRate = fps;
}

}  // namespace engine
