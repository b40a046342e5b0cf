#pragma once
// The web engine of the browser renderer: every web view is an iframe of the page. A load is
// kept here for the server to hand out (the HTML at its base folder, an http(s) page fetched by
// the server) and reported finished when the page says the iframe loaded. Script calls go to
// the iframe and block the main thread until the answer (bounded). With no page connected, or
// for a web view that is not on screen, it behaves as the headless engine.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/WebView.h"
#include "platform/web/Channel.h"
#include "platform/web/UrlMap.h"

namespace web {

// What a web view is showing, as the server thread reads it.
struct PageEntry {
    std::uint64_t loadId = 0;
    std::string html;  // empty for a URL load
    std::string baseURL;
    std::optional<std::string> nonce;  // of the page's own policy
    // As shown: a page is app-built only when its HTML carries a page policy.
    ui::WebPageForm form = ui::WebPageForm::Isolated;
};

// The form as the tree names it ("form" of a web view): "app", "isolated" or "noscript".
const char* formName(ui::WebPageForm form);

class BrowserEngine : public ui::WebEngine {
public:
    BrowserEngine(Channel& channel, const UrlMap& map);

    void load(ui::WebView& wv, const ui::WebPage& page) override;
    void stop(ui::WebView& wv) override;
    std::string evaluate(ui::WebView& wv, const std::string& script) override;

    double scriptTimeout = 2.0;
    // Whether the page draws a view (it was in the last tree sent).
    std::function<bool(std::uint64_t viewId)> isDrawn;

    // Main thread. The page's address for a web view's current load (empty when it has none),
    // and the form it is shown in.
    std::string sourceOf(std::uint64_t viewId) const;
    ui::WebPageForm formOf(std::uint64_t viewId) const;
    // The page reports an iframe's load ended.
    void pageLoaded(ui::WebView& wv, std::uint64_t loadId, const std::string& error);
    // After each loop turn (and tree): loads of web views the page does not draw finish as headless.
    void settleLoads();
    // The page went: every load it was to report finishes as headless.
    void pageGone();
    // The web views that have loaded something and still live.
    std::vector<std::shared_ptr<ui::WebView>> liveWebViews() const;

    // Any thread (the server). The HTML a web view holds for a load.
    std::optional<PageEntry> page(std::uint64_t viewId, std::uint64_t loadId) const;
    // Whether the server may fetch pages of an origin ("http://host:port") for the page.
    bool isAllowedOrigin(const std::string& origin) const;

private:
    void finishHeadless(ui::WebView& wv, std::uint64_t loadId, const std::string& error = "");
    Channel& channel_;
    const UrlMap& map_;
    // Main thread.
    struct Pending {
        std::weak_ptr<ui::View> view;
        std::uint64_t loadId;
    };
    std::map<std::uint64_t, Pending> pending_;
    struct Source {
        std::string src;
        ui::WebPageForm form = ui::WebPageForm::Isolated;
    };
    std::map<std::uint64_t, Source> sources_;
    std::map<std::uint64_t, std::weak_ptr<ui::View>> known_;
    // Shared with the server's threads.
    mutable std::mutex mutex_;
    std::map<std::uint64_t, PageEntry> pages_;
    std::set<std::string> origins_;
};

}  // namespace web
