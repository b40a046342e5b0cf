#pragma once
// HTTP over libcurl: asynchronous requests on the client's own thread with every callback on the
// main queue, synchronous requests on the calling thread, queues with a concurrency limit,
// resumable downloads to files, per-chunk byte counts and the session's cookies.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/Encoding.h"  // percentEncode, for the callers that assemble URLs
#include "platform/os/HttpCookieJar.h"

namespace os {

class Value;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

enum class HttpError {
    None,
    Timeout,            // nothing moved for the request's time-out, or no whole reply by its total limit
    ConnectionRefused,  // the host answered the connect with a refusal
    ConnectionFailed,   // no connection for another reason (unreachable, reset while connecting)
    HostNotFound,
    BadUrl,    // malformed, or a scheme other than http and https
    Tls,       // handshake or certificate verification failed
    Transfer,  // the connection dropped or the reply broke off
    Status,    // downloads only: the server answered other than 2xx, nothing was written
    File,      // downloads only: the file could not be written or moved into place
    TooLarge,  // the reply body passed the request's cap (nothing of it is kept; a download's temp file is removed)
    NoSpace,   // downloads only: the file would leave its disk less free than the request keeps (temp file removed)
    Stopped,   // the request's HttpStop was pulled before the reply was whole (nothing of it is kept)
};
std::string_view describe(HttpError e);

// What came back. The client judges nothing beyond the transfer itself: any status, an empty
// body or a body that is not JSON is handed over as it came.
struct HttpReply {
    long status = 0;      // 0 when no reply came
    HttpHeaders headers;  // of the final response, in order
    std::string body;     // bytes; for a download only an error reply's body
    HttpError error = HttpError::None;
    std::string errorText;
    std::uint64_t bytesSent = 0;      // request body bytes
    std::uint64_t bytesReceived = 0;  // reply body bytes (this transfer only, for a resumed download)
    std::string url;                  // where the reply came from, after redirects
    std::string redirectUrl;          // where a redirect not followed points, absolute

    bool ok() const { return error == HttpError::None; }
    // First header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

enum class HttpDirection { Sent, Received };

// The longest picture taken from a server into memory (a question picture, the head photo): a
// real one is a few hundred KiB, and a reply that goes on past this is no picture.
inline constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{4} << 20;

// A bound a request drops on purpose, named where it is dropped:
// request.setMaxBodyBytes(os::kNoLimit), request.setTotalTimeout(os::kNoLimit).
struct NoLimit {
    explicit constexpr NoLimit() = default;
};
inline constexpr NoLimit kNoLimit{};

namespace detail {
struct Transfer;
struct QueueState;
void cancelQueue(QueueState& q);
}  // namespace detail

// Stops requests from another thread: a synchronous one has no task to cancel, and its caller
// waits in perform. Copies share one switch. A request that carries it (HttpRequest::stop) ends
// at once when it is pulled, failing with HttpError::Stopped, never a success; one that starts
// after that fails before it connects. Any thread.
class HttpStop {
public:
    HttpStop();
    void stop();
    bool stopped() const;

private:
    friend struct detail::Transfer;
    struct State;
    std::shared_ptr<State> state_;
};

struct HttpRequest {
    enum class Method { Get, Post };

    // Every request is bounded unless it says otherwise, so that a reply that never ends, or
    // trickles a byte at a time, holds neither memory nor its caller without end: its body, its
    // time in all and, for a download, the disk it leaves free. A caller that needs more names
    // its own bound, or os::kNoLimit.
    static constexpr std::uint64_t kDefaultMaxBodyBytes = std::uint64_t{1} << 20;  // an API reply is a few KiB
    static constexpr double kDefaultTotalTimeout = 60;
    static constexpr std::uint64_t kDefaultKeepFreeBytes = std::uint64_t{64} << 20;

    Method method = Method::Get;
    std::string url;  // used as given: encode values with os::percentEncode before assembling it
    HttpHeaders headers;
    std::string body;
    // Seconds without any byte moving (connecting included) after which the request fails.
    double timeout = 180;
    // Seconds from the start after which the request fails, however much moves (infinite with
    // os::kNoLimit: a long download that keeps moving, stopped by the silence rule above only).
    double totalTimeout = kDefaultTotalTimeout;
    // The longest reply body kept in memory; a longer one fails the request with TooLarge, and
    // reading stops there. For a download, the longest file, a resumed file's earlier part
    // included: judged by the size announced (Content-Length, Content-Range) when the headers
    // come and by the bytes while they are written; the refused file's ".temp" is removed.
    // With os::kNoLimit, the largest number.
    std::uint64_t maxBodyBytes = kDefaultMaxBodyBytes;
    // Downloads: bytes that must stay free on the destination's disk. Checked against what is
    // still to come when the headers come, and against the disk while writing (other writers
    // count too); a download that would leave less, or that meets a full disk, fails with
    // NoSpace and its ".temp" is removed. 0: only a full disk stops it.
    std::uint64_t keepFreeBytes = kDefaultKeepFreeBytes;
    // Redirects are followed (up to 10, http and https only); when false a redirect is the reply,
    // with its target in the reply's redirectUrl, for a caller that judges each hop itself.
    bool followRedirects = true;
    // Download target. The body goes to "<destination>.temp", which a later request resumes with
    // Range (a failed transfer keeps it; a file refused for its size or for the disk does not);
    // it becomes the destination only once complete.
    std::filesystem::path destination;
    // Pulled from any thread, it ends the request at once (HttpError::Stopped).
    std::optional<HttpStop> stop;

    // Callbacks: on the main queue for asynchronous requests, on the calling thread for
    // synchronous ones. Each is optional.
    std::function<void()> onStarted;
    std::function<void(const HttpReply& head)> onResponse;  // status and headers, before the body
    // Download position and size, counting the part resumed from the temp file; total 0 = unknown.
    std::function<void(std::uint64_t received, std::uint64_t total)> onProgress;
    // The size of every chunk of body sent or received (the mobile-data counter adds these).
    std::function<void(HttpDirection, std::uint64_t bytes)> onChunk;

    static HttpRequest get(std::string url);
    static HttpRequest post(std::string url, std::string body);
    // POST with "Content-Type: application/json" and the text (or the value's JSON) as body.
    static HttpRequest postJson(std::string url, std::string jsonText);
    static HttpRequest postJson(std::string url, const Value& json);
    static HttpRequest download(std::string url, std::filesystem::path destination);

    // Sets a header, replacing one of the same name (compared without regard to case).
    HttpRequest& setHeader(std::string name, std::string value);
    HttpRequest& setTimeout(double seconds) {
        timeout = seconds;
        return *this;
    }
    HttpRequest& setTotalTimeout(double seconds) {
        totalTimeout = seconds;
        return *this;
    }
    HttpRequest& setTotalTimeout(NoLimit) {
        totalTimeout = std::numeric_limits<double>::infinity();
        return *this;
    }
    HttpRequest& setMaxBodyBytes(std::uint64_t bytes) {
        maxBodyBytes = bytes;
        return *this;
    }
    HttpRequest& setMaxBodyBytes(NoLimit) {
        maxBodyBytes = std::numeric_limits<std::uint64_t>::max();
        return *this;
    }
    HttpRequest& setKeepFreeBytes(std::uint64_t bytes) {
        keepFreeBytes = bytes;
        return *this;
    }
    HttpRequest& setStop(HttpStop s) {
        stop = std::move(s);
        return *this;
    }
};

// Handle of an asynchronous request.
class HttpTask {
public:
    HttpTask() = default;
    // Stops the request. Called on the main thread, no callback of it runs afterwards.
    // A download's temp file stays for a later resume.
    void cancel();
    bool valid() const { return t_ != nullptr; }

private:
    friend class HttpClient;
    friend class HttpQueue;
    friend void detail::cancelQueue(detail::QueueState&);
    explicit HttpTask(std::shared_ptr<detail::Transfer> t) : t_(std::move(t)) {}
    std::shared_ptr<detail::Transfer> t_;
};

class HttpClient {
public:
    using Completion = std::function<void(const HttpReply&)>;

    HttpClient();
    // Stops what still runs; none of its callbacks run afterwards.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The application's client, whose cookie jar is the session's.
    static HttpClient& shared();

    // Asynchronous: returns at once; done runs on the main queue.
    HttpTask start(HttpRequest request, Completion done);
    // Synchronous: blocks the calling thread until the reply or the failure.
    HttpReply perform(HttpRequest request);

    // Every request of this client sends the jar's cookies (unless it sets its own "Cookie"
    // header) and stores those the server sets.
    HttpCookieJar& cookies() { return *jar_; }
    // The client keeps no credentials and no response cache, so this clears its session state.
    void clearCookies() { jar_->clear(); }

    // Bytes per second received by this client's requests over the last few seconds.
    double averageBandwidth() const;

    // Tests: the free bytes of a download's folder, in place of its disk's (a full disk cannot be
    // made in a test). An empty function gives the disk's own answer back.
    static void setFreeSpaceForTesting(std::function<std::uint64_t(const std::filesystem::path& folder)> freeSpace);

private:
    friend class HttpQueue;
    struct Impl;
    HttpTask submit(HttpRequest request, Completion done, std::shared_ptr<detail::QueueState> queue);
    std::shared_ptr<HttpCookieJar> jar_;
    std::unique_ptr<Impl> impl_;
};

// Requests that run at most maxConcurrent at a time, in the order added. Use from the main thread.
class HttpQueue {
public:
    explicit HttpQueue(int maxConcurrent = 4, HttpClient& client = HttpClient::shared());
    // Cancels what is still queued or running, silently.
    ~HttpQueue();
    HttpQueue(const HttpQueue&) = delete;
    HttpQueue& operator=(const HttpQueue&) = delete;

    HttpTask add(HttpRequest request, HttpClient::Completion done);
    // After the first failed request (its completion has run), the others are cancelled
    // silently and the queue does not report finishing.
    void setCancelAllOnFailure(bool on);
    // Runs on the main queue after the completion of the last outstanding request.
    void setOnFinished(std::function<void()> fn);
    // Cancels every request, silently; the queue can take new ones afterwards.
    void cancelAll();
    // Requests added and not yet completed.
    std::size_t outstanding() const;
    int maxConcurrent() const;

private:
    HttpClient& client_;
    std::shared_ptr<detail::QueueState> state_;
};

}  // namespace os
