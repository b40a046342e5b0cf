#include "platform/os/AtomicFile.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <signal.h>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "platform/os/CrashPoint.h"

namespace os {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempMark = ".tmp-";
constexpr std::string_view kUnzipMark = ".unzip-";  // the entries os::Zip unpacks

// "<name><mark><pid>-<n>" names the temporary file of a writer; the writer's pid, when the name is one.
std::optional<long> writerOf(const std::string& name, std::string_view mark) {
    const size_t at = name.rfind(mark);
    if (at == std::string::npos || at == 0) return std::nullopt;
    const std::string rest = name.substr(at + mark.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (end != rest.c_str() + dash || pid <= 0) return std::nullopt;
    std::strtoull(rest.c_str() + dash + 1, &end, 10);
    if (*end != 0 || !std::isdigit(static_cast<unsigned char>(rest[dash + 1]))) return std::nullopt;
    return pid;
}

bool runs(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// Temporary files are named "<name>.tmp-<pid>-<n>". One left by a process that no longer runs
// (killed mid-write) is removed, so a crash loop cannot fill the folder; one of a live process
// may be its write in progress and stays.
void removeOrphanedTemps(const fs::path& path) {
    std::error_code ec;
    const std::string prefix = path.filename().string() + std::string(kTempMark);
    fs::directory_iterator it(path.has_parent_path() ? path.parent_path() : fs::path("."), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        auto pid = writerOf(name, kTempMark);
        if (!pid || name.rfind(kTempMark) != prefix.size() - kTempMark.size() || runs(*pid)) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

bool syncFolder(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool writeFileAtomically(const fs::path& path, std::string_view bytes, Durability durability) {
    const bool flush = durability == Durability::ThroughPowerCuts;
    if (path.empty() || !path.has_filename()) return false;
    removeOrphanedTemps(path);
    // The pid keeps a forked child, which starts with its parent's generator, off the parent's name.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        temp = path;
        temp += std::string(kTempMark) + std::to_string(::getpid()) + "-" + std::to_string(rng() % 1000000000ULL);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = true;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    // The data must be on disk before the rename makes it visible under the final name.
    if (ok && flush && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    crashpoint::reach("atomic.written");
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    crashpoint::reach("atomic.renamed");
    // The rename lasts a power cut only once the folder is written out too; once this returns,
    // the new bytes are what the name holds.
    if (flush) syncFolder(path);
    return true;
}

void removeTempsOfEndedWriters(const fs::path& folder) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code statusError;
        if (it->is_symlink(statusError)) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(statusError)) continue;
        const std::string name = it->path().filename().string();
        std::optional<long> pid;
        for (std::string_view mark : {kTempMark, kUnzipMark})
            if (!pid) pid = writerOf(name, mark);
        if (!pid || runs(*pid)) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

}  // namespace os
