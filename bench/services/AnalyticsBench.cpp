// What an analytics event costs the frame that sends it, and what the collector's queue costs.
//
//   EventToBothServices   AnalyticsManager::LogEventWithGlobalParameters with a JSONL file for the
//                         cloud analytics and the collector sink (on-disk queue append) for the engine
//   JsonlLine             one event appended to the day's file
//   QueueRewrite/N        the collector sink after a sent batch: the queue of N events written again
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "game/services/AnalyticsManager.h"
#include "game/shell/GameManager.h"
#include "platform/web/FakeWebRequests.h"

namespace {

std::string BenchDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string("zodirid-bench-") + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

const game::AnalyticsParameters kParams = {{"context_of_offer", std::string("zodirid ad")},
                                           {"name", std::string("EndChapterReward")},
                                           {"amount", int32_t{50}}};

void EventToBothServices(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    const std::string dir = BenchDir("event");
    engine::ManualLoop loop;
    auto* hub = loop.Root()->AddChild("Hub")->AddComponent<game::GameManager>();
    hub->hasInitServices = true;
    auto* analytics = loop.Root()->AddChild("Analytics")->AddComponent<game::AnalyticsManager>();
    hub->analyticsManager = analytics;
    engine::Log::SetEnabled(false);  // the hub turned it on when it woke
    analytics->cloudSink = std::make_shared<platform::JsonlAnalyticsSink>(platform::JsonlSinkOptions{dir, "cloud", 1ull << 40, 14});
    platform::HttpSinkOptions http;
    http.collectorUrl = "https://collector.invalid/batch";
    http.queueDirectory = dir + "/queue";
    http.maxQueuedEvents = 1u << 30;
    analytics->engineSink = std::make_shared<platform::HttpAnalyticsSink>(http, std::make_shared<platform::FakeWebRequests>());
    for (auto _ : state) {
        analytics->LogEventWithGlobalParameters("hc_earned", kParams);
        if (analytics->sentEvents.size() > 1000) analytics->sentEvents.clear();
    }
    state.SetItemsProcessed(state.iterations());
    engine::Log::SetEnabled(true);
}
BENCHMARK(EventToBothServices);

void JsonlLine(benchmark::State& state) {
    const std::string dir = BenchDir("jsonl");
    platform::JsonlAnalyticsSink sink({dir, "cloud", 1ull << 40, 14});
    const platform::AnalyticsParams params = {{"current_chapter_number", int64_t{3}},
                                              {"game_time_total", 1234.5},
                                              {"current_flow_position", std::string("Dlg_Chapter03_0042")},
                                              {"amount", int64_t{50}}};
    for (auto _ : state) sink.LogEvent("hc_earned", params);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(JsonlLine);

void QueueRewrite(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    const std::string dir = BenchDir("queue");
    auto web = std::make_shared<platform::FakeWebRequests>();
    platform::HttpSinkOptions o;
    o.collectorUrl = "https://collector.invalid/batch";
    o.queueDirectory = dir;
    o.batchSize = 1;
    o.maxQueuedEvents = static_cast<size_t>(state.range(0)) + 1;
    platform::HttpAnalyticsSink sink(o, web);
    const platform::AnalyticsParams params = {{"current_flow_position", std::string("Dlg_Chapter03_0042")},
                                              {"amount", int64_t{50}}};
    for (int i = 0; i < state.range(0); ++i) sink.LogEvent("hc_earned", params);
    double now = 0.0;
    for (auto _ : state) {
        sink.LogEvent("hc_earned", params);
        sink.Tick(now += 1.0);                       // a batch of one goes out
        web->AnswerNext({true, 200, "ok", ""});      // and its success rewrites the queue
    }
    engine::Log::SetEnabled(true);
}
BENCHMARK(QueueRewrite)->Arg(100)->Arg(2000);

}  // namespace
