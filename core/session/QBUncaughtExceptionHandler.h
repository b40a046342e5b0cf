#pragma once
// Crash capture. An uncaught exception is reported at once: the report goes to the server, an
// alert tells the user, and once it is answered the exception takes its course. A fatal signal
// (SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS) can do nothing but async-signal-safe work: its
// handler appends the report to a file opened at start-up and raises the signal again, and the
// next start sends what the crashed run left. SIGPIPE is ignored: a closed socket ends nothing.
// At most ten faults are handled per run.
//
// A report the next start sends must name the run that crashed: the fields of its body other than
// the text (user, subject, version) are kept pre-formatted, updated whenever the session's user
// or subject changes, and the signal handler writes them with the report.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Value.h"

// Installs the hooks, opens this run's report file and sends the reports of a crashed run.
void InstallUncaughtExceptionHandler();

class QBUncaughtExceptionHandler : public std::enable_shared_from_this<QBUncaughtExceptionHandler> {
public:
    static constexpr const char* kSignalExceptionName = "UncaughtExceptionHandlerSignalExceptionName";
    static constexpr const char* kSignalKey = "UncaughtExceptionHandlerSignalKey";
    static constexpr const char* kAddressesKey = "UncaughtExceptionHandlerAddressesKey";
    static constexpr int kMaximum = 10;

    // A fault as it is reported.
    struct FaultRecord {
        std::string name;
        std::string reason;
        os::Value userInfo = os::Value::object();
        bool isSignal() const { return name == kSignalExceptionName; }
    };

    bool dismissed = false;

    // The record of a signal: its name, the localized reason with the number, the signal and the
    // calling thread's stack.
    static FaultRecord signalRecord(int signal);

    // The calling thread's stack, at most 128 frames, innermost first, one symbolised frame each.
    static std::vector<std::string> backtrace();

    // On the main thread: report, alert, wait for an answer, remove the hooks, re-raise.
    void handleException(const FaultRecord& record);
    void sendCaughtException(const FaultRecord& record);
    void validateAndSaveCriticalApplicationData() {}

    // The report text; date is "yyyyMMdd HH:mm:ss".
    static std::string reportText(const FaultRecord& record, const std::string& date, const std::string& model,
                                  const std::string& osVersion, int networkStatus);
    static std::string reportText(const FaultRecord& record);
    // The body for System::sentErrorLog: "UserName" (nickname or "游客"), "AppEName" (left out
    // without a subject), "AppVersion" ("越狱版<build>"), "Content".
    static os::Value errorLogBody(const std::string& content);
    // The same without "Content", for the user (the session's "userInfo") and the chosen subject.
    static os::Value reportFields(const os::Value& userInfo);
    // Takes the application delegate's user and the chosen subject into the fields the signal
    // handler writes. Called by the session when either changes; main thread.
    static void updateReportFields();

    // The hook of uncaught exceptions (set as the terminate handler) and of the signals.
    static void exceptionHook();
    static void signalHook(int signal);
    // Back to the default handling of exceptions and the signals (SIGPIPE stays ignored).
    static void uninstall();

    // The file the signal handler appends to; the reports of a crashed run until the next start.
    static std::filesystem::path reportFilePath();
    // A report a crashed run left: its text and the fields of that run (None when the file did
    // not hold them; the body then takes this run's).
    struct PendingReport {
        std::string text;
        os::Value fields;
    };
    static std::vector<PendingReport> pendingReports();
    // Sends every report the file holds (on a global queue), then empties the file.
    static void sendPendingReports();

    // Kept current by the application delegate: read by the signal handler.
    static void setNetworkStatus(int status);
    static int faultCount();

    // Tests: the last step (raising again) is skipped when off; the counter starts again.
    static void setRaisesAgain(bool on);
    static void resetFaultCount();
};
