// The story spine on the clock: an hour of autoplay on the starter story (headless, frames of
// 1/30 s), and the pause-to-log path of one conversant message.
#include "app/GameSession.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/shell/GameManager.h"

#include <benchmark/benchmark.h>

namespace {

app::SessionSettings StarterSettings(double runFor) {
    app::SessionSettings settings;
    settings.configFile = std::string(ZODIRID_CONTENT_DIR) + "/game.json";
    settings.storyFile = std::string(ZODIRID_GENERATED_CONTENT_DIR) + "/story/story.json";
    settings.autoplaySeed = 1;
    settings.runFor = runFor;
    settings.backgroundLoad = false;
    return settings;
}

// A whole headless hour: loader, start-up, the story to its interlude, then idle frames.
void BM_HeadlessAutoplayHour(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    engine::Files::SetPersistentDataPath("/tmp/zodirid-bench");
    size_t frames = 0;
    for (auto _ : state) {
        app::GameSession session(StarterSettings(3600));
        if (!session.Begin()) {
            state.SkipWithError(session.Error().c_str());
            break;
        }
        while (!session.Finished()) {
            session.Step();
            ++frames;
        }
        if (!session.Error().empty()) {
            state.SkipWithError(session.Error().c_str());
            break;
        }
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    engine::Log::SetEnabled(true);
}
BENCHMARK(BM_HeadlessAutoplayHour)->Unit(benchmark::kMillisecond);

// The start-up alone: loader, story load, scene build, services, first pause.
void BM_StartUpToFirstPause(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    engine::Files::SetPersistentDataPath("/tmp/zodirid-bench");
    for (auto _ : state) {
        app::GameSession session(StarterSettings(3600));
        if (!session.Begin()) {
            state.SkipWithError(session.Error().c_str());
            break;
        }
        while (!(session.Scene() && session.Scene()->hub && session.Scene()->hub->gameLoadedAndStarted)) {
            if (session.Finished()) {
                state.SkipWithError(session.Error().c_str());
                return;
            }
            session.Step();
        }
    }
    engine::Log::SetEnabled(true);
}
BENCHMARK(BM_StartUpToFirstPause)->Unit(benchmark::kMillisecond);

}  // namespace
