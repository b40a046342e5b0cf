#include "core/net/AbstractService.h"

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/QBLogHelper.h"
#include "core/session/ScreenRegistry.h"
#include "core/session/SessionScreens.h"
#include "core/session/UIAlertViewBlock.h"
#include "platform/os/Bundle.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

AbstractService::~AbstractService() {
    if (hudView_) hudView_->removeFromSuperview();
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
    request.onChunk = [](os::HttpDirection, std::uint64_t bytes) { QBLogHelper::appendSize(bytes); };
    httpRequest_ = request;
    // The completion holds the service until the request has ended.
    auto self = shared_from_this();
    os::HttpClient::shared().start(std::move(request), [self](const os::HttpReply& reply) { self->finish(reply); });
}

void AbstractService::finish(const os::HttpReply& reply) {
    QBLogHelper::flush();  // the transfer's byte counts
    // The block runs once; dropping it afterwards releases what it holds (its client).
    auto block = std::move(finishedBlock_);
    finishedBlock_ = nullptr;
    if (!reply.ok()) {
        if (block) block(*this, os::Value());
        httpRequest_.reset();
        closeHudView();
        return;
    }
    if (!reply.body.empty() && Remotelogin(reply.body)) {
        closeHudView();
        httpRequest_.reset();
        return;
    }
    if (block) block(*this, decodeReply(reply.body));
    httpRequest_.reset();
    closeHudView();
}

os::Value AbstractService::perform(os::HttpRequest request) {
    httpRequest_ = request;
    auto reply = os::HttpClient::shared().perform(std::move(request));
    if (!reply.ok()) return {};
    return decodeReply(reply.body);
}

os::Value AbstractService::doGetSynchronousRequest(const std::string& url) {
    return perform(headers(os::HttpRequest::get(escapeIllegal(url)), true));
}

os::Value AbstractService::doPostSynchronousRequest(const std::string& url, const std::string& json) {
    return perform(headers(os::HttpRequest::postJson(url, json), true));
}

bool AbstractService::Remotelogin(const std::string& replyText) {
    auto reply = os::Value::parseJson(replyText);
    if (!reply || !reply->isObject() || (*reply)["LoginState"].intValue() != 2) return false;
    auto app = QBHelper::getAppdelegate();
    app->userSession().erase("userInfo");
    auto alert = std::make_shared<UIAlertViewBlock>(
        "警告", "您的帐号已被抢登！请重新登录",
        [](bool, int) {
            auto app = QBHelper::getAppdelegate();
            if (auto menu = std::dynamic_pointer_cast<EvenMoreMenu>(app->evenMoreVC())) menu->userLogout();
            auto login = ScreenRegistry::instantiate("login");
            if (auto screen = std::dynamic_pointer_cast<LoginScreen>(login)) screen->setIsStolen(true);
            if (auto window = app->window()) window->setRootViewController(std::make_shared<ui::NavigationController>(login));
        },
        std::nullopt, std::vector<std::string>{"确定"});
    alert->show();
    return true;
}

void AbstractService::showHudView() {
    auto window = QBHelper::getAppdelegate()->window();
    if (!window) return;
    if (hudView_) hudView_->removeFromSuperview();
    hudView_ = std::make_shared<ui::HUD>(*window);
    window->addSubview(hudView_);
    hudView_->labelText = os::Bundle::localizedString("alertMessage");
    hudView_->show(true);
}

void AbstractService::closeHudView() {
    if (!hudView_) return;
    hudView_->removeFromSuperview();
    hudView_.reset();
}
