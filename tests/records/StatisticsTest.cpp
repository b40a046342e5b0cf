/*
 * Tests the statistics screen in two layers. StatisticsViewController::rowsOf is checked alone: it
 * turns a reply body into display rows of name, done share and right share, and puts a 总进度 total
 * row second. The screen tests then push the real screen in the StudyRecordsTest world against the
 * reference server. They check the loaded table, its layout and its one request, and they check
 * that a failed reply shows an alert titled 统计分析 with the table hidden.
 */
#include "records/study/StatisticsViewController.h"
#include "tests/records/StudyRecordsFixture.h"

namespace recordstest {
namespace {

// Counts go in as Values so that a case can give them as numbers or as text.
Value item(const char* name, Value past, Value right, Value total) {
    return Value::object({{"Name", name}, {"PastNum", past}, {"RightNum", right}, {"TestNum", total}});
}

// Each row is flattened to "name done right" so that one vector comparison checks both the order
// and the formatting.
std::vector<std::string> rows(const Value& body) {
    std::vector<std::string> out;
    Value shown = StatisticsViewController::rowsOf(body);
    for (const auto& r : shown.items())
        out.push_back(r["Name"].str() + " " + r["PastPercentage"].str() + " " + r["RightPercentage"].str());
    return out;
}

TEST(StatisticsRowsTest, TheTotalRowIsSecondAndSharesNeverDivideByZero) {
    struct Case {
        const char* name;
        Value body;
        std::vector<std::string> rows;
    };
    // Done share is PastNum/TestNum and right share is RightNum/PastNum. In the first case, 10/40
    // gives 25.0% and 8/10 gives 80.0%. The total row sums the counts: 10/60 gives 16.7% and 8/10
    // gives 80.0%. A zero divisor shows 0.0%.
    const Case cases[] = {
        {"two chapters",
         Value::array({item("词汇", 10, 8, 40), item("阅读", 0, 0, 20)}),
         {"词汇 25.0% 80.0%", "总进度 16.7% 80.0%", "阅读 0.0% 0.0%"}},
        {"one chapter", Value::array({item("词汇", 3, 1, 16)}), {"词汇 18.8% 33.3%", "总进度 18.8% 33.3%"}},
        {"counts as text",
         Value::array({item("词汇", "3", "3", "16"), item("阅读", "1", "0", "4")}),
         {"词汇 18.8% 100.0%", "总进度 20.0% 75.0%", "阅读 25.0% 0.0%"}},
        {"a zero divisor", Value::array({item("空", 5, 2, 0)}), {"空 0.0% 40.0%", "总进度 0.0% 40.0%"}},
        {"items that are no items",
         Value::array({Value(7), Value::null(), item("<b>x</b>", 1, 1, 1)}),
         {" 0.0% 0.0%", "总进度 100.0% 100.0%", " 0.0% 0.0%", "<b>x</b> 100.0% 100.0%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows(c.body), c.rows);
    }
}

class StatisticsTest : public StudyRecordsTest {};

TEST_F(StatisticsTest, ShowsEachChapterOfTheSignedInUserWithTheTotalSecond) {
    auto vc = push<StatisticsViewController>();
    ASSERT_TRUE(waitFor([&] { return !vc->StatisticsTableViewForTesting()->isHidden(); }));
    // The first row is not under the navigation bar.
    auto& table = *vc->StatisticsTableViewForTesting();
    EXPECT_GE(table.convertRectToView(table.bounds(), nullptr).minY(), 64);
    std::vector<std::string> shown;
    for (int i = 0; i < vc->StatisticsTableViewForTesting()->numberOfRowsInSection(0); ++i) {
        auto cell = std::dynamic_pointer_cast<StatisticsTableCell>(
            ui::testing::cellAt(*vc->StatisticsTableViewForTesting(), i));
        ASSERT_TRUE(cell);
        shown.push_back(cell->labChapter->text() + " " + cell->labRightPercentage->text());
    }
    // demo's seeded wrong answers count as done, none of them right.
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0], "词汇与语法 0.0%");
    EXPECT_EQ(shown[1], "总进度 0.0%");
    // The whole table comes from exactly one request.
    EXPECT_EQ(requestsTo("/sys/Statistics/quenlowcore").size(), 1u);

    // A title, and each percentage column headed, its heading above it and on screen.
    EXPECT_EQ(vc->navigationItem().title(), "统计分析");
    auto cell = std::dynamic_pointer_cast<StatisticsTableCell>(ui::testing::cellAt(table, 0));
    for (auto [heading, column] :
         {std::pair{"完成率", cell->labFinished.get()}, std::pair{"正确率", cell->labRightPercentage.get()}}) {
        auto head = ui::testing::findByText(heading);
        ASSERT_TRUE(head) << heading;
        // Both rects are in window points, so a heading and its column compare across cells.
        auto h = head->convertRectToView(head->bounds(), nullptr), c = column->convertRectToView(column->bounds(), nullptr);
        // Each heading is centred over its column within a point and sits wholly above it.
        EXPECT_NEAR(h.midX(), c.midX(), 1) << heading;
        EXPECT_LE(h.maxY(), c.minY()) << heading;
        EXPECT_GE(h.minY(), 64) << heading << " lies under the navigation bar";
        EXPECT_FALSE(ui::testing::isCutOff(static_cast<ui::Label&>(*head))) << heading;
    }
}

TEST_F(StatisticsTest, AFailureShowsItsAlertAndNoTable) {
    struct Case {
        const char* reply;
        const char* message;
    };
    // An empty body, a null body and a body that is a string all show the no-data message. Only a
    // reply that is not JSON shows the request-failure message.
    const Case cases[] = {
        {R"({"Body":[]})", "nodataMessage"},
        {R"({"Body":null,"Message":"请先登录"})", "nodataMessage"},
        {R"({"Body":"总进度"})", "nodataMessage"},
        {"<html>", "requestFaile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        server->setRawReply("sys/Statistics", c.reply);
        auto vc = push<StatisticsViewController>();
        EXPECT_EQ(alertText(), "统计分析|" + text(c.message));
        EXPECT_TRUE(vc->StatisticsTableViewForTesting()->isHidden());
        // The alert is closed and the screen popped so that the next case starts from a clear
        // stack.
        closeAlerts();
        nav->popViewControllerAnimated(false);
    }
}

}  // namespace
}  // namespace recordstest
