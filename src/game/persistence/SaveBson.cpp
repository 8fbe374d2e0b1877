// The save records to and from BSON. Sections: dates; writing; reading.
#include "game/persistence/SaveBson.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/bson/Bson.h"

namespace game {

using engine::DateTime;
using engine::DateTimeKind;
using platform::bson::DocumentView;
using platform::bson::Element;
using platform::bson::Type;
using platform::bson::Writer;

// ---- dates ---------------------------------------------------------------------------------------------

namespace {

// The minimum and maximum dates stand for "not set" / "forever" in every zone, so they are stored as
// themselves rather than shifted by the zone offset (which would clamp or move them).
int64_t StoredMilliseconds(const DateTime& date) {
    // SpecifyKind relabels the clock value as UTC without moving it. LoadedDate() makes the
    // matching exception, so change the two together.
    if (date == DateTime::MinValue()) return DateTime::MinValue().SpecifyKind(DateTimeKind::Utc).ToUnixMilliseconds();
    if (date == DateTime::MaxValue()) return DateTime::MaxValue().SpecifyKind(DateTimeKind::Utc).ToUnixMilliseconds();
    // Other dates are stored as a point in time, to the millisecond; finer parts are lost.
    return date.ToUnixMilliseconds();
}

// Dates come back in local time, also for fields whose key ends in UTC. The two limit dates are
// relabelled instead of converted, so comparisons with MinValue() and MaxValue() still hold after
// loading.
DateTime LoadedDate(int64_t unixMilliseconds) {
    const DateTime utc = DateTime::FromUnixMilliseconds(unixMilliseconds);
    if (utc == DateTime::MinValue() || utc == DateTime::MaxValue()) return utc.SpecifyKind(DateTimeKind::Local);
    return utc.ToLocalTime();
}

// ---- writing -------------------------------------------------------------------------------------------

void Text(Writer& w, std::string_view key, const NullableText& text) {
    // Null is written out, not left away: the reader resets a field on null, but leaves the
    // record's default when the key is absent.
    if (text)
        w.String(key, *text);
    else
        w.Null(key);
}

void Date(Writer& w, std::string_view key, const DateTime& date) {
    w.DateTime(key, StoredMilliseconds(date));
}

void List(Writer& w, std::string_view key, const TextList& list) {
    w.BeginArray(key);
    for (const std::string& s : list) w.String({}, s);
    w.EndArray();
}

void List(Writer& w, std::string_view key, const SharedTextList& list) {
    // The difference between no list and an empty one does not survive a round trip: the reader
    // turns null into an empty list.
    if (!list) return w.Null(key);
    List(w, key, *list);
}

void Snapshot(Writer& w, std::string_view key, const VariableSnapshot& snapshot) {
    w.BeginDocument(key);
    for (const auto& [name, value] : snapshot) {
        // The name is passed through an init-capture because a C++17 lambda cannot capture a
        // structured binding directly.
        std::visit(
            [&, &name = name](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The stored BSON type follows the type the variable holds. The last branch takes
                // what is left, the string; a type added to the variant would land there too and
                // needs its own branch.
                if constexpr (std::is_same_v<V, std::monostate>)
                    w.Null(name);
                else if constexpr (std::is_same_v<V, bool>)
                    w.Bool(name, v);
                else if constexpr (std::is_same_v<V, int32_t>)
                    w.Int32(name, v);
                else if constexpr (std::is_same_v<V, int64_t>)
                    w.Int64(name, v);
                else if constexpr (std::is_same_v<V, double>)
                    w.Double(name, v);
                else
                    w.String(name, v);
            },
            value);
    }
    w.EndDocument();
}

template <class V, class F>
void Map(Writer& w, std::string_view key, const OrderedMap<V>& map, F&& writeValue) {
    // Entries go out in the map's own order. `writeValue` chooses the BSON type, so it has to
    // match the function the reader passes to its Map().
    w.BeginDocument(key);
    for (const auto& [name, value] : map) writeValue(name, value);
    w.EndDocument();
}

void Entry(Writer& w, const DialogueEntryLogged& entry) {
    // Chat logs and the chapter history share this form. The type is stored as a number, so the
    // enumerators' values are part of the file format and must not be renumbered.
    w.BeginDocument({});
    w.String("EntryTechName", entry.EntryTechName);
    w.String("Time", entry.Time);
    w.Int32("Type", static_cast<int32_t>(entry.Type));
    w.EndDocument();
}

void History(Writer& w, const ChapterHistoryList& history) {
    // Here a conversation is a bare array under its name, unlike in CurrentConversationsInfo,
    // where it is a document with a ChatLog inside.
    w.BeginArray("ChapterHistory");
    for (const ChapterHistoryEntry& chapter : history) {
        w.BeginDocument({});
        Text(w, "ChapterTechName", chapter.ChapterTechName);
        Date(w, "EndStoryDate", chapter.EndStoryDate);
        w.BeginDocument("Conversations");
        for (const auto& [name, log] : chapter.Conversations) {
            w.BeginArray(name);
            for (const DialogueEntryLogged& e : log) Entry(w, e);
            w.EndArray();
        }
        w.EndDocument();
        w.EndDocument();
    }
    w.EndArray();
}

void Chapter(Writer& w, const ChapterSavedInfo& c) {
    // Used both for direct writing and for the reused array, so a chapter has the same bytes
    // whichever way it is saved.
    w.BeginDocument({});
    Text(w, "ChapterTechName", c.ChapterTechName);
    Date(w, "ChapterStoryDate", c.ChapterStoryDate);
    Snapshot(w, "ChapterArticyGlobalVariables", c.ChapterArticyGlobalVariables);
    Map(w, "ConversantButtonPositions", c.ConversantButtonPositions,
        [&](const std::string& k, int32_t v) { w.Int32(k, v); });
    Map(w, "ConversantButtonVisibilities", c.ConversantButtonVisibilities,
        [&](const std::string& k, bool v) { w.Bool(k, v); });
    Map(w, "ConversantProfilePictureIndex", c.ConversantProfilePictureIndex,
        [&](const std::string& k, int32_t v) { w.Int32(k, v); });
    w.EndDocument();
}

}  // namespace

// ---- checksum ------------------------------------------------------------------------------------------

namespace {

// The usual CRC-32 polynomial with its bits reversed: the lowest bit is the highest power, which
// is why the steps below shift right.
constexpr uint32_t CrcPolynomial = 0xEDB88320u;

// The CRC of `before` followed by `bytes`, given the CRC of `before` (0 for nothing).
uint32_t CrcContinue(uint32_t crcSoFar, std::span<const uint8_t> bytes) {
    // Eight bytes a step (slicing by eight): table k gives the CRC of a byte followed by k zero bytes.
    static const auto tables = [] {
        std::array<std::array<uint32_t, 256>, 8> t{};
        // Table 0 holds the remainder of each single byte. For 128, seven shifts bring the bit
        // down to 1 and the eighth gives the polynomial itself, so t[0][128] is 0xEDB88320.
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? CrcPolynomial ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // Each further table adds one zero byte to the one before. It looks up t[0] at arbitrary
        // places, so table 0 has to be complete before this loop starts.
        for (uint32_t i = 0; i < 256; ++i)
            for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    // Takes back the inversion that ended the previous part, so a CRC can be continued: the CRC of
    // "ab" equals that of "b" continued from that of "a". For 0 this gives the usual start of all
    // ones, and empty input returns `crcSoFar` unchanged.
    uint32_t crc = crcSoFar ^ 0xFFFFFFFFu;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        // The words are put together byte by byte, lowest first, so the result does not depend on
        // the machine's byte order or on alignment. The running CRC affects just the first four
        // bytes.
        const uint32_t lo = crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
        const uint32_t hi = uint32_t{p[4]} | uint32_t{p[5]} << 8 | uint32_t{p[6]} << 16 | uint32_t{p[7]} << 24;
        // The table number is how many bytes of the step follow: p[0] has seven after it and uses
        // table 7, p[7] has none and uses table 0.
        crc = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^ tables[4][lo >> 24] ^
              tables[3][hi & 0xFF] ^ tables[2][(hi >> 8) & 0xFF] ^ tables[1][(hi >> 16) & 0xFF] ^ tables[0][hi >> 24];
    }
    // The up to seven bytes left over: 20 bytes take two steps of eight and four single ones.
    for (; n > 0; ++p, --n) crc = tables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Polynomials over GF(2) in the CRC's reflected form (bit 31 is x^0): a * b modulo the polynomial.
uint32_t MultiplyModP(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    // Long multiplication: `m` walks the powers of `a` from x^0 upwards, while `b` is multiplied
    // by x in each round and added, by exclusive or, wherever `a` has that power.
    for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m) {
            product ^= b;
            // No higher powers are left in `a`, so the rest would add nothing. For x^0, the value
            // 1 << 31, this stops in the first round with `b` unchanged. When `a` is 0 the loop
            // runs out and gives 0.
            if ((a & (m - 1)) == 0) break;
        }
        // Multiplying by x is a shift to the right here; a bit that falls off the end is x^32 and
        // is folded back in with the polynomial.
        b = (b & 1) ? (b >> 1) ^ CrcPolynomial : b >> 1;
    }
    return product;
}

// The CRC of A followed by B from the CRCs of A and of B and B's length: A's CRC is moved past B's
// length (multiplied by x^(8 * length)) with squarings of x kept in a table.
uint32_t CrcCombine(uint32_t crcA, uint32_t crcB, size_t lengthB) {
    static const auto powers = [] {
        std::array<uint32_t, 64> t{};
        t[0] = 1u << 30;  // x^1
        // Squaring doubles the exponent, so 64 entries cover the lengths with a few
        // multiplications instead of one for each byte.
        for (size_t i = 1; i < t.size(); ++i) t[i] = MultiplyModP(t[i - 1], t[i - 1]);  // x^(2^i)
        return t;
    }();
    // The neutral element of the multiplication, so a length of 0 leaves A's CRC as it is.
    uint32_t shift = 1u << 31;  // x^0
    size_t k = 3;               // 8 * length = length << 3
    // Each set bit of the length picks one power. For 5 bytes, bits 0 and 2 take entries 3 and 5:
    // x^8 times x^32 is x^40, the 40 bits of B.
    for (size_t n = lengthB; n != 0; n >>= 1, ++k)
        if (n & 1) shift = MultiplyModP(powers[k & 63], shift);
    return MultiplyModP(shift, crcA) ^ crcB;
}

// A run of bytes of the document whose CRC is known already (an array kept from an earlier save).
struct KnownCrc {
    // The offset counts from the first byte of the document, its length field included, as
    // DocumentCrc() expects.
    size_t offset = 0, length = 0;
    uint32_t crc = 0;
};

}  // namespace

uint32_t SaveCrc32(std::span<const uint8_t> bytes) {
    return CrcContinue(0, bytes);
}

namespace {

// ---- arrays kept between saves -------------------------------------------------------------------------

// Chat logs only grow between saves (entries never change once logged), and they are most of a
// save's bytes: each list's encoded array is kept, with its CRC, and only the entries added since are
// encoded. A live list is compared with a kept copy of its entries (a cleared and refilled list does
// not continue it); a capture's frozen mirror only ever grows, so its count and last entry suffice.
struct EncodedChatLog {
    // A weak pointer, so the cache does not keep a closed game's lists alive, and an expired one
    // marks the entry for removal.
    std::weak_ptr<ChatLogList> list;
    ChatLogList entries;  // for live lists
    // How many entries `bytes` holds. For a frozen list this is more than entries.size(), which is
    // then at most 1.
    size_t count = 0;
    std::vector<uint8_t> bytes;
    uint32_t crc = 0;
};

const EncodedChatLog* EncodeChatLog(const SharedChatLog& log, bool frozen, std::string* error) {
    // One cache per thread needs no lock. The pointer returned points into this vector and is good
    // until the next call, which may erase or add elements, so the caller copies the bytes at
    // once.
    static thread_local std::vector<EncodedChatLog> cache;
    EncodedChatLog* kept = nullptr;
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->list.expired()) {
            it = cache.erase(it);
            continue;
        }
        // Keeping this address during the sweep is allowed: erasing a later element moves just
        // those behind it.
        if (it->list.lock() == log) kept = &*it;
        ++it;
    }
    if (!kept) {
        cache.push_back({log, {}, 0, {}, 0});
        kept = &cache.back();
    }
    const ChatLogList& now = *log;
    // The count test comes first because both comparisons after it would otherwise read past the
    // end of a shortened list. A frozen count of 0 has no last entry to compare and continues
    // trivially.
    const bool continues =
        kept->count <= now.size() &&
        (frozen ? kept->count == 0 || now[kept->count - 1] == kept->entries.back()
                : std::equal(kept->entries.begin(), kept->entries.end(), now.begin()));
    // Nothing kept can be used, so the whole list is encoded again from index 0.
    if (!continues) {
        kept->entries.clear();
        kept->count = 0;
        kept->bytes.clear();
    }
    // The second test is for an empty list seen for the first time: its count already agrees, but
    // an empty BSON array still has bytes of its own, which must be made once.
    if (kept->count == now.size() && !kept->bytes.empty()) return kept;
    // BSON keys array items by their index, so the writer needs the number already there: with 120
    // kept entries the next one gets key "120".
    auto w = Writer::ContinueArray(kept->bytes, static_cast<uint32_t>(kept->count));
    for (size_t i = kept->count; i < now.size(); ++i) Entry(*w, now[i]);
    // A failure empties the kept state, so the next save starts over instead of building on half
    // an array.
    if (!w->FinishInto(kept->bytes)) {
        if (error) *error = w->Error();
        kept->entries.clear();
        kept->count = 0;
        kept->bytes.clear();
        return nullptr;
    }
    // The kept copy is brought up to date in the form the comparison above needs: the last entry
    // for a frozen list, the complete list for a live one.
    if (frozen) {
        kept->entries.clear();  // the last entry only
        if (!now.empty()) kept->entries.push_back(now.back());
    } else {
        kept->entries.insert(kept->entries.end(), now.begin() + static_cast<std::ptrdiff_t>(kept->count), now.end());
    }
    // Must follow the insert above, which uses the old count to find the first new entry.
    kept->count = now.size();
    // Computed over the whole array: its first four bytes are its length, which changes as it
    // grows, so the old CRC cannot simply be continued.
    kept->crc = SaveCrc32(kept->bytes);
    return kept;
}

void Conversation(Writer& w, const std::string& key, const ConversationStructure& c, bool frozen,
                  std::vector<KnownCrc>& known) {
    w.BeginDocument(key);
    if (c.ChatLog) {
        // Not passed on: the fallback repeats the same writes in `w`, and EncodeRecord() reports
        // the error from there.
        std::string error;
        const EncodedChatLog* array = EncodeChatLog(c.ChatLog, frozen, &error);
        if (!array) {
            // Could not be encoded on its own: the writer fails the same way below.
            w.BeginArray("ChatLog");
            for (const DialogueEntryLogged& e : *c.ChatLog) Entry(w, e);
            w.EndArray();
        } else if (const size_t at = w.ArrayBytes("ChatLog", array->bytes); at != SIZE_MAX) {
            known.push_back({at, array->bytes.size(), array->crc});
        }
    } else {
        // Reads back as an empty log, not as none.
        w.Null("ChatLog");
    }
    w.Bool("MustBeSeen", c.MustBeSeen);
    w.Int32("NotificationNewMessagesNotSeen", c.NotificationNewMessagesNotSeen);
    w.Int32("ConversantButtonPosition", c.ConversantButtonPosition);
    w.Bool("ConversantButtonVisibility", c.ConversantButtonVisibility);
    w.Int32("CurrentProfilePictureIndex", c.CurrentProfilePictureIndex);
    w.EndDocument();
}

// The saved-chapter array changes only when a chapter is reached: a capture's shared, immutable
// array is encoded once and its bytes reused while the next captures share it.
struct EncodedChapters {
    // Pointer identity is enough to recognise the array, as its content is const. Being weak, it
    // turns null when the array is freed, so a new array at the same address is not mistaken for
    // the old one.
    std::weak_ptr<const std::vector<ChapterSavedInfo>> array;
    std::vector<uint8_t> bytes;
    uint32_t crc = 0;
};

void Chapters(Writer& w, const std::vector<ChapterSavedInfo>& chapters) {
    w.BeginArray("ChaptersArray");
    for (const ChapterSavedInfo& c : chapters) Chapter(w, c);
    w.EndArray();
}

void SharedChapters(Writer& w, const std::shared_ptr<const std::vector<ChapterSavedInfo>>& chapters,
                    std::vector<KnownCrc>& known) {
    // One array per thread is kept; a capture with a different one replaces it.
    static thread_local EncodedChapters cache;
    if (cache.array.lock() != chapters || cache.bytes.empty()) {
        // Emptied before encoding, so a failure leaves no bytes of the former array behind.
        cache = {};
        auto array = Writer::ContinueArray({}, 0);
        for (const ChapterSavedInfo& c : *chapters) Chapter(*array, c);
        auto bytes = array->Finish();
        if (!bytes) return Chapters(w, *chapters);  // fails the same way in the document
        const uint32_t crc = SaveCrc32(*bytes);
        cache = {chapters, std::move(*bytes), crc};
    }
    // The position is needed for the checksum; SIZE_MAX means there is none to record.
    if (const size_t at = w.ArrayBytes("ChaptersArray", cache.bytes); at != SIZE_MAX)
        known.push_back({at, cache.bytes.size(), cache.crc});
}

// ---- the document --------------------------------------------------------------------------------------

// The checksum element: type, key with its terminator, int64 value.
constexpr size_t ChecksumElementSize = 1 + 12 + 1 + 8;

// The CRC of doc[from, to), with the runs whose CRC is known (in order, inside the range) not read again.
uint32_t DocumentCrc(std::span<const uint8_t> doc, size_t from, size_t to, const std::vector<KnownCrc>& known) {
    // Alternates between reading and combining. From 4, with a known run at 100 of length 5000, it
    // reads bytes 4 to 99, combines the run's CRC and goes on reading at 5100.
    uint32_t crc = 0;
    size_t at = from;
    for (const KnownCrc& k : known) {
        // `at` does not move when a run is skipped, so its bytes are read with the next stretch
        // and the result stays right, just slower. This also covers a run that overlaps the one
        // before.
        if (k.offset < at || k.offset + k.length > to) continue;  // not where expected: read it instead
        crc = CrcContinue(crc, doc.subspan(at, k.offset - at));
        crc = CrcCombine(crc, k.crc, k.length);
        at = k.offset + k.length;
    }
    return CrcContinue(crc, doc.subspan(at, to - at));
}

// When the document ends with the checksum element: whether it matches. Nothing when it has none.
std::optional<bool> ChecksumMatches(std::span<const uint8_t> doc) {
    // The 5 is the smallest BSON document, a length of four bytes and the closing zero; the test
    // keeps the reads below inside the buffer.
    if (doc.size() < 5 + ChecksumElementSize) return std::nullopt;
    // Counts back from the end over the closing zero and the element's 22 bytes: in 1000 bytes the
    // element starts at 977, its value fills 991 to 998 and the zero is 999.
    const size_t at = doc.size() - 1 - ChecksumElementSize;
    // The bytes have not been validated at this point, so the element is recognised by its place
    // alone.
    if (doc[at] != static_cast<uint8_t>(platform::bson::Type::Int64)) return std::nullopt;
    const std::string_view key = SaveChecksumKey;
    if (doc[at + 1 + key.size()] != 0) return std::nullopt;
    // An int64 with a key of that length at the end is this writer's checksum (no field of the record
    // ends a file so): a key that differs is itself damage.
    if (std::memcmp(doc.data() + at + 1, key.data(), key.size()) != 0) return false;
    uint64_t stored = 0;
    // BSON stores integers lowest byte first; reading them so works on any machine.
    for (int i = 0; i < 8; ++i) stored |= uint64_t{doc[at + 14 + static_cast<size_t>(i)]} << (8 * i);
    // The sum starts after the length field, as in EncodeRecord(). The full 64 bits are compared,
    // so damage in the upper half, which is zero when written, is noticed too.
    return stored == SaveCrc32(doc.subspan(4, at - 4));
}

// Encodes `s` into `out`; `shared`, when given, is the chapter array to write instead of the record's
// (a capture's, shared between saves, whose lists are frozen mirrors).
bool EncodeRecord(const EntireSaveStructureNSS& s, const std::shared_ptr<const std::vector<ChapterSavedInfo>>* shared,
                  std::vector<uint8_t>& out, std::string* error) {
    // One writer per thread, emptied for each save: its room (a save's size) is allocated once.
    static thread_local Writer w;
    // Also clears what a failed save left in the writer.
    w.Reset();
    std::vector<KnownCrc> known;
    const bool frozen = shared != nullptr;
    // The write calls are not checked one by one: a failure stays in the writer and comes out at
    // FinishInto(). The reader finds fields by key, so the order here matters only for the
    // checksum, which must be last.
    Text(w, "LastPositionInFlow", s.LastPositionInFlow);
    Text(w, "CurrentChapter", s.CurrentChapter);
    List(w, "LoadedChapters", s.LoadedChapters);
    Text(w, "LocLanguage", s.LocLanguage);
    w.Bool("HasAlreadyRated", s.HasAlreadyRated);
    w.Bool("IsCurrentChapterFree", s.IsCurrentChapterFree);
    w.Bool("HasTimesTwoBonusReward", s.HasTimesTwoBonusReward);
    Text(w, "AuthFirebaseId", s.AuthFirebaseId);
    Date(w, "DateLastSaveUploadUTC", s.DateLastSaveUploadUTC);
    w.Bool("MuteSound", s.MuteSound);
    w.Double("TotalGameTime", s.TotalGameTime);
    w.Int32("TotalAdsComplete", s.TotalAdsComplete);
    w.Int32("CurrentChapterNumber", s.CurrentChapterNumber);
    w.Int32("HighestChapterReachedNumber", s.HighestChapterReachedNumber);
    w.Int32("TimesJournalUsed", s.TimesJournalUsed);
    Text(w, "PlayerName", s.PlayerName);
    w.Int32("HardCurrency", s.HardCurrency);
    Date(w, "DateChapterReachedForTimer", s.DateChapterReachedForTimer);
    // Left out while not set; the reader then keeps the record's default. The same goes for the
    // optional lists near the end.
    if (s.DateChapterUnlockUTC != DateTime::MinValue()) Date(w, "DateChapterUnlockUTC", s.DateChapterUnlockUTC);
    List(w, "FlowsAlreadySeen", s.FlowsAlreadySeen);
    List(w, "ImagesUnlockedNames", s.ImagesUnlockedNames);
    List(w, "PaidChoicesTechNames", s.PaidChoicesTechNames);
    // Three cases: no pointer writes the record's own chapters, a pointer to a null array writes
    // null, and otherwise the shared array is used and the record's own is ignored.
    if (shared) {
        if (*shared)
            SharedChapters(w, *shared, known);
        else
            w.Null("ChaptersArray");
    } else if (s.ChaptersArray) {
        Chapters(w, *s.ChaptersArray);
    } else {
        w.Null("ChaptersArray");
    }
    const CurrentConversationsInfo& cc = s.CurrentConversationsInfo;
    w.BeginDocument("CurrentConversationsInfo");
    Snapshot(w, "CurrentArticyGlobalVariables", cc.CurrentArticyGlobalVariables);
    Date(w, "CurrentStoryDate", cc.CurrentStoryDate);
    Text(w, "LastConversant", cc.LastConversant);
    Text(w, "LastConversationDisplayed", cc.LastConversationDisplayed);
    w.BeginDocument("Conversations");
    // The map's order is also the order in which runs are added to `known`, which keeps them
    // ascending as DocumentCrc() needs.
    for (const auto& [name, conversation] : cc.Conversations) Conversation(w, name, conversation, frozen, known);
    w.EndDocument();
    w.EndDocument();
    // Written for completeness of the record; Reader::Root() passes over this key.
    Map(w, "MiscValues", s.MiscValues, [&](const std::string& k, const std::string& v) { w.String(k, v); });
    if (s.CloudAuthState) {
        w.BeginDocument("CloudAuthState");
        // Stored as a number, so renumbering the provider kinds would make existing saves sign in
        // with another provider.
        w.Int32("AccessTypeRecorded", static_cast<int32_t>(s.CloudAuthState->AccessTypeRecorded));
        Text(w, "Username", s.CloudAuthState->Username);
        w.EndDocument();
    } else {
        w.Null("CloudAuthState");
    }
    List(w, "InstructionsDoneAfterPosition", s.InstructionsDoneAfterPosition);
    w.Bool("FlowWentOnFromPosition", s.FlowWentOnFromPosition);
    if (s.EndingsFound && !s.EndingsFound->empty()) List(w, "EndingsFound", s.EndingsFound);
    if (!IsNullOrEmpty(s.EndingPending)) Text(w, "EndingPending", s.EndingPending);
    if (s.ChapterHistory && !s.ChapterHistory->empty()) History(w, *s.ChapterHistory);
    if (s.StoryGiftsGiven && !s.StoryGiftsGiven->empty()) List(w, "StoryGiftsGiven", s.StoryGiftsGiven);
    // The checksum covers every byte between the document's length and itself.
    if (w.Ok()) {
        // The range has to be the one ChecksumMatches() reads back: from byte 4 up to where the
        // checksum element begins. The sum is complete before Int64() adds to the buffer, so `doc`
        // is not read after the buffer may have moved.
        const std::span<const uint8_t> doc = w.Bytes();
        w.Int64(SaveChecksumKey, static_cast<int64_t>(DocumentCrc(doc, 4, doc.size() - 1, known)));
    }
    if (!w.FinishInto(out)) {
        if (error) *error = w.Error();
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeSaveBson(const EntireSaveStructureNSS& save, std::string* error) {
    // For a live record: kept chat logs are compared entry by entry, so a list that was cleared
    // and refilled is encoded anew.
    std::vector<uint8_t> out;
    if (!EncodeRecord(save, nullptr, out, error)) return std::nullopt;
    return out;
}

bool EncodeSaveBsonInto(const EntireSaveStructureNSS& save,
                        const std::shared_ptr<const std::vector<ChapterSavedInfo>>& chapters, std::vector<uint8_t>& out,
                        std::string* error) {
    // Precondition: the record's chat logs only grow. Just the last kept entry is compared, so a
    // change further up would go unnoticed and the old bytes would be written. The record's own
    // ChaptersArray is not used.
    return EncodeRecord(save, &chapters, out, error);
}

// ---- reading -------------------------------------------------------------------------------------------

namespace {

// Where an element sits, for the problem lines ("CurrentConversationsInfo.Conversations.Lea."): a chain
// of keys on the stack, turned into text only when a problem is written.
struct Path {
    // Points to a Path further up the call stack, and the key is a view into the document, so a
    // Path must not be kept beyond the call that made it.
    const Path* parent = nullptr;
    std::string_view key;

    std::string Text() const {
        // The root adds nothing, so a top-level problem shows the bare key. Each level below adds
        // its key and a dot, as in "CurrentConversationsInfo.Conversations.".
        if (!parent) return {};
        std::string out = parent->Text();
        out += key;
        out += '.';
        return out;
    }
};

// Reads fields by key; collects what did not fit.
struct Reader {
    std::vector<std::string>* problems;
    // Counts also the problems that were not written down because the list is absent or full.
    // Chapter() relies on this to see whether a value was accepted.
    size_t problemCount = 0;

    void Problem(const Path& path, const Element& e, std::string_view expected) {
        ++problemCount;
        if (!problems || problems->size() >= MaxSaveProblems) return;
        problems->push_back(fmt::format("'{0}{1}' is {2}, expected {3}; default kept", path.Text(), e.Key(),
                                        platform::bson::TypeName(e.GetType()), expected));
    }

    void Text(const Path& path, const Element& e, NullableText& out) {
        // A wrong type leaves `out` as it was, as in the other single-value readers; null is a
        // proper value here and clears it.
        if (e.GetType() == Type::String)
            out = std::string(e.AsString());
        else if (e.GetType() == Type::Null)
            out.reset();
        else
            Problem(path, e, "string or null");
    }
    void PlainText(const Path& path, const Element& e, std::string& out) {
        // Null is accepted without a problem line and keeps the default, since a plain string
        // cannot hold it.
        if (e.GetType() == Type::String)
            out = std::string(e.AsString());
        else if (e.GetType() != Type::Null)
            Problem(path, e, "string");
    }
    void Bool(const Path& path, const Element& e, bool& out) {
        if (e.GetType() == Type::Bool)
            out = e.AsBool();
        else
            Problem(path, e, "bool");
    }
    void Int32(const Path& path, const Element& e, int32_t& out) {
        // Both integer widths are accepted if the value fits. An int64 of 3000000000 is reported
        // and the default kept, not cut down to 32 bits.
        if (e.IsInteger() && e.AsInt64() >= std::numeric_limits<int32_t>::min() &&
            e.AsInt64() <= std::numeric_limits<int32_t>::max())
            out = static_cast<int32_t>(e.AsInt64());
        else
            Problem(path, e, "int32");
    }
    template <class Enum>
    void Enum32(const Path& path, const Element& e, Enum& out) {
        // Starts from the present value, so a failed read writes the same value back. A number
        // outside the enumerators passes through unchanged, so code that switches over such a
        // value needs a way out for it.
        int32_t raw = static_cast<int32_t>(out);
        Int32(path, e, raw);
        out = static_cast<Enum>(raw);
    }
    void Double(const Path& path, const Element& e, double& out) {
        if (e.GetType() == Type::Double)
            out = e.AsDouble();
        else if (e.IsInteger())
            out = static_cast<double>(e.AsInt64());
        else
            Problem(path, e, "double");
    }
    void Date(const Path& path, const Element& e, DateTime& out) {
        if (e.GetType() == Type::DateTime)
            out = LoadedDate(e.AsDateTime());
        else
            Problem(path, e, "datetime");
    }
    void List(const Path& path, const Element& e, TextList& out) {
        out.clear();
        if (e.GetType() == Type::Null) return;
        if (e.GetType() != Type::Array) return Problem(path, e, "array");
        // A wrong item is reported and skipped while the others stay: "a", 5, "b" gives "a" and
        // "b" with one problem.
        e.AsDocument().ForEach([&](const Element& item) {
            if (item.GetType() == Type::String)
                out.emplace_back(item.AsString());
            else
                Problem(Path{&path, e.Key()}, item, "string");
        });
    }
    void List(const Path& path, const Element& e, SharedTextList& out) {
        // A new list is made in each case, so after a key was seen the field is not null, and a
        // list shared with another record is not altered.
        auto list = NewTextList();
        List(path, e, *list);
        out = std::move(list);
    }
    void Snapshot(const Path& path, const Element& e, VariableSnapshot& out) {
        out.clear();
        if (e.GetType() == Type::Null) return;
        if (e.GetType() != Type::Document) return Problem(path, e, "document");
        const Path inner{&path, e.Key()};
        e.AsDocument().ForEach([&](const Element& v) {
            switch (v.GetType()) {
                case Type::Bool:
                    out.Set(std::string(v.Key()), v.AsBool());
                    break;
                // Both widths are read through AsInt64(), so a variable saved as int32 returns in
                // the wider type.
                case Type::Int32:
                case Type::Int64:
                    out.Set(std::string(v.Key()), v.AsInt64());
                    break;
                case Type::Double:
                    out.Set(std::string(v.Key()), v.AsDouble());
                    break;
                case Type::String:
                    out.Set(std::string(v.Key()), std::string(v.AsString()));
                    break;
                case Type::Null:
                    out.Set(std::string(v.Key()), std::monostate{});
                    break;
                // Reported and left out of the snapshot; the variables around it are still read.
                default:
                    Problem(inner, v, "bool, integer or string");
                    break;
            }
        });
    }
    template <class V, class F>
    void Map(const Path& path, const Element& e, OrderedMap<V>& out, F&& readValue) {
        out.clear();
        if (e.GetType() == Type::Null) return;
        if (e.GetType() != Type::Document) return Problem(path, e, "document");
        const Path inner{&path, e.Key()};
        e.AsDocument().ForEach([&](const Element& v) {
            // A new value for each key, so nothing carries over from the one before. If
            // `readValue` refuses it, the key is left out rather than stored with a default.
            V value{};
            if (readValue(inner, v, value)) out.Set(std::string(v.Key()), std::move(value));
        });
    }

    void Entry(const Path& path, const Element& e, ChatLogList& log) {
        if (e.GetType() != Type::Document) return Problem(path, e, "document");
        DialogueEntryLogged entry;
        const Path inner{&path, e.Key()};
        e.AsDocument().ForEach([&](const Element& f) {
            // Unknown keys are passed over without a problem line.
            const std::string_view k = f.Key();
            if (k == "EntryTechName")
                PlainText(inner, f, entry.EntryTechName);
            else if (k == "Time")
                PlainText(inner, f, entry.Time);
            else if (k == "Type")
                Enum32(inner, f, entry.Type);
        });
        // Added even if a field was missing or wrong, with defaults in its place, so a damaged
        // message does not vanish from the conversation.
        log.push_back(std::move(entry));
    }

    void Conversation(const Path& path, const Element& e, ConversationStructure& c) {
        const Path inner{&path, e.Key()};
        e.AsDocument().ForEach([&](const Element& f) {
            const std::string_view k = f.Key();
            if (k == "ChatLog") {
                // Made before the type is looked at, so the log exists also for null or a wrong
                // type. The caller has already checked that the conversation itself is a document.
                c.ChatLog = NewChatLog();
                if (f.GetType() == Type::Array) {
                    const Path logPath{&inner, "ChatLog"};
                    f.AsDocument().ForEach([&](const Element& item) { Entry(logPath, item, *c.ChatLog); });
                } else if (f.GetType() != Type::Null) {
                    Problem(inner, f, "array");
                }
            } else if (k == "MustBeSeen") {
                Bool(inner, f, c.MustBeSeen);
            } else if (k == "NotificationNewMessagesNotSeen") {
                Int32(inner, f, c.NotificationNewMessagesNotSeen);
            } else if (k == "ConversantButtonPosition") {
                Int32(inner, f, c.ConversantButtonPosition);
            } else if (k == "ConversantButtonVisibility") {
                Bool(inner, f, c.ConversantButtonVisibility);
            } else if (k == "CurrentProfilePictureIndex") {
                Int32(inner, f, c.CurrentProfilePictureIndex);
            }
        });
    }

    void Conversations(const Path& path, const Element& e, CurrentConversationsInfo& cc) {
        const Path inner{&path, e.Key()};
        e.AsDocument().ForEach([&](const Element& f) {
            const std::string_view k = f.Key();
            if (k == "CurrentArticyGlobalVariables") {
                Snapshot(inner, f, cc.CurrentArticyGlobalVariables);
            } else if (k == "CurrentStoryDate") {
                Date(inner, f, cc.CurrentStoryDate);
            } else if (k == "LastConversant") {
                Text(inner, f, cc.LastConversant);
            } else if (k == "LastConversationDisplayed") {
                Text(inner, f, cc.LastConversationDisplayed);
            } else if (k == "Conversations") {
                // The saved conversations replace those in the record; they are not merged.
                cc.Conversations.clear();
                // Leaves just the callback for this field; the walk goes on with the next one. The
                // same holds for the other returns inside ForEach callbacks.
                if (f.GetType() == Type::Null) return;
                if (f.GetType() != Type::Document) return Problem(inner, f, "document");
                const Path threads{&inner, "Conversations"};
                f.AsDocument().ForEach([&](const Element& t) {
                    if (t.GetType() != Type::Document) return Problem(threads, t, "document");
                    ConversationStructure c;
                    Conversation(threads, t, c);
                    cc.Conversations.Set(std::string(t.Key()), std::move(c));
                });
            }
        });
    }

    void Chapter(const Path& path, const Element& e, std::vector<ChapterSavedInfo>& out) {
        if (e.GetType() != Type::Document) return Problem(path, e, "document");
        ChapterSavedInfo c;
        const Path inner{&path, e.Key()};
        // Int32() reports failure only through the problem count, so comparing it before and after
        // gives Map() its yes or no. The list's size would not do, as it stops growing at the
        // limit and may not exist.
        const auto int32Value = [&](const Path& p, const Element& v, int32_t& value) {
            const size_t before = problemCount;
            Int32(p, v, value);
            return problemCount == before;
        };
        const auto boolValue = [&](const Path& p, const Element& v, bool& value) {
            const size_t before = problemCount;
            Bool(p, v, value);
            return problemCount == before;
        };
        e.AsDocument().ForEach([&](const Element& f) {
            const std::string_view k = f.Key();
            if (k == "ChapterTechName")
                Text(inner, f, c.ChapterTechName);
            else if (k == "ChapterStoryDate")
                Date(inner, f, c.ChapterStoryDate);
            else if (k == "ChapterArticyGlobalVariables")
                Snapshot(inner, f, c.ChapterArticyGlobalVariables);
            else if (k == "ConversantButtonPositions")
                Map(inner, f, c.ConversantButtonPositions, int32Value);
            else if (k == "ConversantButtonVisibilities")
                Map(inner, f, c.ConversantButtonVisibilities, boolValue);
            else if (k == "ConversantProfilePictureIndex")
                Map(inner, f, c.ConversantProfilePictureIndex, int32Value);
        });
        // Kept with defaults when single fields are wrong; an item that is not a document is left
        // out.
        out.push_back(std::move(c));
    }

    void History(const Path& path, const Element& e, SharedChapterHistory& out) {
        // No history is the result unless the element is an array. The new one is built apart and
        // handed over at the end.
        out.reset();
        if (e.GetType() == Type::Null) return;
        if (e.GetType() != Type::Array) return Problem(path, e, "array");
        auto history = std::make_shared<ChapterHistoryList>();
        const Path chaptersPath{&path, e.Key()};
        e.AsDocument().ForEach([&](const Element& c) {
            if (c.GetType() != Type::Document) return Problem(chaptersPath, c, "document");
            ChapterHistoryEntry chapter;
            const Path inner{&chaptersPath, c.Key()};
            c.AsDocument().ForEach([&](const Element& f) {
                if (f.Key() == "ChapterTechName") {
                    Text(inner, f, chapter.ChapterTechName);
                } else if (f.Key() == "EndStoryDate") {
                    Date(inner, f, chapter.EndStoryDate);
                } else if (f.Key() == "Conversations") {
                    // Ends this field only; the chapter is still added below, without its
                    // conversations.
                    if (f.GetType() != Type::Document) return Problem(inner, f, "document");
                    const Path threads{&inner, "Conversations"};
                    f.AsDocument().ForEach([&](const Element& t) {
                        if (t.GetType() != Type::Array) return Problem(threads, t, "array");
                        ChatLogList log;
                        const Path logPath{&threads, t.Key()};
                        t.AsDocument().ForEach([&](const Element& item) { Entry(logPath, item, log); });
                        chapter.Conversations.Set(std::string(t.Key()), std::move(log));
                    });
                }
            });
            history->push_back(std::move(chapter));
        });
        out = std::move(history);
    }

    void Auth(const Path& path, const Element& e, std::optional<AuthState>& out) {
        // Null means no sign-in state was saved, which differs from a state whose kind is None.
        if (e.GetType() == Type::Null) return out.reset();
        if (e.GetType() != Type::Document) return Problem(path, e, "document or null");
        AuthState state;
        const Path inner{&path, e.Key()};
        e.AsDocument().ForEach([&](const Element& f) {
            if (f.Key() == "AccessTypeRecorded")
                Enum32(inner, f, state.AccessTypeRecorded);
            else if (f.Key() == "Username")
                Text(inner, f, state.Username);
        });
        out = std::move(state);
    }

    void Root(const DocumentView& doc, EntireSaveStructureNSS& s) {
        // The root of the key chain, without a parent or a key of its own.
        const Path p;
        const Path chaptersPath{&p, "ChaptersArray"};
        // Goes by what the file contains: fields may come in any order, and one that is absent
        // keeps the default. Keys without a branch here, the checksum's among them, are ignored,
        // so a save with extra fields still loads.
        doc.ForEach([&](const Element& e) {
            const std::string_view k = e.Key();
            if (k == "LastPositionInFlow")
                Text(p, e, s.LastPositionInFlow);
            else if (k == "CurrentChapter")
                Text(p, e, s.CurrentChapter);
            else if (k == "LoadedChapters")
                List(p, e, s.LoadedChapters);
            else if (k == "LocLanguage")
                Text(p, e, s.LocLanguage);
            else if (k == "HasAlreadyRated")
                Bool(p, e, s.HasAlreadyRated);
            else if (k == "IsCurrentChapterFree")
                Bool(p, e, s.IsCurrentChapterFree);
            else if (k == "HasTimesTwoBonusReward")
                Bool(p, e, s.HasTimesTwoBonusReward);
            else if (k == "AuthFirebaseId")
                Text(p, e, s.AuthFirebaseId);
            else if (k == "DateLastSaveUploadUTC")
                Date(p, e, s.DateLastSaveUploadUTC);
            else if (k == "MuteSound")
                Bool(p, e, s.MuteSound);
            else if (k == "TotalGameTime")
                Double(p, e, s.TotalGameTime);
            else if (k == "TotalAdsComplete")
                Int32(p, e, s.TotalAdsComplete);
            else if (k == "CurrentChapterNumber")
                Int32(p, e, s.CurrentChapterNumber);
            else if (k == "HighestChapterReachedNumber")
                Int32(p, e, s.HighestChapterReachedNumber);
            else if (k == "TimesJournalUsed")
                Int32(p, e, s.TimesJournalUsed);
            else if (k == "PlayerName")
                Text(p, e, s.PlayerName);
            else if (k == "HardCurrency")
                Int32(p, e, s.HardCurrency);
            else if (k == "DateChapterReachedForTimer")
                Date(p, e, s.DateChapterReachedForTimer);
            else if (k == "DateChapterUnlockUTC")
                Date(p, e, s.DateChapterUnlockUTC);
            else if (k == "FlowsAlreadySeen")
                List(p, e, s.FlowsAlreadySeen);
            else if (k == "ImagesUnlockedNames")
                List(p, e, s.ImagesUnlockedNames);
            else if (k == "PaidChoicesTechNames")
                List(p, e, s.PaidChoicesTechNames);
            else if (k == "ChaptersArray") {
                if (e.GetType() == Type::Null) {
                    s.ChaptersArray.reset();
                } else if (e.GetType() == Type::Array) {
                    // An empty array gives an empty list, while null gives none, so here the two
                    // stay distinct.
                    s.ChaptersArray.emplace();
                    e.AsDocument().ForEach([&](const Element& c) { Chapter(chaptersPath, c, *s.ChaptersArray); });
                } else {
                    Problem(p, e, "array or null");
                }
            } else if (k == "CurrentConversationsInfo") {
                // Reset first, so with null or a wrong type the record has an empty default, not a
                // mixture.
                s.CurrentConversationsInfo = CurrentConversationsInfo{};
                if (e.GetType() == Type::Document)
                    Conversations(p, e, s.CurrentConversationsInfo);
                else if (e.GetType() != Type::Null)
                    Problem(p, e, "document");
            } else if (k == "MiscValues") {
                // Reserved: never read.
            } else if (k == "CloudAuthState") {
                Auth(p, e, s.CloudAuthState);
            } else if (k == "InstructionsDoneAfterPosition") {
                List(p, e, s.InstructionsDoneAfterPosition);
            } else if (k == "FlowWentOnFromPosition") {
                Bool(p, e, s.FlowWentOnFromPosition);
            } else if (k == "EndingsFound") {
                List(p, e, s.EndingsFound);
                if (!s.EndingsFound) s.EndingsFound = NewTextList();
            } else if (k == "EndingPending") {
                Text(p, e, s.EndingPending);
            } else if (k == "StoryGiftsGiven") {
                List(p, e, s.StoryGiftsGiven);
                if (!s.StoryGiftsGiven) s.StoryGiftsGiven = NewTextList();
            } else if (k == "ChapterHistory") {
                History(p, e, s.ChapterHistory);
            }
        });
    }
};

}  // namespace

std::optional<EntireSaveStructureNSS> DecodeSaveBson(std::span<const uint8_t> bytes, std::string* error,
                                                     std::vector<std::string>* problems) {
    EntireSaveStructureNSS save;
    // The caller's list may already hold lines; they are kept out of the counts below and survive
    // a failure.
    const size_t before = problems ? problems->size() : 0;
    // A mismatch is just reported and reading goes on. The comparison with false is on an
    // optional: a file without a checksum gives no value and passes. Without a problem list the
    // sum is not computed at all.
    if (problems && ChecksumMatches(bytes) == false)
        problems->push_back("the checksum does not match the content: the file was changed or damaged");
    const size_t checksumLines = problems ? problems->size() - before : 0;
    Reader reader{problems};
    // One walk validates and reads; bytes that do not hold together give nothing but the message.
    if (!DocumentView::ReadValidating(bytes, [&](const DocumentView& doc) { reader.Root(doc, save); }, error)) {
        // Takes back the lines of this call, the checksum's included; the message in `error`
        // stands for them.
        if (problems) problems->resize(before);
        return std::nullopt;
    }
    // Compares what was found with what was written. With a limit of 50, a checksum line and 60
    // problems, the list holds 50 lines and the last one added says 11 more.
    if (problems && reader.problemCount + checksumLines + before > problems->size())
        problems->push_back(
            fmt::format("... and {0} more", reader.problemCount + checksumLines + before - problems->size()));
    return save;
}

}  // namespace game
