/*
 * Runs the curl-based web requests against a local HTTP server and the scripted fake without a
 * network. In the network tests a request's callback is posted to a PumpedQueue and runs only when
 * the test pumps that queue, so each test sends, pumps until its result is marked done, and then
 * checks the stored response. The last two tests also cover the address rules: which redirects are
 * followed, and which addresses the remote settings, WebDAV and push inbox code accept.
 */
#include "platform/web/WebRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/Log.h"
#include "platform/TestHttpServer.h"
#include "platform/cloud/WebDavStorage.h"
#include "platform/messaging/PushInbox.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "platform/web/FakeWebRequests.h"

using platform::CurlWebRequests;
using platform::WebRequestOptions;
using platform::WebResponse;
using testing_support::PumpedQueue;
using testing_support::TestHttpServer;

namespace {

// What a callback leaves behind for the checks after pumping. done tells an arrived failure from a
// callback that never ran; thread is filled in only where the test checks it.
struct Result {
    bool done = false;
    WebResponse response;
    std::thread::id thread;
};

}  // namespace

TEST(WebRequests, AnswersErrorsAndFailuresArriveOnTheMainThread) {
    TestHttpServer server;
    server.Answer("/time", 200, "2024-03-01T23:30:00Z");
    server.Answer("/down", 503, "maintenance");
    server.Close("/drop");
    server.Answer("/big", 200, std::string(2000, 'x'));
    PumpedQueue queue;
    WebRequestOptions options;
    // Half the size of the "/big" body, so that answer must be cut off by the limit.
    options.maxBodyBytes = 1000;
    CurlWebRequests web(queue.Poster(), options);

    struct Case {
        // Used only to name the case in a failure message.
        const char* what;
        std::string url;
        bool ok;
        long status;
        // Null means that the body is not compared.
        const char* body;
        const char* errorPart;
    };
    // Status 0 stands for no HTTP answer at all. The body over the limit still shows 200, because
    // the status line had arrived before the limit was passed, yet ok is false. "onnect" leaves
    // out the first letter so that either capitalisation matches.
    const Case cases[] = {
        {"a good answer", server.Url("/time"), true, 200, "2024-03-01T23:30:00Z", ""},
        {"an error status", server.Url("/down"), false, 503, nullptr, "503"},
        {"an unknown path", server.Url("/nothing"), false, 404, nullptr, "404"},
        {"a dropped connection", server.Url("/drop"), false, 0, nullptr, "Server returned nothing"},
        {"a body over the limit", server.Url("/big"), false, 200, nullptr, "larger than 1000 bytes"},
        {"a refused connection", "http://127.0.0.1:1/", false, 0, nullptr, "onnect"},
        {"not a web address", "file:///etc/passwd", false, 0, nullptr, "Not a web address"},
    };
    // Sized before the first request, because the callbacks write into it by index and the vector
    // must not move.
    std::vector<Result> results(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // i is captured by value, since the loop has moved on by the time the callback runs; the
        // results outlive it and are captured by reference.
        web.Get(cases[i].url, [&, i](const WebResponse& r) { results[i] = {true, r, std::this_thread::get_id()}; });
    }
    ASSERT_TRUE(queue.RunUntil([&] {
        return std::all_of(results.begin(), results.end(), [](const Result& r) { return r.done; });
    })) << "every request finishes";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Result& r = results[i];
        EXPECT_EQ(r.thread, std::this_thread::get_id()) << c.what << ": callback on the main thread";
        EXPECT_EQ(r.response.ok, c.ok) << c.what;
        EXPECT_EQ(r.response.status, c.status) << c.what;
        if (c.body) {
            EXPECT_EQ(r.response.body, c.body) << c.what;
        }
        // An empty errorPart is found in any string, so the good answer passes this line whatever
        // its error text is.
        EXPECT_NE(r.response.error.find(c.errorPart), std::string::npos) << c.what << ": " << r.response.error;
    }
}

TEST(WebRequests, ASlowAnswerIsWaitedFor) {
    TestHttpServer server;
    server.Hold("/slow", 200, "late but fine");
    PumpedQueue queue;
    CurlWebRequests web(queue.Poster());
    Result slow;
    web.Get(server.Url("/slow"), [&](const WebResponse& r) { slow = {true, r, {}}; });
    // Without this wait the next check could pass merely because the request had not yet left.
    ASSERT_TRUE(server.WaitForRequests(1)) << "the request reached the server";
    // Gives a callback that was posted too early its chance to run and be noticed.
    queue.RunPending();
    EXPECT_FALSE(slow.done) << "no callback while the server holds its answer";
    server.Release("/slow");
    ASSERT_TRUE(queue.RunUntil([&] { return slow.done; }));
    EXPECT_TRUE(slow.response.ok) << slow.response.error;
    EXPECT_EQ(slow.response.body, "late but fine");
}

TEST(WebRequests, AServerThatNeverAnswersTimesOut) {
    TestHttpServer server;
    server.Hang("/silent");
    PumpedQueue queue;
    WebRequestOptions options;
    // Short enough to keep the test quick; the server never answers "/silent", so only this limit
    // can end the request.
    options.totalTimeoutMs = 300;
    CurlWebRequests web(queue.Poster(), options);
    Result silent;
    web.Get(server.Url("/silent"), [&](const WebResponse& r) { silent = {true, r, {}}; });
    ASSERT_TRUE(queue.RunUntil([&] { return silent.done; })) << "the request ends";
    EXPECT_FALSE(silent.response.ok);
    EXPECT_NE(silent.response.error.find("Timeout"), std::string::npos) << silent.response.error;
}

TEST(WebRequests, DestroyedWhileRequestsRunDropsTheirCallbacks) {
    TestHttpServer server;
    server.Hang("/silent");
    PumpedQueue queue;
    // Declared outside the inner scope, as is the queue, so a late callback would still find a
    // live variable and be seen by the check.
    bool called = false;
    {
        CurlWebRequests web(queue.Poster());
        web.Get(server.Url("/silent"), [&](const WebResponse&) { called = true; });
        // Makes sure that the request is truly under way when the scope ends and web is destroyed.
        ASSERT_TRUE(server.WaitForRequests(1)) << "the request reached the server";
    }
    queue.RunPending();
    EXPECT_FALSE(called) << "no callback after the requests object is gone";
}

TEST(FakeWebRequests, RequestsWaitForTheirScriptedAnswersInOrder) {
    platform::FakeWebRequests web;
    std::vector<std::string> got;
    // Body and error are joined because each answer here fills only one of them, so one string
    // shows both who was answered and how.
    web.Get("https://a", [&](const WebResponse& r) { got.push_back("a:" + r.body + r.error); });
    web.Get("https://b", [&](const WebResponse& r) { got.push_back("b:" + r.body + r.error); });
    EXPECT_TRUE(got.empty()) << "nothing before an answer";
    EXPECT_EQ(web.Waiting(), 2u);
    EXPECT_TRUE(web.AnswerNext({true, 200, "2024-03-01T23:30:00Z", ""}));
    EXPECT_TRUE(web.FailNext("offline"));
    // The two requests have been used up, so the fake reports that there was nobody to answer.
    EXPECT_FALSE(web.AnswerNext({})) << "no request left";
    EXPECT_EQ(got, (std::vector<std::string>{"a:2024-03-01T23:30:00Z", "b:offline"})) << "oldest first";
    // The list of addresses keeps requests that have already been answered, in the order they were
    // made.
    EXPECT_EQ(web.requested, (std::vector<std::string>{"https://a", "https://b"}));
}

// A redirect is followed to the same host only, and from https to https only: an inbox answering 302
// to another host (or to plain http) is not read there, and a 307 does not re-post a batch elsewhere.
TEST(WebRequests, RedirectsStayOnTheSameHostAndOnHttps) {
    TestHttpServer server;
    const std::string base = server.Url("");
    const std::string port = base.substr(base.rfind(':') + 1);
    server.Answer("/final", 200, "arrived");
    server.AnswerWithHeaders("/same", 302, "", "Location: /final\r\n");
    server.AnswerWithHeaders("/repost", 307, "", "Location: http://127.0.0.1:" + port + "/final\r\n");
    // localhost with the same port leads back to this very server, but under another host name. A
    // redirect wrongly followed would therefore show up as one more request for "/final".
    server.AnswerWithHeaders("/elsewhere", 302, "", "Location: http://localhost:" + port + "/final\r\n");
    server.AnswerWithHeaders("/elsewhere-post", 307, "", "Location: http://localhost:" + port + "/final\r\n");
    server.AnswerWithHeaders("/loop", 302, "", "Location: /loop\r\n");
    PumpedQueue queue;
    CurlWebRequests web(queue.Poster());
    struct Case {
        const char* what;
        std::string path, method;
        bool ok;
        long status;
    };
    // A refused redirect or a loop ends as a failure that carries the redirect's own status, 302
    // or 307, rather than that of a target.
    const Case cases[] = {
        {"a redirect on the same host", "/same", "GET", true, 200},
        {"a 307 on the same host posts again there", "/repost", "POST", true, 200},
        {"a redirect to another host", "/elsewhere", "GET", false, 302},
        {"a 307 to another host", "/elsewhere-post", "POST", false, 307},
        {"a redirect loop", "/loop", "GET", false, 302},
    };
    std::vector<Result> results(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        platform::WebRequest request;
        request.method = cases[i].method;
        request.url = server.Url(cases[i].path);
        request.body = cases[i].method == "POST" ? "{\"batch\":1}" : "";
        web.Send(request, [&, i](const WebResponse& r) { results[i] = {true, r, {}}; });
    }
    ASSERT_TRUE(queue.RunUntil([&] {
        return std::all_of(results.begin(), results.end(), [](const Result& r) { return r.done; });
    }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(results[i].response.ok, cases[i].ok) << cases[i].what << ": " << results[i].response.error;
        EXPECT_EQ(results[i].response.status, cases[i].status) << cases[i].what;
    }
    // The results alone can't show where a request went, so the server's own record is counted:
    // "/same" and "/repost" each reach "/final" once, which makes two, and only the second carries
    // the batch.
    size_t finals = 0, reposted = 0;
    for (const auto& r : server.ReceivedRequests()) {
        if (r.path != "/final") continue;
        ++finals;
        if (r.method == "POST" && r.body == "{\"batch\":1}") ++reposted;
    }
    EXPECT_EQ(finals, 2u) << "only the same-host redirects reached the final address";
    EXPECT_EQ(reposted, 1u);

    const struct {
        const char* from;
        const char* to;
        bool allowed;
    } rules[] = {
        {"https://inbox.example/a", "https://inbox.example/b", true},
        {"https://inbox.example/a", "https://INBOX.example:8443/b", true},
        {"https://inbox.example/a", "http://inbox.example/b", false},
        {"https://inbox.example/a", "https://other.example/b", false},
        {"https://inbox.example/a", "https://inbox.example@other.example/b", false},
        {"http://127.0.0.1:8000/a", "https://127.0.0.1:8443/b", true},
        {"http://127.0.0.1:8000/a", "http://evil.invalid/b", false},
    };
    for (const auto& r : rules) EXPECT_EQ(platform::IsAllowedRedirect(r.from, r.to), r.allowed) << r.from << " -> " << r.to;
}

// "This machine only" is a test of the address's host, not of its first characters: user info, odd
// authorities and look-alike hosts are refused by every service that takes an address.
TEST(WebRequests, OneHostCheckForEveryService) {
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://inbox.example/messages", true},
        {"https://user:pw@inbox.example/messages", true},
        {"http://127.0.0.1:8080/inbox", true},
        {"http://localhost/inbox", true},
        {"http://[::1]:9000/", true},
        {"HTTP://LOCALHOST:80/", true},
        {"http://127.0.0.1:@evil.invalid/", false},
        {"http://localhost@evil.invalid/", false},
        {"http://127.0.0.1.evil.invalid/", false},
        {"http://localhost.evil.invalid:80/", false},
        {"http://127.0.0.1\\@evil.invalid/", false},
        {"http://a@b@127.0.0.1/", false},
        {"http://evil.invalid/", false},
        {"https://", false},
        {"https://:443/", false},
        {"https://host name/", false},
        {"ftp://127.0.0.1/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::IsSecureOrLocalAddress(c.url), c.accepted) << c.url;
        EXPECT_EQ(platform::LocalRemoteConfig::IsAcceptedAddress(c.url), c.accepted) << "remote settings: " << c.url;
        EXPECT_EQ(platform::IsAcceptableWebDavAddress(c.url), c.accepted) << "WebDAV: " << c.url;
        // A fresh capture for each address, opened before the inbox is built, so that it holds
        // this inbox's message and none from an earlier case.
        engine::LogCapture log;
        platform::PushInboxOptions push;
        push.inboxUrl = c.url;
        platform::PushInbox inbox(push);
        // The inbox is judged by its log: the refusal line must appear exactly when the address is
        // not accepted, hence the negation.
        EXPECT_EQ(log.Contains("is not https: it is not polled"), !c.accepted) << "push inbox: " << c.url;
    }
}
