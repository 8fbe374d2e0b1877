// Localisation: the story's languages and text tables, the current language, and localised
// labels that hand their finished text to a hook the game installs.
//
//     Localization& loc = database.GetLocalization();
//     loc.SetLanguage("fr");
//     std::string s = loc.Localize("Leo_Chat_001.Text");   // a missing key shows the key (one warning)
//
//     Localization::SetTextAssignmentHook([](LocalizedLabel& label, const std::string& text) {
//         static_cast<MyTextWidget*>(label.userData)->SetRichText(ReplaceTags(text));
//     });
//     label.SetLocaKey("Menu.Title");   // refreshes: the hook receives the localised text
#pragma once

#include "dialogue/internal/Hash.h"

#include <cstdint>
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

// Where a caller's key was last found in the current language's table: it spares the hash lookup
// while the entry there still holds that key (after a change of language it need not: then the
// key is looked up again). Main thread only, like the rest.
struct LocalizationMemo {
    std::uint32_t entry = 0;  // the entry's index + 1 (0: never found)
};

class Localization {
public:
    using TextAssignmentHook = std::function<void(LocalizedLabel& label, const std::string& text)>;

    // Languages in the story's order; the first is the current one after loading.
    const std::vector<std::string>& Languages() const { return languages; }
    const std::string& CurrentLanguage() const;
    // Switches language; false (and a warning) for a language the story does not have.
    bool SetLanguage(std::string_view language);

    // The text of a key in the current language. A missing key returns the key itself and logs one
    // warning per key.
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
    // The same for a key and text the caller keeps alive as long as this localisation: used in
    // place when the text follows the key as the compact story lays them out (key, u32 byte count,
    // text), else copied.
    void AddKeptText(std::string_view language, std::string_view key, std::string_view text);
    void Reserve(std::string_view language, std::size_t count);
    // The texts of a language in the order they were first added (empty for an unknown one).
    std::vector<std::pair<std::string_view, std::string_view>> Texts(std::string_view language) const;

    // The hook every localised label hands its text to (installed once by the game).
    static void SetTextAssignmentHook(TextAssignmentHook hook);
    static const TextAssignmentHook& GetTextAssignmentHook();

    // The localisation of the most recently loaded database (null when none is alive).
    static Localization* Default();
    static void SetDefault(Localization* localization);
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
        // A key and its text lie in one piece: the key's bytes, the text's u32 byte count, the
        // text's bytes (as the compact story holds them, so its mapped texts are used in place).
        struct Entry {
            const char* keyChars;
            std::uint32_t keyLength, textLength;
            std::string_view key() const { return {keyChars, keyLength}; }
            std::string_view text() const { return {keyChars + keyLength + sizeof(std::uint32_t), textLength}; }
        };
        std::vector<Entry> entries;
        std::vector<std::uint32_t> slots;
        const Entry* Find(std::string_view key) const;
        // `key` and `text` in one piece (see Entry).
        void Put(std::string_view key, std::string_view text);
        void Rehash(std::size_t capacity);
    };
    int LanguageIndex(std::string_view language) const;
    // A copy of `key` with `text` after it in one piece (see Table::Entry); the key's view.
    std::string_view KeepInOnePiece(std::string_view key, std::string_view text);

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
