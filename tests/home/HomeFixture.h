#pragma once
// The world of the home screens: the core's test world, online, with the home and account
// screens registered, stand-ins for the screens of other subsystems the home screen opens, and
// helpers to build the main screen, read tables and wait for the reference server's answers.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "account/AccountScreens.h"
#include "account/AccountSession.h"
#include "core/net/AbstractService.h"
#include "core/net/ServerApi.h"
#include "core/session/QBAppStatistics.h"
#include "core/session/QBHelper.h"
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
#include "tests/core/session/ScreenFixture.h"

// A screen another subsystem provides.
struct StandIn : ui::ViewController {};

class HomeFixture : public ScreenFixture {
protected:
    // What the home screen and the side menu open that other subsystems provide; the answering
    // screen is the real one.
    static inline const std::vector<std::string> kOtherScreens = {"simulateExam",
                                                                  "examSetting1",
                                                                  "examGuideList",
                                                                  "fastLearnList",
                                                                  "myFavorites",
                                                                  "errorRedoList",
                                                                  "mainLearningRecord",
                                                                  "testsRank",
                                                                  "findTest",
                                                                  "statistics",
                                                                  "mainNote",
                                                                  "VideoFreeListVC",
                                                                  "VideoContentListVC",
                                                                  "englishDictionary",
                                                                  "lectureTeach",
                                                                  "chaptList1",
                                                                  "examinfo",
                                                                  "personalData",
                                                                  "register2",
                                                                  "feedback",
                                                                  "softShare",
                                                                  "myCenter",
                                                                  "softUsingHelpContent",
                                                                  "selectSubject"};

    void SetUp() override {
        ScreenFixture::SetUp();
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
        ScreenFixture::TearDown();
    }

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
        auto& grid = *home()->theScrollerForTesting();
        auto button = home()->button(static_cast<MainInterfaceViewController1::GridEntry>(tag));
        double most = std::max(0.0, grid.contentSize().height - grid.bounds().height());
        grid.setContentOffset({0, std::clamp(button->frame().y() - 10, 0.0, most)});
        ui::testing::tap(*button);
    }

    static std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const auto& r : os::Analytics::records())
            if (r.kind == "event") out.push_back(r.label.empty() ? r.name : r.name + "/" + r.label);
        return out;
    }

    // The sample bank as the chosen subject's ("quenlowcore").
    static void installSampleBank() {
        std::filesystem::create_directories(QBHelper::dbSavePath());
        std::filesystem::copy_file(std::filesystem::path(QBANK_SAMPLEDATA_DIR) / "banks/quenlowcore.db",
                                   std::filesystem::path(QBHelper::dbSavePath()) / "quenlowcore.db",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // A sample user signed in against the started server: its session cookie and "userInfo".
    void signInOnServer(const std::string& name, const std::string& password) {
        auto reply = std::make_shared<AbstractService>()->doPostSynchronousRequest(
            ServerApi::apiUrl("1.0/json/User/login"), os::Value::object({{"UserName", name}, {"Pwd", password}}).toJson());
        ASSERT_TRUE(reply["Body"].isObject()) << reply.toJson();
        app->userSession().set("userInfo", reply["Body"]);
    }

    // The sample subject with its bank, the server started and a sample user signed in on it: the
    // world in which the home screen opens the screens of later folders for real.
    void sampleSubjectSignedIn(const std::string& name, const std::string& password) {
        chooseSubject();
        app->userSession().set("appInfo", os::Value::object({{"Name", "综合英语"}, {"EName", "quenlowcore"}}));
        installSampleBank();
        startServer();
        signInOnServer(name, password);
    }

    // A signed-in user as the sign-in leaves it, without the server.
    void signedIn(const std::string& name = "demo", std::int64_t loginCount = 3) {
        app->userSession().set(
            "userInfo",
            os::Value::object(
                {{"UserName", name}, {"Pwd", "demo1234"}, {"ID", 1003}, {"LoginCount", loginCount}, {"NickName", "演示用户"}}));
    }
};
