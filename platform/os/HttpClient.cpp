#include "platform/os/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <sys/mman.h>

#include "platform/os/AtomicFile.h"
#include "platform/os/Curl.h"
#include "platform/os/Dispatch.h"
#include "platform/os/Value.h"

namespace os {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// libcurl once it is open: only code that holds a handle of it, or checked curl::library(), calls this.
const curl::Library& lib() { return *curl::library(); }

struct EasyFree {
    void operator()(CURL* e) const { lib().easy_cleanup(e); }
};
struct MultiFree {
    void operator()(CURLM* m) const { lib().multi_cleanup(m); }
};
struct SlistFree {
    void operator()(curl_slist* l) const { lib().slist_free_all(l); }
};
using EasyHandle = std::unique_ptr<CURL, EasyFree>;
using MultiHandle = std::unique_ptr<CURLM, MultiFree>;
using SlistHandle = std::unique_ptr<curl_slist, SlistFree>;

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

std::optional<std::uint64_t> parseNumber(std::string_view s) {
    s = trim(s);
    std::uint64_t n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return n;
}

// Received bytes per second of wall time, in one-second buckets.
class Bandwidth {
public:
    void add(std::uint64_t n) {
        auto sec = secondNow();
        std::lock_guard lock(m_);
        if (buckets_.empty() || buckets_.back().first != sec) buckets_.emplace_back(sec, 0);
        buckets_.back().second += n;
        while (buckets_.size() > kWindow + 1) buckets_.pop_front();
        if (!started_) {
            started_ = true;
            first_ = Clock::now();
        }
    }
    double average() const {
        auto sec = secondNow();
        std::lock_guard lock(m_);
        if (!started_) return 0;
        std::uint64_t sum = 0;
        for (auto& [s, n] : buckets_)
            if (s + kWindow > sec) sum += n;
        double span = std::chrono::duration<double>(Clock::now() - first_).count();
        span = std::clamp(span, 1.0, static_cast<double>(kWindow));
        return static_cast<double>(sum) / span;
    }

private:
    static constexpr std::int64_t kWindow = 5;
    static std::int64_t secondNow() {
        return std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    }
    mutable std::mutex m_;
    std::deque<std::pair<std::int64_t, std::uint64_t>> buckets_;
    bool started_ = false;
    Clock::time_point first_;
};

std::mutex gFreeSpaceMutex;
std::function<std::uint64_t(const fs::path&)> gFreeSpace;  // tests' stand-in for the disk

// Bytes free for us on the disk of folder; nothing when the disk does not say.
std::optional<std::uint64_t> freeSpaceOf(const fs::path& folder) {
    {
        std::lock_guard lock(gFreeSpaceMutex);
        if (gFreeSpace) return gFreeSpace(folder);
    }
    std::error_code ec;
    auto space = fs::space(folder, ec);
    if (ec) return std::nullopt;
    return space.available;
}

HttpError errorFor(CURLcode rc, long osErrno) {
    switch (rc) {
        case CURLE_OK: return HttpError::None;
        case CURLE_OPERATION_TIMEDOUT: return HttpError::Timeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return HttpError::HostNotFound;
        case CURLE_COULDNT_CONNECT: return osErrno == ECONNREFUSED ? HttpError::ConnectionRefused : HttpError::ConnectionFailed;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: return HttpError::BadUrl;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED: return HttpError::Tls;
        default: return HttpError::Transfer;
    }
}

}  // namespace

struct HttpStop::State {
    std::atomic<bool> pulled{false};
    std::mutex m;
    // The curl multi handle driving each transfer that carries it now (one entry a transfer):
    // pulled, it wakes them from their wait for sockets.
    std::vector<CURLM*> drivers;
};

HttpStop::HttpStop() : state_(std::make_shared<State>()) {}

void HttpStop::stop() {
    state_->pulled = true;
    std::lock_guard lock(state_->m);
    for (CURLM* m : state_->drivers) lib().multi_wakeup(m);
}

bool HttpStop::stopped() const { return state_->pulled; }

namespace detail {

struct QueueState {
    explicit QueueState(int limit) : limit(std::max(1, limit)) {}
    const int limit;
    int active = 0;  // worker thread only
    // Main thread only.
    std::size_t outstanding = 0;
    std::uint64_t generation = 0;  // moves on at every cancelAll
    bool cancelOnFailure = false;
    std::function<void()> onFinished;
    std::vector<std::weak_ptr<Transfer>> members;
};

class Engine;

// A large reply is written into memory the process has never touched, and each 4 KiB page of it
// costs a fault on first write: on a virtual machine that is tens of microseconds, more than the
// network's share of the transfer. Asked for huge pages, the kernel faults it in 2 MiB at a time.
static void preferHugePages(std::string& buffer) {
    constexpr std::uintptr_t kHuge = 2u << 20;
    if (buffer.capacity() < 4 * kHuge) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    const auto first = (begin + kHuge - 1) & ~(kHuge - 1), last = (begin + buffer.capacity()) & ~(kHuge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// One request from start to completion. Its curl callbacks run on the thread that drives it
// (the client's worker, or the caller of a synchronous request).
struct Transfer : std::enable_shared_from_this<Transfer> {
    enum class Outcome { Finished, Restarted };

    HttpRequest req;
    HttpClient::Completion done;
    std::shared_ptr<QueueState> queue;
    std::shared_ptr<HttpCookieJar> jar;
    std::shared_ptr<Bandwidth> bandwidth;
    std::weak_ptr<Engine> engine;
    bool async = false;
    std::atomic<bool> cancelled{false};
    bool delivered = false;  // main thread only

    EasyHandle easy;
    CURLM* multi = nullptr;  // the driver's, while easy is added to it
    SlistHandle headerList;
    char errbuf[CURL_ERROR_SIZE] = {};
    Clock::time_point startedAt;
    Clock::time_point lastActivity;
    bool timedOut = false;
    bool overdue = false;  // the time-out was the total limit, not silence
    bool halted = false;   // its stop was pulled
    std::shared_ptr<HttpStop::State> stopWatch;  // its stop, while it wakes this transfer's driver

    // The response being received.
    long status = 0;
    HttpHeaders headers;
    std::string body;
    bool responseHandled = false;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;

    // Download state.
    std::string tempPath;
    FileHandle file;
    bool rangeSent = false;
    bool restart = false;          // the server's answer to Range means starting the file over
    bool restarted = false;        // it was started over once already
    std::uint64_t resumeFrom = 0;  // temp file size when the request went out
    std::uint64_t base = 0;        // file offset where this transfer's bytes begin
    std::uint64_t total = 0;
    std::uint64_t sinceSpaceCheck = 0;  // bytes written since the disk was last looked at
    bool discardTemp = false;           // the file was refused: its temp file goes
    HttpError failure = HttpError::None;
    std::string failureText;

    // Looking at the disk costs a system call: while writing, once per this many bytes.
    static constexpr std::uint64_t kSpaceCheckBytes = 1 << 20;
    // An error reply to a download is held in memory: only its start is kept.
    static constexpr size_t kErrorBodyBytes = 64 * 1024;

    ~Transfer() { release(); }

    void touch() { lastActivity = Clock::now(); }

    void emit(std::function<void()> fn) {
        if (!async) {
            fn();
            return;
        }
        dispatch::mainAsync([self = shared_from_this(), fn = std::move(fn)] {
            if (!self->cancelled) fn();
        });
    }

    bool stopPulled() const { return req.stop && req.stop->stopped(); }

    // Its stop, pulled, wakes the driver's wait (released with the transfer).
    void watchStop() {
        if (!req.stop) return;
        stopWatch = req.stop->state_;
        std::lock_guard lock(stopWatch->m);
        stopWatch->drivers.push_back(multi);
    }
    void unwatchStop() {
        if (!stopWatch) return;
        {
            std::lock_guard lock(stopWatch->m);
            auto& drivers = stopWatch->drivers;
            if (auto it = std::find(drivers.begin(), drivers.end(), multi); it != drivers.end()) drivers.erase(it);
        }
        stopWatch.reset();
    }

    void release() {
        unwatchStop();
        file.reset();
        if (easy && multi) lib().multi_remove_handle(multi, easy.get());
        easy.reset();
        headerList.reset();
    }

    // Builds the curl handle and adds it to m. False when curl could not make a handle.
    bool start(CURLM* m) {
        multi = m;
        easy.reset(lib().easy_init());
        CURL* e = easy.get();
        if (!e) return false;
        lib().easy_setopt(e, CURLOPT_URL, req.url.c_str());
        lib().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        lib().easy_setopt(e, CURLOPT_FOLLOWLOCATION, req.followRedirects ? 1L : 0L);
        lib().easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
        lib().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        lib().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        lib().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        lib().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        lib().easy_setopt(e, CURLOPT_BUFFERSIZE, 128L * 1024);
        lib().easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
        lib().easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        lib().easy_setopt(e, CURLOPT_HEADERDATA, this);
        lib().easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
        lib().easy_setopt(e, CURLOPT_WRITEDATA, this);
        lib().easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onXferInfo);
        lib().easy_setopt(e, CURLOPT_XFERINFODATA, this);
        lib().easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        if (req.method == HttpRequest::Method::Post) {
            lib().easy_setopt(e, CURLOPT_POST, 1L);
            lib().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
            lib().easy_setopt(e, CURLOPT_POSTFIELDS, req.body.data());
        } else {
            lib().easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }

        curl_slist* list = nullptr;
        bool ownCookie = false;
        for (auto& [name, value] : req.headers) {
            ownCookie = ownCookie || equalsNoCase(name, "Cookie");
            // "Name:" would make curl drop the header; "Name;" sends it empty.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            list = lib().slist_append(list, line.c_str());
        }
        list = lib().slist_append(list, "Expect:");
        // A body goes with the Content-Type its caller gave, or none (curl would call it a form).
        if (req.method == HttpRequest::Method::Post &&
            std::none_of(req.headers.begin(), req.headers.end(), [](auto& h) { return equalsNoCase(h.first, "Content-Type"); }))
            list = lib().slist_append(list, "Content-Type:");
        if (!ownCookie) {
            std::string cookie = jar->headerFor(req.url);
            if (!cookie.empty()) list = lib().slist_append(list, ("Cookie: " + cookie).c_str());
        }
        headerList.reset(list);
        lib().easy_setopt(e, CURLOPT_HTTPHEADER, list);

        if (!req.destination.empty()) {
            tempPath = req.destination.string() + ".temp";
            std::error_code ec;
            auto size = fs::file_size(tempPath, ec);
            if (!ec && size > 0 && !restarted) {
                resumeFrom = size;
                rangeSent = true;
                lib().easy_setopt(e, CURLOPT_RANGE, (std::to_string(size) + "-").c_str());
            }
        }
        touch();
        startedAt = lastActivity;
        watchStop();
        if (lib().multi_add_handle(multi, e) != CURLM_OK) return false;
        if (req.onStarted) emit([self = shared_from_this()] { self->req.onStarted(); });
        return true;
    }

    static size_t onHeader(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t len = size * n;
        t->touch();
        std::string_view line = trim(std::string_view(data, len));
        if (line.rfind("HTTP/", 0) == 0) {
            // A new response (after a redirect or an interim 100): only the last one counts.
            t->headers.clear();
            auto sp = line.find(' ');
            t->status = sp == std::string_view::npos ? 0 : static_cast<long>(parseNumber(line.substr(sp + 1, 3)).value_or(0));
            return len;
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return len;
        std::string name(trim(line.substr(0, colon)));
        std::string value(trim(line.substr(colon + 1)));
        if (equalsNoCase(name, "Set-Cookie")) {
            char* url = nullptr;
            lib().easy_getinfo(t->easy.get(), CURLINFO_EFFECTIVE_URL, &url);
            t->jar->setFromHeader(value, url ? std::string_view(url) : std::string_view(t->req.url));
        }
        t->headers.emplace_back(std::move(name), std::move(value));
        return len;
    }

    std::optional<std::string> headerValue(std::string_view name) const {
        for (auto it = headers.rbegin(); it != headers.rend(); ++it)
            if (equalsNoCase(it->first, name)) return it->second;
        return std::nullopt;
    }

    // The final response's headers are in: decide where its body goes. False stops the
    // transfer (a restart, a file refused for its size or the disk, or one that cannot be opened).
    bool handleResponse() {
        responseHandled = true;
        if (!req.destination.empty()) {
            auto length = parseNumber(headerValue("Content-Length").value_or(""));
            std::uint64_t coming = 0;  // the bytes this answer announces (0: not announced)
            if (status == 206) {
                // "bytes START-END/TOTAL" for exactly our offset, or the file starts over.
                auto range = headerValue("Content-Range").value_or("");
                auto sp = range.find(' '), dash = range.find('-'), slash = range.find('/');
                std::optional<std::uint64_t> first, last, whole;
                if (sp != std::string::npos && dash != std::string::npos && slash != std::string::npos && sp < dash &&
                    dash < slash) {
                    std::string_view r(range);
                    first = parseNumber(r.substr(sp + 1, dash - sp - 1));
                    last = parseNumber(r.substr(dash + 1, slash - dash - 1));
                    whole = parseNumber(r.substr(slash + 1));  // none for "*"
                }
                if (!first || !last || *first != resumeFrom || *last < *first || (whole && *last >= *whole)) {
                    restart = true;
                    return false;
                }
                base = *first;
                // Without a total the range's end stands for it (a hostile end may be the largest number).
                total = whole ? *whole : std::max(*last, *last + 1);
                coming = std::max(*last - *first, *last - *first + 1);
            } else if (status >= 200 && status < 300) {
                base = 0;  // a Range answered with the whole body: the temp file starts over
                total = length.value_or(0);
                coming = total;
            } else if (status == 416 && rangeSent) {
                restart = true;
                return false;
            } else {
                failure = HttpError::Status;
                failureText = "the server answered " + std::to_string(status);
            }
            if (failure == HttpError::None && !fileFits(total, coming)) return false;
            if (failure == HttpError::None) {
                file.reset(std::fopen(tempPath.c_str(), base > 0 ? "ab" : "wb"));
                if (!file) {
                    failure = HttpError::File;
                    failureText = "cannot write " + tempPath;
                    return false;
                }
                static constexpr size_t kFileBuffer = 256 * 1024;
                std::setvbuf(file.get(), nullptr, _IOFBF, kFileBuffer);
            }
        } else if (auto length = parseNumber(headerValue("Content-Length").value_or(""))) {
            if (*length > req.maxBodyBytes) {
                tooLarge();
                return false;
            }
            body.reserve(std::min<std::uint64_t>(*length, 256ull << 20));
            preferHugePages(body);
        }
        if (req.onResponse) {
            HttpReply head;
            head.status = status;
            head.headers = headers;
            emit([self = shared_from_this(), head = std::move(head)] { self->req.onResponse(head); });
        }
        return true;
    }

    void tooLarge() {
        failure = HttpError::TooLarge;
        failureText = "the reply is longer than " + std::to_string(req.maxBodyBytes) + " bytes";
        body.clear();
        body.shrink_to_fit();
    }

    // A download's file is refused: the transfer stops and its temp file goes.
    void refuseFile(HttpError why, std::string text) {
        failure = why;
        failureText = std::move(text);
        discardTemp = true;
    }

    // Whether the disk keeps req.keepFreeBytes once more bytes are written. A disk whose space
    // cannot be read passes: a full one still fails the write.
    bool roomFor(std::uint64_t more) const {
        fs::path dir = fs::path(tempPath).parent_path();
        auto available = freeSpaceOf(dir.empty() ? fs::path(".") : dir);
        return !available || (*available >= more && *available - more >= req.keepFreeBytes);
    }

    // The download's whole size (total, 0: not announced) and the bytes still to come against
    // the cap and the disk, when the headers are in. False refuses the file.
    bool fileFits(std::uint64_t wholeSize, std::uint64_t coming) {
        if (wholeSize > req.maxBodyBytes) {
            refuseFile(HttpError::TooLarge, "the file is announced at " + std::to_string(wholeSize) + " bytes, over " +
                                                 std::to_string(req.maxBodyBytes));
            return false;
        }
        if ((coming > 0 || req.keepFreeBytes > 0) && !roomFor(coming)) {
            refuseFile(HttpError::NoSpace, "not enough free space for " + std::to_string(coming) + " more bytes in " + tempPath);
            return false;
        }
        return true;
    }

    // One chunk of a download's file: the cap, the disk, then the write. False stops the transfer.
    bool writeToFile(const char* data, size_t len) {
        if (base + received + len > req.maxBodyBytes) {
            refuseFile(HttpError::TooLarge, "the file is longer than " + std::to_string(req.maxBodyBytes) + " bytes");
            return false;
        }
        sinceSpaceCheck += len;
        if (req.keepFreeBytes > 0 && sinceSpaceCheck >= kSpaceCheckBytes) {
            sinceSpaceCheck = 0;
            if (!roomFor(len)) {
                refuseFile(HttpError::NoSpace, "the disk of " + tempPath + " has less free than " +
                                                   std::to_string(req.keepFreeBytes) + " bytes");
                return false;
            }
        }
        if (std::fwrite(data, 1, len, file.get()) != len) {
            failedWrite(errno);
            return false;
        }
        return true;
    }

    void failedWrite(int err) {
        if (err == ENOSPC || err == EDQUOT)
            refuseFile(HttpError::NoSpace, "the disk of " + tempPath + " is full");
        else {
            failure = HttpError::File;
            failureText = "cannot write " + tempPath;
        }
    }

    static size_t onWrite(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t len = size * n;
        t->touch();
        if (!t->responseHandled && !t->handleResponse()) return 0;
        if (t->file) {
            if (!t->writeToFile(data, len)) return 0;
        } else if (!t->req.destination.empty()) {
            // An error reply to a download: its start is enough to tell why.
            size_t keep = std::min(len, kErrorBodyBytes - std::min(kErrorBodyBytes, t->body.size()));
            t->body.append(data, keep);
            if (keep < len) return 0;
        } else {
            if (t->body.size() + len > t->req.maxBodyBytes) {
                t->tooLarge();
                return 0;
            }
            t->body.append(data, len);
        }
        t->received += len;
        t->bandwidth->add(len);
        if (t->req.onChunk || t->req.onProgress) {
            std::uint64_t now = t->base + t->received, total = t->total;
            t->emit([self = t->shared_from_this(), len, now, total] {
                if (self->req.onChunk) self->req.onChunk(HttpDirection::Received, len);
                if (self->req.onProgress) self->req.onProgress(now, total);
            });
        }
        return len;
    }

    static int onXferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
        auto* t = static_cast<Transfer*>(user);
        if (t->cancelled) return 1;
        if (t->stopPulled()) {
            t->halted = true;
            return 1;
        }
        if (ulnow > 0 && static_cast<std::uint64_t>(ulnow) > t->sent) {
            std::uint64_t delta = static_cast<std::uint64_t>(ulnow) - t->sent;
            t->sent = static_cast<std::uint64_t>(ulnow);
            t->touch();
            if (t->req.onChunk)
                t->emit([self = t->shared_from_this(), delta] { self->req.onChunk(HttpDirection::Sent, delta); });
        }
        return 0;
    }

    // The transfer ended with rc: either start a download over once, or make the reply and
    // deliver it.
    Outcome complete(CURLcode rc) {
        if (rc == CURLE_OK && !responseHandled && !timedOut) handleResponse();
        if (file) {
            bool closed = std::fclose(file.release()) == 0;
            if (!closed && failure == HttpError::None) failedWrite(errno);
        }
        if (discardTemp) {
            std::error_code ec;
            fs::remove(tempPath, ec);
        }
        if (restart && !restarted && !timedOut && !halted && !cancelled) {
            lib().multi_remove_handle(multi, easy.get());
            std::error_code ec;
            fs::remove(tempPath, ec);
            restarted = true;
            restart = false;
            rangeSent = false;
            resumeFrom = base = total = received = sent = sinceSpaceCheck = 0;
            discardTemp = false;
            status = 0;
            headers.clear();
            body.clear();
            responseHandled = false;
            failure = HttpError::None;
            failureText.clear();
            errbuf[0] = 0;
            lib().easy_setopt(easy.get(), CURLOPT_RANGE, static_cast<char*>(nullptr));
            touch();
            if (lib().multi_add_handle(multi, easy.get()) == CURLM_OK) return Outcome::Restarted;
            rc = CURLE_FAILED_INIT;
        }

        HttpReply reply;
        reply.status = status;
        reply.headers = std::move(headers);
        reply.body = std::move(body);
        reply.bytesSent = sent;
        reply.bytesReceived = received;
        char* effective = nullptr;
        lib().easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &effective);
        reply.url = effective ? effective : req.url;
        char* redirect = nullptr;
        if (!req.followRedirects && lib().easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
            reply.redirectUrl = redirect;
        long osErrno = 0;
        lib().easy_getinfo(easy.get(), CURLINFO_OS_ERRNO, &osErrno);
        if (halted) {
            reply.error = HttpError::Stopped;
            reply.errorText = "stopped before the reply was whole";
            reply.body.clear();
        } else if (timedOut) {
            reply.error = HttpError::Timeout;
            reply.errorText = overdue ? "no whole reply within " + std::to_string(req.totalTimeout) + " s"
                                      : "no data for " + std::to_string(req.timeout) + " s";
        } else if (failure != HttpError::None) {
            reply.error = failure;
            reply.errorText = failureText;
        } else if (restart) {
            reply.error = HttpError::Transfer;
            reply.errorText = "the server did not answer the range request consistently";
        } else if (rc != CURLE_OK) {
            reply.error = errorFor(rc, osErrno);
            reply.errorText = errbuf[0] ? errbuf : lib().easy_strerror(rc);
        }
        if (reply.ok() && !req.destination.empty()) {
            // The old file goes first: renaming over it makes ext4 start writing the new one back
            // inside rename (its replace-by-rename safeguard), which costs as much as the download.
            std::error_code ec;
            if (!fs::is_directory(req.destination, ec)) fs::remove(req.destination, ec);
            fs::rename(tempPath, req.destination, ec);
            if (ec) {
                reply.error = HttpError::File;
                reply.errorText = "cannot move " + tempPath + ": " + ec.message();
            }
        }
        release();
        deliver(std::move(reply));
        return Outcome::Finished;
    }

    // The request fails without having started: libcurl could not be opened (logged), or its
    // stop was pulled already.
    void failUnstarted(HttpError why, std::string text) {
        HttpReply reply;
        reply.url = req.url;
        reply.error = why;
        reply.errorText = std::move(text);
        deliver(std::move(reply));
    }

    void deliver(HttpReply reply);
};

// Cancels every request of the queue silently; nothing of its present requests reports again.
void cancelQueue(QueueState& q) {
    auto members = std::move(q.members);
    q.members.clear();
    q.outstanding = 0;
    ++q.generation;
    for (auto& w : members)
        if (auto t = w.lock()) HttpTask(t).cancel();
}

void Transfer::deliver(HttpReply reply) {
    if (!async) {
        if (done) done(reply);
        return;
    }
    dispatch::mainAsync([self = shared_from_this(), reply = std::move(reply)] {
        if (self->cancelled || self->delivered) return;
        self->delivered = true;
        auto q = self->queue;
        std::uint64_t generation = 0;
        if (q) {
            generation = q->generation;
            if (q->outstanding > 0) --q->outstanding;
            std::erase_if(q->members, [&](auto& w) { return w.expired() || w.lock() == self; });
        }
        if (self->done) self->done(reply);
        if (!q || q->generation != generation) return;  // the completion reset the queue
        if (!reply.ok() && q->cancelOnFailure) {
            cancelQueue(*q);
            return;
        }
        if (q->outstanding == 0 && q->onFinished) q->onFinished();
    });
}

// Drives transfers to completion on a curl multi handle: the client's worker thread runs one
// for all asynchronous requests; a synchronous request runs its own on the calling thread.
class Driver {
public:
    // Opens libcurl on first use, on the thread that drives: the client's worker loads it while
    // the main thread goes on drawing the first screen.
    Driver() {
        if (curl::library()) multi_.reset(lib().multi_init());
    }
    ~Driver() {
        for (auto& [easy, t] : active_) t->release();
    }
    CURLM* multi() const { return multi_.get(); }

    void activate(const std::shared_ptr<Transfer>& t) {
        if (!multi_) {
            t->failUnstarted(HttpError::Transfer, "libcurl is missing");
            return;
        }
        if (t->stopPulled()) {
            t->failUnstarted(HttpError::Stopped, "stopped before it started");
            return;
        }
        if (t->queue) ++t->queue->active;
        if (!t->start(multi_.get())) {
            t->complete(CURLE_FAILED_INIT);
            if (t->queue) --t->queue->active;
            return;
        }
        active_[t->easy.get()] = t;
    }

    void abandon(const std::shared_ptr<Transfer>& t) {
        active_.erase(t->easy.get());
        t->release();
        if (t->queue) --t->queue->active;
    }

    // One round: run curl, finish what ended, fail what was stopped or stalled past its
    // time-out, then wait for sockets (or a wake-up: a stop pulled) at most maxWaitMs.
    void step(int maxWaitMs) {
        int running = 0;
        lib().multi_perform(multi_.get(), &running);
        bool ended = false;
        int left = 0;
        while (CURLMsg* msg = lib().multi_info_read(multi_.get(), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = active_.find(msg->easy_handle);
            if (it == active_.end()) continue;
            finish(it->second, msg->data.result);
            ended = true;
        }
        auto now = Clock::now();
        int wait = maxWaitMs;
        std::vector<std::shared_ptr<Transfer>> stalled, halted;
        for (auto& [easy, t] : active_) {
            if (t->stopPulled()) {
                halted.push_back(t);
                continue;
            }
            double idle = std::chrono::duration<double>(now - t->lastActivity).count();
            double left = t->req.timeout - idle;
            // Without a total (os::kNoLimit) this is infinite and the silence decides.
            double total = t->req.totalTimeout - std::chrono::duration<double>(now - t->startedAt).count();
            t->overdue = total < left;
            if (t->overdue) left = total;
            if (left <= 0)
                stalled.push_back(t);
            else if (left * 1000 + 1 < wait)
                wait = static_cast<int>(left * 1000 + 1);
        }
        for (auto& t : halted) {
            t->halted = true;
            finish(t, CURLE_ABORTED_BY_CALLBACK);
            ended = true;
        }
        for (auto& t : stalled) {
            t->timedOut = true;
            finish(t, CURLE_OPERATION_TIMEDOUT);
            ended = true;
        }
        // Something ended: let the caller look before waiting (a restart is already running).
        if (ended) return;
        lib().multi_poll(multi_.get(), nullptr, 0, std::max(wait, 0), nullptr);
    }

    std::unordered_map<CURL*, std::shared_ptr<Transfer>>& active() { return active_; }

private:
    void finish(std::shared_ptr<Transfer> t, CURLcode rc) {
        CURL* easy = t->easy.get();
        if (t->complete(rc) == Transfer::Outcome::Restarted) return;
        active_.erase(easy);
        if (t->queue) --t->queue->active;
    }

    MultiHandle multi_;
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
};

class Engine {
public:
    Engine() : worker_([this] { run(); }) {}
    ~Engine() {
        {
            std::lock_guard lock(m_);
            stopping_ = true;
        }
        wake();
        worker_.join();
    }

    void submit(std::shared_ptr<Transfer> t) {
        {
            std::lock_guard lock(m_);
            inbox_.push_back(std::move(t));
        }
        wake();
    }

    // Never waits for the worker: until its driver is made, the worker has yet to read the inbox.
    void wake() {
        std::lock_guard lock(m_);
        woken_ = true;
        if (multi_)
            lib().multi_wakeup(multi_);
        else
            cv_.notify_all();
    }

private:
    void run() {
        Driver driver;
        {
            std::lock_guard lock(m_);
            multi_ = driver.multi();
        }
        std::deque<std::shared_ptr<Transfer>> waiting;
        for (;;) {
            {
                std::lock_guard lock(m_);
                if (stopping_) {
                    for (auto& t : inbox_) t->cancelled = true;
                    inbox_.clear();
                    break;
                }
                for (auto& t : inbox_) waiting.push_back(std::move(t));
                inbox_.clear();
            }
            std::erase_if(waiting, [](auto& t) { return t->cancelled.load(); });
            std::vector<std::shared_ptr<Transfer>> dropped;
            for (auto& [easy, t] : driver.active())
                if (t->cancelled) dropped.push_back(t);
            for (auto& t : dropped) driver.abandon(t);
            for (auto it = waiting.begin(); it != waiting.end();) {
                auto& q = (*it)->queue;
                if (q && q->active >= q->limit) {
                    ++it;
                    continue;
                }
                driver.activate(*it);
                it = waiting.erase(it);
            }
            if (driver.multi()) {
                driver.step(1000);
            } else {
                // Without libcurl every request fails as it comes: sleep until the next one.
                std::unique_lock lock(m_);
                cv_.wait(lock, [this] { return woken_; });
                woken_ = false;
            }
        }
        for (auto& t : waiting) t->cancelled = true;
        for (auto& [easy, t] : driver.active()) t->cancelled = true;
        std::lock_guard lock(m_);
        multi_ = nullptr;
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::shared_ptr<Transfer>> inbox_;
    bool stopping_ = false;
    bool woken_ = false;
    CURLM* multi_ = nullptr;
    std::thread worker_;
};

}  // namespace detail

using detail::Engine;
using detail::Transfer;

struct HttpClient::Impl {
    std::mutex m;
    std::shared_ptr<Engine> engine;
    std::shared_ptr<Bandwidth> bandwidth = std::make_shared<Bandwidth>();

    std::shared_ptr<Engine> running() {
        std::lock_guard lock(m);
        if (!engine) engine = std::make_shared<Engine>();
        return engine;
    }
};

std::string_view describe(HttpError e) {
    switch (e) {
        case HttpError::None: return "none";
        case HttpError::Timeout: return "time-out";
        case HttpError::ConnectionRefused: return "connection refused";
        case HttpError::ConnectionFailed: return "connection failed";
        case HttpError::HostNotFound: return "host not found";
        case HttpError::BadUrl: return "bad URL";
        case HttpError::Tls: return "TLS failure";
        case HttpError::Transfer: return "transfer broke off";
        case HttpError::Status: return "unexpected status";
        case HttpError::File: return "file error";
        case HttpError::TooLarge: return "reply too large";
        case HttpError::NoSpace: return "not enough disk space";
        case HttpError::Stopped: return "stopped";
    }
    return "unknown";
}

std::optional<std::string> HttpReply::header(std::string_view name) const {
    for (auto& [n, v] : headers)
        if (equalsNoCase(n, name)) return v;
    return std::nullopt;
}

HttpRequest HttpRequest::get(std::string url) {
    HttpRequest r;
    r.url = std::move(url);
    return r;
}

HttpRequest HttpRequest::post(std::string url, std::string body) {
    HttpRequest r;
    r.method = Method::Post;
    r.url = std::move(url);
    r.body = std::move(body);
    return r;
}

HttpRequest HttpRequest::postJson(std::string url, std::string jsonText) {
    HttpRequest r = post(std::move(url), std::move(jsonText));
    r.setHeader("Content-Type", "application/json");
    return r;
}

HttpRequest HttpRequest::postJson(std::string url, const Value& json) { return postJson(std::move(url), json.toJson()); }

HttpRequest HttpRequest::download(std::string url, std::filesystem::path destination) {
    HttpRequest r = get(std::move(url));
    r.destination = std::move(destination);
    return r;
}

HttpRequest& HttpRequest::setHeader(std::string name, std::string value) {
    for (auto& [n, v] : headers) {
        if (equalsNoCase(n, name)) {
            v = std::move(value);
            return *this;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

void HttpTask::cancel() {
    if (!t_ || t_->cancelled.exchange(true)) return;
    if (auto q = t_->queue; q && !t_->delivered) {
        t_->delivered = true;
        std::erase_if(q->members, [&](auto& w) { return w.expired() || w.lock() == t_; });
        if (q->outstanding > 0 && --q->outstanding == 0 && q->onFinished) {
            // The rest of the queue is done: report it from the loop, not from inside cancel().
            dispatch::mainAsync([q, generation = q->generation] {
                if (q->generation == generation && q->outstanding == 0 && q->onFinished) q->onFinished();
            });
        }
    }
    if (auto e = t_->engine.lock()) e->wake();
}

HttpClient::HttpClient() : jar_(std::make_shared<HttpCookieJar>()), impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared() {
    // Never destroyed: its thread may still run while the process exits.
    static HttpClient* client = new HttpClient();
    return *client;
}

HttpTask HttpClient::submit(HttpRequest request, Completion done, std::shared_ptr<detail::QueueState> queue) {
    auto t = std::make_shared<Transfer>();
    t->req = std::move(request);
    t->done = std::move(done);
    t->queue = std::move(queue);
    t->jar = jar_;
    t->bandwidth = impl_->bandwidth;
    t->async = true;
    auto engine = impl_->running();
    t->engine = engine;
    engine->submit(t);
    return HttpTask(t);
}

HttpTask HttpClient::start(HttpRequest request, Completion done) {
    return submit(std::move(request), std::move(done), nullptr);
}

HttpReply HttpClient::perform(HttpRequest request) {
    auto t = std::make_shared<Transfer>();
    t->req = std::move(request);
    t->jar = jar_;
    t->bandwidth = impl_->bandwidth;
    HttpReply out;
    bool finished = false;
    t->done = [&](const HttpReply& r) {
        out = r;
        finished = true;
    };
    detail::Driver driver;
    driver.activate(t);
    while (!finished) driver.step(1000);
    return out;
}

double HttpClient::averageBandwidth() const { return impl_->bandwidth->average(); }

void HttpClient::setFreeSpaceForTesting(std::function<std::uint64_t(const std::filesystem::path&)> freeSpace) {
    std::lock_guard lock(gFreeSpaceMutex);
    gFreeSpace = std::move(freeSpace);
}

HttpQueue::HttpQueue(int maxConcurrent, HttpClient& client)
    : client_(client), state_(std::make_shared<detail::QueueState>(maxConcurrent)) {}

HttpQueue::~HttpQueue() { cancelAll(); }

HttpTask HttpQueue::add(HttpRequest request, HttpClient::Completion done) {
    auto task = client_.submit(std::move(request), std::move(done), state_);
    ++state_->outstanding;
    state_->members.push_back(task.t_);
    return task;
}

void HttpQueue::setCancelAllOnFailure(bool on) { state_->cancelOnFailure = on; }

void HttpQueue::setOnFinished(std::function<void()> fn) { state_->onFinished = std::move(fn); }

void HttpQueue::cancelAll() { detail::cancelQueue(*state_); }

std::size_t HttpQueue::outstanding() const { return state_->outstanding; }

int HttpQueue::maxConcurrent() const { return state_->limit; }

}  // namespace os
