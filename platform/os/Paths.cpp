#include "platform/os/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace os {

namespace fs = std::filesystem;

namespace {
std::mutex gMutex;
fs::path gHome;

fs::path defaultHome() {
    if (const char* env = std::getenv("QBANK_HOME"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "qbank";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/qbank";
    return fs::temp_directory_path() / "qbank";
}
}  // namespace

void Paths::setHome(const fs::path& home) {
    std::error_code ec;
    fs::path abs = fs::absolute(home, ec);
    {
        std::lock_guard lock(gMutex);
        gHome = ec ? home : abs;
    }
    for (auto& p : {documents(), caches(), preferences(), tmp()}) fs::create_directories(p, ec);
}

bool Paths::isHomeWritable() {
    // The kernel's own answer (modes, a read-only mount, an immutable folder) for the user the
    // app runs as; a file made and removed to find out cost a journal write on every start.
    return ::faccessat(AT_FDCWD, preferences().c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

Paths::Claim Paths::claimHome() {
    static int held = -1;
    std::lock_guard lock(gMutex);
    if (held >= 0) return Claim::Claimed;
    const fs::path home = gHome.empty() ? defaultHome() : gHome;
    // The folder itself, so that a home that cannot be written is claimed too; closed on exec, so
    // that no program it starts keeps the claim after it ends.
    const int fd = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Claim::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return taken ? Claim::Taken : Claim::Failed;
    }
    held = fd;
    return Claim::Claimed;
}

fs::path Paths::home() {
    std::lock_guard lock(gMutex);
    if (gHome.empty()) gHome = defaultHome();
    return gHome;
}
fs::path Paths::documents() { return home() / "Documents"; }
fs::path Paths::library() { return home() / "Library"; }
fs::path Paths::caches() { return home() / "Library" / "Caches"; }
fs::path Paths::preferences() { return home() / "Library" / "Preferences"; }
fs::path Paths::tmp() { return home() / "tmp"; }

TempDir::TempDir(const std::string& prefix) {
    std::string tmpl = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp makes the folder only if the name is new, so two tests never share one.
    if (mkdtemp(tmpl.data())) path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

TempHome::TempHome() {
    {
        std::lock_guard lock(gMutex);
        previous_ = gHome;
    }
    Paths::setHome(dir_.path());
}

TempHome::~TempHome() {
    std::lock_guard lock(gMutex);
    gHome = previous_;
}

}  // namespace os
