/*
 * Catches uncaught C++ exceptions through the terminate handler and fatal signals through
 * sigaction, both counted by one atomic counter. The exception path builds a FaultRecord with a
 * symbolised stack and hands it synchronously to the main thread, which sends it, shows an alert
 * and waits for an answer; then it chains to the previous terminate handler and aborts. The signal
 * path uses only buffers filled ahead of time by InstallUncaughtExceptionHandler and
 * updateReportFields, writing a fields line, the report text, the raw stack and a separator to a
 * descriptor held open for the run. The next installation reads that file back into
 * PendingReports, empties it and sends them from a global queue.
 */
#include "core/session/QBUncaughtExceptionHandler.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>
#include <unwind.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <sstream>
#include <typeinfo>

#include "core/net/System.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "platform/os/Bundle.h"
#include "platform/os/Device.h"
#include "platform/os/Dispatch.h"
#include "platform/os/LocalTime.h"
#include "platform/os/Paths.h"
#include "platform/os/Reachability.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/Window.h"

namespace fs = std::filesystem;

namespace {

// The signals setSignalHandlers changes, both when installing the hook and when restoring SIG_DFL.
constexpr int kSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS};
// Ends each report in the file; report texts never contain it.
constexpr char kSeparator[] = "\x1e\n";

// Shared by both hooks: every fault increments it, and past kMaximum the hooks stop reporting.
std::atomic<int> gFaultCount{0};
std::atomic<int> gNetworkStatus{0};
// Changed only through setRaisesAgain; when false, neither hook re-raises, calls the previous
// terminate handler or aborts.
std::atomic<bool> gRaisesAgain{true};
// -1 until installation opens the report file; swapped atomically, so a handler reads either the
// old or the new descriptor.
std::atomic<int> gReportFd{-1};
std::terminate_handler gPreviousTerminate = nullptr;
// Keeps gPreviousTerminate from being overwritten with this file's own hook when installation runs
// twice.
bool gInstalled = false;

// What the signal handler writes, prepared while allocating is still allowed.
// The body's fields as one line of JSON, in two buffers: the one not in use is written, then
// made current, so that a handler always reads a whole line.
char gFields[2][1024];
// Index, 0 or 1, of the gFields buffer the signal handler reads.
std::atomic<int> gFieldsCurrent{0};
char gModel[128];
char gOsVersion[128];
char gReasonPrefix[256];
char gReasonSuffix[256];
// Seconds east of UTC from tm_gmtoff, fixed at installation; a later change of zone or daylight
// saving does not reach signal reports.
long gUtcOffset = 0;

void copyTo(char* dst, size_t size, const std::string& s) {
    // Truncates to size - 1 bytes and always terminates: a 200-character model in 128 bytes keeps
    // 127.
    size_t n = std::min(size - 1, s.size());
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

// A fixed buffer filled without allocating.
struct Buffer {
    char data[4096];
    size_t size = 0;
    void add(const char* s) {
        while (*s && size < sizeof data) data[size++] = *s++;
    }
    // Writes v in decimal, zero-padded on the left to width digits (at most 23): number(7, 2) adds
    // "07", number(-5) adds "-5". Bytes past the 4096 limit are dropped.
    void number(long v, int width = 0) {
        char digits[24];
        int n = 0;
        bool negative = v < 0;
        unsigned long u = negative ? static_cast<unsigned long>(-v) : static_cast<unsigned long>(v);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u && n < 23);
        while (n < width && n < 23) digits[n++] = '0';
        if (negative && size < sizeof data) data[size++] = '-';
        while (n && size < sizeof data) data[size++] = digits[--n];
    }
};

// Loops because write may take fewer bytes than asked; an error or a zero return abandons the
// rest, since a signal handler has nowhere to report it.
void writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Local "yyyyMMdd HH:mm:ss" from the clock and the offset taken at installation.
void addDate(Buffer& b) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The offset is added before splitting into days, so both the date and the hour are local.
    long t = static_cast<long>(ts.tv_sec) + gUtcOffset;
    // Floor division for times before 1970: t = -1 gives days -1 and secs 86399.
    long days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    long secs = t - days * 86400;
    // Civil date from days since 1970 (Howard Hinnant's algorithm).
    long z = days + 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    long d = doy - (153 * mp + 2) / 5 + 1;
    long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    // Padded to the layout of localDate's "%Y%m%d %H:%M:%S", so signal and exception reports read
    // alike.
    b.number(y, 4);
    b.number(m, 2);
    b.number(d, 2);
    b.add(" ");
    b.number(secs / 3600, 2);
    b.add(":");
    b.number(secs / 60 % 60, 2);
    b.add(":");
    b.number(secs % 60, 2);
}

std::string demangled(const char* name) {
    int status = 0;
    char* s = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // Falls back to the mangled name when demangling fails.
    std::string out = status == 0 && s ? s : name;
    std::free(s);
    return out;
}

std::string localDate() { return os::localTimeText("%Y%m%d %H:%M:%S"); }

std::string signalReason(int signal) {
    // Only the first "%d" is replaced; this runs where allocating is allowed.
    std::string format = os::Bundle::localizedString("Signal %d was raised.");
    auto at = format.find("%d");
    if (at == std::string::npos) return format;
    return format.substr(0, at) + std::to_string(signal) + format.substr(at + 2);
}

void setSignalHandlers(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // SA_ONSTACK runs the handlers on the stack sigaltstack installs, so a handler still has room
    // when the thread's own stack is exhausted.
    sa.sa_flags = SA_ONSTACK;
    for (int s : kSignals) sigaction(s, &sa, nullptr);
}

// The stack's return addresses, callers after callees, without this function's own. Through the
// unwinder the program links: glibc's backtrace() opens its own on first use, which a signal
// handler may not do, and opening it ahead at start cost the start a first unwind (half a
// millisecond).
[[gnu::noinline]] int stackFrames(void** frames, int capacity) {
    struct Walk {
        void** frames;
        int capacity;
        int count;  // -1 while at this function's own frame
        _Unwind_Word cfa;
    } walk{frames, capacity, -1, 0};
    _Unwind_Backtrace(
        [](_Unwind_Context* context, void* arg) {
            auto& w = *static_cast<Walk*>(arg);
            // The first callback is stackFrames' own frame; count starting at -1 skips it.
            if (w.count >= 0) {
                w.frames[w.count] = reinterpret_cast<void*>(_Unwind_GetIP(context));
                // A frame that repeats the one before at the same place: the unwinder is stuck.
                const _Unwind_Word cfa = _Unwind_GetCFA(context);
                if (w.count > 0 && w.frames[w.count - 1] == w.frames[w.count] && cfa == w.cfa) return _URC_END_OF_STACK;
                w.cfa = cfa;
            }
            // Stops once capacity frames are stored, so frames is never written past its end.
            return ++w.count == w.capacity ? _URC_END_OF_STACK : _URC_NO_REASON;
        },
        &walk);
    // count stays -1 when the unwinder reported nothing.
    int n = walk.count < 0 ? 0 : walk.count;
    if (n > 0 && !frames[n - 1]) --n;  // the unwinder's null above _start
    return n;
}

}  // namespace

void InstallUncaughtExceptionHandler() {
    // Prepared now: the signal handler may not allocate, read the locale or the time zone.
    copyTo(gModel, sizeof gModel, os::Device::model());
    copyTo(gOsVersion, sizeof gOsVersion, os::Device::systemVersion());
    std::string format = os::Bundle::localizedString("Signal %d was raised.");
    auto at = format.find("%d");
    // Splits the localized format around "%d" so the handler writes prefix, number and suffix
    // without formatting; without "%d" the whole text is the prefix.
    copyTo(gReasonPrefix, sizeof gReasonPrefix, at == std::string::npos ? format : format.substr(0, at));
    copyTo(gReasonSuffix, sizeof gReasonSuffix, at == std::string::npos ? "" : format.substr(at + 2));
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    gUtcOffset = tm.tm_gmtoff;

    // Fills gFields before any handler can run.
    QBUncaughtExceptionHandler::updateReportFields();

    // The reports a crashed run left, then this run's file.
    QBUncaughtExceptionHandler::sendPendingReports();
    // O_APPEND keeps every write at the end of the file; a failed open stores -1, and the signal
    // handler then writes nothing.
    int fd = ::open(QBUncaughtExceptionHandler::reportFilePath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // The new descriptor is stored before the old one is closed, so the stored value is never one
    // already closed.
    int old = gReportFd.exchange(fd);
    if (old >= 0) ::close(old);

    // A stack of its own, so that a stack overflow can still be reported.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);

    auto previous = std::set_terminate(QBUncaughtExceptionHandler::exceptionHook);
    if (!gInstalled) gPreviousTerminate = previous;
    gInstalled = true;
    setSignalHandlers(QBUncaughtExceptionHandler::signalHook);
    std::signal(SIGPIPE, SIG_IGN);
}

QBUncaughtExceptionHandler::FaultRecord QBUncaughtExceptionHandler::signalRecord(int signal) {
    FaultRecord record;
    record.name = kSignalExceptionName;
    record.reason = signalReason(signal);
    record.userInfo.set(kSignalKey, signal);
    os::Value symbols = os::Value::array();
    // The stack is that of the thread calling signalRecord.
    for (auto& s : backtrace()) symbols.push_back(s);
    record.userInfo.set(kAddressesKey, symbols);
    return record;
}

void QBUncaughtExceptionHandler::uninstall() {
    // Restores only when installed, so a second uninstall leaves the terminate handler alone.
    if (gInstalled) std::set_terminate(gPreviousTerminate);
    gInstalled = false;
    setSignalHandlers(SIG_DFL);
}

fs::path QBUncaughtExceptionHandler::reportFilePath() { return os::Paths::library() / "crash-reports.log"; }

void QBUncaughtExceptionHandler::setNetworkStatus(int status) { gNetworkStatus = status; }
int QBUncaughtExceptionHandler::faultCount() { return gFaultCount; }
void QBUncaughtExceptionHandler::setRaisesAgain(bool on) { gRaisesAgain = on; }
void QBUncaughtExceptionHandler::resetFaultCount() { gFaultCount = 0; }

std::vector<std::string> QBUncaughtExceptionHandler::backtrace() {
    void* frames[128];
    int n = stackFrames(frames, 128);
    std::vector<std::string> out;
    char** symbols = ::backtrace_symbols(frames, n);
    // When backtrace_symbols fails, each frame reads "?".
    for (int i = 0; i < n; ++i) out.emplace_back(symbols ? symbols[i] : "?");
    std::free(symbols);
    return out;
}

void QBUncaughtExceptionHandler::signalHook(int signal) {
    // Pre-increment: the eleventh fault is the first one not reported.
    if (++gFaultCount > kMaximum) {
        // Past the limit only this signal is reset to default before raising, so the raise takes
        // the default action instead of re-entering here.
        if (gRaisesAgain) {
            ::signal(signal, SIG_DFL);
            ::raise(signal);
        }
        return;
    }
    int fd = gReportFd.load();
    if (fd >= 0) {
        // Reads the buffer updateReportFields is not writing, so the line is whole; an empty line
        // is still written, and pendingReports drops it as no fields.
        const char* fields = gFields[gFieldsCurrent.load()];
        writeAll(fd, fields, std::strlen(fields));
        writeAll(fd, "\n", 1);
        Buffer b;
        // The same layout as reportText, so pendingReports can send the text as it stands.
        b.add("=============Signal崩溃报告=============\nexceptionDate:");
        addDate(b);
        b.add("\nhardwareModel:");
        b.add(gModel);
        b.add("\nosVersion:");
        b.add(gOsVersion);
        b.add("\nnetworkStatus:");
        b.number(gNetworkStatus.load());
        b.add("\nname:");
        b.add(kSignalExceptionName);
        b.add("\nreason:");
        // The reason is assembled as prefix, signal number, suffix.
        b.add(gReasonPrefix);
        b.number(signal);
        b.add(gReasonSuffix);
        b.add("\ncallStackSymbols:\n");
        writeAll(fd, b.data, b.size);
        void* frames[128];
        // Frames are symbolised straight into the file, one per line.
        int n = stackFrames(frames, 128);
        ::backtrace_symbols_fd(frames, n, fd);
        // The separator's two bytes, without its terminating null.
        writeAll(fd, kSeparator, sizeof kSeparator - 1);
    }
    if (gRaisesAgain) {
        // Resets every hooked signal to default before raising, so the raise reaches the default
        // action.
        setSignalHandlers(SIG_DFL);
        ::raise(signal);
    }
}

void QBUncaughtExceptionHandler::exceptionHook() {
    if (++gFaultCount > kMaximum) {
        if (gRaisesAgain) std::abort();
        return;
    }
    FaultRecord record;
    if (auto current = std::current_exception()) {
        try {
            // Rethrown only to learn its type and message.
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            record.name = demangled(typeid(e).name());
            record.reason = e.what();
        } catch (...) {
            // An exception not derived from std::exception has no what(), so only its type is
            // named and the reason stays empty.
            auto* type = abi::__cxa_current_exception_type();
            record.name = type ? demangled(type->name()) : "unknown";
        }
    } else {
        record.name = "std::terminate";
        record.reason = "terminate called without an active exception";
    }
    os::Value symbols = os::Value::array();
    for (auto& s : backtrace()) symbols.push_back(s);
    record.userInfo.set(kAddressesKey, symbols);
    // A new handler per fault holds that fault's dismissed flag; being owned by a shared_ptr lets
    // handleException use weak_from_this.
    auto handler = std::make_shared<QBUncaughtExceptionHandler>();
    // This thread waits until the main thread has reported and the alert was answered; the record
    // captured by reference outlives the call.
    os::dispatch::syncOnMain([&] { handler->handleException(record); });
    // The fault takes its course: the default handling reports the exception and aborts.
    if (gRaisesAgain) {
        // The previous terminate handler runs first; if it returns, abort still ends the process.
        if (gPreviousTerminate) gPreviousTerminate();
        std::abort();
    }
}

void QBUncaughtExceptionHandler::handleException(const FaultRecord& record) {
    // Sent before the alert, so the report goes out whichever button is chosen.
    sendCaughtException(record);
    validateAndSaveCriticalApplicationData();
    // Without a window nobody could answer the alert.
    if (ui::Window::keyWindow()) {
        // Either answer ends the wait.
        std::weak_ptr<QBUncaughtExceptionHandler> weak = weak_from_this();
        auto answered = [weak] {
            if (auto self = weak.lock()) self->dismissed = true;
        };
        kit::alert(os::Bundle::localizedString("alertTitle"), os::Bundle::localizedString("exceptionAlert"),
                   kit::AlertButton(os::Bundle::localizedString("quit"), answered),
                   {kit::AlertButton(os::Bundle::localizedString("send"), answered)});
        while (!dismissed) os::RunLoop::main().runUntil([this] { return dismissed; }, 0.001);
    }
    // Removed before raising, so the raise below takes the default action instead of re-entering
    // signalHook.
    uninstall();
    // Only a signal record carries its number in userInfo; an exception record skips this.
    if (record.isSignal() && gRaisesAgain) ::raise(static_cast<int>(record.userInfo[kSignalKey].intValue()));
}

void QBUncaughtExceptionHandler::sendCaughtException(const FaultRecord& record) {
    // The text uses the date, device and network status at the time of sending.
    auto body = errorLogBody(reportText(record));
    auto system = std::make_shared<System>();
    system->sentErrorLog(body.toJson());
}

std::string QBUncaughtExceptionHandler::reportText(const FaultRecord& record, const std::string& date, const std::string& model,
                                                   const std::string& osVersion, int networkStatus) {
    std::ostringstream s;
    s << (record.isSignal() ? "=============Signal崩溃报告=============" : "=============Exception崩溃报告=============")
      << "\nexceptionDate:" << date << "\nhardwareModel:" << model << "\nosVersion:" << osVersion
      << "\nnetworkStatus:" << networkStatus << "\nname:" << record.name << "\nreason:" << record.reason
      << "\ncallStackSymbols:";
    // One line per frame after "callStackSymbols:"; a record without addresses ends at that
    // heading.
    for (const auto& line : record.userInfo[kAddressesKey].items()) s << "\n" << line.stringValue();
    return s.str();
}

std::string QBUncaughtExceptionHandler::reportText(const FaultRecord& record) {
    return reportText(record, localDate(), os::Device::model(), os::Device::systemVersion(), os::Reachability::currentStatus());
}

os::Value QBUncaughtExceptionHandler::reportFields(const os::Value& userInfo) {
    // The login keeps the nickname under "NickName"; "NiCheng" is the older key.
    std::string nick = userInfo["NickName"].stringValue();
    if (nick.empty()) nick = userInfo["NiCheng"].stringValue();
    os::Value fields = os::Value::object(
        {{"UserName", nick.empty() ? std::string("游客") : nick}, {"AppVersion", "越狱版" + os::Bundle::buildVersion()}});
    std::string subject = QBHelper::getSubjectEName();
    // A subject with an empty name leaves "AppEName" out.
    if (!subject.empty()) fields.set("AppEName", subject);
    return fields;
}

namespace {

os::Value currentUser() {
    auto app = QBHelper::getAppdelegate();
    // Without an application delegate the user is an empty Value, and reportFields falls back to
    // its default nickname.
    return app ? app->userSession()["userInfo"] : os::Value();
}

}  // namespace

os::Value QBUncaughtExceptionHandler::errorLogBody(const std::string& content) {
    os::Value body = reportFields(currentUser());
    body.set("Content", content);
    return body;
}

void QBUncaughtExceptionHandler::updateReportFields() {
    std::string line = reportFields(currentUser()).toJson();
    // A line that does not fit is left out: the report then goes with the next run's fields.
    if (line.size() >= sizeof gFields[0]) line.clear();
    int spare = 1 - gFieldsCurrent.load();
    copyTo(gFields[spare], sizeof gFields[spare], line);
    gFieldsCurrent = spare;
}

std::vector<QBUncaughtExceptionHandler::PendingReport> QBUncaughtExceptionHandler::pendingReports() {
    std::ifstream in(reportFilePath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();
    std::vector<PendingReport> out;
    size_t start = 0;
    // start = at + 2 steps past the two-byte separator; text after the last separator is not read.
    for (size_t at; (at = all.find(kSeparator, start)) != std::string::npos; start = at + 2) {
        std::string report = all.substr(start, at - start);
        // Drops the newline backtrace_symbols_fd leaves before the separator.
        if (!report.empty() && report.back() == '\n') report.pop_back();
        // The first line holds the fields of the run (JSON never spans lines), the text follows.
        PendingReport pending;
        // A report that begins with the header line has no fields line; otherwise the first line
        // is parsed, and removed even when it is not a JSON object.
        if (size_t eol = report.find('\n'); eol != std::string::npos && report.compare(0, 13, "=============") != 0) {
            if (auto fields = os::Value::parseJson(std::string_view(report).substr(0, eol)); fields && fields->isObject())
                pending.fields = std::move(*fields);
            report.erase(0, eol + 1);
        }
        pending.text = std::move(report);
        // Empty reports are skipped.
        if (!pending.text.empty()) out.push_back(std::move(pending));
    }
    return out;
}

void QBUncaughtExceptionHandler::sendPendingReports() {
    auto reports = pendingReports();
    std::error_code ec;
    // Emptied before sending, so a report whose send fails is not sent again; ec takes the error
    // when the file does not exist yet.
    fs::resize_file(reportFilePath(), 0, ec);
    if (reports.empty()) return;
    std::vector<std::string> bodies;
    for (const auto& r : reports) {
        // A report without its run's fields takes the current user's and subject's.
        os::Value body = r.fields.isObject() ? r.fields : reportFields(currentUser());
        body.set("Content", r.text);
        bodies.push_back(body.toJson());
    }
    // Sent in the background: a server that does not answer must not hold up the start.
    os::dispatch::globalAsync([bodies = std::move(bodies)] {
        // A new System for each body.
        for (const auto& b : bodies) std::make_shared<System>()->sentErrorLog(b);
    });
}
