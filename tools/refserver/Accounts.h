#pragma once
// The reference server's accounts, held in memory and changed by the requests: registration with
// an SMS code, sign-in, personal details, password change and reset, the head photo, suggestions
// and error reports, the verification server's captchas and codes, and the mails it "sends".
// Seeded from the sample data. Every member may be called from any thread.
//
// What it "sends" (captchas, SMS codes, mails) is kept for tests and told to the announce
// callback (the command line prints it); a password never is.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Value.h"
#include "tools/refserver/DataSet.h"

namespace refserver {

// One answer of the API server before it is wrapped in the reply envelope ("Body", "Message").
struct AccountAnswer {
    os::Value body;  // Null when there is no payload
    std::string message;
    int status = 200;
};

struct Mail {
    std::string to;
    std::string subject;
    std::string text;
    std::string link;  // the path below the API root the mail asks to open
};

class Accounts {
public:
    explicit Accounts(const std::vector<User>& seed);

    void setAnnounce(std::function<void(const std::string&)> announce);

    // The account a sign-in names and its password opens, with its sign-in count raised.
    struct SignIn {
        std::string name;
        std::int64_t id = 0;
        std::int64_t loginCount = 0;
        os::Value details;
    };
    std::optional<SignIn> signIn(const std::string& name, const std::string& password);
    std::optional<os::Value> details(const std::string& name) const;
    // The account of a session's name, sample or registered here (its sign-in count unchanged).
    std::optional<SignIn> account(const std::string& name) const;
    // The stored head photo of a user id (JPEG), when one was uploaded.
    std::optional<std::string> photo(std::int64_t id) const;

    // The account operations below "api/1.0/json/"; nothing for a path that is not one of them.
    // user: the session's account name, if any.
    std::optional<AccountAnswer> route(const std::string& method, const std::vector<std::string>& segs, const std::string& body,
                                       const std::optional<std::string>& user, const std::string& clientType);
    // A mail link below the API root ("mail/<token>"): the envelope, as text.
    std::optional<std::string> openMailLink(const std::string& token);

    // The verification server: "VerificationCode/CreateGuid", ".../CreateVerificationCode/?guid=",
    // "Verify/VerifyCode?...". The body and its content type.
    struct VerifyAnswer {
        int status = 200;
        std::string contentType;
        std::string body;
    };
    VerifyAnswer verify(const std::vector<std::string>& segs, const std::map<std::string, std::string>& query);

    // What it sent.
    std::optional<std::string> captcha(const std::string& guid) const;
    std::string lastCaptcha() const;                                      // the text of the newest captcha, "" when none
    std::optional<std::string> smsCode(const std::string& number) const;  // the newest unused code
    std::vector<Mail> mails(const std::string& address) const;
    // Every code sent so far stops being accepted.
    void expireCodes();

    // The user's suggestions and reports as the list gives them: [SID, category, content, source].
    os::Value suggestionsOf(const std::string& name) const;
    // Every suggestion (the mobile site's opinions page): {"UserName", "Content"}, a guest's as "游客".
    os::Value allSuggestions() const;

private:
    struct Account {
        std::string name;
        std::string password;
        std::int64_t id = 0;
        std::int64_t loginCount = 0;
        os::Value details;
        std::optional<std::string> photo;
        bool emailVerified = false;
    };
    struct Code {
        std::string number;
        std::string function;  // "1" recovery, "2" registration
        std::string code;
        bool used = false;
        bool expired = false;
    };
    struct Suggestion {
        std::int64_t sid = 0;
        std::string owner;  // "" for a guest
        std::string category;
        std::string content;
        std::string source;
    };
    struct MailLink {
        std::string kind;  // "verify" or "recover"
        std::string address;
        bool used = false;
    };

    Account* byName(const std::string& name);
    Account* byTel(const std::string& tel);
    Account* byEmail(const std::string& email);
    Account* byAnyName(const std::string& name);
    std::string sendMail(const std::string& to, const std::string& kind, const std::string& subject, const std::string& text);
    void announce(const std::string& line) const;

    AccountAnswer regist(const os::Value& b);
    AccountAnswer setDetails(Account& a, const os::Value& b);

    mutable std::mutex m_;
    std::function<void(const std::string&)> announce_;
    std::vector<Account> accounts_;
    std::int64_t nextId_ = 5001;
    std::map<std::string, std::string> captchas_;  // guid -> text
    std::string lastCaptcha_;
    std::vector<Code> codes_;
    std::vector<Mail> mails_;
    std::map<std::string, MailLink> links_;  // token -> link
    std::vector<Suggestion> suggestions_;
    std::int64_t nextSid_ = 1;
    std::uint64_t counter_ = 0;
};

// A PNG picture of a short text of digits and Latin letters, drawn large, the text starting 115
// pixels from the left of a 220 by 40 picture (the screens scroll the picture to show that part).
std::string captchaPng(const std::string& text);

}  // namespace refserver
