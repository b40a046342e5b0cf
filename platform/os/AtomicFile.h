#pragma once
// Whole-file writes that never leave a partial file under the final name.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Writes bytes to a temporary file beside path, flushes it to disk, renames it over path and
// writes the folder out. On any failure the temporary file is removed, path keeps what it held,
// and the result is false. A process killed at any moment leaves path old or new, never part
// of either, and a true result is kept even through a power cut.
// A cache whose reader checks what it reads can skip the flushes: a power cut may then leave it
// empty, but a killed process still leaves it old or new, and the write costs no wait on the disk.
enum class Durability { ThroughPowerCuts, UntilPowerCuts };
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         Durability durability = Durability::ThroughPowerCuts);

// At start: removes, anywhere below folder, the temporary files of writers that no longer run
// (killed mid-write): "<name>.tmp-<pid>-<n>" of writeFileAtomically and "<name>.unzip-<pid>-<n>"
// of os::Zip. Those of running processes stay. Links are not followed.
void removeTempsOfEndedWriters(const std::filesystem::path& folder);

// A FILE* that closes itself. Close it by hand (fclose(release())) where the result matters.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The whole file, or nothing when it is missing or unreadable.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace os
