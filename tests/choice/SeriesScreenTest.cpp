#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/os/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "tests/choice/ChoiceFixture.h"

using os::Value;

namespace {

class SeriesScreenTest : public ChoiceFixture {
protected:
    // Drags the introduction one page on (or back).
    static void page(ui::ScrollView& intro, int pages) { ui::testing::drag(intro, {intro.bounds().width() * pages, 0}); }

    std::shared_ptr<SelectSeriesViewController> launchAfterIntro() {
        defaults().setBool(true, "isFirstOpen");
        return launch();
    }

    // Taps a series and waits for its provinces.
    void tapSeries(SelectSeriesViewController& vc, int row) {
        ui::testing::chooseRow(*vc.tableViewForTesting(), row);
        ASSERT_TRUE(clientAnswered(vc.systemBll()));
        ui::testing::settle();
    }

    // Taps the refresh button and waits for the series list.
    void refresh(SelectSeriesViewController& vc) {
        ui::testing::tap(*vc.btnRefreshForTesting());
        ASSERT_TRUE(clientAnswered(vc.systemBll()));
        ui::testing::settle();
        EXPECT_FALSE(overlayShown());
    }

    static int findEvents() {
        int n = 0;
        for (const auto& r : os::Analytics::records())
            if (r.kind == "event" && r.name == "findSubject" && r.label == "查找科目") ++n;
        return n;
    }
};

TEST_F(SeriesScreenTest, FirstStartShowsTheIntroductionThenTheEditionSubjects) {
    startServer();
    auto vc = launch();
    ASSERT_TRUE(vc);
    auto intro = std::dynamic_pointer_cast<ui::ScrollView>(ui::testing::findByIdentifier("introPages"));
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->superview(), &env.window()) << "above everything in the window";
    EXPECT_EQ(intro->contentSize().width, 4 * 320);
    EXPECT_TRUE(intro->isPagingEnabled());
    for (const char* id : {"introduce1", "introduce2", "introduce3"}) {
        auto picture = std::dynamic_pointer_cast<ui::ImageView>(ui::testing::findByIdentifier(id));
        ASSERT_TRUE(picture) << id;
        EXPECT_TRUE(picture->image()) << id;
    }
    EXPECT_FALSE(vc->tableViewForTesting()->isScrollEnabled());
    EXPECT_EQ(values(defaults().arrayForKey("saveSeriesArr")), (std::vector<std::string>{"quenlowexam"}));

    // Back and forth over the three pictures changes nothing.
    page(*intro, 1);
    page(*intro, 1);
    page(*intro, -1);
    page(*intro, 1);
    EXPECT_TRUE(ui::testing::findByIdentifier("introPages"));
    EXPECT_FALSE(defaults().boolForKey("isFirstOpen"));
    EXPECT_TRUE(requestsTo("/GetQuoteProductByCounts/quenlowexam").empty());

    // The empty fourth page ends it and asks for the built-in series without a tap.
    page(*intro, 1);
    EXPECT_FALSE(ui::testing::findByIdentifier("introPages"));
    EXPECT_TRUE(defaults().boolForKey("isFirstOpen"));
    EXPECT_TRUE(vc->tableViewForTesting()->isScrollEnabled());
    ASSERT_TRUE(clientAnswered(vc->systemBll()));
    ui::testing::settle();
    auto subjects = top<SelectSubjectViewController>();
    ASSERT_TRUE(subjects) << "a series with a \"无分类\" province goes straight to its subjects";
    ASSERT_TRUE(clientAnswered(subjects->systemBll()));
    EXPECT_EQ(rowTexts(*subjects->tableViewForTesting()), kEditionKeys);
    EXPECT_EQ(values(defaults().arrayForKey("saveSubjectArr")), kEditionValues);
    EXPECT_EQ(subjects->seriesTypeForTesting(), 4);
    EXPECT_FALSE(subjects->scrollViewForTesting()) << "the introduction is over";
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << testing::PrintToString(alertMessages());
    vc->startClick();
    EXPECT_EQ(requestsTo("/GetQuoteProductByCounts/quenlowexam").size(), 2u) << "the introduction ends once";

    // Back on the series screen its list is as it was.
    ui::testing::tapBack();
    ui::testing::settle();
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), std::vector<std::string>{"Quenlow"});
}

// On the pad the pages are as wide as the screen, so a swipe a screen wide turns a page and the
// empty fourth page is within the finger's reach: the introduction ends there too.
TEST_F(SeriesScreenTest, OnThePadTheIntroductionEndsAtItsEmptyPage) {
    struct PadScreen {
        ui::Window& window;
        ui::Rect phone = ui::Screen::bounds();
        explicit PadScreen(ui::Window& w) : window(w) {
            ui::Screen::setBounds({0, 0, 768, 1024});
            window.setFrame(ui::Screen::bounds());
        }
        ~PadScreen() {
            ui::Screen::setBounds(phone);
            window.setFrame(phone);
        }
    } pad(env.window());
    startServer();
    auto vc = launch();
    ASSERT_TRUE(vc);
    auto intro = std::dynamic_pointer_cast<ui::ScrollView>(ui::testing::findByIdentifier("introPages"));
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->contentSize().width, 4 * 768);
    for (int i = 0; i < 2; ++i) ui::testing::drag(*intro, {768, 0});
    EXPECT_TRUE(ui::testing::findByIdentifier("introPages")) << "the third picture";
    ui::testing::drag(*intro, {768, 0});
    EXPECT_FALSE(ui::testing::findByIdentifier("introPages"));
    EXPECT_TRUE(defaults().boolForKey("isFirstOpen"));
    EXPECT_TRUE(vc->tableViewForTesting()->isScrollEnabled());
}

// Offline on the pad, the introduction passed: the refresh button runs across the list.
TEST_F(SeriesScreenTest, OnThePadTheRefreshButtonRunsAcrossTheList) {
    env.useScreen(ui::Screen::kPadSize);
    serverGone();
    os::Reachability::setTestStatus(os::Reachability::NotReachable);
    auto vc = launch();
    ASSERT_TRUE(vc);
    ui::testing::pressAlertButton("取消");
    ui::testing::pump();
    page(*std::dynamic_pointer_cast<ui::ScrollView>(ui::testing::findByIdentifier("introPages")), 3);
    ASSERT_TRUE(vc->btnRefreshForTesting());
    EXPECT_EQ(vc->btnRefreshForTesting()->frame(), ui::Rect(0, 0, 768, 44));
    EXPECT_EQ(vc->tableViewForTesting()->frame().width(), 768);
}

TEST_F(SeriesScreenTest, ASeriesWithoutRegionsGoesStraightToItsSubjects) {
    startServer();
    auto vc = launchAfterIntro();
    ASSERT_TRUE(vc);
    EXPECT_FALSE(ui::testing::findByIdentifier("introPages"));
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), std::vector<std::string>{"Quenlow"});
    EXPECT_FALSE(vc->btnRefreshForTesting());

    tapSeries(*vc, 0);
    auto saved = defaults().dictionaryForKey("saveQuoteName");
    EXPECT_EQ(saved["Value"].str(), "quenlowexam");
    EXPECT_EQ(saved["seriesType"], Value("4"));
    auto subjects = top<SelectSubjectViewController>();
    ASSERT_TRUE(subjects);
    ASSERT_TRUE(subjects->quoteNameForTesting());
    EXPECT_EQ(subjects->quoteNameForTesting()->Value(), "quenlowexam");
    EXPECT_EQ(values(subjects->arraycopyForTesting()), kEditionValues);
    EXPECT_EQ(values(defaults().arrayForKey("saveSubjectArr")), kEditionValues);
    ASSERT_TRUE(clientAnswered(subjects->systemBll()));
    EXPECT_EQ(subjects->title(), "Quenlow");
    EXPECT_EQ(vc->provincesArrayForTesting().size(), 2u);
    EXPECT_EQ(requestsTo("/GetQuoteProductByCounts/quenlowexam").size(), 2u) << "the tap's and the subject screen's";
}

TEST_F(SeriesScreenTest, ProvinceThenSubjectThenTheRememberedChoice) {
    startServer();
    auto vc = launchAfterIntro();
    ASSERT_TRUE(vc);
    // The server's series list comes only through the refresh button.
    vc->setRefreshTool();
    refresh(*vc);
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), (std::vector<std::string>{"Quenlow", "行业英语"}));
    EXPECT_TRUE(vc->btnRefreshForTesting()->isHidden());

    tapSeries(*vc, 1);
    auto provinces = top<SelectProvinceViewController>();
    ASSERT_TRUE(provinces) << "no \"无分类\": the province screen";
    EXPECT_EQ(provinces->title(), "行业英语");
    EXPECT_EQ(rowTexts(*provinces->tableViewForTesting()), (std::vector<std::string>{"北京", "上海"}));
    auto cell = ui::testing::cellAt(*provinces->tableViewForTesting(), 1);
    ASSERT_TRUE(cell->imageView().image());
    EXPECT_EQ(cell->imageView().image()->name(), "category_qita");
    EXPECT_NEAR(cell->imageView().image()->size().width, ui::Image::imageNamed("category_qita")->size().width * 0.3, 0.01);
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCell::AccessoryType::DisclosureIndicator);
    ASSERT_TRUE(provinces->navigationItem().backBarButtonItem());
    EXPECT_EQ(provinces->navigationItem().backBarButtonItem()->title(), "返回");

    // Tapped without running the loop, so that the screen is seen before its own request returns.
    provinces->tableViewForTesting()->tapRow({0, 1});
    auto subjects = top<SelectSubjectViewController>();
    ASSERT_TRUE(subjects);
    EXPECT_EQ(values(subjects->arrayForTesting()), std::vector<std::string>{"tradeshanghai"}) << "the province's subjects";
    EXPECT_EQ(subjects->quoteNameForTesting()->Value(), "tradeexam");
    EXPECT_EQ(subjects->seriesTypeForTesting(), 4);
    // The screen asks for the edition's own series as it loads and shows its "无分类" subjects.
    ASSERT_TRUE(clientAnswered(subjects->systemBll()));
    ui::testing::settle();
    EXPECT_EQ(requestsTo("/GetQuoteProductByCounts/quenlowexam").size(), 1u);
    EXPECT_EQ(rowTexts(*subjects->tableViewForTesting()), kEditionKeys);

    ui::testing::toggle(*subjects->saveSwitchForTesting());
    EXPECT_TRUE(defaults().boolForKey("isSaveSubject"));
    ui::testing::chooseRow(*subjects->tableViewForTesting(), 0);
    ui::testing::settle();
    EXPECT_TRUE(mainScreenShown());
    EXPECT_EQ(defaults().dictionaryForKey("saveAppName")["Value"].str(), "quenlowcore");
    EXPECT_EQ(defaults().dictionaryForKey("saveQuoteName")["Value"].str(), "tradeexam");
    EXPECT_TRUE(app->userSession()["saveAppName"].isNone());
    EXPECT_EQ(QBHelper::getSubjectEName(), "quenlowcore");
    ASSERT_TRUE(waitFor([&] { return !app->userSession()["appInfo"].isNone(); }));
    EXPECT_EQ(requestsTo("/user/AppInfo/quenlowcore").size(), 1u);

    // Remembered: the next start opens the main screen.
    defaults().reload();
    launch();
    EXPECT_TRUE(mainScreenShown());
}

TEST_F(SeriesScreenTest, OfflineIntroductionEndAndRefresh) {
    serverGone();
    os::Reachability::setTestStatus(os::Reachability::NotReachable);
    auto vc = launch();
    ASSERT_TRUE(vc);
    ASSERT_EQ(alertTitles(), std::vector<std::string>{"断网提示"});
    ui::testing::pressAlertButton("取消");
    ui::testing::pump();

    page(*std::dynamic_pointer_cast<ui::ScrollView>(ui::testing::findByIdentifier("introPages")), 3);
    // The network alert and the refresh button; the provinces request is still made and fails.
    ASSERT_TRUE(vc->btnRefreshForTesting());
    EXPECT_TRUE(ui::testing::isVisible(*vc->btnRefreshForTesting()));
    EXPECT_EQ(vc->btnRefreshForTesting()->frame(), ui::Rect(0, 0, 320, 44));
    ASSERT_TRUE(clientAnswered(vc->systemBll()));
    ui::testing::pump();
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{os::Bundle::localizedString("alertNetwork"),
                                                         os::Bundle::localizedString("requestFaile")}))
        << "the network alert first, then the failed request's";
    auto failure = ui::testing::visibleAlert();
    EXPECT_EQ(failure->title(), "");
    ui::testing::pressAlertButton("确定");
    ui::testing::pressAlertButton("取消");
    ui::testing::pump();
    EXPECT_TRUE(top<SelectSeriesViewController>()) << "nothing was pushed";

    // Refresh while offline: the network alert again.
    ui::testing::tap(*vc->btnRefreshForTesting());
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"断网提示"});
    ui::testing::pressAlertButton("取消");
    ui::testing::pump();

    // Online again, but the server does not answer: the button stays, the list too.
    os::Reachability::setTestStatus(os::Reachability::ReachableViaOther);
    ui::testing::pump();
    ASSERT_EQ(app->isReachable(), 1);
    refresh(*vc);
    EXPECT_TRUE(ui::testing::isVisible(*vc->btnRefreshForTesting()));
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), std::vector<std::string>{"Quenlow"});
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    // With the server back the list is the server's and the button goes.
    startServer();
    refresh(*vc);
    EXPECT_FALSE(ui::testing::isVisible(*vc->btnRefreshForTesting()));
    EXPECT_EQ(values(QuoteName::toList(vc->seriesForTesting())), (std::vector<std::string>{"quenlowexam", "tradeexam"}));
    EXPECT_EQ(values(defaults().arrayForKey("saveSeriesArr")), std::vector<std::string>{"quenlowexam"})
        << "kept: the key was there";
}

TEST_F(SeriesScreenTest, ASlowServerDoesNotFreezeTheRefresh) {
    // A server that takes the connection and never answers.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ServerApi::setApiBaseUrl("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/api/");

    auto vc = launchAfterIntro();
    ASSERT_TRUE(vc);
    vc->setRefreshTool();
    ui::testing::tap(*vc->btnRefreshForTesting());
    // The tap has returned with the request under way: the loop goes on, the overlay shows.
    bool ticked = false;
    os::RunLoop::main().post([&] { ticked = true; });
    ASSERT_TRUE(waitFor([&] { return ticked && overlayShown(); }));
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), std::vector<std::string>{"Quenlow"});

    // The server gives up: the overlay goes, the refresh button stays for another try.
    ::close(fd);
    ASSERT_TRUE(waitFor([&] { return !overlayShown(); }));
    ui::testing::settle();
    EXPECT_TRUE(ui::testing::isVisible(*vc->btnRefreshForTesting()));
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), std::vector<std::string>{"Quenlow"});
}

TEST_F(SeriesScreenTest, SubjectFoundBySearchIsChosenForThisSessionOnly) {
    startServer();
    auto vc = launchAfterIntro();
    ASSERT_TRUE(vc);
    ui::testing::type(*vc->find_SearchBarForTesting(), "口语");
    ASSERT_TRUE(clientAnswered(vc->systemBll()));
    EXPECT_EQ(findEvents(), 2) << "one per change of the text";
    EXPECT_EQ(requestsTo("/GetAppENameAndQuoteEName/%E5%8F%A3%E8%AF%AD").size(), 1u);
    EXPECT_TRUE(vc->isFindSuccessForTesting());
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), std::vector<std::string>{"英语口语"});

    ui::testing::chooseRow(*vc->tableViewForTesting(), 0);
    ui::testing::settle();
    EXPECT_TRUE(mainScreenShown());
    EXPECT_EQ(app->userSession()["saveAppName"]["Value"].str(), "quenloworal");
    EXPECT_TRUE(defaults().objectForKey("saveAppName").isNone());
    EXPECT_TRUE(defaults().objectForKey("saveQuoteName").isNone()) << "a subject is no series";
    ASSERT_TRUE(waitFor([&] { return !app->userSession()["appInfo"].isNone(); }));

    // Not remembered: the next start shows the series screen again.
    defaults().reload();
    EXPECT_TRUE(launch());
}

TEST_F(SeriesScreenTest, SearchThatFailsOrIsCancelledShowsTheSeries) {
    startServer();
    auto vc = launchAfterIntro();
    ASSERT_TRUE(vc);
    auto& bar = *vc->find_SearchBarForTesting();

    // Nothing found: the series list, with the built-in series.
    ui::testing::type(bar, "zz");
    ASSERT_TRUE(clientAnswered(vc->systemBll()));
    EXPECT_FALSE(vc->isFindSuccessForTesting());
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), std::vector<std::string>{"Quenlow"});

    // Found, then cancelled: the series list, and a tap asks for provinces again.
    bar.setText("行业");
    ASSERT_TRUE(clientAnswered(vc->systemBll()));
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), (std::vector<std::string>{"行业英语（北京）", "行业英语（上海）"}));
    int events = findEvents();
    bar.cancel();
    EXPECT_EQ(findEvents(), events + 1);
    EXPECT_FALSE(vc->isFindSuccessForTesting());
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), std::vector<std::string>{"Quenlow"});
    tapSeries(*vc, 0);
    EXPECT_TRUE(top<SelectSubjectViewController>());
    ASSERT_TRUE(clientAnswered(top<SelectSubjectViewController>()->systemBll()));
    ui::testing::tapBack();
    ui::testing::settle();

    // Cancelled while the answer is on its way: the answer is not shown.
    bar.setText("英语");
    bar.cancel();
    ASSERT_TRUE(clientAnswered(vc->systemBll()));
    EXPECT_FALSE(vc->isFindSuccessForTesting());
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), std::vector<std::string>{"Quenlow"});
}

}  // namespace
