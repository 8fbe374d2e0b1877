// Fuzz target: any bytes as a scene configuration. Parsing must give a configuration or an error
// that names the file and the entry, never crash, hang or accept an unbounded timing.
#include "app/SceneConfig.h"
#include "engine/Log.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetEnabled(false);
        return true;
    }();
    (void)quiet;
    if (size > 65536) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const app::SceneConfigResult r = app::ParseSceneConfig(text, "fuzz.json");
    if (!r.config) {
        if (r.error.rfind("fuzz.json", 0) != 0) abort();  // every error names the file
        return 0;
    }
    for (const app::ConversantConfig& c : r.config->conversants) {
        const float timings[] = {c.timing.writingTimeMin, c.timing.writingTimeAdd, c.timing.timeBeforeWritingMin,
                                 c.timing.timeBeforeWritingAdd, c.timing.readingTimeMin, c.timing.readingTimeAdd};
        for (float t : timings)
            if (!std::isfinite(t) || t > 3600.0f) abort();
    }
    return 0;
}
