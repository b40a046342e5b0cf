#pragma once
// The one diagnostic log: a line "<program>: <level>: <text>" on standard error and, once the
// app turns it on, appended to "Library/Logs/<program>.log" of the app home of the moment (kept
// under 1 MB: a full file moves to "<program>.log.1"). Safe from any thread. Never log a
// secret or what the user typed.
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace os::log {

enum class Level { Info, Warning, Error };

void write(Level level, std::string_view text);
inline void info(std::string_view text) { write(Level::Info, text); }
inline void warning(std::string_view text) { write(Level::Warning, text); }
inline void error(std::string_view text) { write(Level::Error, text); }

// The app turns the file on; tools and tests write to standard error only.
void setFileEnabled(bool on);
// "Library/Logs/<program>.log" of the current app home.
std::filesystem::path filePath();

// Tests: collects every line written while it lives (as "<level>: <text>"); lines still go out.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::vector<std::string> lines() const;
    // Lines that contain text.
    std::size_t count(std::string_view text) const;

private:
    friend void write(Level, std::string_view);
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace os::log
