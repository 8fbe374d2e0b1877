// Dialogue runtime benchmarks: loading a large generated story from its JSON and from its compact
// form (time, peak memory, memory kept per fragment besides its text, the compact file's size;
// goals for the compact form: 5 ms and a 12 MB peak at 50,000 fragments, 20 ms and 40 MB at
// 200,000, 300 B kept per fragment, a file at most 1.5 times the best binary runtime's), flow
// throughput on a long linear chain, and the forecast of a pause with 10 guarded branches.
#include "dialogue/CompactStory.h"
#include "dialogue/FlowPlayer.h"
#include "dialogue/Log.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace dialogue;

// The counting allocator's figures (StepAndCompileBench.cpp).
void BenchHeapTrack(bool on);
long long BenchHeapGrowth();
long long BenchHeapPeak();

namespace {

// ---------------------------------------------------------------------------------------------
// Generated exports

struct Generated {
    std::string json;
};

void Quiet() {
    static const bool once = [] {
        SetLogSink([](LogLevel, std::string_view) {});
        return true;
    }();
    (void)once;
}

// `fragments` dialogue fragments in all, in chains of 100 lines (or one chain). With `choices`,
// every tenth line of a chain is followed by a choice of 2 or 3 player responses (PC fragments
// with menu texts; the first response of every other choice is guarded by a condition, every third
// choice sets the Choices feature) that join again at the next line; the responses count as
// fragments. The first `conditions` lines carry a distinct condition on their input pin and the
// first `instructions` a distinct instruction on their output pin. 82 variables in 7 namespaces.
std::string GenerateStory(int fragments, int conditions, int instructions, bool oneChain = false, bool choices = true) {
    std::string out;
    out.reserve(static_cast<std::size_t>(fragments) * 460);
    out +=
        R"x({"Format":"zodirid-story","Version":1,"Languages":["en"],"Packages":[{"Name":"Refs","Default":true},{"Name":"Story","Default":true}],"Variables":[)x";
    const char* ns[] = {"zidu", "player", "doruri", "tim", "vizavi", "daruvez", "leo"};
    const int counts[] = {10, 46, 8, 4, 4, 1, 9};
    for (int n = 0; n < 7; ++n) {
        out += fmt::format(R"x({}{{"Namespace":"{}","Variables":[)x", n ? "," : "", ns[n]);
        for (int v = 0; v < counts[n]; ++v) {
            if (v) out += ",";
            if (n == 1 && v < 7) {
                out += fmt::format(R"x({{"Name":"i{}","Type":"int","Default":{}}})x", v, v);
            } else if (n == 1 && v < 9) {
                out += fmt::format(R"x({{"Name":"s{}","Type":"string","Default":""}})x", v);
            } else {
                out += fmt::format(R"x({{"Name":"b{}","Type":"bool"}})x", v);
            }
        }
        out += "]}";
    }
    out += R"x(],"Conditions":[)x";
    for (int i = 0; i < conditions; ++i) {
        out += fmt::format(R"x({}{{"Hash":{},"Text":"player.i{} > {} && !zidu.b{} || player.s7 == \"k{}\""}})x",
                           i ? "," : "", i + 1, i % 7, i, i % 10, i);
    }
    out += R"x(],"Instructions":[)x";
    for (int i = 0; i < instructions; ++i) {
        out += fmt::format(
            R"x({}{{"Hash":{},"Text":"player.i{} += {}; leo.b{} = true; AnalyticsStepReached(\"{:03}_Step\")"}})x",
            i ? "," : "", -(i + 1), i % 7, i % 5, i % 9, i % 1000);
    }
    out += R"x(],"Objects":[{"Kind":"Entity","Id":1,"TechnicalName":"Leo","Package":"Refs","DisplayName":"Leo.Name"})x";
    // Fragment n has id 1000 + 4n, its input pin id + 1 and its output pin id + 2.
    const auto idOf = [](int n) { return 1000 + static_cast<std::uint64_t>(n) * 4; };
    std::string texts;
    int made = 0, line = 0, choice = 0;
    while (made < fragments) {
        const int self = made++;
        const std::uint64_t id = idOf(self);
        const bool chainEnd = (!oneChain && (line % 100) == 99) || made == fragments;
        // After this line: a choice of responses (when they and the next line still fit), then the next line.
        const int responses = choices && !chainEnd && (line % 10) == 9 && made + 3 < fragments ? 2 + choice % 2 : 0;
        std::string inPin = fmt::format(R"x({{"Id":{})x", id + 1);
        if (line < conditions) inPin += fmt::format(R"x(,"Condition":{})x", line + 1);
        inPin += "}";
        std::string outPin = fmt::format(R"x({{"Id":{})x", id + 2);
        if (line < instructions) outPin += fmt::format(R"x(,"Instruction":{})x", -(line + 1));
        if (!chainEnd) {
            outPin += R"x(,"Connections":[)x";
            for (int r = 0; r < std::max(responses, 1); ++r)
                outPin += fmt::format(R"x({}{{"Target":{},"Pin":{}}})x", r ? "," : "", idOf(self + 1 + r),
                                      idOf(self + 1 + r) + 1);
            outPin += "]";
        }
        outPin += "}";
        out += fmt::format(
            R"x(,{{"Kind":"DialogueFragment","Template":"Template_NPC","Id":{},"TechnicalName":"F{}","Package":"Story","Speaker":1,"Text":"F{}.Text","MenuText":"F{}.Text","Position":[0,{}],"Features":{{"AI":{{"Writing_AI":"2-3"}},"Seen":{{"Must_Be_Seen":{}}}}},"InputPins":[{}],"OutputPins":[{}]}})x",
            id, self, self, self, line * 10, line % 7 == 0 ? "true" : "false", inPin, outPin);
        texts += fmt::format(R"x(,"F{}.Text":"Message number {} of the story")x", self, line);
        if (responses) {
            const int next = self + 1 + responses;
            for (int r = 0; r < responses; ++r) {
                const int at = made++;
                const std::uint64_t rid = idOf(at);
                std::string rin = fmt::format(R"x({{"Id":{})x", rid + 1);
                if (r == 0 && choice % 2 == 1 && conditions > 0) rin += fmt::format(R"x(,"Condition":{})x", choice % conditions + 1);
                rin += "}";
                const std::string features =
                    choice % 3 == 0 && r == responses - 1
                        ? R"x(,"Features":{"Choices":{"Choice_Locked":true,"Choice_Price":"2"}})x"
                        : "";
                out += fmt::format(
                    R"x(,{{"Kind":"DialogueFragment","Template":"Template_PC","Id":{},"TechnicalName":"F{}","Package":"Story","Text":"F{}.Text","MenuText":"F{}.Menu","Position":[0,{}]{},"InputPins":[{}],"OutputPins":[{{"Id":{},"Connections":[{{"Target":{},"Pin":{}}}]}}]}})x",
                    rid, at, at, at, line * 10 + 1 + r, features, rin, rid + 2, idOf(next), idOf(next) + 1);
                texts += fmt::format(R"x(,"F{}.Text":"Answer {} to message {}","F{}.Menu":"Answer {}")x", at, r, line, at, r);
            }
            ++choice;
        }
        ++line;
    }
    out += R"x(],"Localization":{"en":{"Leo.Name":"Leo")x";
    out += texts;
    out += "}}}";
    return out;
}

long ReadStatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return 0;
}

void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}


// Bytes of the story's texts (every language): what "besides its text" leaves out.
double TextBytes(const ArticyDatabase& db) {
    double n = 0;
    for (const std::string& l : db.GetLocalization().Languages()) {
        for (const auto& [key, text] : db.GetLocalization().Texts(l)) n += static_cast<double>(text.size());
    }
    return n;
}

// Loads with `load` once per iteration; reports time, the heap peak above the start, the heap the
// database keeps per fragment besides its text, and the MB of compact file it maps (file pages
// its strings are read from in place: not heap, so not in the peak or the kept figure).
// (The heap figures come from the counting allocator of StepAndCompileBench.cpp: every block the
// load allocates through operator new, which is every block of the runtime.)
template <class Load>
void MeasureLoad(benchmark::State& state, int fragments, Load load) {
    double peakMb = 0, keptPerFragment = 0, mappedMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchHeapTrack(true);
        state.ResumeTiming();
        LoadResult r = load();
        state.PauseTiming();
        BenchHeapTrack(false);
        const double grown = static_cast<double>(BenchHeapGrowth()), peak = static_cast<double>(BenchHeapPeak());
        if (!r) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        peakMb = std::max(peakMb, peak / (1024.0 * 1024.0));
        // A database read from its mapped compact file keeps its strings (texts too) in the
        // file's pages, not on the heap: there the heap holds no text to leave out.
        const std::size_t mapped = r.database->MappedBytes();
        mappedMb = static_cast<double>(mapped) / (1024.0 * 1024.0);
        keptPerFragment = (grown - (mapped ? 0.0 : TextBytes(*r.database))) / fragments;
        r.database.reset();
        state.ResumeTiming();
    }
    state.counters["fragments"] = fragments;
    state.counters["peak_MB"] = peakMb;
    state.counters["kept_B_per_fragment"] = keptPerFragment;  // heap only
    state.counters["mapped_MB"] = mappedMb;                   // file pages the strings are read from
    // The compact load's goals: the level of the best binary runtime measured beside it (read and
    // load of its own binary form: 50k lines 5.6 ms / 9.2 MB, 200k 22 ms / 26 MB), growing linearly.
    state.counters["goal_ms"] = fragments <= 50000 ? 5 : 20;
    state.counters["goal_peak_MB"] = fragments <= 50000 ? 12 : 40;
    state.counters["goal_kept_B"] = 300;
}

// The generated story written as storyc would: story.json and story.zsb in a folder of the
// benchmark's own (removed when the process ends).
std::filesystem::path WrittenStory(int fragments) {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / fmt::format("zodirid-bench-{}", getpid());
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        return true;
    }();
    (void)cleanup;
    const std::filesystem::path json = dir / fmt::format("story{}", fragments) / "story.json";
    if (!std::filesystem::exists(json)) {
        std::filesystem::create_directories(json.parent_path());
        const std::string text = GenerateStory(fragments, fragments / 5, fragments / 5);
        LoadResult r = ArticyDatabase::LoadFromString(text, "generated");
        if (!r) return {};
        std::ofstream(json, std::ios::binary) << text;
        std::ofstream(CompactStoryPath(json), std::ios::binary)
            << WriteCompactStory(*r.database, text, FileModifiedTicks(json));
    }
    return json;
}

// ---------------------------------------------------------------------------------------------
// Benchmarks

// The game's load: story.json with its compact form beside it (checked against the JSON, then read).
void BM_LoadStoryFile(benchmark::State& state) {
    Quiet();
    const int fragments = static_cast<int>(state.range(0));
    const std::filesystem::path json = WrittenStory(fragments);
    if (json.empty()) return state.SkipWithError("the generated story does not load");
    std::error_code ec;
    state.counters["compact_MB"] = std::filesystem::file_size(CompactStoryPath(json), ec) / (1024.0 * 1024.0);
    // At most 1.5 times that runtime's binary of the same story (2.8 MB at 50k, 18.4 MB at 200k).
    state.counters["goal_compact_MB"] = 1.5 * (fragments <= 50000 ? 2.8 : 18.4);
    MeasureLoad(state, fragments, [&] { return ArticyDatabase::LoadFromFile(json); });
}
BENCHMARK(BM_LoadStoryFile)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The JSON alone (the interchange form, and the fallback when the compact file is missing or stale).
void BM_LoadStoryJson(benchmark::State& state) {
    Quiet();
    const int fragments = static_cast<int>(state.range(0));
    const std::string json = GenerateStory(fragments, fragments / 5, fragments / 5);
    MeasureLoad(state, fragments, [&] { return ArticyDatabase::LoadFromString(json, "generated"); });
    // The goal is the game's load (the compact form); this form has none.
    for (const char* goal : {"goal_kept_B", "goal_ms", "goal_peak_MB"}) state.counters.erase(goal);
}
BENCHMARK(BM_LoadStoryJson)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadAndCompile50kFragments20kScripts(benchmark::State& state) {
    Quiet();
    const std::string json = GenerateStory(50000, 10000, 10000);
    double peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeak();
        const long before = ReadStatusKb("VmRSS");
        state.ResumeTiming();
        LoadResult r = ArticyDatabase::LoadFromString(json, "generated");
        state.PauseTiming();
        if (!r) state.SkipWithError(r.error.c_str());
        peakMb = std::max(peakMb, (ReadStatusKb("VmHWM") - before) / 1024.0);
        r.database.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakMb;
    state.counters["export_MB"] = json.size() / (1024.0 * 1024.0);
}
// The JSON with every script compiled at once: the fallback when the compact form is missing or stale, so
// it carries no goal of its own (the load goal is the game's load, BM_LoadStoryFile).
BENCHMARK(BM_LoadAndCompile50kFragments20kScripts)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PausesOnLinearChain(benchmark::State& state) {
    Quiet();
    // One chain of 10,000 fragments, started again at its end.
    std::string json = GenerateStory(10000, 0, 0, true, false);
    LoadResult r = ArticyDatabase::LoadFromString(json, "chain");
    if (!r) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    ArticyDatabase& db = *r.database;
    ArticyFlowPlayer player(db);
    std::int64_t pauses = 0;
    player.OnFlowPlayerPaused = [&](ArticyObject*) { ++pauses; };
    ArticyObject* first = db.GetObject("F0");
    player.StartOn(first);
    for (auto _ : state) {
        if (player.AvailableBranches().empty()) {
            player.StartOn(first);
        } else {
            player.Continue();
        }
    }
    state.SetItemsProcessed(pauses);
    state.counters["pauses_per_s"] = benchmark::Counter(static_cast<double>(pauses), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PausesOnLinearChain);

void BM_Forecast10GuardedBranches(benchmark::State& state) {
    Quiet();
    std::string json = R"({"Format":"zodirid-story","Languages":["en"],"Packages":[{"Name":"P","Default":true}],
      "Variables":[{"Namespace":"player","Variables":[{"Name":"n","Type":"int","Default":5},{"Name":"flag","Type":"bool","Default":true}]}],
      "Conditions":[)";
    for (int i = 0; i < 10; ++i)
        json += fmt::format(R"x({}{{"Hash":{},"Text":"player.n > {} && player.flag"}})x", i ? "," : "", i + 1, i);
    json += R"x(],"Instructions":[{"Hash":100,"Text":"player.n += 1"}],"Objects":[)x";
    std::string conns;
    for (int i = 0; i < 10; ++i)
        conns += fmt::format(R"x({}{{"Target":{},"Pin":{}}})x", i ? "," : "", 100 + i * 3, 101 + i * 3);
    json += fmt::format(
        R"x({{"Kind":"DialogueFragment","Id":10,"TechnicalName":"Ask","Package":"P","InputPins":[{{"Id":11}}],"OutputPins":[{{"Id":12,"Instruction":100,"Connections":[{}]}}]}})x",
        conns);
    for (int i = 0; i < 10; ++i)
        json += fmt::format(
            R"x(,{{"Kind":"DialogueFragment","Template":"Template_PC","Id":{},"TechnicalName":"R{}","Package":"P","InputPins":[{{"Id":{},"Condition":{}}}],"OutputPins":[{{"Id":{}}}]}})x",
            100 + i * 3, i, 101 + i * 3, i + 1, 102 + i * 3);
    json += "]}";
    LoadResult r = ArticyDatabase::LoadFromString(json, "forecast");
    if (!r) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    ArticyFlowPlayer player(*r.database);
    ArticyObject* ask = r.database->GetObject("Ask");
    for (auto _ : state) {
        player.StartOn(ask);  // pausing on a fragment forecasts its branches
        benchmark::DoNotOptimize(player.AvailableBranches().data());
    }
    if (player.AvailableBranches().size() != 10) state.SkipWithError("expected 10 branches");
}
BENCHMARK(BM_Forecast10GuardedBranches);

}  // namespace
