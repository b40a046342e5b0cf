// A first download as the user meets it, the real screens on every side, against the reference
// server: no bank, 章节练习 on the home grid offers the download, and afterwards each chapter the
// list counts holds as many questions as the run the server builds for it.
#include "bank/BankScreens.h"
#include "bank/QBHelperUpdate.h"
#include "platform/os/Bundle.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/answering/TestPager.h"
#include "practice/functions/ChaptListViewController.h"
#include "tests/home/HomeFixture.h"

namespace {

class FirstDownloadFromHomeTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        // The real screens in place of the stand-ins: the exam menu, the chapter list, the update screen.
        registerPracticeScreens();
        registerBankScreens();
        chooseSubject();
        app->userSession().set("appInfo", os::Value::object({{"Name", "综合英语"}, {"EName", "quenlowcore"}}));
        startServer();
    }
    void TearDown() override {
        waitFor([] { return !ui::testing::findByIdentifier("updateSoftware"); }, 5);
        ui::SidePanelController::setDidLoadHook(nullptr);
        HomeFixture::TearDown();
    }
    std::shared_ptr<ChaptListViewController> chapterList() const {
        return std::dynamic_pointer_cast<ChaptListViewController>(topOf(*home()));
    }
    // Taps the row of the top chapter list that shows name; its detail text.
    std::string chooseChapter(const std::string& name) {
        auto list = chapterList();
        EXPECT_TRUE(list) << "no chapter list on top for " << name;
        if (!list) return "";
        EXPECT_TRUE(waitFor([&] { return !rowTexts(*list->tableViewForTesting()).empty(); })) << "the tree did not arrive";
        auto names = rowTexts(*list->tableViewForTesting());
        auto it = std::find(names.begin(), names.end(), name);
        EXPECT_NE(it, names.end()) << name;
        if (it == names.end()) return "";
        int row = static_cast<int>(it - names.begin());
        std::string detail = ui::testing::cellAt(*list->tableViewForTesting(), row)->detailTextLabel().text();
        ui::testing::chooseRow(*list->tableViewForTesting(), row);
        ui::testing::settle();
        return detail;
    }
};

TEST_F(FirstDownloadFromHomeTest, EachChaptersCountIsTheQuestionsOfItsRun) {
    auto main = showMain();
    ASSERT_TRUE(main);
    // The start-up check has asked the centre (silently) before the user taps.
    ASSERT_TRUE(answered("/1.0/json/query"));
    dismissAlerts();
    ASSERT_FALSE(QBHelperUpdate::isHavefileName());

    // No bank: 章节练习 offers the download, which runs to its end.
    tapGrid(1);
    auto offer = waitForAlert();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->message(), os::Bundle::localizedString("libraryDwonMess"));
    ui::testing::pressAlertButton("下载");
    ASSERT_TRUE(waitFor([] { return ui::testing::findByIdentifier("updateSoftware") != nullptr; }));
    ASSERT_TRUE(waitFor([] { return !ui::testing::findByIdentifier("updateSoftware"); }, 30));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{});
    EXPECT_TRUE(QBHelperUpdate::isHavefileName());

    // Signed in, 章节练习 again: the exam menu, its chapter practice, the chapters.
    signInOnServer("demo", "demo1234");
    struct Case {
        std::vector<std::string> path;  // down to the chapter whose questions run
        std::string count;
    };
    const Case cases[] = {
        {{"词汇与语法", "动词时态", "一般现在时"}, "共4题"},
        {{"词汇与语法", "名词与冠词", "可数与不可数名词"}, "共3题"},
        {{"词汇与语法", "动词时态", "被动语态"}, "共2题"},  // a chapter the later packages brought
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.back());
        main->navigationController()->popToRootViewControllerAnimated(false);
        ui::testing::settle();
        tapGrid(1);
        ui::testing::settle();
        ASSERT_TRUE(ui::testing::findByIdentifier("toChapterPratice"));
        ui::testing::tapIdentifier("toChapterPratice");
        ui::testing::settle();
        std::string shown;
        for (const auto& name : c.path) shown = chooseChapter(name);
        EXPECT_EQ(shown, c.count);
        std::shared_ptr<ExammingViewController> run;
        ASSERT_TRUE(waitFor([&] {
            run = std::dynamic_pointer_cast<ExammingViewController>(topOf(*main));
            return run && run->loadNumberForTesting() == 0 && !run->isFirstHud();
        })) << "the run did not open";
        EXPECT_EQ("共" + std::to_string(run->testPager()->testArray.size()) + "题", shown);
        ui::testing::settle();
        if (ui::testing::findByIdentifier("styleLayer")) ui::testing::tapIdentifier("styleLayer");
        ui::testing::tapBack();
        ui::testing::settle();
        EXPECT_TRUE(chapterList()) << "back at the chapters";
    }
}

}  // namespace
