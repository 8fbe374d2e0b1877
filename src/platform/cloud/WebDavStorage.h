// WebDavStorage: the cloud on a WebDAV server (RFC 4918), over libcurl (the browser: its fetch, in
// browser/BrowserWebDav.cpp, with the same requests: WebDavProtocol.h): what a player with a
// Nextcloud, ownCloud or any WebDAV share uses.
//
//   file            PUT / GET / DELETE of <base URL><path>; missing folders are made with MKCOL
//   custom metadata dead properties in the namespace "urn:zodirid:save", set with PROPPATCH after
//                   each PUT and read back with PROPFIND (Depth 0)
//   updated time    the server's getlastmodified (its own clock, one-second steps), made finer by the
//                   dead property "updatedMs": each upload records one millisecond past the previous
//                   updated time when the server's date has not moved on, and a recorded time only ever
//                   moves a date forwards
//
// Only https addresses are used, with the server's certificate and host name checked; plain http is
// accepted for the loopback host alone (a server on this machine), since the password would otherwise
// cross the network in the clear. Redirects are not followed. The password goes to libcurl only: it is
// never put in an address, a log line or an error text.
//
// One worker thread runs the requests one after another; each completion is posted to the main thread.
// Destroying the storage abandons what is still running (its callbacks never run).
#pragma once

#include "platform/cloud/CloudStorage.h"

#include <memory>
#include <string>

namespace platform {

struct WebDavOptions {
    // The folder the game's files go in, e.g. "https://cloud.example.org/remote.php/dav/files/alex/Zodirid/".
    std::string baseUrl;
    std::string user;
    std::string password;
    // A certificate bundle to trust instead of the system's (a server with its own certificate); empty:
    // the system's.
    std::string caFile;
    long connectTimeoutMs = 10000;
    // Time for one whole request: a server that accepts and never answers must not hold the cloud forever.
    long totalTimeoutMs = 30000;
    // Largest answer to a metadata request.
    size_t maxAnswerBytes = size_t{1} << 20;
};

// The XML namespace of the game's dead properties.
inline constexpr const char* webDavPropertyNamespace = "urn:zodirid:save";

class WebDavStorage final : public ICloudStorage {
public:
    WebDavStorage(WebDavOptions options, CloudPoster post);
    ~WebDavStorage() override;
    WebDavStorage(const WebDavStorage&) = delete;
    WebDavStorage& operator=(const WebDavStorage&) = delete;

    // Empty when the options can be used; otherwise why not (every operation then fails with it).
    const std::string& ConfigurationError() const { return configError; }

    void GetMetadata(const std::string& path, CloudCallback done) override;
    void GetBytes(const std::string& path, size_t maxBytes, CloudCallback done) override;
    void PutBytes(const std::string& path, std::vector<uint8_t> bytes, std::map<std::string, std::string> custom,
                  CloudCallback done) override;
    void Delete(const std::string& path, CloudCallback done) override;
    // Checks the address and the credentials (PROPFIND of the base folder, which is made when missing).
    void CheckAccount(CloudCallback done);
    std::string Describe() const override;

    // "Thu, 24 Dec 2026 14:42:07 GMT" -> milliseconds since 1970 UTC; 0 when it is not such a date.
    static int64_t ParseHttpDate(std::string_view text);

    // The worker thread and its requests (internal).
    struct Worker;

private:
    void Deliver(CloudCallback done, CloudAnswer answer) const;
    // Queues `work` for <base URL><path>; `baseFolder`: the path is empty and names the base folder itself.
    void Run(std::string path, CloudCallback done, std::function<CloudAnswer(Worker&, const std::string& url)> work,
             bool baseFolder = false);
    std::unique_ptr<Worker> worker;
    std::string configError;
};

// True when `url` is https, or http to 127.0.0.1, ::1 or localhost.
bool IsAcceptableWebDavAddress(std::string_view url);

}  // namespace platform
