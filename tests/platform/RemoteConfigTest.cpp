// Remote configuration served by the local test server: new values applied on activation, the ETag
// honoured, failures keeping the cached answer (also across a restart), bad answers refused.
#include "platform/remoteconfig/RemoteConfig.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/TestDirectory.h"
#include "platform/TestHttpServer.h"

using platform::LocalRemoteConfig;
using platform::LocalRemoteConfigOptions;
using platform::RemoteFetchFailureReason;
using platform::RemoteFetchStatus;
using platform::RemoteTaskState;
using testing_support::PumpedQueue;
using testing_support::TestDirectory;
using testing_support::TestHttpServer;

namespace {

// The config made here calls back into queue, web and now, so the Rig must outlive it and stay at
// one address.
struct Rig {
    TestHttpServer server;
    PumpedQueue queue;
    TestDirectory dir;
    // Built from queue's poster, so it has to be declared after queue. Members go in reverse
    // order, so the Rig lets go of web while the queue and server still exist.
    std::shared_ptr<platform::CurlWebRequests> web = std::make_shared<platform::CurlWebRequests>(queue.Poster());
    // The config's clock. It stands still unless a test assigns it, so the age of a cached answer
    // never depends on how fast the test runs.
    engine::DateTime now = engine::DateTime(2026, 3, 1, 12, 0, 0, engine::DateTimeKind::Utc);

    // A second call gives a new config over the same defaults and cache files, which is how a test
    // plays a restart. The clock lambda reads now at each call, so moving it also affects a config
    // already made.
    std::unique_ptr<LocalRemoteConfig> Make(const std::string& path = "/config") {
        LocalRemoteConfigOptions o;
        o.defaultsFile = dir / "defaults.json";
        o.cacheFile = dir / "cache/last.json";
        o.url = server.Url(path);
        o.maxBodyBytes = 4096;
        return std::make_unique<LocalRemoteConfig>(o, web, queue.Poster(), [this] { return now; });
    }
    // Fetches and then activates, even when the fetch faulted, so the values read afterwards are
    // the ones a failed fetch leaves in force. With the default expiration of 0 an answer just
    // fetched is not reused.
    RemoteTaskState Fetch(LocalRemoteConfig& rc, double expiration = 0.0) {
        std::optional<RemoteTaskState> result;
        rc.FetchAsync(expiration, [&](RemoteTaskState s) { result = s; });
        EXPECT_TRUE(queue.RunUntil([&] { return result.has_value(); })) << "the fetch finishes";
        bool activated = false;
        rc.ActivateAsync([&] { activated = true; });
        EXPECT_TRUE(queue.RunUntil([&] { return activated; }));
        // Canceled stands in when no result came in time. The callers expect Completed or Faulted,
        // so their comparison fails instead of an empty optional being read.
        return result.value_or(RemoteTaskState::Canceled);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before Make
    // is called.
    void WriteDefaults(const std::string& text) { std::ofstream(dir / "defaults.json") << text; }
};

// A missing key and a value that is not an integer both give -1, a number no test here uses as a
// setting.
int64_t Int(const LocalRemoteConfig& rc, const std::string& key) {
    auto v = rc.GetValue(key);
    return v && v->is_number_integer() ? v->get<int64_t>() : -1;
}

}  // namespace

TEST(RemoteConfig, ServerValuesOverTheDefaultsWithTheETagAndTheCacheAcrossARestart) {
    Rig rig;
    // Both defaults differ from the server's values (0 against 3, 400 against 300), so each check
    // shows which source won.
    rig.WriteDefaults(R"({"_comment": "x", "frequencyAnswerAd": 0, "ChapterSkipPrice": 400})");
    rig.server.AnswerWithEtag("/config", 200, R"({"ChapterSkipPrice": 300, "frequencyAnswerAd": 3})", "\"v1\"");
    auto rc = rig.Make();
    EXPECT_TRUE(rc->AllKeys().empty()) << "nothing is active before the first activation";

    EXPECT_EQ(rig.Fetch(*rc), RemoteTaskState::Completed);
    EXPECT_EQ(Int(*rc, "ChapterSkipPrice"), 300) << "the server's value wins over the local default";
    EXPECT_EQ(Int(*rc, "frequencyAnswerAd"), 3);
    EXPECT_EQ(rc->AllKeys(), (std::vector<std::string>{"ChapterSkipPrice", "frequencyAnswerAd"}))
        << "comment keys are not settings";
    EXPECT_EQ(rc->Info().lastFetchStatus, RemoteFetchStatus::Success);
    // Header() gives an empty string for an absent header, so this means no ETag was sent.
    EXPECT_EQ(rig.server.ReceivedRequests().back().Header("If-None-Match"), "") << "nothing cached yet";

    // Unchanged on the server: a 304 keeps the cached answer.
    EXPECT_EQ(rig.Fetch(*rc), RemoteTaskState::Completed);
    EXPECT_EQ(rig.server.ReceivedRequests().back().Header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(Int(*rc, "ChapterSkipPrice"), 300) << "304: the cached values stay";

    // Within the cache expiration nothing is asked.
    const size_t asked = rig.server.ReceivedRequests().size();
    // The clock has not moved since the last fetch, so the answer's age is 0, well under 7200.
    EXPECT_EQ(rig.Fetch(*rc, 7200.0), RemoteTaskState::Completed);
    EXPECT_EQ(rig.server.ReceivedRequests().size(), asked) << "a fresh answer is reused";

    // A restart while the server is down: the cached answer is there before and after the failed fetch.
    rig.server.Answer("/config", 500, "oops");
    rc.reset();
    // The old config is gone and the server only answers 500. The defaults say 400, so the 300
    // checked below can come only from the cache file.
    auto again = rig.Make();
    EXPECT_EQ(rig.Fetch(*again), RemoteTaskState::Faulted);
    EXPECT_EQ(again->Info().lastFetchStatus, RemoteFetchStatus::Failure);
    EXPECT_EQ(again->Info().lastFetchFailureReason, RemoteFetchFailureReason::Error);
    EXPECT_EQ(Int(*again, "ChapterSkipPrice"), 300) << "a failed fetch keeps the last good answer";
}

TEST(RemoteConfig, BadAnswersFailTheFetchAndKeepTheCache) {
    Rig rig;
    rig.server.Answer("/config", 200, R"({"ChapterSkipPrice": 300})");
    auto rc = rig.Make();
    // Every case below expects this 300 to survive, so there is no point in going on without it.
    ASSERT_EQ(rig.Fetch(*rc), RemoteTaskState::Completed);

    // The throttled case must stay last, because the check after the loop needs its throttle still
    // running. The large body is 7 + 5000 + 2 = 5009 bytes, over the Rig's limit of 4096.
    const struct {
        const char* what;
        int status;
        std::string body;
        RemoteFetchFailureReason reason;
    } cases[] = {
        {"not JSON", 200, "<html>", RemoteFetchFailureReason::Error},
        {"an array", 200, "[1, 2]", RemoteFetchFailureReason::Error},
        {"too large", 200, "{\"a\": \"" + std::string(5000, 'x') + "\"}", RemoteFetchFailureReason::Error},
        {"throttled", 429, "slow down", RemoteFetchFailureReason::Throttled},
    };
    for (const auto& c : cases) {
        rig.server.Answer("/config", c.status, c.body);
        // The clock moves before each fetch and not after the loop, so the extra fetch below
        // happens at the very instant of the 429.
        rig.now = rig.now.AddHours(3);
        EXPECT_EQ(rig.Fetch(*rc), RemoteTaskState::Faulted) << c.what;
        EXPECT_EQ(rc->Info().lastFetchFailureReason, c.reason) << c.what;
        EXPECT_EQ(Int(*rc, "ChapterSkipPrice"), 300) << c.what << ": the cached answer stays";
    }
    // While throttled, no request goes out.
    const size_t asked = rig.server.ReceivedRequests().size();
    EXPECT_EQ(rig.Fetch(*rc), RemoteTaskState::Faulted);
    // The route still answers 429, so Faulted alone would not show that the request was held back;
    // the unchanged count does.
    EXPECT_EQ(rig.server.ReceivedRequests().size(), asked) << "no request before the throttle ends";
}

TEST(RemoteConfig, DamagedLocalFilesAndRefusedAddressesFallBack) {
    Rig rig;
    rig.WriteDefaults("{not json");
    // An ofstream does not create missing folders, so the cache folder has to exist before the
    // garbage is written.
    std::filesystem::create_directories(rig.dir / "cache");
    std::ofstream(rig.dir / "cache/last.json") << "garbage";
    auto rc = rig.Make();
    EXPECT_NE(rc->LoadProblems().find("defaults.json"), std::string::npos) << rc->LoadProblems();
    // Both names must appear: trouble with the defaults must not hide trouble with the cache.
    EXPECT_NE(rc->LoadProblems().find("last.json"), std::string::npos) << rc->LoadProblems();
    rig.server.Answer("/config", 200, R"({"frequencyAnswerAd": 2})");
    EXPECT_EQ(rig.Fetch(*rc), RemoteTaskState::Completed) << "a damaged cache does not stop the next fetch";
    EXPECT_EQ(Int(*rc, "frequencyAnswerAd"), 2);

    // Plain http is refused for a host that is not local, and a loopback host does not make ftp
    // acceptable.
    for (const char* url : {"http://example.com/config", "ftp://127.0.0.1/x", "file:///etc/passwd"})
        EXPECT_FALSE(LocalRemoteConfig::IsAcceptedAddress(url)) << url;
    for (const char* url : {"https://config.example.com/live.json", "http://127.0.0.1:8080/c", "http://localhost/c"})
        EXPECT_TRUE(LocalRemoteConfig::IsAcceptedAddress(url)) << url;
}
