#include "platform/os/Bundle.h"

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <unistd.h>

namespace os {

namespace fs = std::filesystem;

namespace {
std::mutex gMutex;
fs::path gResources;

fs::path defaultResources() {
    if (const char* env = std::getenv("QBANK_RESOURCES"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path() / "resources";
    return fs::current_path(ec) / "resources";
}
}  // namespace

void Bundle::configure(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.rfind("--resources=", 0) == 0)
            setResourcePath(std::string(a.substr(12)));
        else if (a == "--resources" && i + 1 < argc)
            setResourcePath(argv[++i]);
    }
}

void Bundle::setResourcePath(const fs::path& dir) {
    std::lock_guard lock(gMutex);
    gResources = dir;
}

fs::path Bundle::resourcePath() {
    std::lock_guard lock(gMutex);
    if (gResources.empty()) gResources = defaultResources();
    return gResources;
}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& ext) {
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return std::nullopt;
    fs::path p = resourcePath() / (ext.empty() ? name : name + "." + ext);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    return p;
}

}  // namespace os
