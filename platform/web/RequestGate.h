#pragma once
// Which requests the UI server takes. Its page is served on loopback with a secret token kept in
// a cookie; but cookies ignore ports, so a page of another local server is the same site and is
// sent that cookie too, and a rebound DNS name can reach the port. So every request must name this
// server as its host, and whatever changes the app's state must come from the page's own origin.
// The web views' content has a port of its own, opened by keys of its pages, read only.
// Pure functions, so tests and the fuzzer reach them without a server.
#include <string>
#include <string_view>
#include <vector>

namespace web {

// Whether a Host header names this server: "127.0.0.1:<port>" or "localhost:<port>" (any case).
bool isOwnHost(std::string_view host, int port);

// The values of the cookies called name in one Cookie header ("a=1; b=2"), in order.
std::vector<std::string_view> cookieValues(std::string_view header, std::string_view name);

// Whether a request comes from the page of host ("127.0.0.1:<port>"): its Origin, when sent, is
// "http://<host>" (an Origin is required when originRequired), and its Sec-Fetch-Site, when sent,
// is "same-origin".
bool fromOwnOrigin(std::string_view origin, std::string_view fetchSite, std::string_view host, bool originRequired);

// Whether a request's Sec-Fetch-Dest names something a page takes into itself (a picture, a style,
// a script, a font, media, a fetch) rather than a document the browser shows as it is (a frame's,
// an object's, a window's). A request without one (no browser's) counts as the former.
bool isSubresource(std::string_view fetchDest);

// Whether a request to the content origin (the web views' pages and what they load, on a port of
// their own) is one a page in a frame makes: its own document, a frame or object of it, or what it
// takes into itself. Never a window of its own (a content address opened as a page) nor a worker.
// A request without Sec-Fetch-Dest (no browser's) counts as one.
bool isContentLoad(std::string_view fetchDest);

// Whether a request to the content origin comes from a page there: it sends no Origin, or the
// opaque origin of a sandboxed page ("null"). Another local server's page names itself.
bool fromContentFrame(std::string_view origin);

// A tab's name as the page makes it: 8 to 64 letters, digits and '-'.
bool isTabName(std::string_view name);

// A fresh secret of 32 hex digits from the system's random source: the page's token, a sandbox key.
std::string randomKey();

}  // namespace web
