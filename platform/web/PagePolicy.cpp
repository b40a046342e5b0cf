/*
 * Builds a page's Content-Security-Policy text and meta tag from a nonce fixed at construction,
 * plus handler hashes and picture sources that allowInlineHandler and allowPicture add. Those
 * calls must come before policy() or metaTag(). The static parsers go the other way: policyInPage
 * finds the policy text of the first such tag in a page's head, and nonceInPage reads its nonce
 * back.
 */
#include "platform/web/PagePolicy.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/os/Crypto.h"

namespace web {

namespace {
constexpr std::string_view kMetaStart = "<meta http-equiv=\"Content-Security-Policy\" content=\"";

// Draws 18 bytes, one per call of the random source; as 18 is a multiple of 3, base64 gives 24
// characters with no '=' padding.
std::string randomNonce() {
    std::random_device rd;
    std::string bytes(18, '\0');
    for (auto& c : bytes) c = static_cast<char>(rd() & 0xff);
    std::string b64 = os::Crypto::base64Encode(bytes);
    // URL-safe letters keep the value plain inside attributes and policy texts.
    std::replace(b64.begin(), b64.end(), '+', '-');
    std::replace(b64.begin(), b64.end(), '/', '_');
    return b64;
}

// Accepts both base64 alphabets and '=', and refuses empty text or anything, such as a quote or a
// space, that would end the source or the attribute.
bool nonceCharactersOk(std::string_view n) {
    return !n.empty() && std::all_of(n.begin(), n.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '+' || c == '/' || c == '=';
    });
}
}  // namespace

PagePolicy::PagePolicy() : nonce_(randomNonce()) {}
// A given nonce that fails the character check is replaced by a random one rather than refused.
PagePolicy::PagePolicy(std::string nonce) : nonce_(nonceCharactersOk(nonce) ? std::move(nonce) : randomNonce()) {}

// Hashes the exact bytes: a 32-byte digest makes 44 base64 characters. The quotes are part of the
// source as the policy lists it.
std::string PagePolicy::hashSource(std::string_view text) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    std::string digest(SHA256_DIGEST_SIZE, '\0');
    sha256_digest(&ctx, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(digest.data()));
    return "'sha256-" + os::Crypto::base64Encode(digest) + "'";
}

void PagePolicy::allowInlineHandler(std::string_view handlerSource) { hashes_.insert(hashSource(handlerSource)); }

std::string PagePolicy::escapedSource(std::string_view url) {
    std::string source;
    for (unsigned char c : url) {
        // Controls, space, DEL and each non-ASCII byte are escaped, e.g. a space becomes %20 and
        // ';' becomes %3B; a '%' already present passes unchanged.
        if (c <= ' ' || c >= 0x7f || std::strchr(";,'\"<>&\\", c)) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            source += escaped;
        } else {
            source += static_cast<char>(c);
        }
    }
    return source;
}

void PagePolicy::allowPicture(std::string_view fileUrl) {
    if (auto source = escapedSource(fileUrl); !source.empty()) pictures_.insert(std::move(source));
}

std::string PagePolicy::policy() const {
    const std::string nonce = "'nonce-" + nonce_ + "'";
    std::string p = "default-src 'none'; script-src " + nonce;
    if (!hashes_.empty()) {
        // Hashes of handler attributes count only with 'unsafe-hashes' beside them.
        p += " 'unsafe-hashes'";
        for (auto& h : hashes_) p += " " + h;
    }
    p += "; style-src " + nonce + "; style-src-attr 'unsafe-inline'";
    // With no pictures there is no img-src, so default-src 'none' lets none load.
    if (!pictures_.empty()) {
        p += "; img-src";
        for (auto& s : pictures_) p += " " + s;
    }
    p += "; object-src 'none'; base-uri 'none'";
    return p;
}

std::string PagePolicy::metaTag() const { return std::string(kMetaStart) + policy() + "\">"; }

std::string PagePolicy::nonceAttribute() const { return "nonce=\"" + nonce_ + "\""; }

std::optional<std::pair<size_t, size_t>> PagePolicy::policyInPage(std::string_view html) {
    // Only the head counts: data sits in the body, and a policy the page itself put first wins.
    auto body = html.find("<body");
    // When neither spelling occurs, std::min keeps npos and the whole page counts as head.
    auto bodyUpper = html.find("<BODY");
    body = std::min(body, bodyUpper);
    auto at = html.find(kMetaStart);
    if (at == std::string_view::npos || at > body) return std::nullopt;
    const size_t start = at + kMetaStart.size();
    auto end = html.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::pair{start, end - start};
}

std::optional<std::string> PagePolicy::nonceInPage(std::string_view html) {
    auto range = policyInPage(html);
    if (!range) return std::nullopt;
    auto content = html.substr(range->first, range->second);
    auto n = content.find("'nonce-");
    if (n == std::string_view::npos) return std::nullopt;
    // 7 is the length of "'nonce-", so value starts at the nonce itself.
    auto value = content.substr(n + 7);
    auto close = value.find('\'');
    if (close == std::string_view::npos) return std::nullopt;
    std::string nonce(value.substr(0, close));
    if (!nonceCharactersOk(nonce)) return std::nullopt;
    return nonce;
}

}  // namespace web
