#pragma once
// The app home: Documents, Library/Caches, Library/Preferences and tmp, as the phone's sandbox.
// Chosen by the program (qbank --home), else QBANK_HOME, else $XDG_DATA_HOME/qbank (~/.local/share/qbank).
#include <filesystem>
#include <string>

namespace os {

class Paths {
public:
    static void setHome(const std::filesystem::path& home);  // creates the folders
    // Whether a file can be made in the home's Library (false for a read-only home).
    static bool isHomeWritable();
    static std::filesystem::path home();
    static std::filesystem::path documents();
    static std::filesystem::path library();
    static std::filesystem::path caches();
    static std::filesystem::path preferences();
    static std::filesystem::path tmp();

    // One running program to a home: the program claims the home before it touches it, and a
    // second program given the same home finds it taken. The claim is an flock on the home folder,
    // held until the process ends (the kernel lets it go however it ends, a kill too).
    enum class Claim {
        Claimed,  // this process holds the home now (a second call changes nothing)
        Taken,    // another running process holds it
        Failed,   // the home cannot be opened or locked (no such folder, no locks on its file system)
    };
    static Claim claimHome();
};

// A fresh folder under the system's temp folder, removed with all it holds when it goes.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "qbank-test-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A fresh home in a temporary folder, the previous home restored when it goes (tests).
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::filesystem::path previous_;
};

}  // namespace os
