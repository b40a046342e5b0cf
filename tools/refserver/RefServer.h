#pragma once
// The reference server: the API server (with the maker's web site under /site/) and the update
// centre the app talks to, answering from a sample data folder on loopback. A test starts one in-process:
//
//   refserver::RefServer server({QBANK_SAMPLEDATA_DIR});
//   ASSERT_TRUE(server.start());
//   settings: API base server.apiBaseUrl(), update centre server.updateBaseUrl()
//
// Each server runs on its own threads; every member may be called from any thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Value.h"
#include "tools/refserver/Accounts.h"

namespace refserver {

struct Options {
    std::filesystem::path dataDir;  // a sample data folder (see tools/bankmaker/SampleBuilder.h)
    std::string host = "127.0.0.1";
    int apiPort = 0;     // 0: any free port
    int updatePort = 0;  // 0: any free port
    int verifyPort = 0;  // the verification server's; 0: any free port
    unsigned seed = 1;   // random tests draw from this seed
};

enum class DownloadFault {
    None,
    Stall,  // send the first half, then hang until releaseStalls() or stop(), then close
    Drop,   // send the first half, then close the connection
};

// What the next replies to one API path do instead of answering normally.
enum class ReplyFault {
    None,
    NoReply,     // the connection closes before a complete reply
    NullBody,    // "Body" is JSON null (with a refusal message)
    NotJson,     // the reply text is not JSON
    WrongShape,  // "Body" is of another kind than usual (an object or list becomes a text)
    Slow,        // the usual reply, held back for the slow delay or until releaseStalls()
};

// What the next question pictures (/tk_img/) get instead of the file.
enum class PictureFault {
    None,
    Stall,        // the first half, then a hang until releaseStalls() or stop(), then close
    Drop,         // the first half, then the connection closes
    NotAPicture,  // 200 with a body that is no picture
};

// One request as it arrived.
struct Request {
    std::string server;  // "api", "update" or "verify"
    std::string method;
    std::string target;                          // as sent: still percent-encoded, query included
    std::vector<std::string> segments;           // the path's segments, each percent-decoded
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// An answer log the app posted, with the subject of its path and the signed-in user (if any).
struct ReplyLog {
    std::string subject;
    std::string user;
    os::Value body;
};

class RefServer {
public:
    explicit RefServer(Options options);
    ~RefServer();
    RefServer(const RefServer&) = delete;
    RefServer& operator=(const RefServer&) = delete;

    // Loads the data and binds both ports; false (with error) when either fails.
    bool start(std::string* error = nullptr);
    void stop();

    int apiPort() const;
    int updatePort() const;
    std::string apiRoot() const;        // "http://127.0.0.1:<api port>": pictures and head photos
    std::string apiBaseUrl() const;     // apiRoot() + "/api/"
    std::string updateBaseUrl() const;  // "http://127.0.0.1:<update port>/api/"
    // The maker's web site, the data folder's "site" (pages, share stand-ins, videos answering
    // Range): apiRoot() + "/site/".
    std::string siteUrl() const;
    int verifyPort() const;
    std::string verifyBaseUrl() const;  // "http://127.0.0.1:<verify port>/"
    // Stand-ins on the API root: the web-mail page of an address (the mails sent to it, each with
    // its link) and the maker's mobile site (its feedback chat and opinions pages).
    std::string webMailUrl(const std::string& address) const;
    std::string mobileSiteUrl() const;  // siteUrl() + "mobile/"

    // Switches.
    void setForceLogout(bool on);                               // every API reply carries "LoginState" 2
    void setDownloadFault(DownloadFault fault, int count = 1);  // for the next count package downloads
    // For the next count requests to an API operation whose path (after "api/1.0/json/", decoded
    // segment by segment) begins with the segments of path, e.g. "User/login" or
    // "sys/GetAnnouncement". A later call for the same path replaces the earlier one.
    void setReplyFault(const std::string& path, ReplyFault fault, int count = 1);
    void setSlowDelay(double seconds);                        // 3 s unless set
    void setPictureFault(PictureFault fault, int count = 1);  // for the next count pictures found
    // Lets stalled downloads and pictures go on (they close) and slow replies be sent at once.
    void releaseStalls();
    // For the next count requests to an API operation whose path (after "api/1.0/json/", decoded
    // segment by segment) begins with the segments of path, e.g. "sys/GetAnnouncement", the reply
    // is text as it stands (status 200, a JSON type): bad JSON, "Body" null or missing, another
    // shape. A later call for the same path replaces the earlier one; count 0 removes it.
    void setRawReply(const std::string& path, std::string text, int count = 1);

    // What the account side sent: the captchas (by identifier, and the newest), the newest unused
    // SMS code of a number, the mails to an address. Told as they go to the announce callback
    // (the command line prints them). After start().
    void setAnnounce(std::function<void(const std::string&)> announce);
    std::optional<std::string> captcha(const std::string& guid) const;
    std::string lastCaptcha() const;
    std::optional<std::string> smsCode(const std::string& number) const;
    std::vector<Mail> mails(const std::string& address) const;
    void expireCodes();  // every code sent so far stops being accepted
    // The account's current details, and its suggestions and reports ([SID, category, content, source]).
    std::optional<os::Value> accountDetails(const std::string& name) const;
    os::Value suggestionsOf(const std::string& name) const;

    // What it kept, oldest first.
    std::vector<Request> requests() const;
    std::vector<ReplyLog> replyLogs() const;   // bodies of "exam/<Value>/replylog"
    std::vector<os::Value> errorLogs() const;  // bodies of "sys/Log"
    // The AllTestIDs a user keeps as favourites in a subject, in ascending order.
    std::vector<std::int64_t> favourites(const std::string& user, const std::string& subject) const;
    // Called on a server thread with each answer log as it arrives.
    void setReplyLogObserver(std::function<void(const ReplyLog&)> observer);
    void clearRecords();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace refserver
