// Localisation tables, the current language and localised labels.
#include "dialogue/Localization.h"

#include "dialogue/Log.h"

#include "dialogue/internal/Arena.h"

#include <algorithm>
#include <cstring>

namespace dialogue {
namespace {
// A static inside a function is created on first use, so code running during static initialisation
// elsewhere can already call this.
Localization*& DefaultSlot() {
    static Localization* current = nullptr;
    return current;
}
// One flag per thread: holding the default on one thread does not stop another from changing it.
thread_local bool defaultHeld = false;
Localization::TextAssignmentHook& Hook() {
    static Localization::TextAssignmentHook hook;
    return hook;
}
}  // namespace

Localization::Localization() : arena(std::make_unique<internal::Arena>()) {}

// The slot is cleared only if it still names this object, so destroying an old instance leaves a
// newer default in place. The hold flag is not consulted here, as the pointer would dangle.
Localization::~Localization() {
    if (DefaultSlot() == this) DefaultSlot() = nullptr;
}

Localization* Localization::Default() {
    return DefaultSlot();
}
// Silently does nothing while the calling thread holds the default.
void Localization::SetDefault(Localization* localization) {
    if (!defaultHeld) DefaultSlot() = localization;
}
void Localization::HoldDefaultOnThisThread(bool hold) {
    defaultHeld = hold;
}
void Localization::SetTextAssignmentHook(TextAssignmentHook hook) {
    Hook() = std::move(hook);
}
const Localization::TextAssignmentHook& Localization::GetTextAssignmentHook() {
    return Hook();
}

// With no language added there is nothing to index, so a static empty string is returned and the
// reference stays valid.
const std::string& Localization::CurrentLanguage() const {
    static const std::string none;
    return current < languages.size() ? languages[current] : none;
}

bool Localization::SetLanguage(std::string_view language) {
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (languages[i] == language) {
            current = i;
            // A table can carry a special entry listing its outdated keys, separated by line
            // breaks. Three keys have two breaks, hence the + 1.
            if (const Table::Entry* e = tables[i].Find(kStaleKeysKey)) {
                std::string keys(e->text());
                const auto count = std::count(keys.begin(), keys.end(), '\n') + 1;
                std::replace(keys.begin(), keys.end(), '\n', ' ');
                LogWarning("[Dialogue] {} stale '{}' translation{} the source text: {}", count, language,
                           count == 1 ? " shows" : "s show", keys);
            }
            return true;
        }
    }
    LogWarning("[Dialogue] Unknown language '{}'; keeping '{}'", language, CurrentLanguage());
    return false;
}

// languages and tables run in parallel, so one index serves both and they must grow together. The
// first language added is also the one LocalizeView falls back to.
void Localization::AddLanguage(std::string language) {
    for (const std::string& l : languages) {
        if (l == language) return;
    }
    languages.push_back(std::move(language));
    tables.emplace_back();
}

int Localization::LanguageIndex(std::string_view language) const {
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (languages[i] == language) return static_cast<int>(i);
    }
    return -1;
}

// Open addressing with linear probing. A slot holds the entry's index + 1, and 0 means empty. The
// search ends at an empty slot, so the table must never fill up. Although const, the call may
// build the index first.
const Localization::Table::Entry* Localization::Table::Find(std::string_view key) const {
    if (!indexed) Rehash(entries.size());
    if (slots.empty()) return nullptr;
    // The slot count is a power of two, so the mask replaces a modulo. With 16 slots, hash 37
    // starts at slot 5, and slot 15 is followed by slot 0.
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = KeyHash{}(key) & mask;; i = (i + 1) & mask) {
        const std::uint32_t s = slots[i];
        if (s == 0) return nullptr;
        if (entries[s - 1].key() == key) return &entries[s - 1];
    }
}

// Capacity 20 needs at least 40 slots, so the size goes 16, 32, 64.
void Localization::Table::Rehash(std::size_t capacity) const {
    indexed = true;
    std::size_t size = 16;
    while (size < capacity * 2) size *= 2;  // at most half full
    slots.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const std::string_view key = entries[e].key();
        std::size_t i = KeyHash{}(key) & mask;
        // A key given twice (only a hand-made compact file has one) finds its later text.
        while (slots[i] != 0 && entries[slots[i] - 1].key() != key) i = (i + 1) & mask;
        // For a repeated key this overwrites the slot of the earlier entry. That entry stays in
        // the list, and Texts still returns it.
        slots[i] = static_cast<std::uint32_t>(e + 1);
    }
}

void Localization::Table::Put(const char* record) {
    if (!indexed) Rehash(entries.size() + 1);
    // Grows before inserting, so the probe below is sure to meet an empty slot. With 16 slots, the
    // ninth entry gives 18 > 16 and Rehash(18) makes 64.
    if ((entries.size() + 1) * 2 > slots.size()) Rehash(std::max<std::size_t>((entries.size() + 1) * 2, 16));
    const Entry entry{record};
    const std::string_view key = entry.key();
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = KeyHash{}(key) & mask;; i = (i + 1) & mask) {
        const std::uint32_t s = slots[i];
        if (s == 0) {
            entries.push_back(entry);
            slots[i] = static_cast<std::uint32_t>(entries.size());
            return;
        }
        // Replaced in place, so the entry keeps its index, and both the slot and any
        // LocalizationMemo pointing at it lead to the new text.
        if (entries[s - 1].key() == key) {  // a later text of a key replaces the earlier one
            entries[s - 1] = entry;
            return;
        }
    }
}

// Writes key length, key, text length and text back to back, with no terminators. For "yes" and
// "Oui" that is 4 + 3 + 4 + 3 = 14 bytes. The second length sits at offset 7, unaligned, so it has
// to be copied with memcpy.
const char* Localization::KeepRecord(std::string_view key, std::string_view text) {
    constexpr std::size_t n = sizeof(std::uint32_t);
    char* out = static_cast<char*>(arena->Allocate(n + key.size() + n + text.size(), 1));
    const auto keyLength = static_cast<std::uint32_t>(key.size()), textLength = static_cast<std::uint32_t>(text.size());
    std::memcpy(out, &keyLength, n);
    std::memcpy(out + n, key.data(), key.size());
    std::memcpy(out + n + key.size(), &textLength, n);
    std::memcpy(out + n + key.size() + n, text.data(), text.size());
    return out;
}

// An unknown language is ignored without a message, and nothing is allocated for it.
void Localization::AddText(std::string_view language, std::string_view key, std::string_view text) {
    const int i = LanguageIndex(language);
    if (i >= 0) tables[i].Put(KeepRecord(key, text));
}

// The record must have the layout KeepRecord writes, as the table reads both alike. Unlike
// AddText, this does not place it in the arena.
void Localization::AddTextRecord(std::string_view language, const char* record) {
    const int i = LanguageIndex(language);
    if (i < 0) return;
    // Without an index the record is appended with no check for duplicates; Rehash later lets the
    // last one win.
    if (tables[i].indexed) tables[i].Put(record);
    else tables[i].entries.push_back({record});
}

void Localization::ReserveRecords(std::string_view language, std::size_t count) {
    const int i = LanguageIndex(language);
    if (i < 0) return;
    tables[i].entries.reserve(tables[i].entries.size() + count);
    // Dropping the index makes the following AddTextRecord calls plain appends. The next Find or
    // Put rebuilds it once for all of them.
    tables[i].indexed = false;
}

// Here count is the total expected, while ReserveRecords adds its count to the entries already
// present.
void Localization::Reserve(std::string_view language, std::size_t count) {
    const int i = LanguageIndex(language);
    if (i < 0) return;
    tables[i].entries.reserve(count);
    if (tables[i].slots.size() < count * 2) tables[i].Rehash(count);
}

std::vector<std::pair<std::string_view, std::string_view>> Localization::Texts(std::string_view language) const {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    const int i = LanguageIndex(language);
    if (i < 0) return out;
    out.reserve(tables[i].entries.size());
    for (const Table::Entry& e : tables[i].entries) out.emplace_back(e.key(), e.text());
    return out;
}

// Looks at the current language alone, so a key that LocalizeView would show through the fallback
// still gives false.
bool Localization::HasKey(std::string_view key) const {
    return current < tables.size() && tables[current].Find(key) != nullptr;
}

std::string_view Localization::LocalizeView(std::string_view key) const {
    if (current < tables.size()) {
        if (const Table::Entry* e = tables[current].Find(key)) return e->text();
    }
    // A text not translated yet shows in the story's first language rather than as its key.
    const Table::Entry* fallback = current != 0 && !tables.empty() ? tables[0].Find(key) : nullptr;
    // Warns once per key, not per language: a key reported in one language stays silent when it is
    // missing in another.
    if (warned.find(key) == warned.end()) {
        warned.emplace(key);
        if (fallback)
            LogWarning("[Dialogue] Missing localisation key '{}' ({}): showing the '{}' text", key, CurrentLanguage(),
                       languages[0]);
        else
            LogWarning("[Dialogue] Missing localisation key '{}' ({})", key, CurrentLanguage());
    }
    // With no text anywhere, the view returned is the caller's own key, so it is valid only as
    // long as those characters are.
    return fallback ? fallback->text() : key;
}

// The memo packs entry index + 1 in its low bits and language index + 1 above them, with 0 for
// nothing remembered. Entry 4 of language 1 is stored as 5 and 2. After a language change the
// upper part differs and the key is searched again.
std::string_view Localization::LocalizeView(std::string_view key, LocalizationMemo& memo) const {
    if (current < tables.size()) {
        const Table& table = tables[current];
        const std::uint32_t index = memo.entry & LocalizationMemo::kIndexMask;
        const std::uint32_t language = static_cast<std::uint32_t>(current) + 1;
        if (index != 0 && (memo.entry >> LocalizationMemo::kIndexBits) == language && index <= table.entries.size()) {
            // Found in this table before: the entry still holds the key (the length is a free check,
            // read with the text).
            const Table::Entry& e = table.entries[index - 1];
            // Only the length is compared, so a memo must stay with one key: another key of equal
            // length would get the remembered text.
            if (e.KeyLength() == key.size()) return e.text();
        }
        if (const Table::Entry* e = table.Find(key)) {
            const auto found = static_cast<std::uint32_t>(e - table.entries.data()) + 1;
            // Numbers too big for their bits are not stored, since they would spill into each
            // other; such keys are searched on every call.
            memo.entry = found <= LocalizationMemo::kIndexMask && language <= LocalizationMemo::kLanguages
                             ? found | language << LocalizationMemo::kIndexBits
                             : 0;
            return e->text();
        }
    }
    return LocalizeView(key);
}

std::string Localization::Localize(std::string_view key) const {
    return std::string(LocalizeView(key));
}

void LocalizedLabel::SetLocaKey(std::string key, std::vector<std::string> parameters) {
    LocaKey = std::move(key);
    Parameters = std::move(parameters);
    Refresh();
}

std::string LocalizedLabel::LocalizedText(const Localization* localization) const {
    const Localization* loc = localization ? localization : Localization::Default();
    // Without any localisation the key itself serves as the text, and parameters are still filled
    // in.
    std::string text = loc ? loc->Localize(LocaKey) : LocaKey;
    for (std::size_t i = 0; i < Parameters.size(); ++i) {
        const std::string token = "{" + std::to_string(i) + "}";
        std::size_t at = 0;
        while ((at = text.find(token, at)) != std::string::npos) {
            text.replace(at, token.size(), Parameters[i]);
            // Moves past the inserted text, so a parameter that contains its own token, such as
            // "{0}!", cannot loop forever. A higher token in it, such as "{1}", is still replaced
            // on a later pass.
            at += Parameters[i].size();
        }
    }
    return text;
}

void LocalizedLabel::Refresh(const Localization* localization) {
    const auto& hook = Localization::GetTextAssignmentHook();
    // The label stores no finished text; the hook receives it. With no hook set, the text is not
    // even built.
    if (hook) hook(*this, LocalizedText(localization));
}

}  // namespace dialogue
