#include "core/net/AbstractService.h"

#include <atomic>

#include "core/net/ServerReply.h"
#include "platform/os/Encoding.h"

namespace {

std::function<void()>& forcedLogoutHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<void(std::uint64_t)>& chunkCounter() {
    static std::function<void(std::uint64_t)> counter;
    return counter;
}

std::function<void()>& transferEndHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<std::shared_ptr<ProgressOverlay>()>& progressPresenter() {
    static std::function<std::shared_ptr<ProgressOverlay>()> presenter;
    return presenter;
}

std::atomic<int> inFlight{0};

// An HTTP error status is a failed request whatever JSON its body holds: a server's "An error
// has occurred." answers nothing that was asked. Only its reason is kept, for the user.
bool isErrorStatus(long status) { return status >= 400; }

}  // namespace

int AbstractService::requestsInFlight() { return inFlight; }

void AbstractService::setForcedLogoutHook(std::function<void()> hook) { forcedLogoutHook() = std::move(hook); }

void AbstractService::setChunkCounter(std::function<void(std::uint64_t)> counter) { chunkCounter() = std::move(counter); }

void AbstractService::setTransferEndHook(std::function<void()> hook) { transferEndHook() = std::move(hook); }

void AbstractService::setProgressPresenter(std::function<std::shared_ptr<ProgressOverlay>()> presenter) {
    progressPresenter() = std::move(presenter);
}

AbstractService::~AbstractService() {
    if (hudView_) hudView_->close();
}

os::Value AbstractService::decodeReply(std::string_view text) {
    if (text.empty()) return {};
    auto v = os::Value::parseJson(text);
    if (!v || !v->isObject()) return {};
    return *v;
}

std::string AbstractService::escapeIllegal(std::string_view url) { return os::percentEncode(url, os::kUrlWhole); }

os::HttpRequest AbstractService::headers(os::HttpRequest request, bool synchronous) const {
    request.setHeader("User-Agent", kUserAgent);
    bool post = request.method == os::HttpRequest::Method::Post;
    if (post) request.setHeader("Content-Type", "application/json");
    // Only asynchronous POSTs carry the service's own client type (the feedback operations).
    std::string type = post && !synchronous && !clientType_.empty() ? clientType_ : kClientType;
    request.setHeader("Client-Type", type);
    // Cookies go out through the client's jar, matched by domain and path.
    // The whole reply must come within the time-out; a reply longer than any real one is refused.
    request.setTotalTimeout(kTimeout);
    request.setMaxBodyBytes(kMaxReplyBytes);
    return request;
}

void AbstractService::doGetRequest(const std::string& url, bool showHud) {
    start(headers(os::HttpRequest::get(escapeIllegal(url)), false), showHud);
}

void AbstractService::doPostRequest(const std::string& url, const std::string& json, bool showHud) {
    start(headers(os::HttpRequest::postJson(url, json), false), showHud);
}

void AbstractService::start(os::HttpRequest request, bool showHud) {
    std::weak_ptr<AbstractService> weak = weak_from_this();
    if (showHud)
        request.onStarted = [weak] {
            if (auto self = weak.lock()) self->showHudView();
        };
    request.onChunk = [](os::HttpDirection, std::uint64_t bytes) {
        if (auto& count = chunkCounter()) count(bytes);
    };
    httpRequest_ = request;
    refusal_ = {};  // the reason of an earlier request is not this one's
    // The completion holds the service until the request has ended.
    auto self = shared_from_this();
    ++inFlight;
    os::HttpClient::shared().start(std::move(request), [self](const os::HttpReply& reply) { self->finish(reply); });
}

void AbstractService::finish(const os::HttpReply& reply) {
    --inFlight;
    if (auto& ended = transferEndHook()) ended();
    // The block runs once; dropping it afterwards releases what it holds (its client).
    auto block = std::move(finishedBlock_);
    finishedBlock_ = nullptr;
    if (!reply.ok()) {
        if (block) block(*this, os::Value());
        httpRequest_.reset();
        closeHudView();
        return;
    }
    // Parsed once, here: the forced-logout check and the caller read the same value.
    os::Value decoded = decodeReply(reply.body);
    if (Remotelogin(decoded)) {
        closeHudView();
        httpRequest_.reset();
        return;
    }
    // The forced-logout check above reads an error reply too, as it reads any other.
    if (isErrorStatus(reply.status)) {
        refusal_ = ServerReply::refusalOf(decoded);
        decoded = os::Value();
    }
    if (block) block(*this, decoded);
    httpRequest_.reset();
    closeHudView();
}

os::Value AbstractService::perform(os::HttpRequest request) {
    httpRequest_ = request;
    refusal_ = {};
    auto reply = os::HttpClient::shared().perform(std::move(request));
    if (!reply.ok()) return {};
    if (isErrorStatus(reply.status)) {
        refusal_ = ServerReply::refusalOf(decodeReply(reply.body));
        return {};
    }
    return decodeReply(reply.body);
}

os::Value AbstractService::doGetSynchronousRequest(const std::string& url) {
    return perform(headers(os::HttpRequest::get(escapeIllegal(url)), true));
}

os::Value AbstractService::doPostSynchronousRequest(const std::string& url, const std::string& json) {
    return perform(headers(os::HttpRequest::postJson(url, json), true));
}

bool AbstractService::Remotelogin(const os::Value& reply) {
    if (!reply.isObject() || reply["LoginState"].intValue() != 2) return false;
    if (auto& hook = forcedLogoutHook()) hook();
    return true;
}

void AbstractService::showHudView() {
    auto& present = progressPresenter();
    if (!present) return;
    auto overlay = present();
    if (!overlay) return;
    closeHudView();
    hudView_ = std::move(overlay);
}

void AbstractService::closeHudView() {
    if (!hudView_) return;
    hudView_->close();
    hudView_.reset();
}
