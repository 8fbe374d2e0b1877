// Time: the frame loop's clock values, readable from anywhere on the main thread.
//
//     node->Rect().rotation += speed * engine::Time::DeltaTime();
//     engine::Time::SetTimeScale(0.0f);   // pauses scaled time: Seconds waits, scaled tweens
//
// Values are those of the current frame (they change only when a frame starts) and come from the
// current FrameLoop (the most recently created one still alive). Without a loop they read as zero
// (time scale 1). Seconds everywhere.
#pragma once

#include <cstdint>

namespace engine {

// The per-loop values behind Time; the FrameLoop owns one.
struct TimeState {
    double deltaTime = 0.0;          // scaled seconds since the previous frame
    double unscaledDeltaTime = 0.0;  // real seconds since the previous frame
    double time = 0.0;               // scaled seconds since the loop started, at this frame's start
    double unscaledTime = 0.0;       // real seconds since the loop started, at this frame's start
    float timeScale = 1.0f;          // applied to the deltas of the following frames
    uint64_t frameCount = 0;         // frames started so far (the current frame's number, from 1)
    int targetFrameRate = 30;        // frames per second Run() aims for
    // A longer frame (a hitch, coming back from the background) counts as this long for scaled
    // time, so game-time waits and tweens do not leap; 0 turns the cap off. Unscaled time is exact.
    double maximumDeltaTime = 1.0 / 3.0;
};

class Time {
public:
    // Scaled seconds of this frame: min(real delta, maximum delta) * time scale.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    // Scaled seconds since the loop started (at the start of this frame).
    static double TimeSinceStart();
    // Real seconds since the loop started (at the start of this frame).
    static double UnscaledTime();
    // Real seconds since the loop started, read from its clock now (changes within a frame).
    static double RealtimeSinceStartup();
    static uint64_t FrameCount();
    static float TimeScale();
    // Negative or non-finite scales are refused (warning) and leave the scale unchanged.
    static void SetTimeScale(float scale);
    static int TargetFrameRate();
    // Frames per second; values below 1 are refused (warning).
    static void SetTargetFrameRate(int fps);
};

}  // namespace engine
