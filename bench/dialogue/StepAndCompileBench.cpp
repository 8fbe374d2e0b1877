// Story compiler and text-stepping benchmarks.
//
// - BM_StorycBuild/N/C: the storyc program building a generated source of N lines into its export
//   and compact form, linear (C = 0) or with a choice every ten lines (C = 1): the median wall time
//   of its runs and its peak resident memory (goal: linear growth, 200,000 lines with choices in
//   at most 0.6 s and 150 MB).
// - BM_StepWithText/N: the flow player stepping a story of N fragments while reading each line's
//   text the allocation-free way the game's hot path uses (goal: at least 20 M lines/s at 200,000,
//   flat from 1,000 to 200,000, and 0 heap allocations per line, counted by a replaced
//   operator new; a line's text is found where it was last found, without comparing its key).
// - BM_ScriptCompile: compiling 20,000 distinct scripts (half conditions, half instructions): the
//   time per script and the heap bytes each compiled script keeps.
// - BM_ScriptCondition / BM_ScriptInstruction: running one compiled condition (ints, a string
//   compare, && and ||) and one instruction (an assignment and a method call with a constant and an
//   int argument); goal: 0 heap allocations per run.
#include "dialogue/FlowPlayer.h"
#include "dialogue/Log.h"
#include "dialogue/Script.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

extern char** environ;

namespace {
std::atomic<long long> gAllocations{0};
// While a load benchmark measures: the bytes allocated less the bytes freed since it began, and
// the most that ever was (the other benchmarks pay one relaxed load per allocation).
std::atomic<bool> gTracking{false};
std::atomic<long long> gHeapGrowth{0};
std::atomic<long long> gHeapPeak{0};
}  // namespace

// Starts a measure afresh (on) or ends it, keeping its figures (off).
void BenchHeapTrack(bool on) {
    if (on) {
        gHeapGrowth.store(0);
        gHeapPeak.store(0);
    }
    gTracking.store(on);
}
long long BenchHeapGrowth() {
    return gHeapGrowth.load();
}
long long BenchHeapPeak() {
    return gHeapPeak.load();
}

// The replacements below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts every heap allocation of the benchmark process and the bytes in use.
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        if (gTracking.load(std::memory_order_relaxed)) {
            const auto bytes = static_cast<long long>(malloc_usable_size(p));
            const long long now = gHeapGrowth.fetch_add(bytes) + bytes;
            long long peak = gHeapPeak.load(std::memory_order_relaxed);
            while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
            }
        }
        return p;
    }
    throw std::bad_alloc();
}
namespace {
void Release(void* p) noexcept {
    if (p && gTracking.load(std::memory_order_relaxed))
        gHeapGrowth.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
}  // namespace
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}

using namespace dialogue;

namespace {

void Quiet() {
    static const bool once = [] {
        SetLogSink([](LogLevel, std::string_view) {});
        return true;
    }();
    (void)once;
}

// A story source of about `lines` lines: dialogues of 50 lines, with `choices` a two-option choice
// every ten.
std::string GenerateSource(int lines, bool choices) {
    std::string s = "package Story default\nentity Leo \"Leo\" lines=NPC\nentity Me \"You\" lines=PC\n"
                    "variables player\n    int trust\n    string name = \"Alex\"\nflow Main\n";
    int written = 7;
    for (int d = 0; written < lines; ++d) {
        s += fmt::format("    dialogue D{}\n", d);
        ++written;
        for (int i = 0; i < 50 && written < lines; ++i) {
            if (choices && i % 10 == 9) {
                s += fmt::format(
                    "        choice\n            * Me: Sure {0}-{1}\n                do player.trust += 1\n"
                    "            * Me: No way {0}-{1} | menu=\"No\"\n",
                    d, i);
                written += 4;
            } else {
                s += fmt::format("        Leo: Line {} of dialogue {}, {{player.name}}? | ai=2-3\n", i, d);
                ++written;
            }
        }
    }
    return s;
}

// The storyc program built beside this benchmark (empty when it is not built).
std::filesystem::path Storyc() {
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::filesystem::path storyc =
        std::filesystem::path(std::string(self, n > 0 ? n : 0)).parent_path().parent_path() / "tools" / "storyc" / "storyc";
    return std::filesystem::exists(storyc) ? storyc : std::filesystem::path();
}

void BM_StorycBuild(benchmark::State& state) {
    const std::filesystem::path storyc = Storyc();
    if (storyc.empty()) return state.SkipWithError("storyc is not built");
    const int lines = static_cast<int>(state.range(0));
    const bool choices = state.range(1) != 0;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / fmt::format("zodirid-bench-storyc-{}", getpid());
    std::filesystem::create_directories(dir);
    const std::string source = (dir / "story.story").string(), output = (dir / "story.json").string();
    std::ofstream(source, std::ios::binary) << GenerateSource(lines, choices);
    std::string program = storyc.string(), build = "build", flag = "-o";
    std::vector<char*> argv = {program.data(), build.data(), const_cast<char*>(source.c_str()), flag.data(),
                               const_cast<char*>(output.c_str()), nullptr};
    std::vector<double> seconds;
    double peakMb = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("could not start storyc");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("storyc failed");
            break;
        }
        state.SetIterationTime(s);
        seconds.push_back(s);
        peakMb = std::max(peakMb, static_cast<double>(usage.ru_maxrss) / 1024.0);  // ru_maxrss is in KiB
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (seconds.empty()) return;
    std::sort(seconds.begin(), seconds.end());
    state.counters["lines"] = lines;
    state.counters["choices"] = choices;
    state.counters["median_s"] = seconds[seconds.size() / 2];
    state.counters["peak_MB"] = peakMb;  // resident, the whole process
    state.counters["goal_s_at_200k"] = 0.6;
    state.counters["goal_peak_MB_at_200k"] = 150;
}
BENCHMARK(BM_StorycBuild)
    ->ArgsProduct({{10000, 50000, 200000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Script benchmarks: a namespace of a few variables of each type.
void DeclareScriptVariables(ArticyGlobalVariables& vars) {
    vars.DeclareVariable("player", "trust", VariableType::Int, Value(3));
    vars.DeclareVariable("player", "gifts", VariableType::Int, Value(2));
    vars.DeclareVariable("player", "rated", VariableType::Bool, Value(false));
    vars.DeclareVariable("player", "name", VariableType::String, Value("Alex"));
}

// The i-th of a set of distinct scripts shaped like a story's.
std::string BenchScript(int i, bool condition) {
    if (condition)
        return fmt::format("player.trust >= {} && player.name == \"Alex\" || !player.rated && player.gifts < {}", i,
                           i % 7);
    return fmt::format("player.trust += {}; AnalyticsStepReached(\"{:03}_Step\")", i % 5 + 1, i);
}

void BM_ScriptCompile(benchmark::State& state) {
    Quiet();
    ArticyGlobalVariables vars;
    DeclareScriptVariables(vars);
    constexpr int kScripts = 20000;
    std::vector<std::string> texts;
    for (int i = 0; i < kScripts; ++i) texts.push_back(BenchScript(i, i % 2 == 0));
    std::vector<ConditionFn> conditions;
    std::vector<InstructionFn> instructions;
    conditions.reserve(kScripts / 2);
    instructions.reserve(kScripts / 2);
    long long kept = 0;
    for (auto _ : state) {
        conditions.clear();
        instructions.clear();
        BenchHeapTrack(true);
        ScriptError err;
        for (int i = 0; i < kScripts; ++i) {
            if (i % 2 == 0)
                conditions.push_back(CompileCondition(texts[i], vars, err));
            else
                instructions.push_back(CompileInstruction(texts[i], vars, err));
        }
        BenchHeapTrack(false);
        kept = BenchHeapGrowth();
        if (!conditions.back() || !instructions.back()) state.SkipWithError(err.message.c_str());
    }
    state.counters["us_per_script"] =
        benchmark::Counter(static_cast<double>(kScripts) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The compiled object itself plus what it keeps on the heap.
    state.counters["bytes_per_script"] =
        static_cast<double>(kept) / kScripts + static_cast<double>(sizeof(ConditionFn));
}
BENCHMARK(BM_ScriptCompile)->Unit(benchmark::kMillisecond);

// Counts the calls; does nothing else.
class NullProvider final : public IScriptMethodProvider {
public:
    long long calls = 0;
    void AnalyticsChoiceMade(const std::string&, const std::string&) override { ++calls; }
    void AnalyticsStepReached(const std::string&) override { ++calls; }
    void GroupedConversationFinished() override { ++calls; }
    void SaveGame() override { ++calls; }
    void OpenRating() override { ++calls; }
    void PlayAdFromFlow(const std::string&) override { ++calls; }
    void AddToHardCurrency(const std::string&, const std::string&) override { ++calls; }
    void CheckIfRVAvailable() override { ++calls; }
    void AdPresented(const std::string&) override { ++calls; }
    void AnalyticsNameChosen() override { ++calls; }
    void UnlockAchievement(const std::string&) override { ++calls; }
    void OpenMenuFromFlow(const std::string&) override { ++calls; }
    void OpenQuenvoInstagramPage() override { ++calls; }
    void AnalyticsPremiumChoicePresented(const std::string&, const std::string&) override { ++calls; }
    void AnalyticsStoryReached(const std::string&) override { ++calls; }
    void OpenStorePage(const std::string&) override { ++calls; }
    void SetProfilePicture(const std::string&, const std::string&) override { ++calls; }
    void ReachEnding(const std::string&) override { ++calls; }
};

void BM_ScriptCondition(benchmark::State& state) {
    Quiet();
    ArticyGlobalVariables vars;
    DeclareScriptVariables(vars);
    ScriptError err;
    const ConditionFn fn = CompileCondition(
        "player.trust >= 3 && player.name == \"Alex\" && !(player.gifts * 2 > 10) || player.rated", vars, err);
    if (!fn) {
        state.SkipWithError(err.message.c_str());
        return;
    }
    NullProvider provider;
    long long held = 0;
    const long long allocationsBefore = gAllocations.load();
    for (auto _ : state) held += fn(vars, &provider);
    benchmark::DoNotOptimize(held);
    state.counters["allocs_per_run"] =
        static_cast<double>(gAllocations.load() - allocationsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScriptCondition);

void BM_ScriptInstruction(benchmark::State& state) {
    Quiet();
    ArticyGlobalVariables vars;
    DeclareScriptVariables(vars);
    ScriptError err;
    const InstructionFn fn = CompileInstruction(
        "player.trust += 1; player.rated = player.trust > 5; AnalyticsChoiceMade(\"PremiumChoiceOfChapter12\", "
        "player.trust)",
        vars, err);
    if (!fn) {
        state.SkipWithError(err.message.c_str());
        return;
    }
    NullProvider provider;
    const long long allocationsBefore = gAllocations.load();
    for (auto _ : state) fn(vars, &provider);
    benchmark::DoNotOptimize(provider.calls);
    state.counters["allocs_per_run"] =
        static_cast<double>(gAllocations.load() - allocationsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScriptInstruction);

// A story of `fragments` NPC lines in chains of 100, each text 30 characters (past the small-string
// buffer, so any copy would allocate).
std::string GenerateChains(int fragments) {
    std::string out =
        R"x({"Format":"zodirid-story","Version":1,"Languages":["en"],"Packages":[{"Name":"Story","Default":true}],"Variables":[],"Conditions":[],"Instructions":[],"Objects":[{"Kind":"Entity","Id":1,"TechnicalName":"Leo","Package":"Story","DisplayName":"Leo.Name"})x";
    for (int i = 0; i < fragments; ++i) {
        const std::uint64_t id = 1000 + static_cast<std::uint64_t>(i) * 4;
        const bool last = (i % 100) == 99 || i == fragments - 1;
        std::string outPin = fmt::format(R"x({{"Id":{})x", id + 2);
        if (!last) outPin += fmt::format(R"x(,"Connections":[{{"Target":{},"Pin":{}}}])x", id + 4, id + 5);
        outPin += "}";
        out += fmt::format(
            R"x(,{{"Kind":"DialogueFragment","Template":"Template_NPC","Id":{},"TechnicalName":"F{}","Package":"Story","Speaker":1,"Text":"F{}.Text","Position":[0,{}],"InputPins":[{{"Id":{}}}],"OutputPins":[{}]}})x",
            id, i, i, i * 10, id + 1, outPin);
    }
    out += R"x(],"Localization":{"en":{"Leo.Name":"Leo")x";
    for (int i = 0; i < fragments; ++i) out += fmt::format(R"x(,"F{}.Text":"Message number {:06} of the story")x", i, i);
    out += "}}}";
    return out;
}

void BM_StepWithText(benchmark::State& state) {
    Quiet();
    const int fragments = static_cast<int>(state.range(0));
    LoadResult r = ArticyDatabase::LoadFromString(GenerateChains(fragments), "chains");
    if (!r) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    ArticyDatabase& db = *r.database;
    ArticyFlowPlayer player(db);
    std::string scratch;
    scratch.reserve(256);
    std::size_t chars = 0;
    long long lines = 0;
    player.OnFlowPlayerPaused = [&](ArticyObject* paused) {
        if (auto* fragment = paused ? paused->As<DialogueFragment>() : nullptr) {
            chars += fragment->TextView(scratch).size();
            if (fragment->As<Template_NPC>()) ++lines;
        }
    };
    std::vector<ArticyObject*> starts;
    for (int i = 0; i < fragments; i += 100) starts.push_back(db.GetObject(fmt::format("F{}", i)));
    std::size_t next = 0;
    player.StartOn(starts[next]);
    // Warm up: the first pass may grow the player's own buffers.
    for (int i = 0; i < 1000; ++i) {
        if (player.AvailableBranches().empty()) player.StartOn(starts[next = (next + 1) % starts.size()]);
        else player.Continue();
    }
    const long long linesBefore = lines;
    const long long allocationsBefore = gAllocations.load();
    for (auto _ : state) {
        if (player.AvailableBranches().empty()) {
            next = (next + 1) % starts.size();
            player.StartOn(starts[next]);
        } else {
            player.Continue();
        }
    }
    const long long stepped = lines - linesBefore;
    benchmark::DoNotOptimize(chars);
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(stepped), benchmark::Counter::kIsRate);
    state.counters["allocs_per_line"] =
        stepped ? static_cast<double>(gAllocations.load() - allocationsBefore) / static_cast<double>(stepped) : 0.0;
    state.counters["goal_Mlines_per_s_at_200k"] = 20;
}
BENCHMARK(BM_StepWithText)->Arg(1000)->Arg(50000)->Arg(200000);

}  // namespace
