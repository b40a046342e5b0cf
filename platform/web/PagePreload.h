#pragma once
// What a page the app built under its policy (PagePolicy.h) asks for first, named in an HTTP Link
// header of preloads so that the browser fetches it all as the page's HTML arrives. Chromium's
// look-ahead stops at a policy meta tag: without the header a question page's pictures were asked
// for only once its scripts (jQuery first) had run. Only what the page's policy lets it load is
// named: style sheets and scripts carrying its nonce, and pictures (images and image buttons) its
// img-src lists, each a file of the server's own below /bundle/ or /home/; nothing that data in
// the page points at elsewhere.
#include <string>
#include <string_view>

namespace web {

// html: the page as served (its file URLs and its policy's sources already the server's);
// origin: "http://host:port"; folder: the path of the page's base folder ("/bundle/"), against
// which relative addresses count. Empty when the page has no policy or names nothing to preload.
std::string preloadHeader(std::string_view html, std::string_view origin, std::string_view folder);

}  // namespace web
