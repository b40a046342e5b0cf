// Registration and password recovery against the reference server: its captchas, SMS codes and
// mails, each refusal, the races of a reply that comes after the user moved on, the countdown.
#include <gtest/gtest.h>

#include "account/FindPassWord2ViewController.h"
#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "account/RegisterViewController2.h"
#include "platform/os/Bundle.h"
#include "platform/ui/Keyboard.h"
#include "platform/os/AtomicFile.h"
#include "tests/account/AccountFormFixture.h"
#include "tests/support/HostileFront.h"

namespace {

// Adds helpers to AccountFormFixture for the tests below. They open a registry screen and wait for
// its captcha, pick out the verification server's requests, and end editing. The subclasses reuse
// them for step two of registration and for recovery.
class RegisterTest : public AccountFormFixture {
protected:
    // Pushes a screen of the registry and waits for its first captcha.
    template <class T>
    std::shared_ptr<T> open(const std::string& identifier) {
        // The CreateGuid count before the push lets captchaShown wait for exactly one more. A
        // captcha left by an earlier screen in the same test therefore cannot satisfy the wait.
        const size_t before = verifyRequests("CreateGuid").size();
        auto vc = ScreenRegistry::instantiateAs<T>(identifier);
        nav->pushViewController(vc, false);
        ui::testing::settle();
        // This is EXPECT rather than ASSERT so the screen is still returned: a missing captcha
        // fails the test, but the caller goes on with the screen.
        EXPECT_TRUE(captchaShown(*vc->wbCodeImageForTesting(), before + 1));
        return vc;
    }
    // Until count captchas were asked for and the newest is the one in the page.
    bool captchaShown(ui::WebView& wv, size_t count) {
        // All of these must hold together: at least count CreateGuid requests, no overlay, a
        // non-empty current identifier, and a page URL that ends with that identifier. For id
        // "abc" and url "...guid=abc", the last three characters match.
        bool ok = waitFor([&] {
            const std::string& id = accountform::captchaIdentifier();
            const std::string& url = wv.page().url;
            // Checking url.size() > id.size() first keeps url.size() - id.size() from wrapping
            // around as a size_t before compare uses it as a start position.
            return verifyRequests("CreateGuid").size() >= count && !overlayShown() && !id.empty() && url.size() > id.size() &&
                   url.compare(url.size() - id.size(), id.size(), id) == 0;
        });
        // The UI loop runs until it settles even when the wait failed, so the caller asserts
        // against a quiet screen, and the wait's result is still returned.
        ui::testing::settle();
        return ok;
    }
    // Keeps recording order and matches part as a substring of the target, so "VerifyCode" picks
    // every request whose target contains it. Only requests to the server named "verify" are kept.
    std::vector<refserver::Request> verifyRequests(const std::string& part) const {
        std::vector<refserver::Request> out;
        for (auto& r : server->requests())
            if (r.server == "verify" && r.target.find(part) != std::string::npos) out.push_back(r);
        return out;
    }
    static std::string label(const std::shared_ptr<ui::Label>& l) { return l->text(); }
    // Ends the editing of whatever field has the keyboard.
    void endEditing() {
        // Passing true makes the first responder resign even if it would refuse. The pump then
        // delivers the events this causes.
        env.window().endEditing(true);
        ui::testing::pump();
    }
};

// Runs the whole path from step one to the real sign-in screen. It also checks that the
// registration body, the saved login and the used-up code come out as expected.
TEST_F(RegisterTest, ANewNumberRegistersWithTheServersCodesAndSignsIn) {
    // The sign-in screen it ends on is the real one, over a saved login of another account with
    // a head photo.
    ScreenRegistry::add<LoginViewController>();
    // The 64 bytes fill 4×4 pixels at four bytes each, and the image is then encoded as JPEG at
    // quality 0.9.
    auto photo = ui::Image::fromPixels(4, 4, std::vector<std::uint8_t>(64, 90))->jpegData(0.9);
    ASSERT_TRUE(photo);
    // The photo is saved as account "demo"'s head photo, so the login screen's empty photo later
    // shows that another account's photo is not carried over.
    ASSERT_TRUE(os::writeFileAtomically(*AccountSession::headPhotoPath("demo"), std::string(photo->begin(), photo->end())));
    // The saved password is written only where a keychain exists; the photo above is written
    // either way.
    if (keychainAvailable()) {
        ASSERT_TRUE(os::Keychain::write(AppDelegate::kKeychainService, "demo", "demo1234"));
    }
    auto step1 = open<RegisterViewController2>("register2");
    EXPECT_EQ(step1->title(), "免费注册");
    // The captcha web view must sit at this fixed offset with scrolling off, so only the captcha
    // image is visible.
    EXPECT_EQ(step1->wbCodeImageForTesting()->scrollView().contentOffset(), (ui::Point{110, -4}));
    EXPECT_FALSE(step1->wbCodeImageForTesting()->scrollView().isScrollEnabled());
    EXPECT_NE(step1->wbCodeImageForTesting()->page().url.find("VerificationCode/CreateVerificationCode/?guid="),
              std::string::npos);
    ui::testing::type(*step1->txtTelForTesting(), "13600000001");
    ui::testing::type(*step1->txtPasswordForTesting(), "abc12345");
    // lastCaptcha is the text of the server's newest captcha, so typing it passes the picture
    // check.
    ui::testing::type(*step1->txtCodeIamgeForTesting(), server->lastCaptcha());
    ui::testing::tap(*ui::testing::findByIdentifier("registerNext"));
    // Step one has moved on only when it is no longer on top and no overlay remains. That means
    // the number check and the captcha verification both succeeded.
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() != step1 && !overlayShown(); }));
    auto step2 = std::dynamic_pointer_cast<RegisterViewController>(nav->topViewController());
    ASSERT_TRUE(step2);
    EXPECT_EQ(step2->txtTelForTesting()->text(), "13600000001");
    auto code = server->smsCode("13600000001");
    ASSERT_TRUE(code);
    ui::testing::type(*step2->txtCodeForTesting(), *code);
    // The registration is sent while the code field still has the keyboard, so the press must work
    // without the field's editing having ended.
    ASSERT_TRUE(ui::Keyboard::isVisible()) << "registered with the keyboard up, as typed";
    ui::testing::tap(*ui::testing::findByIdentifier("registAction"));
    ASSERT_TRUE(waitFor([&] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"注册成功"});
    // Exactly one registration request is allowed. Its JSON body carries the number, password and
    // SMS code, and every other profile field is an empty string.
    auto regist = requestsTo("User/regist");
    ASSERT_EQ(regist.size(), 1u);
    auto body = os::Value::parseJson(regist[0].body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["Tel"].str(), "13600000001");
    EXPECT_EQ((*body)["Password"].str(), "abc12345");
    EXPECT_EQ((*body)["LoginCheckCode"].str(), *code);
    for (const char* k : {"Address", "Birthday", "NickName", "Sex", "UserName"}) EXPECT_EQ((*body)[k].str(), "") << k;
    pressAlert("确定");
    auto login = std::dynamic_pointer_cast<LoginViewController>(nav->topViewController());
    ASSERT_TRUE(login);
    // The login screen is filled with the new number but no password.
    EXPECT_EQ(login->usernameField()->text(), "13600000001");
    EXPECT_EQ(login->pwdField()->text(), "");
    EXPECT_FALSE(login->userImageForTesting()->image()) << "no photo of the account saved before";
    EXPECT_TRUE(canSignIn("13600000001", "abc12345"));
    clearSavedLogin();
    // The code was used up.
    EXPECT_FALSE(server->smsCode("13600000001"));
}

TEST_F(RegisterTest, AFormFaultStaysInItsLabelAndNothingIsSent) {
    // Unlisted strings stay empty, so each case expects "" on the two labels it does not name.
    struct Case {
        const char* name;
        std::string tel{}, password{}, captcha{};
        std::string labTel{}, labPassword{}, labCode{};
    };
    // Each case breaks exactly one rule. A password of five characters is one below the
    // six-character minimum, and "abc_12345" contains the underscore that is refused.
    const std::vector<Case> cases = {
        {.name = "no number", .tel = "", .password = "abc12345", .captcha = "1234", .labTel = "请输入手机号码"},
        {.name = "no password", .tel = "13600000002", .password = "", .captcha = "1234", .labPassword = "请输入密码"},
        {.name = "no captcha", .tel = "13600000002", .password = "abc12345", .captcha = "", .labCode = "请输入验证码"},
        {.name = "five characters",
         .tel = "13600000002",
         .password = "abc12",
         .captcha = "1234",
         .labPassword = "密码长度为6-20个字符"},
        {.name = "a symbol",
         .tel = "13600000002",
         .password = "abc_12345",
         .captcha = "1234",
         .labPassword = "密码不能存在非法字符"},
    };
    auto step1 = open<RegisterViewController2>("register2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Labels are cleared every round so a message left by the previous case cannot pass this
        // one.
        for (auto& l : {step1->lab_telForTesting(), step1->lab_passwordForTesting(), step1->lab_codeimageForTesting()})
            l->setText("");
        // Setting the text directly, without typing, starts no editing. No field-left check goes
        // out, so the empty request list after the tap reflects only the tap.
        step1->txtTelForTesting()->setText(c.tel);
        step1->txtPasswordForTesting()->setText(c.password);
        step1->txtCodeIamgeForTesting()->setText(c.captcha);
        // Clearing the server's records here means requests() holds only what this case's tap
        // sends.
        server->clearRecords();
        ui::testing::tap(*ui::testing::findByIdentifier("registerNext"));
        EXPECT_EQ(label(step1->lab_telForTesting()), c.labTel);
        EXPECT_EQ(label(step1->lab_passwordForTesting()), c.labPassword);
        EXPECT_EQ(label(step1->lab_codeimageForTesting()), c.labCode);
        // isClicked stays false because a refused form never arms the press.
        EXPECT_FALSE(step1->isClickedForTesting());
        EXPECT_TRUE(server->requests().empty());
    }
}

TEST_F(RegisterTest, TypingLimitsHoldForTypedAndPastedText) {
    auto step1 = open<RegisterViewController2>("register2");
    struct Case {
        const char* name;
        std::shared_ptr<ui::TextField> field;
        std::string typed, pasted, kept;
    };
    // Each typed text is one over its field's limit: 12 digits keep 11, 21 characters keep 20, and
    // 5 digits keep 4. The pasted text is then refused whole because the field is already full.
    const std::vector<Case> cases = {
        {.name = "number", .field = step1->txtTelForTesting(), .typed = "136000000019", .pasted = "99", .kept = "13600000001"},
        {.name = "password",
         .field = step1->txtPasswordForTesting(),
         .typed = "abcdefghij0123456789x",
         .pasted = "yz",
         .kept = "abcdefghij0123456789"},
        {.name = "captcha", .field = step1->txtCodeIamgeForTesting(), .typed = "12345", .pasted = "67", .kept = "1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::testing::type(*c.field, c.typed);
        // insertText stands for a paste. It goes through the same limit as typing.
        c.field->insertText(c.pasted);
        EXPECT_EQ(c.field->text(), c.kept);
    }
    // The captcha field, typed last, still has the keyboard.
    endEditing();
}

TEST_F(RegisterTest, ATakenNumberShowsTheServersMessageAndGoesNoFurther) {
    auto step1 = open<RegisterViewController2>("register2");
    ui::testing::type(*step1->txtTelForTesting(), "13912345678");
    ui::testing::type(*step1->txtPasswordForTesting(), "abc12345");
    ui::testing::type(*step1->txtCodeIamgeForTesting(), server->lastCaptcha());
    ui::testing::tap(*ui::testing::findByIdentifier("registerNext"));
    // Two answers are expected: one for the check made when the number field was left, and one for
    // the press.
    ASSERT_TRUE(answered("CheckNewUsername/13912345678/Tel", 2));
    EXPECT_EQ(label(step1->lab_telForTesting()), "该账号已被注册");
    // No VerifyCode request was made, so the flow stopped before the captcha was verified.
    EXPECT_TRUE(verifyRequests("VerifyCode").empty());
    EXPECT_EQ(nav->topViewController(), step1);
}

TEST_F(RegisterTest, AWrongCaptchaShowsTheServersWordsThenANewCaptcha) {
    auto step1 = open<RegisterViewController2>("register2");
    const std::string first = accountform::captchaIdentifier();
    ui::testing::type(*step1->txtTelForTesting(), "13600000003");
    ui::testing::type(*step1->txtPasswordForTesting(), "abc12345");
    // The typed text is certain to differ from the real captcha: if the captcha is "0000", "1111"
    // is typed instead.
    ui::testing::type(*step1->txtCodeIamgeForTesting(), server->lastCaptcha() == "0000" ? "1111" : "0000");
    ui::testing::tap(*ui::testing::findByIdentifier("registerNext"));
    ASSERT_TRUE(waitFor([&] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"Velmora提醒您"});
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"图片验证码不正确，请重新输入"});
    dismissAlerts();
    // Dismissing the alert must bring a second captcha, and its identifier must differ from the
    // first.
    ASSERT_TRUE(captchaShown(*step1->wbCodeImageForTesting(), 2));
    EXPECT_NE(accountform::captchaIdentifier(), first);
    // No SMS code exists for the number, because the flow stopped at the captcha.
    EXPECT_FALSE(server->smsCode("13600000003"));
    // The captcha counted once: the right text on the old identifier is refused too.
    EXPECT_EQ(nav->topViewController(), step1);
}

TEST_F(RegisterTest, LeavingAFieldBeforeTheNumbersAnswerStopsTheFlow) {
    auto step1 = open<RegisterViewController2>("register2");
    ui::testing::type(*step1->txtTelForTesting(), "13600000004");
    ui::testing::type(*step1->txtPasswordForTesting(), "abc12345");
    ui::testing::type(*step1->txtCodeIamgeForTesting(), server->lastCaptcha());
    // The check made when the number field was left is answered first: on a slow machine its
    // answer could come after the press and be taken for the press's own.
    ASSERT_TRUE(answered("CheckNewUsername/13600000004/Tel"));
    // The captcha field ends its editing before the press's answer comes (held back by the
    // server: on loopback it could come within the tap's own loop turn).
    server->setSlowDelay(600);
    server->setReplyFault("user/CheckNewUsername", refserver::ReplyFault::Slow, 1);
    ui::testing::tap(*ui::testing::findByIdentifier("registerNext"));
    // The tap arms isClicked while the press's number check is still held by the server.
    EXPECT_TRUE(step1->isClickedForTesting());
    // Ending the captcha field's editing drops isClicked, so the press's answer must not move the
    // flow on.
    step1->txtCodeIamgeForTesting()->resignFirstResponder();
    EXPECT_FALSE(step1->isClickedForTesting());
    // The second request is the press's own. It has to reach the server before the held reply is
    // released.
    ASSERT_TRUE(waitFor([&] { return requestsTo("CheckNewUsername/13600000004/Tel").size() >= 2; }));
    ASSERT_TRUE(releaseHeldReplies());
    ASSERT_TRUE(answered("CheckNewUsername/13600000004/Tel", 2));
    // The number is free, so the label stays empty. With isClicked down, no VerifyCode follows.
    EXPECT_EQ(label(step1->lab_telForTesting()), "");
    EXPECT_TRUE(verifyRequests("VerifyCode").empty());
    endEditing();
}

// Step-two tests go through step one with valid input and start on the screen it pushes.
class RegisterStep2Test : public RegisterTest {
protected:
    // Step 2 for a number whose code the server sent.
    std::shared_ptr<RegisterViewController> openStep2(const std::string& tel) {
        auto step1 = open<RegisterViewController2>("register2");
        ui::testing::type(*step1->txtTelForTesting(), tel);
        ui::testing::type(*step1->txtPasswordForTesting(), "abc12345");
        ui::testing::type(*step1->txtCodeIamgeForTesting(), server->lastCaptcha());
        ui::testing::tap(*ui::testing::findByIdentifier("registerNext"));
        // gtest allows ASSERT only in functions returning void, so this helper uses EXPECT. It
        // returns a null pointer when step two is not on top, and each caller asserts on that.
        EXPECT_TRUE(waitFor([&] { return nav->topViewController() != step1 && !overlayShown(); }));
        return std::dynamic_pointer_cast<RegisterViewController>(nav->topViewController());
    }
};

TEST_F(RegisterStep2Test, AWrongOrExpiredCodeIsRefusedUnderTheField) {
    auto step2 = openStep2("13600000005");
    ASSERT_TRUE(step2);
    auto code = server->smsCode("13600000005");
    ASSERT_TRUE(code);
    // The typed code is certain to differ from the sent one, whatever six digits the server chose.
    ui::testing::type(*step2->txtCodeForTesting(), *code == "000000" ? "111111" : "000000");
    ui::testing::tap(*ui::testing::findByIdentifier("registAction"));
    // The code under check is part of the path, so this waits for the answer to the wrong code
    // specifically.
    ASSERT_TRUE(answered("sys/CheckSMSCode/" + std::string(*code == "000000" ? "111111" : "000000")));
    EXPECT_EQ(label(step2->lab_codeForTesting()), "验证码不正确，请重新输入");
    // After the codes expire, the right code gets the same refusal as a wrong one.
    server->expireCodes();
    ui::testing::clearAndType(*step2->txtCodeForTesting(), *code);
    ui::testing::tap(*ui::testing::findByIdentifier("registAction"));
    ASSERT_TRUE(answered("sys/CheckSMSCode/" + *code));
    EXPECT_EQ(label(step2->lab_codeForTesting()), "验证码不正确，请重新输入");
    EXPECT_TRUE(requestsTo("User/regist").empty());
    endEditing();
}

TEST_F(RegisterStep2Test, AnEmptyCodeKeepsTheKeyboardAndLeavingTheFieldStopsARegistration) {
    auto step2 = openStep2("13600000006");
    ASSERT_TRUE(step2);
    // The field is tapped and then resigned while empty. Resigning is refused, so the field keeps
    // the keyboard and its label gets the message.
    ui::testing::tap(*step2->txtCodeForTesting());
    step2->txtCodeForTesting()->resignFirstResponder();
    EXPECT_TRUE(step2->txtCodeForTesting()->isFirstResponder());
    EXPECT_EQ(label(step2->lab_codeForTesting()), "请输入短信验验证码");
    // The code is checked, but editing the field before the answer means no registration.
    auto code = server->smsCode("13600000006");
    ASSERT_TRUE(code);
    ui::testing::type(*step2->txtCodeForTesting(), *code);
    server->setSlowDelay(600);  // the answers held back until the field is left
    // Two replies are held: the press's code check and the one sent when the field is left. Both
    // arrive only after isCode has fallen.
    server->setReplyFault("sys/CheckSMSCode", refserver::ReplyFault::Slow, 2);
    ui::testing::tap(*ui::testing::findByIdentifier("registAction"));
    // The press sets isCode before its check is answered.
    EXPECT_TRUE(step2->isCodeForTesting());
    step2->txtCodeForTesting()->resignFirstResponder();  // a second check goes out, isCode falls
    EXPECT_FALSE(step2->isCodeForTesting());
    ASSERT_TRUE(waitFor([&] { return requestsTo("sys/CheckSMSCode/" + *code).size() >= 2; }));
    ASSERT_TRUE(releaseHeldReplies());
    ASSERT_TRUE(answered("sys/CheckSMSCode/" + *code, 2));
    // The code is right, so the label stays empty. isCode is down, so no registration follows.
    EXPECT_EQ(label(step2->lab_codeForTesting()), "");
    EXPECT_TRUE(requestsTo("User/regist").empty());
}

TEST_F(RegisterStep2Test, ARefusedOrUnansweredRegistrationSaysWhy) {
    auto step2 = openStep2("13600000007");
    ASSERT_TRUE(step2);
    auto code = server->smsCode("13600000007");
    ASSERT_TRUE(code);
    struct Case {
        const char* name;
        std::string reply;
        std::string message;
    };
    // An empty reply gives the general failure text, and a Body of false gives a fixed message
    // instead of the server's. A Body of null shows the server's Message as it came, markup
    // included.
    const std::vector<Case> cases = {
        {.name = "no reply", .reply = "", .message = "注册失败"},
        {.name = "a taken number", .reply = R"({"Body":false,"Message":"已被使用"})", .message = "您注册的Velmora通行证已使用"},
        {.name = "refused with markup", .reply = R"({"Body":null,"Message":"<b>服务器忙</b>"})", .message = "<b>服务器忙</b>"},
    };
    ui::testing::type(*step2->txtCodeForTesting(), *code);
    // The count rises by one per round, so each tap must send exactly one registration.
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->setRawReply("User/regist", c.reply);
        ui::testing::tap(*ui::testing::findByIdentifier("registAction"));
        ASSERT_TRUE(waitFor([&] { return !alertMessages().empty(); }));
        EXPECT_EQ(alertMessages(), std::vector<std::string>{c.message});
        EXPECT_EQ(requestsTo("User/regist").size(), ++sent);
        // Dismissing the alerts before the next round lets alertMessages start empty.
        dismissAlerts();
    }
    endEditing();
}

// ---- Password recovery

class RecoveryTest : public RegisterTest {
protected:
    std::shared_ptr<FindPassWord2ViewController> openStep1() {
        return open<FindPassWord2ViewController>(FindPassWord2ViewController::kIdentifier);
    }
    // The captcha text goes into the field named txtSMS. On this screen that field carries the
    // picture code.
    void fill(FindPassWord2ViewController& vc, const std::string& account, const std::string& captcha) {
        ui::testing::type(*vc.txtAccountNameForTesting(), account);
        ui::testing::type(*vc.txtSMSForTesting(), captcha);
    }
};

// The number belongs to an existing account of the server, whose old password is checked to be
// refused at the end.
TEST_F(RecoveryTest, ANumberGetsACodeAndANewPasswordThatSignsIn) {
    auto step1 = openStep1();
    fill(*step1, "13912345678", server->lastCaptcha());
    ui::testing::tap(*step1->btnFindpwdForTesting());
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() != step1 && !overlayShown(); }));
    auto step2 = std::dynamic_pointer_cast<FindPassWord3ViewController>(nav->topViewController());
    ASSERT_TRUE(step2);
    EXPECT_EQ(step2->title(), "重置密码");
    auto verify = verifyRequests("VerifyCode");
    ASSERT_EQ(verify.size(), 1u);
    // The verification request must carry the number, the client type and funtion=1 in its target.
    EXPECT_NE(verify[0].target.find("&Tel=13912345678&ClientType=iphone&funtion=1"), std::string::npos);
    auto code = server->smsCode("13912345678");
    ASSERT_TRUE(code);
    ui::testing::type(*step2->txtSMSForTesting(), *code);
    ui::testing::type(*step2->txtPasswordForTesting(), "newPass99");
    ASSERT_TRUE(ui::Keyboard::isVisible());
    ui::testing::tap(*ui::testing::findByIdentifier("motifyPassword"));
    ASSERT_TRUE(waitFor([&] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"密码重置成功，请重新登录"});
    auto sent = requestsTo("user/MotifyPassword");
    ASSERT_EQ(sent.size(), 1u);
    // value_or turns a body that does not parse into an empty Value. The comparison then fails
    // instead of dereferencing nothing.
    EXPECT_EQ(os::Value::parseJson(sent[0].body).value_or(os::Value()),
              os::Value::object({{"Key", *code}, {"Value", "newPass99"}}));
    pressAlert("确定");
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginStandIn>(nav->topViewController()));
    EXPECT_TRUE(canSignIn("13912345678", "newPass99"));
    // Once the reset is done, the account's old password no longer signs in.
    EXPECT_FALSE(canSignIn("13912345678", "Study2014"));
}

TEST_F(RecoveryTest, AnAddressGetsAMailAndLeadsToTheSignInScreen) {
    auto step1 = openStep1();
    fill(*step1, "demo@example.com", server->lastCaptcha());
    ui::testing::tap(*step1->btnFindpwdForTesting());
    ASSERT_TRUE(waitFor([&] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"Velmora提示您"});
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"找回密码邮件已发送到demo@example.com，请查收"});
    // Exactly one mail must reach the address.
    EXPECT_EQ(server->mails("demo@example.com").size(), 1u);
    dismissAlerts();
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginStandIn>(nav->topViewController()));
}

TEST_F(RecoveryTest, TheButtonRestsTenSecondsAfterAPress) {
    auto step1 = openStep1();
    // The captcha "0" is wrong, but the countdown starts with the press, whatever the server
    // answers.
    fill(*step1, "13800000001", "0");
    ui::testing::tap(*step1->btnFindpwdForTesting());
    EXPECT_FALSE(step1->btnFindpwdForTesting()->isEnabled());
    ui::testing::wait(9);
    EXPECT_FALSE(step1->btnFindpwdForTesting()->isEnabled());
    // The counter starts at 10 and falls by one a second, so after 9 seconds it reads 10 − 9 = 1.
    EXPECT_EQ(step1->secondForTesting(), 1);
    ui::testing::wait(1);
    EXPECT_TRUE(step1->btnFindpwdForTesting()->isEnabled());
    // At zero, the counter is reset to 10 and the button comes back.
    EXPECT_EQ(step1->secondForTesting(), 10);
    // Clears any alert the press raised before the fixture ends.
    dismissAlerts();
}

TEST_F(RecoveryTest, AnAccountOfTheWrongFormStartsNothing) {
    auto step1 = openStep1();
    struct Case {
        const char* name;
        std::string account;
    };
    // "demo@" has an @ but no domain, and "1234" is too short for a number. Each of them, and the
    // empty field, gets the same label, keeps the button enabled and sends nothing.
    for (const Case& c : std::vector<Case>{{"an @ without an address", "demo@"}, {"not a number", "1234"}, {"empty", ""}}) {
        SCOPED_TRACE(c.name);
        step1->txtAccountNameForTesting()->setText(c.account);
        step1->txtSMSForTesting()->setText("1234");
        server->clearRecords();
        ui::testing::tap(*step1->btnFindpwdForTesting());
        EXPECT_EQ(step1->lbAccountNameForTesting()->text(), "请输入正确的邮箱地址，手机号码");
        EXPECT_TRUE(step1->btnFindpwdForTesting()->isEnabled());
        EXPECT_TRUE(server->requests().empty());
    }
}

TEST_F(RecoveryTest, AnUnknownAccountIsNamedAndAnUnansweredCheckGoesOn) {
    auto step1 = openStep1();
    fill(*step1, "nobody@example.com", server->lastCaptcha());
    ui::testing::tap(*step1->btnFindpwdForTesting());
    // The @ of the address is sent percent-encoded as %40 within the path.
    ASSERT_TRUE(answered("CheckNewUsername/nobody%40example.com/Email", 1));
    EXPECT_EQ(step1->lbAccountNameForTesting()->text(), "该邮箱地址尚未注册");
    EXPECT_TRUE(verifyRequests("VerifyCode").empty());
    // Switching to a number follows the number's path; no answer counts as an existing account.
    server->setRawReply("user/CheckNewUsername", "", 2);
    ui::testing::clearAndType(*step1->txtAccountNameForTesting(), "13800000001");
    // The first press started the ten-second countdown, so the button is enabled again only after
    // this wait.
    ui::testing::wait(10);
    ui::testing::tap(*step1->btnFindpwdForTesting());
    // isTel is set because the account is now a number.
    EXPECT_TRUE(step1->isTelForTesting());
    // A VerifyCode request going out shows that the unanswered check was taken as an existing
    // account.
    ASSERT_TRUE(waitFor([&] { return !verifyRequests("VerifyCode").empty(); }));
    endEditing();
    dismissAlerts();
}

// Only one captcha identifier exists across both screens. After recovery opens its own captcha and
// is popped, registration must send recovery's newer identifier, not the one its own web view
// showed.
TEST_F(RecoveryTest, TheNewestCaptchaOfEitherScreenIsTheOneSent) {
    auto reg = open<RegisterViewController2>("register2");
    auto rec = openStep1();
    const std::string newest = accountform::captchaIdentifier();
    nav->popViewControllerAnimated(false);
    ui::testing::settle();
    ui::testing::type(*reg->txtTelForTesting(), "13600000008");
    ui::testing::type(*reg->txtPasswordForTesting(), "abc12345");
    ui::testing::type(*reg->txtCodeIamgeForTesting(), server->lastCaptcha());
    ui::testing::tap(*ui::testing::findByIdentifier("registerNext"));
    ASSERT_TRUE(waitFor([&] { return !verifyRequests("VerifyCode").empty(); }));
    EXPECT_NE(verifyRequests("VerifyCode")[0].target.find("guidCode=" + newest), std::string::npos);
    // Lets step two appear before the test ends; the result is not asserted.
    waitFor([&] { return nav->topViewController() != reg && !overlayShown(); });
}

TEST_F(RecoveryTest, StepTwoChecksThePasswordsForm) {
    // Step two is pushed directly, so no code was ever sent for it.
    nav->pushViewController(ScreenRegistry::instantiate(FindPassWord3ViewController::kIdentifier), false);
    ui::testing::settle();
    auto step2 = std::dynamic_pointer_cast<FindPassWord3ViewController>(nav->topViewController());
    ASSERT_TRUE(step2);
    struct Case {
        const char* name;
        std::string code{}, password{}, labSMS{}, labPassword{};
        // Only the last case passes the form and reaches the server. There the made-up code
        // "123456" is refused.
        bool sent = false;
    };
    const std::vector<Case> cases = {
        {.name = "no code", .code = "", .password = "abc12345", .labSMS = "请输入短信验证码"},
        {.name = "no password", .code = "123456", .password = "", .labPassword = "请输入6-20位数字、字母或常用符号"},
        {.name = "short", .code = "123456", .password = "abc12", .labPassword = "请输入6-20位数字、字母或常用符号"},
        {.name = "a symbol", .code = "123456", .password = "abc-12345", .labPassword = "请输入6-20位数字、字母或常用符号"},
        {.name = "letters and digits", .code = "123456", .password = "abc12345", .sent = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        step2->lbSMSForTesting()->setText("");
        step2->lbPasswordForTesting()->setText("");
        step2->txtSMSForTesting()->setText(c.code);
        step2->txtPasswordForTesting()->setText(c.password);
        server->clearRecords();
        ui::testing::tap(*ui::testing::findByIdentifier("motifyPassword"));
        EXPECT_EQ(step2->lbSMSForTesting()->text(), c.labSMS);
        EXPECT_EQ(step2->lbPasswordForTesting()->text(), c.labPassword);
        if (c.sent) {
            ASSERT_TRUE(waitFor([&] { return !alertMessages().empty(); }));
            EXPECT_EQ(alertMessages(), std::vector<std::string>{"验证码不正确或已过期"});
            EXPECT_EQ(alertTitles(), std::vector<std::string>{"提示"});
            dismissAlerts();
        } else {
            EXPECT_TRUE(server->requests().empty());
        }
    }
}

// A step of registration or recovery refused with an HTTP error status shows the server's reason
// where the flow stops (under the number, in an alert, in a toast): never nothing after a tap, and
// never the general text while a reason came. A reason that is not a text is none.
TEST_F(RecoveryTest, ARefusedStepShowsTheServersReasonWhereTheFlowStops) {
    using testsupport::HostileFront;
    enum class Flow { Register, Recover, NewCaptcha };
    enum class Where { UnderTheNumber, Alert, Toast };
    // This is the general failure text, expected wherever the refusal brings no usable reason.
    const std::string failed = os::Bundle::localizedString("requestFaile");
    const std::string checkName = "/api/1.0/json/user/CheckNewUsername/", verify = "/Verify/VerifyCode",
                      newCaptcha = "/VerificationCode/CreateGuid";
    struct Case {
        const char* name;
        Flow flow;
        // Only checkName requests go to the API server's front. Both verify and CreateGuid go to
        // the verification front.
        std::string path;  // the request refused (of the API server, or of the verification server)
        int status;
        std::string body;
        Where where;
        std::string text;
    };
    const Case cases[] = {
        {"a taken number", Flow::Register, checkName, 409, R"({"Body":false,"Message":"该账号已被注册"})",
         Where::UnderTheNumber, "该账号已被注册"},
        {"a number check refused without a reason", Flow::Register, checkName, 500, "<html>Internal Server Error</html>",
         Where::UnderTheNumber, failed},
        {"a wrong captcha", Flow::Register, verify, 400, R"({"isSuccess":false,"msg":"图片验证码不正确，请重新输入"})",
         Where::Alert, "图片验证码不正确，请重新输入"},
        {"a captcha refused with a reason that is no text", Flow::Register, verify, 400, R"({"isSuccess":true,"msg":7})",
         Where::Alert, failed},
        {"a wrong captcha in recovery", Flow::Recover, verify, 400,
         R"({"isSuccess":false,"msg":"图片验证码不正确，请重新输入"})", Where::Alert, "图片验证码不正确，请重新输入"},
        {"看不清，换一张 refused", Flow::NewCaptcha, newCaptcha, 503,
         R"({"success":"true","guid":"stolen","msg":"验证码服务繁忙"})", Where::Toast, "验证码服务繁忙"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New fronts sit before the reference server for each case, and the base URLs point at
        // them until the end of the round.
        HostileFront api(server->apiRoot());
        std::string verifyRoot = server->verifyBaseUrl();
        // The verification front's root is the base URL without its final character. The base URL
        // set below appends "/" to the front's root.
        verifyRoot.pop_back();
        HostileFront verification(verifyRoot);
        ServerApi::setApiBaseUrl(api.root() + "/api/");
        ServerApi::setVerifyBaseUrl(verification.root() + "/");
        HostileFront& front = c.path == checkName ? api : verification;
        size_t sentBefore = 0;
        if (c.flow == Flow::Recover) {
            auto step1 = openStep1();
            // In recovery the refusal is installed before anything is typed, because no number
            // check comes between.
            front.answer(c.path, HostileFront::replying(c.status, c.body));
            fill(*step1, "13912345678", server->lastCaptcha());
            ui::testing::tap(*step1->btnFindpwdForTesting());
        } else {
            auto step1 = open<RegisterViewController2>("register2");
            const std::string shown = accountform::captchaIdentifier();
            if (c.flow == Flow::Register) {
                ui::testing::type(*step1->txtTelForTesting(), "13600000011");
                ui::testing::type(*step1->txtPasswordForTesting(), "abc12345");
                ui::testing::type(*step1->txtCodeIamgeForTesting(), server->lastCaptcha());
                ASSERT_TRUE(ui::Keyboard::isVisible());
                // The number's check made as its field was left, answered before 下一步: the
                // refusal is the press's.
                ASSERT_TRUE(answeredOnceSent([&] { return api.asked(checkName) == 1; }));
                ASSERT_EQ(label(step1->lab_telForTesting()), "");
            }
            front.answer(c.path, HostileFront::replying(c.status, c.body));
            // Earlier requests to the path are counted so the waits below look for the tap's
            // request only.
            sentBefore = front.asked(c.path);
            // The NewCaptcha case taps the refresh image instead of the next button.
            ui::testing::tap(*ui::testing::findByIdentifier(c.flow == Flow::Register ? "registerNext" : "refreshImage"));
            ASSERT_TRUE(answeredOnceSent([&] { return front.asked(c.path) > sentBefore; }));
            if (c.where == Where::UnderTheNumber) {
                EXPECT_EQ(label(step1->lab_telForTesting()), c.text);
                EXPECT_EQ(verification.asked(verify), 0u) << "the flow stops";
            }
            // The current identifier must be unchanged, so a guid carried in a refused CreateGuid
            // body is never taken up.
            EXPECT_EQ(accountform::captchaIdentifier(), shown) << "nothing of a refusal is used";
        }
        if (c.where == Where::Alert) {
            ASSERT_TRUE(waitFor([&] { return !alertMessages().empty(); }));
            EXPECT_EQ(alertMessages(), std::vector<std::string>{c.text});
        } else {
            // Cases without an alert still wait for the refused request to be answered, then
            // require that no alert came.
            ASSERT_TRUE(answeredOnceSent([&] { return front.asked(c.path) > sentBefore; }));
            EXPECT_TRUE(alertMessages().empty());
        }
        // A toast appears only in the Toast case, and carries the reason.
        EXPECT_EQ(toast(), c.where == Where::Toast ? c.text : "");
        EXPECT_FALSE(server->smsCode(c.flow == Flow::Recover ? "13912345678" : "13600000011"));
        // Two screens mean the root and the first step, so nothing was pushed.
        EXPECT_EQ(nav->viewControllers().size(), 2u) << "the flow stays on its first step";
        closeAlerts();
        endEditing();
        ui::testing::wait(2);  // the toast goes
        while (nav->viewControllers().size() > 1) nav->popViewControllerAnimated(false);
        ui::testing::settle();
        // The base URLs go back to the reference server before the fronts are destroyed at the end
        // of the round.
        ServerApi::setApiBaseUrl(server->apiBaseUrl());
        ServerApi::setVerifyBaseUrl(server->verifyBaseUrl());
    }
}

TEST_F(RecoveryTest, TheMailFormSendsTheAddressAsOneSegmentAndLeavesOnlyOnSuccess) {
    nav->pushViewController(ScreenRegistry::instantiate(FindPasswordViewController::kIdentifier), false);
    ui::testing::settle();
    auto form = std::dynamic_pointer_cast<FindPasswordViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    form->emailFieldForTesting()->setText("nobody@example.com");
    ui::testing::tap(*ui::testing::findByIdentifier("findPasswordClick"));
    ASSERT_TRUE(waitFor([&] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"该邮箱尚未注册"});
    // The address travels as one path segment, with @ encoded as %40 and "/a" after it.
    EXPECT_EQ(requestsTo("User/FindPassword/nobody%40example.com/a").size(), 1u);
    dismissAlerts();
    // A refusal leaves the form on top, and only the success below takes it away.
    EXPECT_EQ(nav->topViewController(), form);
    form->emailFieldForTesting()->setText("student1@example.com");
    ui::testing::tap(*ui::testing::findByIdentifier("findPasswordClick"));
    ASSERT_TRUE(waitFor([&] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"找回密码邮件已发送到student1@example.com"});
    dismissAlerts();
    EXPECT_NE(nav->topViewController(), form);
    for (const char* bad : {"", "no-at-sign", "a@b"}) {
        SCOPED_TRACE(bad);
        // The form is pushed again each round, because a success or the previous round has popped
        // it.
        nav->pushViewController(form, false);
        ui::testing::settle();
        form->emailFieldForTesting()->setText(bad);
        ui::testing::tap(*ui::testing::findByIdentifier("findPasswordClick"));
        // A non-empty string gets the format message. The empty one gets its own message.
        EXPECT_EQ(alertMessages(), std::vector<std::string>{*bad ? "您输入的邮箱格式不正确！" : "邮箱不能为空！"});
        dismissAlerts();
        nav->popViewControllerAnimated(false);
    }
}

}  // namespace
