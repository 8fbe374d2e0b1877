// The layout pass's own writes to rectangle transforms go through SetLayoutValue, which counts the
// writes that change a value (bit for bit). A pass that changed nothing left its canvas at rest, so
// the next one may be skipped while nothing else changes.
#pragma once

#include <cstdint>
#include <cstring>

namespace engine::internal {

inline uint64_t& LayoutChangeCount() {
    static uint64_t count = 0;
    return count;
}

inline void SetLayoutValue(float& slot, float value) {
    if (std::memcmp(&slot, &value, sizeof value) != 0) ++LayoutChangeCount();
    slot = value;
}

}  // namespace engine::internal
