#pragma once
// Zip archives through minizip: extraction of downloaded packages and creation of the archives the
// bank maker and the tests need. Entry names are stored in GB18030 unless an entry's UTF-8 flag
// says otherwise; in memory they are UTF-8.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace os {

// Bounds on what one archive may write.
struct ZipLimits {
    // The entries' expanded sizes added up: from the sizes the archive declares, and again from
    // the bytes written (an entry may not write more than it declares).
    std::uint64_t maxBytes = std::uint64_t{2} << 30;
    // Free space the target's file system must keep after the declared sizes.
    std::uint64_t keepFree = std::uint64_t{64} << 20;
};

class Zip {
public:
    using Limits = ZipLimits;

    // Extracts every entry of archive below folder (created when missing), overwriting files that
    // exist. A back-slash in a name separates folders. An entry it will not write (an absolute
    // name, a ".." component, a link, a name that is not text or names no file) is skipped and
    // logged; the others are extracted. The call fails, and writes nothing, when an entry is
    // encrypted or the declared sizes pass the limits or the free space; it fails when the
    // archive or an entry cannot be read or an entry writes more than it declared (entries
    // extracted before that stay, but no file is ever left half-written under its final name).
    // A file that is not an archive creates nothing.
    static bool extract(const std::filesystem::path& archive, const std::filesystem::path& folder, std::string* error = nullptr,
                        const Limits& limits = {});

    struct Entry {
        std::string name;  // UTF-8; a name ending in "/" is a folder
        std::string data;
        // Names are written in GB18030 without the UTF-8 flag; set to write UTF-8 with the flag.
        bool utf8Name = false;
        // Unix mode for the external attributes (0: a plain file or folder). Lets tests write links.
        std::uint32_t unixMode = 0;
    };
    // Writes a new archive with the entries in order (deflated), replacing any file at the path.
    // Names are written as given: the reader, not the writer, judges them.
    static bool create(const std::filesystem::path& archive, const std::vector<Entry>& entries, std::string* error = nullptr);

    // Entry names of an archive in UTF-8, in archive order; nothing when it cannot be read.
    static std::optional<std::vector<std::string>> entryNames(const std::filesystem::path& archive);
    // The raw bytes of each entry's stored name, in archive order (tests check the encoding).
    static std::optional<std::vector<std::string>> rawEntryNames(const std::filesystem::path& archive);
};

// GB18030 <-> UTF-8 through iconv; nothing for bytes that do not convert.
std::optional<std::string> gb18030ToUtf8(const std::string& bytes);
std::optional<std::string> utf8ToGb18030(const std::string& text);

}  // namespace os
