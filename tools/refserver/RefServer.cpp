/*
 * Runs three HTTP servers over one loaded data set: an API server (question papers, sign-in,
 * notes, study records, site files, pictures, avatars and a few HTML pages), an update centre that
 * lists and streams update packages, and a verification server that hands its requests to
 * Accounts. Every handler splits the target into decoded segments and records the request under
 * the shared mutex m, then dispatches on the segments; API answers are wrapped in a JSON envelope
 * of "Message", "Body" and sometimes "LoginState". The test controls set through the public
 * methods (reply faults, raw replies, picture and download faults, the slow delay) are switches
 * that requests use up under m. A stalled reply waits on stallCv until releaseStalls bumps
 * stallGeneration or stop sets stopping. start runs once and must succeed before requests or the
 * account methods, since it loads the data, accounts, records and notes, binds all three ports and
 * starts the listening threads.
 */
#include "tools/refserver/RefServer.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "platform/os/Encoding.h"
#include "platform/os/FileRanges.h"
#include "platform/os/HttpClient.h"
#include "platform/os/ListenThread.h"
#include "platform/os/LocalTime.h"
#include "tools/refserver/DataSet.h"
#include "tools/refserver/Parse.h"
#include "tools/refserver/Records.h"

namespace fs = std::filesystem;
using os::Value;

namespace refserver {

namespace {

// The cookie that sessionUser reads and login sets, together with Path=/ and HttpOnly.
constexpr const char* kSessionCookie = "QBSESSIONID";

// The path of a request target split at "/" and decoded one segment at a time, so that an
// escaped "/" inside a value stays part of that value.
std::optional<std::vector<std::string>> segmentsOf(const std::string& target) {
    // Query and fragment are cut off before decoding, so an escaped "?" or "#" stays inside its
    // segment. For example, "/api/1.0/json/a%2Fb?x=1" gives "api", "1.0", "json", "a/b".
    std::string path = target.substr(0, target.find_first_of("?#"));
    // A target that does not start with "/" gives nothing. serveApi turns that into a 400
    // malformed answer, serveUpdate into a 400 JSON answer, and serveVerify into a 400 "bad path".
    if (path.empty() || path[0] != '/') return std::nullopt;
    std::vector<std::string> out;
    size_t start = 1;
    // The "<=" keeps a trailing empty segment: "/a/" gives "a" and "", and "/" alone gives one
    // empty segment.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        auto seg = os::percentDecode(std::string_view(path).substr(start, end - start));
        // If any single segment fails to decode, the whole target is rejected, not just that
        // segment.
        if (!seg) return std::nullopt;
        out.push_back(std::move(*seg));
        start = end + 1;
    }
    return out;
}

std::string lower(std::string s) {
    // The cast to unsigned char stops bytes above 127 (UTF-8 lead and continuation bytes) from
    // reaching std::tolower as negative values, which it does not accept.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool containsFolded(const std::string& hay, const std::string& needle) {
    // An empty needle matches any text, because find("") returns 0. findSubjects and findTest
    // therefore check for empty input before calling this.
    return lower(hay).find(lower(needle)) != std::string::npos;
}

// Words separated by blanks (also the ideographic space).
std::vector<std::string> words(const std::string& text) {
    const std::string wide = "\xE3\x80\x80";
    std::string s;
    for (size_t i = 0; i < text.size();) {
        // The three-byte sequence becomes one ASCII space, so the whitespace split below also
        // separates words at it.
        if (text.compare(i, wide.size(), wide) == 0) {
            s += ' ';
            i += wide.size();
        } else {
            s += text[i++];
        }
    }
    std::vector<std::string> out;
    std::istringstream in(s);
    // Stream extraction skips runs of whitespace, so leading, trailing or repeated blanks never
    // give empty words, and text made only of blanks gives an empty list.
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Deeply nested JSON would exhaust the stack of the recursive conversion into os::Value, so such
// a body is refused before it is parsed.
std::optional<Value> parseBody(std::string_view text) {
    constexpr int kMaxDepth = 64;
    // The depth check runs on the raw text, before any tree is built. Callers treat a refused body
    // like an unparsable one: route answers 400, and query answers status 1.
    if (!os::jsonDepthWithin(text, kMaxDepth)) return std::nullopt;
    return Value::parseJson(text);
}

std::string mimeFor(const fs::path& p) {
    // The extension is lowered first, so ".PNG" maps like ".png". Any extension not listed, or no
    // extension, gets the generic binary type.
    std::string ext = lower(p.extension().string());
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    if (ext == ".bmp") return "image/bmp";
    if (ext == ".zip") return "application/zip";
    // The site's pages (its share stand-ins keep the services' ".php" names) and videos.
    if (ext == ".html" || ext == ".htm" || ext == ".php") return "text/html; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".mp4" || ext == ".m4v") return "video/mp4";
    if (ext == ".webm") return "video/webm";
    return "application/octet-stream";
}

bool safeName(const std::string& s) {
    // Every name that is joined onto a data folder passes through this check. Empty, "." and ".."
    // would name the folder itself or its parent. A "/" (which can appear after decoding "%2F") or
    // a NUL would leave the intended folder or cut the path short.
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos && s.find('\0') == std::string::npos;
}

std::optional<std::string> readFile(const fs::path& p) {
    // The whole file is read into memory. Nothing is returned only when the file cannot be opened.
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One API answer before it is wrapped in the reply envelope.
struct ApiReply {
    // When false, "Body" is left out of the envelope. answer and the helpers built on it leave it
    // true.
    bool hasBody = true;
    Value body;  // Null when there is no payload
    std::string message;
    int status = 200;
    // Sent as a Set-Cookie header when not empty; only login fills it in.
    std::string setCookie;
};

ApiReply answer(Value body, std::string message, int status = 200) {
    ApiReply r;
    r.body = std::move(body);
    r.message = std::move(message);
    r.status = status;
    return r;
}

ApiReply ok(Value body, std::string message = "") { return answer(std::move(body), std::move(message)); }

// A refusal keeps status 200 with a null Body, so only the message tells it apart from success.
// malformed uses 400 instead.
ApiReply refuse(std::string message) { return answer(Value::null(), std::move(message)); }

ApiReply malformed(std::string message = "请求格式错误") { return answer(Value::null(), std::move(message), 400); }

}  // namespace

// All state behind RefServer. The fields from m down to rawReplies are shared between handler
// threads and guarded by m; forceLogout is an atomic and is read without the lock.
struct RefServer::Impl {
    Options opt;
    std::optional<DataSet> data;
    httplib::Server api;
    httplib::Server update;
    httplib::Server verify;
    std::thread apiThread;
    std::thread updateThread;
    std::thread verifyThread;
    // These are the bound ports, or -1 when binding failed; they stay 0 until start binds.
    int apiPort = 0;
    int updatePort = 0;
    int verifyPort = 0;
    std::optional<Accounts> accounts;
    // started is set by the first start even if that start fails, so a server is never started
    // twice. running is true only while the listening threads are up, and stop checks it.
    bool running = false;
    bool started = false;

    mutable std::mutex m;
    std::vector<Request> requests;
    std::vector<ReplyLog> replyLogs;
    std::vector<Value> errorLogs;
    RecordBook records;       // favourites, wrong answers, statistics
    std::vector<Note> notes;  // the sample's, then what users add; changed and deleted in place
    // The id for the next added note. start sets it above the largest sample id, and saveNote only
    // ever increments it, so an id is not handed out again after a deletion.
    std::int64_t nextNoteId = 1;
    std::function<void(const ReplyLog&)> replyLogObserver;
    // login adds to this map and sessionUser reads it. A token found here makes its user the
    // signed-in user for that request.
    std::map<std::string, std::string> sessions;  // token -> user name
    // Seeded from opt.seed, so a given seed gives the same sequence of random tests. It is
    // shuffled under m because several handler threads may ask at the same time.
    std::mt19937 rng;
    std::atomic<bool> forceLogout{false};
    DownloadFault fault = DownloadFault::None;
    int faultCount = 0;
    PictureFault pictureFault = PictureFault::None;
    int pictureFaultCount = 0;
    std::condition_variable stallCv;
    // releaseStalls increments this. A waiter remembers the value it saw and wakes once the value
    // differs.
    std::uint64_t stallGeneration = 0;
    bool stopping = false;
    // What the next requests to an API operation get instead of the usual reply: the entries
    // whose path begins the operation's path, each used up by one request.
    template <class T>
    struct PathSwitch {
        // Compared as a prefix of the operation path, that is, the segments after "api/1.0/json".
        std::vector<std::string> path;
        T value;
        int count = 0;
    };
    template <class T>
    using PathSwitches = std::vector<PathSwitch<T>>;
    PathSwitches<ReplyFault> replyFaults;
    // How long a reply hit by the Slow fault is held, in seconds, unless it is released first.
    double slowDelay = 3;
    PathSwitches<std::string> rawReplies;

    explicit Impl(Options o) : opt(std::move(o)), rng(opt.seed) {}

    // Returns the release generation the request arrived in: a release after it lets it go, even
    // one that comes before its handler reaches the wait.
    std::uint64_t record(const char* server, const httplib::Request& req, const std::vector<std::string>& segs) {
        // Header names are lowered and repeated headers are joined. For example, two "X-A" headers
        // with values "1" and "2" are stored as "x-a": "1, 2".
        Request r{server, req.method, req.target, segs, {}, req.body};
        for (const auto& [k, v] : req.headers) {
            auto& slot = r.headers[lower(k)];
            slot = slot.empty() ? v : slot + ", " + v;
        }
        std::lock_guard lock(m);
        requests.push_back(std::move(r));
        // The generation is read under the same lock as the push. So any releaseStalls call after
        // the request is recorded counts as a release for it, even one that runs before its
        // handler starts waiting.
        return stallGeneration;
    }

    std::optional<std::string> sessionUser(const httplib::Request& req) {
        // Looks at every Cookie header and every ";"-separated pair in it. The first pair whose
        // name matches and whose token is known wins; a pair with an unknown token does not stop
        // the search.
        for (size_t i = 0, n = req.get_header_value_count("Cookie"); i < n; ++i) {
            std::string header = req.get_header_value("Cookie", i);
            std::istringstream in(header);
            for (std::string part; std::getline(in, part, ';');) {
                // Only the spaces after a ";" are removed. The name must then equal the cookie
                // name exactly.
                part.erase(0, part.find_first_not_of(' '));
                auto eq = part.find('=');
                if (eq == std::string::npos || part.substr(0, eq) != kSessionCookie) continue;
                std::lock_guard lock(m);
                auto it = sessions.find(part.substr(eq + 1));
                if (it != sessions.end()) return it->second;
            }
        }
        return std::nullopt;
    }

    // ---- API server

    // The switch set for an operation path, used up by one request.
    template <class T>
    std::optional<T> take(PathSwitches<T>& list, const std::vector<std::string>& operation) {
        std::lock_guard lock(m);
        // The first entry, in insertion order, that still has count left and whose path is a
        // prefix of the operation is used. For example, a switch on ["exam"] also hits
        // ["exam","GetRandomTest","x","5"], and a switch with an empty path hits every operation.
        for (auto& s : list)
            if (s.count > 0 && operation.size() >= s.path.size() &&
                std::equal(s.path.begin(), s.path.end(), operation.begin())) {
                // A used-up entry stays in the list with count 0 until put replaces or removes it.
                // The count > 0 test above skips such entries.
                --s.count;
                return s.value;
            }
        return std::nullopt;
    }

    // Sets the switch of a path for the next count requests, replacing an earlier one.
    template <class T>
    void put(PathSwitches<T>& list, const std::vector<std::string>& segs, T value, int count) {
        std::lock_guard lock(m);
        // Only an entry with exactly the same path is replaced. A count of zero or less simply
        // removes the old switch without adding a new one.
        std::erase_if(list, [&](const PathSwitch<T>& s) { return s.path == segs; });
        if (count > 0) list.push_back({segs, std::move(value), count});
    }

    // Holds a slow reply back for the delay, or until released (since it arrived) or stopped.
    void waitSlow(std::uint64_t generation) {
        std::unique_lock lock(m);
        // Unlike waitForRelease, this wait also ends once the delay runs out. It ends early on
        // stop, or on any release made since the request was recorded.
        stallCv.wait_for(lock, std::chrono::duration<double>(slowDelay),
                         [&] { return stopping || stallGeneration != generation; });
    }

    static void wrongShape(ApiReply& reply) {
        // Swaps the shape of the body: an object or array becomes a string, and anything else,
        // null included, becomes an object.
        if (reply.body.isObject() || reply.body.isArray())
            reply.body = Value("形状不对");
        else
            reply.body = Value::object({{"unexpected", true}});
    }

    // The maker's site: the data folder's "site", files by extension, videos by Range.
    bool serveSite(const httplib::Request& req, httplib::Response& res, const std::vector<std::string>& segs) {
        // segs[0] is "site" and is skipped. Each later segment must pass safeName before it is
        // joined, so "/site/a/../b" is refused instead of being resolved.
        fs::path file = data->dir() / "site";
        for (size_t i = 1; i < segs.size(); ++i) {
            if (!safeName(segs[i])) return false;
            file /= segs[i];
        }
        // A false result, when the file cannot be served, lets serveApi answer with its HTML 404
        // page.
        return os::serveFileRanges(req, res, file, mimeFor(file));
    }

    void serveApi(const httplib::Request& req, httplib::Response& res) {
        auto segs = segmentsOf(req.target);
        // The request is recorded before any switch or routing, so faulted and raw replies also
        // show up in requests(). An undecodable path is recorded with no segments.
        auto arrived = record("api", req, segs.value_or(std::vector<std::string>{}));
        // A site request needs at least one segment after "site". The mobile pages are tried
        // before files, so they win over a file with the same path.
        if (segs && req.method == "GET" && segs->size() >= 2 && (*segs)[0] == "site") {
            if (servePageStandIn(req, *segs, res) || serveSite(req, res, *segs)) return;
            res.status = 404;
            res.set_content("<!DOCTYPE html><meta charset=\"utf-8\"><p>没有这个页面</p>", "text/html; charset=utf-8");
            return;
        }
        if (segs && segs->size() >= 3 && (*segs)[0] == "api" && (*segs)[1] == "1.0" && (*segs)[2] == "json") {
            // A raw reply is taken before the session lookup and before reply faults. It is sent
            // as given, with status 200 and no envelope. On a path that has both a raw reply and a
            // reply fault, the raw reply is used up first and the fault stays unused.
            if (auto raw = take(rawReplies, std::vector<std::string>(segs->begin() + 3, segs->end()))) {
                res.set_content(*raw, "application/json; charset=utf-8");
                return;
            }
        }
        auto user = sessionUser(req);
        ApiReply reply;
        // Stays None for paths outside "api/1.0/json", so the Slow and WrongShape handling below
        // only applies to API operations.
        ReplyFault fault = ReplyFault::None;
        try {
            if (!segs) {
                reply = malformed("请求路径格式错误");
            } else if (segs->size() >= 3 && (*segs)[0] == "api" && (*segs)[1] == "1.0" && (*segs)[2] == "json") {
                std::vector<std::string> rest(segs->begin() + 3, segs->end());
                // Taking the fault uses up one count, whatever the fault is, including WrongShape
                // and Slow, which only act after routing.
                fault = take(replyFaults, rest).value_or(ReplyFault::None);
                switch (fault) {
                    case ReplyFault::NoReply:
                        // Headers promising a body that never comes: the client sees a broken transfer.
                        res.set_content_provider(64, "application/json",
                                                 [](size_t, size_t, httplib::DataSink&) { return false; });
                        // Returning here skips the envelope. The response has already been
                        // prepared by the content provider above.
                        return;
                    case ReplyFault::NotJson:
                        res.status = 502;
                        res.set_content("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
                        return;
                    // Routing is skipped, so nothing is stored or changed. The client gets the
                    // usual envelope with a null Body.
                    case ReplyFault::NullBody: reply = refuse("服务器暂时无法处理该请求"); break;
                    default:
                        // Accounts is asked first, and route runs only when it does not handle the
                        // path. So an accounts operation hides a route operation with the same
                        // path. The Client-Type header is passed along to accounts.
                        if (auto a = accounts->route(req.method, rest, req.body, user, req.get_header_value("Client-Type")))
                            reply = answer(a->body, a->message, a->status);
                        else
                            reply = route(req.method, rest, req.body, user);
                        break;
                }
                // Both faults act on the answer that was actually built, so the real body decides
                // how WrongShape swaps it. Slow waits using the generation taken when the request
                // arrived.
                if (fault == ReplyFault::WrongShape) wrongShape(reply);
                if (fault == ReplyFault::Slow) waitSlow(arrived);
            } else if (req.method == "GET" && segs->size() == 3 && (*segs)[0] == "tk_img" &&
                       (*segs)[1].rfind("imgdir_", 0) == 0 && safeName((*segs)[1])) {
                // Only folders whose names start with "imgdir_" are served. A missing picture
                // falls through to a JSON 404 in the envelope.
                if (servePicture(res, data->dir() / "tk_img" / (*segs)[1], (*segs)[2])) return;
                reply = answer(Value::null(), "没有该图片", 404);
            } else if (req.method == "GET" && segs->size() == 2 && (*segs)[0] == "Img_UID") {
                // An uploaded photo is tried before the files in Img_UID, so it hides a sample
                // avatar with the same name.
                if (serveUploadedPhoto(res, (*segs)[1])) return;
                if (serveFile(res, data->dir() / "Img_UID", (*segs)[1])) return;
                reply = answer(Value::null(), "没有该头像", 404);
            } else if (req.method == "GET" && servePageStandIn(req, *segs, res)) {
                return;
            } else {
                reply = answer(Value::null(), "未知的请求", 404);
            }
        } catch (const std::exception& e) {
            // An exception from any handler, such as styles.at on an unknown style, becomes a 500
            // answer. It keeps the envelope, with the exception text in Message.
            reply = answer(Value::null(), std::string("服务器内部错误：") + e.what(), 500);
        }
        Value env = Value::object({{"Message", reply.message}});
        if (reply.hasBody) env.set("Body", reply.body);
        // forceLogout wins over a signed-in user. With neither, the envelope has no LoginState at
        // all.
        if (forceLogout)
            env.set("LoginState", 2);
        else if (user)
            env.set("LoginState", 1);
        res.status = reply.status;
        if (!reply.setCookie.empty()) res.set_header("Set-Cookie", reply.setCookie);
        res.set_content(env.toJson(), "application/json; charset=utf-8");
    }

    // A question picture, or what the picture switch says instead.
    bool servePicture(httplib::Response& res, const fs::path& folder, const std::string& name) {
        std::error_code ec;
        // The file is checked before a fault is taken, so a request for a missing picture does not
        // use up a picture fault.
        if (!safeName(name) || !fs::is_regular_file(folder / name, ec)) return false;
        PictureFault mine = PictureFault::None;
        std::uint64_t taken = 0;
        {
            std::lock_guard lock(m);
            // The generation is taken under the lock when the request is served. A release that
            // comes before the stall is reached therefore still lets it go.
            taken = stallGeneration;
            if (pictureFaultCount > 0 && pictureFault != PictureFault::None) {
                mine = pictureFault;
                --pictureFaultCount;
            }
        }
        if (mine == PictureFault::None) return serveFile(res, folder, name);
        if (mine == PictureFault::NotAPicture) {
            // The page is sent with the default status 200, so the client gets HTML where it
            // expects image bytes.
            res.set_content("<html><body>服务器忙，请稍后再试</body></html>", "text/html; charset=utf-8");
            return true;
        }
        auto bytes = readFile(folder / name);
        if (!bytes) return false;
        auto body = std::make_shared<std::string>(std::move(*bytes));
        // For example, with 1001 bytes half is 500. Bytes 0 to 499 are written, and the call at
        // offset 500 returns false while Content-Length still promises 1001.
        size_t half = body->size() / 2;
        res.set_content_provider(body->size(), mimeFor(name).c_str(),
                                 [this, body, mine, half, taken](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset >= half) {
                                         // Only the Stall fault waits for a release or stop before
                                         // the connection drops; any other fault drops it at once.
                                         if (mine == PictureFault::Stall) waitForRelease(taken);
                                         return false;  // the connection closes halfway
                                     }
                                     return sink.write(body->data() + offset, half - offset);
                                 });
        return true;
    }

    bool serveUploadedPhoto(httplib::Response& res, const std::string& name) {
        // The name must be at least one character followed by ".jpg". If the stem is not an
        // integer, as with "a.jpg", or accounts has no photo for it, serveApi falls back to the
        // Img_UID folder.
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".jpg") != 0) return false;
        auto id = parseInt(name.substr(0, name.size() - 4));
        auto bytes = id ? accounts->photo(*id) : std::nullopt;
        if (!bytes) return false;
        res.set_content(*bytes, "image/jpeg");
        return true;
    }

    // The pages on the API root that stand in for other sites: a mail's link, the web mail of an
    // address, the mobile site's feedback chat and opinions. What users wrote is escaped.
    bool servePageStandIn(const httplib::Request& req, const std::vector<std::string>& segs, httplib::Response& res) {
        auto page = [&](const std::string& title, const std::string& body) {
            // Only the title is escaped here. Each caller escapes the user-supplied text it puts
            // into the body itself.
            res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + os::escapeHtml(title) +
                                "</title></head><body>" + body + "</body></html>",
                            "text/html; charset=utf-8");
            return true;
        };
        if (segs.size() == 2 && segs[0] == "mail") {
            // The envelope as text, as the real server's link answers.
            res.set_content(*accounts->openMailLink(segs[1]), "text/plain; charset=utf-8");
            return true;
        }
        if (segs.size() == 2 && segs[0] == "webmail") {
            std::string list;
            // The mail subject, text and link are all escaped. The address is escaped for the
            // heading here and for the title inside page.
            for (const auto& mail : accounts->mails(segs[1]))
                list += "<li><b>" + os::escapeHtml(mail.subject) + "</b><p>" + os::escapeHtml(mail.text) + "</p><a href=\"" +
                        os::escapeHtml(mail.link) + "\">" + os::escapeHtml(mail.link) + "</a></li>";
            return page("邮箱 " + segs[1], "<h3>" + os::escapeHtml(segs[1]) + "</h3><ul>" + list + "</ul>");
        }
        if (segs.size() == 4 && segs[0] == "site" && segs[1] == "mobile" && segs[2] == "feedback" &&
            segs[3] == "iPhoneFeedbackChat.aspx") {
            // httplib returns an empty string when the parameter is missing, so the greeting then
            // shows an empty name.
            const std::string name = req.get_param_value("username");
            std::string list;
            const os::Value mine = accounts->suggestionsOf(name);
            for (const auto& g : mine.items())
                list += "<p class=\"msg\">" + os::escapeHtml(g.at(2).stringValue()) + "</p>";
            return page("意见反馈", "<p class=\"reply\">您好，" + os::escapeHtml(name) + "，请留下您的意见。</p>" + list);
        }
        if (segs.size() == 3 && segs[0] == "site" && segs[1] == "mobile" && segs[2] == "MobileDevicesEntry.aspx") {
            std::string list;
            const os::Value all = accounts->allSuggestions();
            for (const auto& g : all.items())
                list += "<li>" + os::escapeHtml(g["UserName"].stringValue()) + "：" +
                        os::escapeHtml(g["Content"].stringValue()) + "</li>";
            return page("大家意见", "<h3>" + os::escapeHtml(req.get_param_value("softname")) + " " +
                                        os::escapeHtml(req.get_param_value("terminal")) + "</h3><ul>" + list + "</ul>");
        }
        return false;
    }

    // ---- Verification server

    void serveVerify(const httplib::Request& req, httplib::Response& res) {
        auto segs = segmentsOf(req.target);
        record("verify", req, segs.value_or(std::vector<std::string>{}));
        std::map<std::string, std::string> query;
        // emplace keeps the first value when a parameter repeats, so "?a=1&a=2" reaches accounts
        // as a=1.
        for (const auto& [k, v] : req.params) query.emplace(k, v);
        // An undecodable path is answered with a plain-text 400 without asking accounts.
        auto a = segs ? accounts->verify(*segs, query) : Accounts::VerifyAnswer{400, "text/plain", "bad path\n"};
        res.status = a.status;
        res.set_content(a.body, a.contentType.c_str());
    }

    bool serveFile(httplib::Response& res, const fs::path& folder, const std::string& name) {
        std::error_code ec;
        // Both the name check and the regular-file check must pass. A failure returns false so the
        // caller can try elsewhere or answer 404.
        if (!safeName(name) || !fs::is_regular_file(folder / name, ec)) return false;
        auto bytes = readFile(folder / name);
        if (!bytes) return false;
        res.set_content(*bytes, mimeFor(name).c_str());
        return true;
    }

    ApiReply route(const std::string& method, const std::vector<std::string>& s, const std::string& body,
                   const std::optional<std::string>& user) {
        if (method == "GET") {
            if (matches(s, {"sys", "Quote"})) return ok(data->series());
            if (matches(s, {"sys", "GetQuoteProductByCounts", "*"})) return quoteProducts(s[2]);
            if (matches(s, {"sys", "GetAppENameAndQuoteEName", "*"})) return findSubjects(s[2]);
            if (matches(s, {"user", "AppInfo", "*"}) || matches(s, {"user", "SoftInfo", "*"})) return appInfo(s[2]);
            if (matches(s, {"exam", "GetRandomTest", "*", "*"})) return randomTest(s[2], s[3], user);
            if (matches(s, {"exam", "*", "Chapter", "Test", "*"})) return chapterTest(s[1], s[4], user);
            if (matches(s, {"exam", "*", "Navigation"})) return navigation(s[1]);
            if (matches(s, {"exam", "*", "GetInscribeTraining"})) {
                // A known subject always gets an empty list here.
                if (!data->subject(s[1])) return refuse("没有该科目");
                return ok(Value::array());
            }
            if (matches(s, {"exam", "SbjsStyle", "*", "*"})) return subjectStyles(s[2], s[3]);
            if (matches(s, {"user", "GetPersonalDetails"})) return personalDetails(user);
            // The last segment names the subject whose announcements are listed.
            if (matches(s, {"sys", "GetAnnouncement", "*", "*"})) return announcements(s[3]);
            // records.get gives nothing for paths it does not own, so matching continues with the
            // notes operations.
            if (auto r = records.get(s, user)) return answer(r->body, r->message, r->status);
            if (matches(s, {"exam", "GetMyNote", "*", "*"})) return myNotes(user, s[2], s[3]);
            if (matches(s, {"exam", "GetAllNoteByAID", "*", "*", "*"})) return allNotes(user, s[2], s[3], s[4]);
            if (matches(s, {"exam", "GetMyNotes", "*", "*"})) return myNotePage(user, s[2], s[3]);
            // The path here is DeleteUserNote/<note id>/<subject>, the reverse of GetMyNote's
            // order.
            if (matches(s, {"exam", "DeleteUserNote", "*", "*"})) return deleteNote(user, s[2], s[3]);
            if (matches(s, {"exam", "FTbyAID", "*", "*"})) return questionPaper(user, s[2], s[3]);
        } else if (method == "POST") {
            // The body is parsed once for every POST, whether or not the matched operation reads
            // it.
            auto json = parseBody(body);
            bool object = json && json->isObject();
            if (matches(s, {"User", "login"})) return object ? login(*json) : malformed();
            if (matches(s, {"exam", "VirtualExam"})) return object ? virtualExam(*json, user) : malformed();
            if (matches(s, {"exam", "findTest"})) return object ? findTest(*json, user) : malformed();
            if (matches(s, {"exam", "*", "replylog"})) {
                if (!object) return malformed();
                // The subject comes from the path. A post without a session is stored with an
                // empty user name.
                ReplyLog log{s[1], user.value_or(""), *json};
                records.noteReplyLog(log.subject, log.user, log.body);
                std::function<void(const ReplyLog&)> observer;
                {
                    std::lock_guard lock(m);
                    replyLogs.push_back(log);
                    observer = replyLogObserver;
                }
                if (observer) observer(log);
                return ok(true, "提交成功");
            }
            if (matches(s, {"favour", "addfavour"})) {
                if (!object) return malformed();
                auto r = records.addFavourite(user, *json);
                return answer(r.body, r.message, r.status);
            }
            // The body here must be an array, not an object, so saveNote checks its shape itself.
            if (matches(s, {"exam", "SetUserNoteByID", "*", "*"})) return saveNote(user, s[2], s[3], json);
            if (matches(s, {"sys", "Log"})) {
                if (!object) return malformed();
                std::lock_guard lock(m);
                errorLogs.push_back(*json);
                return ok(true);
            }
        }
        // Also reached by methods other than GET and POST and by unknown paths, giving a 404
        // inside the envelope.
        return answer(Value::null(), "未知的请求", 404);
    }

    ApiReply quoteProducts(const std::string& series) {
        const Value* p = data->provinces(series);
        // No provinces list for the series means a refusal with a null Body.
        return p ? ok(*p) : refuse("没有该系列的科目");
    }

    ApiReply findSubjects(const std::string& text) {
        Value out = Value::array();
        // Empty search text gives an empty list and the not-found message, not every subject. A
        // subject matches when its product "Key" or its value contains the text, ignoring case.
        if (!text.empty())
            for (const auto& [value, s] : data->subjects())
                if (containsFolded(s.product["Key"].stringValue(), text) || containsFolded(value, text))
                    out.push_back(s.product);
        return ok(out, out.empty() ? "没有找到相关科目" : "");
    }

    ApiReply appInfo(const std::string& value) {
        const Subject* s = data->subject(value);
        return s ? ok(s->appInfo) : refuse("没有该科目的信息");
    }

    // A test description of the questions, with the asking user's favourites.
    Value paper(const Subject& s, const std::vector<const QuestionInfo*>& qs, Value id, const std::string& name, int testType,
                const std::optional<std::string>& user) {
        return DataSet::testPaper(s, qs, std::move(id), name, testType,
                                  user ? records.favourites(*user, s.value()) : std::vector<std::int64_t>{});
    }

    ApiReply randomTest(const std::string& value, const std::string& countText, const std::optional<std::string>& user) {
        auto count = parseInt(countText);
        // A count that is not an integer, or is below 1, is answered with 400.
        if (!count || *count < 1) return malformed("题目数量不正确");
        const Subject* s = data->subject(value);
        if (!s) return refuse("没有该科目");
        if (s->questions.empty()) return refuse("该科目暂无试题");
        std::vector<const QuestionInfo*> pool;
        for (const auto& q : s->questions) pool.push_back(&q);
        {
            std::lock_guard lock(m);
            // The shuffle runs under m because rng is shared between handler threads.
            std::shuffle(pool.begin(), pool.end(), rng);
        }
        // Asking for more questions than exist gives them all; for example, 50 asked of 30 gives
        // 30.
        pool.resize(std::min<size_t>(pool.size(), static_cast<size_t>(*count)));
        // The pick is random, but the paper lists the picked questions in ascending aid order.
        std::sort(pool.begin(), pool.end(), [](auto* a, auto* b) { return a->aid < b->aid; });
        return ok(paper(*s, pool, 0, "随机练习", 1, user));
    }

    ApiReply navigation(const std::string& value) {
        const Subject* s = data->subject(value);
        if (!s) return refuse("没有该科目");
        return ok(s->chapters);
    }

    ApiReply chapterTest(const std::string& value, const std::string& chapterText, const std::optional<std::string>& user) {
        const Subject* s = data->subject(value);
        if (!s) return refuse("没有该科目");
        auto id = parseInt(chapterText);
        if (!id) return malformed("章节编号不正确");
        const Value* node = DataSet::findChapter(s->chapters, *id);
        if (!node) return refuse("没有该章节");
        // Every question filed under the chapter's subtree is taken, not only those filed under
        // the chapter node itself.
        auto qs = DataSet::questionsUnder(*s, DataSet::subtree(*node));
        if (qs.empty()) return refuse("该章节暂无试题");
        // The paper carries the chapter id and the chapter's "Name".
        return ok(paper(*s, qs, *id, (*node)["Name"].stringValue(), 1, user));
    }

    // The questions filed under the listed chapters; nothing when the list is not one of integers.
    std::optional<std::vector<const QuestionInfo*>> under(const Subject& s, const std::string& idText) {
        // A list that does not parse gives nothing, and callers answer 400. Ids that name no
        // chapter are skipped, so a list of unknown ids gives no questions.
        auto ids = parseIdList(idText);
        if (!ids) return std::nullopt;
        std::set<std::int64_t> chapters;
        for (auto id : *ids)
            if (const Value* node = DataSet::findChapter(s.chapters, id)) {
                auto sub = DataSet::subtree(*node);
                // A set union, so listing both a chapter and its parent does not count a chapter
                // twice.
                chapters.insert(sub.begin(), sub.end());
            }
        return DataSet::questionsUnder(s, chapters);
    }

    ApiReply subjectStyles(const std::string& value, const std::string& idText) {
        const Subject* s = data->subject(value);
        if (!s) return refuse("没有该科目");
        auto qs = under(*s, idText);
        if (!qs) return malformed("科目编号不正确");
        std::map<std::int64_t, std::int64_t> counts;
        // A std::map, so the styles come out sorted by style id.
        for (const auto* q : *qs) ++counts[q->style];
        Value out = Value::array();
        for (const auto& [id, n] : counts) {
            // at() throws for a style id the subject lacks, and serveApi turns that into a 500
            // answer.
            const Style& st = s->styles.at(id);
            out.push_back(Value::object({{"StyleID", id}, {"Style1", st.name}, {"Type", st.type}, {"Count", n}}));
        }
        return ok(out, out.empty() ? "所选科目暂无试题" : "");
    }

    ApiReply virtualExam(const Value& b, const std::optional<std::string>& user) {
        if (!b["AppEName"].isString() || !b["KeyWord"].isArray() || !b["Sbjs"].isString()) return malformed();
        const Subject* s = data->subject(b["AppEName"].str());
        if (!s) return refuse("没有该科目");
        auto qs = under(*s, b["Sbjs"].str());
        if (!qs) return malformed("科目编号不正确");
        std::vector<const QuestionInfo*> chosen;
        // Each entry scans the pool afresh, in pool order, for questions of its style. Two entries
        // naming the same style therefore pick the same leading questions twice. A count of 0
        // picks nothing.
        for (const auto& kw : b["KeyWord"].items()) {
            auto style = intOf(kw["Key"]);
            auto count = intOf(kw["Value"]);
            if (!kw.isObject() || !style || !count || *count < 0) return malformed();
            std::int64_t left = *count;
            for (const auto* q : *qs)
                if (left > 0 && q->style == *style) {
                    chosen.push_back(q);
                    --left;
                }
        }
        if (chosen.empty()) return refuse("没有符合条件的试题");
        return ok(paper(*s, chosen, 0, "模拟考试", 2, user));
    }

    ApiReply findTest(const Value& b, const std::optional<std::string>& user) {
        auto page = intOf(b["PageIndex"]);
        auto size = intOf(b["PageSize"]);
        // SbjIDs only has to be present. It is read through stringValue whatever its JSON type.
        if (!b["AppEName"].isString() || !b["Word"].isString() || !b.contains("SbjIDs") || !page || !size || *page < 1 ||
            *size < 1)
            return malformed();
        const Subject* s = data->subject(b["AppEName"].str());
        if (!s) return refuse("没有该科目");
        std::vector<const QuestionInfo*> pool;
        std::string sbjs = b["SbjIDs"].stringValue();
        // An empty SbjIDs searches the whole subject.
        if (sbjs.empty()) {
            for (const auto& q : s->questions) pool.push_back(&q);
        } else {
            auto qs = under(*s, sbjs);
            if (!qs) return malformed("科目编号不正确");
            pool = *qs;
        }
        auto ws = words(b["Word"].str());
        std::vector<const QuestionInfo*> hits;
        // Without any search words there are no hits, even though every question would match.
        if (!ws.empty())
            for (const auto* q : pool)
                if (std::all_of(ws.begin(), ws.end(), [&](const std::string& w) { return containsFolded(q->text, w); }))
                    hits.push_back(q);
        // The number of hits is sent as text in Message, for both full and empty pages.
        std::string total = std::to_string(hits.size());
        // For example, page 3 with size 10 starts at hit 20, so 25 hits give hits 20 to 24 on that
        // page.
        size_t first = static_cast<size_t>((*page - 1) * *size);
        if (hits.empty()) return ok(paper(*s, {}, 0, "试题查找", 1, user), total);
        // A page past the end is refused with a null Body, but the message still gives the total.
        // For example, 25 hits on page 4 of size 10 start at 30 and are answered with "25".
        if (first >= hits.size()) return refuse(total);
        std::vector<const QuestionInfo*> onPage(
            hits.begin() + static_cast<std::ptrdiff_t>(first),
            hits.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(hits.size(), first + static_cast<size_t>(*size))));
        return ok(paper(*s, onPage, 0, "试题查找", 1, user), total);
    }

    ApiReply login(const Value& b) {
        if (!b["UserName"].isString() || !b["Pwd"].isString()) return malformed();
        auto u = accounts->signIn(b["UserName"].str(), b["Pwd"].str());
        if (!u) return refuse("用户名或密码错误");
        std::random_device rd;
        std::string token;
        // The token is four random_device values of 8 hex digits each, 32 hex characters in all.
        for (int i = 0; i < 4; ++i) {
            char buf[9];
            std::snprintf(buf, sizeof buf, "%08x", rd());
            token += buf;
        }
        {
            std::lock_guard lock(m);
            // Signing in again adds a new token. Tokens handed out earlier still map to the user.
            sessions[token] = u->name;
        }
        const Value& d = u->details;
        ApiReply r = ok(Value::object({{"ID", u->id},
                                       {"UserName", u->name},
                                       {"NickName", d["NickName"]},
                                       {"LoginCount", u->loginCount},
                                       {"Email", d["Email"]},
                                       {"Tel", d["Tel"]},
                                       {"Group", 0},
                                       {"AppEName", ""}}),
                        "登录成功");
        // The cookie is sent as a header next to the envelope, and sessionUser reads it back on
        // later requests.
        r.setCookie = std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly";
        return r;
    }

    ApiReply personalDetails(const std::optional<std::string>& user) {
        // Nothing is returned when there is no session or accounts has no details for the name,
        // and that is refused.
        auto details = user ? accounts->details(*user) : std::nullopt;
        if (!details) return refuse("请先登录");
        Value out = Value::object();
        for (const char* k : {"NickName", "Address", "Birthday", "Sex", "Tel", "Email"})
            out.set(k, (*details)[k].isNone() ? Value("") : (*details)[k]);
        return ok(out);
    }

    // ---- Notes

    // Notes carry the subject's "EName" (the same as its "Value" in the sample data). Every notes
    // request needs a signed-in user; a note is changed or deleted by its author alone, known by
    // the user id in its "UID".

    // The signed-in user's account (a sample one or one registered here), or nothing.
    std::optional<Accounts::SignIn> notesUser(const std::optional<std::string>& user) const {
        // Notes check the account, not just the session. A session whose name has no account
        // counts as signed out.
        return user ? accounts->account(*user) : std::nullopt;
    }

    // One page of 10 of the notes that keep, each id once, newest first ("NoteTime" with "/" or
    // "-" between the date parts; the higher id first at equal times). Called under m.
    Value notePage(const std::function<bool(const Note&)>& keep, std::int64_t page) const {
        // Pages have 10 notes and start at 1.
        constexpr std::int64_t kPageSize = 10;
        std::vector<const Note*> list;
        std::set<std::int64_t> seen;
        for (const auto& n : notes)
            if (keep(n) && seen.insert(n.item["ID"].intValue()).second) list.push_back(&n);
        auto timeOf = [](const Note* n) {
            std::string t = n->item["NoteTime"].stringValue();
            // Times compare as text after "/" becomes "-", so both date styles sort together,
            // greatest first.
            std::replace(t.begin(), t.end(), '/', '-');
            return t;
        };
        std::stable_sort(list.begin(), list.end(), [&](const Note* a, const Note* b) {
            auto ta = timeOf(a), tb = timeOf(b);
            if (ta != tb) return ta > tb;
            return a->item["ID"].intValue() > b->item["ID"].intValue();
        });
        Value out = Value::array();
        for (size_t i = 0; i < list.size(); ++i)
            if (static_cast<std::int64_t>(i) / kPageSize == page - 1) out.push_back(list[i]->item);
        return out;
    }

    // The user's notes on one question, as filed (a note filed twice comes twice).
    ApiReply myNotes(const std::optional<std::string>& user, const std::string& subject, const std::string& idText) {
        auto u = notesUser(user);
        if (!u) return refuse("请先登录");
        auto id = parseInt(idText);
        if (!id) return malformed("试题编号不正确");
        Value out = Value::array();
        std::lock_guard lock(m);
        for (const auto& n : notes)
            if (n.subject == subject && n.aid == *id && n.item["UID"].intValue() == u->id) out.push_back(n.item);
        return ok(out);
    }

    ApiReply allNotes(const std::optional<std::string>& user, const std::string& subject, const std::string& idText,
                      const std::string& pageText) {
        if (!notesUser(user)) return refuse("请先登录");
        auto id = parseInt(idText);
        auto page = parseInt(pageText);
        // A page below 1 is answered with 400.
        if (!id || !page || *page < 1) return malformed("试题编号或页码不正确");
        std::lock_guard lock(m);
        // Lists every author's notes on the question, not only the asking user's.
        return ok(notePage([&](const Note& n) { return n.subject == subject && n.aid == *id; }, *page));
    }

    // The user's notes on every question of the subject, a page at a time.
    ApiReply myNotePage(const std::optional<std::string>& user, const std::string& subject, const std::string& pageText) {
        auto u = notesUser(user);
        if (!u) return refuse("请先登录");
        auto page = parseInt(pageText);
        if (!page || *page < 1) return malformed("页码不正确");
        std::lock_guard lock(m);
        return ok(notePage([&](const Note& n) { return n.subject == subject && n.item["UID"].intValue() == u->id; }, *page));
    }

    // The body: [{"Key": 0 to add, or the id of the note to change, "Value": the text}].
    ApiReply saveNote(const std::optional<std::string>& user, const std::string& subject, const std::string& idText,
                      const std::optional<Value>& body) {
        auto u = notesUser(user);
        if (!u) return refuse("请先登录");
        auto aid = parseInt(idText);
        if (!aid) return malformed("试题编号不正确");
        // The body must be an array of exactly one object. Anything else is answered with 400.
        if (!body || !body->isArray() || body->size() != 1 || !(*body).at(0).isObject()) return malformed();
        const Value& entry = body->at(0);
        auto key = intOf(entry["Key"]);
        if (!key || !entry["Value"].isString()) return malformed();
        // The subject must exist both for adding and for changing a note.
        const Subject* s = data->subject(subject);
        if (!s) return refuse("没有该科目");
        std::lock_guard lock(m);
        if (*key == 0) {
            std::int64_t id = nextNoteId++;
            Value item = Value::object(
                {{"UID", u->id},
                 {"UserName", u->details["NickName"].stringValue().empty() ? u->name : u->details["NickName"].stringValue()},
                 {"UserNoteContent", entry["Value"]},
                 {"NoteTime", os::localTimeText("%Y-%m-%d %H:%M:%S")},
                 {"ID", id},
                 {"AllTestID", *aid},
                 {"Caption", s->appInfo["Name"].stringValue()}});
            notes.push_back({subject, u->name, *aid, std::move(item)});
            // The new note's id is returned in Message.
            return ok(true, std::to_string(id));
        }
        bool found = false;
        // Every note of the subject carrying the key is changed, so a sample id filed twice is
        // updated in each place. Meeting another author's note gives a refusal.
        for (auto& n : notes) {
            if (n.subject != subject || n.item["ID"].intValue() != *key) continue;
            if (n.item["UID"].intValue() != u->id) return refuse("只能修改自己的笔记");
            n.item.set("UserNoteContent", entry["Value"]);
            found = true;
        }
        return found ? ok(true, std::to_string(*key)) : refuse("没有该笔记");
    }

    ApiReply deleteNote(const std::optional<std::string>& user, const std::string& idText, const std::string& subject) {
        auto u = notesUser(user);
        if (!u) return refuse("请先登录");
        auto id = parseInt(idText);
        if (!id) return malformed("笔记编号不正确");
        std::lock_guard lock(m);
        bool found = false;
        // Ownership is checked over all matching notes before anything is erased. A refusal
        // therefore leaves the notes as they were.
        for (const auto& n : notes) {
            if (n.subject != subject || n.item["ID"].intValue() != *id) continue;
            if (n.item["UID"].intValue() != u->id) return refuse("只能删除自己的笔记");
            found = true;
        }
        if (!found) return refuse("没有该笔记");
        // Every copy carrying the id in that subject is removed.
        std::erase_if(notes, [&](const Note& n) { return n.subject == subject && n.item["ID"].intValue() == *id; });
        return ok(true, "删除成功");
    }

    // A test description holding the one question, so that a note's question can be opened.
    ApiReply questionPaper(const std::optional<std::string>& user, const std::string& subject, const std::string& idText) {
        if (!notesUser(user)) return refuse("请先登录");
        auto id = parseInt(idText);
        if (!id) return malformed("试题编号不正确");
        const Subject* s = data->subject(subject);
        if (!s) return refuse("没有该科目");
        for (const auto& q : s->questions)
            if (q.aid == *id) return ok(paper(*s, {&q}, *id, "笔记试题", 1, user));
        return refuse("没有该试题");
    }

    ApiReply announcements(const std::string& value) {
        Value out = Value::array();
        for (const auto& a : data->announcements())
            if (a.subjects.count(value)) out.push_back(Value::array({a.title, a.text, a.time}));
        return ok(out);
    }

    // ---- Update centre

    void serveUpdate(const httplib::Request& req, httplib::Response& res) {
        auto segs = segmentsOf(req.target);
        record("update", req, segs.value_or(std::vector<std::string>{}));
        Value reply;
        try {
            // Only the package query (POST) and package downloads (GET) are handled; every other
            // request gets a JSON error.
            if (segs && req.method == "POST" && matches(*segs, {"api", "1.0", "json", "query"})) {
                reply = query(req.body);
            } else if (segs && req.method == "GET" && matches(*segs, {"packages", "*", "*"})) {
                // A missing package or an unsafe name falls back to a JSON 404.
                if (servePackage(req, res, (*segs)[1], (*segs)[2])) return;
                res.status = 404;
                reply = Value::object({{"status", 1}, {"message", "没有该更新包"}});
            } else {
                // An unknown path gets 404, and an undecodable one gets 400.
                res.status = segs ? 404 : 400;
                reply = Value::object({{"status", 1}, {"message", "未知的请求"}});
            }
        } catch (const std::exception& e) {
            res.status = 500;
            reply = Value::object({{"status", 1}, {"message", std::string("服务器内部错误：") + e.what()}});
        }
        res.set_content(reply.toJson(), "application/json; charset=utf-8");
    }

    Value query(const std::string& body) {
        auto b = parseBody(body);
        // All four fields must have the right JSON types, or the answer is status 1. An unknown
        // subject is status 2, and success is status 0.
        if (!b || !b->isObject() || !(*b)["app_ename"].isString() || !(*b)["app_version"].isInt() ||
            !(*b)["client_type"].isInt() || !(*b)["max_batchid"].isInt())
            return Value::object({{"status", 1}, {"message", "更新请求的参数不正确"}});
        std::string value = (*b)["app_ename"].str();
        const Subject* s = data->subject(value);
        if (!s) return Value::object({{"status", 2}, {"message", "没有该科目的更新"}});
        std::int64_t have = (*b)["max_batchid"].intValue();
        // From scratch: the newest full bank, then what came after it. Otherwise what lies beyond
        // the batch the device holds, full banks left out.
        std::int64_t from = have;
        const Value* full = nullptr;
        // A negative max_batchid means the device holds nothing. The last package of type 6 in the
        // list is then taken as the full bank.
        if (have < 0)
            for (const auto& p : s->packages.items())
                if (p["packe_type"].intValue() == 6) full = &p;
        // For example, with have -1, a full bank at batch 10 and later packages at 12 and 15, the
        // list is full, 12, 15. With have 12, only 15 is listed. If have is negative and there is
        // no full bank, every non-full package with a batch above have is listed.
        if (full) from = (*full)["max_batchid"].intValue();
        Value list = Value::array();
        if (full) list.push_back(item(*s, *full));
        for (const auto& p : s->packages.items())
            if (p["packe_type"].intValue() != 6 && p["max_batchid"].intValue() > from) list.push_back(item(*s, p));
        return Value::object({{"status", 0}, {"message", ""}, {"update_list", list}});
    }

    Value item(const Subject& s, const Value& p) {
        // The URL points back to this update server's package path. The subject and file name are
        // percent-encoded, and servePackage sees them decoded again.
        std::string url = "http://" + opt.host + ":" + std::to_string(updatePort) + "/packages/" +
                          os::percentEncode(s.value()) + "/" + os::percentEncode(p["file"].stringValue());
        return Value::object({{"id", p["id"]},
                              {"app_ename", s.value()},
                              {"client_type", 6},
                              {"packe_type", p["packe_type"]},
                              {"packege_url", url},
                              {"publish_time", p["publish_time"]},
                              {"update_content", p["update_content"]},
                              {"max_batchid", p["max_batchid"]},
                              {"alow_min_appversion", p["alow_min_appversion"]},
                              {"alow_min_batchid", p["alow_min_batchid"]}});
    }

    bool servePackage(const httplib::Request& req, httplib::Response& res, const std::string& value, const std::string& name) {
        if (!safeName(value) || !safeName(name)) return false;
        fs::path file = data->dir() / "packages" / value / name;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return false;
        // A size error sets ec, which is checked on the next line together with the stream.
        size_t size = static_cast<size_t>(fs::file_size(file, ec));
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        if (ec || !*in) return false;
        for (const auto& [first, last] : req.ranges) {
            bool unsatisfiable = first >= 0 ? static_cast<size_t>(first) >= size || (last >= 0 && last < first) : last <= 0;
            if (unsatisfiable) {
                // A resume from a file that is already whole asks for nothing that exists.
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                // Returning true stops serveUpdate from adding its own 404 answer.
                return true;
            }
        }
        DownloadFault mine = DownloadFault::None;
        std::uint64_t taken = 0;
        {
            std::lock_guard lock(m);
            taken = stallGeneration;
            // A fault is only taken by a satisfiable request, and each such download uses up one
            // count.
            if (faultCount > 0 && fault != DownloadFault::None) {
                mine = fault;
                --faultCount;
            }
        }
        // Half is measured on the whole file, whatever range was asked for.
        size_t half = size / 2;
        res.set_content_provider(size, mimeFor(name).c_str(),
                                 [this, in, mine, half, taken](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (mine != DownloadFault::None && offset >= half) {
                                         if (mine == DownloadFault::Stall) waitForRelease(taken);
                                         return false;  // the connection closes halfway
                                     }
                                     // Data is sent in chunks of at most 64 KiB.
                                     size_t n = std::min<size_t>(length, 64 * 1024);
                                     // With a fault, a chunk is cut at half, so no byte at or
                                     // after half is ever sent.
                                     if (mine != DownloadFault::None) n = std::min(n, half - offset);
                                     std::string buf(n, '\0');
                                     // The stream is shared between calls, and a previous short or
                                     // final read may have set EOF. Without clear, the seek and
                                     // read would fail.
                                     in->clear();
                                     in->seekg(static_cast<std::streamoff>(offset));
                                     in->read(buf.data(), static_cast<std::streamsize>(n));
                                     // A short read, such as from a file that shrank, drops the
                                     // connection instead of sending less than promised.
                                     if (in->gcount() != static_cast<std::streamsize>(n)) return false;
                                     return sink.write(buf.data(), n);
                                 });
        return true;
    }

    // Hangs until a release after the fault was taken, or the stop.
    void waitForRelease(std::uint64_t generation) {
        std::unique_lock lock(m);
        // Unlike waitSlow, there is no time limit; only a release or stop ends this wait.
        stallCv.wait(lock, [&] { return stopping || stallGeneration != generation; });
    }
};

RefServer::RefServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Stopping in the destructor joins the threads before Impl, which the handlers refer to, is
// destroyed.
RefServer::~RefServer() { stop(); }

bool RefServer::start(std::string* error) {
    Impl& d = *impl_;
    // Calling start again while running succeeds; calling it after any earlier start that failed
    // does not.
    if (d.running) return true;
    if (d.started) {
        if (error) *error = "a reference server starts once";
        return false;
    }
    d.started = true;
    // On failure, DataSet::load fills in error, and started stays set.
    d.data = DataSet::load(d.opt.dataDir, error);
    if (!d.data) return false;
    d.accounts.emplace(d.data->users());
    d.records.load(*d.data, std::time(nullptr));
    d.notes = d.data->notes();
    // For example, sample notes with ids 7 and 12 leave nextNoteId at 13.
    for (const auto& n : d.notes) d.nextNoteId = std::max(d.nextNoteId, n.item["ID"].intValue() + 1);
    for (auto* svr : {&d.api, &d.update, &d.verify}) {
        // Each server caps a request body at 4 MiB and sets 30-second read and write time-outs.
        svr->set_payload_max_length(4 * 1024 * 1024);
        svr->set_read_timeout(30, 0);
        svr->set_write_timeout(30, 0);
    }
    // The handlers hold d by reference. That is fine because stop, also run by the destructor,
    // joins the threads while impl_ still exists.
    d.api.Get(".*", [&d](const httplib::Request& req, httplib::Response& res) { d.serveApi(req, res); });
    d.api.Post(".*", [&d](const httplib::Request& req, httplib::Response& res) { d.serveApi(req, res); });
    d.update.Get(".*", [&d](const httplib::Request& req, httplib::Response& res) { d.serveUpdate(req, res); });
    d.update.Post(".*", [&d](const httplib::Request& req, httplib::Response& res) { d.serveUpdate(req, res); });
    // The verification server only answers GET.
    d.verify.Get(".*", [&d](const httplib::Request& req, httplib::Response& res) { d.serveVerify(req, res); });
    // One request per connection: a client that keeps its connections open (libcurl does) must
    // not hold stop() up for the keep-alive time-out.
    d.api.set_keep_alive_max_count(1);
    d.update.set_keep_alive_max_count(1);
    d.verify.set_keep_alive_max_count(1);

    auto bind = [&](httplib::Server& svr, int port) {
        os::listenAlone(svr);  // a second server on a port in use fails, as the real ones would
        // Port 0 takes any free port, and the port is read back from httplib's result.
        if (port == 0) return svr.bind_to_any_port(d.opt.host);
        return svr.bind_to_port(d.opt.host, port) ? port : -1;
    };
    d.apiPort = bind(d.api, d.opt.apiPort);
    // The binds are chained, so after one failure the later servers are not bound and their ports
    // stay -1.
    d.updatePort = d.apiPort < 0 ? -1 : bind(d.update, d.opt.updatePort);
    d.verifyPort = d.updatePort < 0 ? -1 : bind(d.verify, d.opt.verifyPort);
    if (d.apiPort < 0 || d.updatePort < 0 || d.verifyPort < 0) {
        if (error) *error = "cannot listen on " + d.opt.host + " (ports in use?)";
        // Stopping all three servers frees whatever ports were bound before the failure.
        d.api.stop();
        d.update.stop();
        d.verify.stop();
        return false;
    }
    {
        std::lock_guard lock(d.m);
        d.stopping = false;
    }
    // Each server listens on its own thread from here on.
    d.apiThread = os::startListening(d.api);
    d.updateThread = os::startListening(d.update);
    d.verifyThread = os::startListening(d.verify);
    d.running = true;
    return true;
}

void RefServer::stop() {
    Impl& d = *impl_;
    if (!d.running) return;
    {
        std::lock_guard lock(d.m);
        // stopping is set under m and all waiters are woken afterwards. Otherwise a stalled
        // download, picture or slow reply would keep its handler thread, and the join below,
        // waiting.
        d.stopping = true;
    }
    d.stallCv.notify_all();
    d.api.stop();
    d.update.stop();
    d.verify.stop();
    if (d.apiThread.joinable()) d.apiThread.join();
    if (d.updateThread.joinable()) d.updateThread.join();
    if (d.verifyThread.joinable()) d.verifyThread.join();
    d.running = false;
}

int RefServer::apiPort() const { return impl_->apiPort; }

int RefServer::updatePort() const { return impl_->updatePort; }

std::string RefServer::apiRoot() const { return "http://" + impl_->opt.host + ":" + std::to_string(impl_->apiPort); }

std::string RefServer::siteUrl() const { return apiRoot() + "/site/"; }

std::string RefServer::apiBaseUrl() const { return apiRoot() + "/api/"; }

std::string RefServer::updateBaseUrl() const {
    return "http://" + impl_->opt.host + ":" + std::to_string(impl_->updatePort) + "/api/";
}

int RefServer::verifyPort() const { return impl_->verifyPort; }

std::string RefServer::verifyBaseUrl() const {
    return "http://" + impl_->opt.host + ":" + std::to_string(impl_->verifyPort) + "/";
}

std::string RefServer::webMailUrl(const std::string& address) const {
    return apiRoot() + "/webmail/" + os::percentEncode(address);
}

std::string RefServer::mobileSiteUrl() const { return siteUrl() + "mobile/"; }

void RefServer::setAnnounce(std::function<void(const std::string&)> announce) {
    // accounts exists only after a successful start.
    impl_->accounts->setAnnounce(std::move(announce));
}

std::optional<std::string> RefServer::captcha(const std::string& guid) const { return impl_->accounts->captcha(guid); }

std::string RefServer::lastCaptcha() const { return impl_->accounts->lastCaptcha(); }

std::optional<std::string> RefServer::smsCode(const std::string& number) const { return impl_->accounts->smsCode(number); }

std::vector<Mail> RefServer::mails(const std::string& address) const { return impl_->accounts->mails(address); }

void RefServer::expireCodes() { impl_->accounts->expireCodes(); }

std::optional<os::Value> RefServer::accountDetails(const std::string& name) const { return impl_->accounts->details(name); }

os::Value RefServer::suggestionsOf(const std::string& name) const { return impl_->accounts->suggestionsOf(name); }

// Applies to every envelope built from now on, with no count.
void RefServer::setForceLogout(bool on) { impl_->forceLogout = on; }

void RefServer::setDownloadFault(DownloadFault fault, int count) {
    // The new fault and count replace the old ones. A count of 0 turns the fault off.
    std::lock_guard lock(impl_->m);
    impl_->fault = fault;
    impl_->faultCount = count;
}

namespace {

// "a/b/c" as its segments.
std::vector<std::string> pathSegments(const std::string& path) {
    std::vector<std::string> segs;
    // Unlike segmentsOf, nothing is decoded and empty segments are dropped. For example,
    // "/exam//replylog/" gives "exam", "replylog".
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) segs.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segs;
}

}  // namespace

void RefServer::setReplyFault(const std::string& path, ReplyFault fault, int count) {
    // Setting None stores a count of 0, which put treats as removing the switch for that path.
    impl_->put(impl_->replyFaults, pathSegments(path), fault, fault == ReplyFault::None ? 0 : count);
}

void RefServer::setSlowDelay(double seconds) {
    std::lock_guard lock(impl_->m);
    impl_->slowDelay = seconds;
}

void RefServer::setRawReply(const std::string& path, std::string text, int count) {
    // A count of zero or less removes the raw reply for the path.
    impl_->put(impl_->rawReplies, pathSegments(path), std::move(text), count);
}

void RefServer::setPictureFault(PictureFault fault, int count) {
    std::lock_guard lock(impl_->m);
    impl_->pictureFault = fault;
    impl_->pictureFaultCount = count;
}

void RefServer::releaseStalls() {
    {
        std::lock_guard lock(impl_->m);
        // Every fault or slow reply taken before this increment is released. Requests taken
        // afterwards can still stall.
        ++impl_->stallGeneration;
    }
    impl_->stallCv.notify_all();
}

std::vector<Request> RefServer::requests() const {
    std::lock_guard lock(impl_->m);
    // The list is returned by value under the lock, so callers see one moment's state while
    // handlers go on adding.
    return impl_->requests;
}

std::vector<ReplyLog> RefServer::replyLogs() const {
    std::lock_guard lock(impl_->m);
    return impl_->replyLogs;
}

std::vector<Value> RefServer::errorLogs() const {
    std::lock_guard lock(impl_->m);
    return impl_->errorLogs;
}

std::vector<std::int64_t> RefServer::favourites(const std::string& user, const std::string& subject) const {
    return impl_->records.favourites(user, subject);
}

void RefServer::setReplyLogObserver(std::function<void(const ReplyLog&)> observer) {
    std::lock_guard lock(impl_->m);
    // The observer is swapped under m. route copies it under the same lock and calls it outside.
    impl_->replyLogObserver = std::move(observer);
}

void RefServer::clearRecords() {
    // Only the request and log lists are cleared; favourites, wrong answers, notes and sessions
    // are kept.
    std::lock_guard lock(impl_->m);
    impl_->requests.clear();
    impl_->replyLogs.clear();
    impl_->errorLogs.clear();
}

}  // namespace refserver
