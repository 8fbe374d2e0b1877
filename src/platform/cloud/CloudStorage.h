// Cloud storage: per-user files with custom metadata, as the cloud save keeps them.
//
// `ICloudStorage` is what the game uses. Three implementations:
//   LocalCloudStorage  a folder laid out as the bucket (the default; two data folders on one cloud
//                      folder behave as two devices of one player)
//   WebDavStorage      a WebDAV server (RFC 4918) over libcurl
//   FakeCloudStorage   scriptable, for tests
// Paths are relative to the storage's root ("saves/alex_nss.save"); a path with anything but
// letters, digits, '.', '_', '-' and '/' separators (or with an empty, "." or ".." part) is refused.
// Every operation completes later, on the main thread, exactly once (unless the storage is destroyed
// first). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why an operation failed. `NotFound` (-13010) means the object does not exist.
enum class CloudErrorCode : int {
    Unknown = -13000,
    NotFound = -13010,
    TooLarge = -13011,
    QuotaExceeded = -13013,
    NotAuthenticated = -13020,
    Network = -13030,      // the server cannot be reached, or did not answer in time
    Certificate = -13031,  // the secure connection failed: a certificate not trusted, or no TLS
    Server = -13050,
    BadAnswer = -13060,
    NotAFolder = -13061,  // the address is not a folder a WebDAV client can use
    BadPath = -13070,
};

struct CloudError {
    CloudErrorCode code = CloudErrorCode::Unknown;
    std::string message;

    // "<message> (code -13010)"
    std::string ToString() const;
};

// The storage's metadata of one file: its custom values and its updated time on the storage's clock.
struct CloudMetadata {
    std::map<std::string, std::string> custom;
    // Milliseconds since 1970-01-01 UTC; 0 when the storage did not say.
    int64_t updatedMs = 0;
};

struct CloudAnswer {
    bool ok = false;
    // Set on most failures; a failure may come without one.
    std::optional<CloudError> error;
    // Metadata requests and uploads: the file's metadata after the operation.
    CloudMetadata metadata;
    // Downloads: the file's bytes.
    std::vector<uint8_t> bytes;

    bool IsNotFound() const { return !ok && error && error->code == CloudErrorCode::NotFound; }
    static CloudAnswer Fail(CloudErrorCode code, std::string message);
};

using CloudCallback = std::function<void(const CloudAnswer&)>;
// Hands an action to the main thread (engine::MainThreadQueue::Post).
using CloudPoster = std::function<void(std::function<void()>)>;

class ICloudStorage {
public:
    virtual ~ICloudStorage() = default;
    // The file's metadata (answer.metadata).
    virtual void GetMetadata(const std::string& path, CloudCallback done) = 0;
    // The file's bytes (answer.bytes); a file larger than `maxBytes` fails with TooLarge.
    virtual void GetBytes(const std::string& path, size_t maxBytes, CloudCallback done) = 0;
    // Creates or replaces the file and its custom metadata; answers with the new metadata.
    virtual void PutBytes(const std::string& path, std::vector<uint8_t> bytes,
                          std::map<std::string, std::string> custom, CloudCallback done) = 0;
    virtual void Delete(const std::string& path, CloudCallback done) = 0;
    // For logs: where the files go ("local cloud /home/...", "WebDAV https://..."). Never a secret.
    virtual std::string Describe() const = 0;
};

// True when `path` is a safe relative path as described above.
bool IsSafeCloudPath(std::string_view path);
// True for a name usable as one part of a cloud path (a user id).
bool IsSafeCloudName(std::string_view name);

}  // namespace platform
