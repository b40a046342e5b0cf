#include "platform/web/BrowserEngine.h"

#include "platform/os/RunLoop.h"
#include "platform/web/PagePolicy.h"
#include "platform/web/RequestGate.h"
#include "platform/web/SafePath.h"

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
    PageEntry entry{page.loadId, page.html, page.baseURL, std::nullopt, page.form, std::nullopt, {}, std::nullopt, {}};
    if (!page.html.empty()) entry.nonce = PagePolicy::nonceInPage(page.html);
    const std::string& address = page.html.empty() ? page.url : page.baseURL;
    entry.origin = UrlMap::originOf(address);
    if (!entry.origin) entry.folder = map_.folderOf(address);
    // Only HTML under its own page policy stays in the UI's origin, and only when it loads nothing
    // from a site (the page watches its navigations there, and nothing of it waits on a network).
    if (entry.form == ui::WebPageForm::AppBuilt && (!entry.nonce || entry.origin)) entry.form = ui::WebPageForm::Isolated;
    // What a site decides the speed of, or script the app did not write, goes to the content
    // origin: the browser's connections and the server's threads for it are not the page's.
    std::optional<SandboxScope> scope;
    if (entry.form == ui::WebPageForm::Isolated || (entry.form == ui::WebPageForm::NoScript && entry.origin)) {
        entry.sandboxKey = randomKey();
        scope = SandboxScope{id, page.loadId, entry.form, entry.origin, entry.folder, {}};
    }
    const std::string root = entry.sandboxKey.empty() ? "" : UrlMap::sandboxRoot(entry.sandboxKey);
    const std::string source = page.html.empty() ? map_.urlSource(page.url, root)
                                                 : map_.htmlSource(page.baseURL, id, page.loadId, root);
    entry.source = source;
    const ui::WebPageForm form = entry.form;
    const bool content = scope.has_value();
    {
        std::lock_guard lock(mutex_);
        // The page it showed is gone, and what its key opened with it.
        if (auto old = pages_.find(id); old != pages_.end()) dropScope(old->second.sandboxKey);
        if (scope && fetchesStopped_) scope->fetches.stop();
        if (scope) scopes_[entry.sandboxKey] = std::move(*scope);
        pages_[id] = std::move(entry);
    }
    sources_[id] = {source, form, content};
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

bool BrowserEngine::inContentOrigin(std::uint64_t viewId) const {
    auto it = sources_.find(viewId);
    return it != sources_.end() && it->second.content;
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

void BrowserEngine::dropScope(const std::string& key) {
    auto it = scopes_.find(key);
    if (it == scopes_.end()) return;
    it->second.fetches.stop();
    scopes_.erase(it);
}

std::vector<std::uint64_t> BrowserEngine::settleLoads() {
    // Pages of web views that are gone are forgotten.
    std::vector<std::uint64_t> gone;
    for (auto it = known_.begin(); it != known_.end();) {
        if (!it->second.expired()) {
            ++it;
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            if (auto page = pages_.find(it->first); page != pages_.end()) {
                dropScope(page->second.sandboxKey);
                pages_.erase(page);
            }
            std::erase_if(clients_, [&](const auto& c) { return c.first.first == it->first; });
        }
        sources_.erase(it->first);
        gone.push_back(it->first);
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
    return gone;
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

bool BrowserEngine::mayNavigate(std::uint64_t viewId, const std::string& appUrl) const {
    // Judged by what the address would show: a file URL, or a bare path that names one.
    std::string file = map_.urlSource(appUrl);
    file = file.substr(0, file.find_first_of("?#"));
    if (!UrlMap::isFolderFile(file)) return true;
    std::lock_guard lock(mutex_);
    auto it = pages_.find(viewId);
    if (it == pages_.end() || it->second.origin) return false;
    if (it->second.form == ui::WebPageForm::AppBuilt) return true;
    // Bank or server HTML reaches what it is shown with (its folder's pictures), not the settings
    // or records beside them.
    return it->second.folder && isInsideUrlFolder(*it->second.folder, file);
}

bool BrowserEngine::showsFile(const std::string& path) const {
    auto asked = splitUrlPath(path);
    if (!asked || asked->empty()) return false;
    std::lock_guard lock(mutex_);
    for (const auto& [id, page] : pages_) {
        // HTML a web view holds is served by its own address (its "qbpage" query); a page in the
        // content origin is not of the UI's.
        if (!page.sandboxKey.empty() || !page.html.empty()) continue;
        const std::string shown = page.source.substr(0, page.source.find_first_of("?#"));
        if (UrlMap::isFolderFile(shown) && splitUrlPath(shown) == asked) return true;
    }
    return false;
}

std::optional<SandboxScope> BrowserEngine::sandboxScope(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = scopes_.find(key);
    if (it == scopes_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<os::HttpClient> BrowserEngine::siteClient(std::uint64_t viewId, const std::string& origin) {
    std::lock_guard lock(mutex_);
    if (!pages_.count(viewId)) return nullptr;  // gone meanwhile
    auto& client = clients_[{viewId, origin}];
    if (!client) client = std::make_shared<os::HttpClient>();
    return client;
}

void BrowserEngine::stopSiteFetches() {
    std::lock_guard lock(mutex_);
    fetchesStopped_ = true;
    for (auto& [key, scope] : scopes_) scope.fetches.stop();
}

}  // namespace web
