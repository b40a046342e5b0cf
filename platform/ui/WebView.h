#pragma once
// A web view keeps the page it was given and asks a WebEngine to show it. The headless engine
// reports each load as finished on the next loop turn (a load replaced before then never
// reports) and answers scripts with empty text. Tests install a ScriptedWebEngine; the browser
// renderer installs its own engine.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace ui {

class WebView;

struct URLRequest {
    std::string url;
    std::string method = "GET";
};

enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoadWithRequest(WebView& wv, const URLRequest& request, WebViewNavigationType type) { return true; }
    virtual void webViewDidStartLoad(WebView& wv) {}
    virtual void webViewDidFinishLoad(WebView& wv) {}
    virtual void didFailLoadWithError(WebView& wv, const std::string& error) {}
};

// How far a page is trusted, said by the screen that loads it. The browser renderer draws an
// app-built page in the UI's own origin; any other page in a sandboxed frame of an opaque origin
// that reaches the app only through checked messages; a no-script page in a sandbox that runs no
// script at all. Headless, all three load alike.
enum class WebPageForm {
    Isolated,  // the default: remote pages, server or bank HTML shown as a page (script runs, fenced off)
    AppBuilt,  // HTML the app builds itself under a web::PagePolicy (the question pages)
    NoScript,  // server or bank HTML shown as content: no script runs; script calls answer ""
};

// What a web view shows: an HTML text with its base URL, or a URL.
struct WebPage {
    std::uint64_t loadId = 0;
    std::string html;     // empty for a URL load
    std::string baseURL;  // for HTML
    std::string url;      // for a URL load
    WebPageForm form = WebPageForm::Isolated;
};

class WebEngine {
public:
    virtual ~WebEngine() = default;
    virtual void load(WebView& wv, const WebPage& page) = 0;
    virtual void stop(WebView& wv) {}
    virtual std::string evaluate(WebView& wv, const std::string& script) = 0;

    // The engine new web views use (the headless one unless replaced).
    static std::shared_ptr<WebEngine> shared();
    static void setShared(std::shared_ptr<WebEngine> engine);
};

class HeadlessWebEngine : public WebEngine {
public:
    void load(WebView& wv, const WebPage& page) override;
    std::string evaluate(WebView& wv, const std::string& script) override { return ""; }
};

// For tests: loads finish as headless; scripts are recorded and answered by a function; the
// page can be made to navigate, as a tap on a link would.
class ScriptedWebEngine : public HeadlessWebEngine {
public:
    std::string evaluate(WebView& wv, const std::string& script) override;
    std::function<std::string(WebView&, const std::string&)> answer;
    std::vector<std::string> scripts;  // every script evaluated, in order
    // The page asks to go to url; true when the delegate let it (the view then loads it).
    static bool navigate(WebView& wv, const std::string& url, WebViewNavigationType type = WebViewNavigationType::LinkClicked);
};

class WebView : public View {
    QB_UI_VIEW_CLASS(WebView)
public:
    WebView();
    explicit WebView(Rect frame);
    WebView(const WebView& other);

    void loadHTMLString(const std::string& html, const std::string& baseURL = "", WebPageForm form = WebPageForm::Isolated);
    // A URL is never app-built: AppBuilt loads it as Isolated.
    void loadRequest(const URLRequest& request, WebPageForm form = WebPageForm::Isolated);
    void stopLoading();
    void reload();
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    bool isLoading() const { return loading_; }
    const WebPage& page() const { return page_; }
    URLRequest request() const;

    ScrollView& scrollView() { return *scrollView_; }
    void setDelegate(const std::shared_ptr<WebViewDelegate>& d) { delegate_ = d; }
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    bool scalesPageToFit = false;
    void setEngine(std::shared_ptr<WebEngine> engine) { engine_ = std::move(engine); }
    WebEngine& engine();

    // The engine reports back; reports of a replaced load are ignored.
    void engineDidStart(std::uint64_t loadId);
    void engineDidFinish(std::uint64_t loadId);
    void engineDidFail(std::uint64_t loadId, const std::string& error);
    // A navigation the page started: asks the delegate, and loads the URL when allowed (a
    // no-script page's links stay no-script; any other page's become Isolated). A reload loads
    // the page again as it was given.
    bool engineRequestsNavigation(const std::string& url, WebViewNavigationType type);

    void layoutSubviews() override;
    void describe(os::Value& out) const override;

protected:
    void didCopy(const View& original) override;

private:
    void start(WebPage page);
    std::shared_ptr<ScrollView> scrollView_;
    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<WebEngine> engine_;
    WebPage page_;
    bool loading_ = false;
    bool started_ = false;
};

}  // namespace ui
