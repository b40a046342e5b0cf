// The renderer's pure pieces: which files may be served, how URLs map between the app and the
// page, the page policy, and a face cut out of a font collection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/os/Paths.h"
#include "platform/os/Value.h"
#include "platform/ui/FontTables.h"
#include "platform/web/FontFile.h"
#include "platform/web/PagePolicy.h"
#include "platform/web/RequestGate.h"
#include "platform/web/SafePath.h"
#include "platform/web/UrlMap.h"

namespace fs = std::filesystem;

namespace {

// Creates the parent folders first so nested names such as "a b/pic.png" can be written; binary
// mode writes the text byte for byte.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Reads a big-endian 32-bit word at byte at. Each char goes through uint8_t first, so bytes of
// 0x80 and above do not sign-extend into the upper bits; bytes 00 00 01 0C give 268. The caller
// keeps at+3 inside s.
std::uint32_t be32(const std::string& s, size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}

}  // namespace

TEST(SafePath, ServesOnlyRegularFilesInsideTheFolder) {
    os::TempHome home;
    fs::path root = home.path() / "served";
    writeFile(root / "a b" / "pic.png", "png");
    writeFile(root / "100%.txt", "percent");
    writeFile(home.path() / "secret.txt", "secret");
    // The three links check that links are resolved before the inside check: "in" stays inside and
    // is served, while "out" and the folder link "up" lead above root and are refused.
    fs::create_symlink(home.path() / "secret.txt", root / "out");  // a link leaving the folder
    fs::create_symlink(root / "a b" / "pic.png", root / "in");     // a link staying inside
    fs::create_directory_symlink(home.path(), root / "up");

    struct Case {
        const char* path;
        bool served;
    };
    // Paths are percent-decoded before the check: "%2e%2e" and "%2f" turn into ".." and "/" and
    // are refused, "100%25.txt" decodes to the existing "100%.txt" and is served, while the raw
    // "100%.txt" fails as a malformed escape even though that file exists. A NUL, a folder, a
    // missing file and the empty path are refused; doubled and leading slashes are tolerated.
    const Case cases[] = {
        {"a%20b/pic.png", true},
        {"/a%20b//pic.png", true},
        {"100%25.txt", true},
        {"in", true},
        {"../secret.txt", false},
        {"a%20b/../../secret.txt", false},
        {"%2e%2e/secret.txt", false},
        {"a%20b%2f..%2f..%2fsecret.txt", false},
        {"a%20b/pic.png%00.txt", false},
        {"out", false},
        {"up/secret.txt", false},
        {"a%20b", false},  // a folder
        {"missing.png", false},
        {"100%.txt", false},  // a malformed escape
        {"", false},
    };
    for (const auto& c : cases) {
        // An empty optional means not served.
        auto file = web::resolveInside(root, c.path);
        EXPECT_EQ(file.has_value(), c.served) << c.path;
        if (file) {
            // Compared against the canonical root, so a served file counts only by where it really
            // lies.
            EXPECT_TRUE(web::isInside(fs::canonical(root), *file)) << c.path;
        }
    }
}

TEST(UrlMap, AppAndPageAddressesMapBothWays) {
    os::TempHome home;
    fs::path bundle = home.path() / "bundle dir";
    fs::create_directories(bundle / "css");
    web::UrlMap map(bundle, home.path() / "home");
    // b is the raw file URL of the bundle; bEnc is the same folder with its space written as %20,
    // the form appUrl gives back; h is the home folder's file URL.
    std::string b = "file://" + bundle.string();
    std::string bEnc = "file://" + home.path().string() + "/bundle%20dir";
    std::string h = "file://" + (home.path() / "home").string();

    // The HTML of a web view loads at its base folder, so relative resources resolve there.
    EXPECT_EQ(map.htmlSource(b + "/", 7, 3), "/bundle/?qbpage=7.3");
    EXPECT_EQ(map.htmlSource(b, 7, 3), "/bundle/?qbpage=7.3");  // the folder itself, without a slash
    EXPECT_EQ(map.htmlSource(b + "/css/page.html", 7, 4), "/bundle/css/?qbpage=7.4");
    EXPECT_EQ(map.htmlSource(bundle.string() + "/css", 7, 5), "/bundle/css/?qbpage=7.5");
    EXPECT_EQ(map.htmlSource("", 7, 6), "/bundle/?qbpage=7.6");
    EXPECT_EQ(map.htmlSource("file:///etc/", 7, 7), "/bundle/?qbpage=7.7");  // nothing outside the folders
    EXPECT_EQ(map.htmlSource("http://Example.com:8080/a/b.html?x=1", 7, 8), "/net/http/example.com:8080/a/?qbpage=7.8");

    struct Case {
        std::string app, page;
    };
    // Each pair must map both ways exactly: spaces in the bundle come back as %20, escapes already
    // in a home path stay, and query and fragment are carried through unchanged.
    const Case both[] = {
        {bEnc + "/css/main.css", "/bundle/css/main.css"},
        {h + "/Library/Caches/img/p%20q.png", "/home/Library/Caches/img/p%20q.png"},
        {"http://127.0.0.1:9/captcha?id=1#top", "/net/http/127.0.0.1:9/captcha?id=1#top"},
        {"https://mail.example.com/", "/net/https/mail.example.com/"},
    };
    for (const auto& c : both) {
        EXPECT_EQ(map.urlSource(c.app), c.page) << c.app;
        EXPECT_EQ(map.appUrl(c.page), c.app) << c.page;
    }
    // A bare host gains a trailing slash, so this one cannot round-trip and is kept out of the
    // pairs.
    EXPECT_EQ(map.urlSource("https://mail.example.com"), "/net/https/mail.example.com/");
    // File URLs outside both folders and any other scheme map to the empty string, meaning the
    // page cannot show them; about:blank alone passes through as it is.
    for (const char* unshowable : {"file:///etc/passwd", "ftp://example.com/x", "qbprotocol://cmd/arg", "javascript:alert(1)"})
        EXPECT_EQ(map.urlSource(unshowable), "") << unshowable;
    EXPECT_EQ(map.urlSource("about:blank"), "about:blank");

    // A page's own URL maps to its base folder; the app's scheme and other pages' URLs stay.
    EXPECT_EQ(map.appUrl("/bundle/?qbpage=7.3#part"), bEnc + "/#part");
    // Addresses that are not the server's own paths come back unchanged.
    EXPECT_EQ(map.appUrl("qbprotocol://replyclick/B"), "qbprotocol://replyclick/B");
    EXPECT_EQ(map.appUrl("https://other.example/x"), "https://other.example/x");

    // File URLs written in a page load from the server.
    std::string html = "<img src='" + h + "/Library/Caches/a.png'><link href=\"" + b + "/css/main.css\">" + "<img src='" +
                       bEnc + "/x.png'><img src='file:///etc/x.png'>";
    // Only file URLs inside the two folders are rewritten, from both the raw and the %20 forms of
    // the bundle, and the quoting style is kept; the /etc URL stays as written.
    EXPECT_EQ(map.rewriteFileUrls(html),
              "<img src='/home/Library/Caches/a.png'><link href=\"/bundle/css/main.css\"><img src='/bundle/x.png'>"
              "<img src='file:///etc/x.png'>");

    // An isolated page loads everything below its sandbox root; its addresses map back alike.
    const std::string root = web::UrlMap::sandboxRoot("k3y");
    // With a sandbox root every address gains the /sandbox/<key> prefix, and appUrl strips it off
    // again.
    EXPECT_EQ(map.htmlSource(b + "/css/page.html", 7, 4, root), "/sandbox/k3y/bundle/css/?qbpage=7.4");
    EXPECT_EQ(map.urlSource("https://mail.example.com/", root), "/sandbox/k3y/net/https/mail.example.com/");
    EXPECT_EQ(map.rewriteFileUrls("<img src='" + b + "/x.png'>", root), "<img src='/sandbox/k3y/bundle/x.png'>");
    for (const auto& c : both) EXPECT_EQ(map.appUrl("/sandbox/k3y" + c.page), c.app) << c.page;
    // The rest keeps its leading slash, so it can be handed to the unsandboxed mapping.
    auto below = web::UrlMap::splitSandbox("/sandbox/k3y/home/a.png");
    ASSERT_TRUE(below);
    EXPECT_EQ(below->key, "k3y");
    EXPECT_EQ(below->rest, "/home/a.png");
    // Refused: nothing after the key, an empty key, no prefix, nothing after "/sandbox/", and
    // "/sandboxed", which shares the letters but is not the same segment.
    for (const char* other : {"/sandbox/k3y", "/sandbox//home/a.png", "/home/a.png", "/sandbox/", "/sandboxed/k3y/a"})
        EXPECT_FALSE(web::UrlMap::splitSandbox(other)) << other;

    // A page's own folder: the one its address names or its file lies in; none outside the folders.
    EXPECT_EQ(map.folderOf(b + "/css/page.html"), "/bundle/css/");
    EXPECT_EQ(map.folderOf(b + "/css"), "/bundle/css/");
    EXPECT_EQ(map.folderOf(h + "/Library/Caches/imgcache/x/"), "/home/Library/Caches/imgcache/x/");
    for (const char* none : {"", "file:///etc/passwd", "https://mail.example.com/a/"}) EXPECT_FALSE(map.folderOf(none)) << none;
}

// Which requests the page server takes, before any server is involved.
TEST(RequestGate, HostCookiesOriginAndInput) {
    struct HostCase {
        const char* host;
        bool own;
    };
    for (const HostCase& c : std::initializer_list<HostCase>{
             {.host = "127.0.0.1:8123", .own = true},
             {.host = "localhost:8123", .own = true},
             {.host = "LocalHost:8123", .own = true},
             {.host = "127.0.0.1:81234", .own = false},
             {.host = "127.0.0.1:812", .own = false},
             {.host = "127.0.0.1", .own = false},
             {.host = "evil.example:8123", .own = false},  // a rebound DNS name
             {.host = "localhost.evil.example:8123", .own = false},
             {.host = "[::1]:8123", .own = false},
             {.host = "", .own = false},
             {.host = ":8123", .own = false},
         }) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(web::isOwnHost(c.host, 8123), c.own);
    }

    using Values = std::vector<std::string_view>;
    // cookieValues returns every value for exactly that name, trimming spaces around the name and
    // the value and stripping quotes. Names that merely contain it, a name with no '=', and empty
    // pairs give nothing. The views point into the input, which is a literal here.
    EXPECT_EQ(web::cookieValues("a=1; qbank_token_80=abc;b=2", "qbank_token_80"), Values{"abc"});
    EXPECT_EQ(web::cookieValues("qbank_token_80=\"abc\"; qbank_token_80 = def ", "qbank_token_80"), (Values{"abc", "def"}));
    EXPECT_EQ(web::cookieValues("qbank_token_8=abc; xqbank_token_80=abc; qbank_token_80", "qbank_token_80"), Values{});
    EXPECT_EQ(web::cookieValues(";;=;==;", "qbank_token_80"), Values{});

    struct OriginCase {
        const char* origin;
        const char* site;
        bool required;
        bool own;
    };
    // fromOwnOrigin takes origin, Sec-Fetch-Site, own host and whether an origin is required. A
    // missing origin passes only when it is not required and the site is same-origin. Same-site
    // from the exact own origin is still refused, so the site header alone can refuse a request.
    // An https scheme, a suffixed host and "null" are refused.
    for (const OriginCase& c : std::initializer_list<OriginCase>{
             {.origin = "http://127.0.0.1:8123", .site = "same-origin", .required = true, .own = true},
             {.origin = "http://127.0.0.1:8123", .site = "", .required = true, .own = true},
             {.origin = "", .site = "same-origin", .required = false, .own = true},
             {.origin = "", .site = "same-origin", .required = true, .own = false},
             {.origin = "http://127.0.0.1:9999", .site = "same-site", .required = true, .own = false},  // another local server
             {.origin = "http://127.0.0.1:9999", .site = "", .required = true, .own = false},
             {.origin = "http://127.0.0.1:8123", .site = "same-site", .required = true, .own = false},
             {.origin = "null", .site = "cross-site", .required = true, .own = false},  // a sandboxed frame
             {.origin = "https://127.0.0.1:8123", .site = "", .required = true, .own = false},
             {.origin = "http://127.0.0.1:8123.evil", .site = "", .required = true, .own = false},
             {.origin = "", .site = "cross-site", .required = false, .own = false},
         }) {
        SCOPED_TRACE(std::string(c.origin) + " / " + c.site);
        EXPECT_EQ(web::fromOwnOrigin(c.origin, c.site, "127.0.0.1:8123", c.required), c.own);
    }

    // The content origin: what a page in a frame asks for, from its own opaque origin.
    struct ContentCase {
        const char* dest;
        const char* origin;
        bool taken;
    };
    // Both tests must pass for a load to count. A document, a worker or a service worker is
    // refused whatever its origin. The origin must be absent or "null", so even the server's own
    // origin is refused here.
    for (const ContentCase& c : std::initializer_list<ContentCase>{
             {.dest = "iframe", .origin = "", .taken = true},
             {.dest = "frame", .origin = "", .taken = true},
             {.dest = "image", .origin = "", .taken = true},
             {.dest = "font", .origin = "null", .taken = true},
             {.dest = "empty", .origin = "null", .taken = true},
             {.dest = "", .origin = "", .taken = true},  // no browser's
             {.dest = "document", .origin = "", .taken = false},  // a window of its own
             {.dest = "worker", .origin = "null", .taken = false},
             {.dest = "serviceworker", .origin = "null", .taken = false},
             {.dest = "empty", .origin = "http://127.0.0.1:9999", .taken = false},  // another local server's page
             {.dest = "empty", .origin = "http://127.0.0.1:8123", .taken = false},
         }) {
        SCOPED_TRACE(std::string(c.dest) + " / " + c.origin);
        EXPECT_EQ(web::isContentLoad(c.dest) && web::fromContentFrame(c.origin), c.taken);
    }

    EXPECT_TRUE(web::isTabName("0f3a9c1e-77aa"));
    // Refused: empty, the five-character "short", spaces, slashes and dots, and 65 characters.
    for (const std::string& bad : {std::string(), std::string("short"), std::string("has space in it"),
                                   std::string("tab/../../x"), std::string(65, 'a')})
        EXPECT_FALSE(web::isTabName(bad)) << bad;

    // Only brackets outside strings count: the first has depth 3 ({, [, {), while
    // {"events":[{"x":[1]}]} reaches 4 and fails a limit of 3. In the last, the escaped quote does
    // not end the string, so its brackets stay inside it and the depth is 1.
    EXPECT_TRUE(os::jsonDepthWithin(R"({"events":[{"insert":"[[[[[[[[[[{{{{"}]})", 3));
    EXPECT_FALSE(os::jsonDepthWithin(R"({"events":[{"x":[1]}]})", 3));
    EXPECT_FALSE(os::jsonDepthWithin(std::string(100000, '['), 4));
    EXPECT_TRUE(os::jsonDepthWithin(R"({"s":"\"[[[[[["})", 1));
}

TEST(UrlMap, OriginsAndPageQueries) {
    // The origin lowercases scheme and host, keeps the port and drops the path; user info or a
    // file scheme gives none.
    EXPECT_EQ(web::UrlMap::originOf("HTTP://Host:81/p"), "http://host:81");
    EXPECT_EQ(web::UrlMap::originOf("https://h"), "https://h");
    EXPECT_FALSE(web::UrlMap::originOf("https://user@h/"));
    EXPECT_FALSE(web::UrlMap::originOf("file:///x"));
    // Exactly two unsigned numbers joined by one dot are accepted. The 20-digit value exceeds
    // 2^64−1 and is refused rather than wrapped.
    EXPECT_EQ(web::UrlMap::pageOfQuery("12.34"), (std::pair<std::uint64_t, std::uint64_t>{12, 34}));
    for (const char* bad : {"12", "12.", ".3", "a.3", "1.2.3", "99999999999999999999.1"})
        EXPECT_FALSE(web::UrlMap::pageOfQuery(bad)) << bad;
}

TEST(PagePolicy, NonceHandlerHashesAndListedPicturesOnly) {
    // A fixed nonce keeps the expected policy text exact.
    web::PagePolicy policy("n0nce-Value_1");
    // Without pictures nothing loads but the page's own scripts and styles.
    EXPECT_EQ(policy.policy(),
              "default-src 'none'; script-src 'nonce-n0nce-Value_1'; style-src 'nonce-n0nce-Value_1'; "
              "style-src-attr 'unsafe-inline'; object-src 'none'; base-uri 'none'");
    // Each handler adds its own sha256 source, with 'unsafe-hashes' written once before them. The
    // pictures form img-src in the order they were added; without any pictures there is no img-src
    // at all.
    policy.allowInlineHandler("choose('B')");
    policy.allowInlineHandler("getTextarea()");
    policy.allowPicture("file:///app/bundle/right.png");
    policy.allowPicture("file:///home/Library/Caches/pictures/");
    // A name that would end the source, the directive or the attribute stays one source.
    policy.allowPicture("file:///home/a b;script-src *,'x\"y.png");
    // The picture's space, semicolon, comma and both quotes are percent-escaped, while '*' stays.
    EXPECT_EQ(policy.policy(),
              "default-src 'none'; script-src 'nonce-n0nce-Value_1' 'unsafe-hashes' "
              "'sha256-4/BBTvsFD6FWLaoet8raOio+81pQy1pE6UTMtMN2ZfA=' 'sha256-TVa1AX6ePSNruIYarOA6B+stufDBBJH/ggd2rZYa+Fs='; "
              "style-src 'nonce-n0nce-Value_1'; style-src-attr 'unsafe-inline'; "
              "img-src file:///app/bundle/right.png file:///home/Library/Caches/pictures/ "
              "file:///home/a%20b%3Bscript-src%20*%2C%27x%22y.png; object-src 'none'; base-uri 'none'");
    EXPECT_EQ(policy.nonceAttribute(), "nonce=\"n0nce-Value_1\"");

    // Fresh nonces differ and never break out of the attribute.
    web::PagePolicy a, b;
    // Default construction draws a fresh nonce of at least 22 characters.
    EXPECT_NE(a.nonce(), b.nonce());
    EXPECT_GE(a.nonce().size(), 22u);
    // A nonce given with a quote in it comes out with no quote at all.
    EXPECT_EQ(web::PagePolicy("bad\" onload=\"x").nonce().find('"'), std::string::npos);

    std::string page = "<html><head>" + policy.metaTag() + "<script " + policy.nonceAttribute() + "></script></head><body>";
    EXPECT_EQ(web::PagePolicy::nonceInPage(page + "</body>"), "n0nce-Value_1");
    // The pair is the policy's start and its length in the page, as substr shows.
    auto range = web::PagePolicy::policyInPage(page);
    ASSERT_TRUE(range);
    EXPECT_EQ(page.substr(range->first, range->second), policy.policy());
    // Only the head counts: a policy in the data of the body is not the page's.
    EXPECT_FALSE(web::PagePolicy::nonceInPage("<html><head></head><body>" + policy.metaTag()));
    // A head without a policy yields no nonce.
    EXPECT_FALSE(web::PagePolicy::nonceInPage("<html><head><title>x</title></head><body>"));
}

// The page's HTML names its text face on the element kept for it, each name escaped for its
// attribute; a page without that element, or no file to name, comes back as it was.
TEST(FontFile, ThePageNamesItsTextFace) {
    const std::string page = "<head><meta name=\"qbank-text-face\"><title></title></head>";
    struct Case {
        const char* name;
        std::string html, file, local, expected;
    };
    // Both names are escaped for the attribute, with quotes and angle brackets turned into
    // entities. data-local is written only when that name is not empty. With no element or no file
    // the HTML comes back unchanged.
    const Case cases[] = {
        {"the installed face", page, "wqy-microhei.ttc", "WenQuanYiMicroHei",
         "<head><meta name=\"qbank-text-face\" data-file=\"wqy-microhei.ttc\" data-local=\"WenQuanYiMicroHei\"><title></title></head>"},
        {"the served file only", page, "a.ttf", "", "<head><meta name=\"qbank-text-face\" data-file=\"a.ttf\"><title></title></head>"},
        {"markup in the names", page, "a\"><script>x</script>.ttf", "b\" onload=\"c",
         "<head><meta name=\"qbank-text-face\" data-file=\"a&quot;&gt;&lt;script&gt;x&lt;/script&gt;.ttf\" "
         "data-local=\"b&quot; onload=&quot;c\"><title></title></head>"},
        {"no element for it", "<head><title></title></head>", "a.ttf", "A", "<head><title></title></head>"},
        {"no file", page, "", "A", page},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web::withTextFace(c.html, c.file, c.local), c.expected);
    }
}

TEST(FontFile, AFaceOfTheCollectionBecomesAFontOfItsOwn) {
    // Needs the collection installed at this system path; otherwise the test fails with the
    // package name.
    std::ifstream in("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", std::ios::binary);
    ASSERT_TRUE(in) << "fonts-wqy-microhei is not installed";
    std::string ttc((std::istreambuf_iterator<char>(in)), {});
    auto ttf = web::fontFaceFromCollection(ttc, 0);
    ASSERT_TRUE(ttf);
    // In a collection header the first face's offset sits at byte 12.
    size_t face = be32(ttc, 12);
    // The face's table count is the big-endian 16-bit word at face+4.
    size_t tables = (std::uint8_t(ttc[face + 4]) << 8) | std::uint8_t(ttc[face + 5]);
    // The face's 12-byte header is copied unchanged.
    EXPECT_EQ(ttf->substr(0, 12), ttc.substr(face, 12));
    for (size_t i = 0; i < tables; ++i) {
        // Directory records are 16 bytes each: tag, checksum, offset, length. rec indexes the new
        // file and src the collection.
        size_t rec = 12 + 16 * i, src = face + 12 + 16 * i;
        std::string tag = ttf->substr(rec, 4);
        size_t off = be32(*ttf, rec + 8), len = be32(*ttf, rec + 12);
        EXPECT_EQ(tag, ttc.substr(src, 4));
        EXPECT_EQ(off % 4, 0u) << tag;
        // The head table's bytes are not compared, because its checkSumAdjustment must be
        // recomputed for the new file; every other table must be copied byte for byte.
        if (tag != "head") {
            std::string_view out(*ttf), orig(ttc);
            EXPECT_TRUE(out.substr(off, len) == orig.substr(be32(ttc, src + 8), be32(ttc, src + 12))) << tag;
        }
    }
    // The whole file sums to the font format's magic number.
    std::uint32_t sum = 0;
    // The sum wraps modulo 2^32. The head table's adjustment is what brings a valid font's
    // whole-file sum to this constant.
    for (size_t i = 0; i + 4 <= ttf->size(); i += 4) sum += be32(*ttf, i);
    EXPECT_EQ(sum, 0xB1B0AFBAu);
    // The same face as the collection's, by its tables and names.
    auto alone = ui::fontTables(*ttf, 0), inCollection = ui::fontTables(ttc, 0);
    ASSERT_TRUE(alone && inCollection);
    EXPECT_TRUE(alone->sameFaceAs(*inCollection));
    EXPECT_EQ(alone->postscriptName, "WenQuanYiMicroHei");

    // Face 9 yields none for this file, as do a 40-byte cut and bytes that are no font at all.
    EXPECT_FALSE(web::fontFaceFromCollection(ttc, 9));
    EXPECT_FALSE(web::fontFaceFromCollection(ttc.substr(0, 40), 0));
    EXPECT_FALSE(web::fontFaceFromCollection("not a font at all", 0));
}
