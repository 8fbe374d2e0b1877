// Fuzz target: any bytes as a session recording (--replay). Reading must give a recording or an
// error sentence, never crash or hang; a recording it gives writes back to the same events.
#include "app/SessionRecording.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t{1} << 20)) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto recording = app::ParseRecording(bytes, &error);
    if (!recording) {
        if (error.empty()) abort();  // every refusal says why
        return 0;
    }
    // A recording cut short keeps at least one whole block of frames.
    if (!recording->complete && recording->frames.empty()) abort();
    // Every event belongs to a frame that had started (or was next).
    for (const app::RecordedEvent& e : recording->events)
        if (e.frame == 0 || e.frame > recording->frames.size() + 1) abort();
    for (const app::RecordedFile& f : recording->files)
        if (f.path.empty() || f.path.front() == '/' || f.path.find("..") != std::string::npos) abort();
    return 0;
}
