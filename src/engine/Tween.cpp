// The tween engine: the playhead of one tween (loops, direction, delay, callbacks), sequences,
// the shortcuts on nodes, and the per-loop manager.
//
// Sections: playhead (TweenCore) · control · sequences · public handles · shortcuts · manager
#include "engine/Tween.h"

#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/TweenManager.h"
#include "engine/internal/Guard.h"

#include <algorithm>
#include <numbers>

namespace engine {
namespace detail {

namespace {
// Within this of a loop boundary counts as reaching it (absorbs summing error of frame deltas).
constexpr double kSnap = 1e-7;
// More loop wraps than this in one step (a tiny looping tween after a hitch) are skipped silently.
constexpr int kMaxWrapsPerStep = 1000;
}  // namespace

// ---------------------------------------------------------------- playhead

bool TweenCore::AtEnd() const {
    if (duration <= 0.0) return zeroAtEnd;
    // Loop counts below 1 play once, so with loops = 3 the end is curLoop 2 with local at
    // duration, and with loops = 0 it is curLoop 0. A negative count never reaches an end.
    return loops >= 0 && curLoop >= std::max(loops, 1) - 1 && local >= duration;
}

bool TweenCore::AtStart() const {
    if (duration <= 0.0) return !zeroAtEnd;
    return curLoop == 0 && local <= 0.0;
}

float TweenCore::EaseAt(float f) const {
    if (customEase) {
        float v = f;
        internal::Guarded("Ease curve", id, [&] { v = customEase(f); });
        return v;
    }
    return Evaluate(ease, f, overshoot);
}

// Runs a callback through the guard. The callback may kill, pause or restart this very tween, so
// code that goes on after Fire has to check the state again. Being handed onPlay itself, even an
// empty one, marks it as announced, and the first Update step then does not fire it a second time.
void TweenCore::Fire(const TweenCallback& cb) {
    if (&cb == &onPlay) playAnnounced = true;
    if (cb) internal::Guarded("Tween callback", id.empty() ? std::string_view("tween") : std::string_view(id), cb);
}

// DoStartup runs at most once. Later calls return true, so a failure is reported just to the first
// caller; Update, Complete and Goto end the tween on it.
bool TweenCore::Startup() {
    if (startedUp) return true;
    startedUp = true;
    return DoStartup();
}

// Moves the playhead by delta seconds in either direction, one loop at a time. Example: duration
// 1.0, local 0.9 and delta 0.3 first apply 0.9 to 1.0, fire onStepComplete and wrap, then apply 0
// to 0.2 in the next loop. With callbacks false the same values are applied in silence, which Goto
// and the sequence resets rely on.
void TweenCore::Advance(double delta, bool callbacks) {
    if (!Startup()) return;
    if (duration <= 0.0) {
        if (delta > 0 && !zeroAtEnd) {
            zeroAtEnd = true;
            ApplyZero(true, callbacks);
            if (callbacks) Fire(onStepComplete);
        } else if (delta < 0 && zeroAtEnd) {
            zeroAtEnd = false;
            ApplyZero(false, callbacks);
            if (callbacks) Fire(onStepComplete);
        }
        return;
    }
    int wraps = 0;
    while (delta > 0 && !killed) {
        const double room = duration - local;
        // A step that ends within kSnap of the boundary counts as reaching it. Otherwise ten steps
        // of 0.1 could leave a one-second loop unfinished until the next frame.
        if (delta < room - kSnap) {
            Apply(curLoop, local, local + delta, callbacks);
            local += delta;
            return;
        }
        Apply(curLoop, local, duration, callbacks);
        local = duration;
        delta -= room;
        if (callbacks && ++wraps <= kMaxWrapsPerStep) Fire(onStepComplete);
        // local stays at duration and the rest of delta is dropped, which is the state AtEnd looks
        // for.
        if (loops >= 0 && curLoop + 1 >= std::max(loops, 1)) return;  // the end
        if (wraps > kMaxWrapsPerStep) {
            int skip = static_cast<int>(delta / duration);
            // Leaves the last loop to be played normally. Example: with loops = 5000 and curLoop =
            // 1000, at most 3998 are skipped, the increment below makes it 4999, and that loop
            // still gets its Apply calls.
            if (loops >= 0) skip = std::min(skip, std::max(loops, 1) - 2 - curLoop);
            curLoop += std::max(skip, 0);
            delta -= std::max(skip, 0) * duration;
        }
        ++curLoop;
        local = 0.0;
        LoopWrapped(true);
        if (delta <= kSnap) {
            Apply(curLoop, 0.0, 0.0, callbacks);  // show the new loop's start
            return;
        }
    }
    while (delta < 0 && !killed) {
        const double room = local;
        if (-delta < room - kSnap) {
            Apply(curLoop, local, local + delta, callbacks);
            local += delta;
            return;
        }
        Apply(curLoop, local, 0.0, callbacks);
        local = 0.0;
        delta += room;
        if (callbacks && ++wraps <= kMaxWrapsPerStep) Fire(onStepComplete);
        if (curLoop == 0) return;  // the start
        --curLoop;
        local = duration;
        LoopWrapped(false);
        if (-delta <= kSnap) {
            Apply(curLoop, duration, duration, callbacks);
            return;
        }
    }
}

// ---------------------------------------------------------------- control

void TweenCore::Update(double dt) {
    // One frame's step, in a fixed order: target check, start-up, delay, onStart, movement,
    // onUpdate, then onComplete or onRewind. Each callback can kill the tween, hence the repeated
    // checks.
    if (killed || !playing) return;
    if (TargetGone()) {
        KillSilently();
        return;
    }
    if (fresh) {
        // The frame it was created in: capture the start values, move from the next frame.
        fresh = false;
        if (!Startup()) {
            KillSilently();
            return;
        }
        if (!playAnnounced) Fire(onPlay);
        if (killed || !playing) return;
        if (!backwards && delay <= 0.0 && duration > 0.0) Apply(curLoop, local, local, false);
        return;
    }
    // The delay counts just forwards, and the time beyond it goes to the playhead. Example: delay
    // 0.5, 0.45 elapsed and dt 0.1 leave dt = 0.05.
    if (!backwards && delayElapsed < delay) {
        delayElapsed += dt;
        if (delayElapsed < delay - kSnap) return;
        dt = delayElapsed - delay;
        delayElapsed = delay;
    }
    if (!backwards && !playedOnce) {
        playedOnce = true;
        Fire(onStart);
        if (killed) return;
    }
    Advance(backwards ? -dt : dt, true);
    if (killed) return;
    Fire(onUpdate);
    if (killed) return;
    if (!backwards && AtEnd()) {
        // playing is cleared before the callback, so the tween already counts as stopped there.
        // The automatic kill comes last, so onKill follows onComplete; reaching the start
        // backwards does not kill.
        playing = false;
        Fire(onComplete);
        if (autoKill && !killed) Kill(false);
    } else if (backwards && AtStart()) {
        playing = false;
        Fire(onRewind);
    }
}

void TweenCore::Play() {
    if (playing) return;
    if ((!backwards && AtEnd() && startedUp) || (backwards && AtStart())) return;
    playing = true;
    Fire(onPlay);
}

// Turns the tween forwards from wherever it is. At the end it just records the direction and
// stops; otherwise onPlay fires if it was paused or running backwards.
void TweenCore::PlayForward() {
    if (startedUp && AtEnd()) {
        playing = false;
        backwards = false;
        return;
    }
    bool changed = !playing || backwards;
    backwards = false;
    playing = true;
    if (changed) Fire(onPlay);
}

void TweenCore::PlayBackwards() {
    if (!startedUp || AtStart()) {
        backwards = true;
        playing = false;
        return;
    }
    bool changed = !playing || !backwards;
    backwards = true;
    playing = true;
    if (changed) Fire(onPlay);
}

void TweenCore::Pause() {
    if (!playing) return;
    playing = false;
    Fire(onPause);
}

void TweenCore::Rewind() {
    // Worked out before JumpToStart wipes the evidence: onRewind fires just for a tween that had
    // started up and was moved, playing or partly through its delay.
    bool moved = startedUp && (!AtStart() || playing || delayElapsed > 0.0);
    if (startedUp) JumpToStart();
    playing = false;
    backwards = false;
    delayElapsed = 0.0;
    playedOnce = false;
    if (moved) Fire(onRewind);
}

void TweenCore::Restart(bool includeDelay) {
    if (startedUp) JumpToStart();
    delayElapsed = includeDelay ? 0.0 : delay;
    playedOnce = false;
    backwards = false;
    playing = true;
    Fire(onPlay);
}

// Jumps to the end and fires what is still due: onStart if it has not fired, onStepComplete for
// the loops left, up to the step limit, then onComplete. A tween already stopped at its end is
// left alone, so onComplete does not repeat.
void TweenCore::Complete() {
    if (startedUp && AtEnd() && !playing) return;
    if (!Startup()) {
        KillSilently();
        return;
    }
    fresh = false;
    delayElapsed = delay;
    if (!playedOnce) {
        playedOnce = true;
        Fire(onStart);
        if (killed) return;
    }
    // Without a finite count the infinite step below would not end. Example: in curLoop 4, loops
    // becomes 5 and the tween ends with that loop; the new count stays.
    if (loops < 0) loops = curLoop + 1;  // a forever loop ends with its current loop
    backwards = false;
    Advance(std::numeric_limits<double>::infinity(), true);
    if (killed) return;
    playing = false;
    Fire(onComplete);
    if (autoKill && !killed) Kill(false);
}

// Completing first may already kill the tween through autoKill, hence the second check; onKill
// then fires once. The manager keeps the dead entry until its next sweep.
void TweenCore::Kill(bool complete) {
    if (killed) return;
    if (complete) {
        Complete();
        if (killed) return;
    }
    killed = true;
    playing = false;
    Fire(onKill);
}

// Jumps to a time counted over all loops, without callbacks, and treats the delay as over. A
// target that is not finite even after the clamp, such as NaN, leaves the playhead where it is.
void TweenCore::Goto(double seconds, bool andPlay) {
    if (!Startup()) {
        KillSilently();
        return;
    }
    fresh = false;
    double to = std::clamp(seconds, 0.0, Total());
    if (std::isfinite(to)) Advance(to - Elapsed(), false);
    delayElapsed = delay;
    playing = andPlay;
}

// ---------------------------------------------------------------- sequences

bool SequenceCore::CanEdit() const {
    // Start-up closes the timeline. ContentMove holds references into items while callbacks run,
    // so items must not change from then on.
    if (startedUp || killed) {
        Log::Warning("[Tween] A sequence can only be built before it starts");
        return false;
    }
    return true;
}

// Places a tween or a callback on the timeline. Example: at = 1.0 and a tween with delay 0.5 and
// Total() 2.0 give a start of 1.5 and a sequence at least 3.5 long.
void SequenceCore::Add(double at, std::shared_ptr<TweenCore> tween, TweenCallback callback) {
    Item item;
    item.start = std::max(0.0, at);
    if (tween) {
        item.start += tween->delay;  // a nested tween's delay places it later on the timeline
        tween->delay = 0.0;
        if (tween->loops < 0) {
            Log::Warning("[Tween] A tween looping forever cannot be nested; it plays once");
            tween->loops = 1;
        }
        // From here on the sequence moves the tween: the manager skips nested ones and drops them
        // at its next sweep, while the item's shared pointer keeps it alive.
        tween->parent = this;
        tween->playing = false;
        tween->fresh = false;
        duration = std::max(duration, item.start + tween->Total());
    } else {
        duration = std::max(duration, item.start);
    }
    lastStart = item.start;
    item.tween = std::move(tween);
    item.callback = std::move(callback);
    // upper_bound puts an item behind those with the same start, so items at one time run in the
    // order they were added.
    auto pos =
        std::upper_bound(items.begin(), items.end(), item.start, [](double t, const Item& i) { return t < i.start; });
    items.insert(pos, std::move(item));
}

void SequenceCore::Shift(double by) {
    for (Item& i : items) i.start += by;
    duration += by;
    lastStart += by;
}

// Brings a child to target, in seconds on its own timeline. It fires the child's onStart,
// onComplete and onRewind itself, since the manager no longer updates nested tweens. It does not
// kill the child at its end, even with autoKill set, so a looping sequence can play it again.
void SequenceCore::ChildMoveTo(TweenCore& child, double target, bool callbacks) {
    if (child.TargetGone()) return;
    if (!child.startedUp && target <= 0.0 && child.duration > 0.0) return;  // never reached: leave alone
    const bool wasEnd = child.startedUp && child.AtEnd();
    const bool wasStart = !child.startedUp || child.AtStart();
    const double delta = target - child.Elapsed();
    if (callbacks && delta > 0 && !child.playedOnce) {
        child.playedOnce = true;
        child.Fire(child.onStart);
    }
    child.Advance(delta, callbacks);
    if (!callbacks) return;
    if (!wasEnd && child.AtEnd()) child.Fire(child.onComplete);
    if (!wasStart && child.AtStart()) child.Fire(child.onRewind);
}

// Moves the content from time a to b. Forward steps take in (a, b] and backward ones [b, a), so a
// callback on the border of two steps is hit once. Example: one at 1.0 fires on the step 0.9 to
// 1.0, not on 1.0 to 1.1; going back it fires on 1.1 to 1.0, not on 1.0 to 0.9.
void SequenceCore::ContentMove(double a, double b, bool callbacks) {
    if (a == b) return;
    if (b > a) {
        // The open lower border would miss items at time 0, so the first forward move after a
        // reset includes them.
        const bool includeStart = freshStart && a <= 0.0;
        freshStart = false;
        for (size_t i = 0; i < items.size() && !killed; ++i) {
            Item& it = items[i];
            const double len = it.tween ? it.tween->Total() : 0.0;
            if (len <= 0.0) {
                // For a zero-length child just the sign of the step matters, so 1.0 stands for
                // past it and -1.0 further down for before it.
                if ((a < it.start && it.start <= b) || (includeStart && it.start <= 0.0)) {
                    if (it.tween)
                        ChildMoveTo(*it.tween, 1.0, callbacks);
                    else if (callbacks)
                        Fire(it.callback);
                }
            } else if (it.start <= b && it.start + len >= a) {
                // Example: an item from 1.0 to 3.0 and a step from 2.5 to 4.0 give a target of
                // 2.0, its exact end; the clamp keeps a large step from overshooting.
                ChildMoveTo(*it.tween, std::clamp(b - it.start, 0.0, len), callbacks);
            }
        }
    } else {
        for (size_t n = items.size(); n-- > 0 && !killed;) {
            Item& it = items[n];
            const double len = it.tween ? it.tween->Total() : 0.0;
            if (len <= 0.0) {
                if (b <= it.start && it.start < a) {
                    if (it.tween)
                        ChildMoveTo(*it.tween, -1.0, callbacks);
                    else if (callbacks)
                        Fire(it.callback);
                }
            } else if (it.start <= a && it.start + len >= b) {
                ChildMoveTo(*it.tween, std::clamp(b - it.start, 0.0, len), callbacks);
            }
        }
    }
}

void SequenceCore::Apply(int loop, double from, double to, bool callbacks) {
    ContentMove(Content(loop, from), Content(loop, to), callbacks);
}

void SequenceCore::ApplyZero(bool forward, bool callbacks) {
    // ContentMove ignores a move of no length, so a sequence of zero duration uses a tiny one;
    // items at time 0 fall inside it in both directions.
    freshStart = true;
    if (forward)
        ContentMove(0.0, 0.0 + 1e-12, callbacks);
    else
        ContentMove(1e-12, 0.0, callbacks);
}

void SequenceCore::LoopWrapped(bool forward) {
    // A Yoyo loop turns round where the last one ended, so its children are already in place.
    if (loopType == LoopType::Yoyo) return;
    if (forward) {
        // The content jumps from its end back to its start: rewind the children, latest first.
        for (size_t n = items.size(); n-- > 0;)
            if (items[n].tween) ChildMoveTo(*items[n].tween, 0.0, false);
        freshStart = true;
    } else {
        for (Item& it : items)
            if (it.tween) ChildMoveTo(*it.tween, it.tween->Total(), false);
    }
}

// Puts the sequence back to its start in silence, children latest first. playedOnce is cleared on
// the children so their onStart fires again, and nested sequences get freshStart back for their
// items at time 0.
void SequenceCore::JumpToStart() {
    curLoop = 0;
    local = 0.0;
    zeroAtEnd = false;
    for (size_t n = items.size(); n-- > 0;)
        if (items[n].tween) {
            TweenCore& child = *items[n].tween;
            ChildMoveTo(child, 0.0, false);
            child.playedOnce = false;
            if (auto* seq = dynamic_cast<SequenceCore*>(&child)) seq->freshStart = true;
        }
    freshStart = true;
}

void Register(const std::shared_ptr<TweenCore>& core) {
    TweenManager* m = TweenManager::Current();
    if (!m) {
        Log::Error("[Tween] No frame loop is running: the tween will not play");
        return;
    }
    m->Add(core);
}

void WarnUnknownEase(std::string_view name) {
    Log::Warning("[Tween] Unknown ease \"{0}\"", name);
}

}  // namespace detail

// ---------------------------------------------------------------- public handles

Tween Tween::DelayedCall(float delay, TweenCallback callback, bool realTime) {
    // A sequence without items: its duration is the delay and its onComplete the callback.
    // Completing it early runs the callback at once, and killing it without completing cancels the
    // call.
    auto c = std::make_shared<detail::SequenceCore>();
    c->duration = Sanitize(delay);
    c->realTime = realTime;
    c->onComplete = std::move(callback);
    detail::Register(c);
    // Set after Register, because TweenManager::Add overwrites ease and autoKill with the
    // defaults.
    c->ease = Ease::Linear;
    c->autoKill = true;
    return Tween(c);
}

Tween& Tween::SetRelative(bool relative) {
    if (core) core->relative = relative;
    return *this;
}

Tween& Tween::From() {
    if (core) core->from = true;
    return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
    if (core && !core->startedUp) {
        // The number given as duration is taken as the speed. Example: duration 200 becomes speed
        // 200 with duration 0. The speed test keeps a second call from overwriting the speed with
        // that 0; passing false swaps back.
        if (speedBased && core->speed <= 0.0f) {
            core->speed = static_cast<float>(core->duration);
            core->duration = 0.0;
        } else if (!speedBased && core->speed > 0.0f) {
            core->duration = core->speed;
            core->speed = 0.0f;
        }
    }
    return *this;
}

namespace {
template <class F>
int WithManager(F f) {
    TweenManager* m = TweenManager::Current();
    return m ? f(*m) : 0;
}
}  // namespace

int Tween::KillTarget(const Object* target, bool complete) {
    return WithManager([&](TweenManager& m) { return m.KillTarget(target, complete); });
}
int Tween::KillId(std::string_view id, bool complete) {
    return WithManager([&](TweenManager& m) { return m.KillId(id, complete); });
}
int Tween::KillAll(bool complete) {
    return WithManager([&](TweenManager& m) { return m.KillAll(complete); });
}
int Tween::CompleteTarget(const Object* target) {
    return WithManager([&](TweenManager& m) { return m.CompleteTarget(target); });
}
int Tween::CompleteId(std::string_view id) {
    return WithManager([&](TweenManager& m) { return m.CompleteId(id); });
}
bool Tween::IsTweening(const Object* target) {
    return WithManager([&](TweenManager& m) { return m.IsTweening(target) ? 1 : 0; }) != 0;
}
void Tween::SetDefaultEase(Ease ease) {
    if (TweenManager* m = TweenManager::Current()) m->defaultEase = ease;
}
void Tween::SetDefaultAutoKill(bool autoKill) {
    if (TweenManager* m = TweenManager::Current()) m->defaultAutoKill = autoKill;
}

// The sequence is registered at once and starts by itself at the next tween update. It has to be
// built before then, since start-up closes it for editing.
Sequence Sequence::Create() {
    auto c = std::make_shared<detail::SequenceCore>();
    detail::Register(c);
    return Sequence(c);
}

detail::SequenceCore* Sequence::Seq() const {
    return core && !core->killed ? static_cast<detail::SequenceCore*>(core.get()) : nullptr;
}

bool Sequence::Accepts(const Tween& tween) const {
    detail::SequenceCore* s = Seq();
    if (!s || !s->CanEdit()) return false;
    detail::TweenCore* t = tween.core.get();
    if (!t || t->killed) return false;
    if (t == s || t->Nested() || t->startedUp) {
        Log::Warning("[Tween] Only a fresh tween can be added to a sequence");
        return false;
    }
    // SetSpeedBased leaves the duration at 0, so Add could not tell how long the tween takes.
    if (t->speed > 0.0f) {
        Log::Warning("[Tween] A speed-based tween cannot be nested; it is left out");
        return false;
    }
    return true;
}

Sequence& Sequence::Append(const Tween& tween) {
    if (Accepts(tween)) Seq()->Add(Seq()->duration, tween.core, nullptr);
    return *this;
}

Sequence& Sequence::Prepend(const Tween& tween) {
    if (Accepts(tween)) {
        detail::SequenceCore* s = Seq();
        s->Shift(tween.core->delay + tween.core->Total());
        s->Add(0.0, tween.core, nullptr);
    }
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    // lastStart includes the delay of the item added last. Example: after a tween added at 1.0
    // with delay 0.5, a joined one without delay starts at 1.5.
    if (Accepts(tween)) Seq()->Add(Seq()->lastStart, tween.core, nullptr);
    return *this;
}

Sequence& Sequence::Insert(float seconds, const Tween& tween) {
    if (Accepts(tween)) Seq()->Add(detail::ToSeconds(seconds), tween.core, nullptr);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    // Just the end moves: the next Append begins later, while Join still goes to the last item's
    // start.
    if (detail::SequenceCore* s = Seq(); s && s->CanEdit()) s->duration += detail::ToSeconds(seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    if (detail::SequenceCore* s = Seq(); s && s->CanEdit()) s->Shift(detail::ToSeconds(seconds));
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback callback) {
    if (detail::SequenceCore* s = Seq(); s && s->CanEdit()) s->Add(s->duration, nullptr, std::move(callback));
    return *this;
}

Sequence& Sequence::InsertCallback(float seconds, TweenCallback callback) {
    if (detail::SequenceCore* s = Seq(); s && s->CanEdit())
        s->Add(detail::ToSeconds(seconds), nullptr, std::move(callback));
    return *this;
}

// ---------------------------------------------------------------- shortcuts

namespace {

template <class T, class Get, class SetF>
Tween NodeTween(Node* node, Get get, SetF set, T end, float duration, detail::TweenShape<T> shape = nullptr) {
    if (!node) {
        Log::Warning("[Tween] No node to tween");
        return Tween();
    }
    // The lambdas hold a handle, since the node may be destroyed while the tween is alive; reads
    // then give T{} and writes do nothing.
    Handle<Node> h(node);
    Tween t = Tween::Shaped<T>([h, get]() -> T { return h ? get(*h.Get()) : T{}; },
                               [h, set](const T& v) {
                                   if (Node* n = h.Get()) set(*n, v);
                               },
                               end, duration, std::move(shape));
    t.SetTarget(node);
    return t;
}

// Decaying oscillation that ends at 0: `vibrato` swings, the backward ones scaled by elasticity.
float PunchOffset(float raw, int vibrato, float elasticity) {
    if (raw <= 0.0f || raw >= 1.0f) return 0.0f;
    // The odd number of half waves makes the first and last swing go forwards. Example: vibrato 2
    // gives 5; at raw 0.3 the phase is 1.5, the sine -1 and the fade 0.7, so with elasticity 0.5
    // the offset is -0.35.
    const float halfWaves = static_cast<float>(2 * std::max(vibrato, 1) + 1);
    const float phase = raw * halfWaves;
    const float wave = std::sin(phase * std::numbers::pi_v<float>);
    const bool backSwing = static_cast<int>(phase) % 2 == 1;
    return wave * (1.0f - raw) * (backSwing ? std::clamp(elasticity, 0.0f, 1.0f) : 1.0f);
}

}  // namespace

Tween Tween::Move(Node* node, Vec2 to, float d) {
    return NodeTween<Vec2>(
        node, [](Node& n) { return n.Rect().anchoredPosition; }, [](Node& n, Vec2 v) { n.Rect().anchoredPosition = v; },
        to, d);
}

Tween Tween::MoveX(Node* node, float x, float d) {
    return NodeTween<float>(
        node, [](Node& n) { return n.Rect().anchoredPosition.x; },
        [](Node& n, float v) { n.Rect().anchoredPosition.x = v; }, x, d);
}

Tween Tween::MoveY(Node* node, float y, float d) {
    return NodeTween<float>(
        node, [](Node& n) { return n.Rect().anchoredPosition.y; },
        [](Node& n, float v) { n.Rect().anchoredPosition.y = v; }, y, d);
}

Tween Tween::Scale(Node* node, Vec2 s, float d) {
    return NodeTween<Vec2>(
        node, [](Node& n) { return n.Rect().scale; }, [](Node& n, Vec2 v) { n.Rect().scale = v; }, s, d);
}

Tween Tween::Rotate(Node* node, float degrees, float d) {
    return NodeTween<float>(
        node, [](Node& n) { return n.Rect().rotation; }, [](Node& n, float v) { n.Rect().rotation = v; }, degrees, d);
}

Tween Tween::Size(Node* node, Vec2 size, float d) {
    return NodeTween<Vec2>(
        node, [](Node& n) { return n.Rect().sizeDelta; }, [](Node& n, Vec2 v) { n.Rect().sizeDelta = v; }, size, d);
}

Tween Tween::PunchPosition(Node* node, Vec2 punch, float d, int vibrato, float elasticity) {
    Tween t = NodeTween<Vec2>(
        node, [](Node& n) { return n.Rect().anchoredPosition; }, [](Node& n, Vec2 v) { n.Rect().anchoredPosition = v; },
        Vec2{}, d,
        [punch, vibrato, elasticity](const Vec2& start, const Vec2&, float, float raw) {
            return start + punch * PunchOffset(raw, vibrato, elasticity);
        });
    // The shape works from start and raw alone, so neither the ease nor the end value Vec2{} has
    // an effect on it.
    return t.SetEase(Ease::Linear);
}

Tween Tween::PunchScale(Node* node, Vec2 punch, float d, int vibrato, float elasticity) {
    Tween t = NodeTween<Vec2>(
        node, [](Node& n) { return n.Rect().scale; }, [](Node& n, Vec2 v) { n.Rect().scale = v; }, Vec2{}, d,
        [punch, vibrato, elasticity](const Vec2& start, const Vec2&, float, float raw) {
            return start + punch * PunchOffset(raw, vibrato, elasticity);
        });
    return t.SetEase(Ease::Linear);
}

Tween Tween::PunchRotation(Node* node, float punch, float d, int vibrato, float elasticity) {
    Tween t = NodeTween<float>(
        node, [](Node& n) { return n.Rect().rotation; }, [](Node& n, float v) { n.Rect().rotation = v; }, 0.0f, d,
        [punch, vibrato, elasticity](const float& start, const float&, float, float raw) {
            return start + punch * PunchOffset(raw, vibrato, elasticity);
        });
    return t.SetEase(Ease::Linear);
}

Tween Tween::Jump(Node* node, Vec2 to, float power, int jumps, float d) {
    const int hops = std::max(jumps, 1);
    return NodeTween<Vec2>(
        node, [](Node& n) { return n.Rect().anchoredPosition; }, [](Node& n, Vec2 v) { n.Rect().anchoredPosition = v; },
        to, d,
        [power, hops](const Vec2& start, const Vec2& end, float eased, float raw) {
            Vec2 p = Lerp(start, end, eased);
            if (raw > 0.0f && raw < 1.0f) {
                // g runs from 0 to 1 within each hop and 4g(1 - g) peaks at 1 halfway. Example:
                // with 2 hops, raw 0.25 gives g = 0.5 and the full power, and raw 0.5 gives g = 0,
                // a landing.
                float g = raw * static_cast<float>(hops);
                g -= std::floor(g);
                p.y += power * 4.0f * g * (1.0f - g);
            }
            return p;
        });
}

// ---------------------------------------------------------------- manager

TweenManager::~TweenManager() = default;

TweenManager* TweenManager::Current() {
    FrameLoop* loop = FrameLoop::Current();
    return loop ? &loop->Tweens() : nullptr;
}

void TweenManager::Add(std::shared_ptr<detail::TweenCore> tween) {
    tween->manager = this;
    tween->ease = defaultEase;
    tween->autoKill = defaultAutoKill;
    tweens.push_back(std::move(tween));
}

void TweenManager::Update(double scaledDt, double unscaledDt) {
    // While set, ForEach does not erase, so a kill from a callback cannot shift the entries or
    // free the tween being updated.
    updating = true;
    // Index loop: callbacks may create tweens (appended: they get their start-up step this frame).
    for (size_t i = 0; i < tweens.size(); ++i) {
        detail::TweenCore* t = tweens[i].get();
        if (t->killed || t->Nested()) continue;
        t->Update(t->realTime ? unscaledDt : scaledDt);
    }
    updating = false;
    std::erase_if(tweens, [](const auto& t) { return t->killed || t->Nested(); });
}

template <class Pred, class Op>
int TweenManager::ForEach(Pred pred, Op op) {
    int n = 0;
    for (size_t i = 0; i < tweens.size(); ++i) {
        // A copy, since a callback run by op may erase this entry through another ForEach.
        std::shared_ptr<detail::TweenCore> t = tweens[i];
        if (t->killed || t->Nested() || !pred(*t)) continue;
        op(*t);
        ++n;
    }
    if (!updating) std::erase_if(tweens, [](const auto& t) { return t->killed || t->Nested(); });
    return n;
}

int TweenManager::KillTarget(const void* target, bool complete) {
    if (!target) return 0;
    return ForEach([target](detail::TweenCore& t) { return t.targetKey == target; },
                   [complete](detail::TweenCore& t) { t.Kill(complete); });
}

int TweenManager::KillId(std::string_view id, bool complete) {
    return ForEach([id](detail::TweenCore& t) { return t.id == id; },
                   [complete](detail::TweenCore& t) { t.Kill(complete); });
}

int TweenManager::KillAll(bool complete) {
    return ForEach([](detail::TweenCore&) { return true; }, [complete](detail::TweenCore& t) { t.Kill(complete); });
}

// The count covers the matching tweens, also those Complete leaves alone because they already
// stand at their end.
int TweenManager::CompleteTarget(const void* target) {
    if (!target) return 0;
    return ForEach([target](detail::TweenCore& t) { return t.targetKey == target; },
                   [](detail::TweenCore& t) { t.Complete(); });
}

int TweenManager::CompleteId(std::string_view id) {
    return ForEach([id](detail::TweenCore& t) { return t.id == id; }, [](detail::TweenCore& t) { t.Complete(); });
}

bool TweenManager::IsTweening(const void* target) const {
    return std::any_of(tweens.begin(), tweens.end(), [target](const auto& t) {
        return !t->killed && !t->Nested() && target && t->targetKey == target;
    });
}

size_t TweenManager::Count() const {
    return static_cast<size_t>(
        std::count_if(tweens.begin(), tweens.end(), [](const auto& t) { return !t->killed && !t->Nested(); }));
}

}  // namespace engine
