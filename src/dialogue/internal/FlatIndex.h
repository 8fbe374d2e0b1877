// Open-addressed lookups for a story database: by object id (never 0) and by tech name. One flat
// array each, at most half full, instead of a heap node per entry.
#pragma once

#include "dialogue/Value.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace dialogue::internal {

// Id -> T (a pointer). Id 0 is the free mark.
template <class T>
class IdIndex {
public:
    void Reserve(std::size_t n) {
        if (slots.size() < n * 2) Rehash(n * 2);
    }
    // False (nothing changed) when the id is already there.
    bool Insert(ObjectId id, T value) {
        if ((count + 1) * 2 > slots.size()) Rehash(std::max<std::size_t>(16, (count + 1) * 4));
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = Mix(id) & mask;; i = (i + 1) & mask) {
            if (slots[i].first == id) return false;
            if (slots[i].first == 0) {
                slots[i] = {id, value};
                ++count;
                return true;
            }
        }
    }
    T Find(ObjectId id) const {
        if (slots.empty() || id == 0) return T{};
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = Mix(id) & mask;; i = (i + 1) & mask) {
            if (slots[i].first == id) return slots[i].second;
            if (slots[i].first == 0) return T{};
        }
    }
    bool Contains(ObjectId id) const { return Find(id) != T{}; }
    std::size_t size() const { return count; }

private:
    static std::size_t Mix(ObjectId id) {
        id ^= id >> 33;
        id *= 0xff51afd7ed558ccdULL;
        id ^= id >> 33;
        return static_cast<std::size_t>(id);
    }
    void Rehash(std::size_t want) {
        std::size_t size = 16;
        while (size < want) size *= 2;
        std::vector<std::pair<ObjectId, T>> old(size);
        old.swap(slots);
        count = 0;
        for (const auto& [id, v] : old) {
            if (id) Insert(id, v);
        }
    }
    std::vector<std::pair<ObjectId, T>> slots;
    std::size_t count = 0;
};

// Name -> T* where the name is read from the entry itself (`name(entry)`), so keys are not copied.
template <class T, auto NameOf>
class NameIndex {
public:
    void Reserve(std::size_t n) {
        if (slots.size() < n * 2) Rehash(n * 2);
    }
    bool Insert(T* entry) {
        if ((count + 1) * 2 > slots.size()) Rehash(std::max<std::size_t>(16, (count + 1) * 4));
        const std::string_view key = NameOf(*entry);
        const std::size_t h = Hash(key);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            if (!slots[i].entry) {
                slots[i] = {entry, static_cast<std::uint32_t>(h)};
                ++count;
                return true;
            }
            if (slots[i].hash == static_cast<std::uint32_t>(h) && NameOf(*slots[i].entry) == key) return false;
        }
    }
    T* Find(std::string_view key) const {
        if (slots.empty()) return nullptr;
        const std::size_t h = Hash(key);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            if (!slots[i].entry) return nullptr;
            if (slots[i].hash == static_cast<std::uint32_t>(h) && NameOf(*slots[i].entry) == key) return slots[i].entry;
        }
    }
    std::size_t size() const { return count; }

private:
    struct Slot {
        T* entry = nullptr;
        std::uint32_t hash = 0;
    };
    static std::size_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
    void Rehash(std::size_t want) {
        std::size_t size = 16;
        while (size < want) size *= 2;
        std::vector<Slot> old(size);
        old.swap(slots);
        count = 0;
        for (const Slot& s : old) {
            if (s.entry) Insert(s.entry);
        }
    }
    std::vector<Slot> slots;
    std::size_t count = 0;
};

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

// The mixing step of IdIndex, for ids as 64-bit hashes.
inline std::uint64_t MixId(ObjectId id) {
    id ^= id >> 33;
    id *= 0xff51afd7ed558ccdULL;
    id ^= id >> 33;
    id *= 0xc4ceb9fe1a85ec53ULL;
    id ^= id >> 33;
    return id;
}

}  // namespace dialogue::internal
