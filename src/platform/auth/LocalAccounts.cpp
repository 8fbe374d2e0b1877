// The local accounts (see LocalAccounts.h).
#include "platform/auth/LocalAccounts.h"

#include "engine/Files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace platform {

std::string LocalAccounts::IdFromName(std::string_view name) {
    std::string id;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            id += static_cast<char>(std::tolower(u));
        else if (!id.empty() && id.back() != '-')
            id += '-';
        if (id.size() >= 40) break;
    }
    while (!id.empty() && id.back() == '-') id.pop_back();
    return id;
}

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
    LocalAccount account{std::string(id), std::string(id)};
    if (j.is_object() && j.contains("displayName") && j["displayName"].is_string() &&
        !j["displayName"].get<std::string>().empty())
        account.displayName = j["displayName"].get<std::string>().substr(0, 60);
    return account;
}

std::vector<LocalAccount> LocalAccounts::List() const {
    std::vector<LocalAccount> accounts;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".json") continue;
        if (auto account = Find(entry.path().stem().string())) accounts.push_back(*account);
    }
    std::sort(accounts.begin(), accounts.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return accounts;
}

std::optional<LocalAccount> LocalAccounts::FindOrCreate(std::string_view id, std::string_view displayName) {
    if (auto found = Find(id)) return found;
    if (!IsValidId(id)) return std::nullopt;
    if (!engine::Files::CreateDirectories(folder)) return std::nullopt;
    LocalAccount account{std::string(id), displayName.empty() ? std::string(id) : std::string(displayName.substr(0, 60))};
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
