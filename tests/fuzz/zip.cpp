// Zip extraction: whatever the archive says, nothing is written outside the target folder and
// no link is made inside it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"
#include "platform/os/Zip.h"

namespace fs = std::filesystem;

namespace {

// One folder for the whole run (removed at exit): the archive, the target folder "out" and
// nothing else.
const fs::path& scratch() {
    static const os::TempDir dir("qbank-fuzz-zip-");
    if (dir.path().empty()) std::abort();
    return dir.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = scratch();
    fs::path archive = dir / "in.zip", out = dir / "out";
    if (!os::writeFileAtomically(archive, std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
    os::Zip::Limits limits;
    limits.maxBytes = 16 << 20;  // keeps a run's disk use small
    os::Zip::extract(archive, out, nullptr, limits);

    for (const auto& e : fs::directory_iterator(dir))
        if (e.path() != archive && e.path() != out) std::abort();  // written beside the target
    std::error_code ec;
    if (fs::exists(out, ec))
        for (const auto& e : fs::recursive_directory_iterator(out))
            if (e.is_symlink()) std::abort();
    fs::remove_all(out, ec);
    return 0;
}
