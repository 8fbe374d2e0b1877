// A fast hash of short strings (tech names, localisation keys) for the database's open-addressed
// tables: 8 bytes at a time, with a final mix that spreads every input bit over the result.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace dialogue::internal {

inline std::uint64_t HashText(std::string_view text) {
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ULL, k2 = 0xBF58476D1CE4E5B9ULL, k3 = 0x94D049BB133111EBULL;
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t h = k1 ^ (n * k2);
    while (n > 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * k3;
        h ^= h >> 31;
        p += 8;
        n -= 8;
    }
    // The last 1 to 8 bytes (two overlapping loads when there are at least 4).
    std::uint64_t v = 0;
    if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        v = (static_cast<std::uint64_t>(a) << 32) | b;
    } else if (n > 0) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        v = (static_cast<std::uint64_t>(u[0]) << 16) | (static_cast<std::uint64_t>(u[n >> 1]) << 8) | u[n - 1];
    }
    h = (h ^ v) * k3;
    h ^= h >> 30;
    h *= k2;
    h ^= h >> 27;
    h *= k3;
    h ^= h >> 31;
    return h;
}

}  // namespace dialogue::internal
