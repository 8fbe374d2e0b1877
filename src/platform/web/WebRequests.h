// Web requests: a GET (or any request with its own method, headers and body) that yields either an
// error text or the response, finished off the main thread and delivered on it.
//
// `IWebRequests` is what the game uses; `CurlWebRequests` is the implementation on libcurl: one worker
// thread drives every transfer, and each completion is handed to the poster (the main-thread queue),
// so callbacks run on the frame loop, never on the worker.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The host of a web address, lower case ("example.org", "127.0.0.1", "[::1]"): what the address
// connects to, after any user info ("user:pw@"). Empty for an address that is not http or https, or
// whose authority is odd enough that programs could read it differently (two "@", a backslash,
// spaces or control characters, characters no host name has).
std::string WebAddressHost(std::string_view url);
// True for an https address with a host, or an http one to this machine (127.0.0.1, localhost,
// [::1]): the addresses the game's services accept.
bool IsSecureOrLocalAddress(std::string_view url);
// Whether a request to `from` may follow a redirect to `to`: to the same host only, and from https
// to https only.
bool IsAllowedRedirect(std::string_view from, std::string_view to);

// A request with its own method, headers and body ("POST" with a JSON body, a GET with
// "If-None-Match").
struct WebRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The request may have to leave while the program is going away: where the platform has a way
    // to send it past that (the browser, while its page is hidden or closing: sendBeacon), it goes
    // that way, and the answer, given at once, only says whether it was taken. Elsewhere ignored.
    bool keepalive = false;
};

struct WebResponse {
    // The request finished with a 2xx status.
    bool ok = false;
    // The HTTP status, 0 when no answer arrived.
    long status = 0;
    std::string body;
    // Why it failed ("Couldn't connect to server: ...", "HTTP/1.1 503"); empty when ok.
    std::string error;
    // Response headers by lower-case name (the last one of a repeated name).
    std::map<std::string, std::string> headers = {};
};

using WebCallback = std::function<void(const WebResponse&)>;
// Hands an action to the main thread (engine::MainThreadQueue::Post).
using MainThreadPoster = std::function<void(std::function<void()>)>;

class IWebRequests {
public:
    virtual ~IWebRequests() = default;
    // Starts a GET of `url`; `done` runs later, on the main thread, exactly once (unless the requests
    // object is destroyed first). Main thread.
    virtual void Get(const std::string& url, WebCallback done) = 0;
    // Starts any request; same delivery as Get. Implementations that only speak GET answer a plain
    // GET and fail anything else.
    virtual void Send(const WebRequest& request, WebCallback done) {
        if (request.method == "GET" && request.headers.empty() && request.body.empty()) return Get(request.url, std::move(done));
        WebResponse response;
        response.error = "Request kind not supported: " + request.method;
        if (done) done(response);
    }
};

struct WebRequestOptions {
    // Time to establish the connection.
    long connectTimeoutMs = 10000;
    // Time for the whole transfer: a server that accepts and never answers must not hold a request forever.
    long totalTimeoutMs = 30000;
    // Larger bodies fail the request (a time answer is a few bytes).
    size_t maxBodyBytes = size_t{1} << 20;
    long maxRedirects = 3;
};

class CurlWebRequests final : public IWebRequests {
public:
    explicit CurlWebRequests(MainThreadPoster post, WebRequestOptions options = {});
    // Stops the worker; transfers still running are abandoned and their callbacks never run.
    ~CurlWebRequests() override;
    CurlWebRequests(const CurlWebRequests&) = delete;
    CurlWebRequests& operator=(const CurlWebRequests&) = delete;

    // Only http and https addresses are fetched (redirects included); others fail at once.
    void Get(const std::string& url, WebCallback done) override;
    void Send(const WebRequest& request, WebCallback done) override;

private:
    struct Worker;
    std::unique_ptr<Worker> worker;
};

}  // namespace platform
