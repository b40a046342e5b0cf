// qbank-refserver --data <sample data folder> [--host 127.0.0.1] [--api-port N] [--update-port N]
//                 [--seed N] [--force-logout] [--download-fault stall|drop] [--download-fault-count N]
// Serves the API server and the update centre on loopback until interrupted; prints the addresses.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/refserver/RefServer.h"

namespace {

[[noreturn]] void usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s --data <folder> [--host H] [--api-port N] [--update-port N] [--seed N]\n"
                 "       [--force-logout] [--download-fault stall|drop] [--download-fault-count N]\n",
                 self);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    refserver::Options opt;
    bool forceLogout = false;
    refserver::DownloadFault fault = refserver::DownloadFault::None;
    int faultCount = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(argv[0]);
            return argv[++i];
        };
        auto number = [&]() {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 0) usage(argv[0]);
            return static_cast<int>(n);
        };
        if (a == "--data") {
            opt.dataDir = value();
        } else if (a == "--host") {
            opt.host = value();
        } else if (a == "--api-port") {
            opt.apiPort = number();
        } else if (a == "--update-port") {
            opt.updatePort = number();
        } else if (a == "--seed") {
            opt.seed = static_cast<unsigned>(number());
        } else if (a == "--force-logout") {
            forceLogout = true;
        } else if (a == "--download-fault") {
            std::string f = value();
            if (f == "stall")
                fault = refserver::DownloadFault::Stall;
            else if (f == "drop")
                fault = refserver::DownloadFault::Drop;
            else
                usage(argv[0]);
        } else if (a == "--download-fault-count") {
            faultCount = number();
        } else {
            usage(argv[0]);
        }
    }
    if (opt.dataDir.empty()) usage(argv[0]);

    // The signals are taken by sigwait below, not by handlers on whichever thread they hit.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    refserver::RefServer server(opt);
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "qbank-refserver: %s\n", error.c_str());
        return 1;
    }
    server.setForceLogout(forceLogout);
    if (fault != refserver::DownloadFault::None) server.setDownloadFault(fault, faultCount);
    std::printf("qbank reference server\n  api     %s\n  root    %s\n  update  %s\n", server.apiBaseUrl().c_str(),
                server.apiRoot().c_str(), server.updateBaseUrl().c_str());
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
    return 0;
}
