// Fuzz target: any bytes as a story source. The compiler must report errors or write an export
// that the runtime loads.
#include "dialogue/Database.h"
#include "dialogue/Log.h"
#include "dialogue/StorySource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        dialogue::SetLogSink([](dialogue::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    dialogue::StoryBuild b = dialogue::CompileStory({{"fuzz.story", text}}, true);
    if (!b.ok) return 0;
    dialogue::LoadResult r = dialogue::ArticyDatabase::LoadFromString(b.json, "fuzz.json");
    if (!r) std::abort();  // what the compiler accepts, the runtime must load
    return 0;
}
