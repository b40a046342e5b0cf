#pragma once
// The world of the home screens: the core's test world, online, with the home and account
// screens registered, stand-ins for the screens of other subsystems the home screen opens, and
// helpers to build the main screen, read tables and wait for the reference server's answers.
#include <memory>
#include <string>
#include <vector>

#include "account/AccountScreens.h"
#include "account/AccountSession.h"
#include "core/session/QBAppStatistics.h"
#include "core/session/ScreenRegistry.h"
#include "home/EvenMoreViewController.h"
#include "home/HomeScreens.h"
#include "home/MainInterfaceViewController1.h"
#include "platform/os/Analytics.h"
#include "platform/os/Dispatch.h"
#include "platform/os/Keychain.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SidePanelController.h"
#include "platform/ui/TableView.h"
#include "practice/PracticeScreens.h"
#include "tests/core/session/CoreFixture.h"

// A screen another subsystem provides.
struct StandIn : ui::ViewController {};

class HomeFixture : public CoreFixture {
protected:
    // What the home screen and the side menu open that other subsystems provide; the answering
    // screen is the real one.
    static inline const std::vector<std::string> kOtherScreens = {
        "simulateExam", "examSetting1", "examGuideList", "fastLearnList", "myFavorites", "errorRedoList",
        "mainLearningRecord", "testsRank", "findTest", "statistics", "mainNote", "VideoFreeListVC",
        "VideoContentListVC", "englishDictionary", "lectureTeach", "chaptList1", "examinfo",
        "personalData", "register2", "feedback", "softShare", "myCenter", "softUsingHelpContent", "selectSubject"};

    void SetUp() override {
        CoreFixture::SetUp();
        app->setIsReachable(1);
        os::Analytics::reset();
        QBAppStatistics::startUsageTracking();
        registerPracticeScreens();
        registerHomeScreens();
        registerAccountScreens();
        for (const auto& id : kOtherScreens) ScreenRegistry::registerScreen(id, [] { return std::make_shared<StandIn>(); });
    }
    void TearDown() override {
        os::dispatch::waitForGlobalIdle();  // the answering screen builds its pages on a global queue
        CoreFixture::TearDown();
    }

    static os::UserDefaults& defaults() { return os::UserDefaults::standardUserDefaults(); }
    static void chooseSubject(const std::string& value = "quenlowcore") {
        defaults().setObject(os::Value::object({{"Key", value}, {"Value", value}}), "saveAppName");
    }

    // The screen of identifier as its class, shown as the root of a navigation controller.
    template <class T>
    std::shared_ptr<T> showInNavigation(const std::string& identifier) {
        auto vc = ScreenRegistry::instantiateAs<T>(identifier);
        env.show(std::make_shared<ui::NavigationController>(vc));
        return vc;
    }
    // The main screen built as the app builds it; its home screen.
    std::shared_ptr<MainInterfaceViewController1> showMain() {
        QBHelper::showMainVC();
        ui::testing::settle();
        return home();
    }
    std::shared_ptr<MainInterfaceViewController1> home() const {
        return std::dynamic_pointer_cast<MainInterfaceViewController1>(app->mainInterfaceVC());
    }
    std::shared_ptr<EvenMoreViewController> menu() const {
        return std::dynamic_pointer_cast<EvenMoreViewController>(app->evenMoreVC());
    }

    // Scrolls the home screen's grid to the button of tag and taps it.
    void tapGrid(int tag) {
        auto& grid = *home()->theScroller();
        auto button = home()->button(tag);
        double most = std::max(0.0, grid.contentSize().height - grid.bounds().height());
        grid.setContentOffset({0, std::clamp(button->frame().y() - 10, 0.0, most)});
        ui::testing::tap(*button);
    }

    // The top screen of the navigation controller that holds vc.
    static ui::ViewController::Ptr topOf(ui::ViewController& vc) {
        auto* nav = vc.navigationController();
        return nav ? nav->topViewController() : nullptr;
    }

    // The texts of a table's rows (its cells' text labels), in order.
    static std::vector<std::string> rowTexts(ui::TableView& table, int section = 0) {
        std::vector<std::string> out;
        table.layoutIfNeeded();
        for (int r = 0; r < table.numberOfRowsInSection(section); ++r)
            out.push_back(ui::testing::cellAt(table, r, section)->textLabel().text());
        return out;
    }

    static std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (auto& a : ui::AlertView::visibleAlerts()) out.push_back(a->message());
        return out;
    }
    // Answers every alert on screen with its first button.
    static void dismissAlerts() {
        for (auto& a : ui::AlertView::visibleAlerts()) a->pressButtonAtIndex(0);
        ui::testing::settle();
    }
    static std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const auto& r : os::Analytics::records())
            if (r.kind == "event") out.push_back(r.label.empty() ? r.name : r.name + "/" + r.label);
        return out;
    }

    static bool overlayShown() {
        return !ui::testing::findAll([](const ui::View& v) {
                    auto* hud = dynamic_cast<const ui::HUD*>(&v);
                    return hud && hud->isShowing() && hud->mode != ui::HUD::Mode::Text;
                }).empty();
    }
    // Until the server has had count requests to suffix and the app has taken the last reply in
    // (and the overlays' fading has ended).
    bool answered(const std::string& suffix, size_t count = 1) {
        bool ok = waitFor([&] { return requestsTo(suffix).size() >= count && !overlayShown(); });
        waitFor([] { return false; }, 0.05);
        ui::testing::settle();
        return ok;
    }
    // A signed-in user as the sign-in leaves it, without the server.
    void signedIn(const std::string& name = "demo", std::int64_t loginCount = 3) {
        app->userSession().set("userInfo", os::Value::object({{"UserName", name},
                                                              {"Pwd", "demo1234"},
                                                              {"ID", 1003},
                                                              {"LoginCount", loginCount},
                                                              {"NickName", "演示用户"}}));
    }
};
