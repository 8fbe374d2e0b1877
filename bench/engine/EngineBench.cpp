// Per-frame costs of the engine's hot paths. Each benchmark reports per_item: the time of one
// frame divided by the number of tweens / routines / actions it handled (goal: under 100 ns).
#include "engine/FrameLoop.h"
#include "engine/ObjectPool.h"
#include "engine/Tween.h"
#include "engine/TweenManager.h"
#include "game/shell/MainThreadEventExecutor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void PerItem(benchmark::State& state, int64_t items) {
    state.SetItemsProcessed(state.iterations() * items);
    // Seconds per item, printed with an SI prefix ("29.4n" = 29.4 ns).
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.iterations() * items),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One frame's tween phase with 10,000 playing tweens (floats and node moves, eased).
void BM_TweenFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::ManualLoop m;
    std::vector<float> values(static_cast<size_t>(n / 2), 0.0f);
    for (float& v : values)
        engine::Tween::To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 1.0f)
            .SetLoops(-1, engine::LoopType::Yoyo);
    engine::Node* root = m.Root()->AddChild("root");
    for (int i = 0; i < n - n / 2; ++i)
        engine::Tween::Move(root->AddChild("n"), {100, 50}, 1.0f)
            .SetEase(engine::Ease::OutBack)
            .SetLoops(-1, engine::LoopType::Yoyo);
    m.Step();  // start-up frame
    engine::TweenManager& tweens = m.loop.Tweens();
    for (auto _ : state) {
        tweens.Update(1.0 / 30.0, 1.0 / 30.0);
        benchmark::ClobberMemory();
    }
    PerItem(state, n);
}
BENCHMARK(BM_TweenFrame)->Arg(10000);

engine::Routine WaitForever() {
    for (;;) co_await engine::NextFrame();
}

// One frame with 10,000 routines each waiting for the next frame (the whole frame is measured).
void BM_RoutineFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::ManualLoop m;
    engine::Node* owner = m.Root()->AddChild("owner");
    for (int i = 0; i < n; ++i) owner->StartRoutine(WaitForever());
    for (auto _ : state) m.Step();
    PerItem(state, n);
}
BENCHMARK(BM_RoutineFrame)->Arg(10000);

// 10,000 routines waiting on scaled seconds that end every frame.
engine::Routine WaitShort() {
    for (;;) co_await engine::Seconds(0.01f);
}
void BM_RoutineSecondsFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::ManualLoop m;
    engine::Node* owner = m.Root()->AddChild("owner");
    for (int i = 0; i < n; ++i) owner->StartRoutine(WaitShort());
    for (auto _ : state) m.Step();
    PerItem(state, n);
}
BENCHMARK(BM_RoutineSecondsFrame)->Arg(10000);

// Posting 100,000 actions to the engine's main-thread queue and running them.
void BM_MainThreadQueue(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::MainThreadQueue q;
    int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) q.Post([&sum, i] { sum += i; });
        q.RunPending();
    }
    benchmark::DoNotOptimize(sum);
    PerItem(state, n);
}
BENCHMARK(BM_MainThreadQueue)->Arg(100000);

// The same through the shell's executor (bound actions, liveness check per action).
void BM_MainThreadEventExecutor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::ManualLoop m;
    engine::Node* owner = m.Root()->AddChild("owner");
    int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) game::MainThreadEventExecutor::ExecuteInUpdate({owner, [&sum, i] { sum += i; }});
        game::MainThreadEventExecutor::RunQueued();
    }
    benchmark::DoNotOptimize(sum);
    PerItem(state, n);
}
BENCHMARK(BM_MainThreadEventExecutor)->Arg(100000);

}  // namespace

// A thread switch with a long thread: every line of the old thread goes back to the pool and the new
// thread's lines come out of it (range(0) lines per switch).
static void BM_PoolThreadSwitch(benchmark::State& state) {
    engine::ManualLoop m;
    engine::NodeTemplate line("Line", [](engine::Node* parent) { return parent->AddChild("Line"); });
    engine::ObjectPool pool;
    engine::Node* content = m.Root()->AddChild("content");
    std::vector<engine::Node*> lines;
    for (int64_t i = 0; i < state.range(0); ++i) lines.push_back(pool.Spawn(line, content));
    for (auto _ : state) {
        for (engine::Node* n : lines) pool.Despawn(n);
        for (engine::Node*& n : lines) n = pool.Spawn(line, content);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PoolThreadSwitch)->Arg(20000);

// Despawning alone: the pool's own share of a thread switch (the tree's moves are not in it).
static void BM_PoolDespawn(benchmark::State& state) {
    engine::ManualLoop m;
    engine::NodeTemplate line("Line", [](engine::Node* parent) { return parent->AddChild("Line"); });
    engine::ObjectPool pool;
    engine::Node* content = m.Root()->AddChild("content");
    std::vector<engine::Node*> lines;
    for (int64_t i = 0; i < state.range(0); ++i) lines.push_back(pool.Spawn(line, content));
    for (auto _ : state) {
        for (engine::Node* n : lines) pool.Despawn(n);
        state.PauseTiming();
        for (engine::Node*& n : lines) n = pool.Spawn(line, n->Parent());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PoolDespawn)->Arg(20000);
