#pragma once
// The web engine of the browser renderer: every web view is an iframe of the page. A load is
// kept here for the server to hand out (the HTML at its base folder, an http(s) page fetched by
// the server) and reported finished when the page says the iframe loaded. A load whose speed a
// remote site decides, or that runs script the app did not write, is shown in the content origin
// (the server's second port) below a sandbox key of its own (what it opens: SandboxScope): every
// isolated load, and a page from the network shown without script. A web view's pages of a site
// are fetched by a client of its own. Script calls go to the iframe and block the main thread until
// the answer (bounded). With no page connected, or for a web view that is not on screen, it
// behaves as the headless engine.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/HttpClient.h"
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
    // As shown: a page is app-built only when its HTML carries a page policy and comes from no site.
    ui::WebPageForm form = ui::WebPageForm::Isolated;
    // "scheme://host[:port]" of a page from the network (its address, or its HTML's base).
    std::optional<std::string> origin;
    std::string sandboxKey;  // of a page in the content origin; empty for one in the UI's
    // The folder ("/home/x/") of a page of the bundle or the home: its base URL's, or its file's.
    std::optional<std::string> folder;
    // The page's address, as the page loads it.
    std::string source;
};

// What one page in the content origin may load below its own sandbox key besides the HTML it was
// given: the addresses of its own site, fetched for it (a page from the network), or the files
// below its own folder (a page of the bundle or the home). A key opens nothing of another page,
// and nothing once its web view shows something else or goes: then its site fetches under way
// stop too.
struct SandboxScope {
    std::uint64_t viewId = 0;
    std::uint64_t loadId = 0;
    // Isolated (its own script runs), or NoScript (only its bridge runs).
    ui::WebPageForm form = ui::WebPageForm::Isolated;
    std::optional<std::string> origin;  // "scheme://host[:port]"
    std::optional<std::string> folder;  // "/bundle/css/"
    // Carried by every fetch of its site made for this page; pulled when the key is dropped.
    os::HttpStop fetches;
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

    // Main thread. The page's address for a web view's current load (empty when it has none), the
    // form it is shown in, and whether it is served by the content origin (else the UI's).
    std::string sourceOf(std::uint64_t viewId) const;
    ui::WebPageForm formOf(std::uint64_t viewId) const;
    bool inContentOrigin(std::uint64_t viewId) const;
    // The page reports an iframe's load ended.
    void pageLoaded(ui::WebView& wv, std::uint64_t loadId, const std::string& error);
    // After each loop turn (and tree): web views that went are forgotten, their pages, keys and
    // clients with them, and their site fetches stop; loads of web views the page does not draw
    // finish as headless. The ids of the web views forgotten.
    std::vector<std::uint64_t> settleLoads();
    // The page went: every load it was to report finishes as headless.
    void pageGone();
    // The web views that have loaded something and still live.
    std::vector<std::shared_ptr<ui::WebView>> liveWebViews() const;

    // Main thread. Whether a web view's page may go to an address (the app's URL) that shows a file
    // of the bundle or the home (by a file URL, or by the server's addresses): a page the app wrote
    // may (its delegate decides); a page from the network never; any other page only to a file of
    // its own folder. Other addresses are the delegate's to judge.
    bool mayNavigate(std::uint64_t viewId, const std::string& appUrl) const;

    // Any thread (the server). The HTML a web view holds for a load.
    std::optional<PageEntry> page(std::uint64_t viewId, std::uint64_t loadId) const;
    // Whether a web view shown in the UI's origin was given this file of the bundle or the home
    // (a server path, "/bundle/AboutSoft.html") as its page.
    bool showsFile(const std::string& path) const;
    // What the key of a page in the content origin opens; nothing for a key no page holds now.
    std::optional<SandboxScope> sandboxScope(const std::string& key) const;
    // The client that fetches a web view's pages of one site: its own cookies (what that site
    // set), never the app's session's; kept while the web view lives.
    std::shared_ptr<os::HttpClient> siteClient(std::uint64_t viewId, const std::string& origin);
    // Every site fetch stops, and those asked for later stop at once (the server is stopping).
    void stopSiteFetches();

private:
    void finishHeadless(ui::WebView& wv, std::uint64_t loadId, const std::string& error = "");
    // With mutex_ held: the key opens nothing from now on, and its fetches stop.
    void dropScope(const std::string& key);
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
        bool content = false;  // in the content origin
    };
    std::map<std::uint64_t, Source> sources_;
    std::map<std::uint64_t, std::weak_ptr<ui::View>> known_;
    // Shared with the server's threads.
    mutable std::mutex mutex_;
    std::map<std::uint64_t, PageEntry> pages_;
    // By key.
    std::map<std::string, SandboxScope> scopes_;
    bool fetchesStopped_ = false;
    // By web view and origin.
    std::map<std::pair<std::uint64_t, std::string>, std::shared_ptr<os::HttpClient>> clients_;
};

}  // namespace web
