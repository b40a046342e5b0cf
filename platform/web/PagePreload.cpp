/*
 * Builds a Link header of preloads from a page's own markup. It reads the page's policy and nonce,
 * then scans each start tag with a small tolerant parser. It keeps scripts and non-alternate style
 * sheets carrying that nonce, and pictures that the page's img-src allows. Each address becomes a
 * server path below /bundle/ or /home/, escaped as the policy escapes sources. Each path is named
 * once, up to 32, giving e.g. "</bundle/app.js>; rel=preload; as=script, </bundle/a.png>;
 * rel=preload; as=image".
 */
#include "platform/web/PagePreload.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "platform/web/PagePolicy.h"
#include "platform/web/SafePath.h"

namespace web {

namespace {

// A page names a few files first; a longer list would only hold back the header.
constexpr size_t kMaxPreloads = 32;

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

struct Tag {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Returns the first attribute of a name, so a later duplicate never overrides it.
    std::optional<std::string> get(std::string_view name) const {
        for (auto& [n, v] : attributes)
            if (n == name) return v;
        return std::nullopt;
    }
};

// The start tag at html[at] ('<'), its end put in at; nothing for anything else. A value holding a
// character reference other than "&amp;" is left out (its address is not worth decoding here).
std::optional<Tag> readTag(std::string_view html, size_t& at) {
    size_t i = at + 1;
    size_t nameEnd = i;
    while (nameEnd < html.size() && std::isalpha(static_cast<unsigned char>(html[nameEnd]))) ++nameEnd;
    // Only a letter after '<' starts a tag, so end tags, comments and doctypes give nothing.
    if (nameEnd == i) return std::nullopt;
    Tag tag{lower(html.substr(i, nameEnd - i)), {}};
    i = nameEnd;
    while (i < html.size()) {
        while (i < html.size() && (space(html[i]) || html[i] == '/')) ++i;
        if (i >= html.size() || html[i] == '>') break;
        size_t n = i;
        while (i < html.size() && !space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
        std::string name = lower(html.substr(n, i - n));
        while (i < html.size() && space(html[i])) ++i;
        std::string value;
        bool usable = true;
        // An attribute without '=' keeps an empty value.
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && space(html[i])) ++i;
            size_t v = i, end;
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                // A quoted value runs to the same quote, or to the page's end when it never
                // closes.
                end = html.find(html[i], i + 1);
                if (end == std::string_view::npos) end = html.size();
                v = i + 1;
                i = std::min(end + 1, html.size());
            } else {
                while (i < html.size() && !space(html[i]) && html[i] != '>') ++i;
                end = i;
            }
            for (size_t k = v; k < end; ++k) {
                if (html[k] != '&') {
                    value += html[k];
                } else if (html.substr(k, 5) == "&amp;") {
                    value += '&';
                    // With the loop's ++k this skips the five characters of "&amp;":
                    // "a.png?x=1&amp;y=2" reads as "a.png?x=1&y=2".
                    k += 4;
                } else {
                    // Any other reference drops the whole attribute, so get() finds no value of
                    // that name from it.
                    usable = false;
                }
            }
        }
        if (usable && !name.empty()) tag.attributes.emplace_back(std::move(name), std::move(value));
    }
    // at ends on the tag's '>' or the page's end, so the caller's next search starts past the
    // whole tag and a '<' inside a quoted value starts no tag.
    at = i;
    return tag;
}

// The server path an address in the page stands for, when it is a file of the bundle or the home.
std::optional<std::string> ownPath(std::string value, std::string_view origin, std::string_view folder) {
    while (!value.empty() && space(value.front())) value.erase(value.begin());
    while (!value.empty() && space(value.back())) value.pop_back();
    std::string path;
    const std::string own = std::string(origin) + "/";
    if (value.rfind(own, 0) == 0)
        path = value.substr(own.size() - 1);
    else if (value.rfind("//", 0) == 0 || value.find(':') < value.find('/'))
        return std::nullopt;  // another host, or another scheme
    else if (!value.empty() && value.front() == '/')
        path = value;
    else
        path = std::string(folder) + value;
    // Queries, fragments, backslashes and whatever splitUrlPath refuses give no path.
    if (path.find_first_of("?#\\") != std::string::npos || !splitUrlPath(path)) return std::nullopt;
    if (path.rfind("/bundle/", 0) != 0 && path.rfind("/home/", 0) != 0) return std::nullopt;
    // Escaped as the policy lists pictures: what a header could not hold comes out as %XX too.
    return PagePolicy::escapedSource(path);
}

// The sources of one directive of a policy text.
std::vector<std::string> sourcesOf(std::string_view policy, std::string_view directive) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < policy.size()) {
        // Parts run to each ';' or the text's end; after the last part at passes size() and the
        // loop ends.
        size_t end = std::min(policy.find(';', at), policy.size());
        std::string_view part = policy.substr(at, end - at);
        std::vector<std::string> words;
        for (size_t i = 0; i < part.size();) {
            while (i < part.size() && space(part[i])) ++i;
            size_t w = i;
            while (i < part.size() && !space(part[i])) ++i;
            if (i > w) words.emplace_back(part.substr(w, i - w));
        }
        // The directive is matched case-blind and the first part naming it gives the sources; none
        // found leaves the list empty, which allows no picture.
        if (!words.empty() && lower(words.front()) == directive) {
            out.assign(words.begin() + 1, words.end());
            return out;
        }
        at = end + 1;
    }
    return out;
}

bool allowedPicture(const std::vector<std::string>& sources, const std::string& url) {
    return std::any_of(sources.begin(), sources.end(), [&](const std::string& s) {
        return s == url || (!s.empty() && s.back() == '/' && url.rfind(s, 0) == 0);
    });
}

bool hasWord(std::string_view list, std::string_view word) {
    // Case-blind whole-word match in a space-separated list, so rel="Stylesheet preload" holds
    // "stylesheet"; word must be given in lower case.
    std::string l = lower(list);
    for (size_t i = 0; i < l.size();) {
        while (i < l.size() && space(l[i])) ++i;
        size_t w = i;
        while (i < l.size() && !space(l[i])) ++i;
        if (std::string_view(l).substr(w, i - w) == word) return true;
    }
    return false;
}

}  // namespace

std::string preloadHeader(std::string_view html, std::string_view origin, std::string_view folder) {
    auto policy = PagePolicy::policyInPage(html);
    auto nonce = PagePolicy::nonceInPage(html);
    // Without both a policy and a nonce in the head, nothing the page names is known to be
    // allowed.
    if (!policy || !nonce) return {};
    const auto pictures = sourcesOf(html.substr(policy->first, policy->second), "img-src");
    std::string header;
    std::set<std::string> named;
    // The cap counts distinct paths named, so repeated addresses do not use it up.
    for (size_t at = html.find('<'); at != std::string_view::npos && named.size() < kMaxPreloads; at = html.find('<', at + 1)) {
        auto tag = readTag(html, at);
        if (!tag) continue;
        std::optional<std::string> address;
        const char* as = nullptr;
        // Comparing optionals: a tag without a nonce attribute gives nothing, which never equals
        // the page's nonce.
        if (tag->name == "script" && tag->get("nonce") == nonce) {
            address = tag->get("src"), as = "script";
        } else if (tag->name == "link" && tag->get("nonce") == nonce && hasWord(tag->get("rel").value_or(""), "stylesheet") &&
                   !hasWord(tag->get("rel").value_or(""), "alternate")) {
            address = tag->get("href"), as = "style";
        } else if (tag->name == "img" || (tag->name == "input" && lower(tag->get("type").value_or("")) == "image")) {
            // Pictures need no nonce, but must pass the img-src check below.
            address = tag->get("src"), as = "image";
        }
        if (!address || address->empty()) continue;
        auto path = ownPath(*address, origin, folder);
        // Pictures are checked as full addresses, origin plus path, as img-src lists the server's
        // own addresses.
        if (!path || (std::strcmp(as, "image") == 0 && !allowedPicture(pictures, std::string(origin) + *path))) continue;
        if (!named.insert(*path).second) continue;
        if (!header.empty()) header += ", ";
        header += "<" + *path + ">; rel=preload; as=" + as;
    }
    return header;
}

}  // namespace web
