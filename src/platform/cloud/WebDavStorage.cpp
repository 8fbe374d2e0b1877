// The WebDAV cloud on libcurl (see WebDavStorage.h; what is said to the server: WebDavProtocol.h).
// Sections: one request, the worker, the operations.
#include "platform/cloud/WebDavStorage.h"
#include "platform/cloud/WebDavProtocol.h"
#include "platform/web/WebRequests.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Turns every cloud operation into HTTP requests that one worker thread sends in turn. A public
// method passes a lambda to Run, which refuses bad input at once or queues the lambda. Loop takes
// it off the queue, Perform does each blocking transfer, FailureOf turns its outcome into a cloud
// error, and Deliver hands the answer to the callback. The mutex guards the queue, the atomic
// `stopping` ends both the loop and a running transfer, and the options are set before the thread
// starts and only read afterwards.
std::once_flag curlInitOnce;

// ---- one request ----

struct Request {
    std::string method = "GET";
    std::string url;
    std::string body;
    // Kept apart from `body`, so that an upload of zero bytes still goes out as a request with a
    // body.
    bool hasBody = false;
    std::vector<std::string> headers;
    // With the default of 0 the first byte of an answer body would count as too large, so each
    // request sets its own limit.
    size_t maxAnswer = 0;
};

// `code` says whether the transfer itself completed, `status` what the server said. Both matter: a
// 404 is a completed transfer, and a status of 0 means no response arrived.
struct Answer {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    bool tooLarge = false;
    std::string curlError;
};

struct Sink {
    std::string* body;
    size_t max;
    bool* tooLarge;
};

// libcurl hands over the body piece by piece. Taking fewer bytes than offered makes it abort with
// a write error, and `tooLarge` records that the limit was the cause. With a limit of 10 and 8
// bytes held, a piece of 2 is accepted, while a piece of 4 is dropped whole and ends the transfer.
size_t OnAnswer(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->body->size() + n > sink->max) {
        *sink->tooLarge = true;
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

// A nonzero result makes libcurl abort. It calls this during idle waits too, so the destructor
// does not have to sit out the whole request timeout.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

// ---- the worker ----

struct WebDavStorage::Worker {
    WebDavOptions options;
    CloudPoster post;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;  // guarded by mutex
    std::atomic<bool> stopping{false};
    std::thread thread;

    void Loop() {
        for (;;) {
            std::function<void()> task;
            {
                // The lock covers only the taking of a task. Holding it while the task runs would
                // block Run, and so its caller, for a whole transfer.
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !tasks.empty(); });
                // Checked before the queue: tasks still waiting at shutdown are dropped without
                // being run.
                if (stopping) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }

    // Uses a fresh handle for each request, so no option, header or body pointer carries over from
    // the one before.
    Answer Perform(const Request& r) {
        Answer a;
        CURL* e = curl_easy_init();
        if (!e) {
            a.code = CURLE_FAILED_INIT;
            return a;
        }
        char errorBuffer[CURL_ERROR_SIZE] = {};
        Sink sink{&a.body, r.maxAnswer, &a.tooLarge};
        curl_slist* headers = nullptr;
        for (const std::string& h : r.headers) headers = curl_slist_append(headers, h.c_str());
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        if (r.method == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else {
            // Replaces only the verb on the wire. When there is a body, the POST machinery below
            // sends it under this name.
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        }
        if (r.hasBody) {
            // libcurl does not copy this data, so `r.body` must stay unchanged until the transfer
            // ends. The size is given explicitly because a save may contain zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        }
        if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
        // Keeps libcurl from using signals for its timeouts, which is not thread-safe away from
        // the main thread.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile.c_str());
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
        // Naming Basic alone lets libcurl send the credentials with the first request instead of
        // waiting for a 401 challenge.
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_USERNAME, options.user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, options.password.c_str());
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Zodirid/" ZODIRID_VERSION);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnAnswer);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
        // The progress callback is off by default. Without this line `stopping` could not
        // interrupt a transfer.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &stopping);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
        a.code = curl_easy_perform(e);
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &a.status);
        // libcurl does not fill the buffer for every error, so the general text for the code
        // stands in when it is empty.
        a.curlError = errorBuffer[0] != '\0' ? fmt::format("{0}: {1}", curl_easy_strerror(a.code), errorBuffer)
                                             : std::string(curl_easy_strerror(a.code));
        // The handle refers to this list during the transfer, so it can be freed only now.
        curl_slist_free_all(headers);
        curl_easy_cleanup(e);
        return a;
    }
};

namespace {

// The secure connection could not be made: the server's certificate, or its TLS, is not accepted.
bool IsCertificateFailure(CURLcode code) {
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR: case CURLE_PEER_FAILED_VERIFICATION: case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER: case CURLE_SSL_CACERT_BADFILE: case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH: case CURLE_SSL_INVALIDCERTSTATUS: case CURLE_SSL_CRL_BADFILE:
            return true;
        default:
            return false;
    }
}

// What a finished request means for the cloud: nothing when it succeeded (2xx), else the failure.
std::optional<CloudAnswer> FailureOf(const Answer& a, const std::string& what) {
    // A refusal's own page may be long: the status says what happened.
    const bool refused = a.status >= 300;
    if (a.tooLarge && !refused) return CloudAnswer::Fail(CloudErrorCode::TooLarge, what + ": the answer is too large");
    // A body cut off by OnAnswer also leaves an error in `code`. A 404 whose page exceeds the
    // limit therefore skips both branches and is judged by its status, while a 404 whose
    // connection broke is reported as a transfer error.
    if (a.code != CURLE_OK && !(refused && a.tooLarge)) {
        CloudErrorCode code = CloudErrorCode::Network;
        // The server was reached but its answer came damaged or incomplete, which is told apart
        // from not reaching it.
        if (a.code == CURLE_PARTIAL_FILE || a.code == CURLE_RECV_ERROR || a.code == CURLE_BAD_CONTENT_ENCODING)
            code = CloudErrorCode::BadAnswer;
        if (IsCertificateFailure(a.code)) code = CloudErrorCode::Certificate;
        return CloudAnswer::Fail(code, fmt::format("{0}: {1}", what, a.curlError));
    }
    return webdav::StatusFailure(a.status, what);
}

}  // namespace

WebDavStorage::WebDavStorage(WebDavOptions options, CloudPoster post) : worker(std::make_unique<Worker>()) {
    std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Must run before the move below, since it also ends the base address with the '/' that Run
    // relies on. An error is only remembered here, and Run reports it for each operation.
    configError = webdav::CheckOptions(options);
    worker->options = std::move(options);
    worker->post = std::move(post);
    // Started last, because the worker reads `options` and `post` without a lock.
    worker->thread = std::thread([w = worker.get()] { w->Loop(); });
}

WebDavStorage::~WebDavStorage() {
    {
        std::lock_guard lock(worker->mutex);
        // Set under the mutex so that the change cannot fall between the worker's test of the
        // condition and its going to sleep, where the notification would be lost and the join
        // would hang.
        worker->stopping = true;
    }
    worker->wake.notify_all();
    worker->thread.join();
}

std::string WebDavStorage::Describe() const {
    return "WebDAV " + worker->options.baseUrl;
}

// Without `post` the callback runs on the current thread: the worker for a finished request, the
// caller for input refused early.
void WebDavStorage::Deliver(CloudCallback done, CloudAnswer answer) const {
    if (!done) return;
    if (worker->post)
        worker->post([done = std::move(done), answer = std::move(answer)] { done(answer); });
    else
        done(answer);
}

void WebDavStorage::Run(std::string path, CloudCallback done,
                        std::function<CloudAnswer(Worker&, const std::string& url)> work, bool baseFolder) {
    // Refusals skip the queue, so they can arrive before the answers of operations started
    // earlier.
    if (!configError.empty()) return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, configError));
    if (!baseFolder && !IsSafeCloudPath(path))
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, "Bad cloud path: " + path));
    std::string url = worker->options.baseUrl + path;
    {
        std::lock_guard lock(worker->mutex);
        // Capturing `this` relies on the destructor joining the thread before any member goes
        // away.
        worker->tasks.push_back([this, url = std::move(url), done = std::move(done), work = std::move(work)]() mutable {
            CloudAnswer answer = work(*worker, url);
            if (!worker->stopping) Deliver(std::move(done), std::move(answer));
        });
    }
    worker->wake.notify_one();
}

namespace {

// A PROPFIND (Depth 0) of every property of `url`, as it came.
Answer PropfindAnswer(WebDavStorage::Worker& w, const std::string& url) {
    Request r;
    r.method = "PROPFIND";
    r.url = url;
    r.body = webdav::propfindAll;
    r.hasBody = true;
    // Depth 0 asks about this one resource. Without the header a server treats PROPFIND as
    // covering everything below it.
    r.headers = {"Depth: 0", "Content-Type: application/xml; charset=utf-8"};
    r.maxAnswer = w.options.maxAnswerBytes;
    return w.Perform(r);
}

CloudAnswer Propfind(WebDavStorage::Worker& w, const std::string& url, const std::string& what) {
    Answer a = PropfindAnswer(w, url);
    if (auto failure = FailureOf(a, what)) return *failure;
    CloudAnswer answer;
    answer.ok = true;
    answer.metadata = webdav::MetadataFrom(a.body);
    return answer;
}

}  // namespace

void WebDavStorage::GetMetadata(const std::string& path, CloudCallback done) {
    Run(path, std::move(done), [](Worker& w, const std::string& url) { return Propfind(w, url, "Metadata"); });
}

void WebDavStorage::GetBytes(const std::string& path, size_t maxBytes, CloudCallback done) {
    Run(path, std::move(done), [maxBytes](Worker& w, const std::string& url) {
        Request r;
        r.url = url;
        r.maxAnswer = maxBytes;
        Answer a = w.Perform(r);
        // Tested ahead of FailureOf to name the limit in the message. A file of exactly `maxBytes`
        // still passes.
        if (a.tooLarge && a.status < 300)
            return CloudAnswer::Fail(CloudErrorCode::TooLarge, fmt::format("The file is larger than {0} bytes", maxBytes));
        if (auto failure = FailureOf(a, "Download")) return *failure;
        CloudAnswer answer;
        answer.ok = true;
        answer.bytes.assign(a.body.begin(), a.body.end());
        return answer;
    });
}

void WebDavStorage::PutBytes(const std::string& path, std::vector<uint8_t> bytes,
                             std::map<std::string, std::string> custom, CloudCallback done) {
    if (const std::string key = webdav::BadMetadataKey(custom); !key.empty())
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, "Bad metadata key: " + key));
    // The whole sequence is a single task, so no other operation of this storage can come between
    // its requests.
    Run(path, std::move(done), [path, bytes = std::move(bytes), custom = std::move(custom)](
                                   Worker& w, const std::string& url) {
        // The file's updated time before: the new one must be later, even within the server's second.
        const CloudAnswer before = Propfind(w, url, "Metadata before the upload");
        // Any failure, such as the 404 of a new file, counts as 0, and the server's own date then
        // decides.
        const int64_t previousMs = before.ok ? before.metadata.updatedMs : 0;
        Request put;
        put.method = "PUT";
        put.url = url;
        put.body.assign(bytes.begin(), bytes.end());
        put.hasBody = true;
        // The empty "Expect:" stops libcurl from asking for a 100-continue, which can delay larger
        // uploads while it waits for the server.
        put.headers = {"Content-Type: application/octet-stream", "Expect:"};
        put.maxAnswer = w.options.maxAnswerBytes;
        Answer a = w.Perform(put);
        if (a.code == CURLE_OK && a.status == 409) {
            // The folders are missing: make each one, then put again.
            for (const std::string& folder : webdav::FoldersOf(w.options.baseUrl, path)) {
                Request mkcol;
                mkcol.method = "MKCOL";
                mkcol.url = folder;
                mkcol.maxAnswer = w.options.maxAnswerBytes;
                Answer made = w.Perform(mkcol);
                if (made.code == CURLE_OK && made.status == 405) continue;  // already there
                if (auto failure = FailureOf(made, "Making the folder")) return *failure;
            }
            a = w.Perform(put);
        }
        if (auto failure = FailureOf(a, "Upload")) return *failure;
        CloudAnswer after = Propfind(w, url, "Metadata after the upload");
        if (!after.ok) return after;
        // With a previous time of 5000, a server date still at 5000 gives 5001, and one of 7000
        // stays 7000.
        const int64_t updatedMs = std::max(after.metadata.updatedMs, previousMs + 1);

        // The new content is already on the server here, so a failure from now on does not mean
        // that the old file is still in place.
        Request proppatch;
        proppatch.method = "PROPPATCH";
        proppatch.url = url;
        proppatch.body = webdav::PropertyUpdate(custom, updatedMs);
        proppatch.hasBody = true;
        proppatch.headers = {"Content-Type: application/xml; charset=utf-8"};
        proppatch.maxAnswer = w.options.maxAnswerBytes;
        Answer patched = w.Perform(proppatch);
        if (auto failure = FailureOf(patched, "Setting the metadata")) return *failure;
        // A multistatus answer is itself a 2xx, so a refused property shows only in its body.
        if (webdav::MultistatusHasFailure(patched.body))
            return CloudAnswer::Fail(CloudErrorCode::Server, "Setting the metadata: the server refused a property");
        CloudAnswer answer;
        answer.ok = true;
        answer.metadata.custom = custom;
        answer.metadata.updatedMs = updatedMs;
        return answer;
    });
}

void WebDavStorage::Delete(const std::string& path, CloudCallback done) {
    Run(path, std::move(done), [](Worker& w, const std::string& url) {
        Request r;
        r.method = "DELETE";
        r.url = url;
        r.maxAnswer = w.options.maxAnswerBytes;
        Answer a = w.Perform(r);
        if (auto failure = FailureOf(a, "Delete")) return *failure;
        CloudAnswer answer;
        answer.ok = true;
        return answer;
    });
}

void WebDavStorage::CheckAccount(CloudCallback done) {
    Run("", std::move(done), [](Worker& w, const std::string& url) {
        const Answer found = PropfindAnswer(w, url);
        // Must come before FailureOf, which would take a plain 200 page for success.
        if (found.code == CURLE_OK && webdav::PropfindSaysNotAFolder(found.status))
            return webdav::NotAFolder("Account check", found.status);
        // Everything but a completed 404 is settled here: a 207 means the folder exists, a 401
        // becomes a failure.
        if (found.code != CURLE_OK || found.status != 404) {
            if (auto failure = FailureOf(found, "Account check")) return *failure;
            CloudAnswer answer;
            answer.ok = true;
            return answer;
        }
        // Missing: the game's folder is made, in a parent that must be a WebDAV folder.
        Request mkcol;
        mkcol.method = "MKCOL";
        mkcol.url = url;
        mkcol.maxAnswer = w.options.maxAnswerBytes;
        const Answer made = w.Perform(mkcol);
        // A 405 is an error here, unlike in PutBytes, because the PROPFIND has just reported the
        // folder missing.
        if (made.code == CURLE_OK && webdav::MkcolSaysNotAFolder(made.status))
            return webdav::NotAFolder("Making the game's folder", made.status);
        if (auto failure = FailureOf(made, "Making the game's folder")) return *failure;
        CloudAnswer answer;
        answer.ok = true;
        return answer;
    }, true);
}

}  // namespace platform
