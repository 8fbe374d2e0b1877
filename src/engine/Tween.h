// Tweens: values animated over time, sequences of them, and delayed calls.
//
//     using engine::Tween;
//     Tween::Move(node, {0, 200}, 0.5f).SetEase(engine::Ease::OutBack);      // anchored position
//     Tween::To([&] { return alpha; }, [&](float a) { alpha = a; }, 0.0f, 1.0f).SetTarget(image);
//     engine::Sequence seq = engine::Sequence::Create();
//     seq.Append(Tween::Scale(bubble, 1.0f, 0.5f))
//        .Join(Tween::Scale(portrait, 1.0f, 0.5f).SetEase("OutBack"))
//        .AppendInterval(0.2f)
//        .AppendCallback([] { ... })
//        .SetAutoKill(false);                      // kept: replay with Restart / PlayBackwards
//     Tween timer = Tween::DelayedCall(1.0f, [] { ... });   timer.Kill();
//     Tween::KillId("movingGKTween");   Tween::KillTarget(node);
//
// Timing. A tween plays as soon as it is created (pause it to hold it). It captures its start value
// in the tween phase of the frame it was created in and moves from the next frame on, by the
// frame's scaled delta (real delta with SetRealTime). A tween nested in a sequence captures its
// start value when the sequence's playhead first reaches it. Durations and delays are seconds
// (a float such as 0.2f counts as exactly 0.2). A delay runs once before the first play forwards
// (again after Restart); a nested tween's delay moves it later on the sequence's timeline.
//
// Callbacks (each fires once per event, in this order):
//   OnPlay          each time it starts playing, or reverses direction while playing
//   OnStart         the first time it moves forwards (after its delay; re-armed by Rewind/Restart)
//   OnUpdate        after every frame's step
//   OnStepComplete  each time one loop ends (either direction)
//   OnComplete      it reached its end playing forwards (or Complete() was called)
//   OnRewind        it reached its start playing backwards, or Rewind() moved it back
//   OnPause, OnKill
// A sequence's own callbacks (AppendCallback/InsertCallback) fire when its playhead arrives at
// their time in either direction (at time 0 also when a play from the start begins); nested
// tweens' OnStart/OnComplete/OnRewind/OnStepComplete fire as the playhead moves over them.
//
// Kill stops a tween where it stands without completing it (unless asked); a killed tween's handle
// does nothing. Completing a tween with auto-kill (the default) kills it; a kept tween
// (SetAutoKill(false)) stays and can be replayed. A tween whose target object was destroyed is
// dropped silently (no callback, no setter call); inside a sequence only that tween is skipped.
// Tweens nested in a sequence are driven by it: controlling them directly does nothing.
// Main thread only. Tweens run on the current FrameLoop's TweenManager.
#pragma once

#include "engine/Ease.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Object.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

enum class LoopType {
    Restart,     // each loop starts again from the start value
    Yoyo,        // every other loop plays backwards
    Incremental  // each loop continues from where the last ended (value tweens; sequences restart)
};

using TweenCallback = std::function<void()>;
class TweenManager;
class Tween;
class Sequence;

namespace detail {

class SequenceCore;

// Seconds given as float, read as the decimal value they were written as (0.2f -> 0.2), so that
// frame deltas add up to them exactly; negative and non-finite values count as 0.
inline double ToSeconds(float s) {
    return std::isfinite(s) && s > 0 ? std::round(static_cast<double>(s) * 1e6) / 1e6 : 0.0;
}

class TweenCore {
public:
    virtual ~TweenCore() = default;

    // ---- settings ----
    double duration = 0.0;  // one loop, seconds
    int loops = 1;          // -1: forever
    LoopType loopType = LoopType::Restart;
    double delay = 0.0;
    Ease ease = Ease::OutQuad;
    float overshoot = 1.70158f;
    std::function<float(float)> customEase;
    bool autoKill = true;
    bool realTime = false;
    std::string id;
    Handle<Object> target;
    const void* targetKey = nullptr;
    TweenCallback onStart, onPlay, onPause, onUpdate, onStepComplete, onComplete, onRewind, onKill;
    // Value tweens only.
    bool relative = false;
    bool from = false;
    float speed = 0.0f;  // speed-based when > 0: units per second

    // ---- state ----
    TweenManager* manager = nullptr;
    SequenceCore* parent = nullptr;
    bool killed = false;
    bool playing = true;
    bool backwards = false;
    bool startedUp = false;
    bool fresh = true;           // not yet seen by a tween phase
    bool playAnnounced = false;  // OnPlay has fired at least once
    bool playedOnce = false;
    bool zeroAtEnd = false;  // for zero-length tweens
    int curLoop = 0;
    double local = 0.0;  // seconds into the current loop
    double delayElapsed = 0.0;

    double Total() const { return loops < 0 ? std::numeric_limits<double>::infinity() : duration * std::max(loops, 1); }
    double Elapsed() const { return curLoop * duration + local; }
    bool AtEnd() const;
    bool AtStart() const;
    bool TargetGone() const { return targetKey && !target.Get(); }
    bool Nested() const { return parent != nullptr; }
    float EaseAt(float f) const;
    bool Startup();
    // Moves the playhead by `delta` seconds (either sign), applying values and (with `callbacks`)
    // firing step-complete and nested callbacks.
    void Advance(double delta, bool callbacks);
    void Fire(const TweenCallback& cb);

    // ---- control (top-level tweens) ----
    void Update(double dt);
    void Play();
    void PlayForward();
    void PlayBackwards();
    void Pause();
    void Rewind();
    void Restart(bool includeDelay);
    void Complete();
    void Kill(bool complete);
    void Goto(double seconds, bool andPlay);
    void KillSilently() {
        killed = true;
        playing = false;
    }

protected:
    virtual bool DoStartup() { return true; }
    // Applies the content at `to` seconds into loop `loop` (coming from `from`).
    virtual void Apply(int loop, double from, double to, bool callbacks) = 0;
    // A zero-length tween jumping to its end (forward) or start.
    virtual void ApplyZero(bool forward, bool callbacks) = 0;
    // The playhead wrapped from one loop into the next (forward) or previous one.
    virtual void LoopWrapped(bool forward) { (void)forward; }
    // Puts everything back at the start, without callbacks.
    virtual void JumpToStart() = 0;
    double Content(int loop, double t) const {
        return (loopType == LoopType::Yoyo && (loop % 2) == 1) ? duration - t : t;
    }
};

// How a value tween computes its value: plain interpolation, or a shape (punch, jump).
template <class T>
using TweenShape = std::function<T(const T& start, const T& end, float eased, float raw)>;

inline float Magnitude(float v) {
    return std::fabs(v);
}
inline float Magnitude(double v) {
    return static_cast<float>(std::fabs(v));
}
inline float Magnitude(Vec2 v) {
    return v.Length();
}
inline float Magnitude(Color c) {
    return std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a);
}

template <class T>
class ValueTweenCore final : public TweenCore {
public:
    std::function<T()> getter;
    std::function<void(const T&)> setter;
    T endParam{};
    T start{};
    T end{};
    TweenShape<T> shape;

protected:
    bool DoStartup() override {
        if (TargetGone() || !getter) return false;
        start = getter();
        end = relative ? start + endParam : endParam;
        if (from) std::swap(start, end);
        if (speed > 0.0f) duration = Magnitude(end - start) / speed;
        if (from && setter) setter(start);
        return true;
    }
    void Set(float raw, int loop) {
        if (!setter || TargetGone()) return;
        float e = EaseAt(raw);
        T v = shape ? shape(start, end, e, raw) : (e == 1.0f ? end : e == 0.0f ? start : Lerp(start, end, e));
        if (loopType == LoopType::Incremental && loop > 0) v = v + (end - start) * static_cast<float>(loop);
        setter(v);
    }
    void Apply(int loop, double, double to, bool) override {
        Set(static_cast<float>(Content(loop, to) / duration), loop);
    }
    void ApplyZero(bool forward, bool) override { Set(forward ? 1.0f : 0.0f, 0); }
    void JumpToStart() override {
        curLoop = 0;
        local = 0.0;
        zeroAtEnd = false;
        if (startedUp) Set(0.0f, 0);
    }
};

class SequenceCore final : public TweenCore {
public:
    struct Item {
        double start = 0.0;
        std::shared_ptr<TweenCore> tween;  // or a callback
        TweenCallback callback;
    };
    std::vector<Item> items;  // sorted by start time (stable)
    double lastStart = 0.0;
    bool freshStart = true;

    bool CanEdit() const;
    void Add(double at, std::shared_ptr<TweenCore> tween, TweenCallback callback);
    void Shift(double by);

protected:
    void Apply(int loop, double from, double to, bool callbacks) override;
    void ApplyZero(bool forward, bool callbacks) override;
    void LoopWrapped(bool forward) override;
    void JumpToStart() override;

private:
    void ContentMove(double a, double b, bool callbacks);
    void ChildMoveTo(TweenCore& child, double target, bool callbacks);
};

// Registers a new tween with the current loop's manager (with its defaults applied).
void Register(const std::shared_ptr<TweenCore>& core);

}  // namespace detail

// Settings and control shared by Tween and Sequence handles; setters return the handle for
// chaining. Every operation on an empty or killed handle does nothing.
template <class Self>
class TweenOps {
public:
    // ---- settings (before or while playing) ----
    Self& SetEase(Ease e, float overshoot = 1.70158f) {
        if (core) {
            core->ease = e;
            core->overshoot = overshoot;
            core->customEase = nullptr;
        }
        return self();
    }
    // By name ("OutQuad"); an unknown name logs a warning and keeps the current ease.
    Self& SetEase(std::string_view name);
    // By curve: maps 0..1 time to 0..1 progress (may overshoot).
    Self& SetEase(EaseCurve curve) {
        if (core) core->customEase = [c = std::move(curve)](float t) { return c.Evaluate(t); };
        return self();
    }
    Self& SetEase(std::function<float(float)> curve) {
        if (core) core->customEase = std::move(curve);
        return self();
    }
    // `loops` times in all (-1: forever); 0 counts as 1.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        if (core) {
            core->loops = loops < 0 ? -1 : std::max(loops, 1);
            core->loopType = type;
        }
        return self();
    }
    Self& SetDelay(float seconds) {
        if (core) core->delay = detail::ToSeconds(seconds);
        return self();
    }
    // An id for Tween::KillId and friends (e.g. "movingGKTween").
    Self& SetId(std::string id) {
        if (core) core->id = std::move(id);
        return self();
    }
    // The object this tween animates: Tween::KillTarget finds it by this, and the tween is dropped
    // when the object is destroyed. Shortcuts set it themselves.
    Self& SetTarget(Object* object) {
        if (core) {
            core->target = object;
            core->targetKey = object;
        }
        return self();
    }
    // false: kept after completion (replayable) until killed.
    Self& SetAutoKill(bool autoKill) {
        if (core) core->autoKill = autoKill;
        return self();
    }
    // true: advances by unscaled (real) time, ignoring the time scale.
    Self& SetRealTime(bool realTime = true) {
        if (core) core->realTime = realTime;
        return self();
    }
    Self& OnStart(TweenCallback cb) { return Set(&detail::TweenCore::onStart, std::move(cb)); }
    Self& OnPlay(TweenCallback cb) { return Set(&detail::TweenCore::onPlay, std::move(cb)); }
    Self& OnPause(TweenCallback cb) { return Set(&detail::TweenCore::onPause, std::move(cb)); }
    Self& OnUpdate(TweenCallback cb) { return Set(&detail::TweenCore::onUpdate, std::move(cb)); }
    Self& OnStepComplete(TweenCallback cb) { return Set(&detail::TweenCore::onStepComplete, std::move(cb)); }
    Self& OnComplete(TweenCallback cb) { return Set(&detail::TweenCore::onComplete, std::move(cb)); }
    Self& OnRewind(TweenCallback cb) { return Set(&detail::TweenCore::onRewind, std::move(cb)); }
    Self& OnKill(TweenCallback cb) { return Set(&detail::TweenCore::onKill, std::move(cb)); }

    // ---- control ----
    // Resumes in the current direction.
    void Play() { Do(&detail::TweenCore::Play); }
    // Plays towards the end from where it stands.
    void PlayForward() { Do(&detail::TweenCore::PlayForward); }
    // Plays towards the start from where it stands.
    void PlayBackwards() { Do(&detail::TweenCore::PlayBackwards); }
    void Pause() { Do(&detail::TweenCore::Pause); }
    void TogglePause() {
        if (IsPlaying())
            Pause();
        else
            Play();
    }
    // Back to the start and paused (fires OnRewind if it had moved).
    void Rewind() { Do(&detail::TweenCore::Rewind); }
    // From the start, playing forwards (with its delay unless told otherwise).
    void Restart(bool includeDelay = true) {
        if (Controllable()) core->Restart(includeDelay);
    }
    // Jumps to the end and fires OnComplete (a forever-looping tween ends its current loop).
    void Complete() { Do(&detail::TweenCore::Complete); }
    // Stops it for good, where it stands (or completed first).
    void Kill(bool complete = false) {
        if (Controllable()) core->Kill(complete);
    }
    // Puts the playhead at `seconds` (loops included) without firing callbacks.
    void Goto(float seconds, bool andPlay = false) {
        if (Controllable()) core->Goto(seconds, andPlay);
    }

    // ---- state ----
    bool IsActive() const { return core && !core->killed; }
    bool IsPlaying() const { return IsActive() && core->playing; }
    bool IsComplete() const { return IsActive() && core->AtEnd(); }
    // At its very start (never moved, rewound, or played back to the start).
    bool IsAtStart() const { return IsActive() && (!core->startedUp || core->AtStart()); }
    bool IsBackwards() const { return IsActive() && core->backwards; }
    // Seconds; with loops (infinity for forever) or one loop.
    float Duration(bool includeLoops = true) const {
        return core ? static_cast<float>(includeLoops ? core->Total() : core->duration) : 0.0f;
    }
    float Elapsed(bool includeLoops = true) const {
        return core ? static_cast<float>(includeLoops ? core->Elapsed() : core->local) : 0.0f;
    }
    int CompletedLoops() const { return core ? core->curLoop + (core->AtEnd() ? 1 : 0) : 0; }
    const std::string& Id() const {
        static const std::string none;
        return core ? core->id : none;
    }
    explicit operator bool() const { return IsActive(); }

protected:
    TweenOps() = default;
    explicit TweenOps(std::shared_ptr<detail::TweenCore> c) : core(std::move(c)) {}
    Self& self() { return static_cast<Self&>(*this); }
    bool Controllable() const { return core && !core->killed && !core->Nested(); }
    void Do(void (detail::TweenCore::*op)()) {
        if (Controllable()) (core.get()->*op)();
    }
    Self& Set(TweenCallback detail::TweenCore::*field, TweenCallback cb) {
        if (core) (core.get()->*field) = std::move(cb);
        return self();
    }

    std::shared_ptr<detail::TweenCore> core;
    friend class Sequence;
};

// A handle to one tween. Copies refer to the same tween; an empty handle is inert.
class Tween : public TweenOps<Tween> {
public:
    Tween() = default;

    // ---- generic: any value type with + - and * float (float, double, Vec2, Color) ----
    // Tweens from getter()'s value (read when it starts) to `end` over `duration` seconds.
    template <class G, class S>
    static Tween To(G getter, S setter, std::decay_t<std::invoke_result_t<G&>> end, float duration) {
        using T = std::decay_t<std::invoke_result_t<G&>>;
        auto c = std::make_shared<detail::ValueTweenCore<T>>();
        c->getter = std::move(getter);
        c->setter = [s = std::move(setter)](const T& v) mutable { s(v); };
        c->endParam = end;
        c->duration = Sanitize(duration);
        detail::Register(c);
        return Tween(c);
    }
    // Like To with a shape: value = shape(start, end, easedProgress, rawProgress).
    template <class T>
    static Tween Shaped(std::function<T()> getter, std::function<void(const T&)> setter, T end, float duration,
                        detail::TweenShape<T> shape) {
        auto c = std::make_shared<detail::ValueTweenCore<T>>();
        c->getter = std::move(getter);
        c->setter = std::move(setter);
        c->endParam = end;
        c->duration = Sanitize(duration);
        c->shape = std::move(shape);
        detail::Register(c);
        return Tween(c);
    }
    // Calls `callback` once `delay` seconds have passed (a tween with no target). Kill to cancel.
    static Tween DelayedCall(float delay, TweenCallback callback, bool realTime = false);

    // ---- shortcuts on a node's rectangle transform (target = the node) ----
    static Tween Move(Node* node, Vec2 anchoredPosition, float duration);
    static Tween MoveX(Node* node, float x, float duration);
    static Tween MoveY(Node* node, float y, float duration);
    static Tween Scale(Node* node, Vec2 scale, float duration);
    static Tween Scale(Node* node, float scale, float duration) { return Scale(node, Vec2{scale, scale}, duration); }
    // Degrees around the view axis.
    static Tween Rotate(Node* node, float degrees, float duration);
    static Tween Size(Node* node, Vec2 sizeDelta, float duration);
    // Shakes by `punch` and back: `vibrato` oscillations, `elasticity` 0..1 (how far it swings back
    // past the start). Ends exactly where it began.
    static Tween PunchPosition(Node* node, Vec2 punch, float duration, int vibrato = 10, float elasticity = 1.0f);
    static Tween PunchScale(Node* node, Vec2 punch, float duration, int vibrato = 10, float elasticity = 1.0f);
    static Tween PunchRotation(Node* node, float punch, float duration, int vibrato = 10, float elasticity = 1.0f);
    // Moves to `anchoredPosition` in `jumps` hops of `power` height (up on the y axis); lands exactly
    // there. The ease applies to the horizontal progress.
    static Tween Jump(Node* node, Vec2 anchoredPosition, float power, int jumps, float duration);

    // ---- value-tween settings (ignored by other tweens) ----
    // The end value is an offset from the start value.
    Tween& SetRelative(bool relative = true);
    // Plays from the end value to the current value (jumps to the end value when it starts).
    Tween& From();
    // The duration argument becomes a speed (units per second).
    Tween& SetSpeedBased(bool speedBased = true);

    // ---- by target, id, all (top-level tweens; returns how many) ----
    static int KillTarget(const Object* target, bool complete = false);
    static int KillId(std::string_view id, bool complete = false);
    static int KillAll(bool complete = false);
    static int CompleteTarget(const Object* target);
    static int CompleteId(std::string_view id);
    // Whether a live tween has that target.
    static bool IsTweening(const Object* target);
    // Defaults for tweens created from now on (ease OutQuad, auto-kill on).
    static void SetDefaultEase(Ease ease);
    static void SetDefaultAutoKill(bool autoKill);

private:
    friend class Sequence;
    friend class TweenOps<Tween>;
    explicit Tween(std::shared_ptr<detail::TweenCore> c) : TweenOps<Tween>(std::move(c)) {}
    static double Sanitize(float d) { return detail::ToSeconds(d); }
};

// A timeline of tweens, intervals and callbacks. Build it right after creating it (before it
// starts); nested tweens must be fresh (not started, not in another sequence).
class Sequence : public TweenOps<Sequence> {
public:
    Sequence() = default;
    // A new, empty, playing sequence.
    static Sequence Create();

    // Adds `tween` at the end of the timeline.
    Sequence& Append(const Tween& tween);
    // Adds `tween` at the start, moving everything else later by its duration.
    Sequence& Prepend(const Tween& tween);
    // Adds `tween` at the start time of the last appended, joined or inserted element.
    Sequence& Join(const Tween& tween);
    // Adds `tween` at `seconds` (the timeline grows if needed).
    Sequence& Insert(float seconds, const Tween& tween);
    Sequence& Append(const Sequence& s) { return Append(s.AsTween()); }
    Sequence& Join(const Sequence& s) { return Join(s.AsTween()); }
    Sequence& Insert(float seconds, const Sequence& s) { return Insert(seconds, s.AsTween()); }
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(TweenCallback callback);
    Sequence& InsertCallback(float seconds, TweenCallback callback);

    // The same sequence as a plain Tween handle.
    Tween AsTween() const { return Tween(core); }
    operator Tween() const { return AsTween(); }

private:
    explicit Sequence(std::shared_ptr<detail::TweenCore> c) : TweenOps<Sequence>(std::move(c)) {}
    detail::SequenceCore* Seq() const;
    bool Accepts(const Tween& tween) const;
};

namespace detail {
void WarnUnknownEase(std::string_view name);
}

template <class Self>
Self& TweenOps<Self>::SetEase(std::string_view name) {
    if (auto e = EaseFromName(name)) return SetEase(*e);
    detail::WarnUnknownEase(name);
    return self();
}

}  // namespace engine
