// The player's WebDAV account: server address, user and app password. The address and user are kept in
// the data directory in "cloud_account.json", the password in the desktop's keyring (see Keyring.h);
// only on a desktop without a keyring does the file hold the password too. The file is readable by the
// owner only (mode 0600, written through a temporary file made with that mode); the password is never
// logged or shown. A file from before the keyring moves its password there when it is next read. `--cloud webdav:URL` with the
// ZODIRID_WEBDAV_USER / ZODIRID_WEBDAV_PASSWORD environment variables gives one for a run without
// storing it.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct WebDavAccount {
    std::string url;
    std::string user;
    std::string password;

    bool Complete() const { return !url.empty() && !user.empty() && !password.empty(); }

    static std::string FilePath(const std::string& dataDirectory);
    // Nothing when there is no file or it is not a whole account (the reason in `error`).
    static std::optional<WebDavAccount> Load(const std::string& dataDirectory, std::string* error = nullptr);
    // Writes the file with owner-only permissions; false (reason in `error`) when it cannot.
    static bool Save(const WebDavAccount& account, const std::string& dataDirectory, std::string* error = nullptr);
    static void Forget(const std::string& dataDirectory);
    // From the environment variables above, with `url`; nothing when the user or password is missing.
    static std::optional<WebDavAccount> FromEnvironment(const std::string& url);
};

}  // namespace platform
