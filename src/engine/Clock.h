// Clocks the frame loop reads: the real steady clock, and a manual clock that tests step by hand.
//
//     engine::ManualClock clock;
//     engine::FrameLoop loop(clock);
//     clock.Advance(0.1); loop.Step();      // one frame of 0.1 s, no sleeping
//
// Seconds as double, monotonic, arbitrary origin.
#pragma once

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
    // Waits until Now() >= t (the manual clock just jumps there).
    virtual void SleepUntil(double t) = 0;
};

class SteadyClock final : public Clock {
public:
    double Now() const override;
    void SleepUntil(double t) override;
};

// A steady clock that reads the same all through a frame: it moves only when SleepUntil returns
// (the runner's wait for the next frame), so whatever a frame reads is that frame's own reading. A
// recorded session runs on it, so its replay on the frame readings reads exactly the same times.
class FrameSteadyClock final : public Clock {
public:
    double Now() const override { return latched; }
    void SleepUntil(double t) override {
        steady.SleepUntil(t);
        latched = steady.Now();
    }

private:
    SteadyClock steady;
    double latched = steady.Now();
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0.0) : now(start) {}
    double Now() const override { return now; }
    void SleepUntil(double t) override {
        if (t > now) now = t;
    }
    // Moves the clock forward by `seconds` (negative values are ignored).
    void Advance(double seconds) {
        if (seconds > 0) now += seconds;
    }

private:
    double now;
};

}  // namespace engine
