// The WebDAV cloud (see WebDavStorage.h). Sections: addresses and dates, the small XML reader,
// one request, the worker, the operations.
#include "platform/cloud/WebDavStorage.h"
#include "platform/web/WebRequests.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

std::once_flag curlInitOnce;

// ---- addresses and dates ----

// ---- the small XML reader: enough of XML for a multistatus answer ----

std::string XmlEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string XmlUnescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t end = s.find(';', i);
        if (end == std::string_view::npos) {
            out += s.substr(i);
            break;
        }
        const std::string_view entity = s.substr(i + 1, end - i - 1);
        if (entity == "amp") out += '&';
        else if (entity == "lt") out += '<';
        else if (entity == "gt") out += '>';
        else if (entity == "quot") out += '"';
        else if (entity == "apos") out += '\'';
        else if (!entity.empty() && entity[0] == '#') {
            const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
            const unsigned long code = std::strtoul(std::string(entity.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10);
            if (code < 0x80) out += static_cast<char>(code);
        }
        i = end;
    }
    return out;
}

// A leaf element: its namespace (resolved from the prefixes declared anywhere in the answer), local
// name and text.
struct XmlLeaf {
    std::string ns, name, text;
};

std::vector<XmlLeaf> ReadLeaves(std::string_view xml) {
    std::map<std::string, std::string> prefixes;
    // Every namespace declaration, wherever it is: a multistatus answer does not reuse prefixes.
    for (size_t at = xml.find("xmlns"); at != std::string_view::npos; at = xml.find("xmlns", at + 5)) {
        size_t p = at + 5;
        std::string prefix;
        if (p < xml.size() && xml[p] == ':') {
            const size_t eq = xml.find('=', p);
            if (eq == std::string_view::npos) break;
            prefix = std::string(xml.substr(p + 1, eq - p - 1));
            p = eq;
        }
        if (p >= xml.size() || xml[p] != '=' || p + 1 >= xml.size()) continue;
        const char quote = xml[p + 1];
        if (quote != '"' && quote != '\'') continue;
        const size_t close = xml.find(quote, p + 2);
        if (close == std::string_view::npos) break;
        prefixes[prefix] = std::string(xml.substr(p + 2, close - p - 2));
    }
    std::vector<XmlLeaf> leaves;
    std::string openName;
    size_t textStart = 0;
    for (size_t i = xml.find('<'); i != std::string_view::npos; i = xml.find('<', i + 1)) {
        if (i + 1 >= xml.size()) break;
        const size_t end = xml.find('>', i);
        if (end == std::string_view::npos) break;
        const char kind = xml[i + 1];
        if (kind == '?' || kind == '!') continue;
        std::string_view tag = xml.substr(i + 1, end - i - 1);
        if (kind == '/') {
            std::string name(tag.substr(1));
            while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
            if (!openName.empty() && name == openName) {
                const size_t colon = name.find(':');
                XmlLeaf leaf;
                leaf.ns = prefixes[colon == std::string::npos ? "" : name.substr(0, colon)];
                leaf.name = colon == std::string::npos ? name : name.substr(colon + 1);
                leaf.text = XmlUnescape(xml.substr(textStart, i - textStart));
                leaves.push_back(std::move(leaf));
            }
            openName.clear();
            continue;
        }
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        std::string name(tag.substr(0, tag.find_first_of(" \t\r\n/")));
        if (selfClosing) {
            const size_t colon = name.find(':');
            leaves.push_back({prefixes[colon == std::string::npos ? "" : name.substr(0, colon)],
                              colon == std::string::npos ? name : name.substr(colon + 1), ""});
            openName.clear();
        } else {
            openName = name;
            textStart = end + 1;
        }
    }
    return leaves;
}

// The dead property that makes updated times finer than the server's one-second dates.
constexpr const char* updatedProperty = "updatedMs";

CloudMetadata MetadataFrom(std::string_view xml) {
    CloudMetadata metadata;
    int64_t recorded = 0;
    for (const XmlLeaf& leaf : ReadLeaves(xml)) {
        if (leaf.ns == "DAV:" && leaf.name == "getlastmodified") {
            metadata.updatedMs = WebDavStorage::ParseHttpDate(leaf.text);
        } else if (leaf.ns == webDavPropertyNamespace && leaf.name == updatedProperty) {
            char* end = nullptr;
            const long long value = std::strtoll(leaf.text.c_str(), &end, 10);
            if (end && *end == '\0' && value > 0) recorded = value;
        } else if (leaf.ns == webDavPropertyNamespace) {
            metadata.custom[leaf.name] = leaf.text;
        }
    }
    // A recorded time may only move the date forwards (within its second, or later): a client that
    // wrote a wrong one can make the file look newer, which asks the player, never older.
    if (metadata.updatedMs > 0) metadata.updatedMs = std::max(metadata.updatedMs, recorded);
    return metadata;
}

bool IsXmlName(std::string_view name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// ---- one request ----

struct Request {
    std::string method = "GET";
    std::string url;
    std::string body;
    bool hasBody = false;
    std::vector<std::string> headers;
    size_t maxAnswer = 0;
};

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
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !tasks.empty(); });
                if (stopping) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }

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
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        }
        if (r.hasBody) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        }
        if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile.c_str());
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_USERNAME, options.user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, options.password.c_str());
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Zodirid/" ZODIRID_VERSION);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnAnswer);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &stopping);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
        a.code = curl_easy_perform(e);
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &a.status);
        a.curlError = errorBuffer[0] != '\0' ? fmt::format("{0}: {1}", curl_easy_strerror(a.code), errorBuffer)
                                             : std::string(curl_easy_strerror(a.code));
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
    if (a.code != CURLE_OK && !(refused && a.tooLarge)) {
        CloudErrorCode code = CloudErrorCode::Network;
        if (a.code == CURLE_PARTIAL_FILE || a.code == CURLE_RECV_ERROR || a.code == CURLE_BAD_CONTENT_ENCODING)
            code = CloudErrorCode::BadAnswer;
        if (IsCertificateFailure(a.code)) code = CloudErrorCode::Certificate;
        return CloudAnswer::Fail(code, fmt::format("{0}: {1}", what, a.curlError));
    }
    if (a.status >= 200 && a.status < 300) return std::nullopt;
    CloudErrorCode code = CloudErrorCode::BadAnswer;
    std::string reason;
    switch (a.status) {
        case 401: code = CloudErrorCode::NotAuthenticated; reason = "401 Unauthorized (wrong user or password)"; break;
        case 403: code = CloudErrorCode::NotAuthenticated; reason = "403 Forbidden"; break;
        case 404: code = CloudErrorCode::NotFound; reason = "Object does not exist at location (404)"; break;
        case 413: code = CloudErrorCode::TooLarge; reason = "413 Payload Too Large"; break;
        case 507: code = CloudErrorCode::QuotaExceeded; reason = "507 Insufficient Storage"; break;
        default:
            if (a.status >= 500) code = CloudErrorCode::Server;
            reason = fmt::format("HTTP status {0}", a.status);
    }
    return CloudAnswer::Fail(code, fmt::format("{0}: {1}", what, reason));
}

// A multistatus answer where a property update was refused.
bool MultistatusHasFailure(std::string_view xml) {
    for (const XmlLeaf& leaf : ReadLeaves(xml)) {
        if (leaf.ns != "DAV:" || leaf.name != "status") continue;
        const size_t space = leaf.text.find(' ');
        if (space == std::string::npos || leaf.text.compare(space + 1, 1, "2") != 0) return true;
    }
    return false;
}

const char* propfindAll =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:propfind xmlns:d=\"DAV:\"><d:allprop/></d:propfind>\n";

}  // namespace

bool IsAcceptableWebDavAddress(std::string_view url) {
    return IsSecureOrLocalAddress(url);
}

int64_t WebDavStorage::ParseHttpDate(std::string_view text) {
    // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT".
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    const size_t comma = text.find(", ");
    if (comma == std::string_view::npos) return 0;
    std::string_view s = text.substr(comma + 2);
    if (s.size() < 24) return 0;
    auto number = [&](size_t at, size_t len, int& out) {
        out = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, month = -1;
    for (int m = 0; m < 12; ++m)
        if (s.substr(3, 3) == months[m]) month = m;
    if (month < 0 || !number(0, 2, day) || !number(7, 4, year) || !number(12, 2, hour) || !number(15, 2, minute) ||
        !number(18, 2, second) || s.substr(21, 3) != "GMT")
        return 0;
    if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 1970) return 0;
    // Days from the civil date (proleptic Gregorian).
    const int m1 = month + 1;
    const int y = year - (m1 <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int mp = (m1 + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
    return ((days * 24 + hour) * 60 + minute) * 60000 + static_cast<int64_t>(second) * 1000;
}

WebDavStorage::WebDavStorage(WebDavOptions options, CloudPoster post) : worker(std::make_unique<Worker>()) {
    std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!options.baseUrl.empty() && options.baseUrl.back() != '/') options.baseUrl += '/';
    if (!IsAcceptableWebDavAddress(options.baseUrl))
        configError = "The WebDAV address must start with https:// (http:// only for this machine)";
    else if (options.user.empty())
        configError = "The WebDAV account has no user name";
    worker->options = std::move(options);
    worker->post = std::move(post);
    worker->thread = std::thread([w = worker.get()] { w->Loop(); });
}

WebDavStorage::~WebDavStorage() {
    {
        std::lock_guard lock(worker->mutex);
        worker->stopping = true;
    }
    worker->wake.notify_all();
    worker->thread.join();
}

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

void WebDavStorage::Run(std::string path, CloudCallback done,
                        std::function<CloudAnswer(Worker&, const std::string& url)> work, bool baseFolder) {
    if (!configError.empty()) return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, configError));
    if (!baseFolder && !IsSafeCloudPath(path))
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, "Bad cloud path: " + path));
    std::string url = worker->options.baseUrl + path;
    {
        std::lock_guard lock(worker->mutex);
        worker->tasks.push_back([this, url = std::move(url), done = std::move(done), work = std::move(work)]() mutable {
            CloudAnswer answer = work(*worker, url);
            if (!worker->stopping) Deliver(std::move(done), std::move(answer));
        });
    }
    worker->wake.notify_one();
}

namespace {

CloudAnswer Propfind(WebDavStorage::Worker& w, const std::string& url, const std::string& what) {
    Request r;
    r.method = "PROPFIND";
    r.url = url;
    r.body = propfindAll;
    r.hasBody = true;
    r.headers = {"Depth: 0", "Content-Type: application/xml; charset=utf-8"};
    r.maxAnswer = w.options.maxAnswerBytes;
    Answer a = w.Perform(r);
    if (auto failure = FailureOf(a, what)) return *failure;
    CloudAnswer answer;
    answer.ok = true;
    answer.metadata = MetadataFrom(a.body);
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
    for (const auto& [key, value] : custom)
        if (!IsXmlName(key) || key == updatedProperty)
            return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, "Bad metadata key: " + key));
    Run(path, std::move(done), [path, bytes = std::move(bytes), custom = std::move(custom)](
                                   Worker& w, const std::string& url) {
        // The file's updated time before: the new one must be later, even within the server's second.
        const CloudAnswer before = Propfind(w, url, "Metadata before the upload");
        const int64_t previousMs = before.ok ? before.metadata.updatedMs : 0;
        Request put;
        put.method = "PUT";
        put.url = url;
        put.body.assign(bytes.begin(), bytes.end());
        put.hasBody = true;
        put.headers = {"Content-Type: application/octet-stream", "Expect:"};
        put.maxAnswer = w.options.maxAnswerBytes;
        Answer a = w.Perform(put);
        if (a.code == CURLE_OK && a.status == 409) {
            // The folders are missing: make each one, then put again.
            std::string folder = w.options.baseUrl;
            size_t start = 0;
            for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
                folder += path.substr(start, slash + 1 - start);
                start = slash + 1;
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
        const int64_t updatedMs = std::max(after.metadata.updatedMs, previousMs + 1);

        std::string xml =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:propertyupdate xmlns:d=\"DAV:\" xmlns:z=\"";
        xml += webDavPropertyNamespace;
        xml += "\"><d:set><d:prop>";
        for (const auto& [key, value] : custom) xml += fmt::format("<z:{0}>{1}</z:{0}>", key, XmlEscape(value));
        xml += fmt::format("<z:{0}>{1}</z:{0}>", updatedProperty, updatedMs);
        xml += "</d:prop></d:set></d:propertyupdate>\n";
        Request proppatch;
        proppatch.method = "PROPPATCH";
        proppatch.url = url;
        proppatch.body = std::move(xml);
        proppatch.hasBody = true;
        proppatch.headers = {"Content-Type: application/xml; charset=utf-8"};
        proppatch.maxAnswer = w.options.maxAnswerBytes;
        Answer patched = w.Perform(proppatch);
        if (auto failure = FailureOf(patched, "Setting the metadata")) return *failure;
        if (MultistatusHasFailure(patched.body))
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
        // A server that is no WebDAV one refuses PROPFIND (405, 501) or answers it as a plain page (200).
        const auto notAFolder = [](const std::string& what, long status) {
            return CloudAnswer::Fail(CloudErrorCode::NotAFolder,
                                     fmt::format("{0}: not a WebDAV folder (HTTP status {1})", what, status));
        };
        Request r;
        r.method = "PROPFIND";
        r.url = url;
        r.body = propfindAll;
        r.hasBody = true;
        r.headers = {"Depth: 0", "Content-Type: application/xml; charset=utf-8"};
        r.maxAnswer = w.options.maxAnswerBytes;
        const Answer found = w.Perform(r);
        if (found.code == CURLE_OK && (found.status == 405 || found.status == 501 || found.status == 200))
            return notAFolder("Account check", found.status);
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
        if (made.code == CURLE_OK && (made.status == 404 || made.status == 405 || made.status == 409 || made.status == 501))
            return notAFolder("Making the game's folder", made.status);
        if (auto failure = FailureOf(made, "Making the game's folder")) return *failure;
        CloudAnswer answer;
        answer.ok = true;
        return answer;
    }, true);
}

}  // namespace platform
