// The WebDAV protocol without its transport (see WebDavProtocol.h). Sections: the small XML reader,
// the answers, the requests' bodies, addresses and dates.
#include "platform/cloud/WebDavProtocol.h"
#include "platform/web/WebRequests.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform {

namespace {

// ---- the small XML reader: enough of XML for a multistatus answer ----

std::string XmlEscapeText(std::string_view s) {
    // Each input character is looked at once, so the '&' of an entity written here is not escaped
    // again.
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Works in a single pass, so decoded text is not decoded again: "&amp;lt;" becomes "&lt;", not
// "<".
std::string XmlUnescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        // An '&' with no ';' after it starts no entity, so the rest of the text is copied as it
        // stands.
        const size_t end = s.find(';', i);
        if (end == std::string_view::npos) {
            out += s.substr(i);
            break;
        }
        const std::string_view entity = s.substr(i + 1, end - i - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (!entity.empty() && entity[0] == '#') {
            // Both number forms are read: "&#65;" in decimal and "&#x41;" in hexadecimal give 'A'.
            const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
            const unsigned long code =
                std::strtoul(std::string(entity.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10);
            if (code < 0x80) out += static_cast<char>(code);
        }
        // Leaves `i` on the ';', which the loop's own step then passes.
        i = end;
    }
    return out;
}

// A leaf element: its namespace (resolved from the prefixes declared anywhere in the answer), local
// name and text.
struct XmlLeaf {
    std::string ns, name, text;
};

// Runs over the text twice: first it collects the prefix declarations, then it walks the tags and
// returns the leaves in document order. Nesting is not recorded, so callers see a flat list and
// cannot tell which parent a leaf had. Text that is cut off ends the walk, and the leaves found so
// far are returned.
std::vector<XmlLeaf> ReadLeaves(std::string_view xml) {
    std::map<std::string, std::string> prefixes;
    // Every namespace declaration, wherever it is: a multistatus answer does not reuse prefixes.
    for (size_t at = xml.find("xmlns"); at != std::string_view::npos; at = xml.find("xmlns", at + 5)) {
        size_t p = at + 5;
        // Stays empty for a plain xmlns="..." declaration; the empty key then stands for names
        // without a prefix.
        std::string prefix;
        if (p < xml.size() && xml[p] == ':') {
            const size_t eq = xml.find('=', p);
            if (eq == std::string_view::npos) break;
            prefix = std::string(xml.substr(p + 1, eq - p - 1));
            p = eq;
        }
        if (p >= xml.size() || xml[p] != '=' || p + 1 >= xml.size()) continue;
        const char quote = xml[p + 1];
        if (quote != '"' && quote != '\'') continue;
        const size_t close = xml.find(quote, p + 2);
        if (close == std::string_view::npos) break;
        prefixes[prefix] = std::string(xml.substr(p + 2, close - p - 2));
    }
    std::vector<XmlLeaf> leaves;
    // The last opened tag, as long as no other tag has opened or closed since. It is what makes an
    // element a leaf: in <a><b>x</b></a>, opening b replaces a, </b> matches and yields a leaf,
    // and </a> finds the name empty and yields none.
    std::string openName;
    size_t textStart = 0;
    for (size_t i = xml.find('<'); i != std::string_view::npos; i = xml.find('<', i + 1)) {
        if (i + 1 >= xml.size()) break;
        const size_t end = xml.find('>', i);
        if (end == std::string_view::npos) break;
        const char kind = xml[i + 1];
        // Declarations and comments leave the open element as it was.
        if (kind == '?' || kind == '!') continue;
        std::string_view tag = xml.substr(i + 1, end - i - 1);
        if (kind == '/') {
            std::string name(tag.substr(1));
            while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
            if (!openName.empty() && name == openName) {
                const size_t colon = name.find(':');
                XmlLeaf leaf;
                // An undeclared prefix gives an empty namespace, which matches none of the
                // namespaces the callers look for.
                leaf.ns = prefixes[colon == std::string::npos ? "" : name.substr(0, colon)];
                leaf.name = colon == std::string::npos ? name : name.substr(colon + 1);
                // Entities are decoded only after the tags have been split, so an escaped "&lt;"
                // inside a value is not taken for the start of a tag.
                leaf.text = XmlUnescape(xml.substr(textStart, i - textStart));
                leaves.push_back(std::move(leaf));
            }
            openName.clear();
            continue;
        }
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        // Cuts the name at the first blank or slash, which drops attributes and the closing slash
        // of <z:key/>.
        std::string name(tag.substr(0, tag.find_first_of(" \t\r\n/")));
        if (selfClosing) {
            const size_t colon = name.find(':');
            // An empty element is a leaf with empty text, so a custom value that is an empty
            // string is still reported. Its parent can no longer be a leaf, hence the clear below.
            leaves.push_back({prefixes[colon == std::string::npos ? "" : name.substr(0, colon)],
                              colon == std::string::npos ? name : name.substr(colon + 1), ""});
            openName.clear();
        } else {
            openName = name;
            textStart = end + 1;
        }
    }
    return leaves;
}

// Narrower than XML itself: ASCII letters, digits, '_' and '-', starting with a letter or '_'. A
// ':' is refused because ReadLeaves would take what stands before it for a prefix.
bool IsXmlName(std::string_view name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

}  // namespace

namespace webdav {

// ---- the answers ----

CloudMetadata MetadataFrom(std::string_view xml) {
    CloudMetadata metadata;
    // Held apart until the loop ends, because the server may list the two times in either order.
    int64_t recorded = 0;
    for (const XmlLeaf& leaf : ReadLeaves(xml)) {
        if (leaf.ns == "DAV:" && leaf.name == "getlastmodified") {
            // An unreadable date gives 0, which counts as no date.
            metadata.updatedMs = WebDavStorage::ParseHttpDate(leaf.text);
        } else if (leaf.ns == webDavPropertyNamespace && leaf.name == updatedProperty) {
            char* end = nullptr;
            const long long value = std::strtoll(leaf.text.c_str(), &end, 10);
            // Accepted only when the whole text is a positive number; "12x" or "-5" leaves it at
            // 0.
            if (end && *end == '\0' && value > 0) recorded = value;
        } else if (leaf.ns == webDavPropertyNamespace) {
            metadata.custom[leaf.name] = leaf.text;
        }
    }
    // A recorded time may only move the date forwards (within its second, or later): a client that
    // wrote a wrong one can make the file look newer, which asks the player, never older.
    if (metadata.updatedMs > 0) metadata.updatedMs = std::max(metadata.updatedMs, recorded);
    return metadata;
}

// A multistatus answer where a property update was refused.
bool MultistatusHasFailure(std::string_view xml) {
    for (const XmlLeaf& leaf : ReadLeaves(xml)) {
        if (leaf.ns != "DAV:" || leaf.name != "status") continue;
        const size_t space = leaf.text.find(' ');
        // Looks at the first digit after the first space: "HTTP/1.1 200 OK" passes, "HTTP/1.1 403
        // Forbidden" is a failure, and so is a status text without a space.
        if (space == std::string::npos || leaf.text.compare(space + 1, 1, "2") != 0) return true;
    }
    return false;
}

// Returns nothing for any 2xx status, so a caller goes on when the result is empty. `what` names
// the operation at the head of the message.
std::optional<CloudAnswer> StatusFailure(long status, const std::string& what) {
    if (status >= 200 && status < 300) return std::nullopt;
    struct Known {
        long status;
        CloudErrorCode code;
        const char* reason;
    };
    static constexpr Known known[] = {
        {401, CloudErrorCode::NotAuthenticated, "401 Unauthorized (wrong user or password)"},
        {403, CloudErrorCode::NotAuthenticated, "403 Forbidden"},
        {404, CloudErrorCode::NotFound, "Object does not exist at location (404)"},
        {413, CloudErrorCode::TooLarge, "413 Payload Too Large"},
        {507, CloudErrorCode::QuotaExceeded, "507 Insufficient Storage"},
    };
    for (const Known& k : known)
        if (k.status == status) return CloudAnswer::Fail(k.code, fmt::format("{0}: {1}", what, k.reason));
    // Reached only by statuses outside the table: 502 becomes Server, while 302 or 400 becomes
    // BadAnswer. 507 must stay in the table to be told apart as a full quota.
    return CloudAnswer::Fail(status >= 500 ? CloudErrorCode::Server : CloudErrorCode::BadAnswer,
                             fmt::format("{0}: HTTP status {1}", what, status));
}

bool PropfindSaysNotAFolder(long status) {
    // A successful PROPFIND answers 207, so a plain 200 means that the server did not treat the
    // request as WebDAV.
    return status == 405 || status == 501 || status == 200;
}

// Unlike the PROPFIND test, this one also counts 404 and 409, and does not count 200.
bool MkcolSaysNotAFolder(long status) {
    return status == 404 || status == 405 || status == 409 || status == 501;
}

CloudAnswer NotAFolder(const std::string& what, long status) {
    return CloudAnswer::Fail(CloudErrorCode::NotAFolder,
                             fmt::format("{0}: not a WebDAV folder (HTTP status {1})", what, status));
}

// ---- the requests' bodies ----

const char* const propfindAll =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:propfind xmlns:d=\"DAV:\"><d:allprop/></d:propfind>\n";

// Changes the caller's options as well as checking them: the address gets its final '/', which
// FoldersOf relies on when it appends parts. Returns the complaint, or an empty string when the
// address and user name are accepted.
std::string CheckOptions(WebDavOptions& options) {
    if (!options.baseUrl.empty() && options.baseUrl.back() != '/') options.baseUrl += '/';
    if (!IsAcceptableWebDavAddress(options.baseUrl))
        return "The WebDAV address must start with https:// (http:// only for this machine)";
    if (options.user.empty()) return "The WebDAV account has no user name";
    return {};
}

// Keys become element names in PropertyUpdate, where they are not escaped, so they have to be
// checked here first. `updatedProperty` is reserved: MetadataFrom would read it back as the time
// and not as a custom value. The first refused key in map order is returned.
std::string BadMetadataKey(const std::map<std::string, std::string>& custom) {
    for (const auto& entry : custom)
        if (!IsXmlName(entry.first) || entry.first == updatedProperty) return entry.first;
    return {};
}

// Expects keys that BadMetadataKey has accepted; only the values are escaped. The time goes in as
// one more property of the same namespace, which MetadataFrom picks out by its name.
std::string PropertyUpdate(const std::map<std::string, std::string>& custom, int64_t updatedMs) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:propertyupdate xmlns:d=\"DAV:\" xmlns:z=\"";
    xml += webDavPropertyNamespace;
    xml += "\"><d:set><d:prop>";
    for (const auto& [key, value] : custom) xml += fmt::format("<z:{0}>{1}</z:{0}>", key, XmlEscapeText(value));
    xml += fmt::format("<z:{0}>{1}</z:{0}>", updatedProperty, updatedMs);
    xml += "</d:prop></d:set></d:propertyupdate>\n";
    return xml;
}

// Lists parents before children, so the folders can be created in the order given. For base "B/"
// and path "a/b/c.save" the result is "B/a/" and "B/a/b/"; a path without '/' gives an empty list.
std::vector<std::string> FoldersOf(const std::string& baseUrl, const std::string& path) {
    std::vector<std::string> folders;
    std::string folder = baseUrl;
    size_t start = 0;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
        // The length includes the slash, so each address ends in '/' and the next part can be
        // appended directly.
        folder += path.substr(start, slash + 1 - start);
        start = slash + 1;
        folders.push_back(folder);
    }
    return folders;
}

}  // namespace webdav

// ---- addresses and dates ----

bool IsAcceptableWebDavAddress(std::string_view url) {
    return IsSecureOrLocalAddress(url);
}

// Returns milliseconds since 1970 UTC, or 0 for text it cannot read.
int64_t WebDavStorage::ParseHttpDate(std::string_view text) {
    // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT".
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    // The weekday before the comma is skipped unchecked.
    const size_t comma = text.find(", ");
    if (comma == std::string_view::npos) return 0;
    std::string_view s = text.substr(comma + 2);
    // "06 Nov 1994 08:49:37 GMT" has 24 characters. This check is what lets the fixed offsets
    // below index without bounds checks of their own.
    if (s.size() < 24) return 0;
    // Takes digits only, so a sign or a blank in place of a leading zero makes the whole date
    // unreadable.
    auto number = [&](size_t at, size_t len, int& out) {
        out = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, month = -1;
    for (int m = 0; m < 12; ++m)
        if (s.substr(3, 3) == months[m]) month = m;
    if (month < 0 || !number(0, 2, day) || !number(7, 4, year) || !number(12, 2, hour) || !number(15, 2, minute) ||
        !number(18, 2, second) || s.substr(21, 3) != "GMT")
        return 0;
    // Second 60 is let through for leap seconds. Years before 1970 are refused, which keeps the
    // result from going negative.
    if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 1970) return 0;
    // Days from the civil date (proleptic Gregorian).
    const int m1 = month + 1;
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    const int y = year - (m1 <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int mp = (m1 + 9) % 12;
    // `mp` is 0 for March and 11 for February; the fraction gives the days before that month. 6
    // November has mp 8: 1226 / 5 = 245, plus 5 makes 250.
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is what the sum gives for 1970-01-01, so that day becomes 0. For 6 November 1994: 4 *
    // 146097 + 144155 - 719468 = 9075 days.
    const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
    // `days` is 64-bit, so the whole product is too; milliseconds would not fit in 32 bits. 9075
    // days and 08:49:37 give 784111777000.
    return ((days * 24 + hour) * 60 + minute) * 60000 + static_cast<int64_t>(second) * 1000;
}

}  // namespace platform
