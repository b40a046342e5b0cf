// Seeking in a video through the page server: a 64 KiB range at the end of a 200 MB file of the
// app home, against the floor of the same server sending a whole 64 KiB file, in one run over the
// same loopback connection type. The target: the range within 2x of the floor. Prints medians,
// the ratio and whether the target was met. Usage: bench_web_range [--runs 200] [--smoke]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/Stats.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/web/UiServer.h"

using Clock = std::chrono::steady_clock;

namespace {

void writeFile(const std::filesystem::path& p, size_t size) {
    std::ofstream out(p, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 31) & 0xFF);
    for (size_t left = size; left > 0;) {
        size_t n = std::min(left, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 200;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(10, std::atoi(argv[i + 1]));
    const bool smoke = bench::smoke(argc, argv);
    if (smoke) runs = 10;

    os::RunLoop::main();
    os::TempHome home;
    const size_t kBig = (smoke ? 8u : 200u) << 20, kPiece = 64u << 10;
    writeFile(os::Paths::home() / "big.mp4", kBig);
    writeFile(os::Paths::home() / "piece.mp4", kPiece);

    web::UiServerOptions opt;
    opt.printAddress = false;
    web::UiServer server(opt);
    std::string error;
    if (!server.start(&error)) {
        os::log::error(error);
        return 1;
    }
    const httplib::Headers page{{"Cookie", "qbank_token_" + std::to_string(server.port()) + "=" + server.token()},
                                {"Sec-Fetch-Site", "same-origin"}};
    httplib::Headers ranged = page;
    ranged.emplace("Range", "bytes=" + std::to_string(kBig - kPiece) + "-");

    std::vector<double> range, floor;
    auto fetch = [&](const char* path, const httplib::Headers& h, int status) {
        httplib::Client c("127.0.0.1", server.port());
        auto t0 = Clock::now();
        auto r = c.Get(path, h);
        double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!r || r->status != status || r->body.size() != kPiece) {
            std::fprintf(stderr, "unexpected answer to %s\n", path);
            std::exit(1);
        }
        return t;
    };
    // Alternating which goes first, so that both sides see the same machine.
    for (int i = 0; i < runs; ++i) {
        if (i % 2) {
            floor.push_back(fetch("/home/piece.mp4", page, 200));
            range.push_back(fetch("/home/big.mp4", ranged, 206));
        } else {
            range.push_back(fetch("/home/big.mp4", ranged, 206));
            floor.push_back(fetch("/home/piece.mp4", page, 200));
        }
    }
    server.stop();
    double r = bench::median(range), f = bench::median(floor);
    std::printf("64 KiB at the end of a %zu MB file: median %.3f ms (p90 %.3f; %s)\n", kBig >> 20, r,
                bench::percentile(range, 0.9), bench::loadAverage().c_str());
    std::printf("floor, a whole 64 KiB file:        median %.3f ms (p90 %.3f)\n", f, bench::percentile(floor, 0.9));
    std::printf("ratio %.2f (target <= 2: %s)\n", r / f, bench::verdict(r / f, 2));
    return 0;
}
