/*
 * Tests QBUncaughtExceptionHandler, aliased as Handler. It covers the report text built for an
 * exception or a signal, the body posted to the error log, and the hooks that
 * InstallUncaughtExceptionHandler installs. Signal tests work in one of two ways: they raise the
 * signal in a death-test child and read the report it left from the parent with pendingReports(),
 * or they call signalHook directly after setRaisesAgain(false) so the process survives.
 * sendPendingReports posts saved reports to the test server with the user and subject fields
 * captured at crash time. TearDown turns re-raising back on and clears the fault count.
 */
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "core/session/QBUncaughtExceptionHandler.h"
#include "platform/os/Bundle.h"
#include "platform/os/Log.h"
#include "platform/os/UserDefaults.h"
#include "tests/core/session/CoreFixture.h"

using os::Value;
using Handler = QBUncaughtExceptionHandler;

namespace {

// Always throws std::logic_error; the death test calls it from a noexcept lambda so the throw ends
// in std::terminate.
[[noreturn]] void failWith(const char* what) { throw std::logic_error(what); }

class CrashTest : public CoreFixture {
protected:
    void TearDown() override {
        Handler::setRaisesAgain(true);
        Handler::resetFaultCount();
        CoreFixture::TearDown();
    }
    // Returns the installed handler for a signal without changing it, by passing a null new
    // action.
    static void (*handlerOf(int signal))(int) {
        struct sigaction sa {};
        sigaction(signal, nullptr, &sa);
        return sa.sa_handler;
    }
    static std::string loc(const char* key) { return os::Bundle::localizedString(key); }
};

TEST_F(CrashTest, ReportText) {
    Handler::FaultRecord exception{"std::runtime_error", "书签丢失", Value::object()};
    exception.userInfo.set(Handler::kAddressesKey, Value::array({"0 qbank main", "1 libc start"}));
    exception.userInfo.set("Page", 3);
    // The date, hardware model, OS version and network status are arguments, so the whole text is
    // fixed. The stack lines come from the addresses key, and the extra Page entry does not
    // appear.
    EXPECT_EQ(Handler::reportText(exception, "20140305 10:07:09", "x86_64", "6.1", 2),
              "=============Exception崩溃报告=============\n"
              "exceptionDate:20140305 10:07:09\n"
              "hardwareModel:x86_64\n"
              "osVersion:6.1\n"
              "networkStatus:2\n"
              "name:std::runtime_error\n"
              "reason:书签丢失\n"
              "callStackSymbols:\n"
              "0 qbank main\n"
              "1 libc start");

    // signalRecord fills userInfo with the signal number and a captured stack, so only the
    // record's structure is checked.
    auto signal = Handler::signalRecord(SIGFPE);
    EXPECT_TRUE(signal.isSignal());
    EXPECT_EQ(signal.userInfo[Handler::kSignalKey], Value(SIGFPE));
    EXPECT_FALSE(signal.userInfo[Handler::kAddressesKey].empty());
    auto text = Handler::reportText(signal, "20140305 10:07:09", "x86_64", "6.1", 0);
    EXPECT_EQ(text.rfind("=============Signal崩溃报告=============\n", 0), 0u);
    // The reason is built the same way the handler builds it: the localized format with %d
    // replaced by the signal number.
    std::string reason = loc("Signal %d was raised.");
    reason.replace(reason.find("%d"), 2, std::to_string(SIGFPE));
    EXPECT_NE(text.find("\nname:UncaughtExceptionHandlerSignalExceptionName\nreason:" + reason + "\ncallStackSymbols:\n"),
              std::string::npos)
        << text;
    // The text ends on the last frame, with no trailing newline.
    EXPECT_NE(text.back(), '\n');
}

TEST_F(CrashTest, ErrorLogBody) {
    struct Case {
        const char* name;
        Value userInfo, subject;
        Value expected;
    };
    const Value subject = Value::object({{"Key", "英语"}, {"Value", "quenlowcore"}});
    const std::string version = "越狱版" + os::Bundle::buildVersion();
    // UserName is the nickname from NickName or NiCheng, even when a UserName is also present, and
    // falls back to the guest label when no user is set. AppEName appears only with a saved
    // subject, and AppVersion is a fixed prefix before the build version.
    const Case cases[] = {
        {"guest without a subject", Value(), Value(),
         Value::object({{"UserName", "游客"}, {"AppVersion", version}, {"Content", "c"}})},
        {"logged in", Value::object({{"UserName", "student1"}, {"NickName", "小林"}}), subject,
         Value::object({{"UserName", "小林"}, {"AppEName", "quenlowcore"}, {"AppVersion", version}, {"Content", "c"}})},
        {"nickname under the older key", Value::object({{"NiCheng", "阿诚"}}), subject,
         Value::object({{"UserName", "阿诚"}, {"AppEName", "quenlowcore"}, {"AppVersion", version}, {"Content", "c"}})},
    };
    for (const auto& c : cases) {
        if (c.userInfo.isNone())
            app->userSession().erase("userInfo");
        else
            app->userSession().set("userInfo", c.userInfo);
        os::UserDefaults::standardUserDefaults().setObject(c.subject, "saveAppName");
        EXPECT_EQ(Handler::errorLogBody("c"), c.expected) << c.name;
    }
}

TEST_F(CrashTest, SignalLeavesAReportThatTheNextStartSendsWithTheCrashedRunsFields) {
    ::testing::FLAGS_gtest_death_test_style = "fast";
    const Value subject = Value::object({{"Key", "英语"}, {"Value", "quenlowcore"}});
    // In the child, the handler captures the session's user and subject and writes a report before
    // the re-raised signal kills the process; the report file stays for the parent to read.
    EXPECT_EXIT(
        {
            InstallUncaughtExceptionHandler();
            Handler::setNetworkStatus(2);
            app->userSession().set("userInfo", Value::object({{"UserName", "student1"}, {"NickName", "小林"}}));
            app->userSession().set("saveAppName", subject);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    auto reports = Handler::pendingReports();
    ASSERT_EQ(reports.size(), 1u);
    const auto& text = reports[0].text;
    std::string reason = loc("Signal %d was raised.");
    reason.replace(reason.find("%d"), 2, std::to_string(SIGSEGV));
    // The date must be an eight-digit day plus a time, and the network status must be the 2 set in
    // the child.
    EXPECT_TRUE(std::regex_search(text, std::regex("^=============Signal崩溃报告=============\n"
                                                   "exceptionDate:[0-9]{8} [0-9]{2}:[0-9]{2}:[0-9]{2}\n"
                                                   "hardwareModel:.+\nosVersion:.*\nnetworkStatus:2\n"
                                                   "name:UncaughtExceptionHandlerSignalExceptionName\n")))
        << text;
    EXPECT_NE(text.find("\nreason:" + reason + "\ncallStackSymbols:\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '\n');
    // The stack as the handler walked it: a line a frame, from the handler down through this test
    // program's own frames to the C library's start.
    std::istringstream frames(text.substr(text.find("callStackSymbols:\n") + 18));
    // The test binary's file name, read from /proc/self/exe, marks the frames that belong to this
    // program.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    int lines = 0, ours = 0;
    for (std::string line; std::getline(frames, line); ++lines) {
        // Every frame line carries a ")[0x" address marker.
        EXPECT_NE(line.find(")[0x"), std::string::npos) << line;
        ours += line.find(program) != std::string::npos;
    }
    // At least three frames are the program's own, and at least one more lies outside it.
    EXPECT_GE(ours, 3) << text;
    EXPECT_GE(lines, ours + 1) << text;

    // The next run has another user and no subject: the report still names the crashed run's.
    startServer();
    app->userSession().set("userInfo", Value::object({{"NickName", "阿诚"}}));
    Handler::sendPendingReports();
    // Sending empties the pending list.
    EXPECT_TRUE(Handler::pendingReports().empty());
    ASSERT_TRUE(waitFor([&] { return !server->errorLogs().empty(); }));
    auto logs = server->errorLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["Content"].str(), text);
    // The fields are the crashed run's (its nickname and subject), not the nickname set just
    // before sending.
    EXPECT_EQ(logs[0]["UserName"].str(), "小林");
    EXPECT_EQ(logs[0]["AppEName"].str(), "quenlowcore");
    EXPECT_EQ(logs[0]["AppVersion"].str(), "越狱版" + os::Bundle::buildVersion());
}

TEST_F(CrashTest, ReportFieldsFollowTheUserAndTheSubject) {
    // With re-raising off, signalHook returns, so reportOfASignalNow can write a fresh report
    // after each change within one process.
    Handler::setRaisesAgain(false);
    InstallUncaughtExceptionHandler();
    struct Step {
        const char* name;
        std::function<void()> change;
        Value expected;  // the fields a signal now would write
    };
    const std::string version = "越狱版" + os::Bundle::buildVersion();
    // The captured fields follow each change to userInfo and saveAppName. In the last step, a
    // 2000-character nickname leaves the report with no fields, but its text is still written.
    const Step steps[] = {
        {"a guest without a subject", [] {}, Value::object({{"UserName", "游客"}, {"AppVersion", version}})},
        {"a login",
         [&] {
             app->userSession().set("userInfo", Value::object({{"NickName", "小林"}}));
         },
         Value::object({{"UserName", "小林"}, {"AppVersion", version}})},
        {"a subject for this run",
         [&] {
             app->userSession().set("saveAppName", Value::object({{"Value", "quenloworal"}}));
         },
         Value::object({{"UserName", "小林"}, {"AppEName", "quenloworal"}, {"AppVersion", version}})},
        {"a logout", [&] { app->userSession().erase("userInfo"); },
         Value::object({{"UserName", "游客"}, {"AppEName", "quenloworal"}, {"AppVersion", version}})},
        {"a nickname too long to keep leaves the fields to the next run",
         [&] {
             app->userSession().set("userInfo", Value::object({{"NickName", std::string(2000, 'x')}}));
         },
         Value()},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        auto report = reportOfASignalNow();
        EXPECT_EQ(report.fields, step.expected);
        EXPECT_EQ(report.text.rfind("=============Signal崩溃报告=============\n", 0), 0u);
    }
}

TEST_F(CrashTest, AtMostTenFaultsPerRun) {
    Handler::setRaisesAgain(false);
    InstallUncaughtExceptionHandler();
    EXPECT_EQ(handlerOf(SIGBUS), &Handler::signalHook);
    EXPECT_EQ(handlerOf(SIGPIPE), SIG_IGN) << "a closed socket ends nothing";
    // Twelve direct calls raise the count to 12, but only ten reports are kept.
    for (int i = 0; i < 12; ++i) Handler::signalHook(SIGFPE);
    EXPECT_EQ(Handler::faultCount(), 12);
    EXPECT_EQ(Handler::pendingReports().size(), 10u);
    // uninstall returns every hooked signal to its default action.
    Handler::uninstall();
    for (int s : {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS}) EXPECT_EQ(handlerOf(s), SIG_DFL) << s;
}

TEST_F(CrashTest, UncaughtExceptionIsSentThenAnsweredThenTheHooksGo) {
    startServer();
    Handler::setRaisesAgain(false);
    InstallUncaughtExceptionHandler();
    std::vector<std::string> alert;
    // Runs while exceptionHook waits on its alert: it records the alert, checks that the report
    // was already sent, then presses send.
    os::RunLoop::main().post([&] {
        auto a = ui::testing::visibleAlert();
        if (!a) return;
        alert = {a->title(), a->message(), a->buttonTitleAtIndex(0), a->buttonTitleAtIndex(1)};
        EXPECT_EQ(server->errorLogs().size(), 1u) << "sent before the alert shows";
        ui::testing::pressAlertButton(loc("send"));
    });
    try {
        throw std::runtime_error("书签丢失");
    } catch (...) {
        // Called inside a catch block so the hook can read the current exception's type and
        // message.
        Handler::exceptionHook();
    }
    EXPECT_EQ(alert, (std::vector<std::string>{loc("alertTitle"), loc("exceptionAlert"), loc("quit"), loc("send")}));
    auto logs = server->errorLogs();
    ASSERT_EQ(logs.size(), 1u);
    const std::string content = logs[0]["Content"].str();
    EXPECT_EQ(content.rfind("=============Exception崩溃报告=============\n", 0), 0u);
    EXPECT_NE(content.find("\nname:std::runtime_error\nreason:书签丢失\ncallStackSymbols:\n"), std::string::npos);
    // The session has no userInfo, so the guest label is sent.
    EXPECT_EQ(logs[0]["UserName"].str(), "游客");
    EXPECT_EQ(handlerOf(SIGSEGV), SIG_DFL) << "the hooks are gone after one fault";
}

TEST_F(CrashTest, AnsweredExceptionEndsTheProcess) {
    // The child runs the test again from the start (its own server): forking a process whose
    // server threads may hold locks can hang the child.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    startServer();
    // The expected output needs the posted callback to have seen the alert with one report sent,
    // followed by terminate's message for the uncaught logic_error.
    EXPECT_DEATH(
        {
            InstallUncaughtExceptionHandler();
            os::RunLoop::main().post([this] {
                if (auto a = ui::testing::visibleAlert()) {
                    os::log::info("alert shown, reports sent: " + std::to_string(server->errorLogs().size()));
                    ui::testing::pressAlertButton(loc("quit"));
                }
            });
            // Nothing may catch it: it leaves a function that throws nothing.
            []() noexcept { failWith("题号越界"); }();
        },
        "alert shown, reports sent: 1\n(.|\n)*terminate called after throwing an instance of 'std::logic_error'");
}

}  // namespace

namespace {
// Recurses until the stack runs out.
int deeper(volatile int* p) {
    // A 256-int volatile array makes every level occupy stack, and the reads through it cannot be
    // skipped.
    volatile int pad[256];
    pad[0] = *p;
    // pad[0] copies the caller's first element, which starts at 1, so the base case is never
    // reached and the recursion runs until the stack is exhausted.
    if (pad[0] < 0) return 0;
    return deeper(pad) + pad[1];
}
}  // namespace

TEST_F(CrashTest, AStackOverflowIsReportedFromTheHandlersOwnStack) {
    ::testing::FLAGS_gtest_death_test_style = "fast";
    // The SIGSEGV from running off the stack can only be handled if the handler runs on a separate
    // stack; the child still dies by that signal.
    EXPECT_EXIT(
        {
            InstallUncaughtExceptionHandler();
            volatile int start = 1;
            deeper(&start);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    auto reports = Handler::pendingReports();
    ASSERT_EQ(reports.size(), 1u);
    const auto& text = reports[0].text;
    // The header's newline plus one newline between each pair of frames, with none after the last,
    // gives 128 newlines for 128 frames.
    auto at = text.find("callStackSymbols:\n");
    ASSERT_NE(at, std::string::npos) << text;
    // The walk stops at its bound, deep in the recursion, rather than running off the stack.
    EXPECT_EQ(std::count(text.begin() + at, text.end(), '\n'), 128) << text;
}
