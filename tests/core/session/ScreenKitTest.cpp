/*
 * Tests the alert, text, network-check, layout, toast and progress helpers of the screen kit
 * against the CoreFixture window and app delegate. Alerts are built with kit::alert and read back
 * through ui::testing, and a pressed button's action runs only after a pump. Server replies are
 * turned into shown texts by the failure and message helpers, and shownText cuts long text to a
 * character bound. Alerts and toasts apply that same cut. The network check and the window-level
 * progress overlay both depend on the application delegate, and the tests clear it last to show
 * what happens without one.
 */
#include "core/session/ScreenKit.h"

#include "core/session/AppDelegate.h"
#include "platform/os/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "tests/core/session/CoreFixture.h"

using os::Value;

namespace {

// Derives from CoreFixture rather than ScreenFixture, so the one alert reader it needs is defined
// here.
class ScreenKitTest : public CoreFixture {
protected:
    // Reads the titles of the alerts on screen at this moment, with no waiting; the network test
    // uses the count to show that a second check adds no second alert.
    static std::vector<std::string> alertTitles() {
        std::vector<std::string> out;
        for (auto& a : ui::AlertView::visibleAlerts()) out.push_back(a->title());
        return out;
    }
};

TEST_F(ScreenKitTest, AlertRunsThePressedButtonsActionOnceItHasGone) {
    struct Case {
        bool withCancel;
        const char* press;
        const char* ran;  // "" when no action runs
    };
    // Each case presses one button by title, with and without a cancel button. The plain string
    // "关闭" becomes a button with no action, so pressing it only closes the alert.
    const Case cases[] = {
        {true, "取消", "cancel"},
        {true, "确定", "accept"},
        {true, "关闭", ""},  // a button without an action only closes the alert
        {false, "确定", "accept"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ran;
        std::optional<kit::AlertButton> cancel;
        if (c.withCancel) cancel = kit::AlertButton("取消", [&] { ran.push_back("cancel"); });
        kit::alert("标题", "内容", cancel, {kit::AlertButton("确定", [&] { ran.push_back("accept"); }), "关闭"});
        auto shown = ui::testing::visibleAlert();
        ASSERT_TRUE(shown) << c.press;
        // The cancel button, when given, sits at index 0 and the other buttons follow it. Without
        // one, the index is -1 and "确定" moves to index 0.
        EXPECT_EQ(shown->cancelButtonIndex(), c.withCancel ? 0 : -1) << c.press;
        EXPECT_EQ(shown->buttonTitleAtIndex(c.withCancel ? 1 : 0), "确定");
        shown->pressButtonAtIndex(*shown->indexOfButtonWithTitle(c.press));
        // Pressing does not call the action synchronously; it runs only after the next pump, once
        // the alert has gone.
        EXPECT_TRUE(ran.empty()) << "only once the alert has gone";
        ui::testing::pump();
        // An empty c.ran (first char is zero) means no action is expected, so the log must stay
        // empty.
        EXPECT_EQ(ran, c.ran[0] ? std::vector<std::string>{c.ran} : std::vector<std::string>{}) << c.press;
        EXPECT_EQ(ui::testing::visibleAlert(), nullptr);
    }
}

// The text-input style puts its initial text into field 0. A button action that takes the
// AlertView reads the field at press time, so it sees what was typed rather than the initial text.
TEST_F(ScreenKitTest, AlertStyleGivesTheFieldItsTextAndTheActionWhatWasTyped) {
    std::string typed;
    kit::alert("修改", "", {"取消"},
               {kit::AlertButton("修改", [&](ui::AlertView& a) { typed = a.textFieldAtIndex(0)->text(); })},
               kit::AlertStyle::textInput("旧的"));
    auto shown = ui::testing::visibleAlert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->alertViewStyle(), ui::AlertView::Style::PlainTextInput);
    auto field = shown->textFieldAtIndex(0);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "旧的");
    ui::testing::clearAndType(*field, "新的");
    ui::testing::pressAlertButton("修改");
    EXPECT_EQ(typed, "新的");

    // The left-aligned style only changes the message alignment; the two-line message shows it
    // applies to multi-line text.
    kit::alert("结果", "一行\n两行", {"确定"}, {}, kit::AlertStyle::leftAligned());
    ASSERT_TRUE(ui::testing::visibleAlert());
    EXPECT_EQ(ui::testing::visibleAlert()->messageAlignment(), ui::TextAlignment::Left);
}

// A screen gets None (nothing came), a refusal (the server's reason for an HTTP error status) or a
// reply that came and failed; it never shows an empty text.
TEST_F(ScreenKitTest, FailureTextTellsNoReplyARefusalAndTheServersMessage) {
    const std::string failed = os::Bundle::localizedString("requestFaile");
    const std::string noData = os::Bundle::localizedString("nodataMessage");
    // localizedString hands back the key itself when no entry is found, so equality here would
    // mean the strings table is absent and every expected text below would be meaningless.
    ASSERT_NE(failed, "requestFaile") << "the strings table is there";
    struct Case {
        const char* what;
        Value reply;
        std::string failure, failureOrNoData, messageOrNoData, refusalOrNoData;
    };
    // Four helpers are checked on the same replies. A Message that is non-empty text wins in every
    // helper only when the reply has no Body, as in a refusal. With a Body present, the
    // two-argument failureText and refusalOr fall back to noData, while the one-argument
    // failureText and messageOr still return the message. An empty or non-text Message counts as
    // none. For example, {Body:null, Message:"用户不存在"} gives message, noData, message, noData.
    const Case cases[] = {
        {"no reply", Value(), failed, failed, noData, noData},
        {"a refusal", Value::object({{"Message", "用户名或密码错误"}}), "用户名或密码错误", "用户名或密码错误",
         "用户名或密码错误", "用户名或密码错误"},
        {"a reply with nothing at all", Value::object(), failed, failed, noData, noData},
        {"a failed reply's message", Value::object({{"Body", Value::null()}, {"Message", "用户不存在"}}), "用户不存在",
         noData, "用户不存在", noData},
        {"no message", Value::object({{"Body", Value::null()}}), failed, noData, noData, noData},
        {"an empty message", Value::object({{"Body", false}, {"Message", ""}}), failed, noData, noData, noData},
        {"a message that is no text", Value::object({{"Body", Value::null()}, {"Message", 3}}), failed, noData, noData,
         noData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kit::failureText(c.reply), c.failure);
        EXPECT_EQ(kit::failureText(c.reply, noData), c.failureOrNoData);
        EXPECT_EQ(kit::messageOr(c.reply, noData), c.messageOrNoData);
        EXPECT_EQ(kit::refusalOr(c.reply, noData), c.refusalOrNoData);
    }
    // replyText and messageOr can read a key other than Message; a number under that key counts as
    // no text, so the fallback is returned.
    EXPECT_EQ(kit::replyText(Value::object({{"msg", "已发送"}}), "msg"), "已发送");
    EXPECT_EQ(kit::messageOr(Value::object({{"msg", 5}}), noData, "msg"), noData);
}

TEST_F(ScreenKitTest, ServerTextIsShownCutToItsBoundWholeCharactersKept) {
    const std::string han = "长";            // three bytes
    const std::string emoji = "\U0001F600";  // four
    auto times = [](const std::string& s, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        const char* name;
        std::string text;
        size_t limit;
        std::string shown;
    };
    // The bound counts characters, not bytes, and "…" is added only when something was cut. Six
    // three-byte characters at bound 5 keep five plus "…", while exactly five stay whole. Bytes
    // that are not valid UTF-8, including a lone lead byte such as \xe9, count as one character
    // each. "<b>" plus four characters at bound 4 keeps "<", "b", ">", "长" and then "…".
    const Case cases[] = {
        {"short", "用户名或密码错误", 300, "用户名或密码错误"},
        {"as long as the bound", times(han, 5), 5, times(han, 5)},
        {"one character more", times(han, 6), 5, times(han, 5) + "…"},
        {"four-byte characters", times(emoji, 4), 3, times(emoji, 3) + "…"},
        {"ASCII", std::string(10, 'a'), 4, "aaaa…"},
        {"bytes that are no UTF-8 count one each", std::string("\xff\xfe\x80\x80") + "abc", 3, "\xff\xfe\x80…"},
        {"a lead byte without its followers", std::string("\xe9") + "ab", 2, std::string("\xe9") + "a…"},
        {"markup is text, cut like any", "<b>" + times(han, 4) + "</b>", 4, "<b>长…"},
        {"a hostile 20 MiB message", std::string(20u << 20, 'W'), kit::kMaxMessageLength,
         std::string(kit::kMaxMessageLength, 'W') + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::shownText(c.text, c.limit), c.shown);
    }
    // Without an explicit bound, shownText cuts at kMaxShownTextLength.
    EXPECT_EQ(kit::shownText(std::string(kit::kMaxShownTextLength + 1, 'x')), std::string(kit::kMaxShownTextLength, 'x') + "…");

    // Alerts and toasts cut what they are given.
    const std::string huge = times(han, 200000);
    // Alert titles and messages are cut at kMaxMessageLength, but the text field's initial text is
    // cut at the larger default kMaxShownTextLength, as the next assertions show.
    const std::string cut = times(han, kit::kMaxMessageLength) + "…";
    kit::alert(huge, huge, {"OK"}, {}, kit::AlertStyle::textInput(huge));
    auto shown = ui::testing::visibleAlert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), cut);
    EXPECT_EQ(shown->message(), cut);
    EXPECT_EQ(shown->textFieldAtIndex(0)->text(), times(han, kit::kMaxShownTextLength) + "…");
    ui::testing::pressAlertButton("OK");
    auto host = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
    env.window().addSubview(host);
    // The toast's label is cut at the same kMaxMessageLength as alert messages.
    EXPECT_EQ(kit::toast(*host, huge)->look().labelText, cut);
}

TEST_F(ScreenKitTest, NetworkCheckAlertsWhenOfflineAndCountsNoDelegateAsOffline) {
    // When reachable, the check returns true and shows nothing. When unreachable, it returns false
    // and shows one alert with the localized alertNetwork message, and a repeated check while that
    // alert is up does not add a second.
    app->setIsReachable(1);
    EXPECT_TRUE(kit::reachableOrAlert());
    EXPECT_TRUE(alertTitles().empty());

    app->setIsReachable(0);
    EXPECT_FALSE(kit::reachableOrAlert());
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{"断网提示"}));
    EXPECT_EQ(ui::testing::visibleAlertMessage(), os::Bundle::localizedString("alertNetwork"));
    EXPECT_FALSE(kit::reachableOrAlert());
    EXPECT_EQ(alertTitles().size(), 1u) << "one network alert at a time";
    ui::testing::pressAlertButton("取消");

    // Before the delegate has told, nothing is known: no request, and nobody to show an alert.
    ui::Application::sharedApplication().setDelegate(nullptr);
    // With no delegate, the check returns false and shows no alert at all.
    EXPECT_FALSE(kit::reachableOrAlert());
    EXPECT_TRUE(alertTitles().empty());
}

TEST_F(ScreenKitTest, ContentLiesBelowTheBarsAndTheToastGoesByItself) {
    ui::View screen(ui::Rect(0, 0, 320, 480));
    // For a 320×480 screen the content starts at y 64 with height 480 − 64 = 416. With a 44-point
    // toolbar the height becomes 416 − 44 = 372, and contentStrip is that 44-point band at the top
    // of the content area.
    EXPECT_EQ(kit::contentFrame(screen), ui::Rect(0, 64, 320, 416));
    EXPECT_EQ(kit::contentFrame(screen, 44), ui::Rect(0, 64, 320, 372)) << "above a toolbar";
    EXPECT_EQ(kit::contentStrip(screen, 44), ui::Rect(0, 64, 320, 44));

    auto host = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
    env.window().addSubview(host);
    auto toast = kit::toast(*host, "已保存", 40, 1.3);
    EXPECT_EQ(toast->superview(), host.get());
    EXPECT_EQ(toast->look().mode, ui::HUD::Mode::Text);
    EXPECT_EQ(toast->look().labelText, "已保存");
    EXPECT_EQ(toast->look().yOffset, 40);
    // A toast given 1.3 seconds is still showing at 1.2. It leaves its superview only after the
    // remaining 0.1 seconds plus the HUD fade time, with 0.01 of margin added.
    ui::testing::wait(1.2);
    EXPECT_TRUE(toast->isShowing());
    ui::testing::wait(0.1 + ui::HUD::kAnimation + 0.01);
    EXPECT_EQ(toast->superview(), nullptr);
}

TEST_F(ScreenKitTest, ProgressTakesEveryTouchUntilHiddenThenLeaves) {
    auto host = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
    env.window().addSubview(host);
    struct Case {
        std::string text, shown;
    };
    // An empty text makes the overlay show the localized alertMessage; any other text is shown as
    // given.
    const Case cases[] = {{"", os::Bundle::localizedString("alertMessage")}, {"正在提交", "正在提交"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        auto hud = kit::progress(*host, c.text);
        EXPECT_EQ(hud->superview(), host.get());
        EXPECT_EQ(hud->look().mode, ui::HUD::Mode::Indeterminate);
        EXPECT_EQ(hud->look().labelText, c.shown);
        // The point (20, 460) lies near the bottom of the host, away from the spinner, yet the hit
        // test lands on the HUD, so the overlay takes touches across the whole host.
        EXPECT_EQ(ui::testing::viewAt({20, 460}), hud.get()) << "the spinner blocks the screen under it";
        hud->hide(true);
        // hide(true) keeps the HUD attached while it fades; only settling the run loop removes it.
        EXPECT_EQ(hud->superview(), host.get()) << "it fades out first";
        ui::testing::settle();
        EXPECT_EQ(hud->superview(), nullptr);
    }

    // Without a host view, progress() attaches to the app's window, and it returns null once no
    // delegate is set.
    auto onWindow = kit::progress();
    ASSERT_TRUE(onWindow);
    EXPECT_EQ(onWindow->superview(), &env.window());
    onWindow->hide(false);
    ui::Application::sharedApplication().setDelegate(nullptr);
    EXPECT_EQ(kit::progress(), nullptr) << "no window without a delegate";
}

}  // namespace
