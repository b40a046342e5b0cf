#pragma once
// The non-drawing part of the application object: opening a URL in another program and
// ending the process. In record mode (tests) both are only recorded.
#include <optional>
#include <string>
#include <vector>

namespace os {

class Application {
public:
    // Hands an http, https or mailto URL to the desktop (xdg-open, as an argument, never
    // through a shell). False for any other scheme or when the program cannot be started.
    static bool openURL(const std::string& url);
    static bool canOpenURL(const std::string& url);

    // Saves the user defaults and ends the process with status; in record mode it saves them,
    // records status and returns.
    static void exit(int status);

    // Called once at start: freed memory stays with the process (up to 32 MB an arena) instead of
    // going back to the kernel at once. The update worker's database connections fill and free
    // their page caches at every step of a patch; giving those pages back only to fault them in
    // again took most of a small patch's time.
    static void keepFreedMemory();

    // Record mode: openURL and exit change nothing outside the process.
    static void setRecordMode(bool on);
    static std::vector<std::string> openedURLs();
    static std::optional<int> exitStatus();
    static void clearRecords();
};

}  // namespace os
