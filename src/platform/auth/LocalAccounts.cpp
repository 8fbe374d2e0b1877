// The local accounts (see LocalAccounts.h).
#include "platform/auth/LocalAccounts.h"

#include "engine/Files.h"
#include "engine/ui/RichText.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace platform {

namespace {

// U+00C0 to U+024F (Latin-1 letters, Latin Extended-A and B) without their accents, lower case;
// empty for the few that are not letters (× ÷).
constexpr const char* kLatinFolded[0x250 - 0xC0] = {"a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i", "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss", "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i", "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y", "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d", "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g", "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i", "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l", "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o", "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s", "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "o", "o", "", "", "", "", "", "", "", "", "", "", "", "", "", "u", "u", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "a", "a", "i", "i", "o", "o", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "", "a", "a", "a", "a", "", "", "", "", "g", "g", "k", "k", "o", "o", "o", "o", "", "", "j", "", "", "", "g", "g", "", "", "n", "n", "a", "a", "", "", "", "", "a", "a", "a", "a", "e", "e", "e", "e", "i", "i", "i", "i", "o", "o", "o", "o", "r", "r", "r", "r", "u", "u", "u", "u", "s", "s", "t", "t", "", "", "h", "h", "", "", "", "", "", "", "a", "a", "e", "e", "o", "o", "o", "o", "o", "o", "o", "o", "y", "y", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};

// Whether a code point above ASCII is a letter or a digit of some script (punctuation, spaces,
// symbols and emoji are not).
bool IsWordCodePoint(char32_t c) {
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
    if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, arrows, symbols, dingbats
    if (c >= 0x3000 && c <= 0x303F) return false;  // CJK punctuation, the ideographic space
    if (c >= 0xFE00 && c <= 0xFE0F) return false;  // variation selectors
    if (c >= 0xFF00 && c <= 0xFF0F) return false;  // full-width punctuation
    return c < 0x1F000;                            // emoji and pictographs above
}

}  // namespace

std::string LocalAccounts::IdFromName(std::string_view name) {
    // Every letter is kept: accented Latin letters lose their accents ("Élodie" -> "elodie"), letters
    // of other scripts are written as their code points in hex ("Яна" -> "x42f-x43d-x430" without
    // the dashes: "x42fx43dx430").
    std::string id;
    for (char32_t c : engine::DecodeUtf8(name)) {
        std::string piece;
        if (c < 0x80) {
            if (std::isalnum(static_cast<unsigned char>(c))) piece = static_cast<char>(std::tolower(static_cast<int>(c)));
        } else if (c < 0x250 && c >= 0xC0) {
            piece = kLatinFolded[c - 0xC0];
        } else if (IsWordCodePoint(c) && c != 0xFFFD) {
            piece = fmt::format("x{0:x}", static_cast<uint32_t>(c));
        }
        if (!piece.empty()) {
            if (id.size() + piece.size() > 40) break;
            id += piece;
        } else if (!id.empty() && id.back() != '-') {
            id += '-';
        }
        if (id.size() >= 40) break;
    }
    while (!id.empty() && id.back() == '-') id.pop_back();
    return id;
}

// Without dots or slashes in an id, "<id>.json" stays a plain file name inside the folder.
bool LocalAccounts::IsValidId(std::string_view id) {
    if (id.empty() || id.size() > 40 || id.front() == '-') return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::optional<LocalAccount> LocalAccounts::Find(std::string_view id) const {
    if (!IsValidId(id)) return std::nullopt;
    const std::string file = engine::Files::Combine(folder, std::string(id) + ".json");
    auto text = engine::Files::ReadAllBytes(file, nullptr, 64 * 1024);
    if (!text) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(text->begin(), text->end(), nullptr, false);
    // The name starts as the id, so a file with broken JSON or no usable display name is still an
    // account.
    LocalAccount account{std::string(id), std::string(id)};
    if (j.is_object() && j.contains("displayName") && j["displayName"].is_string() &&
        !j["displayName"].get<std::string>().empty())
        account.displayName = j["displayName"].get<std::string>().substr(0, 60);
    return account;
}

std::vector<LocalAccount> LocalAccounts::List() const {
    std::vector<LocalAccount> accounts;
    std::error_code ec;
    // With the error code, a folder that cannot be opened, such as one not made yet, gives an
    // empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".json") continue;
        // Find checks the name again, so a stray "Notes.json" is skipped for its capital letter.
        if (auto account = Find(entry.path().stem().string())) accounts.push_back(*account);
    }
    // Directory order is unspecified; sorting keeps the list stable between calls.
    std::sort(accounts.begin(), accounts.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return accounts;
}

std::optional<LocalAccount> LocalAccounts::FindOrCreate(std::string_view id, std::string_view displayName) {
    if (!IsValidId(id)) return std::nullopt;
    // Two names that fold alike ("Élodie", "élodie") are two players: the second gets the next free
    // suffix. The same name again is the same account, and so is any name for an account that has
    // no name of its own (its name is its id).
    std::string candidate(id);
    for (int n = 2;; ++n) {
        auto found = Find(candidate);
        if (!found) break;
        if (displayName.empty() || found->displayName == displayName || found->displayName == found->id) return found;
        if (n > 999) return std::nullopt;
        const std::string suffix = "-" + std::to_string(n);
        candidate = std::string(id.substr(0, 40 - suffix.size())) + suffix;
        while (candidate.size() > suffix.size() && candidate[candidate.size() - suffix.size() - 1] == '-')
            candidate.erase(candidate.size() - suffix.size() - 1, 1);
    }
    if (!engine::Files::CreateDirectories(folder)) return std::nullopt;
    LocalAccount account{candidate, displayName.empty() ? candidate : std::string(displayName.substr(0, 60))};
    const std::string text = nlohmann::json{{"displayName", account.displayName}}.dump();
    const std::string file = engine::Files::Combine(folder, account.id + ".json");
    if (!engine::Files::ReplaceFileSafely(file, "", engine::Files::UniqueTempName(file),
                                          {reinterpret_cast<const uint8_t*>(text.data()), text.size()}))
        return std::nullopt;
    return account;
}

bool LocalAccounts::Remove(std::string_view id) {
    if (!IsValidId(id)) return false;
    return static_cast<bool>(engine::Files::Delete(engine::Files::Combine(folder, std::string(id) + ".json")));
}

}  // namespace platform
