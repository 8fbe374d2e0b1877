// The browser's web requests (PlatformWebRequests.h): emscripten's fetch, which runs on the page's
// own event loop. Each completion is handed to the poster, so callbacks run on the frame loop as on the
// desktop. The browser follows redirects itself and applies its own rules (a server of another
// origin must allow this one); a body larger than the limit fails the request.
#include "platform/web/PlatformWebRequests.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform {

namespace {

bool IsHttpAddress(const std::string& url) {
    std::string head = url.substr(0, 8);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

// "Name: value\r\n" lines -> lower-case names (the last of a repeated name).
std::map<std::string, std::string> ParseHeaders(std::string_view text) {
    std::map<std::string, std::string> out;
    while (!text.empty()) {
        // Without a newline, end is npos: the line is then all that remains and text becomes
        // empty, which ends the loop.
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name(line.substr(0, colon));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        out[name] = std::string(value);
    }
    return out;
}

// Requests in flight can outlive this object, so everything their completion needs sits in Live,
// which each Call shares. Destruction stops no fetch: it clears alive, after which completions
// still free their Call but reach no callback.
class FetchWebRequests final : public IWebRequests {
public:
    FetchWebRequests(MainThreadPoster p, WebRequestOptions o) : live(std::make_shared<Live>()) {
        live->post = std::move(p);
        live->options = o;
    }
    ~FetchWebRequests() override { live->alive = false; }

    void Get(const std::string& url, WebCallback done) override {
        WebRequest request;
        request.url = url;
        Send(request, std::move(done));
    }

    void Send(const WebRequest& request, WebCallback done) override {
        // 31 characters and the closing NUL fill emscripten's 32-byte requestMethod, so this check
        // is what keeps the strcpy below within bounds.
        if (!IsHttpAddress(request.url) || request.method.empty() || request.method.size() > 31) {
            WebResponse response;
            response.error = IsHttpAddress(request.url) ? "Request kind not supported: " + request.method
                                                        : "Only http and https addresses are fetched";
            // A refusal takes the same way as an answer, through the poster, rather than calling
            // done from here.
            Deliver(live, std::move(done), std::move(response));
            return;
        }
        if (request.keepalive && PageHidden()) return Beacon(request, std::move(done));
        // The fetch goes on after Send returns and reads the body and headers through plain
        // pointers, so the Call on the heap owns them. Finished deletes it.
        auto* call = new Call{live, std::move(done), request.body, {}, {}};
        for (const auto& [name, value] : request.headers) {
            call->headerText.push_back(name);
            call->headerText.push_back(value);
        }
        // Pointers are taken only once headerText is complete: growing the vector moves its
        // strings, and a short string's characters move with it. Two headers make four strings
        // and, with the closing null that marks the list's end, five pointers.
        for (const std::string& h : call->headerText) call->headers.push_back(h.c_str());
        call->headers.push_back(nullptr);

        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, request.method.c_str());
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        // A negative timeout becomes 0 here; cast directly to unsigned it would turn into a huge
        // one.
        attr.timeoutMSecs = static_cast<unsigned long>(std::max(0L, live->options.totalTimeoutMs));
        attr.requestHeaders = call->headers.data();
        if (!call->body.empty()) {
            attr.requestData = call->body.data();
            attr.requestDataSize = call->body.size();
        }
        attr.userData = call;
        // Both outcomes share one handler, which tells them apart by the status.
        attr.onsuccess = Finished;
        attr.onerror = Finished;
        emscripten_fetch(&attr, request.url.c_str());
    }

private:
    static bool PageHidden() {
        return EM_ASM_INT({ return typeof document !== 'undefined' && document.visibilityState === 'hidden' ? 1 : 0; }) != 0;
    }

    // The page may be closing: the browser sends the body after it is gone. Its type goes with it
    // to this page's origin; to another one only a type a beacon may carry across origins is given
    // (text/plain), the body unchanged. The answer comes at once (no later frame may come).
    static void Beacon(const WebRequest& request, WebCallback done) {
        std::string type = "application/octet-stream";
        for (const auto& [name, value] : request.headers)
            if (name.size() == 12 && std::equal(name.begin(), name.end(), "content-type", [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == b;
                }))
                type = value;
        const int taken = EM_ASM_INT(
            {
                try {
                    var url = UTF8ToString($0);
                    var type = new URL(url, location.href).origin === location.origin ? UTF8ToString($1) : 'text/plain;charset=UTF-8';
                    // slice copies the bytes out of the program's memory, so the blob does not
                    // depend on request.body afterwards.
                    var body = HEAPU8.slice($2, $2 + $3);
                    return navigator.sendBeacon(url, new Blob([body], {type : type})) ? 1 : 0;
                } catch (e) {
                    return 0;
                }
            },
            request.url.c_str(), type.c_str(), request.body.data(), request.body.size());
        WebResponse response;
        // True means only that the browser queued the data; no server has answered, so no status
        // is set.
        response.ok = taken != 0;
        if (!response.ok) response.error = "The browser did not take the request to send after the page";
        if (done) done(response);
    }

    struct Live {
        MainThreadPoster post;
        WebRequestOptions options;
        bool alive = true;
    };
    struct Call {
        std::shared_ptr<Live> live;
        WebCallback done;
        std::string body;
        std::vector<std::string> headerText;
        std::vector<const char*> headers;
    };

    static void Deliver(const std::shared_ptr<Live>& live, WebCallback done, WebResponse response) {
        // alive is tested here and again when the posted call runs, since the owner may be
        // destroyed in between.
        if (!done || !live->alive) return;
        live->post([live, done = std::move(done), response = std::move(response)] {
            if (live->alive) done(response);
        });
    }

    static void Finished(emscripten_fetch_t* fetch) {
        Call* call = static_cast<Call*>(fetch->userData);
        WebResponse response;
        response.status = fetch->status;
        if (const size_t n = emscripten_fetch_get_response_headers_length(fetch)) {
            // The extra byte takes the terminating NUL that emscripten writes; the resize
            // afterwards drops it.
            std::string text(n + 1, '\0');
            emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
            text.resize(n);
            response.headers = ParseHeaders(text);
        }
        const uint64_t bytes = fetch->numBytes;
        // A body of exactly the limit passes. A larger one is left out of the response, while its
        // status and headers stay.
        if (bytes > call->live->options.maxBodyBytes) {
            response.error = "The answer is larger than " + std::to_string(call->live->options.maxBodyBytes) + " bytes";
        } else {
            // The body is kept for failing statuses too, so a caller can read what a 404 or 409
            // says.
            if (fetch->data && bytes) response.body.assign(fetch->data, static_cast<size_t>(bytes));
            response.ok = fetch->status >= 200 && fetch->status < 300;
            if (!response.ok)
                response.error = fetch->status == 0 ? std::string("Couldn't connect to server: ") + fetch->statusText
                                                    : "HTTP " + std::to_string(fetch->status);
        }
        // Closing frees the fetch with its data and status text, so it comes after everything has
        // been copied out. The Call goes last, because Deliver still uses its live and done.
        emscripten_fetch_close(fetch);
        Deliver(call->live, std::move(call->done), std::move(response));
        delete call;
    }

    std::shared_ptr<Live> live;
};

}  // namespace

std::unique_ptr<IWebRequests> MakeWebRequests(MainThreadPoster post, WebRequestOptions options) {
    return std::make_unique<FetchWebRequests>(std::move(post), options);
}

}  // namespace platform
