// Localisation: the story's languages and text tables, the current language, and localised
// labels that hand their finished text to a hook the game installs.
//
//     Localization& loc = database.GetLocalization();
//     loc.SetLanguage("fr");
//     std::string s = loc.Localize("Leo_Chat_001.Text");   // untranslated: the first language's text (one warning)
//
//     Localization::SetTextAssignmentHook([](LocalizedLabel& label, const std::string& text) {
//         static_cast<MyTextWidget*>(label.userData)->SetRichText(ReplaceTags(text));
//     });
//     label.SetLocaKey("Menu.Title");   // refreshes: the hook receives the localised text
#pragma once

#include "dialogue/internal/Hash.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dialogue {

class LocalizedLabel;
namespace internal {
class Arena;
}

// Where a caller's key was last found, and in which language's table: while that language is the
// current one the entry is used as it stands, with neither a hash lookup nor a compare of the key
// (a table's entries keep their places and their keys: a later text of a key replaces only the
// text). After a change of language the key is looked up again. A memo belongs to one key and one
// localisation. Main thread only, like the rest.
struct LocalizationMemo {
    // Bits 0-26: the entry's index + 1 (0: never found); bits 27-30: the language's index + 1.
    std::uint32_t entry = 0;
    static constexpr std::uint32_t kIndexBits = 27;
    static constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr std::uint32_t kLanguages = 15;  // languages past these are looked up each time
};

class Localization {
public:
    // A language's table may hold, under this key, the keys (one a line) whose translation is stale:
    // the story compiler put the source text in their place. Switching to the language logs them once.
    static constexpr std::string_view kStaleKeysKey = "@stale";

    using TextAssignmentHook = std::function<void(LocalizedLabel& label, const std::string& text)>;

    // Languages in the story's order; the first is the current one after loading.
    const std::vector<std::string>& Languages() const { return languages; }
    const std::string& CurrentLanguage() const;
    // Switches language; false (and a warning) for a language the story does not have.
    bool SetLanguage(std::string_view language);

    // The text of a key in the current language. A key the language lacks returns the text of the
    // first language (the story's own), or else the key itself, and logs one warning per key.
    std::string Localize(std::string_view key) const;
    // The same without a copy: a view of the stored text (or of `key` itself when missing), valid
    // until the table changes. No heap allocation once the key is known.
    std::string_view LocalizeView(std::string_view key) const;
    // The same, remembering where the key was found in `memo` (the flow's hot path: a line's text
    // is read several times while it is shown).
    std::string_view LocalizeView(std::string_view key, LocalizationMemo& memo) const;
    bool HasKey(std::string_view key) const;

    // Loader side. A later text of a key replaces the earlier one.
    void AddLanguage(std::string language);
    void AddText(std::string_view language, std::string_view key, std::string_view text);
    // The same for a key and its text in the compact story's layout (the key's u32 byte count and
    // bytes, the text's u32 byte count and bytes), used in place: the caller keeps the record alive
    // as long as this localisation.
    void AddTextRecord(std::string_view language, const char* record);
    void Reserve(std::string_view language, std::size_t count);
    // Room for `count` records of a language whose keys are known to be distinct (a compact
    // story's): they are added without looking, and indexed on the first lookup.
    void ReserveRecords(std::string_view language, std::size_t count);
    // The texts of a language in the order they were first added (empty for an unknown one).
    std::vector<std::pair<std::string_view, std::string_view>> Texts(std::string_view language) const;

    // The hook every localised label hands its text to (installed once by the game).
    static void SetTextAssignmentHook(TextAssignmentHook hook);
    static const TextAssignmentHook& GetTextAssignmentHook();

    // The localisation of the most recently loaded database (null when none is alive).
    static Localization* Default();
    static void SetDefault(Localization* localization);
    // While held on a thread, SetDefault from that thread changes nothing: a story loaded there
    // (a new version read off the frame while the game runs on the old one) is not made the default
    // until the main thread says so.
    static void HoldDefaultOnThisThread(bool hold);
    Localization();
    ~Localization();
    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept {
            return static_cast<std::size_t>(internal::HashText(key));
        }
    };
    // One language's texts: entries in insertion order and an open-addressed index of them
    // (slot = entry index + 1, 0 = free), looked up by view without building a std::string.
    struct Table {
        // A key and its text are one record: the key's u32 byte count and bytes, the text's u32
        // byte count and bytes (as the compact story holds them, so its mapped texts are used in
        // place); an entry is a pointer to its record.
        struct Entry {
            const char* record;
            std::uint32_t KeyLength() const {
                std::uint32_t n;
                std::memcpy(&n, record, sizeof n);
                return n;
            }
            std::string_view key() const { return {record + sizeof(std::uint32_t), KeyLength()}; }
            std::string_view text() const {
                const char* at = record + sizeof(std::uint32_t) + KeyLength();
                std::uint32_t n;
                std::memcpy(&n, at, sizeof n);
                return {at + sizeof n, n};
            }
        };
        std::vector<Entry> entries;
        mutable std::vector<std::uint32_t> slots;
        mutable bool indexed = true;  // false while entries were appended without the slots
        const Entry* Find(std::string_view key) const;
        void Put(const char* record);
        void Rehash(std::size_t capacity) const;
    };
    int LanguageIndex(std::string_view language) const;
    // A record of `key` and `text` (see Table::Entry) in this localisation's storage.
    const char* KeepRecord(std::string_view key, std::string_view text);

    std::unique_ptr<internal::Arena> arena;  // keys and texts added by copy
    std::vector<std::string> languages;
    std::vector<Table> tables;  // per language
    std::size_t current = 0;
    mutable std::unordered_set<std::string, KeyHash, std::equal_to<>> warned;
};

// A label bound to a localisation key with optional parameters ("{0}", "{1}" ... in the text).
// `userData` is the game's own target (its text widget); the runtime never touches it.
class LocalizedLabel {
public:
    std::string LocaKey;
    std::vector<std::string> Parameters;
    void* userData = nullptr;

    // Sets the key (and parameters) and refreshes.
    void SetLocaKey(std::string key, std::vector<std::string> parameters = {});
    // The localised text with parameters inserted (from `localization`, or the default one).
    std::string LocalizedText(const Localization* localization = nullptr) const;
    // Hands LocalizedText() to the installed hook (nothing happens without a hook).
    void Refresh(const Localization* localization = nullptr);
};

}  // namespace dialogue
