// Start-up: from starting the app's process to its first tree arriving on the event stream, as a
// page sees it that connects as soon as the address is printed; against the floor, a process of
// this program doing the same visible work and nothing else (bind a port, print the address,
// answer the stream with the same tree's bytes). The pair alternates which goes first; both
// runs must deliver a tree. Prints the medians with their spread over the rounds, the median of
// each round's ratio, the target (within 1.5 times the floor) and whether it was met, and the
// machine's load averages.
// The floor serves with the library the app serves with (cpp-httplib as the system builds it,
// which loads OpenSSL and reads its configuration at start): a process on bare sockets takes
// about 3 ms less processor time to start, but no server made with that library can.
// The app runs on one home kept across runs (a user's later starts), its servers pointed at a
// closed loopback port.
// Usage: bench_startup [--runs 15] [--app <path to qbank>] [--smoke]
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Stats.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::loadAverage;
using bench::median;
using bench::ratios;
using bench::spread;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Run {
    double toAddress = -1;  // ms from the spawn to the printed address
    double toTree = -1;     // ms from the spawn to the first tree's last byte
    std::string tree;       // its data
};

// Starts argv, reads "qbank: open <address>" from its standard output, opens the event stream
// as the page does and waits for the first tree; then ends the process.
Run measure(const std::vector<std::string>& args) {
    Run run;
    int out[2];
    if (pipe(out) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    auto began = Clock::now();
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    std::string line, buffer;
    char chunk[512];
    for (ssize_t n; line.empty() && (n = read(out[0], chunk, sizeof chunk)) > 0;) {
        buffer.append(chunk, static_cast<size_t>(n));
        for (size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1))
            if (buffer.rfind("qbank: open ", 0) == 0) {
                line = buffer.substr(12, end - 12);
                break;
            }
    }
    // http://127.0.0.1:<port>/?token=<token>
    int port = 0;
    std::string token;
    if (auto colon = line.rfind(':'), mark = line.find("?token="); colon != std::string::npos && mark != std::string::npos) {
        port = std::atoi(line.c_str() + colon + 1);
        token = line.substr(mark + 7);
        run.toAddress = ms(Clock::now() - began);
    }
    if (port > 0) {
        std::string origin = "http://127.0.0.1:" + std::to_string(port);
        httplib::Headers page = {{"Cookie", "qbank_token_" + std::to_string(port) + "=" + token},
                                 {"Origin", origin},
                                 {"Sec-Fetch-Site", "same-origin"},
                                 {"Accept", "text/event-stream"}};
        httplib::Client stream("127.0.0.1", port);
        stream.set_read_timeout(10, 0);
        std::string events;
        stream.Get("/events?tab=bench-startup", page, [&](const char* d, size_t n) {
            events.append(d, n);
            for (size_t end; (end = events.find("\n\n")) != std::string::npos; events.erase(0, end + 2)) {
                if (events.rfind("event: tree\ndata: ", 0) != 0) continue;
                run.toTree = ms(Clock::now() - began);
                run.tree = events.substr(18, end - 18);
                return false;
            }
            return true;
        });
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    return run;
}

// The floor's process: the same address line and one tree on the stream, nothing else.
int floorProcess(const std::string& treeFile) {
    std::ifstream in(treeFile, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string tree = "event: tree\ndata: " + ss.str() + "\n\n";
    httplib::Server server;
    server.Get("/events", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [&](size_t, httplib::DataSink& sink) {
            sink.write(tree.data(), tree.size());
            sink.done();
            return true;
        });
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::printf("qbank: open http://127.0.0.1:%d/?token=floor\n", port);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) return floorProcess(argv[2]);
    int runs = 15;
    fs::path self = fs::canonical("/proc/self/exe");
    fs::path app = self.parent_path() / "qbank";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(3, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--app") == 0) app = argv[i + 1];
    }
    if (bench::smoke(argc, argv)) runs = 1;
    char dir[] = "/tmp/bench_startup_XXXXXX";
    if (!mkdtemp(dir)) return 1;
    fs::path home = fs::path(dir) / "home", treeFile = fs::path(dir) / "tree.json";
    const std::vector<std::string> appArgs = {app.string(),          "--home",       home.string(),         "--api-url",
                                              "http://127.0.0.1:9/", "--update-url", "http://127.0.0.1:9/", "--site-url",
                                              "http://127.0.0.1:9/"};
    const std::vector<std::string> floorArgs = {self.string(), "--floor", treeFile.string()};

    // The first start makes the home and gives the tree the floor sends; not counted.
    Run first = measure(appArgs);
    if (first.toTree < 0) {
        std::fprintf(stderr, "the app (%s) sent no tree\n", app.c_str());
        return 1;
    }
    std::ofstream(treeFile, std::ios::binary) << first.tree;
    std::printf("first start in a new home: %.1f ms to the first tree (%zu bytes), not counted\n", first.toTree,
                first.tree.size());

    std::vector<double> ours, ourAddress, floor, floorAddress;
    const std::string loadBefore = loadAverage();
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        Run a, b;
        if (i % 2) {
            b = measure(floorArgs);
            a = measure(appArgs);
        } else {
            a = measure(appArgs);
            b = measure(floorArgs);
        }
        if (a.toTree < 0 || b.toTree < 0 || b.tree != first.tree) {
            std::fprintf(stderr, "run %d: no tree (app %.1f ms, floor %.1f ms)\n", i, a.toTree, b.toTree);
            ++failures;
            continue;
        }
        ours.push_back(a.toTree);
        ourAddress.push_back(a.toAddress);
        floor.push_back(b.toTree);
        floorAddress.push_back(b.toAddress);
    }
    if (!ours.empty()) {
        const double ratio = median(ratios(ours, floor));
        std::printf(
            "start to first tree (%zu rounds, %s before, %s after): app %s ms (address printed at %.1f ms); "
            "floor (a process that only serves the same %zu-byte tree) %s ms (address at %.1f ms); ratio %s "
            "(target <= 1.5: %s)\n",
            ours.size(), loadBefore.c_str(), loadAverage().c_str(), spread(ours, 1, 1).c_str(), median(ourAddress),
            first.tree.size(), spread(floor, 1, 1).c_str(), median(floorAddress), spread(ratios(ours, floor)).c_str(),
            bench::verdict(ratio, 1.5));
    }
    fs::remove_all(dir);
    return failures ? 1 : 0;
}
