// The analytics sinks: the HTTP sink against the local test server (batches, retry after a failure,
// a restart with a queued batch, the queue bound) and the JSONL sink (a file a day, the size bound,
// old days pruned), both without credentials.
#include "platform/analytics/AnalyticsSink.h"
#include "platform/auth/WebDavAccount.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/TestDirectory.h"
#include "platform/TestHttpServer.h"

using platform::AnalyticsParams;
using platform::HttpAnalyticsSink;
using platform::HttpSinkOptions;
using platform::JsonlAnalyticsSink;
using platform::JsonlSinkOptions;
using testing_support::PumpedQueue;
using testing_support::TestDirectory;
using testing_support::TestHttpServer;

namespace {

// Parsing does not throw: a broken line becomes a discarded value in the list, and a file that
// cannot be opened gives an empty list. Callers therefore check the size before they look at a
// line.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return lines;
}

// The number identifies the event in what the collector receives. The password is there to be
// filtered out, so that a test can search a request body for its value.
AnalyticsParams Numbered(int i) {
    return {{"n", int64_t{i}}, {"password", std::string("hunter2")}};
}

// Everything one HTTP sink needs, kept outside the sink, so a test can destroy the sink and make
// another on the same server and queue directory, as a restart of the game would.
struct HttpRig {
    TestHttpServer server;
    PumpedQueue queue;
    TestDirectory dir;
    // Posts its results to the queue, so it is declared after it and destroyed before it.
    std::shared_ptr<platform::CurlWebRequests> web = std::make_shared<platform::CurlWebRequests>(queue.Poster());
    double now = 0.0;

    // Batches of 3, a partial batch after 10 s, a first retry after 5 s; the times in the tests
    // are chosen around these. Calling it again on the same rig reads back what the previous sink
    // left on disk, so that sink should be destroyed first.
    std::unique_ptr<HttpAnalyticsSink> Make(size_t maxQueued = 100) {
        HttpSinkOptions o;
        o.collectorUrl = server.Url("/collect");
        o.queueDirectory = dir / "queue";
        o.batchSize = 3;
        o.flushIntervalSeconds = 10.0;
        o.maxQueuedEvents = maxQueued;
        o.firstRetrySeconds = 5.0;
        return std::make_unique<HttpAnalyticsSink>(o, web);
    }
    // Ticks at `at` and waits for the batch it starts (if any) to finish.
    void TickAndSettle(HttpAnalyticsSink& sink, double at) {
        now = at;
        sink.Tick(now);
        // Runs the posted callbacks until the request is done; if the tick started no batch, the
        // condition holds at once. A failed assertion here leaves only this helper, and the
        // calling test carries on.
        ASSERT_TRUE(queue.RunUntil([&] { return !sink.InFlight(); }));
    }
    // The events of every batch the collector received, by their "n".
    std::vector<std::vector<int>> Batches() {
        // Counts attempts, not successes: the server records a request it answers with 500 as
        // well, so a batch that is retried shows up once for each try.
        std::vector<std::vector<int>> out;
        for (const auto& r : server.ReceivedRequests()) {
            auto body = nlohmann::json::parse(r.body, nullptr, false);
            std::vector<int> ns;
            for (const auto& e : body["events"]) ns.push_back(e["params"]["n"].get<int>());
            out.push_back(ns);
        }
        return out;
    }
};

}  // namespace

TEST(HttpAnalyticsSink, BatchesRetriesAfterAFailureAndKeepsTheQueueAcrossARestart) {
    HttpRig rig;
    rig.server.Answer("/collect", 200, "ok");
    auto sink = rig.Make();
    for (int i = 1; i <= 4; ++i) sink->LogEvent("step", Numbered(i));
    // Four events with a batch size of 3: events 1 to 3 are sent right away and event 4 is left
    // over.
    rig.TickAndSettle(*sink, 1.0);
    EXPECT_EQ(rig.Batches(), (std::vector<std::vector<int>>{{1, 2, 3}})) << "a full batch goes at once";
    EXPECT_EQ(sink->Queued(), 1u);
    // Only 4 s after the last batch, short of the 10 s interval.
    rig.TickAndSettle(*sink, 5.0);
    EXPECT_EQ(rig.Batches().size(), 1u) << "a partial batch waits for the flush interval";

    rig.server.Answer("/collect", 500, "down");
    // 11 s after the batch sent at 1.0, so event 4 goes out alone and meets the 500.
    rig.TickAndSettle(*sink, 12.0);
    EXPECT_EQ(rig.Batches().size(), 2u) << "the partial batch is tried after the interval";
    EXPECT_EQ(sink->Queued(), 1u) << "a failed batch stays queued";
    // 2 s after the failure, while the first retry is due only after 5 s.
    rig.TickAndSettle(*sink, 14.0);
    EXPECT_EQ(rig.Batches().size(), 2u) << "the retry waits";

    // The game stops while the collector is down; the next run sends the queued event.
    sink->LogEvent("step", Numbered(5));
    // The old sink has to be gone before the next one opens the same queue directory.
    sink.reset();
    rig.server.Answer("/collect", 200, "ok");
    auto next = rig.Make();
    EXPECT_EQ(next->Queued(), 2u) << "the on-disk queue survives the restart";
    // Two events do not fill a batch and the new run's clock stands at 0.5 s, so without the flush
    // they would wait for the interval.
    next->Flush();
    rig.TickAndSettle(*next, 0.5);
    EXPECT_EQ(rig.Batches().back(), (std::vector<int>{4, 5}));
    EXPECT_EQ(next->Queued(), 0u);

    // The search covers the raw body, so the value would be found under any key and not just under
    // its own.
    const std::string body = rig.server.ReceivedRequests().back().body;
    EXPECT_EQ(body.find("hunter2"), std::string::npos) << "no credential leaves the game";
    EXPECT_EQ(rig.server.ReceivedRequests().back().method, "POST");
    EXPECT_EQ(rig.server.ReceivedRequests().back().Header("Content-Type"), "application/json");
}

TEST(HttpAnalyticsSink, AFullQueueDropsTheOldestAndReportsHowMany) {
    HttpRig rig;
    // The server takes the request and never answers, which keeps the first batch in flight for as
    // long as the test needs it.
    rig.server.Hang("/collect");
    auto sink = rig.Make(4);
    for (int i = 1; i <= 3; ++i) sink->LogEvent("step", Numbered(i));
    rig.now = 1.0;
    // Ticked directly: TickAndSettle would wait for a batch that cannot finish here.
    sink->Tick(rig.now);  // the collector hangs: the batch stays in flight, the frame goes on
    ASSERT_TRUE(rig.server.WaitForRequests(1));
    EXPECT_TRUE(sink->InFlight());
    // The events in flight still count as queued, since a failure would have to send them again. 3
    // + 4 = 7 events against a bound of 4 push out the three oldest and leave 4 to 7.
    for (int i = 4; i <= 7; ++i) sink->LogEvent("step", Numbered(i));
    EXPECT_EQ(sink->Queued(), 4u) << "the queue holds at most 4";
    EXPECT_EQ(sink->DroppedUnreported(), 3u) << "1, 2 and 3 went";

    // A new run (the hung request is abandoned): the dropped count travels with the next batch.
    sink.reset();
    rig.server.Answer("/collect", 200, "ok");
    auto next = rig.Make(4);
    EXPECT_EQ(next->DroppedUnreported(), 3u) << "the count survives the restart";
    // The four events left over fill a batch, so 4, 5 and 6 go at once without a flush and 7 stays
    // behind. The dropped count goes back to 0 once the batch that carries it has been accepted.
    rig.TickAndSettle(*next, 0.1);
    auto last = nlohmann::json::parse(rig.server.ReceivedRequests().back().body);
    EXPECT_EQ(last["dropped"], 3);
    EXPECT_EQ(last["events"].size(), 3u);
    EXPECT_EQ(last["events"][0]["params"]["n"], 4) << "the oldest kept event comes first";
    EXPECT_EQ(next->DroppedUnreported(), 0u);
}

TEST(JsonlAnalyticsSink, AFileADayBoundedInSizeWithoutCredentials) {
    TestDirectory dir;
    // One minute before midnight; the sink reads this variable through the lambda, so changing it
    // moves the sink to another day.
    engine::DateTime now(2026, 3, 1, 23, 59, 0, engine::DateTimeKind::Local);
    JsonlSinkOptions o;
    o.directory = dir.Path();
    o.service = "cloud";
    o.maxBytesPerDay = 600;
    o.maxDayFiles = 3;
    // Secrets are registered for the whole process, so they are cleared again below to keep them
    // out of other tests.
    platform::AnalyticsPrivacy::RegisterSecret("s3cret-pass");
    {
        JsonlAnalyticsSink sink(o, [&] { return now; });
        sink.SetUserId("device-1");
        sink.LogEvent("step", {{"n", int64_t{0}}});
        now = now.AddMinutes(2);  // past midnight: a new file
        // One parameter for each outcome: success passes unchanged, cloud_id holds the registered
        // secret and is replaced as a whole, and api_token is left out because of its name.
        sink.LogEvent("upload_save", {{"success", std::string("true")}, {"cloud_id", std::string("x s3cret-pass")},
                                      {"api_token", std::string("abc")}});
        for (int i = 0; i < 10; ++i) sink.LogEvent("step", {{"n", int64_t{i}}});
        EXPECT_GT(sink.DroppedToday(), 0u) << "the day's file stopped growing at its bound";
        now = now.AddDays(1);
        sink.LogEvent("step", {{"n", int64_t{99}}});
        now = now.AddDays(1);
        sink.LogEvent("step", {{"n", int64_t{100}}});
    }
    platform::AnalyticsPrivacy::ClearSecrets();

    // Events were logged on 1, 2, 3 and 4 March. With at most 3 day files, the fourth day pushes
    // out the first.
    EXPECT_FALSE(std::filesystem::exists(dir / "events-2026-03-01.jsonl")) << "only the newest 3 days are kept";
    auto day2 = ReadLines(dir / "events-2026-03-02.jsonl");
    ASSERT_GE(day2.size(), 3u);
    EXPECT_EQ(day2.front()["event"], "upload_save");
    EXPECT_EQ(day2.front()["params"], nlohmann::json({{"success", "true"}, {"cloud_id", "[removed]"}}))
        << "credential names are left out, a registered secret is masked";
    EXPECT_EQ(day2.at(1)["event"], "step");
    EXPECT_EQ(day2.back()["event"], "events_dropped") << "the count of what did not fit closes the day";
    // The closing line with the dropped count is written after the bound is reached, so the file
    // may pass 600 bytes by that one line, for which 200 are allowed.
    EXPECT_LE(std::filesystem::file_size(dir / "events-2026-03-02.jsonl"), 600u + 200u);
    EXPECT_EQ(ReadLines(dir / "events-2026-03-04.jsonl").at(0)["params"]["n"], 100);
    EXPECT_EQ(ReadLines(dir / "events-2026-03-04.jsonl").at(0)["user_id"], "device-1");

    // The shape of every line.
    auto line = platform::AnalyticsPrivacy::EventObject("cloud", "upload_save",
                                                        {{"cloud_id", std::string("id")}, {"password", std::string("p")}},
                                                        "", engine::DateTime(2026, 1, 1, 0, 0, 0, engine::DateTimeKind::Utc));
    // Compared as text to fix the order of the keys too: service, event, time, params is not the
    // alphabetical order that a plain nlohmann::json would print.
    EXPECT_EQ(line.dump(), R"({"service":"cloud","event":"upload_save","time":"2026-01-01T00:00:00.000Z","params":{"cloud_id":"id"}})");
}

// A WebDAV account's password never reaches a report, whether it came from the stored account file,
// the environment, or the sign-in form that stores it.
TEST(AnalyticsPrivacy, AWebDavPasswordIsMaskedOnceTheAccountIsKnown) {
    // The password sits inside a parameter with a harmless name, so filtering by name cannot catch
    // it; only a registered value can. Each call builds the event anew and so reflects the secrets
    // known at that moment.
    const auto report = [] {
        return platform::AnalyticsPrivacy::EventObject("cloud", "sign_in", {{"detail", std::string("pw=hunter-22")}},
                                                       "", engine::DateTime(2026, 1, 1, 0, 0, 0, engine::DateTimeKind::Utc))
            ["params"]["detail"];
    };
    TestDirectory dir;
    platform::AnalyticsPrivacy::ClearSecrets();
    // The baseline: with no secret registered the text passes unchanged, so the masking seen later
    // must come from the account.
    EXPECT_EQ(report(), "pw=hunter-22");
    ASSERT_TRUE(platform::WebDavAccount::Save({"http://127.0.0.1:1/dav/", "ana", "hunter-22"}, dir.Path()));
    platform::AnalyticsPrivacy::ClearSecrets();  // a new launch: only the file knows the password
    ASSERT_TRUE(platform::WebDavAccount::Load(dir.Path()).has_value());
    EXPECT_EQ(report(), "[removed]");
    platform::AnalyticsPrivacy::ClearSecrets();
}
