// Tweens and sequences: timeline placement, callback order, direction changes, loops, kill /
// complete / rewind, easing, punch and jump, real time, and destroyed targets.
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/TweenManager.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using engine::Ease;
using engine::LoopType;
using engine::ManualLoop;
using engine::Sequence;
using engine::Tween;
using engine::Vec2;

namespace {

using Lines = std::vector<std::string>;

// Runs tweens and sequences in fixed frames, mostly of 0.1 s, and checks both the animated values
// and the order of callbacks. FloatTo builds linear tweens on local floats so that expected values
// are simple proportions of time. Trace makes a tween or sequence write its callbacks to `events`,
// and Take() drains them, so an expectation sees only what is new since the last drain. Frame
// counts written as 1 + n allow for the start-up frame, which starts a new tween without moving
// it.
class TweenTest : public ::testing::Test {
protected:
    // A linear float tween of `value` from its current value to `end`.
    Tween FloatTo(float& value, float end, float duration) {
        // Both lambdas hold a reference to the caller's float, so that float must stay alive as
        // long as frames drive the tween.
        return Tween::To([&value] { return value; }, [&value](float v) { value = v; }, end, duration)
            .SetEase(Ease::Linear);
    }
    // Every callback of `t` writes "<name>:<callback>" to events.
    template <class T>
    T& Trace(T& t, const std::string& name) {
        // The name is captured by value because the callbacks run long after Trace has returned. A
        // later OnUpdate can still be added, since that callback is not used here.
        t.OnPlay([this, name] { events.push_back(name + ":play"); })
            .OnStart([this, name] { events.push_back(name + ":start"); })
            .OnStepComplete([this, name] { events.push_back(name + ":step"); })
            .OnComplete([this, name] { events.push_back(name + ":complete"); })
            .OnRewind([this, name] { events.push_back(name + ":rewind"); })
            .OnPause([this, name] { events.push_back(name + ":pause"); })
            .OnKill([this, name] { events.push_back(name + ":kill"); });
        return t;
    }
    Lines Take() { return std::exchange(events, {}); }
    // Step 0.1 s frames; the first Step after creating a tween is its start-up frame.
    void Frames(int n) { loop.Steps(n, 0.1); }

    ManualLoop loop;
    Lines events;
};

}  // namespace

TEST_F(TweenTest, ValueTweenStartsFromWhereItStandsAndCompletesOnTime) {
    float v = 2.0f;
    Tween t = FloatTo(v, 12.0f, 1.0f);
    Trace(t, "t");
    v = 0.0f;  // the start value is read when the tween starts, not when it is made
    Frames(1);
    EXPECT_FLOAT_EQ(v, 0.0f) << "start-up frame: no movement yet";
    Frames(5);
    EXPECT_NEAR(v, 6.0f, 1e-4) << "halfway, linear";
    Frames(5);
    EXPECT_FLOAT_EQ(v, 12.0f) << "ten frames of 0.1 s reach the end exactly";
    EXPECT_EQ(Take(), (Lines{"t:play", "t:start", "t:step", "t:complete", "t:kill"}));
    EXPECT_FALSE(t.IsActive()) << "auto-killed on completion";
    // Neither call may revive the tween or log anything; the handle outlives the tween it names.
    t.Restart();
    t.PlayBackwards();
    Frames(2);
    EXPECT_TRUE(Take().empty()) << "a killed tween's handle does nothing";
}

TEST_F(TweenTest, CallbacksFireOnceAndInOrderInBothDirections) {
    float v = 0.0f;
    // The delay takes two frames of its own before the five frames of movement. Without auto-kill
    // the tween stays usable after its end.
    Tween t = FloatTo(v, 10.0f, 0.5f).SetAutoKill(false).SetDelay(0.2f);
    Trace(t, "t");
    Frames(1 + 2 + 5);  // start-up, delay, run
    EXPECT_FLOAT_EQ(v, 10.0f);
    EXPECT_EQ(Take(), (Lines{"t:play", "t:start", "t:step", "t:complete"}));
    EXPECT_TRUE(t.IsActive() && t.IsComplete()) << "kept after completion";
    t.PlayForward();
    Frames(2);
    EXPECT_TRUE(Take().empty()) << "playing forwards at the end does nothing";
    t.PlayBackwards();
    // Five frames cover just the 0.5 s of movement; if the 0.2 s delay were played backwards too,
    // the rewind would not show yet.
    Frames(5);
    EXPECT_FLOAT_EQ(v, 0.0f);
    EXPECT_EQ(Take(), (Lines{"t:play", "t:step", "t:rewind"})) << "no delay and no second start backwards";
    t.Restart();
    // Only 0.1 s of the 0.2 s delay has passed, so the pause comes before the start callback.
    Frames(1);
    t.Pause();
    t.Pause();
    EXPECT_EQ(Take(), (Lines{"t:play", "t:pause"})) << "restart waits for its delay again; pause fires once";
    // Skips the rest of the delay, which is why the start callback fires now, ahead of step and
    // complete.
    t.Complete();
    t.Complete();
    EXPECT_EQ(Take(), (Lines{"t:start", "t:step", "t:complete"})) << "complete jumps to the end once";
    EXPECT_FLOAT_EQ(v, 10.0f);
    t.Rewind();
    t.Rewind();
    EXPECT_FLOAT_EQ(v, 0.0f) << "rewind goes back to the start";
    EXPECT_EQ(Take(), (Lines{"t:rewind"})) << "and fires once";
    t.Kill();
    t.Kill();
    EXPECT_EQ(Take(), (Lines{"t:kill"}));
}

TEST_F(TweenTest, PlayingBackwardsFromTheMiddleReversesFromWhereItStands) {
    float v = 0.0f;
    Tween t = FloatTo(v, 100.0f, 1.0f).SetAutoKill(false);
    Frames(1 + 6);
    EXPECT_NEAR(v, 60.0f, 1e-3);
    // The tween moves 10 units a frame: 60 goes back to 50, then two frames forwards give 70.
    t.PlayBackwards();
    Frames(1);
    EXPECT_NEAR(v, 50.0f, 1e-3) << "one frame back, no jump";
    t.PlayForward();
    Frames(2);
    EXPECT_NEAR(v, 70.0f, 1e-3) << "and forwards again";
    t.PlayBackwards();
    // Seven frames would be enough to get from 70 to 0; the other three show that the tween stays
    // at its start.
    Frames(10);
    EXPECT_FLOAT_EQ(v, 0.0f);
    EXPECT_FALSE(t.IsPlaying()) << "stops at the start";
}

TEST_F(TweenTest, SequenceTimelinePlacesAppendJoinInsertIntervalsAndCallbacks) {
    float a = 0, b = 0, c = 0, d = 0;
    Sequence s = Sequence::Create();
    // All four are made up front, untouched by any frame, because a sequence accepts only tweens
    // that have not started.
    Tween ta = FloatTo(a, 10, 1.0f), tb = FloatTo(b, 10, 0.5f), tc = FloatTo(c, 10, 0.5f), td = FloatTo(d, 10, 0.5f);
    Trace(ta, "a");
    Trace(tb, "b");
    Trace(tc, "c");
    Trace(td, "d");
    // Append places an item at the current end, Join at the start of the item appended last, and
    // Insert at a given time. The final Insert therefore does not lengthen the timeline: 1.0 + 0.5
    // + 0.5 = 2.0 s.
    s.AppendCallback([this] { events.push_back("cb@0"); })
        .Append(ta)            // 0.0 - 1.0
        .Join(tb)              // 0.0 - 0.5
        .AppendInterval(0.5f)  // 1.0 - 1.5
        .AppendCallback([this] { events.push_back("cb@1.5"); })
        .Append(tc)                        // 1.5 - 2.0
        .Insert(0.3f, td.SetDelay(0.2f));  // 0.5 - 1.0: a nested delay moves it on the timeline
    Trace(s, "s");
    EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"s:play"})) << "start-up frame";
    Frames(5);  // t = 0.5
    EXPECT_NEAR(a, 5, 1e-3);
    EXPECT_FLOAT_EQ(b, 10);
    EXPECT_FLOAT_EQ(d, 0) << "d has not begun";
    // The callback at 0 comes before the tweens that start at the same time. d begins exactly at
    // 0.5 s but is first reported in the next batch. Nested tweens log no play or kill of their
    // own.
    EXPECT_EQ(Take(), (Lines{"s:start", "cb@0", "a:start", "b:start", "b:step", "b:complete"}));
    Frames(5);  // t = 1.0
    EXPECT_FLOAT_EQ(a, 10);
    EXPECT_FLOAT_EQ(d, 10);
    // a and d both end at 1.0 s, and a, which was added first, reports first.
    EXPECT_EQ(Take(), (Lines{"d:start", "a:step", "a:complete", "d:step", "d:complete"}));
    Frames(3);  // t = 1.3: inside the interval
    EXPECT_TRUE(Take().empty());
    // Seven frames lead from 1.3 s to the end at 2.0 s, through the callback at 1.5 s and the
    // whole of c.
    Frames(7);
    EXPECT_FLOAT_EQ(c, 10);
    EXPECT_EQ(Take(), (Lines{"cb@1.5", "c:start", "c:step", "c:complete", "s:step", "s:complete", "s:kill"}));
}

TEST_F(TweenTest, PrependShiftsTheTimeline) {
    float a = 0, b = 0;
    Sequence s = Sequence::Create();
    // Each prepend pushes back what is already there: a goes from 0.0 to 0.5 and then to 1.0, and
    // b goes from 0.0 to 0.5.
    s.Append(FloatTo(a, 10, 0.5f)).Prepend(FloatTo(b, 10, 0.5f)).PrependInterval(0.5f);
    EXPECT_FLOAT_EQ(s.Duration(), 1.5f);
    // 0.75 s is 0.25 s into b, half of its 0.5 s, while a has not begun.
    s.Goto(0.75f);
    EXPECT_NEAR(b, 5, 1e-3) << "b now runs 0.5 - 1.0";
    EXPECT_FLOAT_EQ(a, 0) << "a moved to 1.0 - 1.5";
}

TEST_F(TweenTest, KeptSequencePlaysBackwardsFromTheMiddleAndReplays) {
    // A show/hide panel: one kept sequence played forwards to show and backwards to hide.
    engine::Node* panel = loop.Root()->AddChild("panel");
    // The start scale is set before the sequence starts, as the tween runs from whatever it finds
    // there.
    panel->Rect().scale = {0, 0};
    float alpha = 0;
    Sequence s = Sequence::Create();
    // Scale takes 1 s and alpha 0.5 s, so alpha moves twice as fast: at 0.4 s they stand at 0.4
    // and 0.8.
    s.Append(Tween::Scale(panel, 1.0f, 1.0f).SetEase(Ease::Linear)).Join(FloatTo(alpha, 1.0f, 0.5f));
    // Paused before any frame has run, so the sequence waits for PlayForward and its start-up
    // frame is still to come.
    s.SetAutoKill(false).Pause();
    Trace(s, "s");
    Frames(3);
    EXPECT_FLOAT_EQ(panel->Rect().scale.x, 0) << "paused sequences do not start";
    s.PlayForward();
    Frames(1 + 4);  // start-up, then 0.4 s
    EXPECT_NEAR(panel->Rect().scale.x, 0.4f, 1e-4);
    EXPECT_NEAR(alpha, 0.8f, 1e-4);
    s.PlayBackwards();  // hide halfway through showing
    Frames(2);
    EXPECT_NEAR(panel->Rect().scale.x, 0.2f, 1e-4) << "reverses smoothly";
    EXPECT_NEAR(alpha, 0.4f, 1e-4);
    // Two frames finish the remaining 0.2 s; the third finds the sequence already standing at its
    // start.
    Frames(3);
    EXPECT_FLOAT_EQ(panel->Rect().scale.x, 0);
    EXPECT_FLOAT_EQ(alpha, 0);
    EXPECT_EQ(Take(), (Lines{"s:play", "s:start", "s:play", "s:step", "s:rewind"}))
        << "one play per direction; arriving back at the start ends the step and rewinds";
    for (int round = 0; round < 2; ++round) {
        s.PlayForward();
        // Ten frames cover the second of animation and one is spare; a replay needs no more than
        // that.
        Frames(11);
        EXPECT_FLOAT_EQ(panel->Rect().scale.x, 1) << "replay " << round;
        // No start appears in a replay: playing forwards from the rewound start differs here from
        // Restart with a delay, which does fire it again.
        EXPECT_EQ(Take(), (Lines{"s:play", "s:step", "s:complete"})) << "replay " << round;
        s.PlayBackwards();
        Frames(11);
        EXPECT_FLOAT_EQ(panel->Rect().scale.x, 0) << "replay " << round;
        EXPECT_EQ(Take(), (Lines{"s:play", "s:step", "s:rewind"})) << "replay " << round;
    }
    EXPECT_TRUE(s.IsActive());
}

TEST_F(TweenTest, LoopTypes) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        std::vector<float> values;  // after each 0.25 s over 2 s, a 0.5 s linear tween 0 -> 4
        int steps;
        bool complete;
    };
    // A wrap at 0.5 s shows 0 for Restart, but the last loop has nothing to wrap into and stays at
    // 4. Yoyo turns back from 4 to 0. Incremental adds 4 with each loop, ending at 12.
    const Case cases[] = {
        {"restart x3", 3, LoopType::Restart, {2, 0, 2, 0, 2, 4, 4, 4}, 3, true},
        {"yoyo x2", 2, LoopType::Yoyo, {2, 4, 2, 0, 0, 0, 0, 0}, 2, true},
        {"incremental x3", 3, LoopType::Incremental, {2, 4, 6, 8, 10, 12, 12, 12}, 3, true},
        {"yoyo forever", -1, LoopType::Yoyo, {2, 4, 2, 0, 2, 4, 2, 0}, 4, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own loop, so the endless tween of one case cannot run on in another.
        ManualLoop m;
        float v = 0;
        int steps = 0;
        Tween t = Tween::To([&] { return v; }, [&](float x) { v = x; }, 4.0f, 0.5f)
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnStepComplete([&] { ++steps; });
        // This start-up frame is not recorded; the eight recorded ones cover the 2 s of the table.
        m.Step(0.25);
        std::vector<float> seen;
        for (int i = 0; i < 8; ++i) {
            m.Step(0.25);
            seen.push_back(v);
        }
        // Restart loops show the start value right after a wrap; the frame ends exactly on it.
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], c.values[i], 1e-4) << c.name << " at " << i;
        // The endless case makes 2.0 / 0.5 = 4 loops in the time watched, and the finite ones stop
        // at their loop count.
        EXPECT_EQ(steps, c.steps) << c.name;
        EXPECT_EQ(t.IsActive(), !c.complete) << c.name << ": finite loops end and auto-kill";
    }
}

TEST_F(TweenTest, ForeverLoopingSequenceRestartsEachCycleFromItsStart) {
    // Three dots popping in 0.2 s apart, the cycle starting again from all dots at 0.
    float dots[3] = {0, 0, 0};
    Sequence s = Sequence::Create();
    // The dots run at 0.0 - 0.2, 0.2 - 0.4 and 0.4 - 0.6 s.
    for (int i = 0; i < 3; ++i) s.Insert(0.2f * i, FloatTo(dots[i], 1.0f, 0.2f));
    s.AppendInterval(0.0f).SetLoops(-1);
    // Passing false asks for the length of one cycle. Without it the loops count as well, as the
    // nested sequence test shows with 3.0 s for two loops of 1.5 s.
    EXPECT_FLOAT_EQ(s.Duration(false), 0.6f);
    Frames(1 + 5);  // 0.5 s
    EXPECT_FLOAT_EQ(dots[0], 1);
    EXPECT_FLOAT_EQ(dots[1], 1);
    EXPECT_NEAR(dots[2], 0.5f, 1e-4);
    // 0.7 s is 0.1 s past the wrap at 0.6 s, halfway through the first dot, so the other two must
    // be back at 0.
    Frames(2);  // 0.7 s: 0.1 into the second cycle
    EXPECT_NEAR(dots[0], 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(dots[1], 0) << "rewound at the wrap";
    EXPECT_FLOAT_EQ(dots[2], 0) << "rewound at the wrap";
    s.Rewind();
    EXPECT_FLOAT_EQ(dots[0], 0);
    s.Restart();
    Frames(3);
    EXPECT_NEAR(dots[0], 1.0f, 1e-4) << "restarted at once: no start-up frame after the first";
}

TEST_F(TweenTest, KillByHandleTargetAndIdStopsWhereItStands) {
    engine::Node* a = loop.Root()->AddChild("a");
    engine::Node* b = loop.Root()->AddChild("b");
    Tween ta = Tween::MoveX(a, 100, 1.0f).SetEase(Ease::Linear);
    Tween tb = Tween::MoveX(b, 100, 1.0f).SetEase(Ease::Linear);
    float v = 0, w = 0;
    Tween tid1 = FloatTo(v, 10, 1.0f).SetId("movingGKTween");
    // Both tweens share one id although they drive different floats, so a single KillId has to
    // find them both.
    Tween tid2 = FloatTo(w, 10, 1.0f).SetId("movingGKTween");
    Tween other = FloatTo(w, 10, 1.0f).SetId("other");
    Trace(ta, "a");
    Trace(tid1, "id1");
    Frames(1 + 3);
    Take();
    EXPECT_TRUE(Tween::IsTweening(a));
    EXPECT_EQ(Tween::KillTarget(a), 1);
    EXPECT_EQ(Tween::KillId("movingGKTween"), 2);
    // KillId reported two tweens, but only the first of them is traced, so one line for the id is
    // right.
    EXPECT_EQ(Take(), (Lines{"a:kill", "id1:kill"})) << "killed without completing";
    EXPECT_FALSE(Tween::IsTweening(a));
    const float stoodAt = a->Rect().anchoredPosition.x;
    EXPECT_NEAR(stoodAt, 30, 1e-3);
    Frames(3);
    EXPECT_FLOAT_EQ(a->Rect().anchoredPosition.x, stoodAt) << "stays where it stood";
    EXPECT_TRUE(tb.IsPlaying() && other.IsPlaying()) << "other targets and ids untouched";
    // The true argument finishes the tween before killing it: b is at about 60 after six frames
    // and is put at 100.
    EXPECT_EQ(Tween::KillTarget(b, true), 1);
    EXPECT_FLOAT_EQ(b->Rect().anchoredPosition.x, 100) << "kill with completion jumps to the end";
    other.Kill();
    // By now all five tweens were killed, and they leave the manager without another frame being
    // stepped.
    EXPECT_EQ(loop.loop.Tweens().Count(), 0u);
}

TEST_F(TweenTest, EasingByNameAndByCurve) {
    struct Case {
        const char* name;
        float at25, at50;
    };
    // The values follow from the formulas: InQuad at 0.25 is 0.25 * 0.25 = 0.0625, and OutQuad is
    // 1 - 0.75 * 0.75 = 0.4375. OutBack exceeds 1 on purpose, as it overshoots before settling.
    const Case cases[] = {
        {"Linear", 0.25f, 0.5f},       {"InQuad", 0.0625f, 0.25f},   {"OutQuad", 0.4375f, 0.75f},
        {"OutBack", 0.8174f, 1.0877f}, {"InOutSine", 0.1464f, 0.5f},
    };
    for (const Case& c : cases) {
        auto e = engine::EaseFromName(c.name);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(engine::EaseName(*e), c.name);
        EXPECT_NEAR(engine::Evaluate(*e, 0.25f), c.at25, 1e-3) << c.name;
        EXPECT_NEAR(engine::Evaluate(*e, 0.5f), c.at50, 1e-3) << c.name;
        EXPECT_FLOAT_EQ(engine::Evaluate(*e, 1.0f), 1.0f) << c.name << " ends at 1";
    }
    // Counts through the enum by number, so it relies on InOutBounce being the last value and on
    // there being no gaps; an ease added behind it would not be covered.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        auto e = static_cast<Ease>(i);
        EXPECT_EQ(engine::EaseFromName(engine::EaseName(e)), e) << "every ease has a name";
        // Looks just before the end, since a formula that is off there would show as a jump in the
        // last frame even if the value at 1 is exact.
        EXPECT_NEAR(engine::Evaluate(e, 0.999999f), 1.0f, 2e-3) << engine::EaseName(e) << " is continuous at 1";
    }

    float v = 0;
    engine::LogCapture log;
    // The unknown name logs a warning and the tween stays usable, which the curve set next relies
    // on.
    Tween t = FloatTo(v, 1, 1.0f).SetEase("NoSuchEase");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[Tween] Unknown ease \"NoSuchEase\""));
    t.SetEase(engine::EaseCurve({{0, 0}, {0.5f, 1.2f}, {1, 1}}));
    // Half of the 1 s duration lands on the middle key, whose value 1.2 lies above the end value
    // and so could not come from a linear ease.
    Frames(1 + 5);
    EXPECT_NEAR(v, 1.2f, 1e-4) << "the curve passes through its keys";
    Frames(5);
    EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST_F(TweenTest, PunchAndJumpEndWhereTheyShould) {
    engine::Node* n = loop.Root()->AddChild("n");
    n->Rect().scale = {1, 1};
    n->Rect().anchoredPosition = {10, 20};
    float maxScale = 1, minScale = 1, peak = 20;
    // The returned handle is dropped; the tween keeps running without one. OnUpdate samples the
    // scale each frame because the swing leaves no trace in the final value.
    Tween::PunchScale(n, {0.2f, 0.2f}, 0.3f, 1, 1.0f).OnUpdate([&] {
        maxScale = std::max(maxScale, n->Rect().scale.x);
        minScale = std::min(minScale, n->Rect().scale.x);
    });
    // One start-up frame plus 11 * 0.03 = 0.33 s, a little more than the punch needs.
    loop.Steps(12, 0.03);
    EXPECT_FLOAT_EQ(n->Rect().scale.x, 1.0f) << "punch ends where it began";
    EXPECT_GT(maxScale, 1.1f) << "it swung out";
    EXPECT_LT(minScale, 0.99f) << "and back past the start (elasticity 1)";

    Tween::Jump(n, {110, 20}, 150, 1, 0.6f).SetEase(Ease::Linear).OnUpdate([&] {
        peak = std::max(peak, n->Rect().anchoredPosition.y);
    });
    // Twenty frames make exactly 0.6 s, and the tenth falls on the middle of the hop, where y
    // should be near 20 + 150 = 170.
    loop.Steps(1 + 20, 0.03);
    EXPECT_EQ(n->Rect().anchoredPosition, (Vec2{110, 20})) << "jump lands exactly on its end";
    EXPECT_NEAR(peak, 170, 1.0) << "one hop of height 150";
}

TEST_F(TweenTest, RealTimeTweensAndDelayedCallsIgnoreTheTimeScale) {
    float scaled = 0, real = 0;
    int calls = 0, realCalls = 0;
    FloatTo(scaled, 1, 1.0f);
    FloatTo(real, 1, 1.0f).SetRealTime();
    Tween timer = Tween::DelayedCall(0.5f, [&] { ++calls; });
    Tween::DelayedCall(
        0.5f, [&] { ++realCalls; }, true);
    // Set before the first frame, so the scaled tween and the timer never get any time, while the
    // real-time pair runs normally.
    engine::Time::SetTimeScale(0.0f);
    Frames(1 + 10);
    EXPECT_FLOAT_EQ(scaled, 0) << "scaled time stands still";
    EXPECT_FLOAT_EQ(real, 1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(realCalls, 1) << "a real-time delayed call fires once";
    // Killed while time stands still. The scale is then restored so that the following second
    // would fire the 0.5 s timer if it were still alive.
    timer.Kill();
    engine::Time::SetTimeScale(1.0f);
    Frames(10);
    EXPECT_EQ(calls, 0) << "a killed timer never fires";
}

TEST_F(TweenTest, FromRelativeAndSpeedBased) {
    float v = 5;
    // From swaps the ends: the tween runs from the given 1 to the 5 it finds, and takes the start
    // value already in the start-up frame.
    FloatTo(v, 1, 1.0f).From();
    Frames(1);
    EXPECT_FLOAT_EQ(v, 1) << "from: jumps to the given value";
    Frames(10);
    EXPECT_FLOAT_EQ(v, 5) << "and returns to where it was";
    // The end is counted from the value at the start: 5 + 3 = 8.
    FloatTo(v, 3, 1.0f).SetRelative();
    Frames(11);
    EXPECT_FLOAT_EQ(v, 8) << "relative end";
    engine::Node* n = loop.Root()->AddChild("spinner");
    // With SetSpeedBased the 90 is a speed and not a duration, so one loop of 180 degrees takes 2
    // s. After 3 s the first loop has reached -180 and half of the second adds -90.
    Tween spin = Tween::Rotate(n, -180, 90).SetSpeedBased().SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
    Frames(1 + 30);
    EXPECT_NEAR(n->Rect().rotation, -270, 1e-2) << "90 degrees per second, loops continuing from the last end";
    spin.Kill();
}

TEST_F(TweenTest, DestroyedTargetsAreDroppedSafely) {
    engine::Node* a = loop.Root()->AddChild("a");
    engine::Node* b = loop.Root()->AddChild("b");
    int completes = 0;
    Tween::Move(a, {100, 0}, 1.0f).OnComplete([&] { ++completes; });
    Sequence s = Sequence::Create();
    // One member of the sequence loses its target and the other does not, so the sequence has to
    // skip the first and still finish the second and itself.
    s.Append(Tween::MoveX(a, 50, 0.5f)).Join(Tween::MoveX(b, 50, 0.5f).SetEase(Ease::Linear)).OnComplete([&] {
        ++completes;
    });
    Frames(1 + 2);
    a->Destroy();
    // Together 0.7 s have run, enough for the 0.5 s sequence but not for the 1 s Move. The final
    // count of 0, not the number of completions, therefore proves that the Move was dropped.
    Frames(5);
    EXPECT_EQ(completes, 1) << "only the sequence completes";
    EXPECT_FLOAT_EQ(b->Rect().anchoredPosition.x, 50) << "the rest of the sequence still plays";
    EXPECT_EQ(loop.loop.Tweens().Count(), 0u) << "the orphaned tween was dropped";
}

TEST_F(TweenTest, SequencesRefuseLateOrSharedTweens) {
    float v = 0;
    Tween running = FloatTo(v, 1, 1.0f);
    // This frame starts `running`, which makes it too late to nest; `fresh` is made afterwards and
    // has not started.
    Frames(1);
    Sequence s = Sequence::Create();
    Sequence other = Sequence::Create();
    Tween fresh = FloatTo(v, 1, 1.0f);
    engine::LogCapture log;
    // Two warnings come from different reasons: here `running` has already started, and below
    // `fresh` already belongs to `s`.
    s.Append(running).Append(fresh);
    other.Append(fresh);
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f) << "only the fresh tween went in";
    EXPECT_FLOAT_EQ(other.Duration(), 0.0f);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "[Tween] Only a fresh tween can be added to a sequence"), 2);
    // The handle of a nested tween has no power to kill it; the sequence that owns its timing
    // stays in charge.
    fresh.Kill();
    EXPECT_TRUE(fresh.IsActive()) << "a nested tween is driven by its sequence";
    // Starts `s`, after which its timeline is closed and the interval below is refused with a
    // warning.
    Frames(1);
    s.AppendInterval(1.0f);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[Tween] A sequence can only be built before it starts"));
}

TEST_F(TweenTest, NestedSequencesAndYoyoSequencesFollowTheTimeline) {
    float a = 0, b = 0;
    Sequence inner = Sequence::Create();
    inner.Append(FloatTo(a, 10, 0.5f)).AppendCallback([this] { events.push_back("inner end"); });
    Sequence outer = Sequence::Create();
    // One pass is the interval at 0.0 - 0.5, `inner` at 0.5 - 1.0 and b at 1.0 - 1.5 s; two passes
    // make 3.0 s.
    outer.AppendInterval(0.5f).Append(inner).Append(FloatTo(b, 10, 0.5f)).SetLoops(2, LoopType::Yoyo);
    EXPECT_FLOAT_EQ(outer.Duration(), 3.0f);
    Frames(1 + 8);  // 0.8 s
    EXPECT_NEAR(a, 6, 1e-3);
    Frames(7);  // 1.5 s: the end of the first loop
    EXPECT_FLOAT_EQ(a, 10);
    EXPECT_FLOAT_EQ(b, 10);
    // On the way back the content time is 3.0 - 1.8 = 1.2 s, which is 0.2 s into b, so b stands at
    // 4.
    Frames(3);  // 1.8 s: yoyo plays the timeline backwards
    EXPECT_NEAR(b, 4, 1e-3);
    Frames(5);  // 2.3 s: 0.7 s into the content, 0.2 s into the inner sequence
    EXPECT_NEAR(a, 4, 1e-3);
    // Reaches 3.0 s, the start of the timeline, where the second loop ends and auto-kill removes
    // the whole sequence.
    Frames(7);
    EXPECT_FLOAT_EQ(a, 0);
    EXPECT_EQ(Take(), (Lines{"inner end"})) << "fires on arrival at its time; leaving it backwards does not";
    EXPECT_FALSE(outer.IsActive());
}

TEST_F(TweenTest, CallbacksMayKillOrCreateTweensWhileTweensUpdate) {
    float v = 0, w = 0;
    Tween later;
    Tween self = FloatTo(v, 10, 1.0f);
    self.OnUpdate([&] {
        // The third moving frame brings v to 3. The callback then ends its own tween and creates a
        // new one while the manager is still going through its tweens.
        if (v >= 3) {
            self.Kill();
            later = FloatTo(w, 5, 0.2f);
        }
    });
    Sequence s = Sequence::Create();
    // The callback sits at time 0, so the sequence dies before the tween behind it can pull w
    // towards 100.
    s.AppendCallback([&] { s.Kill(); }).Append(FloatTo(w, 100, 1.0f));
    Frames(1 + 3);
    EXPECT_NEAR(v, 3, 1e-3);
    // One start-up frame and two moving frames complete the 0.2 s tween that was made inside the
    // callback.
    Frames(3);
    EXPECT_NEAR(v, 3, 1e-3) << "killed from its own callback";
    EXPECT_FALSE(s.IsActive()) << "a sequence killed by its own callback";
    EXPECT_FLOAT_EQ(w, 5) << "a tween made in a callback runs";
    EXPECT_EQ(loop.loop.Tweens().Count(), 0u);
}

TEST_F(TweenTest, GotoPlacesThePlayheadSilently) {
    float v = 0;
    int completes = 0;
    Sequence s = Sequence::Create();
    // The callback belongs to the nested tween, so this also shows that Goto keeps the contents of
    // a sequence silent and not just the sequence.
    s.Append(FloatTo(v, 10, 1.0f).OnComplete([&] { ++completes; })).SetAutoKill(false).Pause();
    s.Goto(0.25f);
    EXPECT_NEAR(v, 2.5f, 1e-4);
    s.Goto(1.0f);
    EXPECT_FLOAT_EQ(v, 10);
    EXPECT_EQ(completes, 0) << "no callbacks";
    EXPECT_FALSE(s.IsPlaying());
    // The true argument continues playing from the new place: 0.5 s plus two frames gives 0.7 s,
    // with no start-up frame in between.
    s.Goto(0.5f, true);
    Frames(2);
    EXPECT_NEAR(v, 7.0f, 1e-4) << "and play from there";
}

TEST_F(TweenTest, RandomControlSequencesKeepValuesInRangeAndNeverCrash) {
    // Linear tweens between 0 and 10 can never leave [0, 10], whatever is done to them.
    std::mt19937 rng(1234);
    // Nodes are kept as handles because some are destroyed along the way, and a handle turns null
    // where a pointer would dangle.
    std::vector<engine::Handle<engine::Node>> nodes;
    std::vector<Tween> handles;
    std::vector<Sequence> seqs;
    for (int i = 0; i < 6; ++i) {
        engine::Node* n = loop.Root()->AddChild("n" + std::to_string(i));
        nodes.push_back(n);
        Sequence s = Sequence::Create();
        // x runs at 0.0 - 0.3 s and y at 0.1 - 0.9 s, there and back. The index varies the rest:
        // nodes 0 and 3 loop forever, odd ones use Yoyo and even ones are auto-killed, so later
        // calls also hit handles of tweens that are gone.
        s.Append(Tween::MoveX(n, 10, 0.3f).SetEase(Ease::Linear))
            .Insert(0.1f, Tween::MoveY(n, 10, 0.4f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo))
            .AppendCallback([] {})
            .SetLoops(i % 3 == 0 ? -1 : 2, i % 2 ? LoopType::Yoyo : LoopType::Restart)
            .SetAutoKill(i % 2 == 0);
        seqs.push_back(s);
        // Uses the rotation, which the sequence leaves alone, so the two never write the same
        // value.
        handles.push_back(Tween::Rotate(n, 10, 0.5f).SetEase(Ease::Linear).SetAutoKill(false));
    }
    for (int step = 0; step < 3000; ++step) {
        size_t k = rng() % seqs.size();
        Sequence& s = seqs[k];
        Tween& t = handles[k];
        // Of the twelve outcomes only 11 reaches the default and steps a frame, so several control
        // calls usually pile up between two frames.
        switch (rng() % 12) {
            case 0:
                s.PlayForward();
                break;
            case 1:
                s.PlayBackwards();
                break;
            case 2:
                s.Pause();
                break;
            case 3:
                s.Rewind();
                break;
            case 4:
                s.Restart();
                break;
            case 5:
                s.Complete();
                break;
            case 6:
                s.Goto(static_cast<float>(rng() % 100) / 100.0f);
                break;
            case 7:
                t.PlayBackwards();
                break;
            case 8:
                t.Restart();
                break;
            case 9:
                // Kept rare, as is the destroy below, so that most nodes stay animated for a good
                // part of the run. The node may already be gone, in which case Get() passes null.
                if (rng() % 20 == 0) Tween::KillTarget(nodes[k].Get());
                break;
            case 10:
                if (rng() % 50 == 0 && nodes[k]) nodes[k]->Destroy();
                break;
            default:
                // Frames last from 0 to 0.2 s, so frames without any time and ones that pass
                // several timeline borders both occur.
                loop.Step(static_cast<double>(rng() % 7) / 30.0);
                break;
        }
        for (const auto& h : nodes) {
            engine::Node* n = h.Get();
            // Leaves out deleted nodes as well as those marked as destroyed that wait for the end
            // of the frame.
            if (!n || n->IsDestroyed()) continue;
            const auto& r = n->Rect();
            // The small margin on both sides allows for float rounding only; a real overshoot is
            // far larger.
            ASSERT_TRUE(r.anchoredPosition.x >= -1e-4f && r.anchoredPosition.x <= 10.0001f) << "step " << step;
            ASSERT_TRUE(r.anchoredPosition.y >= -1e-4f && r.anchoredPosition.y <= 10.0001f) << "step " << step;
            ASSERT_TRUE(r.rotation >= -1e-4f && r.rotation <= 10.0001f) << "step " << step;
        }
    }
}
