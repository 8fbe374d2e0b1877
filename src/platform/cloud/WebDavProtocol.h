// What the WebDAV cloud says to its server, whatever carries the requests (libcurl on the desktop,
// the browser's fetch in the web build): the bodies of the requests, the reading of the answers, and
// what a status means for the cloud. See WebDavStorage.h for the layout on the server.
#pragma once

#include "platform/cloud/CloudStorage.h"
#include "platform/cloud/WebDavStorage.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::webdav {

// The dead property that makes updated times finer than the server's one-second dates.
inline constexpr const char* updatedProperty = "updatedMs";

// The body of a PROPFIND (Depth 0) of every property.
extern const char* const propfindAll;

// Ends the base address with '/'; why the options cannot be used, or empty.
std::string CheckOptions(WebDavOptions& options);

// The metadata of a PROPFIND answer: the custom values, and the updated time (the server's date made
// finer by the recorded one, which may only move it forwards).
CloudMetadata MetadataFrom(std::string_view xml);

// A custom metadata key that cannot be a property name (or is the game's own), or empty.
std::string BadMetadataKey(const std::map<std::string, std::string>& custom);

// The PROPPATCH body setting the custom values and the updated time.
std::string PropertyUpdate(const std::map<std::string, std::string>& custom, int64_t updatedMs);

// A PROPPATCH's multistatus answer where a property was refused.
bool MultistatusHasFailure(std::string_view xml);

// Nothing for a 2xx status; else the failure it means, its message starting with `what`.
std::optional<CloudAnswer> StatusFailure(long status, const std::string& what);

// The account check: a server that is no WebDAV one refuses PROPFIND (405, 501) or answers it as a
// plain page (200); making a missing game folder fails the same way in a parent that is no WebDAV
// folder (404, 405, 409, 501). Either way the address is not a folder (CloudErrorCode::NotAFolder).
bool PropfindSaysNotAFolder(long status);
bool MkcolSaysNotAFolder(long status);
CloudAnswer NotAFolder(const std::string& what, long status);

// The folders to make, outermost first, for a file at `path` under `baseUrl` (which ends with '/').
std::vector<std::string> FoldersOf(const std::string& baseUrl, const std::string& path);

}  // namespace platform::webdav
