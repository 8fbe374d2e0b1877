// The local cloud folder (see LocalCloudStorage.h).
#include "platform/cloud/LocalCloudStorage.h"

#include "engine/Files.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

// Keeps cloud files as plain files under one root folder, each with a JSON companion that holds
// its custom values and updated time. A request first has its path checked, then does its disk
// work at once, and ends in a single answer that goes through the poster when there is one.
// Uploads read the stored updated time before writing, so a file's time keeps rising even when the
// clock does not. The data file alone decides whether an object exists; its companion may be
// absent or unreadable.
constexpr uint64_t maxMetadataBytes = 64 * 1024;

std::string MetadataPath(const std::string& file) {
    return file + ".meta";
}

// A temporary name beside `file` that no other device or user on the folder can guess.
std::string TempPath(const std::string& file) {
    return engine::Files::UniqueTempName(file);
}

}  // namespace

LocalCloudStorage::LocalCloudStorage(std::string rootFolder, CloudPoster poster)
    : root(std::move(rootFolder)), post(std::move(poster)) {
    // The time is written to disk and compared with times from other runs, so it has to be
    // wall-clock time. The member is public and may be replaced; PutBytes takes an empty one as 0.
    nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
}

std::string LocalCloudStorage::Describe() const {
    return "local cloud " + root;
}

// A null callback drops the answer, but the disk work is already done by then. The posted action
// owns the callback and the answer and does not capture `this`.
void LocalCloudStorage::Deliver(CloudCallback done, CloudAnswer answer) const {
    if (!done) return;
    if (post)
        post([done = std::move(done), answer = std::move(answer)] { done(answer); });
    else
        done(answer);
}

CloudAnswer LocalCloudStorage::ReadMetadata(const std::string& file) const {
    if (!engine::Files::FileExists(file))
        return CloudAnswer::Fail(CloudErrorCode::NotFound, "Object does not exist at location.");
    CloudAnswer answer;
    answer.ok = true;
    std::string error;
    auto text = engine::Files::ReadAllBytes(MetadataPath(file), &error, maxMetadataBytes);
    if (!text) return answer;  // a file without metadata: no custom values, no updated time
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object. The
    // next check then answers ok with no custom values and time 0.
    nlohmann::json j = nlohmann::json::parse(text->begin(), text->end(), nullptr, false);
    if (!j.is_object()) return answer;
    // A missing or non-integer time stays 0, and a negative one is raised to 0.
    if (auto it = j.find("updatedMs"); it != j.end() && it->is_number_integer())
        answer.metadata.updatedMs = std::max<int64_t>(0, it->get<int64_t>());
    if (auto it = j.find("custom"); it != j.end() && it->is_object())
        for (auto& [key, value] : it->items())
            if (value.is_string()) answer.metadata.custom[key] = value.get<std::string>();
    return answer;
}

void LocalCloudStorage::GetMetadata(const std::string& path, CloudCallback done) {
    // The check must come before Combine: a ".." part would otherwise lead out of the root.
    if (!IsSafeCloudPath(path))
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, "Bad cloud path: " + path));
    Deliver(std::move(done), ReadMetadata(engine::Files::Combine(root, path)));
}

void LocalCloudStorage::GetBytes(const std::string& path, size_t maxBytes, CloudCallback done) {
    if (!IsSafeCloudPath(path))
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, "Bad cloud path: " + path));
    const std::string file = engine::Files::Combine(root, path);
    if (!engine::Files::FileExists(file))
        return Deliver(std::move(done),
                       CloudAnswer::Fail(CloudErrorCode::NotFound, "Object does not exist at location."));
    std::string error;
    auto bytes = engine::Files::ReadAllBytes(file, &error, maxBytes);
    if (!bytes) {
        // The error text is the one sign that tells an oversized file from other read failures, so
        // TooLarge depends on the wording used by engine::Files.
        const bool tooLarge = error.find("too large") != std::string::npos;
        return Deliver(std::move(done),
                       CloudAnswer::Fail(tooLarge ? CloudErrorCode::TooLarge : CloudErrorCode::Unknown,
                                         tooLarge ? fmt::format("The file is larger than {0} bytes", maxBytes)
                                                  : error));
    }
    CloudAnswer answer;
    answer.ok = true;
    answer.bytes = std::move(*bytes);
    Deliver(std::move(done), std::move(answer));
}

void LocalCloudStorage::PutBytes(const std::string& path, std::vector<uint8_t> bytes,
                                 std::map<std::string, std::string> custom, CloudCallback done) {
    if (!IsSafeCloudPath(path))
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, "Bad cloud path: " + path));
    const std::string file = engine::Files::Combine(root, path);
    if (auto made = engine::Files::CreateDirectories(engine::Files::DirectoryName(file)); !made)
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::Unknown, made.error));
    // This has to be read before the replace, as it supplies the old time for the next step. A
    // first upload gives NotFound here, which is not an error.
    const CloudAnswer previous = ReadMetadata(file);
    int64_t updated = nowMs ? nowMs() : 0;
    // With a stored time of 5000, a clock at 4200 gives 5001 and a clock at 9000 gives 9000.
    if (previous.ok) updated = std::max(updated, previous.metadata.updatedMs + 1);

    if (auto written = engine::Files::ReplaceFileSafely(file, "", TempPath(file), bytes); !written)
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::Unknown, written.error));
    nlohmann::json j = {{"updatedMs", updated}, {"custom", custom}};
    const std::string text = j.dump();
    const std::string meta = MetadataPath(file);
    if (auto written = engine::Files::ReplaceFileSafely(
            meta, "", TempPath(meta),
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        !written)
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::Unknown, written.error));
    // `custom` can be moved from now on, since the JSON above holds its own copy.
    CloudAnswer answer;
    answer.ok = true;
    answer.metadata.custom = std::move(custom);
    answer.metadata.updatedMs = updated;
    Deliver(std::move(done), std::move(answer));
}

void LocalCloudStorage::Delete(const std::string& path, CloudCallback done) {
    if (!IsSafeCloudPath(path))
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::BadPath, "Bad cloud path: " + path));
    const std::string file = engine::Files::Combine(root, path);
    if (!engine::Files::FileExists(file))
        return Deliver(std::move(done),
                       CloudAnswer::Fail(CloudErrorCode::NotFound, "Object does not exist at location."));
    if (auto removed = engine::Files::Delete(file); !removed)
        return Deliver(std::move(done), CloudAnswer::Fail(CloudErrorCode::Unknown, removed.error));
    // The result is ignored: the file may have had no metadata, and a leftover is not read while
    // the data file is absent. The next upload replaces it.
    engine::Files::Delete(MetadataPath(file));
    CloudAnswer answer;
    answer.ok = true;
    Deliver(std::move(done), std::move(answer));
}

}  // namespace platform
