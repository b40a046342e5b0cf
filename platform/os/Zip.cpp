/*
 * Extracts zip archives into a folder and writes new ones, using minizip. Extraction walks the
 * central directory twice. The first walk judges every entry and sums the declared sizes, so a
 * refused entry or an oversized total stops the job before any entry is written. The second walk
 * follows the same order, matching entries to their plans by position: it creates folders, checks
 * them against the canonical root, and streams files through temporary names under a shared byte
 * budget. Names without the UTF-8 flag that are not ASCII are treated as GB18030 both when reading
 * and when writing. Temporary names for extraction and creation come from the pid plus one
 * process-wide counter.
 */
#include "platform/os/Zip.h"

#include <iconv.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <variant>

#include "platform/os/AtomicFile.h"
#include "platform/os/CrashPoint.h"
#include "platform/os/Encoding.h"
#include "platform/os/Log.h"

namespace fs = std::filesystem;

namespace os {

namespace {

// These are the general-purpose flag bits for an encrypted entry and for a name stored as UTF-8,
// and the host numbers whose external attributes plan reads as a Unix mode in the upper 16 bits.
constexpr unsigned long kFlagEncrypted = 0x1;
constexpr unsigned long kFlagUtf8 = 0x800;
constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostMac = 19;

// Converts in one iconv call into a buffer of four times the input plus 16 bytes, so 10 input
// bytes get a 56-byte buffer. It fails if any input is left over or the buffer runs out. The
// second call with null input flushes any pending shift state.
std::optional<std::string> convert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    bool ok = rc != static_cast<size_t>(-1) && srcLeft == 0;
    if (ok) ok = iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

// Empty text counts as ASCII.
bool isAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Callers may pass a null error pointer when they do not want a message.
void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// These deleters close the handles on every early return; zipClose gets no global comment.
struct UnzCloser {
    void operator()(void* f) const { unzClose(f); }
};
using UnzHandle = std::unique_ptr<void, UnzCloser>;
struct ZipCloser {
    void operator()(void* f) const { zipClose(f, nullptr); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

// One entry as read from the central directory, judged before anything is written.
struct Planned {
    std::string name;   // UTF-8, as stored (for messages)
    fs::path relative;  // below the target folder; empty for the folder itself
    bool folder = false;
    std::uint64_t size = 0;  // declared expanded size
};
// An entry left out, and why.
struct Skipped {
    std::string why;
};
// An entry that makes the whole archive unusable.
struct Refused {
    std::string why;
};
using Judgement = std::variant<Planned, Skipped, Refused>;

// Holds the name bytes exactly as stored, before any decoding, together with minizip's record for
// the entry.
struct RawInfo {
    std::string rawName;
    unz_file_info64 info{};
};

std::optional<RawInfo> currentInfo(unzFile zf) {
    RawInfo r;
    char name[65536];
    if (unzGetCurrentFileInfo64(zf, &r.info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
    // The name length comes from the entry record and is capped at the buffer size less one.
    r.rawName.assign(name, std::min<size_t>(r.info.size_filename, sizeof name - 1));
    return r;
}

std::optional<std::string> decodeName(const RawInfo& r) {
    // Flagged names are checked by converting UTF-8 to UTF-8, but the original bytes are returned;
    // iconv only serves as the validator.
    if (r.info.flag & kFlagUtf8) {
        // Validate by a round trip through iconv's UTF-8 decoder.
        if (!convert("UTF-8", "UTF-8", r.rawName)) return std::nullopt;
        return r.rawName;
    }
    // Unflagged names are kept as they are when ASCII and otherwise read as GB18030; failure gives
    // nothing.
    if (isAscii(r.rawName)) return r.rawName;
    return gb18030ToUtf8(r.rawName);
}

// Judges one entry before anything is written.
Judgement plan(const RawInfo& r) {
    // An undecodable name skips only this entry, and the message shows its raw bytes in hex.
    auto name = decodeName(r);
    if (!name) return Skipped{"entry whose name is not text (bytes " + hexString(r.rawName) + ")"};
    Planned p;
    p.name = *name;
    p.size = r.info.uncompressed_size;
    std::string n = *name;
    // Backslashes count as separators, so Windows-style names go through the same checks, while
    // p.name keeps the original spelling for messages.
    std::replace(n.begin(), n.end(), '\\', '/');
    if (n.empty()) return Skipped{"entry without a name"};
    if (n.front() == '/') return Skipped{"absolute entry \"" + p.name + "\""};
    if (n.find('\0') != std::string::npos) return Skipped{"entry name holds a NUL"};
    // The host is the high byte of "version made by". For Unix or Mac hosts, the upper 16 bits of
    // the external attributes hold the file mode.
    unsigned host = static_cast<unsigned>(r.info.version >> 8);
    unsigned mode = static_cast<unsigned>(r.info.external_fa >> 16);
    bool unixAttrs = host == kHostUnix || host == kHostMac;
    // Links are checked before encryption, so an encrypted link is skipped instead of refusing the
    // whole archive.
    if (unixAttrs && (mode & S_IFMT) == S_IFLNK) return Skipped{"link entry \"" + p.name + "\""};
    if (r.info.flag & kFlagEncrypted) return Refused{"encrypted entry \"" + p.name + "\""};
    // An entry is a folder if its name has a trailing slash, or its Unix mode says so, or, for
    // other hosts, the DOS directory attribute bit is set.
    p.folder = n.back() == '/' || (unixAttrs && (mode & S_IFMT) == S_IFDIR) || (!unixAttrs && (r.info.external_fa & 0x10));
    size_t start = 0;
    // The bound start <= size also visits the empty piece after a final slash. For example,
    // "a/./b//" gives the pieces a, ., b, empty, empty, which builds "a/b". Empty and "." pieces
    // are dropped, and ".." anywhere skips the entry.
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        std::string part = n.substr(start, end - start);
        if (part == "..") return Skipped{"entry \"" + p.name + "\" climbs out of the folder"};
        if (!part.empty() && part != ".") p.relative /= part;
        start = end + 1;
    }
    // "./" is a folder with an empty path and maps to the root itself, while a plain "." names
    // nothing and is skipped.
    if (p.relative.empty() && !p.folder) return Skipped{"entry \"" + p.name + "\" names no file"};
    // Folders add nothing to the size total.
    if (p.folder) p.size = 0;
    return p;
}

// Compares path components, not text. With root /x/y, the path /x/yz fails because y differs from
// yz, and a path equal to root counts as below it.
bool isBelow(const fs::path& root, const fs::path& p) {
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *r != *q) return false;
    return true;
}

// Creates dir (with intermediates) and checks that, links resolved, it is still below root.
bool makeFolderBelow(const fs::path& root, const fs::path& dir, std::string& why) {
    // A creation error is tolerated when the folder exists anyway.
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec && !fs::is_directory(dir)) {
        why = "cannot create folder " + dir.string() + ": " + ec.message();
        return false;
    }
    // canonical resolves links already present in the target tree, so one pointing elsewhere fails
    // the check.
    auto real = fs::canonical(dir, ec);
    if (ec || !isBelow(root, real)) {
        why = "folder " + dir.string() + " leads outside the target";
        return false;
    }
    return true;
}

// The counter is shared by extract and create; with the pid it keeps concurrent temporary names
// apart.
std::atomic<unsigned> tempCounter{0};

// Writes the current entry to target through a temporary file. budget: the bytes the archive
// may still write; the entry may write no more than it declared either.
bool extractFile(unzFile zf, const fs::path& target, std::uint64_t declared, std::uint64_t& budget, std::string& why) {
    // The caller must already have positioned zf on this entry.
    if (unzOpenCurrentFile(zf) != UNZ_OK) {
        why = "cannot open entry";
        return false;
    }
    fs::path temp = target;
    // The temporary file sits beside the target, so the final rename stays on one file system.
    temp += ".unzip-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
    FileHandle out(std::fopen(temp.c_str(), "wb"));
    if (!out) {
        unzCloseCurrentFile(zf);
        why = "cannot create " + target.string();
        return false;
    }
    char buf[65536];
    std::uint64_t written = 0;
    bool ok = true;
    for (;;) {
        int n = unzReadCurrentFile(zf, buf, sizeof buf);
        if (n < 0) {
            why = "corrupt entry data";
            ok = false;
            break;
        }
        if (n == 0) break;
        // The running total is checked before each chunk is written. With a declared size of 100,
        // a first read of 65536 bytes stops the entry before any of that chunk reaches the file.
        written += static_cast<std::uint64_t>(n);
        if (written > declared || written > budget) {
            why = written > declared ? "expands past its declared size" : "expands past the size limit";
            ok = false;
            break;
        }
        if (std::fwrite(buf, 1, static_cast<size_t>(n), out.get()) != static_cast<size_t>(n)) {
            why = "cannot write " + target.string();
            ok = false;
            break;
        }
        // This is reached only once per entry, just after its first chunk is written.
        if (written == static_cast<std::uint64_t>(n)) crashpoint::reach("unzip.writing");
    }
    // The file is always closed. A close failure is reported only when nothing failed earlier, so
    // the first reason is kept.
    if (std::fclose(out.release()) != 0 && ok) {
        why = "cannot write " + target.string();
        ok = false;
    }
    // The close result, including a checksum mismatch, matters only when reading succeeded.
    int closeRc = unzCloseCurrentFile(zf);
    if (ok && closeRc != UNZ_OK) {
        why = closeRc == UNZ_CRCERROR ? "checksum mismatch" : "corrupt entry data";
        ok = false;
    }
    std::error_code ec;
    if (ok) {
        // rename replaces a link standing at the name instead of writing through it.
        fs::rename(temp, target, ec);
        if (ec) {
            why = "cannot replace " + target.string() + ": " + ec.message();
            ok = false;
        }
    }
    // On failure only the temporary file is removed, and whatever stood at target stays.
    if (!ok) fs::remove(temp, ec);
    // The budget shrinks only by the bytes of entries that succeeded.
    if (ok) budget -= written;
    return ok;
}

// Bytes free for an unprivileged writer on the file system holding dir; nothing when unknown.
std::optional<std::uint64_t> freeSpace(const fs::path& dir) {
    // f_bavail counts blocks available to unprivileged writers, in units of f_frsize; 1000 blocks
    // of 4096 bytes give 4096000.
    struct statvfs st {};
    if (::statvfs(dir.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// Gives nothing if the archive cannot be opened, an entry record cannot be read, or the walk ends
// other than at the end of the list. An empty archive gives an empty list without calling
// unzGoToFirstFile.
std::optional<std::vector<RawInfo>> listRaw(const fs::path& archive) {
    UnzHandle zf(unzOpen64(archive.c_str()));
    if (!zf) return std::nullopt;
    unz_global_info64 gi;
    if (unzGetGlobalInfo64(zf.get(), &gi) != UNZ_OK) return std::nullopt;
    std::vector<RawInfo> out;
    if (gi.number_entry == 0) return out;
    int rc = unzGoToFirstFile(zf.get());
    while (rc == UNZ_OK) {
        auto info = currentInfo(zf.get());
        if (!info) return std::nullopt;
        out.push_back(std::move(*info));
        rc = unzGoToNextFile(zf.get());
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> gb18030ToUtf8(const std::string& bytes) { return convert("UTF-8", "GB18030", bytes); }

std::optional<std::string> utf8ToGb18030(const std::string& text) { return convert("GB18030", "UTF-8", text); }

// On failure, files written before the failing entry stay in the folder.
bool Zip::extract(const fs::path& archive, const fs::path& folder, std::string* error, const Limits& limits) {
    UnzHandle zf(unzOpen64(archive.c_str()));
    if (!zf) {
        setError(error, "not a zip archive: " + archive.string());
        return false;
    }
    unz_global_info64 gi;
    if (unzGetGlobalInfo64(zf.get(), &gi) != UNZ_OK) {
        setError(error, "unreadable archive: " + archive.string());
        return false;
    }

    // Judge every entry before writing anything, so a hostile archive leaves no trace. A null
    // plan is an entry that is skipped.
    std::vector<std::optional<Planned>> plans;
    std::uint64_t declared = 0;
    // An archive with no entries skips the first walk.
    int rc = gi.number_entry == 0 ? UNZ_END_OF_LIST_OF_FILE : unzGoToFirstFile(zf.get());
    while (rc == UNZ_OK) {
        auto info = currentInfo(zf.get());
        if (!info) {
            setError(error, "unreadable entry information");
            return false;
        }
        auto judged = plan(*info);
        if (auto* refused = std::get_if<Refused>(&judged)) {
            setError(error, refused->why);
            return false;
        }
        if (auto* skipped = std::get_if<Skipped>(&judged)) {
            log::warning("zip " + archive.filename().string() + ": skipped " + skipped->why);
            // Skipped entries keep an empty slot, so plans stays aligned with the directory order
            // that the second walk relies on.
            plans.emplace_back();
        } else {
            auto& p = std::get<Planned>(judged);
            // Capping each size at maxBytes + 1 lets one oversized entry push the sum past the
            // limit without letting a huge declared size wrap it. With maxBytes 1000, an entry
            // declaring 2^64-1 adds 1001, and the archive is refused.
            declared += std::min<std::uint64_t>(p.size, limits.maxBytes + 1);
            plans.emplace_back(std::move(p));
        }
        rc = unzGoToNextFile(zf.get());
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        setError(error, "corrupt central directory");
        return false;
    }
    if (declared > limits.maxBytes) {
        setError(error, "the entries expand to " + std::to_string(declared) + " bytes, more than the limit of " +
                            std::to_string(limits.maxBytes));
        return false;
    }

    std::error_code ec;
    // The folder must exist before canonical can resolve it. Any creation error is seen only
    // through canonical failing.
    fs::create_directories(folder, ec);
    auto root = fs::canonical(folder, ec);
    if (ec) {
        setError(error, "cannot create folder " + folder.string());
        return false;
    }
    // Unknown free space does not block. keepFree is compared before subtracting, so free 500 with
    // keepFree 1000 is refused without an unsigned wrap.
    if (auto free = freeSpace(root); free && (*free < limits.keepFree || *free - limits.keepFree < declared)) {
        setError(error, "not enough free space for " + std::to_string(declared) + " bytes");
        return false;
    }
    // The budget is the capped declared total, shared by all files in order.
    std::uint64_t budget = declared;
    std::string why;
    rc = plans.empty() ? UNZ_END_OF_LIST_OF_FILE : unzGoToFirstFile(zf.get());
    for (const auto& p : plans) {
        // If the second walk runs out before plans does, the directory changed between walks or is
        // corrupt.
        if (rc != UNZ_OK) {
            setError(error, "corrupt central directory");
            return false;
        }
        if (!p) {
            rc = unzGoToNextFile(zf.get());
            continue;
        }
        // relative holds no "..", root or empty parts, so target lies under root by its text.
        // makeFolderBelow then covers links in the folders.
        fs::path target = root / p->relative;
        if (p->folder) {
            if (!makeFolderBelow(root, target, why)) {
                setError(error, why);
                return false;
            }
        } else {
            if (!makeFolderBelow(root, target.parent_path(), why)) {
                setError(error, why);
                return false;
            }
            if (!extractFile(zf.get(), target, p->size, budget, why)) {
                setError(error, p->name + ": " + why);
                return false;
            }
        }
        rc = unzGoToNextFile(zf.get());
    }
    return true;
}

// Builds the archive under a temporary name and renames it over archive only when every entry and
// the final close succeed, so a failure leaves any existing archive untouched.
bool Zip::create(const fs::path& archive, const std::vector<Entry>& entries, std::string* error) {
    fs::path temp = archive;
    temp += ".zip-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
    ZipHandle zf(zipOpen64(temp.c_str(), APPEND_STATUS_CREATE));
    if (!zf) {
        setError(error, "cannot create " + archive.string());
        return false;
    }
    bool ok = true;
    for (const auto& e : entries) {
        std::string stored = e.name;
        unsigned long flag = 0;
        // A flagged entry stores its bytes as given. Other non-ASCII names go out as GB18030,
        // which decodeName reads back, and ASCII names carry no flag.
        if (e.utf8Name) {
            flag = kFlagUtf8;
        } else if (!isAscii(e.name)) {
            auto gb = utf8ToGb18030(e.name);
            if (!gb) {
                setError(error, "name does not convert to GB18030: " + e.name);
                ok = false;
                break;
            }
            stored = *gb;
        }
        zip_fileinfo zi{};
        // A fixed time stamp keeps archives of the same content byte-identical.
        zi.tmz_date.tm_year = 2013;
        zi.tmz_date.tm_mon = 0;
        zi.tmz_date.tm_mday = 1;
        // Besides the low byte of 20, a Unix mode sets the Unix host in the high byte and puts the
        // mode in the upper 16 bits of the attributes, which plan reads back.
        unsigned long madeBy = 20;
        if (e.unixMode) {
            madeBy |= kHostUnix << 8;
            zi.external_fa = static_cast<uLong>(e.unixMode) << 16;
        } else if (!e.name.empty() && e.name.back() == '/') {
            zi.external_fa = 0x10;
        }
        // Opening, writing and closing the entry share one condition, and the write is skipped for
        // empty data. The window bits -MAX_WBITS ask zlib for raw deflate data.
        if (zipOpenNewFileInZip4_64(zf.get(), stored.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, flag,
                                    0) != ZIP_OK ||
            (!e.data.empty() && zipWriteInFileInZip(zf.get(), e.data.data(), static_cast<unsigned>(e.data.size())) != ZIP_OK) ||
            zipCloseFileInZip(zf.get()) != ZIP_OK) {
            setError(error, "cannot write entry " + e.name);
            ok = false;
            break;
        }
    }
    // zipClose always runs; its failure is reported only when no earlier error was set.
    if (zipClose(zf.release(), nullptr) != ZIP_OK && ok) {
        setError(error, "cannot finish " + archive.string());
        ok = false;
    }
    std::error_code ec;
    if (ok) {
        fs::rename(temp, archive, ec);
        if (ec) {
            setError(error, "cannot replace " + archive.string() + ": " + ec.message());
            ok = false;
        }
    }
    if (!ok) fs::remove(temp, ec);
    return ok;
}

// One undecodable name makes the whole listing fail, whereas extract only skips such an entry.
std::optional<std::vector<std::string>> Zip::entryNames(const fs::path& archive) {
    auto raw = listRaw(archive);
    if (!raw) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& r : *raw) {
        auto n = decodeName(r);
        if (!n) return std::nullopt;
        names.push_back(std::move(*n));
    }
    return names;
}

// Returns the stored name bytes undecoded and without the UTF-8 flag, so callers can inspect names
// that entryNames rejects.
std::optional<std::vector<std::string>> Zip::rawEntryNames(const fs::path& archive) {
    auto raw = listRaw(archive);
    if (!raw) return std::nullopt;
    std::vector<std::string> names;
    for (auto& r : *raw) names.push_back(std::move(r.rawName));
    return names;
}

}  // namespace os
