#pragma once
// The browser renderer's server: the app's window drawn in a web page that the app serves on
// loopback, like a local notebook server. Start one on the main thread before running the loop:
//
//   web::UiServer ui(options);   // options.port from the program's --ui-port
//   if (!ui.start(&error)) ...;   // prints "qbank: open http://127.0.0.1:<port>/?token=<token>"
//   os::RunLoop::main().run();
//
// It installs itself as the shared web engine, as the main loop's turn observer (the window's
// tree goes to the page at most once per loop turn, when it changed) and as the application's
// open-URL handler (http(s) and mailto URLs open in a new browser tab). Every request needs the
// token (the page keeps it in a cookie after the first load) and this server's own host name;
// whatever changes the app's state must come from the page's own origin and current tab.
// Served: the page (/, /app/), its events (/events), input (/input, /script), the pictures and
// fonts on screen (/img/, /fonts/), the bundle (/bundle/), the app home read-only (/home/) and the
// sounds the app plays (/audio/<id>, PageAudio). The web views' content whose speed a site decides
// or whose script the app did not write (isolated pages, pages from the network) has an origin of
// its own, a second port with its own connections and threads, so that it never holds the page's
// input: there a page loads below /sandbox/<key>/, read only and without the cookie, a key of its
// own that opens only its own site (/net/, fetched by its web view's own client, bounded in time
// and size, and stopped when the page's web view goes or the server stops) or its own folder.
// With no page connected the app runs exactly as headless.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace web {

struct UiServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;                   // 0: a free port
    std::filesystem::path pageDir;  // the page's files; empty: "web" next to the program
    std::string token;              // empty: a random one
    int contentPort = 0;            // the web views' content origin; 0: a free port
    double scriptTimeout = 2.0;     // seconds a script call waits for the page
    // Seconds a fetch of a site's page or picture for a web view may take, redirects included.
    double siteFetchTimeout = 30;
    bool printAddress = true;       // "qbank: open <address>" on standard output
};

class UiServer {
public:
    explicit UiServer(UiServerOptions options = {});
    ~UiServer();
    UiServer(const UiServer&) = delete;
    UiServer& operator=(const UiServer&) = delete;

    // Main thread, with the bundle and the app home configured. False (with error) when a port
    // (the page's or the content's) cannot be bound (portTaken() then holds: another program listens there, which keeps it) or
    // the page's files are missing.
    bool start(std::string* error = nullptr);
    // Main thread. Leaves the engine, loop and application as they were before start.
    void stop();

    int port() const;
    int contentPort() const;  // the web views' content origin's
    bool portTaken() const;
    const std::string& token() const;
    std::string address() const;  // "http://127.0.0.1:<port>/?token=<token>"
    bool hasPage() const;         // a page is connected

    struct Stats {
        std::uint64_t treesSent = 0;
        std::size_t lastTreeBytes = 0;
        // From the arrival of input to the tree that follows it being handed to the page's stream.
        double lastInputToTreeSeconds = 0;
    };
    Stats stats() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace web
