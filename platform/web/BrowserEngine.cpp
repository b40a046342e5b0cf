#include "platform/web/BrowserEngine.h"

#include "platform/os/RunLoop.h"
#include "platform/web/PagePolicy.h"

namespace web {

const char* formName(ui::WebPageForm form) {
    switch (form) {
        case ui::WebPageForm::AppBuilt: return "app";
        case ui::WebPageForm::NoScript: return "noscript";
        case ui::WebPageForm::Isolated: break;
    }
    return "isolated";
}

BrowserEngine::BrowserEngine(Channel& channel, const UrlMap& map) : channel_(channel), map_(map) {}

void BrowserEngine::finishHeadless(ui::WebView& wv, std::uint64_t loadId, const std::string& error) {
    std::weak_ptr<ui::View> weak = wv.weak_from_this();
    os::RunLoop::main().post([weak, loadId, error] {
        auto v = std::static_pointer_cast<ui::WebView>(weak.lock());
        if (!v) return;
        v->engineDidStart(loadId);
        if (error.empty())
            v->engineDidFinish(loadId);
        else
            v->engineDidFail(loadId, error);
    });
}

void BrowserEngine::load(ui::WebView& wv, const ui::WebPage& page) {
    const auto id = wv.viewId();
    PageEntry entry{page.loadId, page.html, page.baseURL, std::nullopt, page.form};
    std::string source;
    std::optional<std::string> origin;
    if (!page.html.empty()) entry.nonce = PagePolicy::nonceInPage(page.html);
    // Only HTML under its own page policy stays in the UI's origin.
    if (entry.form == ui::WebPageForm::AppBuilt && !entry.nonce) entry.form = ui::WebPageForm::Isolated;
    const bool isolated = entry.form == ui::WebPageForm::Isolated;
    if (!page.html.empty()) {
        source = map_.htmlSource(page.baseURL, id, page.loadId, isolated);
        origin = UrlMap::originOf(page.baseURL);
    } else {
        source = map_.urlSource(page.url, isolated);
        origin = UrlMap::originOf(page.url);
    }
    const ui::WebPageForm form = entry.form;
    {
        std::lock_guard lock(mutex_);
        pages_[id] = std::move(entry);
        if (origin) origins_.insert(*origin);
    }
    sources_[id] = {source, form};
    known_[id] = wv.weak_from_this();
    pending_.erase(id);
    if (source.empty()) {
        finishHeadless(wv, page.loadId, "unsupported URL: " + page.url);
        return;
    }
    if (!channel_.isOpen()) {
        finishHeadless(wv, page.loadId);
        return;
    }
    pending_[id] = {wv.weak_from_this(), page.loadId};
}

void BrowserEngine::stop(ui::WebView& wv) { pending_.erase(wv.viewId()); }

std::string BrowserEngine::evaluate(ui::WebView& wv, const std::string& script) {
    if (!channel_.isOpen() || !isDrawn || !isDrawn(wv.viewId())) return "";
    // A page that must not run script runs none of the app's either.
    if (formOf(wv.viewId()) == ui::WebPageForm::NoScript) return "";
    std::optional<std::string> nonce;
    {
        std::lock_guard lock(mutex_);
        if (auto it = pages_.find(wv.viewId()); it != pages_.end()) nonce = it->second.nonce;
    }
    auto call = channel_.beginCall();
    os::Value msg = os::Value::object({{"id", static_cast<unsigned long long>(call)},
                                       {"view", static_cast<unsigned long long>(wv.viewId())},
                                       {"script", script}});
    if (nonce) msg.set("nonce", *nonce);
    channel_.send("eval", msg.toJson());
    return channel_.waitCall(call, scriptTimeout);
}

std::string BrowserEngine::sourceOf(std::uint64_t viewId) const {
    auto it = sources_.find(viewId);
    return it == sources_.end() ? "" : it->second.src;
}

ui::WebPageForm BrowserEngine::formOf(std::uint64_t viewId) const {
    auto it = sources_.find(viewId);
    return it == sources_.end() ? ui::WebPageForm::Isolated : it->second.form;
}

void BrowserEngine::pageLoaded(ui::WebView& wv, std::uint64_t loadId, const std::string& error) {
    if (auto it = pending_.find(wv.viewId()); it != pending_.end() && it->second.loadId == loadId) pending_.erase(it);
    auto keep = wv.sharedSelf();
    wv.engineDidStart(loadId);
    if (error.empty())
        wv.engineDidFinish(loadId);
    else
        wv.engineDidFail(loadId, error);
}

void BrowserEngine::settleLoads() {
    // Pages of web views that are gone are forgotten.
    for (auto it = known_.begin(); it != known_.end();) {
        if (!it->second.expired()) {
            ++it;
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            pages_.erase(it->first);
        }
        sources_.erase(it->first);
        it = known_.erase(it);
    }
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (isDrawn && isDrawn(it->first)) {
            ++it;
            continue;
        }
        if (auto v = std::static_pointer_cast<ui::WebView>(it->second.view.lock())) finishHeadless(*v, it->second.loadId);
        it = pending_.erase(it);
    }
}

void BrowserEngine::pageGone() {
    for (auto& [id, p] : pending_)
        if (auto v = std::static_pointer_cast<ui::WebView>(p.view.lock())) finishHeadless(*v, p.loadId);
    pending_.clear();
}

std::vector<std::shared_ptr<ui::WebView>> BrowserEngine::liveWebViews() const {
    std::vector<std::shared_ptr<ui::WebView>> out;
    for (auto& [id, weak] : known_)
        if (auto v = std::static_pointer_cast<ui::WebView>(weak.lock())) out.push_back(std::move(v));
    return out;
}

std::optional<PageEntry> BrowserEngine::page(std::uint64_t viewId, std::uint64_t loadId) const {
    std::lock_guard lock(mutex_);
    auto it = pages_.find(viewId);
    if (it == pages_.end() || it->second.loadId != loadId || it->second.html.empty()) return std::nullopt;
    return it->second;
}

bool BrowserEngine::isAllowedOrigin(const std::string& origin) const {
    std::lock_guard lock(mutex_);
    return origins_.count(origin) != 0;
}

}  // namespace web
