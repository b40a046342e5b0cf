#pragma once
// Whole-file writes that never leave a partial file under the final name.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Writes bytes to a temporary file beside path, flushes it to disk and renames it over path.
// On any failure the temporary file is removed, path keeps what it held, and the result is false.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// A FILE* that closes itself. Close it by hand (fclose(release())) where the result matters.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The whole file, or nothing when it is missing or unreadable.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace os
