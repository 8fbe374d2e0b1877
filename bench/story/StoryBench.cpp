// The story spine on the clock: an hour of autoplay on the starter story (headless, frames of
// 1/30 s), and the pause-to-log path of one conversant message.
#include "app/GameSession.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/shell/GameManager.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Both session benchmarks build their settings here, so they run the same story with the same
// fixed seed; runFor is the session's length in seconds, 3600 for the hour.
app::SessionSettings StarterSettings(double runFor) {
    app::SessionSettings settings;
    settings.configFile = std::string(ZODIRID_CONTENT_DIR) + "/game.json";
    settings.storyFile = std::string(ZODIRID_GENERATED_CONTENT_DIR) + "/story/story.json";
    settings.autoplaySeed = 1;
    settings.runFor = runFor;
    settings.backgroundLoad = false;
    return settings;
}

// A whole headless hour: loader, start-up, the story to its interlude, then idle frames. Beside
// it, the mean frame (every Step of the hour, start-up not counted; goal: at most 0.8 us).
void BM_HeadlessAutoplayHour(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    engine::Files::SetPersistentDataPath("/tmp/zodirid-bench");
    // Both totals run across all iterations, so the mean frame is weighted over every hour played
    // rather than taken from the last one.
    size_t frames = 0;
    double stepSeconds = 0;
    for (auto _ : state) {
        app::GameSession session(StarterSettings(3600));
        if (!session.Begin()) {
            state.SkipWithError(session.Error().c_str());
            break;
        }
        // This clock starts after Begin has returned, while the benchmark's own time also covers
        // building the session, Begin and its destruction.
        const auto start = std::chrono::steady_clock::now();
        while (!session.Finished()) {
            session.Step();
            ++frames;
        }
        stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A session can also finish because it failed, so the error is read after the loop;
        // otherwise a run cut short would pass as a fast hour.
        if (!session.Error().empty()) {
            state.SkipWithError(session.Error().c_str());
            break;
        }
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    // Already a ratio, so it is stored plain, unlike frames, which is divided by the iterations.
    // For example, 108,000 frames in 0.0864 s give 0.8 us; with no frames it stays 0 instead of
    // dividing by zero.
    state.counters["us_per_frame"] = frames ? stepSeconds * 1e6 / static_cast<double>(frames) : 0.0;
    state.counters["goal_us_per_frame"] = 0.8;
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
        // Scene and hub are tested for null before the flag is read, as either may not exist
        // during the first steps.
        while (!(session.Scene() && session.Scene()->hub && session.Scene()->hub->gameLoadedAndStarted)) {
            // A session that ends before the flag is set would otherwise keep this loop turning
            // forever.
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

// The first frame of a real launch: from exec of zodirid (a window on SDL's dummy video driver) to
// its "First frame shown" log line, read from the child's output. Goal: at most 40 ms.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>

extern char** environ;

namespace {

void BM_ExecToFirstFrame(benchmark::State& state) {
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink adds no terminator, so its count sets the length, and -1 becomes an empty path.
    // Going up twice and down again turns /b/bench/x into /b/src/app/zodirid.
    const std::filesystem::path game = std::filesystem::path(std::string(self, n > 0 ? n : 0)).parent_path().parent_path() /
                                       "src" / "app" / "zodirid";
    if (!std::filesystem::exists(game)) {
        state.SkipWithError("zodirid is not built");
        return;
    }
    const std::string dataDir = "/tmp/zodirid-bench-first-frame";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // rfind from position 0 is a starts-with test. Inherited driver settings are dropped so
        // that the two added below are the only ones of their name.
        if (std::string_view(*e).rfind("SDL_VIDEODRIVER=", 0) != 0 && std::string_view(*e).rfind("SDL_AUDIODRIVER=", 0) != 0)
            env.emplace_back(*e);
    }
    env.emplace_back("SDL_VIDEODRIVER=dummy");
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    // The pointers are taken only once env is complete, since a growing vector would move its
    // strings and leave them dangling.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string gamePath = game.string(), flag = "--data-dir";
    std::vector<char*> argv = {gamePath.data(), flag.data(), const_cast<char*>(dataDir.c_str()), nullptr};
    double total = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output and error both go into the pipe, so the awaited line is found on either stream.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, gamePath.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end, or read would never report end of file after the
        // child exits early.
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            state.SkipWithError("could not start zodirid");
            return;
        }
        std::string seen;
        char buf[4096];
        bool shown = false;
        while (!shown) {
            const ssize_t got = read(out[0], buf, sizeof buf);
            if (got <= 0) break;
            // Output is gathered because the awaited text may be split between two reads.
            seen.append(buf, static_cast<size_t>(got));
            shown = seen.find("First frame shown") != std::string::npos;
        }
        // Taken before the child is stopped, so its shutdown is not counted.
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        kill(pid, SIGTERM);
        close(out[0]);
        // Reaping the child leaves no zombie and keeps it from overlapping the next launch.
        waitpid(pid, nullptr, 0);
        if (!shown) {
            state.SkipWithError("zodirid ended before its first frame");
            return;
        }
        // Manual time is given in seconds: 35 ms is passed as 0.035.
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    state.counters["first_frame_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    state.counters["goal_ms"] = 40;
}
BENCHMARK(BM_ExecToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
