// The stored WebDAV account (see WebDavAccount.h).
#include "platform/auth/WebDavAccount.h"

#include "engine/Files.h"
#include "platform/analytics/AnalyticsSink.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string WebDavAccount::FilePath(const std::string& dataDirectory) {
    return engine::Files::Combine(dataDirectory, "cloud_account.json");
}

std::optional<WebDavAccount> WebDavAccount::Load(const std::string& dataDirectory, std::string* error) {
    auto text = engine::Files::ReadAllBytes(FilePath(dataDirectory), error, 64 * 1024);
    if (!text) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(text->begin(), text->end(), nullptr, false);
    WebDavAccount account;
    if (j.is_object()) {
        account.url = j.value("url", std::string());
        account.user = j.value("user", std::string());
        account.password = j.value("password", std::string());
    }
    if (!account.Complete()) {
        if (error) *error = "The stored WebDAV account is not complete";
        return std::nullopt;
    }
    // Whatever reports leave the game, this password is cut out of them.
    AnalyticsPrivacy::RegisterSecret(account.password);
    return account;
}

bool WebDavAccount::Save(const WebDavAccount& account, const std::string& dataDirectory, std::string* error) {
    const auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    AnalyticsPrivacy::RegisterSecret(account.password);
    if (!engine::Files::CreateDirectories(dataDirectory)) return fail("The data folder cannot be made");
    const std::string path = FilePath(dataDirectory);
    const std::string temp = path + ".tmp";
    const std::string text =
        nlohmann::json{{"url", account.url}, {"user", account.user}, {"password", account.password}}.dump();
    ::unlink(temp.c_str());
    // Made owner-only from the start: the password is never in a file others can read, even briefly.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail(std::string("The account file cannot be written: ") + std::strerror(errno));
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return fail("The account file cannot be written");
    }
    return true;
}

void WebDavAccount::Forget(const std::string& dataDirectory) {
    engine::Files::Delete(FilePath(dataDirectory));
}

std::optional<WebDavAccount> WebDavAccount::FromEnvironment(const std::string& url) {
    const char* user = std::getenv("ZODIRID_WEBDAV_USER");
    const char* password = std::getenv("ZODIRID_WEBDAV_PASSWORD");
    if (!user || !password || !*user || !*password || url.empty()) return std::nullopt;
    AnalyticsPrivacy::RegisterSecret(password);
    return WebDavAccount{url, user, password};
}

}  // namespace platform
