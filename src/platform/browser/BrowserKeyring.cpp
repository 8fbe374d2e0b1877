// The browser's form of Keyring.h: a page has no keyring, so every call answers that there is none
// and the WebDAV account keeps its password the way it does on a desktop without one (in the data
// directory, which in the browser is the page's own storage, readable by this origin alone).
#include "platform/auth/Keyring.h"

namespace platform {

namespace {
constexpr const char* kNoKeyring = "the browser has no keyring";
}

bool Keyring::Store(const Attributes&, const std::string&, const std::string&, std::string* error) {
    if (error) *error = kNoKeyring;
    return false;
}

std::optional<std::string> Keyring::Lookup(const Attributes&, std::string* error) {
    if (error) *error = kNoKeyring;
    return std::nullopt;
}

bool Keyring::Erase(const Attributes&) {
    return false;
}

}  // namespace platform
