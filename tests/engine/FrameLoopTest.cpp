// The frame loop: phase order, time values, time scale, pacing and the main-thread queue.
#include "engine/FrameLoop.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <thread>

using engine::FramePhase;
using engine::ManualLoop;
using engine::Time;

TEST(FrameLoop, PhasesRunInOrderAndHandlersCanBeRemoved) {
    ManualLoop m;
    std::vector<std::string> order;
    struct Up : engine::Behaviour {
        std::vector<std::string>* order;
        void Update() override { order->push_back("update"); }
    };
    // The pointer has to be set before the first step, because `Update` dereferences it.
    m.Root()->AddChild("n")->AddComponent<Up>()->order = &order;
    m.loop.Queue().Post([&] { order.push_back("queued"); });
    // Registered in shuffled order, so the expected sequence can come only from the phases
    // themselves and not from the order of registration.
    const std::pair<FramePhase, const char*> phases[] = {
        {FramePhase::Destroy, "destroy"},  {FramePhase::Render, "render"}, {FramePhase::Input, "input"},
        {FramePhase::Layout, "layout"},    {FramePhase::Tweens, "tweens"}, {FramePhase::EndOfFrame, "end"},
        {FramePhase::Routines, "routines"}};
    std::vector<int> ids;
    for (auto [phase, name] : phases)
        ids.push_back(m.loop.AddPhaseHandler(phase, [&order, name = std::string(name)] { order.push_back(name); }));
    m.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"input", "queued", "update", "routines", "tweens", "layout", "render",
                                               "end", "destroy"}))
        << "input, queue and Update, routines, tweens, layout, render, end of frame, destroys";
    order.clear();
    for (int id : ids) m.loop.RemovePhaseHandler(id);
    // The queued action was used up by the first step and the handlers are gone, which leaves just
    // the component's update.
    m.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"update"})) << "removed handlers no longer run";
}

TEST(FrameLoop, TimeValuesFollowTheClockAndTheScale) {
    ManualLoop m;
    EXPECT_EQ(Time::FrameCount(), 0u) << "no frame yet";
    m.Step(0.1);
    EXPECT_EQ(Time::FrameCount(), 1u);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.1f);
    Time::SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.1f) << "a new scale applies from the next frame";
    m.Step(0.2);
    // 0.2 s of real time at half speed gives 0.1 s. The unscaled value below tells this apart from
    // the identical delta of the previous frame.
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.1f) << "scaled delta";
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.2f);
    EXPECT_NEAR(Time::TimeSinceStart(), 0.2, 1e-9) << "0.1 + 0.2 * 0.5";
    EXPECT_NEAR(Time::UnscaledTime(), 0.3, 1e-9);
    // Moves the clock without starting a frame: realtime becomes 0.1 + 0.2 + 0.05 = 0.35, while
    // the frame's own values stay at 0.3.
    m.clock.Advance(0.05);
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 0.35, 1e-9) << "realtime reads the clock now";
    EXPECT_NEAR(Time::UnscaledTime(), 0.3, 1e-9) << "frame values change only when a frame starts";

    engine::LogCapture log;
    Time::SetTimeScale(-1.0f);
    // Every ordered comparison with NaN is false, so a check for negative values alone would let
    // it through.
    Time::SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f) << "bad scales are refused";
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "[Time] Ignored time scale"), 2);
    EXPECT_EQ(Time::TargetFrameRate(), 30) << "the target is 30 frames per second";

    Time::SetTimeScale(1.0f);
    // The frame covers 5.0 s plus the 0.05 s already on the clock. Game time is capped at a third
    // of a second, so a long stall can't push the simulation far ahead, while the unscaled delta
    // keeps the full 5.05 s.
    m.Step(5.0);
    EXPECT_NEAR(Time::DeltaTime(), 1.0 / 3.0, 1e-6) << "a long hitch counts as a third of a second of game time";
    EXPECT_NEAR(Time::UnscaledDeltaTime(), 5.05, 1e-5) << "real time stays exact (with the 0.05 s read above)";
}

TEST(FrameLoop, CurrentIsTheNewestLiveLoop) {
    ManualLoop outer;
    {
        // Loops nest like a stack: the inner one takes over when built and hands back to the outer
        // one when destroyed.
        ManualLoop inner;
        EXPECT_EQ(engine::FrameLoop::Current(), &inner.loop);
    }
    EXPECT_EQ(engine::FrameLoop::Current(), &outer.loop);
}

TEST(FrameLoop, RunPacesFramesToTheTargetRateThroughTheClock) {
    ManualLoop m;
    int frames = 0;
    // The condition is asked before each frame and turns false on the 31st call, so 30 frames run.
    // The first one starts at time zero, which leaves 29 intervals of 1/30 s on the clock.
    m.loop.Run([&] { return ++frames <= 30; });
    EXPECT_EQ(Time::FrameCount(), 30u);
    EXPECT_NEAR(Time::UnscaledTime(), 29.0 / 30.0, 1e-9) << "the manual clock jumps a frame's length per frame";
    m.loop.AddPhaseHandler(FramePhase::Update, [&] { m.loop.Quit(); });
    // A null condition never ends the loop, so only `Quit` can. It is called during Update, yet
    // the frame still finishes and is counted.
    m.loop.Run(nullptr);
    EXPECT_EQ(Time::FrameCount(), 31u) << "Quit ends Run after the current frame";
}

TEST(MainThreadQueue, ActionsFromTwoThreadsRunOnTheLoopInPostingOrderPerThread) {
    ManualLoop m;
    engine::MainThreadQueue& q = m.loop.Queue();
    std::vector<int> ran;
    auto poster = [&q, &ran](int base) {
        // Posting happens on two threads, but `ran` needs no lock because the actions themselves
        // run on the thread that calls `Step`.
        for (int i = 0; i < 500; ++i) q.Post([&ran, v = base + i] { ran.push_back(v); });
    };
    std::thread t1(poster, 0), t2(poster, 1000);
    // Both threads must be done before the step, or some of the 1000 actions could arrive too late
    // for this frame.
    t1.join();
    t2.join();
    EXPECT_FALSE(q.Empty());
    m.Step();
    ASSERT_EQ(ran.size(), 1000u) << "every action ran on the frame";
    // Each tracker starts one below its thread's first value, 0 and 1000. Values from the two
    // threads may interleave freely; only the order within each thread is checked.
    int last1 = -1, last2 = 999;
    for (int v : ran) {
        int& last = v < 1000 ? last1 : last2;
        EXPECT_GT(v, last) << "order within one thread is kept";
        last = v;
    }
    EXPECT_TRUE(q.Empty());
}

TEST(MainThreadQueue, PostsMadeWhileRunningWaitAndFailuresDoNotStopTheBatch) {
    ManualLoop m;
    engine::MainThreadQueue& q = m.loop.Queue();
    std::vector<std::string> ran;
    q.Post([&] {
        ran.push_back("first");
        // Goes into the next batch, so an action that keeps reposting itself can't trap
        // `RunPending` in an endless loop.
        q.Post([&] { ran.push_back("posted by first"); });
    });
    q.Post([] { throw std::runtime_error("bad completion"); });
    q.Post([&] { ran.push_back("third"); });
    engine::LogCapture log;
    // The count includes the action that threw.
    EXPECT_EQ(q.RunPending(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "third"}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[MainThreadQueue] A queued action failed: bad completion"));
    EXPECT_EQ(q.RunPending(), 1u);
    EXPECT_EQ(ran.back(), "posted by first") << "runs on the next call";
    EXPECT_EQ(q.RunPending(), 0u);
}
