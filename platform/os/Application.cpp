/*
 * Opens web and mail links with the desktop opener and ends the process; in record mode it only
 * stores the URLs and the exit status for tests to read. All shared state sits behind one mutex,
 * which is released before a process is spawned.
 */
#include "platform/os/Application.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/os/Dispatch.h"
#include "platform/os/UserDefaults.h"

extern char** environ;

namespace os {

namespace {
std::mutex gMutex;
bool gRecord = false;
std::vector<std::string> gOpened;
std::optional<int> gExit;

std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return "";
    std::string scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return "";
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}
}  // namespace

// Only web and mail addresses: the desktop opener would also run local files and launchers.
bool Application::canOpenURL(const std::string& url) {
    std::string scheme = schemeOf(url);
    // Bytes below 0x20 are refused, so no line break or other control character reaches the
    // opener.
    bool control = std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    return !control && (scheme == "http" || scheme == "https" || scheme == "mailto");
}

bool Application::openURL(const std::string& url) {
    if (!canOpenURL(url)) return false;
    {
        std::lock_guard lock(gMutex);
        if (gRecord) {
            gOpened.push_back(url);
            return true;
        }
    }
    std::string program = "xdg-open";
    // posix_spawnp takes a non-const argv, hence the copy and the cast.
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // The child is waited for on another thread, so it is reaped without blocking the caller.
    dispatch::detach([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    });
    return true;
}

void Application::exit(int status) {
    // Defaults are saved before either branch, so record mode saves them too.
    UserDefaults::standardUserDefaults().synchronize();
    {
        std::lock_guard lock(gMutex);
        if (gRecord) {
            gExit = status;
            return;
        }
    }
    std::exit(status);
}

void Application::setRecordMode(bool on) {
    std::lock_guard lock(gMutex);
    gRecord = on;
}

std::vector<std::string> Application::openedURLs() {
    std::lock_guard lock(gMutex);
    return gOpened;
}

std::optional<int> Application::exitStatus() {
    std::lock_guard lock(gMutex);
    return gExit;
}

void Application::clearRecords() {
    std::lock_guard lock(gMutex);
    gOpened.clear();
    gExit.reset();
}

void Application::keepFreedMemory() {
    // Both set: setting one turns off glibc's own adjustment of the other.
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
}

}  // namespace os
