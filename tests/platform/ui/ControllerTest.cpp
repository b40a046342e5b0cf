/*
 * Checks how screens behave when they are pushed, popped, presented, dismissed, replaced as root,
 * and shown in a side panel. It also covers storyboard screen making, keyboard change reports and
 * adding subviews. Each test makes `Logged` screens that share the fixture's `log`, so entries
 * land in the order the calls happen. Tests act first, then check what was logged straight away.
 * They then run `t::settle()` to finish animations and check what arrived afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SidePanelController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Testing.h"

namespace t = ui::testing;

namespace {

// A screen that writes its life-cycle calls into a shared log.
class Logged : public ui::ViewController {
public:
    // `log_` refers to the fixture's vector, so every screen made in one test appends to the same
    // log.
    Logged(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void viewDidLoad() override { log_.push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class ControllerTest : public ::testing::Test {
protected:
    t::Environment env;
    std::vector<std::string> log;
    // Each screen's name prefixes its entries, so `make("A")` logs entries such as "A.load".
    std::shared_ptr<Logged> make(const char* name) { return std::make_shared<Logged>(name, log); }
};

}  // namespace

TEST_F(ControllerTest, LifeCycleOrderAcrossPushPopModalAndRoot) {
    using Steps = std::vector<std::string>;
    auto a = make("A"), b = make("B"), c = make("C"), d = make("D");
    auto nav = std::make_shared<ui::NavigationController>(a);
    env.show(nav);
    // Showing the root runs its whole life cycle with nothing left for an animation, so all three
    // calls are there at once.
    EXPECT_EQ(log, (Steps{"A.load", "A.willAppear", "A.didAppear"}));

    // `atOnce` holds the calls made while `act` runs. `afterAnimation` holds those that come only
    // when `t::settle()` ends the animation, so steps without animation leave it empty.
    struct Step {
        const char* name;
        std::function<void()> act;
        Steps atOnce, afterAnimation;
    };
    std::shared_ptr<ui::ViewController> modal;
    const Step steps[] = {
        {"push animated",
         [&] { nav->pushViewController(b, true); },
         {"B.load", "A.willDisappear", "B.willAppear"},
         {"A.didDisappear", "B.didAppear"}},
        {"pop animated",
         [&] { nav->popViewControllerAnimated(true); },
         {"B.willDisappear", "A.willAppear"},
         {"B.didDisappear", "A.didAppear"}},
        {"present from the pushed screen's root",
         [&] { a->presentViewController(c, true); },
         {"C.load", "A.willDisappear", "C.willAppear"},
         {"A.didDisappear", "C.didAppear"}},
        {"dismiss from the presented screen itself",
         [&] { c->dismissViewControllerAnimated(false); },
         {"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"},
         {}},
        {"root replaced",
         [&] { env.window().setRootViewController(d); },
         {"D.load", "A.willDisappear", "D.willAppear", "A.didDisappear", "D.didAppear"},
         {}},
    };
    for (const auto& s : steps) {
        // Clearing here keeps the previous step's settled calls out of this step's `atOnce`. The
        // clear after the check keeps `afterAnimation` to what `settle` alone produced.
        log.clear();
        s.act();
        EXPECT_EQ(log, s.atOnce) << s.name;
        log.clear();
        t::settle();
        EXPECT_EQ(log, s.afterAnimation) << s.name;
    }
}

TEST_F(ControllerTest, PresentedScreenCoversAndDismissalRunsCompletion) {
    auto a = make("A"), b = make("B");
    env.show(a);
    bool presented = false, dismissed = false;
    a->presentViewController(b, true, [&] { presented = true; });
    // The completion waits for the presentation animation; it has run only after `settle`.
    EXPECT_FALSE(presented);  // after the animation
    t::settle();
    EXPECT_TRUE(presented);
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a.get());
    EXPECT_EQ(t::topViewController(), b);
    // The presenter's view leaves the window while it is covered, and comes back after dismissal
    // (checked below).
    EXPECT_FALSE(a->view()->window());  // covered screens leave the window

    b->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    t::settle();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_TRUE(a->view()->window());
    EXPECT_EQ(t::topViewController(), a);
}

TEST_F(ControllerTest, StackReplacedBeforeTheViewLoadsStillSetsTheBar) {
    auto a = make("A"), b = make("B");
    b->navigationItem().setTitle("B");
    auto nav = std::make_shared<ui::NavigationController>(a);
    // The stack is replaced before the navigation controller is shown, so its view has not loaded.
    // The bar must still show `B`'s item, and this is asserted before `env.show`.
    nav->setViewControllers({b}, false);
    ASSERT_NE(nav->navigationBar().topItem(), nullptr);
    EXPECT_EQ(nav->navigationBar().topItem(), &b->navigationItem());
    env.show(nav);
    EXPECT_EQ(t::topViewController(), b);
}

TEST_F(ControllerTest, BackButtonPopsAndPoppedScreenStillKnowsItsNavigationWhileLeaving) {
    auto a = make("A"), b = make("B");
    a->setTitle("首页");
    auto nav = std::make_shared<ui::NavigationController>(a);
    env.show(nav);
    nav->pushViewController(b, false);
    // The back button takes its title from the screen below, here `A`'s title.
    EXPECT_EQ(nav->navigationBar().backButtonTitle(), "首页");
    ui::NavigationController* seen = nullptr;
    struct Probe : ui::ViewController {
        ui::NavigationController** seen;
        // This records the navigation controller as the screen is leaving, to show the link still
        // holds during `viewWillDisappear`.
        void viewWillDisappear(bool) override { *seen = navigationController(); }
    };
    auto probe = std::make_shared<Probe>();
    probe->seen = &seen;
    nav->pushViewController(probe, false);
    t::tapBack();
    t::settle();
    EXPECT_EQ(seen, nav.get());
    EXPECT_EQ(nav->topViewController(), b);
    // Once the pop has settled, the popped screen no longer has a parent.
    EXPECT_EQ(probe->parentViewController(), nullptr);
    t::tapBack();
    t::settle();
    // The second back tap pops `B`, leaving only the root.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ControllerTest, SidePanelShowsLeftPanelAndRunsItsLoadHook) {
    int hooked = 0;
    // The hook is static and shared by all side panels. It is cleared at the end so later tests do
    // not count loads.
    ui::SidePanelController::setDidLoadHook([&](ui::SidePanelController&) { ++hooked; });
    auto home = make("Home"), menu = make("Menu");
    auto side = std::make_shared<ui::SidePanelController>();
    side->setCenterPanel(std::make_shared<ui::NavigationController>(home));
    side->setLeftPanel(menu);
    env.show(side);
    EXPECT_EQ(hooked, 1);
    // Both panels' views load with the container; only the centre appears.
    EXPECT_EQ(log, (std::vector<std::string>{"Menu.load", "Home.load", "Home.willAppear", "Home.didAppear"}));
    log.clear();
    // The centre's root got the menu button; it opens the left panel.
    ASSERT_TRUE(home->navigationItem().leftBarButtonItem());
    t::tap(*home->navigationItem().leftBarButtonItem());
    t::settle();
    EXPECT_EQ(side->state(), ui::SidePanelController::State::LeftVisible);
    EXPECT_EQ(log, (std::vector<std::string>{"Menu.willAppear", "Menu.didAppear"}));
    // The centre's strip beside the open menu takes no touch of its own: a tap there closes the menu.
    auto* hit = env.window().hitTest({ui::SidePanelController::kLeftWidth + 30, 300});
    ASSERT_TRUE(hit);
    EXPECT_FALSE(hit->isDescendantOfView(home->view().get()));
    t::tapAt({ui::SidePanelController::kLeftWidth + 30, 300});
    t::settle();
    EXPECT_EQ(side->state(), ui::SidePanelController::State::CenterVisible);
    EXPECT_EQ(log.back(), "Menu.didDisappear");
    EXPECT_EQ(env.window().hitTest({ui::SidePanelController::kLeftWidth + 30, 300})->isDescendantOfView(home->view().get()),
              true)
        << "closed, the centre takes touches again";
    ui::SidePanelController::setDidLoadHook(nullptr);
}

TEST_F(ControllerTest, StoryboardMakesRegisteredScreensAndRefusesUnknownOnes) {
    auto board = ui::Storyboard::storyboardWithName(ui::Storyboard::kPhone);
    // The factory is stored under the identifier and called on every instantiation, so each call
    // gives a new screen.
    board->registerScreen("examming", [&] { return make("Exam"); });
    auto vc = board->instantiateViewControllerWithIdentifier("examming");
    ASSERT_TRUE(vc);
    EXPECT_EQ(vc->storyboard(), board);
    EXPECT_EQ(vc->storyboardIdentifier(), "examming");
    EXPECT_NE(board->instantiateViewControllerWithIdentifier("examming"), vc);  // a new one each time
    try {
        board->instantiateViewControllerWithIdentifier("login");
        ADD_FAILURE() << "an unknown identifier must not give a screen";
    } catch (const std::logic_error& e) {
        // The error names the unknown identifier in double quotes and the storyboard it was asked
        // of.
        EXPECT_NE(std::string(e.what()).find("\"login\""), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(ui::Storyboard::kPhone), std::string::npos);
    }
    // The registered screen is a `Logged`, not a `NavigationController`, so the typed form throws.
    EXPECT_THROW(board->instantiate<ui::NavigationController>("examming"), std::logic_error);
    // Registrations on the phone board are not seen by the pad board.
    EXPECT_FALSE(ui::Storyboard::storyboardWithName(ui::Storyboard::kPad)->hasScreen("examming"));
}

TEST_F(ControllerTest, KeyboardReportsEachChangeAgainWhenItHasEnded) {
    auto owner = std::make_shared<int>(0);
    std::vector<std::string> heard;
    // `owner` is the token the observer is registered under.
    ui::Keyboard::addObserver(owner, [&](const ui::KeyboardChange& c) {
        heard.push_back(std::string(c.showing ? "show" : "hide") + (c.finished ? ".did" : ".will"));
    });
    ui::Keyboard::setVisible(true);
    EXPECT_EQ(heard, (std::vector<std::string>{"show.will"}));
    t::wait(0.2);
    // At 0.2 s the "did" report has not come; by 0.3 s it has. The change therefore lasts more
    // than 0.2 and at most 0.3 seconds.
    EXPECT_EQ(heard.size(), 1u) << "the did- report comes only after the change's duration";
    t::wait(0.1);
    ui::Keyboard::setVisible(false);
    t::wait(0.3);
    EXPECT_EQ(heard, (std::vector<std::string>{"show.will", "show.did", "hide.will", "hide.did"}));

    // A report still pending when the keyboard is reset (a fresh test) never arrives.
    ui::Keyboard::setVisible(true);
    // The "show.will" just logged brings the count to 5. `reset` drops its pending "did" report,
    // and the new observer hears nothing in the next second.
    ui::Keyboard::reset();
    ui::Keyboard::addObserver(owner, [&](const ui::KeyboardChange&) { heard.push_back("late"); });
    t::wait(1);
    EXPECT_EQ(heard.size(), 5u);
}

TEST(ViewTreeTest, AddMakesTheViewAndLaysItOnTop) {
    // This test has no fixture, so it sets up its own environment.
    t::Environment env;
    auto parent = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
    // `add<T>` builds a `T` from the given arguments, makes `parent` its superview and appends it
    // last, which puts it on top of earlier subviews.
    auto below = parent->add<ui::View>(ui::Rect(0, 0, 10, 10));
    auto label = parent->add<ui::Label>(ui::Rect(10, 20, 100, 30));
    EXPECT_EQ(label->superview(), parent.get());
    EXPECT_EQ(label->frame(), ui::Rect(10, 20, 100, 30)) << "the arguments go to the view's constructor";
    ASSERT_EQ(parent->subviews().size(), 2u);
    EXPECT_EQ(parent->subviews().back(), label);
    EXPECT_EQ(parent->subviews().front(), below);
}
