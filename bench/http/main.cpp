// Download throughput of os::HttpClient against the curl command line, from a loopback server.
// Prints each run, the medians, the ratios, the targets and whether they were met.
// Usage: bench_http [--mb 50] [--runs 7] [--smoke]
// The two file modes are like for like, as update downloads are: in "new file" both files are
// removed before each run (outside either timed span); in "overwrite" both write over the
// previous run's file (curl truncates it, we replace it with our finished temp file). In
// "memory" curl discards the body while HttpClient keeps it: a body kept in memory lands in
// pages the process never touched, and their first-touch faults are work curl to /dev/null never
// does (on a virtual machine about 20 us a 4 KiB page, 50 MB in about a second, ten times the
// transfer). HttpClient asks for huge pages for a large body (a fault per 2 MiB); the bench
// prints, beside the ratio to curl, the memory floor: the same fresh buffer, asked for huge
// pages too, filled in the same pieces with no network at all. Where the ratio to curl misses
// its target of 0.8, the floor says why: it is out of reach while faulting in the body costs
// more than curl's whole transfer. The pair alternates which side goes first, and each run
// checks both wrote the whole body.
#include <httplib.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/Stats.h"
#include "platform/os/HttpClient.h"
#include "platform/os/ListenThread.h"
#include "platform/os/Log.h"
#include "platform/os/RunLoop.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::median;

// Seconds for one download by the curl command line, as curl itself measured it (its start-up
// and exit are not in it); -1 unless it received the whole body.
double curlRun(const std::string& url, const std::string& out, size_t expected) {
    std::string cmd = "curl -s -S -o '" + out + "' -w '%{time_total} %{size_download}' '" + url + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double seconds = -1, size = 0;
    if (std::fscanf(p, "%lf %lf", &seconds, &size) != 2 || size != static_cast<double>(expected)) seconds = -1;
    if (pclose(p) != 0) return -1;
    return seconds;
}

bool wholeFile(const std::string& path, size_t expected) {
    if (path == "/dev/null" || path.empty()) return true;
    std::error_code ec;
    return fs::file_size(path, ec) == expected && !ec;
}

// Seconds from starting the request to its completion on the main loop.
double ourRun(os::HttpClient& client, const std::string& url, const fs::path& dest, size_t expected) {
    auto request = dest.empty() ? os::HttpRequest::get(url) : os::HttpRequest::download(url, dest);
    // The bench measures the transfer of tens of MB, on loopback: no bound of the client's may end it.
    request.setMaxBodyBytes(os::kNoLimit).setTotalTimeout(os::kNoLimit);
    bool done = false, ok = false;
    auto began = Clock::now();
    Clock::time_point ended;
    client.start(request, [&](const os::HttpReply& r) {
        ended = Clock::now();
        ok = r.ok() && r.status == 200 && r.bytesReceived == expected;
        done = true;
    });
    if (!os::RunLoop::main().runUntil([&] { return done; }, 300) || !ok) return -1;
    return std::chrono::duration<double>(ended - began).count();
}

// Seconds to fill a fresh buffer of that size in 128 KB pieces, asked for huge pages as
// HttpClient asks for them: the floor under any download into memory (first-touch page faults
// and one copy), which curl writing to /dev/null never pays.
double bufferFloor(size_t size) {
    std::string piece(128 * 1024, 'x');
    auto began = Clock::now();
    std::string s;
    s.reserve(size);
    constexpr std::uintptr_t kHuge = 2u << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(s.data());
    const auto first = (begin + kHuge - 1) & ~(kHuge - 1), last = (begin + s.capacity()) & ~(kHuge - 1);
    if (s.capacity() >= 4 * kHuge && last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    while (s.size() + piece.size() <= size) s.append(piece);
    volatile char sink = s[s.size() / 2];
    (void)sink;
    return std::chrono::duration<double>(Clock::now() - began).count();
}

}  // namespace

int main(int argc, char** argv) {
    size_t mb = 50;
    int runs = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--mb") mb = std::strtoul(argv[i + 1], nullptr, 10);
        if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (bench::smoke(argc, argv)) {
        mb = 1;
        runs = 1;
    }
    const size_t size = mb << 20;
    std::string body(size, '\0');
    std::mt19937 rng(7);
    for (auto& c : body) c = static_cast<char>(rng());

    httplib::Server server;
    server.Get("/blob", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(size, "application/octet-stream", [&](size_t offset, size_t length, httplib::DataSink& sink) {
            sink.write(body.data() + offset, std::min<size_t>(length, 1 << 20));
            return true;
        });
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serverThread = os::startListening(server);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/blob";

    fs::path dir = fs::temp_directory_path() / ("qbank-bench-http-" + std::to_string(rng()));
    fs::create_directories(dir);
    os::RunLoop::main().reset(false);
    os::HttpClient client;

    struct Mode {
        const char* name;
        bool toFile, fresh;
        double target;
        std::vector<double> ours, curl;
    };
    std::vector<Mode> modes = {{"memory (curl to /dev/null)", false, false, 0.8, {}, {}},
                               {"file, new each run", true, true, 0.95, {}, {}},
                               {"file, overwrite", true, false, 0.95, {}, {}}};
    int failures = 0;
    for (auto& m : modes) {
        fs::path ourFile = m.toFile ? dir / "ours.bin" : fs::path();
        std::string curlFile = m.toFile ? (dir / "curl.bin").string() : "/dev/null";
        // One warm-up each (it also leaves the files the overwrite mode writes over).
        ourRun(client, url, ourFile, size);
        curlRun(url, curlFile, size);
        for (int i = 0; i < runs; ++i) {
            if (m.fresh) {
                fs::remove(ourFile);
                fs::remove(curlFile);
            }
            double a = 0, b = 0;
            if (i % 2) {
                b = curlRun(url, curlFile, size);
                a = ourRun(client, url, ourFile, size);
            } else {
                a = ourRun(client, url, ourFile, size);
                b = curlRun(url, curlFile, size);
            }
            if (a <= 0 || b <= 0 || !wholeFile(ourFile.string(), size) || !wholeFile(curlFile, size)) {
                ++failures;
                continue;
            }
            m.ours.push_back(size / a / 1048576);
            m.curl.push_back(size / b / 1048576);
            std::printf("%-28s run %d: HttpClient %8.1f MB/s   curl %8.1f MB/s\n", m.name, i + 1, m.ours.back(), m.curl.back());
        }
    }
    // The memory floor, in alternation with nothing else: a fresh buffer each run, as each
    // download gets.
    std::vector<double> floors;
    for (int i = 0; i < runs; ++i) floors.push_back(size / bufferFloor(size) / 1048576);
    std::printf("\n%zu MB body, %d runs per client and mode (%s)\n", mb, runs, bench::loadAverage().c_str());
    for (auto& m : modes) {
        if (m.ours.empty()) continue;
        double a = median(m.ours), b = median(m.curl);
        std::printf("%-28s median: HttpClient %8.1f MB/s   curl %8.1f MB/s   ratio %.3f (target >= %.2f: %s)\n", m.name, a, b,
                    a / b, m.target, bench::verdict(a / b, m.target, false));
    }
    const double inMemory = modes[0].ours.empty() ? 0.0 : median(modes[0].ours);
    std::printf(
        "%-28s median: %8.1f MB/s (a fresh %zu MB buffer, huge pages asked for, filled with no network); "
        "HttpClient in memory is %.3f of it, curl to /dev/null %.3f\n",
        "memory floor", median(floors), mb, inMemory / median(floors),
        modes[0].curl.empty() ? 0.0 : median(modes[0].curl) / median(floors));
    if (!modes[0].ours.empty() && inMemory / median(modes[0].curl) < 0.8 && median(floors) < median(modes[0].curl))
        std::printf(
            "curl to /dev/null is out of reach in memory here: filling a fresh buffer alone is slower than its "
            "whole transfer (first-touch page faults)\n");

    server.stop();
    serverThread.join();
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (failures) os::log::error(std::to_string(failures) + " runs failed");
    return failures ? 1 : 0;
}
