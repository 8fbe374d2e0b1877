// The browser's form of WebDavStorage.h, for now: the web build has no WebDAV transport yet (a page
// can only reach a server that allows its origin, and every request must be asynchronous), so every
// address is refused and every operation fails at once with that reason. The game then keeps its
// saves in the page's own storage, as a player who never signs in does.
#include "platform/cloud/WebDavStorage.h"

namespace platform {

namespace {
constexpr const char* kNotInBrowser = "Cloud saves over WebDAV are not available in the browser";
}

struct WebDavStorage::Worker {
    WebDavOptions options;
    CloudPoster post;
};

bool IsAcceptableWebDavAddress(std::string_view) {
    return false;
}

int64_t WebDavStorage::ParseHttpDate(std::string_view) {
    return 0;
}

WebDavStorage::WebDavStorage(WebDavOptions options, CloudPoster post)
    : worker(std::make_unique<Worker>()), configError(kNotInBrowser) {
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

void WebDavStorage::Run(std::string, CloudCallback done, std::function<CloudAnswer(Worker&, const std::string&)>, bool) {
    Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, configError));
}

void WebDavStorage::GetMetadata(const std::string& path, CloudCallback done) {
    Run(path, std::move(done), nullptr);
}
void WebDavStorage::GetBytes(const std::string& path, size_t, CloudCallback done) {
    Run(path, std::move(done), nullptr);
}
void WebDavStorage::PutBytes(const std::string& path, std::vector<uint8_t>, std::map<std::string, std::string>,
                             CloudCallback done) {
    Run(path, std::move(done), nullptr);
}
void WebDavStorage::Delete(const std::string& path, CloudCallback done) {
    Run(path, std::move(done), nullptr);
}
void WebDavStorage::CheckAccount(CloudCallback done) {
    Run("", std::move(done), nullptr, true);
}

}  // namespace platform
