// The desktop's keyring (the Secret Service on the session bus): where a password the player types
// is kept, so no file of ours holds it in the clear. Items are found by their attributes.
//
//     Keyring::Attributes a{{"application", "zodirid"}, {"url", url}, {"user", user}};
//     if (Keyring::Store(a, "Zodirid WebDAV", password, &error)) ...
//     std::optional<std::string> password = Keyring::Lookup(a);
//
// Only the bus named by DBUS_SESSION_BUS_ADDRESS is spoken to (never an auto-launched one); every call
// gives up after a short timeout, and a locked keyring that would need a prompt counts as unavailable.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform {

class Keyring {
public:
    using Attributes = std::map<std::string, std::string>;

    // Replaces any item with the same attributes. False (reason in `error`) when there is no keyring or
    // it refused.
    static bool Store(const Attributes& attributes, const std::string& label, const std::string& secret,
                      std::string* error = nullptr);
    // The secret of the first unlocked item with these attributes; nothing when none (or no keyring).
    static std::optional<std::string> Lookup(const Attributes& attributes, std::string* error = nullptr);
    // Deletes every unlocked item with these attributes; false when there is no keyring.
    static bool Erase(const Attributes& attributes);
};

}  // namespace platform
