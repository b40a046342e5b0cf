#pragma once
// A test world for the practice menus and lists: the core's (manual clock, delegate, reference
// server), the subject "quenlowcore" chosen with its sample bank, the practice screens
// registered, the answering screen among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/session/ScreenRegistry.h"
#include "core/store/BaseDAO.h"
#include "platform/os/Analytics.h"
#include "platform/os/Dispatch.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/PracticeScreens.h"
#include "practice/answering/TestPager.h"
#include "practice/functions/ChaptListViewController.h"
#include "tests/core/session/ScreenFixture.h"

namespace practicetest {

namespace fs = std::filesystem;
using os::Value;

// What the answering screen was handed.
inline ExammingSetup handedOver(const ExammingViewController& vc) { return vc.setupForTesting(); }

class MenuTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "综合英语"}, {"Value", "quenlowcore"}}),
                                                           "saveAppName");
        installSampleBank();
        registerPracticeScreens();
        app->setIsReachable(1);
        os::Analytics::reset();
        os::Analytics::startWithAppKey("test", 0, "test");
    }
    void TearDown() override {
        os::dispatch::waitForGlobalIdle();
        os::Analytics::reset();
        ScreenFixture::TearDown();
    }

    static fs::path bankPath() { return BaseDAO().getDBPath("").value(); }
    static void installSampleBank() {
        fs::create_directories(bankPath().parent_path());
        fs::copy_file(fs::path(QBANK_SAMPLEDATA_DIR) / "banks" / "quenlowcore.db", bankPath(),
                      fs::copy_options::overwrite_existing);
    }

    // Makes the screen, shows it as the root of a navigation controller and lets it load.
    template <class T>
    std::shared_ptr<T> open(const std::string& identifier, const std::function<void(T&)>& prepare = {}) {
        auto vc = ScreenRegistry::instantiateAs<T>(identifier);
        if (!vc) return vc;
        if (prepare) prepare(*vc);
        nav = std::make_shared<ui::NavigationController>(vc);
        env.show(nav);
        return vc;
    }
    ui::ViewController::Ptr top() const { return nav ? nav->topViewController() : nullptr; }
    template <class T>
    std::shared_ptr<T> topAs() const {
        return std::dynamic_pointer_cast<T>(top());
    }
    // Waits until the top screen is of class T (pushes settle on the way).
    template <class T>
    std::shared_ptr<T> waitForTop(double seconds = 10) {
        waitFor(
            [&] {
                ui::testing::settle();
                return topAs<T>() != nullptr;
            },
            seconds);
        ui::testing::settle();
        return topAs<T>();
    }
    // The chapter list as the exam menu opens it, once its tree has come.
    std::shared_ptr<ChaptListViewController> openList(int testMode, bool isChapterTest = false, bool isExamYaTi = false) {
        auto list = open<ChaptListViewController>("chaptList1", [&](ChaptListViewController& vc) {
            vc.setUp({.testMode = static_cast<ExamMode>(testMode), .chapterTest = isChapterTest, .examYaTi = isExamYaTi});
        });
        EXPECT_TRUE(waitFor([&] { return !list->arForTableForTesting().empty(); })) << "the tree did not arrive";
        return list;
    }
    // Taps row by its text on the top screen's table.
    void chooseChapter(const std::string& name) {
        auto list = topAs<ChaptListViewController>();
        ASSERT_TRUE(list);
        auto names = rowTexts(*list->tableViewForTesting());
        auto it = std::find(names.begin(), names.end(), name);
        ASSERT_NE(it, names.end()) << name;
        ui::testing::chooseRow(*list->tableViewForTesting(), static_cast<int>(it - names.begin()));
        ui::testing::settle();
    }
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& r : os::Analytics::records())
            if (r.kind == "event") out.push_back(r.name);
        return out;
    }
    void offline() {
        os::Reachability::setTestStatus(os::Reachability::NotReachable);
        app->setIsReachable(0);
    }

    std::shared_ptr<ui::NavigationController> nav;
};

}  // namespace practicetest
