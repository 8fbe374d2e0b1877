// Open-addressed lookups for a story database: by object id (never 0) and by tech name. One flat
// array each instead of a heap node per entry.
#pragma once

#include "dialogue/Value.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace dialogue::internal {

// Lookups of entries that live in an array of their own (the database's objects) by a key read
// from the entry (its id, its tech name): a slot is 8 bytes, the entry's index and 32 bits of the
// key's hash, so a probe reads the entry only when those bits match. `Source` gives
// `Key key(std::uint32_t index) const` and `static std::uint64_t hash(Key)`.
template <class Source>
class IndexLookup {
public:
    using Key = typename Source::Key;
    static constexpr std::uint32_t npos = 0xffffffffu;

    // Up to 4/5 full: the tag bits keep a probe from reading entries that do not match, and the
    // slots of a probe run mostly share a cache line.
    void Reserve(std::size_t n, const Source& source) {
        if (slots.size() * 4 < n * 5) Rehash(n * 5 / 4 + 1, source);
    }
    // False (nothing changed) when the key is there already.
    bool Insert(std::uint32_t index, Key key, const Source& source) {
        if ((count + 1) * 5 > slots.size() * 4) Rehash(std::max<std::size_t>(16, (count + 1) * 2), source);
        const std::uint64_t h = Source::hash(key);
        const std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots[i];
            if (s.index == npos) {
                s = {index, tag};
                ++count;
                return true;
            }
            if (s.tag == tag && source.key(s.index) == key) return false;
        }
    }
    std::uint32_t Find(Key key, const Source& source) const {
        if (slots.empty()) return npos;
        const std::uint64_t h = Source::hash(key);
        const std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = slots[i];
            if (s.index == npos) return npos;
            if (s.tag == tag && source.key(s.index) == key) return s.index;
        }
    }
    std::size_t size() const { return count; }
    std::size_t Bytes() const { return slots.capacity() * sizeof(Slot); }

private:
    struct Slot {
        std::uint32_t index = npos;
        std::uint32_t tag = 0;
    };
    void Rehash(std::size_t want, const Source& source) {
        std::size_t size = 16;
        while (size < want) size *= 2;
        std::vector<Slot> old(size);
        old.swap(slots);
        count = 0;
        for (const Slot& s : old) {
            if (s.index != npos) Insert(s.index, source.key(s.index), source);
        }
    }
    std::vector<Slot> slots;
    std::size_t count = 0;
};

// A 64-bit mix of an object id, for IndexLookup sources keyed by id.
inline std::uint64_t MixId(ObjectId id) {
    id ^= id >> 33;
    id *= 0xff51afd7ed558ccdULL;
    id ^= id >> 33;
    id *= 0xc4ceb9fe1a85ec53ULL;
    id ^= id >> 33;
    return id;
}

}  // namespace dialogue::internal
