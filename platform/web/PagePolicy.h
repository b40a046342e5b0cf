#pragma once
// A Content-Security-Policy for a page whose markup carries data from outside (question texts of
// a downloaded bank): only the page's own scripts, marked with a fresh nonce, and its own fixed
// inline handlers, listed by hash, may run; script in the data runs nowhere.
//
//   web::PagePolicy policy;
//   policy.allowInlineHandler("radioReplyClick(this)");
//   html = "<head>" + policy.metaTag() + "<script " + policy.nonceAttribute() + ">...</script>" ...
//
// The meta tag must come first in the head (a policy holds only for what follows it). Under a
// policy no eval runs in the page; the browser renderer runs the app's script calls as scripts
// carrying the page's nonce, which it finds with nonceInPage.
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace web {

class PagePolicy {
public:
    PagePolicy();                                  // a fresh random nonce
    explicit PagePolicy(std::string nonce);        // a given one (tests)

    const std::string& nonce() const { return nonce_; }
    // Allows an inline handler (the exact text of an on... attribute) to run.
    void allowInlineHandler(std::string_view handlerSource);
    // The policy text: "script-src 'nonce-…' 'unsafe-hashes' 'sha256-…'; object-src 'none'; base-uri 'none'".
    std::string policy() const;
    // <meta http-equiv="Content-Security-Policy" content="…">
    std::string metaTag() const;
    // nonce="…", for the page's own script elements (inline and with src).
    std::string nonceAttribute() const;

    // The nonce of the policy meta tag that comes first in a page's head, if it has one.
    static std::optional<std::string> nonceInPage(std::string_view html);
    // 'sha256-<base64>' of a text, as the policy lists hashes.
    static std::string hashSource(std::string_view text);

private:
    std::string nonce_;
    std::set<std::string> hashes_;
};

}  // namespace web
