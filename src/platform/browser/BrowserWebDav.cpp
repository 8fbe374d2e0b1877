// The browser's form of WebDavStorage.h: the same requests as the desktop's (WebDavProtocol.h), sent
// with the page's fetch. Nothing waits: each request's answer comes on a later frame and starts the
// next step of the operation. The server must allow the page's origin (CORS, with the WebDAV methods
// and the Authorization and Depth headers); one that does not, or cannot be reached, fails the
// request without a status, which is reported as a network failure. The password goes into the
// Authorization header of each request only, never into an address, a log line or an error text.
// Destroying the storage abandons what is still running (its callbacks never run).
#include "platform/cloud/WebDavProtocol.h"
#include "platform/cloud/WebDavStorage.h"
#include "platform/web/PlatformWebRequests.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace platform {

namespace {

std::string Base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k) out += k <= n ? digits[v >> (18 - 6 * k) & 63] : '=';
    }
    return out;
}

using Then = std::function<void(CloudAnswer)>;

}  // namespace

struct WebDavStorage::Worker {
    WebDavOptions options;
    CloudPoster post;
    std::unique_ptr<IWebRequests> web;
    std::string authorization;

    static CloudAnswer Ok() {
        CloudAnswer answer;
        answer.ok = true;
        return answer;
    }

    struct Answer {
        long status = 0;
        std::string body;
        std::optional<CloudAnswer> failure;
    };

    // One request; `then` gets its answer, with the failure it means (none for a 2xx status). An
    // answer larger than `maxAnswer` is a failure unless the status is already one.
    void Send(std::string method, const std::string& url, std::string body,
              std::vector<std::pair<std::string, std::string>> headers, size_t maxAnswer, std::string what,
              std::function<void(Answer)> then) {
        WebRequest r;
        r.method = std::move(method);
        r.url = url;
        r.body = std::move(body);
        r.headers = std::move(headers);
        r.headers.emplace_back("Authorization", authorization);
        web->Send(r, [maxAnswer, what = std::move(what), then = std::move(then)](const WebResponse& response) {
            Answer a;
            a.status = response.status;
            if (response.status == 0) {
                // The browser says no more than that: no server, a refused origin, a time out.
                a.failure = CloudAnswer::Fail(CloudErrorCode::Network,
                                              what + ": Couldn't connect to server (or it does not allow this page)");
            } else if (response.status < 300 && response.body.size() > maxAnswer) {
                a.failure = CloudAnswer::Fail(CloudErrorCode::TooLarge, what + ": the answer is too large");
            } else {
                a.failure = webdav::StatusFailure(response.status, what);
                a.body = response.body;
            }
            then(std::move(a));
        });
    }

    // A PROPFIND (Depth 0) of every property of `url`.
    void SendPropfind(const std::string& url, std::string what, std::function<void(Answer)> then) {
        Send("PROPFIND", url, webdav::propfindAll, {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}},
             options.maxAnswerBytes, std::move(what), std::move(then));
    }

    void Propfind(const std::string& url, std::string what, Then then) {
        SendPropfind(url, std::move(what), [then = std::move(then)](Answer a) {
            if (a.failure) return then(std::move(*a.failure));
            CloudAnswer answer;
            answer.ok = true;
            answer.metadata = webdav::MetadataFrom(a.body);
            then(std::move(answer));
        });
    }

    // A request whose answer only says whether it worked.
    void Simple(std::string method, const std::string& url, std::string what, Then then) {
        Send(std::move(method), url, {}, {}, options.maxAnswerBytes, std::move(what),
             [then = std::move(then)](Answer a) { then(a.failure ? std::move(*a.failure) : Ok()); });
    }

    // Makes each of `folders` from `next` on (one that is already there answers 405), then `then`.
    void MakeFolders(std::shared_ptr<std::vector<std::string>> folders, size_t next, Then then) {
        if (next >= folders->size()) return then(Ok());
        Send("MKCOL", (*folders)[next], {}, {}, options.maxAnswerBytes, "Making the folder",
             [this, folders, next, then = std::move(then)](Answer a) mutable {
                 if (a.failure && a.status != 405) return then(std::move(*a.failure));
                 MakeFolders(std::move(folders), next + 1, std::move(then));
             });
    }

    struct Upload {
        std::string path, url;
        std::string bytes;
        std::map<std::string, std::string> custom;
        int64_t previousMs = 0;
        bool foldersMade = false;
    };

    void Put(std::shared_ptr<Upload> u, Then then) {
        Send("PUT", u->url, u->bytes, {{"Content-Type", "application/octet-stream"}}, options.maxAnswerBytes, "Upload",
             [this, u, then = std::move(then)](Answer a) mutable {
                 if (a.status == 409 && !u->foldersMade) {
                     // The folders are missing: make each one, then put again.
                     u->foldersMade = true;
                     auto folders =
                         std::make_shared<std::vector<std::string>>(webdav::FoldersOf(options.baseUrl, u->path));
                     return MakeFolders(folders, 0, [this, u, then = std::move(then)](CloudAnswer made) mutable {
                         if (!made.ok) return then(std::move(made));
                         Put(u, std::move(then));
                     });
                 }
                 if (a.failure) return then(std::move(*a.failure));
                 Propfind(
                     u->url, "Metadata after the upload", [this, u, then = std::move(then)](CloudAnswer after) mutable {
                         if (!after.ok) return then(std::move(after));
                         const int64_t updatedMs = std::max(after.metadata.updatedMs, u->previousMs + 1);
                         Send("PROPPATCH", u->url, webdav::PropertyUpdate(u->custom, updatedMs),
                              {{"Content-Type", "application/xml; charset=utf-8"}}, options.maxAnswerBytes,
                              "Setting the metadata", [u, updatedMs, then = std::move(then)](Answer patched) {
                                  if (patched.failure) return then(std::move(*patched.failure));
                                  if (webdav::MultistatusHasFailure(patched.body))
                                      return then(
                                          CloudAnswer::Fail(CloudErrorCode::Server,
                                                            "Setting the metadata: the server refused a property"));
                                  CloudAnswer answer;
                                  answer.ok = true;
                                  answer.metadata.custom = u->custom;
                                  answer.metadata.updatedMs = updatedMs;
                                  then(std::move(answer));
                              });
                     });
             });
    }
};

WebDavStorage::WebDavStorage(WebDavOptions options, CloudPoster post) : worker(std::make_unique<Worker>()) {
    configError = webdav::CheckOptions(options);
    WebRequestOptions web;
    web.connectTimeoutMs = options.connectTimeoutMs;
    web.totalTimeoutMs = options.totalTimeoutMs;
    // Each request checks its own limit (a download's is the caller's).
    web.maxBodyBytes = std::numeric_limits<size_t>::max();
    worker->authorization = "Basic " + Base64(options.user + ":" + options.password);
    worker->web = MakeWebRequests(post, web);
    worker->options = std::move(options);
    worker->post = std::move(post);
}

WebDavStorage::~WebDavStorage() = default;

std::string WebDavStorage::Describe() const {
    return "WebDAV " + worker->options.baseUrl;
}

void WebDavStorage::Deliver(CloudCallback done, CloudAnswer answer) const {
    if (!done) return;
    if (worker->post)
        worker->post([done = std::move(done), answer = std::move(answer)] { done(answer); });
    else
        done(answer);
}

// In the browser `work` only starts the operation: its steps hand their answer to the operation's
// callback themselves, on a later frame (on the main thread already, as fetch answers come there).
// `done` here only hears a refusal before any request.
void WebDavStorage::Run(std::string path, CloudCallback done,
                        std::function<CloudAnswer(Worker&, const std::string& url)> work, bool baseFolder) {
    if (!configError.empty()) return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, configError));
    if (!baseFolder && !IsSafeCloudPath(path))
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, "Bad cloud path: " + path));
    work(*worker, worker->options.baseUrl + path);
}

namespace {

// The callback of an operation as its steps' `then`.
Then Finish(CloudCallback done) {
    return [done = std::move(done)](CloudAnswer answer) {
        if (done) done(answer);
    };
}

}  // namespace

void WebDavStorage::GetMetadata(const std::string& path, CloudCallback done) {
    Run(path, done, [done](Worker& w, const std::string& url) {
        w.Propfind(url, "Metadata", Finish(done));
        return CloudAnswer{};
    });
}

void WebDavStorage::GetBytes(const std::string& path, size_t maxBytes, CloudCallback done) {
    Run(path, done, [done, maxBytes](Worker& w, const std::string& url) {
        w.Send("GET", url, {}, {}, maxBytes, "Download", [done, maxBytes](Worker::Answer a) {
            if (a.failure && a.failure->error && a.failure->error->code == CloudErrorCode::TooLarge && a.status < 300)
                return Finish(done)(CloudAnswer::Fail(CloudErrorCode::TooLarge,
                                                      fmt::format("The file is larger than {0} bytes", maxBytes)));
            if (a.failure) return Finish(done)(std::move(*a.failure));
            CloudAnswer answer;
            answer.ok = true;
            answer.bytes.assign(a.body.begin(), a.body.end());
            Finish(done)(std::move(answer));
        });
        return CloudAnswer{};
    });
}

void WebDavStorage::PutBytes(const std::string& path, std::vector<uint8_t> bytes,
                             std::map<std::string, std::string> custom, CloudCallback done) {
    if (const std::string key = webdav::BadMetadataKey(custom); !key.empty())
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, "Bad metadata key: " + key));
    auto upload = std::make_shared<Worker::Upload>();
    upload->path = path;
    upload->bytes.assign(bytes.begin(), bytes.end());
    upload->custom = std::move(custom);
    Run(path, done, [done, upload](Worker& w, const std::string& url) {
        upload->url = url;
        // The file's updated time before: the new one must be later, even within the server's second.
        w.Propfind(url, "Metadata before the upload", [&w, done, upload](CloudAnswer before) {
            upload->previousMs = before.ok ? before.metadata.updatedMs : 0;
            w.Put(upload, Finish(done));
        });
        return CloudAnswer{};
    });
}

void WebDavStorage::Delete(const std::string& path, CloudCallback done) {
    Run(path, done, [done](Worker& w, const std::string& url) {
        w.Simple("DELETE", url, "Delete", Finish(done));
        return CloudAnswer{};
    });
}

void WebDavStorage::CheckAccount(CloudCallback done) {
    Run(
        "", done,
        [done](Worker& w, const std::string& url) {
            w.SendPropfind(url, "Account check", [&w, url, done](Worker::Answer found) {
                if (webdav::PropfindSaysNotAFolder(found.status))
                    return Finish(done)(webdav::NotAFolder("Account check", found.status));
                if (found.status != 404) return Finish(done)(found.failure ? *found.failure : Worker::Ok());
                // Missing: the game's folder is made, in a parent that must be a WebDAV folder.
                w.Send("MKCOL", url, {}, {}, w.options.maxAnswerBytes, "Making the game's folder",
                       [done](Worker::Answer made) {
                           if (webdav::MkcolSaysNotAFolder(made.status))
                               return Finish(done)(webdav::NotAFolder("Making the game's folder", made.status));
                           Finish(done)(made.failure ? *made.failure : Worker::Ok());
                       });
            });
            return CloudAnswer{};
        },
        true);
}

}  // namespace platform
