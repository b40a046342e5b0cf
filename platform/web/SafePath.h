#pragma once
// Files the UI server may hand out: a URL path below one of its folders, never a file outside
// that folder, whatever the path says (".." segments, encoded slashes) or the links on the way
// point to.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Encoding.h"

namespace web {

using os::percentDecode;
// Percent-encodes one path segment (unreserved characters stay).
std::string percentEncodeSegment(std::string_view text);

// The path's segments, each decoded; nothing when a segment is ".", "..", holds a slash,
// a backslash or a NUL once decoded, or an escape is malformed. Empty segments are dropped.
std::optional<std::vector<std::string>> splitUrlPath(std::string_view urlPath);

// Whether a URL path lies below a server folder ("/bundle/css/"), segment by segment as decoded.
bool isInsideUrlFolder(std::string_view folder, std::string_view path);

// The regular file at urlPath below root: it must exist and, links followed, lie inside root.
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& root, std::string_view urlPath);

// Whether path lies inside root (or is root), both taken as they are (no links followed).
bool isInside(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace web
