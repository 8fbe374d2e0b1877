// The web addresses the game's services accept (see WebRequests.h): their host, the secure-or-local
// rule and the redirects followed. Plain text rules, the same for every transport (libcurl on the
// desktop, fetch in the browser).
#include "platform/web/WebRequests.h"

#include <cctype>
#include <string>
#include <string_view>

namespace platform {

namespace {

// Works out, from the text of an address alone, which host it names and whether a request or a
// redirect to it is accepted. WebAddressHost checks the scheme, cuts the address down to its
// authority and then to the host, and returns empty as soon as a part fails its check. The two
// yes-or-no functions start from that host, so both refuse an address that yields none. No name is
// looked up and nothing is kept between calls.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "https", "http" or empty.
std::string SchemeOf(std::string_view url) {
    const std::string lower = Lower(url.substr(0, 8));
    if (lower.rfind("https://", 0) == 0) return "https";
    if (lower.rfind("http://", 0) == 0) return "http";
    return {};
}

}  // namespace

std::string WebAddressHost(std::string_view url) {
    const std::string scheme = SchemeOf(url);
    if (scheme.empty()) return {};
    // The 3 skips "://": the authority starts at index 8 after "https" and at 7 after "http".
    std::string_view authority = url.substr(scheme.size() + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    for (char c : authority)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return {};
    if (const size_t at = authority.find('@'); at != std::string_view::npos) {
        if (authority.find('@', at + 1) != std::string_view::npos) return {};
        authority = authority.substr(at + 1);
    }
    std::string host;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return {};
        // The brackets stay part of the host: "[::1]:80" gives "[::1]", the form
        // IsSecureOrLocalAddress compares with.
        host = Lower(authority.substr(0, close + 1));
        for (char c : host.substr(1, host.size() - 2))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return {};
        authority = authority.substr(close + 1);
    } else {
        host = Lower(authority.substr(0, authority.find(':')));
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return {};
        // Without a port find gives npos; min turns that into the size, so the rest is empty
        // instead of substr throwing.
        authority = authority.substr(std::min(authority.size(), authority.find(':')));
    }
    // What is left is the port: ":" and digits, or nothing.
    if (!authority.empty()) {
        if (authority.front() != ':') return {};
        for (char c : authority.substr(1))
            if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    }
    return host;
}

bool IsSecureOrLocalAddress(std::string_view url) {
    const std::string host = WebAddressHost(url);
    if (host.empty()) return false;
    if (SchemeOf(url) == "https") return true;
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

bool IsAllowedRedirect(std::string_view from, std::string_view to) {
    const std::string host = WebAddressHost(from);
    // The empty host is refused first, because two unusable addresses would otherwise compare
    // equal.
    if (host.empty() || WebAddressHost(to) != host) return false;
    return SchemeOf(from) != "https" || SchemeOf(to) == "https";
}

}  // namespace platform
