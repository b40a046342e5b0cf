// What the platform lays out for a screen wider than the phone's (the pad's): a column of the
// phone's width in the middle, and the action sheet across the screen's foot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Testing.h"

namespace t = ui::testing;

namespace {

// Converts the view's bounds into window coordinates (a null target view), so frames can be
// compared however deeply views are nested.
ui::Rect inWindow(const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); }

// Records, in order, each button index the action sheet reports.
struct Sheet : ui::ActionSheetDelegate {
    std::vector<int> pressed;
    void clickedButtonAtIndex(ui::ActionSheet&, int i) override { pressed.push_back(i); }
};

}  // namespace

TEST(WideScreenTest, AColumnCoversThePhoneAndStandsInTheMiddleOfAWiderScreen) {
    struct Case {
        const char* name;
        ui::Size screen;
        ui::Rect column;  // in the window
    };
    // The pad column's x of 224 is (768 − 320) / 2, which centres the phone's 320-point width
    // across the pad.
    const Case cases[] = {
        {"the phone: the whole width", ui::Screen::kPhoneSize, {0, 0, 320, 480}},
        {"the pad: the phone's width in the middle", ui::Screen::kPadSize, {224, 0, 320, 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t::Environment env;
        env.useScreen(c.screen);
        auto screen = std::make_shared<ui::ViewController>();
        env.show(screen);
        auto root = screen->view();
        int besides = 0;
        auto tap = std::make_shared<ui::TapGestureRecognizer>([&](ui::GestureRecognizer&) { ++besides; });
        // Without this the recogniser would cancel the touches of views under it, and the button
        // tap would not count.
        tap->setCancelsTouchesInView(false);
        root->addGestureRecognizer(tap);
        auto column = ui::addCentredColumn(*root);
        EXPECT_EQ(inWindow(*column), c.column);
        int taps = 0;
        auto button = column->add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{20, 100, 280, 40});
        button->setTitle("登录");
        button->addTarget(screen, ui::TouchUpInside, [&](ui::Control&) { ++taps; });
        t::tap(*button);
        EXPECT_EQ(taps, 1);
        // A tap in the column beside its button reaches the screen's own recogniser.
        t::tapAt({c.column.midX(), 300});
        EXPECT_EQ(besides, 1);
    }
}

TEST(WideScreenTest, AColumnStaysInTheMiddleWhenItsViewChangesWidth) {
    t::Environment env;
    auto parent = std::make_shared<ui::View>(ui::Rect{0, 0, 768, 500});
    auto column = ui::addCentredColumn(*parent, 300);
    // (768 − 300) / 2 = 234. After the parent grows to 1024, (1024 − 300) / 2 = 362, and the
    // column's height follows the parent's.
    EXPECT_EQ(column->frame(), (ui::Rect{234, 0, 300, 500}));
    parent->setFrame({0, 0, 1024, 700});
    EXPECT_EQ(column->frame(), (ui::Rect{362, 0, 300, 700}));
    // Never wider than its view.
    auto narrow = std::make_shared<ui::View>(ui::Rect{0, 0, 200, 100});
    EXPECT_EQ(ui::addCentredColumn(*narrow)->frame(), (ui::Rect{0, 0, 200, 100}));
}

TEST(WideScreenTest, AnActionSheetRunsAcrossThePadsScreen) {
    t::Environment env;
    env.useScreen(ui::Screen::kPadSize);
    auto screen = std::make_shared<ui::ViewController>();
    env.show(screen);
    auto log = std::make_shared<Sheet>();
    auto sheet = std::make_shared<ui::ActionSheet>("确定要退出登录吗？", log, std::string("取消"), std::string("确定"));
    sheet->showInView(*screen->view());
    t::settle();
    EXPECT_EQ(inWindow(*sheet).width(), 768);
    for (const char* title : {"确定", "取消"}) {
        SCOPED_TRACE(title);
        auto b = t::findByText(title, sheet.get());
        ASSERT_TRUE(b);
        // The sheet spans 768 points and each button keeps 20 points on either side, from 20 to
        // 748.
        EXPECT_EQ(inWindow(*b).minX(), 20);
        EXPECT_EQ(inWindow(*b).maxX(), 748);
    }
    t::pressActionSheetButton("确定");
    // 确定, given after the cancel title, is reported as index 0.
    EXPECT_EQ(log->pressed, std::vector<int>{0});
}
