/*
 * Shows a page through a web engine and filters the engine's reports by load. start stamps each
 * page with a fresh loadId from a process-wide counter. engineDidStart, engineDidFinish and
 * engineDidFail drop any report whose id is not current or that arrives after loading ended, so a
 * newer load or stopLoading silences older ones. Each view resolves its engine at first use,
 * falling back to the shared one, which by default posts start then finish to the main run loop.
 */
#include "platform/ui/WebView.h"

#include "platform/os/RunLoop.h"

namespace ui {

namespace {
// Starts at 1, so a live load never carries 0, the id stopLoading leaves.
std::uint64_t gNextLoad = 1;
std::shared_ptr<WebEngine>& sharedEngine() {
    static std::shared_ptr<WebEngine> e = std::make_shared<HeadlessWebEngine>();
    return e;
}
}  // namespace

std::shared_ptr<WebEngine> WebEngine::shared() { return sharedEngine(); }
void WebEngine::setShared(std::shared_ptr<WebEngine> engine) {
    // A null engine restores the headless default rather than leaving none.
    sharedEngine() = engine ? std::move(engine) : std::make_shared<HeadlessWebEngine>();
}

void HeadlessWebEngine::load(WebView& wv, const WebPage& page) {
    // A weak pointer, so a view destroyed before the loop turn gets no call. The captured id makes
    // both reports no-ops once a newer load has started.
    std::weak_ptr<View> weak = wv.weak_from_this();
    auto id = page.loadId;
    os::RunLoop::main().post([weak, id] {
        auto v = std::static_pointer_cast<WebView>(weak.lock());
        if (!v) return;
        v->engineDidStart(id);
        v->engineDidFinish(id);
    });
}

std::string ScriptedWebEngine::evaluate(WebView& wv, const std::string& script) {
    // Every script is recorded in order; without an answer function the reply is empty text.
    scripts.push_back(script);
    return answer ? answer(wv, script) : std::string();
}

bool ScriptedWebEngine::navigate(WebView& wv, const std::string& url, WebViewNavigationType type) {
    // The view asks its delegate and, when allowed, loads through its own start.
    return wv.engineRequestsNavigation(url, type);
}

WebView::WebView() : WebView(Rect{0, 0, 320, 480}) {}

WebView::WebView(Rect frame) : View(frame) {
    scrollView_ = add<ScrollView>(bounds());
    scrollView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setBackgroundColor(Color::whiteColor());
}

// The copy takes the settings, delegate and engine but not the page or loading state; didCopy then
// repoints scrollView_ at the copy's own subview through counterpart.
WebView::WebView(const WebView& o) : View(o), scalesPageToFit(o.scalesPageToFit), delegate_(o.delegate_), engine_(o.engine_) {}

void WebView::didCopy(const View& original) {
    auto& o = static_cast<const WebView&>(original);
    scrollView_ = std::static_pointer_cast<ScrollView>(counterpart(o, o.scrollView_.get()));
}

WebEngine& WebView::engine() {
    // Resolved once; a later setShared does not reach a view that has already loaded.
    if (!engine_) engine_ = WebEngine::shared();
    return *engine_;
}

// For an HTML page the base URL stands as the request's URL.
URLRequest WebView::request() const { return {page_.html.empty() ? page_.url : page_.baseURL, "GET"}; }

void WebView::start(WebPage page) {
    // The id and flags are set before engine().load, so a report the engine makes during load
    // already matches.
    page.loadId = gNextLoad++;
    page_ = std::move(page);
    loading_ = true;
    started_ = false;
    changed();
    engine().load(*this, page_);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL, WebPageForm form) {
    // Holds the view alive while delegate code runs. A refusal leaves the current page and loading
    // state untouched, and an empty base URL is offered to the delegate as about:blank.
    auto keep = sharedSelf();
    if (auto d = delegate();
        d && !d->shouldStartLoadWithRequest(*this, {baseURL.empty() ? "about:blank" : baseURL}, WebViewNavigationType::Other))
        return;
    start({0, html, baseURL, "", form});
}

void WebView::loadRequest(const URLRequest& request, WebPageForm form) {
    auto keep = sharedSelf();
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, request, WebViewNavigationType::Other)) return;
    // An AppBuilt URL load becomes Isolated.
    start({0, "", "", request.url, form == WebPageForm::AppBuilt ? WebPageForm::Isolated : form});
}

void WebView::stopLoading() {
    if (!loading_) return;
    loading_ = false;
    // Zeroing the id makes any late report mismatch.
    page_.loadId = 0;  // what is under way never reports
    engine().stop(*this);
}

void WebView::reload() {
    // Reloads the same HTML, URL and form under a new id, without asking the delegate.
    WebPage p = page_;
    start(p);
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    return engine().evaluate(*this, script);
}

void WebView::engineDidStart(std::uint64_t loadId) {
    // started_ limits the start report to one per load.
    if (loadId != page_.loadId || !loading_ || started_) return;
    started_ = true;
    auto keep = sharedSelf();
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
}

void WebView::engineDidFinish(std::uint64_t loadId) {
    // Finish and fail both end loading, so only the first of them reaches the delegate.
    if (loadId != page_.loadId || !loading_) return;
    loading_ = false;
    auto keep = sharedSelf();
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void WebView::engineDidFail(std::uint64_t loadId, const std::string& error) {
    if (loadId != page_.loadId || !loading_) return;
    loading_ = false;
    auto keep = sharedSelf();
    if (auto d = delegate()) d->didFailLoadWithError(*this, error);
}

bool WebView::engineRequestsNavigation(const std::string& url, WebViewNavigationType type) {
    auto keep = sharedSelf();
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, {url}, type)) return false;
    // A page that reloads itself loads again as it was given (an app-built page stays one).
    if (type == WebViewNavigationType::Reload) {
        reload();
        return true;
    }
    // A NoScript page's links stay NoScript; any other page, AppBuilt included, leads to an
    // Isolated load.
    start({0, "", "", url, page_.form == WebPageForm::NoScript ? WebPageForm::NoScript : WebPageForm::Isolated});
    return true;
}

void WebView::layoutSubviews() { scrollView_->setFrame(bounds()); }

void WebView::describe(os::Value& out) const {
    View::describe(out);
    out.set("loadId", static_cast<unsigned long long>(page_.loadId));
    // An HTML page is described by its text and base URL, a URL load by its URL.
    if (!page_.html.empty()) {
        out.set("html", page_.html);
        out.set("baseURL", page_.baseURL);
    } else {
        out.set("url", page_.url);
    }
    out.set("scalesPageToFit", scalesPageToFit);
}

}  // namespace ui
