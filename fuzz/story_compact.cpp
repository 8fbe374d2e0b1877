// Fuzz target: any bytes as the payload of a compact story, sealed with a header whose checksum
// fits (so the bytes reach the reader's own checks, as a hand-made file would). Loading must fail
// cleanly or give a database whose every part can be described, looked up and walked.
#include "WalkStory.h"

#include "dialogue/CompactStory.h"
#include "dialogue/Database.h"
#include "dialogue/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        dialogue::SetLogSink([](dialogue::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    const std::size_t total = dialogue::kCompactHeaderSize + size;
    auto bytes = std::make_unique<char[]>(total);
    std::memset(bytes.get(), 0, dialogue::kCompactHeaderSize);
    std::memcpy(bytes.get(), dialogue::kCompactMagic, 4);
    std::memcpy(bytes.get() + 4, &dialogue::kCompactVersion, 4);
    const std::uint64_t payloadSize = size, hash = dialogue::ContentHash(payload);
    std::memcpy(bytes.get() + 32, &payloadSize, 8);
    std::memcpy(bytes.get() + 40, &hash, 8);
    if (size) std::memcpy(bytes.get() + dialogue::kCompactHeaderSize, data, size);
    dialogue::LoadResult r = dialogue::ArticyDatabase::LoadFromCompact(std::move(bytes), total, "fuzz");
    if (!r) return 0;
    dialogue::ArticyDatabase& db = *r.database;
    (void)dialogue::DescribeDatabase(db);
    // Every object is found by its name and id (the lookups are built on this first use).
    for (const auto& obj : db.Objects()) {
        if (!db.FindObject(obj->TechnicalName.view()) || !db.FindObjectById(obj->Id)) __builtin_trap();
    }
    WalkStory(db);
    return 0;
}
