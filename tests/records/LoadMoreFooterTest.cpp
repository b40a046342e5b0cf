// The pull-up footer: when a release fetches, what it says, and how it gives the list room.
#include <gtest/gtest.h>

#include "platform/os/Bundle.h"
#include "platform/ui/Testing.h"
#include "records/notes/LoadMoreFooterView.h"

namespace {

// A list 400 high over 600 of content (the end lies at offset 200) with the footer under it, the
// way a screen wires them: every scroll event and the end of each drag go to the footer.
struct List : ui::ScrollViewDelegate, LoadMoreFooterViewDelegate {
    void scrollViewDidScroll(ui::ScrollView& sv) override { footer->loadMoreScrollViewDidScroll(sv); }
    void scrollViewDidEndDragging(ui::ScrollView& sv, bool) override { footer->loadMoreshScrollViewDidEndDragging(sv); }
    void loadMoreTableFooterDidTriggerRefresh(LoadMoreFooterView&) override { ++triggers; }
    bool loadMoreTableFooterDataSourceIsLoading(LoadMoreFooterView&) override { return busy; }

    std::shared_ptr<ui::ScrollView> sv;
    std::shared_ptr<LoadMoreFooterView> footer;
    int triggers = 0;
    bool busy = false;
};

class LoadMoreFooterTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_shared<List>();
        list->sv = env.window().add<ui::ScrollView>(ui::Rect{0, 0, 320, 400});
        list->sv->setContentSize({320, 600});
        list->footer = list->sv->add<LoadMoreFooterView>(ui::Rect{0, 0, 320, 40});
        list->footer->setDelegate(list);
        list->sv->setDelegate(list);
    }
    // A drag pulling the list `over` points past its end, in steps, released unless told not to.
    void pull(std::vector<double> overs, bool release = true) {
        ASSERT_TRUE(list->sv->beginDrag());
        for (double over : overs) list->sv->moveBy({0, 200 + over - list->sv->contentOffset().y});
        if (release) list->sv->endDrag();
    }
    std::string text() const { return list->footer->statusLabel()->text(); }

    ui::testing::Environment env;
    std::shared_ptr<List> list;
};

TEST_F(LoadMoreFooterTest, AReleaseMoreThanSixtyPointsPastTheEndFetches) {
    struct Case {
        const char* name;
        std::vector<double> overs;
        bool busy = false;
        int triggers;
        int stateBeforeRelease;
    };
    const Case cases[] = {
        {.name = "exactly 60", .overs = {30, 60}, .triggers = 0, .stateBeforeRelease = LoadMoreFooterView::kNormal},
        {.name = "61", .overs = {30, 61}, .triggers = 1, .stateBeforeRelease = LoadMoreFooterView::kPulling},
        {.name = "pulled back under 60", .overs = {80, 59}, .triggers = 0, .stateBeforeRelease = LoadMoreFooterView::kNormal},
        {.name = "the list says it is loading",
         .overs = {100},
         .busy = true,
         .triggers = 0,
         .stateBeforeRelease = LoadMoreFooterView::kNormal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        list->busy = c.busy;
        pull(c.overs, false);
        EXPECT_EQ(list->footer->state(), c.stateBeforeRelease);
        EXPECT_EQ(list->footer->arrowTurned(), c.stateBeforeRelease == LoadMoreFooterView::kPulling);
        list->sv->endDrag();
        EXPECT_EQ(list->triggers, c.triggers);
        EXPECT_EQ(list->sv->contentSize().height, c.triggers ? 660 : 600) << "room for the footer while fetching";
        EXPECT_EQ(text(), c.triggers ? "加载中..." : "上拉即可加载更多...");
    }
}

TEST_F(LoadMoreFooterTest, WhileLoadingScrollingChangesNothingUntilTheFetchEnds) {
    pull({61});
    ASSERT_EQ(list->footer->state(), LoadMoreFooterView::kLoading);
    EXPECT_TRUE(list->footer->activityView()->isAnimating());
    EXPECT_TRUE(list->footer->arrowView()->isHidden());
    pull({300}, false);
    EXPECT_EQ(list->footer->state(), LoadMoreFooterView::kLoading);
    EXPECT_EQ(text(), "加载中...");
    list->sv->endDrag();
    EXPECT_EQ(list->triggers, 2) << "a release fetches in any state while the list does not say it is busy";
    EXPECT_EQ(list->sv->contentSize().height, 720);

    list->footer->loadMoreshScrollViewDataSourceDidFinishedLoading(*list->sv);
    EXPECT_EQ(list->footer->state(), LoadMoreFooterView::kNormal);
    EXPECT_EQ(text(), "上拉即可加载更多...");
    EXPECT_FALSE(list->footer->activityView()->isAnimating());
    EXPECT_FALSE(list->footer->arrowView()->isHidden());
    EXPECT_EQ(list->sv->contentSize().height, 660);
}

TEST_F(LoadMoreFooterTest, AReleaseWithoutAScrollEventFirstStillFetches) {
    list->sv->setContentOffset({0, 290});  // not a drag: the footer ignores the scroll
    EXPECT_EQ(list->footer->state(), LoadMoreFooterView::kNormal);
    list->footer->loadMoreshScrollViewDidEndDragging(*list->sv);
    EXPECT_EQ(list->triggers, 1);
    EXPECT_EQ(list->footer->state(), LoadMoreFooterView::kLoading);
}

// A list shorter than its view ends at the view's top: at rest it is not past its end, a pull down
// from the top is no pull up, and a pull up counts from where it rests.
TEST_F(LoadMoreFooterTest, AShortListIsPulledFromWhereItRests) {
    list->sv->setContentSize({320, 150});
    list->sv->alwaysBounceVertical = true;  // as a table does
    const struct {
        const char* name;
        double dy;  // the drag, up the list when positive
        int triggers;
    } drags[] = {{"a pull down from the top", -100, 0}, {"a short pull up", 40, 0}, {"up by 61", 61, 1}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(list->sv->beginDrag());
        list->sv->moveBy({0, d.dy});
        EXPECT_EQ(LoadMoreFooterView::overshoot(*list->sv), d.dy);
        list->sv->endDrag();
        EXPECT_EQ(list->triggers, d.triggers);
        list->sv->setContentOffset({0, 0});
    }
}

}  // namespace
