// Runs a fuzz target's function over saved inputs, as an ordinary test: every file of the
// folders (or the files) named on the command line, in name order. A fault aborts with the
// sanitizers' report; the file in hand is named first.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "platform/os/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (const auto& e : fs::directory_iterator(argv[i], ec))
                if (e.is_regular_file()) inputs.push_back(e.path());
        } else {
            inputs.emplace_back(argv[i]);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        os::log::error("no inputs to replay");
        return 1;
    }
    for (const auto& p : inputs) {
        auto bytes = os::readWholeFile(p);
        if (!bytes) {
            os::log::error("cannot read " + p.string());
            return 1;
        }
        os::log::info("replay " + p.filename().string());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    }
    os::log::info("replayed " + std::to_string(inputs.size()) + " inputs");
    return 0;
}
