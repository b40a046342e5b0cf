/*
 * Keeps the reference server's accounts, codes, captchas, mails and suggestions in memory and
 * answers the account and verification requests from them. Each public member locks m_; the
 * private lookups, sendMail, announce, regist and setDetails assume it is already held. The
 * announce callback therefore runs under the lock and must not call back into Accounts. A
 * registration or password reset runs in order: verify() hands out a captcha guid, VerifyCode
 * consumes that captcha and sends an SMS code, and route() consumes the code. Mails record a
 * one-use link that openMailLink redeems.
 */
#include "tools/refserver/Accounts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <random>

#include "tools/bankmaker/Pictures.h"
#include "tools/refserver/Parse.h"

namespace refserver {

using os::Value;

namespace {

// Each digit is rd() % 10; the function-local mutex guards the shared random_device.
std::string digits(int n) {
    static std::random_device rd;
    static std::mutex m;
    std::lock_guard lock(m);
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>('0' + rd() % 10);
    return out;
}

// 32 lowercase hex characters from four 32-bit draws; buf holds eight characters plus the
// terminator. Used both as captcha guid and as mail link token.
std::string token() {
    static std::random_device rd;
    static std::mutex m;
    std::lock_guard lock(m);
    char buf[9];
    std::string out;
    for (int i = 0; i < 4; ++i) {
        std::snprintf(buf, sizeof buf, "%08x", rd());
        out += buf;
    }
    return out;
}

// Eleven digits starting with 1; registration requires it, and GetPrimary uses it to tell a phone
// account from a mail account.
bool isMobile(const std::string& s) {
    return s.size() == 11 && s[0] == '1' && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool looksLikeEmail(const std::string& s) {
    auto at = s.find('@');
    return at != std::string::npos && at > 0 && s.find('.', at) != std::string::npos && s.size() <= 100;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<std::int64_t> parseId(const std::string& s) {
    // At most 18 digits, so stoll cannot overflow (the largest value, 10^18 - 1, is below the
    // int64 limit).
    if (s.empty() || s.size() > 18 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(s);
}

AccountAnswer answer(Value body, std::string message, int status = 200) {
    return {std::move(body), std::move(message), status};
}
// A refusal keeps status 200 with Body false; only badRequest changes the status, to 400.
AccountAnswer refused(std::string message) { return answer(Value(false), std::move(message)); }
AccountAnswer notSignedIn() { return answer(Value::null(), "请先登录"); }
AccountAnswer badRequest(std::string message = "请求格式错误") { return answer(Value::null(), std::move(message), 400); }

std::string json(const Value& v) { return v.toJson(); }

}  // namespace

// Seed accounts count as email-verified. Each of the six detail keys is made a string: a missing
// key becomes "", any other non-string becomes its stringValue. nextId_ only grows, so seeds with
// ids below 5001 leave the default, and a seed with id 6000 makes the next registration 6001.
Accounts::Accounts(const std::vector<User>& seed) {
    for (const auto& u : seed) {
        Account a{u.name, u.password, u.id, u.loginCount, u.details.isObject() ? u.details : Value::object(), {}, true};
        for (const char* k : {"NickName", "Address", "Birthday", "Sex", "Tel", "Email"})
            if (!a.details[k].isString())
                a.details.set(k, a.details[k].isNone() ? Value("") : Value(a.details[k].stringValue()));
        accounts_.push_back(std::move(a));
        nextId_ = std::max(nextId_, u.id + 1);
    }
}

void Accounts::setAnnounce(std::function<void(const std::string&)> announce) {
    std::lock_guard lock(m_);
    announce_ = std::move(announce);
}

// Takes no lock: every caller already holds m_.
void Accounts::announce(const std::string& line) const {
    if (announce_) announce_(line);
}

// Linear scans. Callers must hold m_, and the pointers are valid only until accounts_ grows in
// regist.
Accounts::Account* Accounts::byName(const std::string& name) {
    for (auto& a : accounts_)
        if (a.name == name) return &a;
    return nullptr;
}

Accounts::Account* Accounts::byTel(const std::string& tel) {
    // Without this check, an empty Tel would match every account whose Tel is still "".
    if (tel.empty()) return nullptr;
    for (auto& a : accounts_)
        if (a.details["Tel"].stringValue() == tel) return &a;
    return nullptr;
}

Accounts::Account* Accounts::byEmail(const std::string& email) {
    if (email.empty()) return nullptr;
    for (auto& a : accounts_)
        if (lower(a.details["Email"].stringValue()) == lower(email)) return &a;
    return nullptr;
}

Accounts::Account* Accounts::byAnyName(const std::string& name) {
    if (auto* a = byName(name)) return a;
    // The exact account name wins; otherwise an '@' means a mail address and anything else a phone
    // number.
    return name.find('@') != std::string::npos ? byEmail(name) : byTel(name);
}

std::optional<Accounts::SignIn> Accounts::signIn(const std::string& name, const std::string& password) {
    std::lock_guard lock(m_);
    Account* a = byAnyName(name);
    if (!a || a->password != password) return std::nullopt;
    // Only a successful sign-in raises the count; the returned details are a copy.
    ++a->loginCount;
    return SignIn{a->name, a->id, a->loginCount, a->details};
}

std::optional<Value> Accounts::details(const std::string& name) const {
    std::lock_guard lock(m_);
    for (const auto& a : accounts_)
        if (a.name == name) return a.details;
    return std::nullopt;
}

std::optional<Accounts::SignIn> Accounts::account(const std::string& name) const {
    std::lock_guard lock(m_);
    for (const auto& a : accounts_)
        if (a.name == name) return SignIn{a.name, a.id, a.loginCount, a.details};
    return std::nullopt;
}

std::optional<std::string> Accounts::photo(std::int64_t id) const {
    std::lock_guard lock(m_);
    for (const auto& a : accounts_)
        if (a.id == id) return a.photo;
    return std::nullopt;
}

// Records the link as unused under a fresh token, keeps the mail for mails(), and announces it.
// Requires m_ held; returns the token.
std::string Accounts::sendMail(const std::string& to, const std::string& kind, const std::string& subject,
                               const std::string& text) {
    std::string t = token();
    links_[t] = {kind, to, false};
    Mail mail{to, subject, text, "/mail/" + t};
    mails_.push_back(mail);
    announce("mail to " + to + ": " + subject + " " + mail.link);
    return t;
}

std::optional<AccountAnswer> Accounts::route(const std::string& method, const std::vector<std::string>& s,
                                             const std::string& body, const std::optional<std::string>& user,
                                             const std::string& clientType) {
    std::lock_guard lock(m_);
    // A session whose name has no account counts as signed out, so member-only paths answer
    // notSignedIn.
    Account* me = user ? byName(*user) : nullptr;
    if (method == "GET") {
        if (matches(s, {"user", "CheckNewUsername", "*", "*"})) {
            const std::string& name = s[2];
            Account* found = nullptr;
            if (s[3] == "Tel")
                found = byName(name) ? byName(name) : byTel(name);
            else if (s[3] == "Email")
                found = byName(name) ? byName(name) : byEmail(name);
            else
                return badRequest("账号类型不正确");
            return found ? refused("该账号已被注册") : answer(Value(true), "该账号可以注册");
        }
        if (matches(s, {"sys", "CheckSMSCode", "*"})) {
            // Newest code first; it only checks the code and does not mark it used, and the number
            // it was sent to comes back as the message.
            for (auto it = codes_.rbegin(); it != codes_.rend(); ++it)
                if (it->code == s[2] && !it->used && !it->expired) return answer(Value(true), it->number);
            return refused("验证码不正确或已过期");
        }
        if (matches(s, {"User", "FindPassword", "*", "a"})) {
            Account* a = byEmail(s[2]);
            if (!a) return refused("该邮箱尚未注册");
            sendMail(s[2], "recover", "找回密码", "请打开以下链接确认找回密码。");
            return answer(Value(true), "找回密码邮件已发送到" + s[2]);
        }
        if (matches(s, {"user", "GetPrimary"})) {
            if (!me) return notSignedIn();
            return answer(Value(true), isMobile(me->name) ? "tel" : "email");
        }
        if (matches(s, {"user", "ResetPassWord", "*", "*"})) {
            if (!me) return notSignedIn();
            // Both the old and the new password come in path segments; the new one must be 1 to 60
            // bytes.
            if (s[2] != me->password) return refused("原密码错误");
            if (s[3].empty() || s[3].size() > 60) return refused("新密码不正确");
            me->password = s[3];
            return answer(Value(true), "密码修改成功");
        }
        if (matches(s, {"user", "GetSuggestion"})) {
            if (!me) return notSignedIn();
            Value list = Value::array();
            for (const auto& g : suggestions_)
                if (g.owner == me->name) list.push_back(Value::array({std::to_string(g.sid), g.category, g.content, g.source}));
            return answer(list, list.empty() ? "暂无反馈记录" : "");
        }
        if (matches(s, {"user", "RemoveSuggestion", "*", "*"})) {
            if (!me) return notSignedIn();
            // s[2] is not looked at; a non-numeric SID leaves sid empty, so nothing matches and
            // the answer is Body 0 "删除失败".
            auto sid = parseId(s[3]);
            auto it = std::find_if(suggestions_.begin(), suggestions_.end(),
                                   [&](const Suggestion& g) { return sid && g.sid == *sid && g.owner == me->name; });
            if (it == suggestions_.end()) return answer(Value(0), "删除失败");
            suggestions_.erase(it);
            return answer(Value(1), "删除成功");
        }
        return std::nullopt;
    }
    if (method != "POST") return std::nullopt;
    if (matches(s, {"user", "SetPhoto"})) {
        if (!me) return notSignedIn();
        // The photo is the raw body, not JSON: at most 1 MiB (413 above that), and it must start
        // with the JPEG start marker FF D8 FF.
        if (body.size() > (1u << 20)) return answer(Value::null(), "图片太大", 413);
        if (body.size() < 4 || static_cast<unsigned char>(body[0]) != 0xFF || static_cast<unsigned char>(body[1]) != 0xD8 ||
            static_cast<unsigned char>(body[2]) != 0xFF)
            return refused("图片格式不正确");
        me->photo = body;
        return answer(Value(true), "上传成功");
    }
    // Listed before the body is parsed, so a path that is not handled gets nothing rather than a
    // 400 for a non-JSON body.
    bool isPost = matches(s, {"User", "regist"}) || matches(s, {"user", "ReSendEmail"}) ||
                  matches(s, {"user", "UserSuggestion"}) || matches(s, {"user", "MotifyPassword"}) ||
                  matches(s, {"user", "SetPersonalDetails"});
    if (!isPost) return std::nullopt;
    auto b = Value::parseJson(body);
    if (!b || !b->isObject()) return badRequest();
    if (matches(s, {"User", "regist"})) return regist(*b);
    if (matches(s, {"user", "ReSendEmail"})) {
        if (!me) return notSignedIn();
        std::string to = (*b)["Email"].stringValue();
        if (!looksLikeEmail(to)) return refused("邮箱地址不正确");
        sendMail(to, "verify", "验证您的安全邮箱", "请打开以下链接验证您的邮箱。");
        return answer(Value(true), "验证邮件已发送");
    }
    if (matches(s, {"user", "UserSuggestion"})) {
        if (!(*b)["Content"].isString()) return badRequest();
        bool report = clientType == "Entitled_Revised_Wrong";
        // Guests may send too (owner ""). The client type "Entitled_Revised_Wrong" marks an error
        // report, whose category comes from StarNum; otherwise the category is fixed.
        Suggestion g{nextSid_++, me ? me->name : "", report ? (*b)["StarNum"].stringValue() : "意见反馈", (*b)["Content"].str(),
                     (*b)["AppCName"].stringValue()};
        if (g.source.empty()) g.source = report ? "错题反馈" : "意见反馈";
        suggestions_.push_back(std::move(g));
        return answer(Value(true), "感谢您的反馈！");
    }
    if (matches(s, {"user", "MotifyPassword"})) {
        const std::string code = (*b)["Key"].stringValue(), password = (*b)["Value"].stringValue();
        // The newest recovery code ("1") that matches wins. If its number has no account, or the
        // new password is empty, the loop stops without consuming the code and the request is
        // refused.
        for (auto it = codes_.rbegin(); it != codes_.rend(); ++it) {
            if (it->code != code || it->function != "1" || it->used || it->expired) continue;
            Account* a = byTel(it->number);
            if (!a) a = byName(it->number);
            if (!a || password.empty()) break;
            it->used = true;
            a->password = password;
            return answer(Value(true), "密码重置成功");
        }
        return refused("验证码不正确或已过期");
    }
    // SetPersonalDetails
    if (!me) return notSignedIn();
    return setDetails(*me, *b);
}

AccountAnswer Accounts::regist(const Value& b) {
    const std::string tel = b["Tel"].stringValue(), password = b["Password"].stringValue(),
                      code = b["LoginCheckCode"].stringValue();
    // The new account is named by its phone number, so that number must be free both as a name and
    // as a Tel.
    if (!isMobile(tel) || password.empty()) return badRequest();
    if (byName(tel) || byTel(tel)) return refused("已被使用");
    for (auto it = codes_.rbegin(); it != codes_.rend(); ++it) {
        // The code must have been sent to this very number for registration ("2"); it is consumed
        // only when the account is created.
        if (it->code != code || it->number != tel || it->function != "2" || it->used || it->expired) continue;
        it->used = true;
        Value details = Value::object(
            {{"NickName", ""}, {"Address", ""}, {"Birthday", ""}, {"Sex", ""}, {"Tel", tel}, {"Email", ""}});
        // A registered account starts unverified with sign-in count 0; it is not signed in by this
        // call.
        accounts_.push_back({tel, password, nextId_++, 0, details, {}, false});
        return answer(Value(true), "注册成功");
    }
    return refused("验证码不正确");
}

AccountAnswer Accounts::setDetails(Account& a, const Value& b) {
    // Exactly one key per request. The checks run in order, and a known key with the wrong type
    // falls through to the final 400.
    if (b.size() != 1) return badRequest("一次修改一项");
    if (b["NickName"].isString()) {
        a.details.set("NickName", b["NickName"].str());
    } else if (b["Address"].isString()) {
        a.details.set("Address", b["Address"].str());
    } else if (b.contains("Sex") && !b["Sex"].isNull()) {
        // Any non-null Sex is stored through boolValue as the string "1" or "0".
        a.details.set("Sex", b["Sex"].boolValue() ? "1" : "0");
    } else if (b["Email"].isString()) {
        if (!looksLikeEmail(b["Email"].str())) return refused("邮箱地址不正确");
        // The address may be kept by its own account but not taken from another one.
        if (Account* other = byEmail(b["Email"].str()); other && other != &a) return refused("该邮箱已被使用");
        a.details.set("Email", b["Email"].str());
        // A new address needs verifying again; the mail sent below carries the link that sets the
        // flag back.
        a.emailVerified = false;
        sendMail(b["Email"].str(), "verify", "验证您的安全邮箱", "请打开以下链接验证您的邮箱。");
    } else {
        return badRequest();
    }
    return answer(Value(true), "修改成功");
}

std::optional<std::string> Accounts::openMailLink(const std::string& t) {
    std::lock_guard lock(m_);
    auto it = links_.find(t);
    Value env;
    // A link opens once: an unknown token or a second opening gets Body false. The answer is
    // always the envelope, never nothing.
    if (it == links_.end() || it->second.used) {
        env = Value::object({{"Body", false}, {"Message", "该链接已失效"}});
    } else {
        it->second.used = true;
        if (it->second.kind == "verify") {
            // The account is looked up by address when the link is opened, so the account holding
            // the address at that moment gets verified.
            if (Account* a = byEmail(it->second.address)) a->emailVerified = true;
            env = Value::object({{"Body", true}, {"Message", "邮箱验证成功，请重新登录"}});
        } else {
            env = Value::object({{"Body", true}, {"Message", "找回密码已确认，请重新登录"}});
        }
    }
    return json(env);
}

Accounts::VerifyAnswer Accounts::verify(const std::vector<std::string>& s, const std::map<std::string, std::string>& q) {
    // A missing query key reads as "", which matches no guid and no captcha.
    auto param = [&](const char* k) {
        auto it = q.find(k);
        return it == q.end() ? std::string() : it->second;
    };
    std::lock_guard lock(m_);
    if (matches(s, {"VerificationCode", "CreateGuid"})) {
        std::string guid = token();
        std::string text = digits(4);
        captchas_[guid] = text;
        // Every new guid gets new four-digit text, and the newest text is kept for lastCaptcha().
        lastCaptcha_ = text;
        announce("captcha " + guid + " " + text);
        return {200, "application/json; charset=utf-8", json(Value::object({{"success", "true"}, {"guid", guid}}))};
    }
    // Accepted with and without a trailing slash, which leaves an empty last segment.
    if (matches(s, {"VerificationCode", "CreateVerificationCode", ""}) ||
        matches(s, {"VerificationCode", "CreateVerificationCode"})) {
        auto it = captchas_.find(param("guid"));
        if (it == captchas_.end()) return {404, "text/plain", "no such captcha\n"};
        return {200, "image/png", captchaPng(it->second)};
    }
    if (matches(s, {"Verify", "VerifyCode"})) {
        auto reply = [](bool ok, const std::string& msg) {
            return VerifyAnswer{200, "application/json; charset=utf-8", json(Value::object({{"isSuccess", ok}, {"msg", msg}}))};
        };
        // A captcha counts once, right or wrong.
        auto it = captchas_.find(param("guidCode"));
        bool right = it != captchas_.end() && lower(it->second) == lower(param("verifyCode"));
        if (it != captchas_.end()) captchas_.erase(it);
        if (!right) return reply(false, "图片验证码不正确，请重新输入");
        // The query key is read as "funtion", as the clients send it.
        const std::string name = param("Tel"), function = param("funtion");
        auto sendCode = [&](const std::string& number) {
            Code c{number, function, digits(6)};
            codes_.push_back(c);
            announce("sms to " + number + ": " + c.code);
        };
        // A registration code goes only to a well-formed number that no account uses yet.
        if (function == "2") {
            if (!isMobile(name)) return reply(false, "手机号码格式不正确");
            if (byName(name) || byTel(name)) return reply(false, "该手机号码已注册");
            sendCode(name);
            return reply(true, "短信验证码已发送到" + name);
        }
        if (function == "1") {
            // Recovery by mail address sends a link instead of a code; a phone number must already
            // be some account's Tel.
            if (name.find('@') != std::string::npos) {
                if (!byEmail(name)) return reply(false, "该邮箱尚未注册");
                sendMail(name, "recover", "找回密码", "请打开以下链接确认找回密码。");
                return reply(true, "找回密码邮件已发送到" + name + "，请查收");
            }
            Account* a = byTel(name);
            if (!a) return reply(false, "该手机号码尚未注册");
            sendCode(name);
            return reply(true, "短信验证码已发送到" + name);
        }
        return reply(false, "参数错误");
    }
    return {404, "text/plain", "unknown\n"};
}

std::optional<std::string> Accounts::captcha(const std::string& guid) const {
    std::lock_guard lock(m_);
    auto it = captchas_.find(guid);
    if (it == captchas_.end()) return std::nullopt;
    return it->second;
}

std::string Accounts::lastCaptcha() const {
    std::lock_guard lock(m_);
    return lastCaptcha_;
}

// For tests: the newest code for the number that is neither used nor expired.
std::optional<std::string> Accounts::smsCode(const std::string& number) const {
    std::lock_guard lock(m_);
    for (auto it = codes_.rbegin(); it != codes_.rend(); ++it)
        if (it->number == number && !it->used && !it->expired) return it->code;
    return std::nullopt;
}

// Matched by address case-insensitively, oldest mail first.
std::vector<Mail> Accounts::mails(const std::string& address) const {
    std::lock_guard lock(m_);
    std::vector<Mail> out;
    for (const auto& m : mails_)
        if (lower(m.to) == lower(address)) out.push_back(m);
    return out;
}

void Accounts::expireCodes() {
    std::lock_guard lock(m_);
    // Only SMS codes expire; captchas and mail links keep working.
    for (auto& c : codes_) c.expired = true;
}

Value Accounts::suggestionsOf(const std::string& name) const {
    std::lock_guard lock(m_);
    Value list = Value::array();
    for (const auto& g : suggestions_)
        if (g.owner == name) list.push_back(Value::array({std::to_string(g.sid), g.category, g.content, g.source}));
    return list;
}

Value Accounts::allSuggestions() const {
    std::lock_guard lock(m_);
    Value list = Value::array();
    for (const auto& g : suggestions_)
        list.push_back(Value::object({{"UserName", g.owner.empty() ? "游客" : g.owner}, {"Content", g.content}}));
    return list;
}

// ---- The captcha picture

namespace {

// 5 by 7 glyphs of the digits, one row a byte (the low five bits, left to right).
constexpr std::array<std::array<std::uint8_t, 7>, 10> kDigits = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

}  // namespace

std::string captchaPng(const std::string& text) {
    // The background is filled with 0xF4 in every channel. Each glyph bit becomes a 4 by 4 block,
    // and each character takes 6 * 4 = 24 pixels: five columns plus one blank.
    constexpr int kWidth = 220, kHeight = 40, kScale = 4, kLeft = 115, kTop = 2;
    std::vector<std::uint8_t> rgb(static_cast<size_t>(kWidth * kHeight * 3), 0xF4);
    for (size_t i = 0; i < text.size() && i < 4; ++i) {
        char c = text[i];
        // A non-digit leaves its cell blank while later characters keep their places.
        if (c < '0' || c > '9') continue;
        const auto& glyph = kDigits[static_cast<size_t>(c - '0')];
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                // Column 0 tests bit 0x10, so the low five bits read left to right.
                if (!(glyph[static_cast<size_t>(row)] & (0x10 >> col))) continue;
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx) {
                        // The last pixel of the fourth character is 115 + 3 * 24 + 4 * 4 + 3 =
                        // 206, and the bottom row is 2 + 6 * 4 + 3 = 29, so four digits fit inside
                        // 220 by 40.
                        int x = kLeft + static_cast<int>(i) * 6 * kScale + col * kScale + dx;
                        int y = kTop + row * kScale + dy;
                        if (x >= kWidth || y >= kHeight) continue;
                        auto* p = &rgb[static_cast<size_t>((y * kWidth + x) * 3)];
                        p[0] = 0x20;
                        p[1] = 0x40;
                        // Blue alternates between 0x90 and 0xB0 from one character to the next.
                        p[2] = static_cast<std::uint8_t>(0x90 + 0x20 * (i % 2));
                    }
            }
    }
    return bankmaker::encodePng(kWidth, kHeight, rgb);
}

}  // namespace refserver
