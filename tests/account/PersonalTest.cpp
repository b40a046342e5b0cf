// The signed-in account's screens against the reference server: the personal centre and data
// (each save, a refusal then another save, the photo), the security settings, the password
// change, the e-mail verification's countdown and web mail, feedback and error reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <typeindex>

#include "account/AccountSettings.h"
#include "account/ErrorFeedbackViewController.h"
#include "account/FeedbackViewController.h"
#include "account/PersonalDataViewController.h"
#include "account/SecuritySetupViewController.h"
#include "core/session/ScreenKit.h"
#include "home/content/ExamWebSiteViewController.h"
#include "home/content/SMSNotifierViewController.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"
#include "tests/account/AccountFormFixture.h"
#include "tests/support/HostileFront.h"
#include "tests/support/MemoryUse.h"

using os::Value;

namespace {

using SignedInTest = AccountFormFixture;

// ---- Personal data

TEST_F(SignedInTest, TheNicknameRules) {
    // Each case pairs a nickname with the exact fault text expected, and an empty fault means the
    // name is accepted.
    struct Case {
        std::string text, fault;
    };
    // Ten Chinese characters pass and eleven fail, as twenty and twenty-one ASCII letters do, so
    // the bound is not on UTF-8 bytes, since ten of them already take 30 bytes. An empty name gets
    // the length fault, a leading digit its own fault, and an underscore or angle brackets the
    // illegal-character fault.
    const std::vector<Case> cases = {
        {"9abc", "昵称不能以数字开头"},    {"ab", "昵称必须为2-20字符"},
        {"", "昵称必须为2-20字符"},        {"abc", ""},
        {std::string(20, 'a'), ""},        {std::string(21, 'a'), "昵称必须为2-20字符"},
        {"汉字汉字汉字汉字汉字", ""},      {"汉字汉字汉字汉字汉字汉", "昵称必须为2-20字符"},
        {"ab_cd", "昵称不能存在非法字符"}, {"a<b>", "昵称不能存在非法字符"},
    };
    // SCOPED_TRACE tags each failure with the name being checked, so a failing case shows which
    // input it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // nickNameFault is called on the class, so these cases need no screen, no sign-in and no
        // server.
        EXPECT_EQ(PersonalDataViewController::nickNameFault(c.text), c.fault);
    }
}

// Personal details a hostile server sent: each screen of the account shows them cut, and an
// "Email" of a megabyte is no address (checking it does not run out of stack).
TEST_F(SignedInTest, HugeDetailsAreShownCutOnEveryScreenOfTheAccount) {
    // Four fields of 200000 bytes go into one reply. The note says this stays within the
    // transport's bound, so the whole reply reaches the app and only the screens cut it.
    const std::string huge(200000, 'W');  // four of them stay within the transport's bound
    // The whole strings are compared inside EXPECT_TRUE rather than EXPECT_EQ, so a failure does
    // not print 200000-character values.
    const std::string cut = kit::shownText(huge);
    // This replaces the reference server's answer for this path, so the sign-in below takes these
    // details into the session.
    server->setRawReply(
        "user/GetPersonalDetails",
        Value::object(
            {{"Body",
              Value::object(
                  {{"NickName", huge}, {"Address", huge}, {"Sex", "1"}, {"Tel", huge}, {"Email", huge + "@example.com"}})}})
            .toJson());
    signInAs("13912345678", "Study2014");
    // The session keeps the full nickname. Only the displayed text is cut, so a shorter value here
    // would mean the data itself was truncated.
    ASSERT_EQ(AccountSession::userInfo()["NickName"].str().size(), huge.size());

    auto centre = push<MyCenterViewController>("myCenter");
    EXPECT_TRUE(centre->userName_LabForTesting()->text() == cut);
    // The account label falls back to the phone number because a megabyte-long "Email" does not
    // count as an address.
    EXPECT_EQ(centre->account_LabForTesting()->text(), "Velmora通行证:\n13912345678");
    auto data = push<PersonalDataViewController>("personalData");
    EXPECT_TRUE(data->lab_nichengForTesting()->text() == cut);
    EXPECT_TRUE(data->lab_regionForTesting()->text() == cut);
    auto security = push<SecuritySetupViewController>("safeSetup");
    // The security screen fills its rows only after user/GetPrimary is answered, so its labels are
    // read after that.
    ASSERT_TRUE(answered("user/GetPrimary"));
    // For this phone-primary account the labels are swapped, as the messages say: labemail holds
    // the phone's row and lab_phone holds the e-mail's row.
    EXPECT_TRUE(security->labemailForTesting()->text() == cut) << "the phone's row";
    EXPECT_TRUE(security->lab_phoneForTesting()->text() == kit::shownText(huge + "@example.com")) << "the e-mail's row";
}

TEST_F(SignedInTest, EachFieldIsSavedAloneAndARefusalLeavesNothingBehind) {
    signInAs("demo", "demo1234");
    auto vc = push<PersonalDataViewController>("personalData");
    EXPECT_EQ(vc->lab_nichengForTesting()->text(), "演示用户");
    EXPECT_EQ(vc->lab_sexForTesting()->text(), "男");
    EXPECT_EQ(vc->lab_regionForTesting()->text(), "上海 浦东新区");
    EXPECT_EQ(vc->account_LabForTesting()->text(), "Velmora通行证:\ndemo@example.com");

    // Nickname: the alert's field, pre-filled.
    ui::testing::tap(*vc->btn_niChengForTesting());
    // This is an ASSERT because the following lines dereference the alert.
    auto alert = ui::testing::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "演示用户");
    alert->textFieldAtIndex(0)->setText("新名字");
    ui::testing::pressAlertButton("修改");
    // A save is checked at every level it reaches: the alert, the request body, the label, the
    // session and the server's stored account.
    EXPECT_EQ(nextAlert(), "修改成功");
    // The body holds only NickName, which shows that a field is sent alone and not with the whole
    // profile.
    EXPECT_EQ(lastBody("user/SetPersonalDetails"), Value::object({{"NickName", "新名字"}}));
    EXPECT_EQ(vc->lab_nichengForTesting()->text(), "新名字");
    EXPECT_EQ(AccountSession::userInfo()["NickName"].str(), "新名字");
    // The server's record for "demo" is dereferenced, which assumes the account exists on the
    // reference server.
    EXPECT_EQ((*server->accountDetails("demo"))["NickName"].str(), "新名字");

    // Sex: refused, then saved; the refused choice does not travel with a later save.
    server->setRawReply("user/SetPersonalDetails", R"({"Body":null,"Message":"服务器暂时无法处理该请求"})");
    ui::testing::tap(*vc->btn_sexForTesting());
    ui::testing::pressActionSheetButton("女");
    EXPECT_EQ(nextAlert(), "服务器暂时无法处理该请求");
    // The label and the session still say male ("1"), but the controller's isfemale flag already
    // holds the refused choice. The next saves show that this choice is not sent.
    EXPECT_EQ(vc->lab_sexForTesting()->text(), "男");
    EXPECT_EQ(AccountSession::userInfo()["Sex"].str(), "1");
    EXPECT_TRUE(vc->isfemaleForTesting());
    // An empty reply is not JSON, so the nickname save below gets the generic failure alert
    // instead of a server message.
    server->setRawReply("user/SetPersonalDetails", "");
    ui::testing::tap(*vc->btn_niChengForTesting());
    ui::testing::visibleAlert()->textFieldAtIndex(0)->setText("再改一次");
    ui::testing::pressAlertButton("修改");
    EXPECT_EQ(nextAlert(), "请求失败，请稍后再试！");
    // Neither the failed nickname save nor the refused sex changed the session, and the label
    // still shows the first saved name.
    EXPECT_EQ(AccountSession::userInfo()["Sex"].str(), "1");
    EXPECT_EQ(vc->lab_nichengForTesting()->text(), "新名字");
    ui::testing::tap(*vc->btn_sexForTesting());
    ui::testing::pressActionSheetButton("男");  // the sex shown: nothing is sent
    ui::testing::tap(*vc->btn_sexForTesting());
    ui::testing::pressActionSheetButton("女");
    EXPECT_EQ(nextAlert(), "修改成功");
    // The sex travels as the number 0, while the session stores the string "0".
    EXPECT_EQ(lastBody("user/SetPersonalDetails"), Value::object({{"Sex", 0}}));
    EXPECT_EQ(vc->lab_sexForTesting()->text(), "女");
    EXPECT_EQ(AccountSession::userInfo()["Sex"].str(), "0");
    // There are four requests: the first nickname, the refused sex, the failed nickname and this
    // sex. Picking the sex already shown added none.
    EXPECT_EQ(requestsTo("user/SetPersonalDetails").size(), 4u);

    // Region: cancel sends nothing; a confirmed choice sends "<province> <city>".
    ui::testing::tap(*vc->btn_regionForTesting());
    // While the region picker is up, the other rows are disabled, so no second edit can start
    // beneath it.
    ASSERT_TRUE(vc->regionViewForTesting());
    EXPECT_FALSE(vc->btn_niChengForTesting()->isEnabled());
    ui::testing::tap(*ui::testing::findByIdentifier("barbtn_cancel"));
    EXPECT_TRUE(vc->btn_niChengForTesting()->isEnabled());
    // Still four requests, because cancelling the picker sent nothing.
    EXPECT_EQ(requestsTo("user/SetPersonalDetails").size(), 4u);
    ui::testing::tap(*vc->btn_regionForTesting());
    // After two picks and done, the saved text joins the two chosen names with one space, as the
    // expected body below shows.
    ui::testing::pick(*vc->regionViewForTesting()->pickerView(), 4, 0);
    ui::testing::pick(*vc->regionViewForTesting()->pickerView(), 1, 1);
    ui::testing::tap(*ui::testing::findByIdentifier("barbtn_done"));
    EXPECT_EQ(nextAlert(), "修改成功");
    EXPECT_EQ(lastBody("user/SetPersonalDetails"), Value::object({{"Address", "江苏 苏州"}}));
    EXPECT_EQ(vc->lab_regionForTesting()->text(), "江苏 苏州");
}

// A JPEG or PNG of a plain picture.
os::Data picture(int w, int h, bool png = false) {
    // w * h * 4 is worked out in int before it is widened. The largest picture made here, 1600 by
    // 1200, needs 7680000 bytes.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Red follows the pixel index modulo 251, so the image is not one flat colour. Green and
        // blue are fixed, and alpha 255 makes it opaque.
        rgba[i] = static_cast<std::uint8_t>(i / 4 % 251);
        rgba[i + 1] = 90;
        rgba[i + 2] = 160;
        rgba[i + 3] = 255;
    }
    auto image = ui::Image::fromPixels(w, h, std::move(rgba));
    // The encoder's result is dereferenced, so encoding is taken to succeed. It encodes JPEG at
    // quality 0.9 unless png is asked for.
    return *(png ? image->pngData() : image->jpegData(0.9));
}

// The picker's crop, made on a worker, then its dismissal.
void cropped() {
    // First the crop on the global queues finishes, then the main loop delivers what it posted,
    // then the dismissal's animation ends. Pumping first would find nothing posted yet.
    os::dispatch::waitForGlobalIdle();
    ui::testing::pump();
    ui::testing::settle();
}

// The account's screens on the pad's screen.
class PadSignedInTest : public SignedInTest {
protected:
    // The pad's screen size is set before the base SetUp, so the window and screens it builds take
    // that size.
    void SetUp() override {
        env.useScreen(ui::Screen::kPadSize);
        SignedInTest::SetUp();
    }
    // Converting to a null view gives the frame in window coordinates, so nested views compare
    // directly with screen numbers.
    static ui::Rect inWindow(const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); }
};

// The personal data's form stands in the middle of the screen, its photo shown full screen covers
// the screen's width, the region picker runs across its foot; the web mail's loading cover runs
// across the screen.
TEST_F(PadSignedInTest, TheFormStandsInTheMiddleAndWhatRunsAcrossTheScreenDoes) {
    signInAs("demo", "demo1234");
    auto vc = push<PersonalDataViewController>("personalData");
    // A margin of 224 on each side of the 768-point-wide screen leaves 320 in the middle. The
    // nickname button ends 300 points into that space.
    EXPECT_EQ(inWindow(*vc->btn_niChengForTesting()).maxX(), 224 + 300) << "the phone's form, in the middle";
    EXPECT_EQ(inWindow(*vc->userImageViewForTesting()).minX(), 224 + 20);
    ui::testing::tap(*vc->userImageViewForTesting());
    // The photo's enlargement is animated, so the test waits a second before reading its frame.
    // The same wait follows the tap that shrinks it back.
    ui::testing::wait(1.0);
    EXPECT_EQ(inWindow(*vc->userImageViewForTesting()).minX(), 0);
    EXPECT_EQ(inWindow(*vc->userImageViewForTesting()).width(), 768);
    ui::testing::tap(*vc->userImageViewForTesting());
    ui::testing::wait(1.0);
    // The photo returns to an 80 by 80 square at its place in the form, 20 points in from the
    // form's left edge.
    EXPECT_EQ(inWindow(*vc->userImageViewForTesting()), (ui::Rect{224 + 20, 64 + 47, 80, 80}));

    ui::testing::tap(*vc->btn_regionForTesting());
    ASSERT_TRUE(vc->regionViewForTesting());
    // The 256-point-high picker sits at the foot of the 1024-point-high screen and spans its full
    // width.
    EXPECT_EQ(inWindow(*vc->regionViewForTesting()), (ui::Rect{0, 1024 - 256, 768, 256}));
    // The done button ends 8 points short of the right edge.
    EXPECT_EQ(inWindow(*ui::testing::findByIdentifier("barbtn_done")).maxX(), 760);
    ui::testing::tap(*ui::testing::findByIdentifier("barbtn_cancel"));

    // The web mail's cover while its page loads runs across the screen, its spinner in the middle.
    struct StillLoading : ui::HeadlessWebEngine {
        void load(ui::WebView& wv, const ui::WebPage& page) override {
            // The posted block holds only a weak pointer, so if the web view is gone by the time
            // it runs, it does nothing.
            std::weak_ptr<ui::View> weak = wv.weak_from_this();
            os::RunLoop::main().post([weak, id = page.loadId] {
                if (auto v = std::static_pointer_cast<ui::WebView>(weak.lock())) v->engineDidStart(id);
            });
        }
    };
    // The shared engine is set before the mail screen is made, so its web view uses StillLoading.
    ui::WebEngine::setShared(std::make_shared<StillLoading>());
    auto mail = ScreenRegistry::instantiateAs<EmailWebViewController>(EmailWebViewController::kIdentifier);
    mail->setEmailUrl(server->apiRoot() + "/webmail/demo%40example.com");
    nav->pushViewController(mail, false);
    ui::testing::pump();
    auto cover = mail->view()->viewWithTag(EmailWebViewController::kOverlayTag);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->frame().width(), 768);
    ASSERT_EQ(cover->subviews().size(), 1u);
    // 384 is half of 768, so the spinner sits in the middle of the screen.
    EXPECT_EQ(cover->subviews()[0]->frame().midX(), 384);
}

TEST_F(SignedInTest, ANewPhotoIsCroppedStoredAndUploadedAndABadOneChangesNothing) {
    signInAs("demo", "demo1234");
    auto vc = push<PersonalDataViewController>("personalData");
    // The stored photo is deleted first, so its existence later proves the new one was written.
    auto path = *AccountSession::headPhotoPath("demo");
    std::filesystem::remove(path);
    ui::testing::tap(*vc->btn_user_backgroundForTesting());
    auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]->title(), "选择");
    EXPECT_EQ(sheets[0]->numberOfButtons(), 2);  // no camera: "从相册选择" and "取消"
    ui::testing::pressActionSheetButton("从相册选择");
    ui::testing::settle();
    auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(vc->presentedViewController());
    ASSERT_TRUE(picker);
    // allowsEditing makes the picker offer the crop step that 选取 confirms below.
    EXPECT_TRUE(picker->allowsEditing());

    // Not a picture: the alert, the picker stays, nothing stored or sent.
    ASSERT_TRUE(ui::testing::pickImage({'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}));
    EXPECT_EQ(nextAlert(), "无法读取该图片");
    // After the bad image the file is still absent and no upload was sent, while the picker stays
    // open for another choice.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(requestsTo("user/SetPhoto").empty());

    ASSERT_TRUE(ui::testing::pickImage(picture(1600, 1200)));
    ASSERT_TRUE(picker->isEditing());
    ui::testing::tap("选取");
    cropped();
    // Storing and uploading finish asynchronously, so waitFor polls until the request and the file
    // are both seen.
    ASSERT_TRUE(waitFor([&] { return !requestsTo("user/SetPhoto").empty() && std::filesystem::exists(path); }));
    ui::testing::settle();
    EXPECT_FALSE(vc->presentedViewController());
    auto stored = ui::Image::imageWithContentsOfFile(path);
    ASSERT_TRUE(stored);
    // The 1600 by 1200 picture is stored as 640 by 640.
    EXPECT_EQ(stored->size().width, 640);
    EXPECT_EQ(stored->size().height, 640);
    EXPECT_TRUE(vc->userImageViewForTesting()->image());
    // The server keeps exactly the stored file and serves it.
    std::ifstream in(path, std::ios::binary);
    // This reads the whole file, and the empty braces stand for the end iterator.
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(requestsTo("user/SetPhoto").back().body, bytes);
    // The photo is fetched back from the server's image path to check that it serves the same
    // bytes it received.
    auto served = os::HttpClient::shared().perform(os::HttpRequest::get(server->apiRoot() + "/Img_UID/1003.jpg"));
    EXPECT_EQ(served.body, bytes);
}

TEST_F(SignedInTest, AFailedUploadKeepsTheNewPhotoAndSaysSo) {
    signInAs("demo", "demo1234");
    auto vc = push<PersonalDataViewController>("personalData");
    // Signing in has already happened, so only the later upload goes to a path the server does not
    // serve, and it fails.
    ServerApi::setApiBaseUrl(server->apiRoot() + "/nowhere/");  // the upload is answered 404
    ui::testing::tap(*vc->btn_user_backgroundForTesting());
    ui::testing::pressActionSheetButton("从相册选择");
    ui::testing::settle();
    // A 300 by 200 PNG covers a format and a shape different from the JPEG test above.
    ASSERT_TRUE(ui::testing::pickImage(picture(300, 200, true)));
    ui::testing::tap("选取");
    cropped();
    ASSERT_TRUE(waitFor([&] { return toast() == "上传图片失败"; }));
    // The upload failed, but the newly stored photo stays on disk, as the toast's wording implies.
    EXPECT_TRUE(std::filesystem::exists(*AccountSession::headPhotoPath("demo")));
    answerAgain();
}

// The upload answered with a body that never ends, the photo set from the personal centre as a
// user sets it: reading stops at the client's bound, memory stays flat, and the user is told the
// upload failed while the new photo stays.
TEST_F(SignedInTest, AnUploadAnsweredWithoutEndFailsAndMemoryStaysFlat) {
    signInAs("demo", "demo1234");
    testsupport::HostileFront front(server->apiRoot());
    // The endless body opens a JSON string that never closes, so no point in the stream is a
    // complete answer.
    front.answer("/api/1.0/json/user/SetPhoto", front.endless("application/json", R"({"Body":true,"Message":")"));
    ServerApi::setApiBaseUrl(front.root() + "/api/");

    auto centre = push<MyCenterViewController>("myCenter");
    ui::testing::chooseRow(*centre->tableView(), 0);  // 个人资料
    ui::testing::settle();
    auto vc = std::dynamic_pointer_cast<PersonalDataViewController>(nav->topViewController());
    ASSERT_TRUE(vc);
    ui::testing::tap(*vc->btn_user_backgroundForTesting());
    ui::testing::pressActionSheetButton("从相册选择");
    ui::testing::settle();
    ASSERT_TRUE(ui::testing::pickImage(picture(300, 200)));
    // The peak is reset just before the upload, so the growth measured below covers only the
    // upload and the crop.
    testsupport::resetPeakResident();
    const auto resident = testsupport::residentBytes();
    ui::testing::tap("选取");
    cropped();
    // The wait is given 30 here, since the client must first read up to its bound.
    ASSERT_TRUE(waitFor([&] { return toast() == "上传图片失败"; }, 30));
    // 64 << 20 is 64 MiB, the limit on peak growth.
    EXPECT_LT(testsupport::peakGrowthSince(resident), std::uint64_t{64} << 20) << "memory stays flat";
    // The front handed over little more than the bound (what the sockets buffer) before the app
    // closed the connection.
    EXPECT_GE(front.bytesSent(), os::HttpRequest::kDefaultMaxBodyBytes);
    // 32 << 20 is 32 MiB of slack for what the sockets buffer beyond the client's bound.
    EXPECT_LT(front.bytesSent(), os::HttpRequest::kDefaultMaxBodyBytes + (std::uint64_t{32} << 20));
    EXPECT_TRUE(std::filesystem::exists(*AccountSession::headPhotoPath("demo")));
    answerAgain();
}

TEST_F(SignedInTest, OfflineANewPhotoIsNeitherStoredNorSent) {
    signInAs("demo", "demo1234");
    auto vc = push<PersonalDataViewController>("personalData");
    auto path = *AccountSession::headPhotoPath("demo");
    std::filesystem::remove(path);
    ui::testing::tap(*vc->btn_user_backgroundForTesting());
    ui::testing::pressActionSheetButton("从相册选择");
    ui::testing::settle();
    // Reachability is switched off after the picker opens, so the check that fails is the one made
    // after the crop.
    app->setIsReachable(0);
    ASSERT_TRUE(ui::testing::pickImage(picture(300, 200)));
    ui::testing::tap("选取");
    cropped();
    ui::testing::settle();
    // alertText joins the alert's title and message with "|".
    EXPECT_EQ(alertText(), "断网提示|" + os::Bundle::localizedString("alertNetwork"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(requestsTo("user/SetPhoto").empty());
}

// ---- Personal centre

TEST_F(SignedInTest, TheCentreShowsTheAccountAndSignsOut) {
    signInAs("13912345678", "Study2014");
    auto vc = push<MyCenterViewController>("myCenter");
    EXPECT_EQ(vc->account_LabForTesting()->text(), "Velmora通行证:\n13912345678");  // no valid e-mail
    EXPECT_EQ(vc->userName_LabForTesting()->text(), "阿诚");
    // The centre lists three rows.
    ASSERT_EQ(vc->array().size(), 3u);
    EXPECT_EQ(ui::testing::cellAt(*vc->tableView(), 1)->textLabel().text(), "安全设置");
    ui::testing::tap("退出登录");
    ui::testing::pressActionSheetButton("确定");
    // menu->logouts counts the sign-outs the fixture's menu was told of.
    EXPECT_EQ(menu->logouts, 1);
    EXPECT_FALSE(AccountSession::isLoggedIn());
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginStandIn>(nav->topViewController()));
}

TEST_F(SignedInTest, EachCentreRowOpensItsScreen) {
    signInAs("13912345678", "Study2014");
    auto vc = push<MyCenterViewController>("myCenter");
    // The rows open, in order, the personal data, the security settings and the SMS notifier.
    const std::type_index opens[] = {typeid(PersonalDataViewController), typeid(SecuritySetupViewController),
                                     typeid(SMSNotifierViewController)};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        ui::testing::chooseRow(*vc->tableView(), row);
        ui::testing::settle();
        auto top = nav->topViewController();
        // typeid on *top yields the dynamic type, because the controllers are polymorphic.
        EXPECT_EQ(std::type_index(typeid(*top)), opens[row]);
        // The test pops back to the centre without animation, so the next row is chosen from it.
        nav->popToViewController(vc.get(), false);
        ui::testing::settle();
    }
    // The announcements the last one asked for.
    EXPECT_TRUE(answered("GetAnnouncement/" + SMSNotifierViewController::announcementVersion() + "/quenlowcore"));
}

// ---- Security settings and the password

// Each row as the user reads it: the caption on its left, then the value.
std::string rowOf(const ui::Label& value) {
    // The caption is the label among the value's siblings that sits at the same y and to its left.
    for (const auto& v : value.superview()->subviews()) {
        auto* caption = dynamic_cast<const ui::Label*>(v.get());
        if (caption && caption != &value && caption->frame().y() == value.frame().y() &&
            caption->frame().x() < value.frame().x())
            return caption->text() + " " + value.text();
    }
    return value.text();
}

TEST_F(SignedInTest, EachRowOfTheSecuritySettingsHasItsOwnCaption) {
    struct Case {
        const char* account;
        const char* password;
        bool isTel;
        const char* first;
        const char* second;
        const char* changeField;  // what the change of address offers to edit
    };
    // The phone account shows the unbound e-mail first and the phone second, with an empty change
    // field. The e-mail account shows the phone first and the address second, and the change field
    // is pre-filled with the address.
    const Case cases[] = {
        {"13912345678", "Study2014", true, "邮      箱: 安全邮箱未绑定", "手机号码: 13912345678", ""},
        {"demo", "demo1234", false, "手机号码: 13700000003", "安全邮箱: demo@example.com", "demo@example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        // Each case goes back to the root, so its screen is pushed fresh after its own sign-in.
        nav->popToRootViewControllerAnimated(false);
        signInAs(c.account, c.password);
        auto vc = push<SecuritySetupViewController>("safeSetup");
        ASSERT_TRUE(answered("user/GetPrimary"));
        EXPECT_EQ(vc->isTelForTesting(), c.isTel);
        EXPECT_EQ(rowOf(*vc->lab_phoneForTesting()), c.first);
        EXPECT_EQ(rowOf(*vc->labemailForTesting()), c.second);
        ui::testing::tap("修改安全邮箱");
        ASSERT_TRUE(ui::testing::visibleAlert());
        EXPECT_EQ(ui::testing::visibleAlert()->textFieldAtIndex(0)->text(), c.changeField);
        closeAlerts();
    }
}

TEST_F(SignedInTest, ThePrimaryIdentitySwapsTheRowsAndTheEmailChanges) {
    signInAs("13912345678", "Study2014");
    auto vc = push<SecuritySetupViewController>("safeSetup");
    ASSERT_TRUE(answered("user/GetPrimary"));
    EXPECT_TRUE(vc->isTelForTesting());
    // For a phone-primary account the first caption reads as the e-mail caption. Its spaces pad
    // two characters to the width of the four-character captions.
    EXPECT_EQ(vc->lab_telForTesting()->text(), "邮      箱:");
    EXPECT_EQ(vc->lab_phoneForTesting()->text(), "安全邮箱未绑定");
    EXPECT_EQ(vc->labemailForTesting()->text(), "13912345678");
    // The e-mail row is out of use and shows it; the change stays in reach.
    EXPECT_FALSE(vc->btnEmailForTesting()->isEnabled());
    EXPECT_NE(vc->btnEmailForTesting()->frame(), ui::testing::findByText("修改安全邮箱")->frame());
    auto change = std::dynamic_pointer_cast<ui::Button>(ui::testing::findByIdentifier("modifyEmail"));
    ASSERT_TRUE(change);
    EXPECT_TRUE(change->isEnabled());
    // The change button's title keeps its normal-state colour, not a disabled look.
    EXPECT_EQ(change->titleLabel().textColor(), change->titleColorForState(ui::StateNormal));
    // A disabled probe button gets a different title colour, which shows that the colour check
    // above can fail.
    ui::Button probe(ui::Button::Type::RoundedRect);
    probe.setTitle("x");
    probe.setEnabled(false);
    EXPECT_NE(probe.titleLabel().textColor(), change->titleLabel().textColor()) << "a disabled button looks it";
    ui::testing::tap("修改安全邮箱");
    ASSERT_TRUE(ui::testing::visibleAlert()) << "the change button opens the change";
    ui::testing::visibleAlert()->textFieldAtIndex(0)->setText("not-an-address");
    ui::testing::pressAlertButton("修改");
    EXPECT_EQ(nextAlert(), "请输入正确的安全邮箱地址");
    ui::testing::tap("修改安全邮箱");
    ui::testing::visibleAlert()->textFieldAtIndex(0)->setText("acheng@163.com");
    ui::testing::pressAlertButton("修改");
    EXPECT_EQ(nextAlert(), "修改成功");
    EXPECT_EQ(vc->lab_phoneForTesting()->text(), "acheng@163.com");
    EXPECT_EQ(AccountSession::userInfo()["Email"].str(), "acheng@163.com");
    // mails lists the messages the server sent to an address, and this one received one.
    EXPECT_EQ(server->mails("acheng@163.com").size(), 1u);
    // The same address again sends nothing.
    ui::testing::tap("修改安全邮箱");
    // The alert is pre-filled with the current address, so pressing 修改 unchanged sends no request
    // and the count stays at one.
    ui::testing::pressAlertButton("修改");
    EXPECT_EQ(requestsTo("user/SetPersonalDetails").size(), 1u);
}

TEST_F(SignedInTest, ThePasswordChecksThenTheChangeThenASignInWithIt) {
    signInAs("demo", "demo1234");
    // The credentials are saved only when a keychain exists, and the later check on them has the
    // same guard.
    if (keychainAvailable()) {
        AccountSession::saveCredentials("demo@example.com", "demo1234", true, true);
    }
    auto vc = push<PasswordSettingViewController>("password");
    struct Case {
        const char* name;
        // Each case sets the three fields and the three fault labels expected. Any member left out
        // stays empty.
        std::string oldPwd{}, newPwd{}, again{}, labOld{}, labNew{}, labAgain{};
    };
    const std::vector<Case> cases = {
        {.name = "no old", .labOld = "*旧密码不能为空"},
        {.name = "wrong old", .oldPwd = "demo12345", .labOld = "*密码错误"},
        {.name = "five", .oldPwd = "demo1234", .newPwd = "abcde", .labNew = "*密码长度为6-20个字符"},
        {.name = "underscore", .oldPwd = "demo1234", .newPwd = "abc_def", .labNew = "*密码不能存在非法字符"},
        {.name = "same", .oldPwd = "demo1234", .newPwd = "demo1234", .labNew = "*新密码不能和旧密码一样"},
        {.name = "differs", .oldPwd = "demo1234", .newPwd = "abcdef1", .again = "abcdef2", .labAgain = "*密码不一致"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vc->oldPasswordFieldForTesting()->setText(c.oldPwd);
        vc->setPasswordFieldForTesting()->setText(c.newPwd);
        vc->setPasswordField2ForTesting()->setText(c.again);
        // Every fault label is cleared before each tap, so a label left over from an earlier case
        // cannot pass.
        for (auto& l : {vc->lab_oldPwdForTesting(), vc->lab_newPwdForTesting(), vc->lab_newPwd2ForTesting()}) l->setText("");
        ui::testing::tap("提交");
        EXPECT_EQ(vc->lab_oldPwdForTesting()->text(), c.labOld);
        EXPECT_EQ(vc->lab_newPwdForTesting()->text(), c.labNew);
        EXPECT_EQ(vc->lab_newPwd2ForTesting()->text(), c.labAgain);
    }
    // All of these faults are found locally, so no request reached the server.
    EXPECT_TRUE(server->requests().empty());
    // Live: deleting the last character checks the empty text.
    ui::testing::clearAndType(*vc->oldPasswordFieldForTesting(), "d");
    EXPECT_EQ(vc->lab_oldPwdForTesting()->text(), "*密码错误");
    vc->oldPasswordFieldForTesting()->deleteBackward();
    // An empty old password shows no fault, while an empty new password shows the length fault.
    EXPECT_EQ(vc->lab_oldPwdForTesting()->text(), "");
    ui::testing::clearAndType(*vc->setPasswordFieldForTesting(), "a");
    vc->setPasswordFieldForTesting()->deleteBackward();
    EXPECT_EQ(vc->lab_newPwdForTesting()->text(), "*密码长度为6-20个字符");

    vc->oldPasswordFieldForTesting()->setText("demo1234");
    vc->setPasswordFieldForTesting()->setText("fresh2025");
    vc->setPasswordField2ForTesting()->setText("fresh2025");
    ui::testing::tap("提交");
    EXPECT_EQ(nextAlert(), "密码修改成功，请重新登录");
    // The old and new passwords travel in the request's path.
    EXPECT_EQ(requestsTo("user/ResetPassWord/demo1234/fresh2025").size(), 1u);
    EXPECT_EQ(AccountSession::userInfo()["Pwd"].str(), "fresh2025");
    // After the change the user is sent to the sign-in screen.
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginStandIn>(nav->topViewController()));
    // The saved sign-in holds the new password too, so that the automatic sign-in works.
    if (keychainAvailable()) {
        EXPECT_EQ(AccountSession::savedCredentials()->secret, "fresh2025");
        clearSavedLogin();
    }
    // The server now accepts only the new password.
    EXPECT_TRUE(canSignIn("demo", "fresh2025"));
    EXPECT_FALSE(canSignIn("demo", "demo1234"));
}

// ---- E-mail verification

TEST_F(SignedInTest, TheResendCountdownRunsAMinuteAndEndsWithItsScreen) {
    signInAs("demo", "demo1234");
    auto vc = ScreenRegistry::instantiateAs<EmailVerifyViewController>(EmailVerifyViewController::kIdentifier);
    vc->setEmail("demo@example.com");
    nav->pushViewController(vc, false);
    ui::testing::settle();
    ui::testing::tap(*vc->btn_reSendEmailForTesting());
    // Right after the tap the countdown reads 59 and the button is disabled.
    EXPECT_EQ(vc->remainTimeForTesting(), 59);
    EXPECT_FALSE(vc->btn_reSendEmailForTesting()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return toast() == "验证邮件已发送"; }));
    // 58 seconds later it reads 1. One more second ends the count at 0 and enables the button
    // again.
    ui::testing::wait(58);
    EXPECT_EQ(vc->remainTimeForTesting(), 1);
    EXPECT_FALSE(vc->btn_reSendEmailForTesting()->isEnabled());
    ui::testing::wait(1);
    EXPECT_TRUE(vc->btn_reSendEmailForTesting()->isEnabled());
    EXPECT_EQ(vc->remainTimeForTesting(), 0);
    // Leaving mid-count: the screen goes, its countdown with it.
    ui::testing::tap(*vc->btn_reSendEmailForTesting());
    std::weak_ptr<EmailVerifyViewController> weak = vc;
    nav->popViewControllerAnimated(false);
    // The test drops its own reference and waits past two ticks. The expired weak pointer then
    // shows that nothing, the countdown included, kept the screen alive.
    vc.reset();
    ui::testing::settle();
    ui::testing::wait(2);
    EXPECT_TRUE(weak.expired());
}

TEST_F(SignedInTest, MailProviderClasses) {
    AccountSettings::setMailProviders(Value::object({{"mailDomains", Value::array({"163.com"})},
                                                     {"mailWords", Value::array({"vip."})},
                                                     {"wwwDomains", Value::array({"hotmail.com"})},
                                                     {"pageDomain", "outlook.com"},
                                                     {"page", "https://outlook.example/"},
                                                     {"fallback", "https://search.example/"}}));
    struct Case {
        std::string email, url;
        int type;
    };
    for (const Case& c : std::vector<Case>{{"a@163.com", "http://mail.163.com/", 1},
                                           {"a@VIP.sina.com", "http://mail.vip.sina.com/", 1},
                                           {"a@hotmail.com", "http://www.hotmail.com/", 2},
                                           {"a@outlook.com", "https://outlook.example/", 3},
                                           {"a@other.org", "https://search.example/", 0},
                                           {"no-at-sign", "https://search.example/", 0},
                                           {"a@vip.x/../evil?", "https://search.example/", 1}}) {
        SCOPED_TRACE(c.email);
        // Without an '@', find returns npos, and npos + 1 wraps to 0, so the whole text is passed
        // on as the domain.
        EXPECT_EQ(AccountSettings::emailType(c.email.substr(c.email.find('@') + 1)), c.type);
        EXPECT_EQ(AccountSettings::webMailUrl(c.email), c.url);
    }
}

TEST_F(SignedInTest, TheWebMailActsOnlyOnTheServersJsonAnswer) {
    signInAs("demo", "demo1234");
    // The scripted engine answers the page-text script with pageText, which each case sets before
    // its load.
    auto engine = std::make_shared<ui::ScriptedWebEngine>();
    std::string pageText;
    engine->answer = [&](ui::WebView&, const std::string& script) {
        return script == "document.documentElement.innerText" ? pageText : std::string();
    };
    struct Case {
        const char* name;
        std::string url, text;
        std::string alert{};  // "" when nothing happens
    };
    const std::string api = server->apiRoot();
    // Only a JSON answer with a Body from the API server's origin acts. The same JSON from another
    // origin, a page that is not JSON, and JSON without a Body do nothing.
    const std::vector<Case> cases = {
        {.name = "answer from the API server",
         .url = api + "/mail/x",
         .text = R"({"Body":false,"Message":"<b>该链接已失效</b>"})",
         .alert = "<b>该链接已失效</b>"},
        {.name = "the same JSON from another origin",
         .url = "http://127.0.0.1:1/mail/x",
         .text = R"({"Body":true,"Message":"邮箱验证成功"})"},
        {.name = "not JSON", .url = api + "/webmail/demo%40example.com", .text = "收件箱"},
        {.name = "JSON without a Body", .url = api + "/mail/x", .text = R"({"Message":"x"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto vc = ScreenRegistry::instantiateAs<EmailWebViewController>(EmailWebViewController::kIdentifier);
        vc->setEmailUrl(c.url);
        // Calling view() loads the view, so the web view exists before its engine is replaced.
        vc->view();
        vc->emailWebViewForTesting()->setEngine(engine);
        pageText = c.text;
        nav->pushViewController(vc, false);
        vc->emailWebViewForTesting()->loadRequest({c.url});
        ui::testing::settle();
        // In every case the loading cover is gone once the load has settled.
        EXPECT_FALSE(vc->view()->viewWithTag(EmailWebViewController::kOverlayTag));
        if (c.alert.empty()) {
            EXPECT_TRUE(alertMessages().empty());
        } else {
            EXPECT_EQ(alertMessages(), std::vector<std::string>{c.alert});
            dismissAlerts();  // "Body" false: back
            EXPECT_NE(nav->topViewController(), vc);
        }
        nav->popToRootViewControllerAnimated(false);
        ui::testing::settle();
    }
}

// ---- Feedback

TEST_F(SignedInTest, AGuestSeesItsFiveNewestOpinionsAsText) {
    // There is no sign-in here, so the feedback is sent as a guest.
    auto vc = push<FeedbackViewController>("feedback");
    // Removing the stored file makes the history start empty.
    std::filesystem::remove(FeedbackViewController::feedbackFilePath());
    const std::vector<std::string> opinions = {"一", "<span></span>", "<b>三</b>", "四 & 五", "\"五\"", "六"};
    // Typed and sent with the keyboard up: the entry and 发送 ride above it, and so does the
    // alert that follows, closed by a tap.
    for (const auto& o : opinions) {
        ui::testing::type(*vc->fendbackTextViewForTesting(), o);
        ASSERT_TRUE(ui::Keyboard::isVisible());
        ui::testing::tap("发送");
        // Each send gets the thanks alert and empties the entry.
        EXPECT_EQ(alertMessage(), "感谢您的反馈！");
        pressAlert("关闭");
        EXPECT_EQ(vc->fendbackTextViewForTesting()->text(), "");
    }
    // A tap on the page beside the entry lowers the keyboard: the bar is back at the foot.
    ui::testing::tap(*vc->feedbackWebViewForTesting());
    EXPECT_FALSE(ui::Keyboard::isVisible());
    auto& bar = *vc->fendbackTextViewForTesting()->superview();
    EXPECT_EQ(bar.frame().maxY(), bar.superview()->bounds().height());
    EXPECT_EQ(vc->feedbackWebViewForTesting()->frame().maxY(), bar.frame().y());
    auto history = FeedbackViewController::getFeedbackContent();
    // Six opinions were sent and five are kept, newest first: 六 is at 0, <span></span> is at 4,
    // and 一 is gone.
    ASSERT_EQ(history.size(), 5u);
    EXPECT_EQ(history.at(0)["FeedbackContent"].str(), "六");
    EXPECT_EQ(history.at(4)["FeedbackContent"].str(), "<span></span>");
    EXPECT_EQ(history.at(0)["UserName"].str(), "游客");
    const std::string page = vc->feedbackWebViewForTesting()->page().html;
    EXPECT_EQ(vc->feedbackWebViewForTesting()->page().form, ui::WebPageForm::AppBuilt);
    // The oldest opinion, 一, is not on the page.
    EXPECT_EQ(page.find(">一<"), std::string::npos);
    // Each opinion appears escaped as text, so markup typed by the user is not rendered.
    EXPECT_NE(page.find("&lt;span&gt;&lt;/span&gt;"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;三&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(page.find("四 &amp; 五"), std::string::npos);
    // The page also lists the newest opinion first.
    EXPECT_LT(page.find("六"), page.find("&lt;b&gt;三"));
    EXPECT_EQ(page.find("<span></span>"), std::string::npos);
    auto sent = lastBody("user/UserSuggestion");
    EXPECT_EQ(sent["UserName"].str(), "游客");
    // A guest sends 游客 as UserName with an empty AppCName, under the client-type iphone.
    EXPECT_EQ(sent["AppCName"].str(), "");
    EXPECT_EQ(requestsTo("user/UserSuggestion").back().headers["client-type"], "iphone");
    // 大家意见 while typing: the keyboard goes with the screen, and back the bar is at the foot.
    ui::testing::type(*vc->fendbackTextViewForTesting(), "还有");
    ui::testing::tap(*vc->navigationItem().rightBarButtonItem());
    auto site = std::dynamic_pointer_cast<ExamWebSiteViewController>(nav->topViewController());
    ASSERT_TRUE(site);
    EXPECT_EQ(site->sUrlForTesting(), server->mobileSiteUrl() +
                                "MobileDevicesEntry.aspx?type=opinion&username=&softname=&version=2.3.1&terminal=iphone");
    ui::testing::settle();
    ui::testing::tapBack();
    ui::testing::settle();
    EXPECT_EQ(nav->topViewController(), vc);
    EXPECT_FALSE(ui::Keyboard::isVisible());
    // After coming back, the bar sits at the foot again because the keyboard left with the screen.
    EXPECT_EQ(bar.frame().maxY(), bar.superview()->bounds().height());
}

TEST_F(SignedInTest, ARefusedOpinionKeepsItsText) {
    signInAs("demo", "demo1234");
    auto vc = push<FeedbackViewController>("feedback");
    EXPECT_NE(vc->feedbackWebViewForTesting()->page().url.find("feedback/iPhoneFeedbackChat.aspx?username=demo"),
              std::string::npos);
    ui::testing::tap("发送");
    // An empty opinion is rejected locally.
    EXPECT_EQ(nextAlert(), "您好，反馈内容不能为空!");
    ui::testing::type(*vc->fendbackTextViewForTesting(), std::string(5000, 'x'));
    // 5000 characters are sent and refused.
    server->setRawReply("user/UserSuggestion", R"({"Body":null,"Message":"x"})");
    ui::testing::tap("发送");
    EXPECT_EQ(alertMessage(), "请求失败！");
    pressAlert("关闭");
    // The refused text stays in the entry, so the user can send it again.
    EXPECT_EQ(vc->fendbackTextViewForTesting()->text(), std::string(5000, 'x'));
}

// ---- Error reports and records

// The report as the answering screen opens it: the question handed over through the screen's
// interface, a category chosen (and shown as chosen), the text typed and 提交 tapped with the
// keyboard still up; each alert closed by a tap on its button.
TEST_F(SignedInTest, AReportThenItsRecordThenDeletingTheLastOne) {
    signInAs("demo", "demo1234");
    app->userSession().set("appInfo", Value::object({{"Name", "综合英语"}, {"EName", "quenlowcore"}}));
    auto made = ScreenRegistry::instantiate(ErrorFeedbackViewController::kIdentifier);
    // The screen must also be an ErrorReportScreen, since the answering screen hands it the
    // question through that interface.
    auto report = std::dynamic_pointer_cast<ErrorReportScreen>(made);
    ASSERT_TRUE(report) << "the answering screen hands the question over through ErrorReportScreen";
    auto q = std::make_shared<Questions>();
    q->AllTestID = "77";
    report->setCurrentTest(q);
    auto vc = std::dynamic_pointer_cast<ErrorFeedbackViewController>(made);
    nav->pushViewController(vc, false);
    ui::testing::settle();
    // The chosen category looks chosen: 其他 while none of the three is.
    auto chosen = [](const char* title) {
        auto b = std::dynamic_pointer_cast<ui::Button>(ui::testing::findByText(title));
        return b && b->backgroundColor() != ui::Color::whiteColor() &&
               b->titleColorForState(b->state()) == ui::Color::whiteColor();
    };
    const char* categories[] = {"试题有错字", "试题重复了", "答案有误", "其他"};
    auto shown = [&] {
        std::string out;
        // Each category gets one mark, "*" for chosen and "-" for not, so "---*" means only 其他 is
        // chosen.
        for (const char* c : categories) out += chosen(c) ? "*" : "-";
        return out;
    };
    EXPECT_EQ(shown(), "---*");
    ui::testing::tap("试题重复了");
    EXPECT_EQ(shown(), "-*--");
    ui::testing::tap("其他");
    EXPECT_EQ(shown(), "---*");
    ui::testing::tap("提交");
    // Text is required even with a category chosen.
    EXPECT_EQ(alertMessage(), "请填写您要提交的意见");
    pressAlert("OK");
    ui::testing::tap("答案有误");
    EXPECT_EQ(shown(), "--*-");
    ui::testing::type(*ui::testing::findByKind<ui::TextView>(), "选项C才对");
    ASSERT_TRUE(ui::Keyboard::isVisible());
    ui::testing::tap("提交");
    EXPECT_EQ(alertMessage(), "感谢您的反馈！");
    pressAlert("OK");
    auto sent = lastBody("user/UserSuggestion");
    // The category is sent with a trailing semicolon.
    EXPECT_EQ(sent["StarNum"].str(), "答案有误;");
    // Content joins the question's id, a batch id of 0 and the text, separated by "/R/N".
    EXPECT_EQ(sent["Content"].str(), "AllTestId:77/R/NBatchId:0/R/N选项C才对");
    EXPECT_EQ(sent["UserName"].str(), "demo");
    // Error reports are sent under their own client-type, not the iphone used for opinions.
    EXPECT_EQ(requestsTo("user/UserSuggestion").back().headers["client-type"], "Entitled_Revised_Wrong");
    ui::testing::settle();
    // After a successful report the screen is closed.
    EXPECT_NE(nav->topViewController(), vc);

    auto records = push<FeedbackRecordViewController>("feedbackRecord");
    ASSERT_TRUE(answered("user/GetSuggestion"));
    ASSERT_EQ(records->errfeedbackArrForTesting().size(), 1u);
    // A record shows its number, its category and its text, without the id prefix.
    EXPECT_EQ(ui::testing::cellAt(*records->tableView(), 0)->textLabel().text(), "1.答案有误;选项C才对");
    ui::testing::tap(*ui::testing::findByIdentifier("delete0"));
    ui::testing::pressAlertButton("确定");
    EXPECT_EQ(nextAlert(), "删除成功");
    // Deleting the record asks for the list a second time.
    ASSERT_TRUE(answered("user/GetSuggestion", 2));
    EXPECT_TRUE(ui::testing::findByIdentifier("center_nofeedback"));
    EXPECT_TRUE(server->suggestionsOf("demo").empty());
}

TEST_F(SignedInTest, RecordsOfTheWrongShapeAreSkipped) {
    // As these three cases show, the text after the last "N" is shown, and when nothing follows it
    // the whole text is kept.
    EXPECT_EQ(FeedbackRecordViewController::shownContent("AllTestId:1/R/NBatchId:3/R/N文字"), "文字");
    EXPECT_EQ(FeedbackRecordViewController::shownContent("No Nonsense"), "onsense");
    EXPECT_EQ(FeedbackRecordViewController::shownContent("只有一个N"), "只有一个N");
    signInAs("demo", "demo1234");
    // Only the third entry, an array of four strings, is kept. The others have the wrong shape and
    // are skipped.
    server->setRawReply("user/GetSuggestion", R"({"Body":[[1,2],"x",["7","其他;","<b>文</b>","综合英语"],{"a":1}]})");
    auto records = push<FeedbackRecordViewController>("feedbackRecord");
    ASSERT_TRUE(answered("user/GetSuggestion"));
    ASSERT_EQ(records->errfeedbackArrForTesting().size(), 1u);
    // The cell shows the record's markup as plain label text.
    EXPECT_EQ(ui::testing::cellAt(*records->tableView(), 0)->textLabel().text(), "1.其他;<b>文</b>");
    EXPECT_FALSE(ui::testing::findByIdentifier("center_nofeedback"));
    // A "Body" of another kind: the picture.
    server->setRawReply("user/GetSuggestion", R"({"Body":{"0":["1","a","b","c"]}})");
    auto again = push<FeedbackRecordViewController>("feedbackRecord");
    ASSERT_TRUE(answered("user/GetSuggestion", 2));
    EXPECT_TRUE(again->errfeedbackArrForTesting().empty());
    EXPECT_TRUE(ui::testing::findByIdentifier("center_nofeedback"));
}

}  // namespace
