// Fuzz target: save bytes from anywhere (a downloaded cloud save) through LoadDataFromJSONBytes.
// Whatever parses must encode again and read back to the same encoding.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/Log.h"
#include "game/persistence/SaveLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::vector<uint8_t> bytes(data, data + size);
    const auto save = game::SaveLoad::LoadDataFromJSONBytes<game::EntireSaveStructureNSS>(&bytes);
    if (!save) return 0;
    const auto encoded = game::SaveLoad::SaveDataToJSONBytes(*save);
    if (!encoded) abort();  // a record read from bytes must always be writable
    const auto again = game::SaveLoad::LoadDataFromJSONBytes<game::EntireSaveStructureNSS>(&*encoded);
    if (!again) abort();
    const auto reencoded = game::SaveLoad::SaveDataToJSONBytes(*again);
    if (!reencoded || *reencoded != *encoded) abort();  // reading and writing again is stable
    return 0;
}
