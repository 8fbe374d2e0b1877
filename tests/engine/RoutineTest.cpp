// Routines: each wait resumes on the right frame, handles stop them, owners stop them, nesting,
// and failures stay inside the routine.
#include "engine/FrameLoop.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

using engine::ManualLoop;
using engine::Node;
using engine::Routine;

namespace {

// Records the frame number at each step.
Routine Steps(std::vector<uint64_t>& frames, std::function<Routine()> wait, int times = 1) {
    // Runs during the start call, before the first wait. The coroutine holds `wait` by value in
    // its own frame but only refers to `frames`, which must outlive it.
    frames.push_back(engine::Time::FrameCount());
    for (int i = 0; i < times; ++i) {
        co_await wait();
        frames.push_back(engine::Time::FrameCount());
    }
}

// Wraps the wait in a routine so that it can be handed to `Steps`. The nesting costs no extra
// frame: two waits started on frame 0 resume on frames 1 and 2.
Routine WaitNext() {
    co_await engine::NextFrame();
}

}  // namespace

TEST(Routine, WaitsResumeOnTheExpectedFrame) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint64_t>&, Node*)> start;
        std::vector<uint64_t> frames;  // frame numbers at start and after each wait, 10 frames of 0.1 s
        float timeScale;
    };
    bool flag = false;
    const Case cases[] = {
        {"next frame",
         [](auto& f, Node* n) {
             n->StartRoutine(Steps(
                 f, [] { return WaitNext(); }, 2));
         },
         {0, 1, 2},
         1.0f},
        {"seconds 0.3 at 0.1 s per frame",
         [](auto& f, Node* n) {
             // The lambda captures nothing and takes its data as parameters. Parameters are copied
             // into the coroutine frame, whereas captures would live in this temporary lambda,
             // which is gone once the statement ends.
             n->StartRoutine([](std::vector<uint64_t>& fr) -> Routine {
                 fr.push_back(engine::Time::FrameCount());
                 co_await engine::Seconds(0.3f);
                 fr.push_back(engine::Time::FrameCount());
                 // Adding 0.1 ten times in binary floating point lands just below 1.0, so a strict
                 // comparison would need an eleventh frame and record 14 instead of 13.
                 co_await engine::Seconds(1.0f);  // ten frames of 0.1 s must be enough
                 fr.push_back(engine::Time::FrameCount());
             }(f));
         },
         {0, 3, 13},
         1.0f},
        {"zero seconds still waits a frame",
         [](auto& f, Node* n) {
             n->StartRoutine([](std::vector<uint64_t>& fr) -> Routine {
                 co_await engine::Seconds(0.0f);
                 fr.push_back(engine::Time::FrameCount());
                 // A negative wait behaves like a zero one: it resumes on the following frame, not
                 // at once.
                 co_await engine::Seconds(-5.0f);
                 fr.push_back(engine::Time::FrameCount());
             }(f));
         },
         {1, 2},
         1.0f},
        {"scaled seconds at half speed",
         [](auto& f, Node* n) {
             n->StartRoutine([](std::vector<uint64_t>& fr) -> Routine {
                 // At half speed each frame adds 0.05 s of game time, so 0.3 s takes six frames.
                 co_await engine::Seconds(0.3f);
                 fr.push_back(engine::Time::FrameCount());
             }(f));
         },
         {6},
         0.5f},
        {"real seconds ignore the scale",
         [](auto& f, Node* n) {
             n->StartRoutine([](std::vector<uint64_t>& fr) -> Routine {
                 // With a scale of 0, game time stands still and a scaled wait would never end;
                 // this one still ends after three frames of 0.1 s.
                 co_await engine::RealSeconds(0.3f);
                 fr.push_back(engine::Time::FrameCount());
             }(f));
         },
         {3},
         0.0f},
        {"until a flag set after frame 4",
         [&flag](auto& f, Node* n) {
             n->StartRoutine([](std::vector<uint64_t>& fr, bool& fl) -> Routine {
                 co_await engine::Until([&] { return true; });
                 fr.push_back(engine::Time::FrameCount());  // already true: no suspension
                 // The flag is set after step 4 has finished, so the condition is first seen as
                 // true on frame 5.
                 co_await engine::Until([&] { return fl; });
                 fr.push_back(engine::Time::FrameCount());
             }(f, flag));
         },
         {0, 5},
         1.0f},
    };
    for (const Case& c : cases) {
        ManualLoop m;
        // All cases share the flag, so it must be cleared, or the last case would find it already
        // set. The new loop likewise restarts the frame count at 0.
        flag = false;
        engine::Time::SetTimeScale(c.timeScale);
        std::vector<uint64_t> frames;
        c.start(frames, m.Root()->AddChild("owner"));
        // The longest case ends on frame 13, so 14 steps let every routine finish before the count
        // is checked.
        for (int i = 1; i <= 14; ++i) {
            m.Step(0.1);
            if (i == 4) flag = true;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(m.loop.Routines().Count(), 0u) << c.name << ": finished routines are released";
    }
}

TEST(Routine, EndOfFrameResumesAfterRenderOfTheSameFrame) {
    ManualLoop m;
    std::vector<std::string> order;
    m.loop.AddPhaseHandler(engine::FramePhase::Render, [&] { order.push_back("render"); });
    m.loop.AddPhaseHandler(engine::FramePhase::Destroy, [&] { order.push_back("destroy"); });
    m.Root()->AddChild("n")->StartRoutine([](std::vector<std::string>& o) -> Routine {
        co_await engine::NextFrame();
        o.push_back("routine " + std::to_string(engine::Time::FrameCount()));
        co_await engine::EndOfFrame();
        o.push_back("end " + std::to_string(engine::Time::FrameCount()));
        // Awaited while the end-of-frame waits are being resumed. If it were served in the same
        // pass, "end 1" would appear twice and a routine looping on this wait would never let the
        // frame finish.
        co_await engine::EndOfFrame();
        o.push_back("end " + std::to_string(engine::Time::FrameCount()));
    }(order));
    m.Steps(2);
    EXPECT_EQ(order,
              (std::vector<std::string>{"routine 1", "render", "end 1", "destroy", "render", "end 2", "destroy"}))
        << "end-of-frame waits resume after render; awaited again there, they wait for the next frame";
}

TEST(Routine, StoppedByHandleByOwnerDeactivationAndDestruction) {
    ManualLoop m;
    int ticks[3] = {0, 0, 0};
    // Counts once when started and once per frame after that, so a counter reads 2 after the first
    // step.
    auto ticker = [](int& t) -> Routine {
        for (;;) {
            ++t;
            co_await engine::NextFrame();
        }
    };
    Node* a = m.Root()->AddChild("a");
    Node* b = m.Root()->AddChild("b");
    Node* c = b->AddChild("c");
    engine::RoutineHandle h = a->StartRoutine(ticker(ticks[0]));
    b->StartRoutine(ticker(ticks[1]));
    c->StartRoutine(ticker(ticks[2]));
    m.Step();
    EXPECT_TRUE(h.IsRunning());
    h.Stop();
    EXPECT_FALSE(h.IsRunning()) << "stopped by its handle";
    h.Stop();  // again: harmless
    b->SetActive(false);
    m.Step();
    // One tick from the start and one from the first step; the second step added none to any of
    // the three.
    EXPECT_EQ(ticks[0], 2);
    EXPECT_EQ(ticks[1], 2) << "owner deactivated";
    EXPECT_EQ(ticks[2], 2) << "an ancestor deactivated stops the child's routines too";
    b->SetActive(true);
    m.Step();
    EXPECT_EQ(ticks[1], 2) << "reactivating does not resume stopped routines";

    engine::LogCapture log;
    b->SetActive(false);
    // `c` itself was never switched off; its inactive parent is enough to refuse the start, and
    // the caller gets back a handle that isn't running.
    EXPECT_FALSE(c->StartRoutine(ticker(ticks[2])).IsRunning());
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "[Routine] Couldn't start a routine on 'c': the node is inactive"));

    Node* d = m.Root()->AddChild("d");
    int dTicks = 0;
    engine::RoutineHandle hd = d->StartRoutine(ticker(dTicks));
    // The routine stops right here, before the step that follows, so its counter stays at the
    // single tick from the start.
    d->Destroy();
    EXPECT_FALSE(hd.IsRunning()) << "destroying the owner stops its routines";
    m.Step();
    EXPECT_EQ(dTicks, 1);
    EXPECT_EQ(m.loop.Routines().Count(), 0u);
}

TEST(Routine, NestedRoutinesRunInsideTheCallerAndStopWithIt) {
    // Declared before the loop so that it outlives it. The first `outer` routine is still
    // suspended when the test ends, and its guard writes to this list when the loop is torn down.
    std::vector<std::string> log;
    ManualLoop m;
    // Its destructor leaves a mark, which shows when a coroutine frame is really destroyed and in
    // which order.
    struct Guard {
        std::vector<std::string>* log;
        const char* name;
        ~Guard() { log->push_back(std::string("~") + name); }
    };
    auto inner = [](std::vector<std::string>& l) -> Routine {
        Guard g{&l, "inner"};
        l.push_back("inner start");
        co_await engine::NextFrame();
        l.push_back("inner end");
    };
    // This lambda does have a capture, which the coroutine reads through the lambda object. It
    // must therefore be a named variable that stays alive while the routine is being resumed.
    auto outer = [inner](std::vector<std::string>& l, int loops) -> Routine {
        Guard g{&l, "outer"};
        for (int i = 0; i < loops; ++i) co_await inner(l);
        l.push_back("outer end");
        co_await engine::NextFrame();
    };
    Node* n = m.Root()->AddChild("n");
    n->StartRoutine(outer(log, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"inner start"})) << "runs at once up to the first wait";
    m.Step();
    // The caller goes on in the same frame in which the inner routine ends, after the inner locals
    // have been destroyed.
    EXPECT_EQ(log, (std::vector<std::string>{"inner start", "inner end", "~inner", "outer end"}));
    log.clear();
    engine::RoutineHandle h = n->StartRoutine(outer(log, 2));
    // Stopped inside the first of two inner calls: the innermost frame goes first, then its
    // caller, and neither reaches its "end" line.
    h.Stop();
    EXPECT_EQ(log, (std::vector<std::string>{"inner start", "~inner", "~outer"}))
        << "stopping destroys the whole chain with its locals";
}

TEST(Routine, SelfStopAndFailuresEndOnlyThatRoutine) {
    ManualLoop m;
    Node* n = m.Root()->AddChild("n");
    int after = 0;
    engine::RoutineHandle self;
    // The handle is passed by reference because it is assigned only after the start call returns.
    // The first wait makes sure that has happened before the routine uses it.
    self = n->StartRoutine([](engine::RoutineHandle& me, int& a) -> Routine {
        co_await engine::NextFrame();
        // A routine can't be destroyed while its own code is running, so the stop takes effect at
        // the next wait and the second increment is never reached.
        me.Stop();
        ++a;  // runs on until the next wait
        co_await engine::NextFrame();
        ++a;
    }(self, after));
    engine::LogCapture log;
    int survivor = 0;
    n->StartRoutine([](int& s) -> Routine {
        co_await engine::NextFrame();
        ++s;
        co_await engine::NextFrame();
        ++s;
    }(survivor));
    auto failing = []() -> Routine {
        co_await engine::NextFrame();
        throw std::runtime_error("broken step");
    };
    // The callee is taken by value, so the copy lives in this coroutine's frame for as long as it
    // is needed.
    n->StartRoutine([](auto f, int& s) -> Routine {
        co_await f();
        ++s;  // never: the failure ends the caller too
    }(failing, survivor));
    m.Steps(3);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(self.IsRunning());
    // Both increments come from the healthy routine, on frames 1 and 2. A third would mean the
    // caller had carried on past the failure.
    EXPECT_EQ(survivor, 2) << "other routines unaffected";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[Routine] A routine failed: broken step"));
    EXPECT_EQ(m.loop.Routines().Count(), 0u);
}

TEST(Routine, AComponentsRoutinesStopWhenItIsDestroyedButNotWhenDisabled) {
    ManualLoop m;
    struct Blinker : engine::Behaviour {
        int ticks = 0;
        engine::RoutineHandle Run() {
            // Started through the component rather than the node, which ties the routine to the
            // component's lifetime and makes the raw `self` pointer usable.
            return StartRoutine([](Blinker* self) -> Routine {
                for (;;) {
                    ++self->ticks;  // would touch a deleted component if not stopped
                    co_await engine::NextFrame();
                }
            }(this));
        }
    };
    Node* n = m.Root()->AddChild("n");
    auto* b = n->AddComponent<Blinker>();
    engine::RoutineHandle h = b->Run();
    b->SetEnabled(false);
    m.Step();
    // One tick at the start and one on the frame after the component was disabled.
    EXPECT_EQ(b->ticks, 2) << "disabling a component leaves its routines running";
    b->Destroy();
    EXPECT_FALSE(h.IsRunning()) << "destroying it stops them";
    m.Steps(2);
    // The node is still active, so it was the component's destruction that stopped the routine,
    // not a change to its node.
    EXPECT_TRUE(n->ActiveInHierarchy());
    EXPECT_EQ(m.loop.Routines().Count(), 0u);
}
