// A file mapped read-only into memory: the compact story is read in place, its strings used as
// views of the mapping for as long as the database lives. The pages are the file's (clean, shared
// with the page cache), not heap.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace dialogue::internal {

class MappedFile {
public:
    // The whole file mapped, or null and a message (an empty file cannot be mapped: null too).
    static std::unique_ptr<MappedFile> Open(const std::filesystem::path& path, std::string& error);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const char* data() const { return bytes; }
    std::size_t size() const { return length; }

private:
    MappedFile(const char* bytes, std::size_t length) : bytes(bytes), length(length) {}
    const char* bytes;
    std::size_t length;
};

}  // namespace dialogue::internal
