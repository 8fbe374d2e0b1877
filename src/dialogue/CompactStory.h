// The compact story: a binary form of a story export that storyc writes beside the JSON
// (`story.json` -> `story.zsb`) and the game reads in one pass. The JSON stays the interchange
// format; the compact form only spares the game the parse. Layout in content/README.md.
//
//     std::string bytes = dialogue::WriteCompactStory(database, jsonText);   // storyc
//     LoadResult r = ArticyDatabase::LoadFromFile("story.json");   // prefers story.zsb when it
//                                                                  // matches story.json
//
// A compact file carries a magic, a version, a checksum of its contents and the size, hash and
// modification time of the JSON it was built from: a damaged or stale one is refused with a clear
// message, and LoadFromFile then loads the JSON. A JSON of the recorded size and time is taken as
// the same without reading it; one of the same size but another time is hashed to decide.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dialogue {

class ArticyDatabase;

constexpr char kCompactMagic[4] = {'Z', 'D', 'S', 'B'};
constexpr std::uint32_t kCompactVersion = 4;
// magic, version, the JSON's size, hash and modification time, the payload's size and hash
constexpr std::size_t kCompactHeaderSize = 48;

// The compact form of `db`, which was loaded from `json` (whose size and hash it records, and its
// file's modification time in file-clock ticks when known: 0 for none).
std::string WriteCompactStory(const ArticyDatabase& db, std::string_view json, std::uint64_t jsonModified = 0);
// The same for a JSON known by its size and ContentHash (storyc hashes the export as it writes it).
std::string WriteCompactStory(const ArticyDatabase& db, std::uint64_t jsonSize, std::uint64_t jsonHash,
                              std::uint64_t jsonModified);
// A file's modification time as WriteCompactStory records it (0 when it cannot be read).
std::uint64_t FileModifiedTicks(const std::filesystem::path& path);

// Where the compact form of an export lives: the same name with the ".zsb" extension.
std::filesystem::path CompactStoryPath(const std::filesystem::path& json);

// A fast 64-bit hash of bytes (not for security: it detects damage and change). Feeding the
// bytes in pieces whose sizes are multiples of 32 (the last one any size) gives the same hash.
class ContentHasher {
public:
    void Update(std::string_view bytes);
    std::uint64_t Finish() const;

private:
    std::uint64_t lanes[4] = {0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL,
                              0x27D4EB2F165667C5ULL};
    std::uint64_t length = 0;
    std::uint64_t tail = 0;
};
std::uint64_t ContentHash(std::string_view bytes);

// Everything a database holds, as text, in a fixed order: two loads of one story describe the
// same. For tests and for diagnosing a compact file.
std::string DescribeDatabase(const ArticyDatabase& db);

}  // namespace dialogue
