/*
 * Reads and writes whole files and assembles the update packages. writeFile stages the bytes in a
 * per-process temporary beside the target and renames it into place, so the target holds either
 * its old content or the complete new one. The package writers read their parts with readFile and
 * pass named entries to os::Zip::create. breakEntryChecksum reads an archive whole, alters one
 * entry's stored CRC-32 in memory and writes it back through writeFile.
 */
#include "tools/bankmaker/Packages.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/os/Zip.h"

namespace fs = std::filesystem;

namespace bankmaker {

namespace {

// Stores why in error only when the caller passed one, and returns false so that callers can write
// return fail(...).
bool fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

}  // namespace

// Reads the file as binary; nullopt only when it cannot be opened, so an empty file gives an empty
// string.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool writeFile(const fs::path& path, const std::string& bytes, std::string* error) {
    std::error_code ec;
    // A directory that cannot be made is not reported here; it shows up when the temporary cannot
    // be written.
    fs::create_directories(path.parent_path(), ec);
    fs::path temp = path;
    // The pid suffix keeps two processes writing the same path from sharing a temporary: words.db
    // from process 4711 is staged as words.db.part-4711.
    temp += ".part-" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // flush fails on any earlier failed write, including a stream that never opened; the
        // temporary is removed so no partial file stays behind.
        if (!out.flush()) {
            fs::remove(temp, ec);
            return fail(error, "cannot write " + path.string());
        }
    }
    // The rename puts the complete file in place of path in one step.
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return fail(error, "cannot write " + path.string() + ": " + ec.message());
    }
    return true;
}

bool breakEntryChecksum(const fs::path& zip, size_t index, std::string* error) {
    auto bytes = readFile(zip);
    if (!bytes) return fail(error, "cannot read " + zip.string());
    // The CRC-32 stands in the entry's local header (at 14) and in its central directory record
    // (at 16); the reader checks the latter, both are changed.
    auto flip = [&](const std::string& signature, size_t crcOffset) {
        size_t at = 0;
        // Finds the index-th occurrence of the signature, each search starting one byte past the
        // last match: index 2 stops at the third match.
        for (size_t n = 0;; ++n, ++at) {
            at = bytes->find(signature, at);
            // Too few matches, or a CRC field that would run past the end of the file, means the
            // entry does not exist.
            if (at == std::string::npos || at + crcOffset + 4 > bytes->size()) return false;
            if (n == index) break;
        }
        (*bytes)[at + crcOffset] = static_cast<char>((*bytes)[at + crcOffset] ^ 0x5a);
        return true;
    };
    // Both changes must succeed before anything is written; they only touch the in-memory copy, so
    // a failure leaves the file as it was.
    if (!flip(std::string("PK\x03\x04", 4), 14) || !flip(std::string("PK\x01\x02", 4), 16))
        return fail(error, zip.string() + " has no entry " + std::to_string(index));
    return writeFile(zip, *bytes, error);
}

bool writePictureArchive(const fs::path& zip, const std::vector<NamedBytes>& pictures, std::string* error) {
    std::vector<os::Zip::Entry> entries;
    for (const auto& [name, bytes] : pictures) entries.push_back({name, bytes});
    return os::Zip::create(zip, entries, error);
}

bool writeFullBankPackage(const fs::path& zip, const std::string& value, const fs::path& bank,
                          const std::optional<fs::path>& pictureArchive, std::string* error) {
    auto bankBytes = readFile(bank);
    if (!bankBytes) return fail(error, "cannot read " + bank.string());
    std::vector<os::Zip::Entry> entries{{value + ".db", *bankBytes}};
    if (pictureArchive) {
        auto pics = readFile(*pictureArchive);
        if (!pics) return fail(error, "cannot read " + pictureArchive->string());
        entries.push_back({"ImgDir_" + value + ".zip", *pics});
    }
    return os::Zip::create(zip, entries, error);
}

bool writePatchWithPicturesPackage(const fs::path& zip, const std::string& patchName, const fs::path& patch,
                                   const std::string& archiveName, const fs::path& pictureArchive, std::string* error) {
    auto patchBytes = readFile(patch);
    auto pics = readFile(pictureArchive);
    if (!patchBytes || !pics) return fail(error, "cannot read the parts of " + zip.string());
    return os::Zip::create(zip, {{patchName, *patchBytes}, {archiveName, *pics}}, error);
}

}  // namespace bankmaker
