// Local accounts: what the local sign-in sheet creates and picks from, standing in for the accounts a
// game-services or social-login provider would hand out. Each is a file "<folder>/<id>.json" holding
// its display name; the folder is beside the cloud files, so every data folder on that cloud sees the
// same accounts. Ids are made from the name the player types: lower case letters, digits and '-'.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct LocalAccount {
    std::string id;
    std::string displayName;
};

class LocalAccounts {
public:
    explicit LocalAccounts(std::string folder) : folder(std::move(folder)) {}

    // Every account, by id.
    std::vector<LocalAccount> List() const;
    std::optional<LocalAccount> Find(std::string_view id) const;
    // The account with this id, made when missing (its display name: `displayName`, or the id). An
    // account of that id with another name is someone else's: the next free "<id>-2", "<id>-3" …
    // is found or made. Nothing when the id is not usable or the folder cannot be written.
    std::optional<LocalAccount> FindOrCreate(std::string_view id, std::string_view displayName = {});
    bool Remove(std::string_view id);

    // "Alex Martin" -> "alex-martin", "Élodie" -> "elodie" (every letter kept, accents folded away);
    // empty when nothing usable is left.
    static std::string IdFromName(std::string_view name);
    static bool IsValidId(std::string_view id);
    const std::string& Folder() const { return folder; }

private:
    std::string folder;
};

}  // namespace platform
