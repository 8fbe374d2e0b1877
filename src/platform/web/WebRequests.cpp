// CurlWebRequests: a curl multi handle on one worker thread; new requests and the stop signal wake it.
#include "platform/web/WebRequests.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string_view>
#include <cctype>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// Runs web requests through one libcurl multi handle driven by a single worker thread. Send builds
// a Transfer on the calling thread and puts it in `incoming` under the mutex; from then on the
// worker owns it. Run adds it to the multi handle, curl feeds OnHeader and OnBody, and a finished
// transfer is either restarted at a redirect or turned by Finish into a WebResponse for the
// poster. The destructor joins the worker before it frees what is left, so no other thread is
// using it by then.
std::once_flag curlInitOnce;

bool IsWebAddress(const std::string& url) {
    const auto startsWith = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// Everything one request needs from Send to Finish. curl keeps raw pointers into it (callback
// data, request body, error buffer), so it lives behind a unique_ptr: passing it from list to list
// does not move the object itself.
struct Transfer {
    CURL* easy = nullptr;
    std::string url;
    WebCallback done;
    std::string body;
    std::string date;
    bool tooLarge = false;
    size_t maxBody = 0;
    // CURLOPT_POSTFIELDS does not copy its data, so the body has to stay here until the transfer
    // ends.
    std::string requestBody;
    // curl does not copy this list either; Cleanup frees it after the easy handle that points to
    // it.
    curl_slist* requestHeaders = nullptr;
    std::map<std::string, std::string> responseHeaders;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    long redirectsLeft = 0;
    std::string method;
    // Filled when FollowRedirect refuses a redirect. The 3xx answer is then the final one, and
    // Finish adds this note to its error.
    std::string redirectNote;
};

// May be called many times for one body. The size is checked before the append: with a limit of
// 1000 and 900 bytes held, a block of 200 is not stored at all, and `tooLarge` tells Finish why
// the transfer broke off.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + n > t->maxBody) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

// Called for each header line, including the status line and the blank line at the end. Returning
// less than `n` would abort the transfer, so a line without a colon is accepted and not stored.
// "ETag: abc\r\n" is stored as "etag" with the value "abc".
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        if (line.starts_with("HTTP/")) t->responseHeaders.clear();  // a new response (after a redirect)
        return n;
    }
    std::string name(line.substr(0, colon));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    t->responseHeaders[name] = std::string(value);
    return n;
}

// Sets what it frees to null, so a second call does nothing. An easy handle that joined the multi
// handle must have left it before this.
void Cleanup(Transfer& t) {
    if (t.easy) curl_easy_cleanup(t.easy);
    t.easy = nullptr;
    if (t.requestHeaders) curl_slist_free_all(t.requestHeaders);
    t.requestHeaders = nullptr;
}

}  // namespace

struct CurlWebRequests::Worker {
    MainThreadPoster post;
    WebRequestOptions options;
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> incoming;  // guarded by mutex
    std::atomic<bool> stopping{false};
    std::thread thread;

    // Takes in new transfers, lets curl work, settles the finished ones and sleeps until there is
    // more to do. `running` belongs to this thread alone and needs no lock.
    void Run() {
        std::vector<std::unique_ptr<Transfer>> running;
        while (!stopping) {
            {
                std::lock_guard lock(mutex);
                for (auto& t : incoming) {
                    // The handle joins here and not in Send, because a multi handle must not be
                    // used by two threads at once; curl_multi_wakeup is the exception, and the
                    // only call other threads make while the worker runs.
                    curl_multi_add_handle(multi, t->easy);
                    running.push_back(std::move(t));
                }
                incoming.clear();
            }
            int stillRunning = 0;
            curl_multi_perform(multi, &stillRunning);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                // Copied out first: `msg` is no longer valid after curl_multi_remove_handle, which
                // FollowRedirect and Finish may call.
                CURL* easy = msg->easy_handle;
                const CURLcode code = msg->data.result;
                for (size_t i = 0; i < running.size(); ++i) {
                    if (running[i]->easy != easy) continue;
                    // After a followed redirect the same Transfer is under way again, so it stays
                    // in `running`.
                    if (FollowRedirect(*running[i], code)) break;
                    Finish(std::move(running[i]), code);
                    running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
            if (stopping) break;
            // Sleeps until a socket is ready, a wakeup comes or a second has passed. curl
            // remembers a wakeup sent just before this call and returns at once, so a request
            // queued in that gap does not wait.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& t : running) {
            curl_multi_remove_handle(multi, t->easy);
            Cleanup(*t);
        }
    }

    // Redirects are followed here, not by curl, so that each one is checked: the same host, and from
    // https to https only. True when the transfer goes on to the new address.
    bool FollowRedirect(Transfer& t, CURLcode code) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (code != CURLE_OK || t.tooLarge || (status != 301 && status != 302 && status != 303 && status != 307 && status != 308))
            return false;
        char* location = nullptr;
        curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
        if (!location) return false;
        const std::string next = location;
        // With `maxRedirects` at 3, the fourth redirect finds `redirectsLeft` at 0 and is refused.
        if (t.redirectsLeft <= 0 || !IsAllowedRedirect(t.url, next)) {
            t.redirectNote = fmt::format(" (a redirect to {0}, not followed: {1})", next,
                                         t.redirectsLeft <= 0 ? "too many redirects" : "another host or not https");
            return false;
        }
        --t.redirectsLeft;
        // A finished easy handle starts again only when it is taken out of the multi handle and
        // added back.
        curl_multi_remove_handle(multi, t.easy);
        t.url = next;
        curl_easy_setopt(t.easy, CURLOPT_URL, t.url.c_str());
        // As browsers do: 303 (and 301/302 after a POST) fetches the new address with a GET; 307 and
        // 308 repeat the request as it was.
        if (status == 303 || ((status == 301 || status == 302) && t.method == "POST")) {
            // A custom method name would otherwise still be sent in place of GET.
            curl_easy_setopt(t.easy, CURLOPT_CUSTOMREQUEST, nullptr);
            curl_easy_setopt(t.easy, CURLOPT_HTTPGET, 1L);
        }
        // The redirect's own body must neither count toward the limit nor stand in front of the
        // real one.
        t.body.clear();
        t.responseHeaders.clear();
        curl_multi_add_handle(multi, t.easy);
        return true;
    }

    // `tooLarge` is tested before `code`, because the abort in OnBody makes curl report a mere
    // write error. A response outside 2xx still carries its status, body and headers next to the
    // error text.
    void Finish(std::unique_ptr<Transfer> t, CURLcode code) {
        WebResponse response;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &response.status);
        if (t->tooLarge) {
            response.error = fmt::format("Response body larger than {0} bytes", options.maxBodyBytes);
        } else if (code != CURLE_OK) {
            response.error = t->errorBuffer[0] != '\0'
                                 ? fmt::format("{0}: {1}", curl_easy_strerror(code), t->errorBuffer)
                                 : std::string(curl_easy_strerror(code));
        } else if (response.status < 200 || response.status >= 300) {
            response.error = fmt::format("HTTP/1.1 {0}{1}", response.status, t->redirectNote);
        } else {
            response.ok = true;
        }
        response.body = std::move(t->body);
        response.headers = std::move(t->responseHeaders);
        curl_multi_remove_handle(multi, t->easy);
        Cleanup(*t);
        Deliver(std::move(t->done), std::move(response));
    }

    // The closure owns both callback and response, so it needs nothing of the Transfer when it
    // runs. Both the worker and Send call this; `post` is set before the thread starts and not
    // changed afterwards.
    void Deliver(WebCallback done, WebResponse response) {
        if (!done) return;
        post([done = std::move(done), response = std::move(response)] { done(response); });
    }
};

// The worker's fields are filled before its thread starts, because Run reads them without a lock.
// The global set-up of curl happens once per process, however many objects are made.
CurlWebRequests::CurlWebRequests(MainThreadPoster post, WebRequestOptions options)
    : worker(std::make_unique<Worker>()) {
    std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    worker->post = std::move(post);
    worker->options = options;
    worker->multi = curl_multi_init();
    worker->thread = std::thread([w = worker.get()] { w->Run(); });
}

// The order matters: set the flag, wake the poll, join, then free. After the join `incoming` needs
// no lock, and what is still in it never joined the multi handle, so Cleanup alone is enough.
CurlWebRequests::~CurlWebRequests() {
    worker->stopping = true;
    curl_multi_wakeup(worker->multi);
    worker->thread.join();
    for (auto& t : worker->incoming) Cleanup(*t);
    curl_multi_cleanup(worker->multi);
}

void CurlWebRequests::Get(const std::string& url, WebCallback done) {
    WebRequest request;
    request.url = url;
    Send(request, std::move(done));
}

// A request that cannot start is answered through Deliver as well, so its callback comes by the
// same way as a real completion.
void CurlWebRequests::Send(const WebRequest& request, WebCallback done) {
    const std::string& url = request.url;
    if (!IsWebAddress(url)) {
        WebResponse response;
        response.error = fmt::format("Not a web address: '{0}'", url);
        worker->Deliver(std::move(done), std::move(response));
        return;
    }
    auto t = std::make_unique<Transfer>();
    t->url = url;
    t->done = std::move(done);
    t->maxBody = worker->options.maxBodyBytes;
    t->easy = curl_easy_init();
    if (!t->easy) {
        WebResponse response;
        response.error = "Could not start a web request";
        worker->Deliver(std::move(t->done), std::move(response));
        return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    if (request.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
        t->requestBody = request.body;
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->requestBody.c_str());
        // With the size given, a body that contains zero bytes is sent whole instead of ending at
        // the first one.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->requestBody.size()));
    } else {
        t->requestBody = request.body;
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!t->requestBody.empty()) {
            // Setting a body switches curl to POST inside, but the custom name above still goes on
            // the request line.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->requestBody.c_str());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->requestBody.size()));
        }
    }
    for (const auto& [name, value] : request.headers) {
        // a header with a line break would smuggle a second header into the request
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            continue;
        t->requestHeaders = curl_slist_append(t->requestHeaders, (name + ": " + value).c_str());
    }
    if (t->requestHeaders) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->requestHeaders);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // Keeps curl from using signals for its timeouts, which is unsafe in a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, worker->options.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, worker->options.totalTimeoutMs);
    // Redirects: followed by the worker, each one checked (FollowRedirect).
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    t->redirectsLeft = worker->options.maxRedirects;
    t->method = request.method;
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Zodirid/" ZODIRID_VERSION);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    {
        std::lock_guard lock(worker->mutex);
        // From here the worker may already be running the transfer, so neither `t` nor `e` may be
        // used after the move.
        worker->incoming.push_back(std::move(t));
    }
    curl_multi_wakeup(worker->multi);
}

}  // namespace platform
