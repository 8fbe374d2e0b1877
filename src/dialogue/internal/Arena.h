// Bump storage for a story database: objects, pins, connections, feature records and every string
// of the story live in a few large blocks that die with the database, instead of one heap block
// each. Nothing is freed on its own; blocks handed over whole (a file read in one piece) are kept
// as they are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace dialogue::internal {

class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // `size` bytes aligned to `align` (at most alignof(std::max_align_t)), uninitialised.
    void* Allocate(std::size_t size, std::size_t align = alignof(std::max_align_t)) {
        // `align` is a power of two: the padding is a mask, not a division.
        std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(cursor)) & (align - 1);
        if (!cursor || pad + size > left) {
            Grow(size + align);
            pad = (0 - reinterpret_cast<std::uintptr_t>(cursor)) & (align - 1);
        }
        char* out = cursor + pad;
        cursor = out + size;
        left -= pad + size;
        used += size;
        return out;
    }
    template <class T>
    T* AllocateArray(std::size_t n) {
        return n ? static_cast<T*>(Allocate(n * sizeof(T), alignof(T))) : nullptr;
    }
    // A kept copy of `text` (the empty view for empty text).
    std::string_view Copy(std::string_view text) {
        if (text.empty()) return {};
        char* out = static_cast<char*>(Allocate(text.size(), 1));
        std::memcpy(out, text.data(), text.size());
        return {out, text.size()};
    }
    // Keeps a whole block (a file read in one piece) alive with the arena.
    void Adopt(std::unique_ptr<char[]> block, std::size_t size) {
        blocks.push_back(std::move(block));
        reserved += size;
    }
    // A size hint: the next block holds at least `bytes`.
    void Reserve(std::size_t bytes) {
        if (bytes > left) Grow(bytes);
    }
    std::size_t BytesUsed() const { return used; }
    std::size_t BytesReserved() const { return reserved; }

private:
    // Blocks grow up to this size: what the last one leaves unused stays small beside the story.
    static constexpr std::size_t kMostBlock = 256u << 10;
    void Grow(std::size_t atLeast) {
        const std::size_t size = std::max<std::size_t>(atLeast, std::min<std::size_t>(next, kMostBlock));
        blocks.push_back(std::unique_ptr<char[]>(new char[size]));
        cursor = blocks.back().get();
        left = size;
        reserved += size;
        next = std::min<std::size_t>(next * 2, kMostBlock);
    }

    std::vector<std::unique_ptr<char[]>> blocks;
    char* cursor = nullptr;
    std::size_t left = 0;
    std::size_t used = 0;
    std::size_t reserved = 0;
    std::size_t next = 16u << 10;
};

}  // namespace dialogue::internal
