/*
 * Tests for the subject-choosing screen, built through the ChoiceFixture harness. Each test sets
 * the screen up as an opener would, with a subject list, an optional series and a series type,
 * shows it in a navigation controller, then drives its search bar, remember switch, introduction
 * pages and row taps. Network state comes from the fixture's server or from marking reachability
 * and the session offline. Assertions read the table rows, the stored defaults, the session and
 * any alerts. The case-table tests reset stored state at the top of each pass so that passes don't
 * leak into each other.
 */
#include "platform/os/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ScrollView.h"
#include "tests/choice/ChoiceFixture.h"

using os::Value;

namespace {

// Count defaults to the number 10, but callers also pass strings such as "276", which the rows
// test shows are displayed the same way.
QuoteProduct subject(const std::string& key, const std::string& value, Value count = 10) {
    return QuoteProduct(Value::object({{"Key", key}, {"Value", value}, {"Count", std::move(count)}}));
}

class SubjectScreenTest : public ChoiceFixture {
protected:
    void SetUp() override {
        ChoiceFixture::SetUp();
        // A true isFirstOpen marks the introduction as already seen, so the intro pages stay away
        // unless a test sets it back to false first.
        defaults().setBool(true, "isFirstOpen");
    }
    // The screen as the province screen pushes it.
    std::shared_ptr<SelectSubjectViewController> open(const std::vector<QuoteProduct>& list,
                                                      std::optional<QuoteName> series = std::nullopt, int seriesType = 2) {
        auto vc = ScreenRegistry::instantiateAs<SelectSubjectViewController>(SelectSubjectViewController::kIdentifier);
        vc->setTitle("华东");
        // The same list goes in as both array and arraycopy; the side-menu test at the end instead
        // passes an empty arraycopy and checks that the screen fills it from array.
        vc->setUp({list, list, seriesType, std::move(series)});
        env.show(std::make_shared<ui::NavigationController>(vc));
        return vc;
    }
    void offline() {
        os::Reachability::setTestStatus(os::Reachability::NotReachable);
        // Both flags are set; the introduction test lowers only the session flag and still gets
        // the network alert.
        app->setIsReachable(0);
    }
    // The three names differ in case and script, so the search cases can tell a case-sensitive
    // match from a case-blind one.
    const std::vector<QuoteProduct> grammar = {subject("Grammar", "grammar"), subject("grammar drills", "drills"),
                                               subject("听力 Grammar", "listen", "1207")};
};

TEST_F(SubjectScreenTest, LocalSearchFiltersTheWholeList) {
    offline();  // the screen keeps its opener's list
    auto vc = open(grammar);
    auto& bar = *vc->find_SearchBarForTesting();
    struct Case {
        const char* text;
        std::vector<std::string> rows;
    };
    // Matching is a case-sensitive substring test on the name: "Gram" finds "Grammar" and "听力
    // Grammar" but not "grammar drills", and an empty text restores all three rows.
    const Case cases[] = {
        {"Gram", {"Grammar", "听力 Grammar"}},
        {"gram", {"grammar drills"}},
        {"听力", {"听力 Grammar"}},
        {"Grammar drills", {}},
        {"", {"Grammar", "grammar drills", "听力 Grammar"}},
    };
    for (const auto& c : cases) {
        bar.setText(c.text);
        EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), c.rows) << "\"" << c.text << "\"";
    }

    // Cancel brings the whole list back only when nothing matched.
    bar.setText("listen");
    EXPECT_TRUE(rowTexts(*vc->tableViewForTesting()).empty());
    bar.cancel();
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()).size(), 3u);
    // "drills" matches one row, so the cancel below keeps that filtered row instead of restoring
    // the list.
    bar.setText("drills");
    bar.cancel();
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), std::vector<std::string>{"grammar drills"});
}

TEST_F(SubjectScreenTest, RowsShowNameRegistrationsAndTheSeriesIcon) {
    offline();
    // Series type 3 is passed so that the row icon can be checked; the subjects whose Value holds
    // "../" or a space are dropped from the table.
    auto vc = open({subject("Grammar", "grammar", 3861), subject("B", "b", "276"), subject("C", "../c"), subject("D", "d e")},
                   std::nullopt, 3);
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), (std::vector<std::string>{"Grammar", "B"}))
        << "unsafe names are not offered";
    auto cell = ui::testing::cellAt(*vc->tableViewForTesting(), 0);
    EXPECT_EQ(cell->style(), ui::TableViewCell::Style::Subtitle);
    // The Count is shown after "注册量:", and the next row shows the same format for a string count.
    EXPECT_EQ(cell->detailTextLabel().text(), "注册量:3861");
    EXPECT_EQ(ui::testing::cellAt(*vc->tableViewForTesting(), 1)->detailTextLabel().text(), "注册量:276");
    ASSERT_TRUE(cell->imageView().image());
    EXPECT_EQ(cell->imageView().image()->name(), "category_caikuai");
    EXPECT_EQ(vc->tableViewForTesting()->rectForRowAtIndexPath({0, 0}).height(), 60);
}

TEST_F(SubjectScreenTest, RepliesToTheEditionRequest) {
    offline();  // no request of its own: the replies below are the only ones
    struct Case {
        const char* name;
        const char* reply;  // nullptr: no reply came
        bool ok;
        std::vector<std::string> rows;
        std::vector<std::string> saved;
        const char* alert;
    };
    const Case cases[] = {
        {"the second province is the unclassified one",
         R"({"Body": [{"Province": "华东", "QuoteDetails": [{"Key": "A", "Value": "a"}], "seriesType": "4"},
                      {"Province": "无分类", "QuoteDetails": [{"Key": "B", "Value": "b", "Count": null},
                                                              {"Key": "C", "Value": "c"}], "seriesType": "4"}]})",
         true,
         {"B", "C"},
         {"b", "c"},
         nullptr},
        {"no unclassified province",
         R"({"Body": [{"Province": "华东", "QuoteDetails": [{"Key": "A", "Value": "a"}]}]})",
         true,
         {"Grammar", "grammar drills", "听力 Grammar"},
         {"x"},
         nullptr},
        {"Body null",
         R"({"Body": null, "Message": "没有该系列的科目"})",
         false,
         {"Grammar", "grammar drills", "听力 Grammar"},
         {"x"},
         "服务器数据不存在"},
        {"no reply", nullptr, false, {"Grammar", "grammar drills", "听力 Grammar"}, {"x"}, "requestFaile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts with a single stored X entry, so an expected saved list of {"x"} means
        // that the reply left storage untouched.
        defaults().setObject(Value::array({Value::object({{"Key", "X"}, {"Value", "x"}})}), "saveSubjectArr");
        auto vc = open(grammar);
        // The reply handler is called directly; an absent reply is passed as an empty Value
        // together with ok false.
        vc->didGetQuoteProduct(c.ok, c.reply ? *Value::parseJson(c.reply) : Value());
        EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), c.rows);
        EXPECT_EQ(values(defaults().arrayForKey("saveSubjectArr")), c.saved);
        if (c.alert) {
            auto alert = ui::testing::visibleAlert();
            ASSERT_TRUE(alert);
            // "requestFaile" in the table is a bundle key and is resolved here; other alert texts
            // are compared literally. The Body-null case expects a fixed text, not the server's
            // Message.
            std::string expected = std::string(c.alert) == "requestFaile" ? os::Bundle::localizedString("requestFaile")
                                                                          : std::string(c.alert);
            EXPECT_EQ(alert->message(), expected);
            EXPECT_EQ(alert->title(), "");
            ui::testing::pressAlertButton("确定");
            ui::testing::pump();
        } else {
            EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
        }
        // Only the case with a "无分类" province saves two entries, and then the series type is taken
        // from the reply's "4".
        if (c.saved.size() == 2) {
            EXPECT_EQ(vc->seriesTypeForTesting(), 4);
            // Stored whole, less what a property list cannot hold.
            defaults().reload();
            EXPECT_EQ(defaults().arrayForKey("saveSubjectArr").at(0), Value::object({{"Key", "B"}, {"Value", "b"}}));
        }
    }
}

TEST_F(SubjectScreenTest, TheSwitchDecidesWhereTheChoiceIsKept) {
    startServer();
    struct Case {
        bool remember = false;
        bool withSeries = false;
        bool savedBefore = false;
    };
    // Each field defaults to false, so these four rows cover remembering with and without a
    // series, and not remembering, with and without an earlier stored subject.
    const Case cases[] = {{.remember = true, .withSeries = true},
                          {.remember = true, .savedBefore = true},
                          {.withSeries = true, .savedBefore = true},
                          {}};
    // A crash from now on names the chosen subject, wherever it is kept.
    QBUncaughtExceptionHandler::setRaisesAgain(false);
    // Installed once for every pass; each pass then checks that a report taken at that moment
    // names the chosen subject's AppEName.
    InstallUncaughtExceptionHandler();
    const QuoteName series(Value::object({{"Key", "行业英语"}, {"Value", "tradeexam"}, {"seriesType", "4"}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "remember " << c.remember << ", series " << c.withSeries << ", saved before "
                                        << c.savedBefore);
        // The harness is reset and the three keys are removed so that each pass's stored state
        // comes only from its own case.
        fresh();
        for (const char* key : {"saveAppName", "saveQuoteName", "isSaveSubject"}) defaults().removeObjectForKey(key);
        if (c.savedBefore) defaults().setObject(Value::object({{"Key", "旧"}, {"Value", "tradebeijing"}}), "saveAppName");
        // An empty list is passed, so the rows that follow come only from the server's edition
        // reply.
        auto vc = open({}, c.withSeries ? std::optional<QuoteName>(series) : std::nullopt);
        ASSERT_TRUE(clientAnswered(vc->systemBll()));
        EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), kEditionKeys);
        EXPECT_FALSE(vc->saveSwitchForTesting()->isOn());
        // Toggling writes isSaveSubject at once, before any row is chosen, as the next two checks
        // show.
        if (c.remember) ui::testing::toggle(*vc->saveSwitchForTesting());
        EXPECT_EQ(defaults().boolForKey("isSaveSubject"), c.remember);
        EXPECT_EQ(vc->isSaveSubjectForTesting(), c.remember);

        // Searching "口语" leaves the oral-English subject as row 0, which is the subject every pass
        // chooses.
        ui::testing::type(*vc->find_SearchBarForTesting(), "口语");
        ui::testing::chooseRow(*vc->tableViewForTesting(), 0);
        ui::testing::settle();
        EXPECT_TRUE(mainScreenShown());
        EXPECT_FALSE(vc->find_SearchBarForTesting()->textField().isFirstResponder()) << "editing ended";
        defaults().reload();  // what was written to the file
        if (c.remember) {
            EXPECT_EQ(defaults().dictionaryForKey("saveAppName")["Value"].str(), "quenloworal");
            EXPECT_TRUE(app->userSession()["saveAppName"].isNone());
        } else {
            // When nothing is remembered, an earlier stored saveAppName is removed too, as the
            // savedBefore case shows.
            EXPECT_TRUE(defaults().objectForKey("saveAppName").isNone());
            EXPECT_EQ(app->userSession()["saveAppName"]["Value"].str(), "quenloworal");
        }
        // The series is stored only when the choice is remembered and the screen was given a
        // series; otherwise its Value reads as empty.
        EXPECT_EQ(defaults().dictionaryForKey("saveQuoteName")["Value"].str(), c.remember && c.withSeries ? "tradeexam" : "");
        EXPECT_EQ(QBHelper::getSubjectEName(), "quenloworal");
        EXPECT_EQ(reportOfASignalNow().fields["AppEName"].str(), "quenloworal");
        ASSERT_TRUE(waitFor([&] { return !app->userSession()["appInfo"].isNone(); }));

        // The switch's state is read back as the screen loads.
        auto again = open({});
        EXPECT_EQ(again->saveSwitchForTesting()->isOn(), c.remember);
        ASSERT_TRUE(clientAnswered(again->systemBll()));
    }
}

TEST_F(SubjectScreenTest, OfflineItShowsWhatItWasGivenAndKeepsTheChoiceInTheSession) {
    startServer();
    // isFirstOpen is false, yet no introduction appears offline, unlike in the online introduction
    // test below.
    defaults().setBool(false, "isFirstOpen");
    defaults().setBool(true, "isSaveSubject");
    defaults().setObject(Value::object({{"Key", "旧"}, {"Value", "tradebeijing"}}), "saveAppName");
    offline();
    auto vc = open(grammar);
    EXPECT_TRUE(server->requests().empty());
    EXPECT_FALSE(ui::testing::findByIdentifier("introPages"));
    EXPECT_EQ(vc->title(), "华东");
    // The stored switch is true, but offline the screen starts with it off, so the choice below
    // goes to the session and the stored subject is removed.
    EXPECT_FALSE(vc->isSaveSubjectForTesting()) << "the stored switch is not read";
    EXPECT_FALSE(vc->saveSwitchForTesting()->isOn());
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()).size(), 3u);

    // Row 1 is "grammar drills", whose Value "drills" is the one that ends up in the session.
    ui::testing::chooseRow(*vc->tableViewForTesting(), 1);
    ui::testing::settle();
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"断网提示"}) << "the app information cannot be fetched";
    EXPECT_TRUE(mainScreenShown()) << "the main screen opens all the same";
    EXPECT_TRUE(defaults().objectForKey("saveAppName").isNone());
    EXPECT_EQ(app->userSession()["saveAppName"]["Value"].str(), "drills");
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(SubjectScreenTest, IntroductionEndsOnTheEmptyPage) {
    startServer();
    defaults().setBool(false, "isFirstOpen");
    auto vc = open(grammar);
    auto intro = std::dynamic_pointer_cast<ui::ScrollView>(ui::testing::findByIdentifier("introPages"));
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro, vc->scrollViewForTesting());
    EXPECT_FALSE(vc->tableViewForTesting()->isScrollEnabled());
    ASSERT_TRUE(clientAnswered(vc->systemBll()));
    // A drag pages one page at most.
    for (int pages : {1, 1, -1, -1, 1, 1}) ui::testing::drag(*intro, {320.0 * pages, 0});
    EXPECT_FALSE(defaults().boolForKey("isFirstOpen"));
    EXPECT_TRUE(ui::testing::isVisible(*intro));

    // Ending while the session says offline shows the network alert.
    app->setIsReachable(0);
    // This drag reaches the empty fourth page, which sets isFirstOpen, hides the pages and lets
    // the table scroll. The rows were already filled by the answer above.
    ui::testing::drag(*intro, {320, 0});
    EXPECT_TRUE(defaults().boolForKey("isFirstOpen"));
    EXPECT_FALSE(ui::testing::isVisible(*intro));
    EXPECT_TRUE(vc->tableViewForTesting()->isScrollEnabled());
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"断网提示"});
    EXPECT_EQ(rowTexts(*vc->tableViewForTesting()), kEditionKeys);
}

TEST_F(SubjectScreenTest, FromTheSideMenuTheStoredListIsTheSearchBase) {
    startServer();
    auto stored = QuoteProduct::toList({subject("行业英语（北京）", "tradebeijing")});
    defaults().setObject(stored, "saveSubjectArr");
    auto opener = std::make_shared<HomeStandIn>();
    env.show(std::make_shared<ui::NavigationController>(opener));
    auto vc = ScreenRegistry::instantiateAs<SelectSubjectViewController>(SelectSubjectViewController::kIdentifier);
    // As the side menu opens it.
    vc->setUp({.array = QuoteProduct::offered(defaults().arrayForKey("saveSubjectArr")),
               .arraycopy = {},
               .seriesType = 4,
               .quoteName = std::nullopt});
    // The screen is presented wrapped with a back item; tapping that item's left button below
    // dismisses it without a choice.
    auto wrapper = ScreenRegistry::presentWithBack(*opener, vc);
    ASSERT_TRUE(vc->isViewLoaded());
    EXPECT_EQ(values(vc->arraycopyForTesting()), std::vector<std::string>{"tradebeijing"});
    EXPECT_EQ(values(vc->arrayForTesting()), std::vector<std::string>{"tradebeijing"});
    EXPECT_FALSE(vc->quoteNameForTesting());
    ASSERT_TRUE(clientAnswered(vc->systemBll()));
    ui::testing::settle();

    ui::testing::tap(*wrapper->topViewController()->navigationItem().leftBarButtonItem());
    ui::testing::settle();
    // Leaving without a choice stores nothing, either in the defaults or in the session.
    EXPECT_EQ(opener->presentedViewController(), nullptr);
    EXPECT_TRUE(defaults().objectForKey("saveAppName").isNone());
    EXPECT_TRUE(app->userSession()["saveAppName"].isNone());
}

}  // namespace
