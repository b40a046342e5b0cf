// The security settings' rows on the phone and the pad: each value is shown whole in its row (an
// address too long for one line is shown smaller, then on more lines, its row growing), inside its
// row's box and clear of the next control, the buttons below still on the screen.
#include <gtest/gtest.h>

#include <string>

#include "account/SecuritySetupViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "tests/account/AccountFormFixture.h"

namespace {

// On the pad (true) or the phone.
class SecurityRowsTest : public AccountFormFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        env.useScreen(screen());
        AccountFormFixture::SetUp();
    }
    ui::Size screen() const { return GetParam() ? ui::Screen::kPadSize : ui::Screen::kPhoneSize; }
    static ui::Rect inWindow(const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); }
};

TEST_P(SecurityRowsTest, AnAddressShowsWholeInItsRow) {
    struct Case {
        const char* account;
        const char* password;
        std::string address;  // changed to through 修改安全邮箱 unless it is already the account's
        const char* tel = nullptr;  // the address comes with the details the sign-in reads, with this phone
    };
    const Case cases[] = {
        {"student1", "Pass1234", "student1@example.com"},      // the second row, beside nothing
        {"13912345678", "Study2014", "student9@example.com"},  // the first row, beside its picture
        {"demo", "demo1234", "first.second.third@department.university-example.edu.cn"},
        {"13912345678", "Study2014", "fourth.fifth.sixth@department.university-example.edu.cn"},
        {"demo", "demo1234", std::string(88, 'a') + "@example.com"},  // as long as the server takes
        {"13912345678", "Study2014", std::string(88, 'b') + "@example.com"},
        // As long as an address may be.
        {"demo", "demo1234", std::string(242, 'c') + "@example.com", "13700000003"},
        {"13912345678", "Study2014", std::string(242, 'd') + "@example.com", "13912345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " " + c.address);
        nav->popToRootViewControllerAnimated(false);
        if (c.tel)
            server->setRawReply(
                "user/GetPersonalDetails",
                os::Value::object({{"Body", os::Value::object({{"Tel", c.tel}, {"Email", c.address}})}}).toJson());
        signInAs(c.account, c.password);
        auto vc = push<SecuritySetupViewController>("safeSetup");
        ASSERT_TRUE(answered("user/GetPrimary"));
        const bool firstRow = vc->isTelForTesting();
        const ui::Label& shown = firstRow ? *vc->lab_phoneForTesting() : *vc->labemailForTesting();
        if (shown.text() != c.address) {
            ui::testing::tap("修改安全邮箱");
            ASSERT_TRUE(ui::testing::visibleAlert());
            ui::testing::visibleAlert()->textFieldAtIndex(0)->setText(c.address);
            ui::testing::pressAlertButton("修改");
            EXPECT_EQ(nextAlert(), "修改成功");
        }
        ASSERT_EQ(shown.text(), c.address);

        for (const ui::Label* value : {vc->lab_phoneForTesting().get(), vc->labemailForTesting().get()})
            EXPECT_FALSE(ui::testing::isCutOff(*value)) << value->text();
        const ui::Rect label = inWindow(shown);
        const ui::Rect box = inWindow(*vc->btnEmailForTesting());
        const ui::Rect change = inWindow(*ui::testing::findByIdentifier("modifyEmail"));
        if (firstRow) {
            EXPECT_LE(label.maxX(), inWindow(*ui::testing::findByIdentifier("imageV1")).minX()) << "clear of the picture";
            EXPECT_LE(label.maxY(), box.minY()) << "above the second row";
        } else {
            EXPECT_GE(label.minX(), box.minX());
            EXPECT_LE(label.maxX(), box.maxX());
            EXPECT_GE(label.minY(), box.minY());
            EXPECT_LE(label.maxY(), box.maxY()) << "within its row's box";
        }
        EXPECT_LE(box.maxY(), change.minY()) << "clear of 修改安全邮箱";
        EXPECT_LE(inWindow(*ui::testing::findByIdentifier("pwdSettingClick")).maxY(), screen().height)
            << "修改密码 still on the screen";
    }
}

INSTANTIATE_TEST_SUITE_P(PhoneAndPad, SecurityRowsTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Pad" : "Phone"); });

}  // namespace
