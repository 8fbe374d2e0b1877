// What claiming push messages costs: N ids claimed one after the other into a fresh record (each
// claim durable before it returns), as a burst of N gifts in the drop folder or the inbox would.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/messaging/PushInbox.h"

namespace {

void ClaimIds(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "zodirid-bench-push";
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        state.ResumeTiming();
        platform::AppliedPushIds record((dir / "push_applied.json").string());
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(record.Record("gift-" + std::to_string(i)));
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ClaimIds)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
