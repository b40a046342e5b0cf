// The sign-in sent with the keyboard up while the server takes its time: the busy overlay lies
// whole above the keyboard, its text in sight.
#include "platform/os/Bundle.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "tests/account/AccountFixture.h"

namespace {

class SignInOverlayTest : public AccountFixture {};

TEST_F(SignInOverlayTest, TheOverlayOfASignInSentWithTheKeyboardUpLiesAboveIt) {
    auto base = std::make_shared<ui::ViewController>();
    env.show(std::make_shared<ui::NavigationController>(base));
    auto vc = makeLogin();
    ScreenRegistry::push(*base, vc);
    ui::testing::settle();

    // The login reply is held back so the busy overlay is still up when it is measured;
    // releaseHeldReplies at the end lets it through.
    server->setReplyFault("User/login", refserver::ReplyFault::Slow);
    ui::testing::type(*vc->usernameField(), "student1");
    ui::testing::type(*vc->pwdField(), "Pass1234");
    ui::testing::tap(*ui::testing::findByIdentifier("loginButton"));
    // The test waits until the request reaches the server, so the checks below see the state after
    // sending, while the keyboard is still up.
    ASSERT_TRUE(waitFor([&] { return !requestsTo("User/login").empty(); }));
    ASSERT_TRUE(ui::Keyboard::isVisible()) << "sent with the keyboard up";
    // Text-only HUDs are left out, so exactly one busy overlay must be showing; a second busy
    // overlay fails the count below.
    auto overlays = ui::testing::findAll([](const ui::View& v) {
        auto* hud = dynamic_cast<const ui::HUD*>(&v);
        return hud && hud->isShowing() && hud->look().mode != ui::HUD::Mode::Text;
    });
    ASSERT_EQ(overlays.size(), 1u);
    auto& hud = static_cast<ui::HUD&>(*overlays.front());
    EXPECT_EQ(hud.look().labelText, os::Bundle::localizedString("alertMessage"));
    // The box is converted to window coordinates so it can be compared with the screen-level
    // status bar height and keyboard frame.
    const ui::Rect box = hud.convertRectToView(hud.boxFrame(), nullptr);
    EXPECT_GE(box.y(), ui::Screen::kStatusBarHeight);
    EXPECT_LE(box.maxY(), ui::Keyboard::frame().y()) << "the box ends at " << box.maxY();

    ASSERT_TRUE(releaseHeldReplies());
    // The test ends only once the reply has landed and the overlay is gone, so no sign-in is still
    // in flight when the test ends.
    ASSERT_TRUE(waitFor([&] { return !overlayShown(); }));
}

}  // namespace
