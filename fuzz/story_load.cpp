// Fuzz target: any bytes as a story export. Loading must fail cleanly or give a database that the
// flow player can walk without crashing, hanging or leaking.
#include "WalkStory.h"

#include "dialogue/Database.h"
#include "dialogue/Log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        dialogue::SetLogSink([](dialogue::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    dialogue::LoadResult r = dialogue::ArticyDatabase::LoadFromString(text, "fuzz");
    if (!r) return 0;
    WalkStory(*r.database);
    return 0;
}
