/*
 * Checks UTime's network clock against a local HTTP server whose paths play the five services,
 * with the device zone set by the tests that depend on it. Ask() sends one question, pumps the
 * queue until the callback has run and returns what it was given. UTime keeps its server list, the
 * index of the service in use and the last accepted time in static state, so they carry over from
 * one Ask() to the next and are reset around each test. The order inside a test therefore matters:
 * a failure moves the index, and the next reply must be set on the path it now points to.
 */
#include "game/chapters/UTime.h"

#include <gtest/gtest.h>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TestDirectory.h"
#include "engine/TestTimeZone.h"
#include "platform/TestHttpServer.h"

using engine::DateTime;
using engine::DateTimeKind;
using engine::LogCapture;
using engine::LogLevel;
using game::UTime;
using testing_support::PumpedQueue;
using testing_support::TestHttpServer;
using testing_support::TestTimeZone;

namespace {

// done tells "no callback yet" from a callback that reported a failure, since success is false in
// both.
struct Answer {
    bool done = false;
    bool success = false;
    std::string error;
    DateTime time;
};

// Five services on one local server, /s0 ... /s4, and UTime wired to it as at a fresh launch.
class UTimeTest : public ::testing::Test {
protected:
    // Reset has to come before SetTimeServers: it brings the shipped addresses back, as the
    // configuration test below shows, and requests would then go out to those instead of the local
    // server.
    void SetUp() override {
        UTime::Reset();
        std::array<std::string, UTime::TimeServerCount> servers;
        for (int i = 0; i < UTime::TimeServerCount; ++i) servers[i] = server.Url("/s" + std::to_string(i));
        UTime::SetTimeServers(servers);
        UTime::SetRemoteTimeServerSource({});
        UTime::SetWebRequests(std::make_shared<platform::CurlWebRequests>(queue.Poster()));
    }
    // UTime's static state outlives the fixture, while the poster belongs to this fixture's queue
    // and a remote source may refer to a local of the test body, so both are dropped here.
    void TearDown() override {
        UTime::Reset();
        UTime::SetWebRequests(nullptr);
        UTime::SetRemoteTimeServerSource({});
    }

    Answer Ask() {
        Answer answer;
        UTime::GetUtcTimeAsync([&](bool success, const std::string& error, DateTime time) {
            answer = {true, success, error, time};
        });
        EXPECT_TRUE(queue.RunUntil([&] { return answer.done; })) << "the callback arrives";
        return answer;
    }

    TestHttpServer server;
    PumpedQueue queue;
};

}  // namespace

// Tokyo is nine hours ahead of UTC, so reading the text as local time would give 14:30Z. The
// newline at the end of the body must not spoil the parse.
TEST_F(UTimeTest, UtcDesignatorGivesTheSameInstantInAnyZone) {
    TestTimeZone zone(TestTimeZone::Tokyo);
    server.Answer("/s0", 200, "2024-03-01T23:30:00Z\n");
    LogCapture log;
    const Answer a = Ask();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Requesting network time from: " + server.Url("/s0")))
        << "the request line names the first service";
    ASSERT_TRUE(a.success) << a.error;
    EXPECT_TRUE(a.error.empty()) << "no error text on success";
    EXPECT_EQ(a.time.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(a.time.ToIso8601(), "2024-03-01T23:30:00.000Z") << "independent of the device's zone";
    EXPECT_EQ(UTime::timeServerIndex, 0) << "a service that answered stays in use";
}

TEST_F(UTimeTest, TextWithoutDesignatorIsDeviceLocal) {
    TestTimeZone zone(TestTimeZone::UsEastern);
    struct Case {
        const char* body;
        const char* utc;
    };
    // On 1 March New York is still on winter time, UTC-5: 23:30 without a designator becomes
    // 04:30Z on the 2nd. With +01:00 the same clock time is 22:30Z, and GMT leaves it at 23:30Z,
    // so an explicit zone wins over the device's.
    const Case cases[] = {
        {"2024-03-01T23:30:00", "2024-03-02T04:30:00.000Z"},
        {"2024-03-01T23:30:00+01:00", "2024-03-01T22:30:00.000Z"},
        {"Fri, 01 Mar 2024 23:30:00 GMT", "2024-03-01T23:30:00.000Z"},
    };
    for (const Case& c : cases) {
        server.Answer("/s0", 200, c.body);
        const Answer a = Ask();
        ASSERT_TRUE(a.success) << c.body << ": " << a.error;
        EXPECT_EQ(a.time.ToIso8601(), c.utc) << c.body;
    }
}

TEST_F(UTimeTest, AnHttpsSiteServesThroughItsDateHeaderWhenItsBodyIsNoDate) {
    TestTimeZone zone(TestTimeZone::Tokyo);
    server.AnswerWithHeaders("/s0", 200, "<html>welcome</html>", "Date: Sun, 25 Oct 2026 23:00:00 GMT\r\n");
    const Answer a = Ask();
    ASSERT_TRUE(a.success) << a.error;
    EXPECT_EQ(a.time.ToIso8601(), "2026-10-25T23:00:00.000Z");
    EXPECT_EQ(UTime::timeServerIndex, 0);

    // A body that is a date wins over the header; a header that is no date is a failure.
    server.AnswerWithHeaders("/s0", 200, "2024-03-01T23:30:00Z", "Date: Sun, 25 Oct 2026 23:00:00 GMT\r\n");
    // The answer lies more than two years before the one just accepted and still counts: a step
    // back needs no second service here.
    EXPECT_EQ(Ask().time.ToIso8601(), "2024-03-01T23:30:00.000Z");
    server.AnswerWithHeaders("/s0", 200, "<html>welcome</html>", "Date: yesterday\r\n");
    EXPECT_FALSE(Ask().success);
    EXPECT_EQ(UTime::timeServerIndex, 1);
}

TEST_F(UTimeTest, EveryFailureMovesToTheNextServiceAndWraps) {
    server.Answer("/s0", 503, "busy");
    server.Answer("/s1", 200, "<html>not a date</html>");
    server.Close("/s2");
    server.Answer("/s3", 200, "");
    server.Answer("/s4", 200, "2024-03-01T23:30:00Z");

    const Answer first = Ask();
    EXPECT_FALSE(first.success) << "error status";
    EXPECT_NE(first.error.find("503"), std::string::npos) << first.error;
    EXPECT_EQ(first.time, DateTime::MinValue()) << "the minimum date on failure";
    EXPECT_EQ(UTime::timeServerIndex, 1);

    const Answer second = Ask();
    EXPECT_FALSE(second.success) << "body that is not a date";
    EXPECT_NE(second.error.find("was not recognized as a valid DateTime"), std::string::npos) << second.error;
    EXPECT_EQ(UTime::timeServerIndex, 2) << "a parse failure advances too";

    EXPECT_FALSE(Ask().success) << "connection closed without an answer";
    EXPECT_FALSE(Ask().success) << "empty body";
    EXPECT_EQ(UTime::timeServerIndex, 4);

    EXPECT_TRUE(Ask().success) << "the fifth service answers";
    EXPECT_TRUE(Ask().success) << "and keeps being asked";
    server.Answer("/s4", 500, "");
    EXPECT_FALSE(Ask().success);
    EXPECT_EQ(UTime::timeServerIndex, 0) << "after the fifth service fails, back to the first";
    // The closed connection on /s2 is listed too, as the request did reach the server. /s4 appears
    // three times: two successes that kept the index at 4, then the 500 that wrapped it to 0.
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/s0", "/s1", "/s2", "/s3", "/s4", "/s4", "/s4"}))
        << "services asked in turn";
}

TEST_F(UTimeTest, RemoteSettingReplacesTheFirstAddressOnlyWhenSet) {
    server.Answer("/remote", 200, "2024-03-01T23:30:00Z");
    server.Answer("/s0", 200, "2024-03-01T23:31:00Z");
    std::string remote;
    // The source is a function asked again on use, so changing the captured string is enough. The
    // two bodies differ by one minute, which lets Minute() tell who answered.
    UTime::SetRemoteTimeServerSource([&] { return remote; });
    EXPECT_EQ(UTime::GetTimeServer(), server.Url("/s0")) << "an empty remote setting leaves the built-in address";
    remote = server.Url("/remote");
    EXPECT_EQ(UTime::GetTimeServer(), server.Url("/remote")) << "a remote value takes effect at once";
    EXPECT_EQ(Ask().time.Minute(), 30) << "answered by the remote address";
    EXPECT_EQ(UTime::DefaultTimeServer(), server.Url("/s0")) << "the default stays the configured first address";
}

TEST_F(UTimeTest, RequestsInFlightTogetherEachGetTheirOwnAnswer) {
    server.Hold("/s0", 200, "2024-03-01T23:30:00Z");
    // Sized up front because the callbacks keep references to the elements; growing the vector
    // later would leave them dangling.
    std::vector<Answer> answers(3);
    for (Answer& a : answers)
        UTime::GetUtcTimeAsync([&a](bool ok, const std::string& error, DateTime t) { a = {true, ok, error, t}; });
    ASSERT_TRUE(server.WaitForRequests(3)) << "three requests at the server at once";
    queue.RunPending();
    EXPECT_FALSE(answers[0].done) << "nothing before the server answers";
    server.Release("/s0");
    ASSERT_TRUE(queue.RunUntil([&] { return answers[0].done && answers[1].done && answers[2].done; }));
    for (const Answer& a : answers) EXPECT_TRUE(a.success) << a.error;
}

TEST(UTimeConfiguration, FiveAddressesFromTheConfigurationFile) {
    testing_support::TestDirectory dir;
    const auto write = [&](const std::string& text) {
        engine::Files::WriteAllBytes(dir / "t.json", std::vector<uint8_t>(text.begin(), text.end()));
        return dir / "t.json";
    };
    UTime::Reset();
    ASSERT_TRUE(UTime::LoadTimeServers(write(R"({"timeServers": ["https://a", "https://b", "https://c",
                                                                  "https://d", "https://e"]})")));
    EXPECT_EQ(UTime::DefaultTimeServer(), "https://a");
    EXPECT_EQ(UTime::timeServers[4], "https://e");

    LogCapture log;
    EXPECT_FALSE(UTime::LoadTimeServers(write(R"({"timeServers": ["https://a"]})"))) << "not five";
    EXPECT_FALSE(UTime::LoadTimeServers(write("not json"))) << "malformed";
    EXPECT_FALSE(UTime::LoadTimeServers(dir / "missing.json")) << "missing";
    EXPECT_EQ(UTime::GetTimeServer(), "") << "no address after a bad configuration";
    EXPECT_EQ(log.Count(LogLevel::Error, "Time servers configuration"), 3) << "each problem logged";

    UTime::Reset();
    EXPECT_FALSE(UTime::DefaultTimeServer().empty()) << "the shipped configuration has addresses";
    UTime::Reset();
}

// A nonsense answer never unlocks a chapter: one before any build of the game is refused, and one far
// past the last plausible answer counts only when the next service tells the same time.
TEST_F(UTimeTest, AnImplausibleAnswerCountsOnlyWhenASecondServiceAgrees) {
    // The lower limit lies between this date, which is refused, and 2024-03-01, which the other
    // tests get accepted.
    server.Answer("/s0", 200, "2023-06-01T00:00:00Z");
    Answer a = Ask();
    EXPECT_FALSE(a.success) << "before this build";
    EXPECT_NE(a.error.find("before this build"), std::string::npos) << a.error;
    server.Answer("/s1", 200, "2026-10-25T23:00:00Z");
    ASSERT_TRUE(Ask().success) << "a sane answer";
    // One Ask() can make two requests. The index is 1, so /s1 says 9999 and /s2 is asked to
    // confirm; it disagrees, the call fails although /s2 itself was plausible, and the index ends
    // at 3. The next call hears from /s3 a jump of 59 hours, /s4 agrees to within a minute, and
    // the time handed back is that of /s4, 10:01.
    server.Answer("/s1", 200, "9999-12-31T23:59:59Z");
    server.Answer("/s2", 200, "2026-10-25T23:00:05Z");
    a = Ask();
    EXPECT_FALSE(a.success) << "one service alone cannot jump to 9999";
    EXPECT_NE(a.error.find("not confirmed"), std::string::npos) << a.error;
    server.Answer("/s3", 200, "2026-10-28T10:00:00Z");
    server.Answer("/s4", 200, "2026-10-28T10:01:00Z");
    a = Ask();
    ASSERT_TRUE(a.success) << "two services agree on a jump of days: " << a.error;
    EXPECT_EQ(a.time.ToIso8601(), "2026-10-28T10:01:00.000Z");
}
