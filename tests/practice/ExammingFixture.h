#pragma once
// A test world for the answering screen: the practice world (tests/practice/PracticeFixture.h)
// with the screen itself pushed on a navigation controller over a run of hand-made questions,
// the reference server on loopback, and helpers to sign in, page, answer and read the toast.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/net/AbstractService.h"
#include "core/session/QBNetworkHelper.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/os/Crypto.h"
#include "platform/os/Log.h"
#include "platform/os/PropertyList.h"
#include "platform/os/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Testing.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/answering/PracticeNeighbours.h"
#include "practice/answering/PracticeRecords.h"
#include "practice/answering/QuestionCardViewController.h"
#include "tests/practice/PracticeFixture.h"

namespace practicetest {

class ExammingTest : public PracticeTest {
protected:
    void SetUp() override {
        PracticeTest::SetUp();
        startServer();
        app->userSession().set("appInfo", Value::object({{"EName", "quenlowcore"}}));
        app->setIsReachable(os::Reachability::ReachableViaOther);
        nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        env.show(nav);
    }

    // A run of n questions numbered from first; each is its own style unless styles says so.
    static std::vector<Questions::Ptr> run(int n, int first = 1) {
        std::vector<Questions::Ptr> out;
        for (int i = 0; i < n; ++i) out.push_back(makeQuestion({.aid = std::to_string(first + i)}));
        return out;
    }

    // Opens the screen over questions at start and waits until its pages have loaded.
    // setup changes what the opener hands over beyond the run and the mode.
    std::shared_ptr<ExammingViewController> open(std::vector<Questions::Ptr> questions, int mode = 0, int start = 0,
                                                 const std::function<void(ExammingSetup&)>& setup = {}) {
        auto vc = ScreenRegistry::instantiateAs<ExammingViewController>(ExammingViewController::kIdentifier);
        auto pager = std::make_shared<TestPager>(std::move(questions));
        if (start >= 0 && start < static_cast<int>(pager->testArray.size()))
            pager->currentTest = pager->testArray[static_cast<size_t>(start)];
        ExammingSetup handed{.testPager = pager, .originalMode = static_cast<ExamMode>(mode)};
        if (setup) setup(handed);
        vc->setUp(handed);
        nav->pushViewController(vc, false);
        screen_ = vc;
        pagesLoaded();
        // The style notice covers the window for 5 s; tests that look at it keep it.
        if (!keepStyleToast) vc->hideStyleHud();
        ui::testing::wait(ui::HUD::kAnimation + 0.1);  // the progress overlay's fade
        return vc;
    }
    // Runs the loop until no page is loading, moving the clock on for the pages that wait (the
    // reading mode's first pages wait 2 s).
    void pagesLoaded() {
        auto vc = screen_;
        auto idle = [&] { return vc->loadNumberForTesting() == 0 && !vc->isFirstHud(); };
        for (int i = 0; i < 20 && !idle(); ++i)
            if (!waitFor(idle, 0.5)) ui::testing::wait(0.5);
        EXPECT_TRUE(idle()) << "pages still loading";
        ui::testing::pump();
    }
    // Until no progress overlay lies on the window (it fades once what it waits for has come,
    // later on a loaded machine), moving the clock on as a waiting user's time goes by.
    static void overlaysGone() {
        for (int i = 0; i < 300 && ui::testing::findByKind<ui::HUD>(); ++i) ui::testing::wait(0.1);
    }
    std::shared_ptr<ExammingViewController> screen() const { return screen_; }

    // The question index each web view shows (by its x), view 1 to 3.
    std::vector<double> xs() const {
        std::vector<double> out;
        for (const auto& wv : {screen_->myWebView1(), screen_->myWebView2(), screen_->myWebView3()})
            out.push_back(wv->frame().x());
        return out;
    }
    int currentIndex() const {
        auto& list = screen_->testPager()->testArray;
        return static_cast<int>(std::find(list.begin(), list.end(), screen_->testPager()->currentTest) - list.begin());
    }
    // The question whose page a web view was last built for ("" when none).
    std::string questionIn(int view) const {
        auto page = screen_->basetestVCForTesting()[view - 1];
        return page && page->currentTest() ? page->currentTest()->AllTestID.value_or("") : "";
    }
    // A button move (a tap on 下一题 or 上一题), run to its end.
    void press(bool next) {
        ui::testing::settle();  // the progress overlay fades out first
        ui::testing::tap(next ? *screen_->nextButtonForTesting() : *screen_->previousButtonForTesting());
        ui::testing::wait(0.5);
        pagesLoaded();
    }

    // Signs a sample user in against the server: the session cookie and "userInfo".
    void signIn(const std::string& name = "student1", const std::string& password = "Pass1234") {
        auto reply = std::make_shared<AbstractService>()->doPostSynchronousRequest(
            ServerApi::apiUrl("1.0/json/User/login"), Value::object({{"UserName", name}, {"Pwd", password}}).toJson());
        ASSERT_TRUE(reply["Body"].isObject()) << reply.toJson();
        app->userSession().set("userInfo", reply["Body"]);
    }

    static fs::path lrFile(const std::string& user = "student1") {
        return learning::userFile(QBHelper::learningRecordSavePath(), user);
    }
    static fs::path laFile(const std::string& user = "student1") {
        return learning::userFile(QBHelper::lastLearningRecordSavePath(), user);
    }
    static Value readPlist(const fs::path& file) { return os::PropertyList::read(file).value_or(Value()); }

    // A tap on one of the visible page's own controls: the page asks for its command, as the
    // browser's page does (headless, the page's elements are not views).
    void tapInPage(const std::string& command) {
        int slot = 0;
        auto x = 320.0 * currentIndex();
        for (int v = 0; v < 3; ++v)
            if (screen_->basetestVCForTesting()[v] && screen_->basetestVCForTesting()[v]->myWebView().lock() &&
                screen_->basetestVCForTesting()[v]->myWebView().lock()->frame().x() == x)
                slot = v;
        auto wv = screen_->basetestVCForTesting()[slot]->myWebView().lock();
        ASSERT_TRUE(wv);
        ui::ScriptedWebEngine::navigate(*wv, "qbprotocol://" + command);
        ui::testing::pump();
    }
    // Answers the question on screen by its page's option.
    void answerCurrent(const std::string& reply) { tapInPage("replyclick/" + reply); }
    // The page's 批阅, 收藏, 解析 and 重做 buttons.
    void tapMark() { tapInPage("markClick/%E6%89%B9%E9%98%85"); }
    void tapFavourite() { tapInPage("favClick/"); }
    void tapAnalysis() { tapInPage("analysisClick/x"); }
    void tapRedo() { tapInPage("chongzuoClick/%E9%87%8D%E5%81%9A"); }

    std::shared_ptr<ui::NavigationController> nav;
    bool keepStyleToast = false;

private:
    std::shared_ptr<ExammingViewController> screen_;
};

}  // namespace practicetest
