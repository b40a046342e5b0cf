#pragma once
// A Content-Security-Policy for a page whose markup carries data from outside (question texts of
// a downloaded bank): only the page's own scripts, marked with a fresh nonce, and its own fixed
// inline handlers, listed by hash, may run; script in the data runs nowhere. Nothing loads that
// the page does not name: its style elements and style sheets carry the nonce too, its pictures
// are listed, and whatever else the data points at (a picture, a style sheet, a sound, a font, a
// remote host) is never fetched. Style attributes stay (the data's formatting); what they point
// at is held to the pictures listed.
//
//   web::PagePolicy policy;
//   policy.allowInlineHandler("radioReplyClick(this)");
//   policy.allowPicture(bundleUrl + "right.png");
//   html = "<head>" + policy.metaTag() + "<script " + policy.nonceAttribute() + ">...</script>" ...
//
// The meta tag must come first in the head (a policy holds only for what follows it). Under a
// policy no eval runs in the page; the browser renderer runs the app's script calls as scripts
// carrying the page's nonce, which it finds with nonceInPage.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace web {

class PagePolicy {
public:
    PagePolicy();                            // a fresh random nonce
    explicit PagePolicy(std::string nonce);  // a given one (tests)

    const std::string& nonce() const { return nonce_; }
    // Allows an inline handler (the exact text of an on... attribute) to run.
    void allowInlineHandler(std::string_view handlerSource);
    // Allows a picture by its file URL, or every picture below a folder by the folder's file URL
    // ending in "/". The UI server writes these as its own addresses when it serves the page.
    void allowPicture(std::string_view fileUrl);
    // The policy text: "default-src 'none'; script-src 'nonce-…' 'unsafe-hashes' 'sha256-…';
    // style-src 'nonce-…'; style-src-attr 'unsafe-inline'; img-src …; object-src 'none'; base-uri 'none'".
    std::string policy() const;
    // <meta http-equiv="Content-Security-Policy" content="…">
    std::string metaTag() const;
    // nonce="…", for the page's own script elements (inline and with src).
    std::string nonceAttribute() const;

    // The nonce of the policy meta tag that comes first in a page's head, if it has one.
    static std::optional<std::string> nonceInPage(std::string_view html);
    // Where the policy text of that meta tag lies in a page: its offset and length.
    static std::optional<std::pair<size_t, size_t>> policyInPage(std::string_view html);
    // 'sha256-<base64>' of a text, as the policy lists hashes.
    static std::string hashSource(std::string_view text);
    // An address as the policy lists it: what could end a source, a directive or the attribute
    // written as %XX.
    static std::string escapedSource(std::string_view url);

private:
    std::string nonce_;
    std::set<std::string> hashes_;
    std::set<std::string> pictures_;
};

}  // namespace web
