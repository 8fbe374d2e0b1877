// The stored WebDAV account (see WebDavAccount.h).
#include "platform/auth/WebDavAccount.h"

#include "engine/Files.h"
#include "engine/Log.h"
#include "platform/auth/Keyring.h"
#include "platform/analytics/AnalyticsSink.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

// Keeps one WebDAV account in a JSON file, with its password in the desktop keyring when there is
// one and otherwise in the file itself. Load reads the file, fetches the password and moves an
// older in-file password into the keyring; Save and Forget keep file and keyring in step. All
// three share a mutex-guarded copy of the last account, keyed by the file's exact text, so
// repeated loads skip the keyring. Each password obtained is registered with AnalyticsPrivacy,
// which masks it in events.
std::string WebDavAccount::FilePath(const std::string& dataDirectory) {
    return engine::Files::Combine(dataDirectory, "cloud_account.json");
}

namespace {

// The keyring item of an account: found again by its address and user.
Keyring::Attributes KeyringAttributes(const WebDavAccount& account) {
    // The password is not among the attributes, so a changed password replaces the same item.
    // Store, Lookup and Erase must all use this set, or items would no longer be found.
    return {{"application", "zodirid"}, {"kind", "webdav"}, {"url", account.url}, {"user", account.user}};
}

std::string KeyringLabel(const WebDavAccount& account) {
    return "Zodirid cloud save (" + account.user + ")";
}

// The last account read, by the file's text: the cloud asks for the account often, the keyring once.
std::mutex lastReadMutex;
// Comparing the whole text means that any change to the file, even by another process, misses the
// cache and is read afresh.
std::string lastReadText;
WebDavAccount lastRead;

bool WriteOwnerOnly(const std::string& path, const std::string& text, std::string* error);

}  // namespace

std::optional<WebDavAccount> WebDavAccount::Load(const std::string& dataDirectory, std::string* error) {
    auto text = engine::Files::ReadAllBytes(FilePath(dataDirectory), error, 64 * 1024);
    if (!text) return std::nullopt;
    const std::string fileText(text->begin(), text->end());
    {
        // The lock covers only the comparison. The keyring calls below can take seconds and run
        // without it, so two threads may both miss and do the same read.
        std::lock_guard lock(lastReadMutex);
        if (fileText == lastReadText && lastRead.Complete()) {
            // Registered on a cache hit too, since the list of secrets can be cleared between
            // loads.
            AnalyticsPrivacy::RegisterSecret(lastRead.password);
            return lastRead;
        }
    }
    nlohmann::json j = nlohmann::json::parse(fileText, nullptr, false);
    WebDavAccount account;
    bool inKeyring = false;
    if (j.is_object()) {
        account.url = j.value("url", std::string());
        account.user = j.value("user", std::string());
        account.password = j.value("password", std::string());
        inKeyring = j.value("passwordIn", std::string()) == "keyring";
    }
    // A password in the file wins over the keyring. Address and user are required here because
    // they are what the item is looked up by.
    if (inKeyring && account.password.empty() && !account.url.empty() && !account.user.empty()) {
        std::string why;
        account.password = Keyring::Lookup(KeyringAttributes(account), &why).value_or("");
        if (account.password.empty()) {
            if (error) *error = "The WebDAV password is not in the desktop's keyring any more: sign in again";
            return std::nullopt;
        }
    }
    if (!account.Complete()) {
        if (error) *error = "The stored WebDAV account is not complete";
        return std::nullopt;
    }
    // Whatever reports leave the game, this password is cut out of them.
    AnalyticsPrivacy::RegisterSecret(account.password);
    std::string kept = fileText;
    // The keyring must have accepted the password before the file loses it. If Store fails, the
    // file stays as it was and the move is tried again on a later load that misses the cache.
    if (!inKeyring && Keyring::Store(KeyringAttributes(account), KeyringLabel(account), account.password)) {
        // A file from before the keyring: the password has moved into it, the file keeps only the address
        // and the user.
        const std::string moved = nlohmann::json{{"url", account.url}, {"user", account.user}, {"passwordIn", "keyring"}}.dump();
        // `kept` follows what is really on disk: if the rewrite fails, the old text remains the
        // cache key and the next Load still matches it.
        if (WriteOwnerOnly(FilePath(dataDirectory), moved, nullptr)) kept = moved;
    }
    std::lock_guard lock(lastReadMutex);
    lastReadText = kept;
    lastRead = account;
    return account;
}

bool WebDavAccount::Save(const WebDavAccount& account, const std::string& dataDirectory, std::string* error) {
    // Registered before anything else, so the password is already masked whatever happens later in
    // the save.
    AnalyticsPrivacy::RegisterSecret(account.password);
    if (!engine::Files::CreateDirectories(dataDirectory)) {
        if (error) *error = "The data folder cannot be made";
        return false;
    }
    std::string why;
    nlohmann::json file{{"url", account.url}, {"user", account.user}};
    if (Keyring::Store(KeyringAttributes(account), KeyringLabel(account), account.password, &why)) {
        file["passwordIn"] = "keyring";
    } else {
        // No keyring on this desktop (or a locked one): the password stays in the owner-only file, as
        // tools without a keyring keep theirs.
        engine::Log::Warning("[Cloud] No desktop keyring for the WebDAV password ({}); it is kept in an owner-only file", why);
        file["password"] = account.password;
    }
    const std::string text = file.dump();
    // The cache is updated only once the file is in place, so it does not describe an account that
    // was not written.
    if (!WriteOwnerOnly(FilePath(dataDirectory), text, error)) return false;
    std::lock_guard lock(lastReadMutex);
    lastReadText = text;
    lastRead = account;
    return true;
}

namespace {

// Writes a temporary file beside the target and renames it over, so a reader finds either the old
// content or the new, not a half-written file. The unlink first clears a leftover from an
// interrupted run, which O_EXCL would otherwise refuse.
bool WriteOwnerOnly(const std::string& path, const std::string& text, std::string* error) {
    const auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    // Made owner-only from the start: the file is never readable by others, even briefly.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail(std::string("The account file cannot be written: ") + std::strerror(errno));
    // fchmod sets the exact mode whatever the umask took away. A short write counts as a failure,
    // since part of the JSON would be useless.
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // fsync stands before `ok` so that it runs in either case. It must come before the rename, or
    // a crash could leave the final name on data that never reached the disk.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    // On failure only the temporary file is removed; the previous account file is still whole.
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return fail("The account file cannot be written");
    }
    return true;
}

}  // namespace

void WebDavAccount::Forget(const std::string& dataDirectory) {
    // The file has to be read before it is deleted, as it holds the address and user needed to
    // find the keyring item.
    if (auto text = engine::Files::ReadAllBytes(FilePath(dataDirectory), nullptr, 64 * 1024)) {
        nlohmann::json j = nlohmann::json::parse(text->begin(), text->end(), nullptr, false);
        if (j.is_object() && j.value("passwordIn", std::string()) == "keyring")
            Keyring::Erase(KeyringAttributes({j.value("url", std::string()), j.value("user", std::string()), {}}));
    }
    engine::Files::Delete(FilePath(dataDirectory));
    std::lock_guard lock(lastReadMutex);
    // Without this, a file with the same text appearing later would bring the forgotten password
    // back from memory.
    lastReadText.clear();
    lastRead = {};
}

// Gives an account only when both variables and the address are non-empty. It is neither saved nor
// cached, so it lasts only as long as the caller keeps it.
std::optional<WebDavAccount> WebDavAccount::FromEnvironment(const std::string& url) {
    const char* user = std::getenv("ZODIRID_WEBDAV_USER");
    const char* password = std::getenv("ZODIRID_WEBDAV_PASSWORD");
    if (!user || !password || !*user || !*password || url.empty()) return std::nullopt;
    AnalyticsPrivacy::RegisterSecret(password);
    return WebDavAccount{url, user, password};
}

}  // namespace platform
