// LocalCloudStorage: the cloud as a folder on this machine, laid out as the bucket
// ("<root>/saves/<user id>_nss.save"), each file's metadata beside it in "<file>.meta" (JSON:
// {"updatedMs": ..., "custom": {...}}). Files are written with the same crash-safe replace as the
// local save, the file first and its metadata second; the updated time is this machine's clock, but
// never earlier than one millisecond after the file's previous updated time. Two data folders that
// share one cloud folder behave as two devices of one player.
//
// The work is done at once, on the calling thread; the answer is posted (delivered on the main
// thread on the next frame, as a remote storage's would be). Without a poster it is called at once.
#pragma once

#include "platform/cloud/CloudStorage.h"

#include <functional>
#include <string>

namespace platform {

class LocalCloudStorage final : public ICloudStorage {
public:
    LocalCloudStorage(std::string rootFolder, CloudPoster post);

    void GetMetadata(const std::string& path, CloudCallback done) override;
    void GetBytes(const std::string& path, size_t maxBytes, CloudCallback done) override;
    void PutBytes(const std::string& path, std::vector<uint8_t> bytes, std::map<std::string, std::string> custom,
                  CloudCallback done) override;
    void Delete(const std::string& path, CloudCallback done) override;
    std::string Describe() const override;

    const std::string& Root() const { return root; }
    // Tests: the clock in milliseconds since 1970 UTC (default: the system clock).
    std::function<int64_t()> nowMs;

private:
    void Deliver(CloudCallback done, CloudAnswer answer) const;
    CloudAnswer ReadMetadata(const std::string& file) const;
    std::string root;
    CloudPoster post;
};

}  // namespace platform
