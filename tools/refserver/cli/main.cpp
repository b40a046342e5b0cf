// qbank-refserver --data <sample data folder> [--host 127.0.0.1] [--api-port N] [--update-port N]
//                 [--verify-port N]
//                 [--seed N] [--force-logout] [--download-fault stall|drop] [--download-fault-count N]
// Serves the API server, the update centre and the verification server on loopback until
// interrupted; prints the addresses, then each captcha, SMS code and mail as it is sent.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "platform/os/StopSignals.h"
#include "tools/refserver/RefServer.h"

int main(int argc, char** argv) {
    using os::CommandLine;
    refserver::Options opt;
    bool forceLogout = false;
    refserver::DownloadFault fault = refserver::DownloadFault::None;
    // The seed is read into an int bounded by INT32_MAX and is copied into opt.seed only after a
    // successful parse, so the default of 1 stands when --seed is absent.
    int faultCount = 1, seed = static_cast<int>(opt.seed);
    CommandLine cl("qbank-refserver");
    cl.option("--data", "<folder>", "the sample data folder (required)", CommandLine::text(opt.dataDir))
        .option("--host", "<address>", "the address to listen on (default 127.0.0.1)", CommandLine::text(opt.host))
        .option("--api-port", "<n>", "the API server's port (0: any free port)", CommandLine::number(opt.apiPort, 65535))
        .option("--update-port", "<n>", "the update centre's port (0: any free port)",
                CommandLine::number(opt.updatePort, 65535))
        .option("--verify-port", "<n>", "the verification server's port (0: any free port)",
                CommandLine::number(opt.verifyPort, 65535))
        .option("--seed", "<n>", "the seed of the server's random choices", CommandLine::number(seed, INT32_MAX))
        .flag("--force-logout", "answer every API request with a forced logout", [&] { forceLogout = true; })
        .option("--download-fault", "stall|drop", "break package downloads",
                [&](std::string_view v) {
                    // Any value other than stall or drop makes the handler return false, which
                    // marks the option's value as not accepted.
                    if (v == "stall")
                        fault = refserver::DownloadFault::Stall;
                    else if (v == "drop")
                        fault = refserver::DownloadFault::Drop;
                    else
                        return false;
                    return true;
                })
        .option("--download-fault-count", "<n>", "how many downloads break (default 1)",
                CommandLine::number(faultCount, INT32_MAX));
    // Any outcome other than Run ends the program with the status CommandLine gives that outcome.
    if (auto outcome = cl.parse(argc, argv); outcome != CommandLine::Outcome::Run) return CommandLine::exitStatus(outcome);
    // --data has no default, so an empty path means it was not given; this exits with 2, while a
    // failed start exits with 1.
    if (opt.dataDir.empty()) {
        os::log::error("--data is required (qbank-refserver --help lists the options)");
        return 2;
    }
    opt.seed = static_cast<unsigned>(seed);

    // Done before the server is created and its threads started, ahead of waitForStopSignal at the
    // end.
    os::blockStopSignals();

    refserver::RefServer server(opt);
    std::string error;
    if (!server.start(&error)) {
        os::log::error(error);
        return 1;
    }
    // The switches are set only after start() has succeeded.
    server.setForceLogout(forceLogout);
    // Each answer log on a line of its own: "replylog <subject> <user or -> <body>".
    server.setReplyLogObserver([](const refserver::ReplyLog& log) {
        std::printf("replylog %s %s %s\n", log.subject.c_str(), log.user.empty() ? "-" : log.user.c_str(),
                    log.body.toJson().c_str());
        std::fflush(stdout);
    });
    // --download-fault-count alone changes nothing: the fault is applied only when
    // --download-fault named a kind.
    if (fault != refserver::DownloadFault::None) server.setDownloadFault(fault, faultCount);
    std::printf("qbank reference server\n  api     %s\n  root    %s\n  site    %s\n  update  %s\n  verify  %s\n",
                server.apiBaseUrl().c_str(), server.apiRoot().c_str(), server.siteUrl().c_str(), server.updateBaseUrl().c_str(),
                server.verifyBaseUrl().c_str());
    // Flushed so a process reading stdout through a pipe sees the addresses at once.
    std::fflush(stdout);
    // Set after start() and after the address block, so captchas, SMS codes and mails always print
    // below the addresses.
    server.setAnnounce([](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });

    // Blocks until interrupted; stop() then also ends any stalled download or picture before main
    // returns 0.
    os::waitForStopSignal();
    server.stop();
    return 0;
}
