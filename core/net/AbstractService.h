#pragma once
// The one transport of server calls: GET, or POST of JSON text, to a full URL, asynchronously
// with a finished block or synchronously with the reply as result. It adds the fixed headers,
// shows the progress overlay while an asynchronous request runs when asked to, feeds every chunk
// of an asynchronous request to the mobile-data counter, and turns a reply that reports a login
// elsewhere ("LoginState" 2) into a forced logout. How the overlay is drawn, the counter and what a
// forced logout does belong to the session, which installs them as hooks at start-up: the
// transport knows nothing above the operating-system layer.
//
// A fresh service serves one request. Make it with std::make_shared: an asynchronous request
// keeps its service (and so the finished block and what the block holds) alive until it ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/HttpClient.h"
#include "platform/os/Value.h"

// A progress overlay as the installed presenter drew it, for one request.
class ProgressOverlay {
public:
    virtual ~ProgressOverlay() = default;
    // Takes it off the screen at once.
    virtual void close() = 0;
};

class AbstractService : public std::enable_shared_from_this<AbstractService> {
public:
    // The decoded reply (a JSON object), or None when the transfer failed, the server answered
    // with an HTTP error status, or the reply was empty or not a JSON object. Runs on the main
    // thread. After an error status, refusal() holds the server's reason.
    using FinishedBlock = std::function<void(AbstractService& service, const os::Value& reply)>;

    // Seconds for the whole reply of a request, and the longest reply kept (a longer one counts
    // as a failed transfer). Every reply here is JSON whose longest kind (a page of notes, the
    // announcements) runs to tens of kilobytes; packages, pictures and pages are fetched
    // elsewhere, with bounds of their own.
    static constexpr double kTimeout = 180;
    static constexpr std::uint64_t kMaxReplyBytes = std::uint64_t{1} << 20;
    static constexpr const char* kUserAgent = "iphone";
    static constexpr const char* kClientType = "iphone";

    AbstractService() = default;
    virtual ~AbstractService();
    AbstractService(const AbstractService&) = delete;
    AbstractService& operator=(const AbstractService&) = delete;

    void setFinishedBlock(FinishedBlock block) { finishedBlock_ = std::move(block); }
    // "Client-Type" of asynchronous POSTs; "iphone" when unset.
    const std::string& clientType() const { return clientType_; }
    void setClientType(std::string type) { clientType_ = std::move(type); }

    // The request in flight: set when a request is built, cleared when an asynchronous one ends.
    const std::optional<os::HttpRequest>& httpRequest() const { return httpRequest_; }
    // The overlay shown for this request, or null.
    const std::shared_ptr<ProgressOverlay>& hudView() const { return hudView_; }
    // When its last request failed with an HTTP error status whose body gives a reason: that
    // reason as a refusal (ServerReply::refusalOf, only a "Message"); else None. Set before the
    // finished block runs and before a synchronous call returns.
    const os::Value& refusal() const { return refusal_; }

    // Asynchronous; return at once. URLs are sent as given: arguments are already encoded
    // segment by segment (ServerApi); only bytes that can never stand in a URL are escaped.
    void doGetRequest(const std::string& url, bool showHud);
    void doPostRequest(const std::string& url, const std::string& json, bool showHud);
    // Synchronous, on the calling thread: the decoded reply or None (as for the finished block).
    // No overlay, no forced-logout check, no byte counting.
    os::Value doGetSynchronousRequest(const std::string& url);
    os::Value doPostSynchronousRequest(const std::string& url, const std::string& json);

    // YES when the decoded reply's "LoginState" is 2: the forced-logout hook runs (the session
    // ends the login, tells the user and shows the login screen).
    bool Remotelogin(const os::Value& reply);

    // Through the progress presenter; without one no overlay shows.
    void showHudView();
    void closeHudView();

    // A reply text as callers get it: the JSON object, or None.
    static os::Value decodeReply(std::string_view text);
    // Escapes what may not stand in a URL (bytes outside printable ASCII, spaces, quotes, angle
    // brackets, braces, "|", "\", "^", "`"); everything else, "%" included, stays as it is.
    static std::string escapeIllegal(std::string_view url);

    // ---- Hooks, installed once by the session at start-up. Main thread only.
    // Runs for an asynchronous reply whose "LoginState" is 2, in place of the finished block.
    static void setForcedLogoutHook(std::function<void()> hook);
    // Counts the bytes of every chunk an asynchronous request sends or receives.
    static void setChunkCounter(std::function<void(std::uint64_t bytes)> counter);
    // Runs as each asynchronous request ends, whatever its outcome, before the finished block
    // (the counter may then write what it counted).
    static void setTransferEndHook(std::function<void()> hook);
    // Draws the overlay of a request that asked for one, as it starts; null when there is nowhere
    // to draw it.
    static void setProgressPresenter(std::function<std::shared_ptr<ProgressOverlay>()> presenter);
    // The asynchronous requests started and not ended yet.
    static int requestsInFlight();

private:
    os::HttpRequest headers(os::HttpRequest request, bool synchronous) const;
    void start(os::HttpRequest request, bool showHud);
    void finish(const os::HttpReply& reply);
    os::Value perform(os::HttpRequest request);

    FinishedBlock finishedBlock_;
    std::string clientType_;
    std::optional<os::HttpRequest> httpRequest_;
    std::shared_ptr<ProgressOverlay> hudView_;
    os::Value refusal_;
};
