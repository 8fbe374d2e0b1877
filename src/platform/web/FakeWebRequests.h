// FakeWebRequests: a scriptable stand-in for web requests in tests and offline runs. Requests wait
// until the test answers them; answers are delivered through the poster like real completions (or
// at once when there is none).
//
//     auto web = std::make_shared<platform::FakeWebRequests>();
//     game::UTime::SetWebRequests(web);
//     ... game code asks for the time ...
//     web->AnswerNext({true, 200, "2024-03-01T23:30:00Z", ""});
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/web/WebRequests.h"

namespace platform {

class FakeWebRequests final : public IWebRequests {
public:
    explicit FakeWebRequests(MainThreadPoster post = {}) : post(std::move(post)) {}

    void Get(const std::string& url, WebCallback done) override {
        WebRequest request;
        request.url = url;
        Send(request, std::move(done));
    }
    void Send(const WebRequest& request, WebCallback done) override {
        requested.push_back(request.url);
        sent.push_back(request);
        pending.push_back({request.url, std::move(done)});
    }

    // Finishes the oldest waiting request with `response`; false when none waits.
    bool AnswerNext(WebResponse response) {
        if (pending.empty()) return false;
        Pending p = std::move(pending.front());
        pending.pop_front();
        if (!p.done) return true;
        if (post)
            post([done = std::move(p.done), response = std::move(response)] { done(response); });
        else
            p.done(response);
        return true;
    }
    // The oldest waiting request fails as an unreachable server would.
    bool FailNext(std::string error = "Couldn't connect to server") {
        WebResponse r;
        r.error = std::move(error);
        return AnswerNext(std::move(r));
    }

    size_t Waiting() const { return pending.size(); }
    // Every address asked for, in order, and every request whole (method, headers, body).
    std::vector<std::string> requested;
    std::vector<WebRequest> sent;

private:
    struct Pending {
        std::string url;
        WebCallback done;
    };
    MainThreadPoster post;
    std::deque<Pending> pending;
};

}  // namespace platform
