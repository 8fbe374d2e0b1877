// The save records in their file form: one BSON document, the same bytes locally and in the cloud.
//
// Writing: every field under its own name in declaration order; sub-records as embedded documents, maps
// as documents keyed by the map keys, lists as arrays; null text, null sub-records and null arrays as
// BSON null; bool, int32 (also every enumeration), int64, double; dates as UTC datetimes (a date of no
// kind counts as local time; the minimum and maximum dates are written as themselves). Snapshot values
// by their kind. No type names or other markers.
//
// Reading: only validated documents; fields matched by key in any order; unknown keys ignored; missing
// keys keep the default; dates come back as local time (the same instant); snapshot integers come back
// as int64; an int64 in range is accepted where an int32 is expected. An element of a type that does not
// fit its field keeps the field's default and adds a line to `problems` (at most MaxProblems of them).
//
// Integrity: the writer ends the document with one more element, "SaveChecksum" (int64), the CRC-32 of
// every byte between the document's length and that element. Readers that do not know it ignore it as
// any unknown key; this reader checks it when it is the last element and adds a problem (always, ahead
// of the others) when it does not match, so a file with a flipped bit is not taken for a sound save.
// Files without it (written before it existed) are read as before.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/persistence/SaveRecords.h"

namespace game {

inline constexpr size_t MaxSaveProblems = 20;
inline constexpr const char* SaveChecksumKey = "SaveChecksum";

// CRC-32 (the common reflected polynomial 0xEDB88320) of `bytes`.
uint32_t SaveCrc32(std::span<const uint8_t> bytes);

// Nothing, with a message, only when the writer fails (a key with a NUL byte, over 2 GiB).
std::optional<std::vector<uint8_t>> EncodeSaveBson(const EntireSaveStructureNSS& save, std::string* error);

// The same bytes, into `out` (its room reused), for a save capture: a record whose lists only ever
// grow and whose saved-chapter array is `chapters` (null: a null array) instead of its own
// ChaptersArray. An immutable array shared between saves is encoded once per thread, and the arrays
// kept from earlier saves are not read again for the checksum. False, with a message, as above.
bool EncodeSaveBsonInto(const EntireSaveStructureNSS& save,
                        const std::shared_ptr<const std::vector<ChapterSavedInfo>>& chapters, std::vector<uint8_t>& out,
                        std::string* error);

// Nothing, with a message, when the bytes are not a sound BSON document.
std::optional<EntireSaveStructureNSS> DecodeSaveBson(std::span<const uint8_t> bytes, std::string* error,
                                                     std::vector<std::string>* problems = nullptr);

// The record kinds the save operations work on, for generic callers.
template <class T>
struct SaveCodec;

template <>
struct SaveCodec<EntireSaveStructureNSS> {
    static std::optional<std::vector<uint8_t>> Encode(const EntireSaveStructureNSS& save, std::string* error) {
        return EncodeSaveBson(save, error);
    }
    static std::optional<EntireSaveStructureNSS> Decode(std::span<const uint8_t> bytes, std::string* error,
                                                        std::vector<std::string>* problems) {
        return DecodeSaveBson(bytes, error, problems);
    }
};

}  // namespace game
