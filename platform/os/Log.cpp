/*
 * Builds each log line and, under one mutex, writes it to standard error, to the log file when
 * that is on, and to every registered Capture. Captures add and remove themselves under that same
 * mutex, so write only reaches live ones.
 */
#include "platform/os/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/os/AtomicFile.h"
#include "platform/os/LocalTime.h"
#include "platform/os/Paths.h"

namespace os::log {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

std::mutex gMutex;
bool gFile = false;
std::vector<Capture*> gCaptures;

const char* name(Level level) {
    switch (level) {
        case Level::Info: return "info";
        case Level::Warning: return "warning";
        case Level::Error: return "error";
    }
    return "?";
}

// program_invocation_short_name is glibc's name of the running binary without its directory; the
// fallback covers a null.
std::string program() { return program_invocation_short_name ? program_invocation_short_name : "qbank"; }

void appendToFile(const std::string& line) {
    fs::path path = filePath();
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // On error file_size returns the largest uintmax_t, which is above the limit, so the !ec check
    // keeps a missing file from being renamed. A rename replaces any older .1 file.
    if (fs::file_size(path, ec) > kMaxFileBytes && !ec) fs::rename(path, fs::path(path) += ".1", ec);
    if (FileHandle f{std::fopen(path.c_str(), "a")}) {
        // Only the file copy carries the time stamp.
        std::string stamped = localTimeText("%Y-%m-%d %H:%M:%S ") + line;
        std::fwrite(stamped.data(), 1, stamped.size(), f.get());
    }
}

}  // namespace

void write(Level level, std::string_view text) {
    std::string body = std::string(name(level)) + ": " + std::string(text);
    // One line per call: a text with line breaks stays one entry.
    std::replace(body.begin(), body.end(), '\n', ' ');
    std::string line = program() + ": " + body + "\n";
    std::lock_guard lock(gMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    // Appending under the lock keeps lines from different threads whole and in order.
    if (gFile) appendToFile(line);
    for (auto* c : gCaptures) {
        // The lock order is always the global mutex, then the capture's; lines and count take only
        // the capture's.
        std::lock_guard cl(c->mutex_);
        c->lines_.push_back(body);
    }
}

void setFileEnabled(bool on) {
    std::lock_guard lock(gMutex);
    gFile = on;
}

fs::path filePath() { return Paths::library() / "Logs" / (program() + ".log"); }

Capture::Capture() {
    std::lock_guard lock(gMutex);
    gCaptures.push_back(this);
}

Capture::~Capture() {
    std::lock_guard lock(gMutex);
    std::erase(gCaptures, this);
}

std::vector<std::string> Capture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::size_t Capture::count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

}  // namespace os::log
