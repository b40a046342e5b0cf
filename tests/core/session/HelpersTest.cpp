#include "core/session/QBNetworkHelper.h"
#include "core/session/QBValidateHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/UIAlertViewBlock.h"
#include "platform/os/Bundle.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "tests/core/session/CoreFixture.h"

using os::Value;

namespace {

class HelpersTest : public CoreFixture {
protected:
    std::vector<std::shared_ptr<ui::HUD>> huds(ui::View& in) {
        std::vector<std::shared_ptr<ui::HUD>> out;
        for (auto& v : in.subviews())
            if (auto h = std::dynamic_pointer_cast<ui::HUD>(v)) out.push_back(h);
        return out;
    }
};

TEST_F(HelpersTest, BlockAlertReportsCancelAndIndexAfterDismissal) {
    struct Case {
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        const char* press;
        bool cancelled;
        int index;
    };
    const Case cases[] = {
        {"取消", {"重试"}, "重试", false, 1},
        {"取消", {"重试"}, "取消", true, 0},
        {std::nullopt, {"确定"}, "确定", false, 0},
        {std::nullopt, {"一", "二"}, "二", false, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<bool, int>> calls;
        auto alert = std::make_shared<UIAlertViewBlock>(
            "标题", "内容", [&](bool cancelled, int index) { calls.emplace_back(cancelled, index); }, c.cancel, c.others);
        alert->show();
        alert.reset();
        auto shown = ui::testing::visibleAlert();
        shown->pressButtonAtIndex(*shown->indexOfButtonWithTitle(c.press));
        EXPECT_TRUE(calls.empty()) << "only once the alert has gone";
        ui::testing::pump();
        ASSERT_EQ(calls.size(), 1u) << c.press;
        EXPECT_EQ(calls[0], std::make_pair(c.cancelled, c.index)) << c.press;
    }
}

TEST(QBValidateHelperTest, WholeTextMustMatch) {
    struct Case {
        bool (*check)(std::string_view);
        const char* text;
        bool ok;
    };
    const auto mobile = QBValidateHelper::isMobileNumber;
    const auto email = QBValidateHelper::isValidateEmail;
    const auto name = QBValidateHelper::isValidateChar;
    const Case cases[] = {
        {mobile, "13812345678", true},
        {mobile, "14712345678", true},
        {mobile, "18912345678", true},
        {mobile, "13491234567", true},
        {mobile, "12812345678", false},
        {mobile, "1381234567", false},
        {mobile, "138123456789", false},
        {mobile, "1381234567a", false},
        {mobile, "", false},
        {email, "li.ming@qq.cn", true},
        {email, "a_b+c%d@x-y.info", true},
        {email, "li@qqcn", false},
        {email, "li@qq.abcde", false},
        {email, "li@qq.c", false},
        {email, " li@qq.cn", false},
        {name, "小林", true},
        {name, "ab", true},
        {name, "张3a", true},
        {name, "a", false},
        {name, "abcdefghijklmnopqrstu", false},
        {name, "abcdefghijklmnopqrst", true},
        {name, "小 林", false},
        {name, "小林！", false},
        {name, "ab.", false},
        {name, "（）", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.check(c.text), c.ok) << c.text;
    // A server's "Email" of any length is checked without running out of stack; no address is
    // longer than 254 characters.
    for (size_t n : {size_t(242), size_t(243), size_t(100000), size_t(1) << 20}) {
        std::string address = std::string(n, 'a') + "@example.com";
        EXPECT_EQ(email(address), address.size() <= 254) << n;
    }
    EXPECT_FALSE(mobile(std::string(1 << 20, '1')));
}

TEST_F(HelpersTest, ToastReplacesTheLastOneAndDismissesTheKeyboard) {
    auto field = std::make_shared<ui::TextField>(ui::Rect(10, 100, 200, 30));
    env.window().addSubview(field);
    ui::testing::type(*field, "abc");
    ASSERT_TRUE(field->isFirstResponder());

    kit::toast("第一条");
    EXPECT_FALSE(field->isFirstResponder());
    ui::testing::wait(0.5);
    kit::toast("第二条");
    auto shown = huds(env.window());
    ASSERT_EQ(shown.size(), 1u) << "the first toast went at once";
    EXPECT_EQ(shown[0]->look().labelText, "第二条");
    EXPECT_EQ(shown[0]->tag(), kit::kToastTag);
    EXPECT_EQ(shown[0]->look().mode, ui::HUD::Mode::Text);
    EXPECT_EQ(shown[0]->look().margin, 10);
    EXPECT_EQ(shown[0]->look().yOffset, 150);
    ui::testing::wait(0.9);
    EXPECT_TRUE(shown[0]->isShowing()) << "the second keeps its full second";
    ui::testing::wait(0.1 + ui::HUD::kAnimation + 0.01);
    EXPECT_TRUE(huds(env.window()).empty());
}

TEST(QBNetworkHelperTitle, VersionKeepsOnlyItsFirstDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"3.0", "3.0"}, {"3.0.12", "3.012"}, {"2.3.1", "2.31"}, {"3", "3"}, {"1.2.3.4", "1.234"}};
    for (auto [in, out] : cases) EXPECT_EQ(QBNetworkHelper::titleVersion(in), out) << in;
}

TEST_F(HelpersTest, AppInfoFillsTheSessionAndTheHomeTitle) {
    startServer();
    auto homeScreen = std::make_shared<ui::ViewController>();
    env.show(std::make_shared<ui::NavigationController>(homeScreen));
    app->setMainNavigationItem(*homeScreen);
    app->setIsReachable(1);

    QBNetworkHelper::getAppInfo("quenlowcore");
    ASSERT_TRUE(waitFor([&] { return app->userSession().contains("appInfo"); }));
    const auto& info = app->userSession()["appInfo"];
    EXPECT_EQ(info["EName"].str(), "quenlowcore");
    auto title = std::dynamic_pointer_cast<ui::Label>(homeScreen->navigationItem().titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), info["Name"].str() + "v" + QBNetworkHelper::titleVersion(os::Bundle::shortVersion()));
    EXPECT_EQ(title->frame().size, (ui::Size{240, 44}));
    ASSERT_TRUE(homeScreen->navigationItem().backBarButtonItem());
    EXPECT_EQ(homeScreen->navigationItem().backBarButtonItem()->title(), "首页");

    // A refusal shows the reply's message and keeps what was there.
    QBNetworkHelper::getAppInfo("nosuchsubject");
    ASSERT_TRUE(waitFor([&] { return ui::testing::visibleAlert() != nullptr; }));
    auto alert = ui::testing::visibleAlert();
    EXPECT_EQ(alert->title(), os::Bundle::localizedString("alertTitle"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    EXPECT_FALSE(alert->message().empty());
    EXPECT_EQ(app->userSession()["appInfo"]["EName"].str(), "quenlowcore");
    ui::testing::pressAlertButton("OK");
    ui::testing::pump();

    // No reply at all: the standard text.
    ServerApi::setApiBaseUrl("http://127.0.0.1:1/api/");
    QBNetworkHelper::getAppInfo("quenlowcore");
    ASSERT_TRUE(waitFor([&] { return ui::testing::visibleAlert() != nullptr; }));
    EXPECT_EQ(ui::testing::visibleAlertMessage(), os::Bundle::localizedString("requestFaile"));
    ui::testing::pressAlertButton("OK");
    ui::testing::pump();

    // Offline: the network alert instead of a request.
    server->clearRecords();
    ServerApi::setApiBaseUrl(server->apiBaseUrl());
    app->setIsReachable(0);
    QBNetworkHelper::getAppInfo("quenlowcore");
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{"断网提示"}));
    EXPECT_FALSE(waitFor([&] { return !server->requests().empty(); }, 0.3));

    // Once the home screen has gone, its item is not reached any more.
    env.window().setRootViewController(nullptr);
    homeScreen.reset();
    EXPECT_EQ(app->mainNavigationItem(), nullptr);
    QBNetworkHelper::setMinNavigationTitle();
}

}  // namespace
