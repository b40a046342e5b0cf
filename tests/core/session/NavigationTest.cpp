#include "core/session/QBNavViewController.h"
#include "core/session/ScreenRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SidePanelController.h"
#include "tests/core/session/CoreFixture.h"

namespace {

struct Screen : ui::ViewController {
    explicit Screen(std::string board) : board(std::move(board)) {}
    std::string board;
};

class NavigationTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        for (const char* id : {"sidebar", "evenmore", "findTest"})
            ScreenRegistry::registerScreen(
                id, [] { return std::make_shared<Screen>("phone"); }, [] { return std::make_shared<Screen>("pad"); });
    }
    std::shared_ptr<ui::NavigationController> home() {
        auto nav = std::make_shared<ui::NavigationController>(std::make_shared<Screen>("phone"));
        env.show(nav);
        return nav;
    }
};

TEST_F(NavigationTest, ShowMainVCReplacesTheRootWithANewContainer) {
    auto old = std::make_shared<ui::ViewController>();
    env.show(old);
    std::weak_ptr<ui::ViewController> oldWeak = old;
    old.reset();

    QBHelper::showMainVC();
    auto first = app->sidePanelVC();
    ASSERT_TRUE(first);
    EXPECT_EQ(env.window().rootViewController(), first);
    EXPECT_TRUE(oldWeak.expired()) << "the old root is released";
    auto center = std::dynamic_pointer_cast<ui::NavigationController>(first->centerPanel());
    ASSERT_TRUE(center);
    EXPECT_EQ(typeid(*center), typeid(ui::NavigationController)) << "the platform's own class";
    EXPECT_EQ(center->viewControllers().front(), app->mainInterfaceVC());
    EXPECT_EQ(first->leftPanel(), app->evenMoreVC());
    EXPECT_EQ(app->mainInterfaceVC()->storyboardIdentifier(), "sidebar");
    EXPECT_EQ(app->evenMoreVC()->storyboardIdentifier(), "evenmore");

    std::weak_ptr<ui::SidePanelController> firstWeak = first;
    std::weak_ptr<ui::ViewController> firstHome = app->mainInterfaceVC();
    first.reset();
    center.reset();
    QBHelper::showMainVC();
    ui::testing::settle();
    EXPECT_TRUE(firstWeak.expired());
    EXPECT_TRUE(firstHome.expired());
    EXPECT_EQ(env.window().rootViewController(), app->sidePanelVC());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(NavigationTest, StoryboardOfTheIdiom) {
    struct Case {
        ui::UserInterfaceIdiom idiom;
        const char* storyboard;
        const char* screen;
    };
    const Case cases[] = {{ui::UserInterfaceIdiom::Phone, "MainStoryboard_iPhone", "phone"},
                          {ui::UserInterfaceIdiom::Pad, "MainStoryboard_iPad", "pad"},
                          {ui::UserInterfaceIdiom::Unspecified, "MainStoryboard_iPhone", "phone"}};
    for (const auto& c : cases) {
        ui::Application::sharedApplication().setUserInterfaceIdiom(c.idiom);
        EXPECT_EQ(ScreenRegistry::storyboardName(), c.storyboard);
        QBHelper::showMainVC();
        EXPECT_EQ(std::dynamic_pointer_cast<Screen>(app->mainInterfaceVC())->board, c.screen);
        EXPECT_EQ(app->mainInterfaceVC()->storyboard()->name(), c.storyboard);
    }
}

TEST_F(NavigationTest, MissingScreenIsAnAlertAndAStandIn) {
    auto vc = ScreenRegistry::instantiate("statistics");
    ASSERT_TRUE(vc);
    EXPECT_TRUE(ScreenRegistry::isStandIn(vc));
    auto alert = ui::testing::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->message().find("statistics"), std::string::npos);
    ui::testing::pressAlertButton("确定");
    ui::testing::pump();

    EXPECT_EQ(ScreenRegistry::instantiateAs<TestLoginScreen>("login"), nullptr);
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    ui::testing::pressAlertButton("确定");
    ui::testing::pump();

    // Without a first screen the start shows the stand-in, never an empty window.
    env.show(ScreenRegistry::instantiateInitial());
    EXPECT_TRUE(ScreenRegistry::isStandIn(env.window().rootViewController()));
    EXPECT_TRUE(ui::testing::findByIdentifier("missingScreen"));
}

TEST_F(NavigationTest, OnThePadTheStandInsWordsRunAcrossTheScreen) {
    env.useScreen(ui::Screen::kPadSize);
    env.show(ScreenRegistry::instantiateInitial());
    ui::testing::pressAlertButton("确定");
    auto words = ui::testing::findByIdentifier("missingScreen");
    ASSERT_TRUE(words);
    EXPECT_EQ(words->frame(), ui::Rect(20, 180, 728, 80));
}

TEST_F(NavigationTest, PushModalOverlayAndRoot) {
    auto nav = home();
    auto opener = nav->topViewController();

    // Push.
    auto pushed = ScreenRegistry::instantiate("findTest");
    ScreenRegistry::push(*opener, pushed);
    ui::testing::settle();
    EXPECT_EQ(nav->topViewController(), pushed);
    nav->popViewControllerAnimated(false);
    ui::testing::settle();

    // Modal with back: "返回" dismisses the wrapper and tells the opener.
    bool forgotten = false;
    auto wrapper = ScreenRegistry::presentWithBack(*opener, ScreenRegistry::instantiate("findTest"), nullptr,
                                                   [&] { forgotten = true; });
    ui::testing::settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QBNavViewController>(wrapper));
    EXPECT_EQ(opener->presentedViewController(), wrapper);
    auto back = wrapper->topViewController()->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), "返回");
    EXPECT_EQ(back->style(), ui::BarButtonItem::Style::Bordered);
    ui::testing::tap(*back);
    ui::testing::settle();
    EXPECT_EQ(opener->presentedViewController(), nullptr);
    EXPECT_TRUE(forgotten);

    // Modal with back in a plain navigation controller (the home screen's login prompt).
    auto plain = ScreenRegistry::presentWithBack(*opener, ScreenRegistry::instantiate("findTest"),
                                                 std::make_shared<ui::NavigationController>());
    ui::testing::settle();
    EXPECT_FALSE(std::dynamic_pointer_cast<QBNavViewController>(plain));
    opener->dismissViewControllerAnimated(false);
    ui::testing::settle();

    // Modal: no back button.
    auto modal = ScreenRegistry::presentModal(*opener, ScreenRegistry::instantiate("findTest"));
    ui::testing::settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QBNavViewController>(modal));
    EXPECT_EQ(modal->topViewController()->navigationItem().leftBarButtonItem(), nullptr);
    opener->dismissViewControllerAnimated(false);
    ui::testing::settle();

    // Overlay: above everything in the window, kept alive by its view.
    std::weak_ptr<ui::ViewController> overlayWeak;
    {
        auto overlay = ScreenRegistry::instantiate("findTest");
        overlayWeak = overlay;
        ScreenRegistry::showOverlay(overlay);
    }
    ASSERT_FALSE(overlayWeak.expired());
    auto overlayView = overlayWeak.lock()->view();
    EXPECT_EQ(overlayView->superview(), &env.window());
    overlayView->removeFromSuperview();
    ScreenRegistry::showOverlay(std::make_shared<Screen>("phone"));
    EXPECT_TRUE(overlayWeak.expired()) << "released once its view has left the window";

    // Root.
    auto root = ScreenRegistry::instantiate("findTest");
    ScreenRegistry::makeRoot(root, true);
    auto rootNav = std::dynamic_pointer_cast<ui::NavigationController>(env.window().rootViewController());
    ASSERT_TRUE(rootNav);
    EXPECT_EQ(rootNav->topViewController(), root);
}

TEST_F(NavigationTest, PortraitOnlyNavigation) {
    QBNavViewController nav;
    for (auto o : {ui::InterfaceOrientation::PortraitUpsideDown, ui::InterfaceOrientation::LandscapeLeft,
                   ui::InterfaceOrientation::LandscapeRight})
        EXPECT_FALSE(nav.shouldAutorotateToInterfaceOrientation(o));
    EXPECT_TRUE(nav.shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::Portrait));
    EXPECT_FALSE(nav.shouldAutorotate());
    EXPECT_EQ(nav.supportedInterfaceOrientations(), ui::MaskPortrait);
}

}  // namespace
