// Shared pieces of the cloud storage (see CloudStorage.h).
#include "platform/cloud/CloudStorage.h"

#include <fmt/format.h>

namespace platform {

// Builds the text and the failure answers the storages share, and decides which relative paths may
// be used: a path is cut at its slashes and its parts have to pass the name check one by one.
std::string CloudError::ToString() const {
    return fmt::format("{0} (code {1})", message, static_cast<int>(code));
}

CloudAnswer CloudAnswer::Fail(CloudErrorCode code, std::string message) {
    CloudAnswer answer;
    answer.error = CloudError{code, std::move(message)};
    return answer;
}

// Compares plain ASCII ranges, so the locale plays no part and bytes of multi-byte UTF-8
// characters are refused.
bool IsSafeCloudName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool IsSafeCloudPath(std::string_view path) {
    if (path.empty() || path.size() > 1000) return false;
    size_t start = 0;
    // The `<=` lets a trailing slash reach its empty last part: "saves/" has size 6 and comes back
    // here with start 6, and the empty name is refused.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (!IsSafeCloudName(path.substr(start, end - start))) return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

}  // namespace platform
