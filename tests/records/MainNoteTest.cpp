// My notes against the reference server: paging, edits and deletions, and a note's question
// opened on the answering screen with its notes changed there.
#include "platform/ui/AlertView.h"
#include "records/notes/MainNoteViewController.h"
#include "tests/records/NotesFixture.h"

namespace notestest {
namespace {

class MainNoteTest : public NotesTest {
protected:
    // My notes pushed as the home screen pushes it; waits for its first page.
    std::shared_ptr<MainNoteViewController> openMyNotes() {
        // Pushed without animation, as the home screen does, so the only thing left to wait for is
        // the first page's reply.
        auto vc = ScreenRegistry::instantiateAs<MainNoteViewController>(MainNoteViewController::kIdentifier);
        nav->pushViewController(vc, false);
        // The flag stays set until the first page's reply has been applied, so its clearing marks
        // the list as filled.
        EXPECT_TRUE(waitFor([&] { return !vc->isFirstInToViewForTesting(); })) << "the first page did not come";
        ui::testing::settle();
        // Waits one HUD animation plus a tenth of a second, so a HUD raised for the load is gone
        // before the test taps rows.
        ui::testing::wait(ui::HUD::kAnimation + 0.1);
        return vc;
    }
    static std::function<bool()> pageIn(const std::shared_ptr<MainNoteViewController>& vc) {
        // The predicate captures the controller's shared pointer by value and turns true once the
        // controller no longer has a next-page load pending; it is passed to waitForRequests so a
        // reply counts only once it is on the list.
        return [vc] { return !vc->isNextPageForTesting(); };
    }
    // The view of a row's note text (row = note index + 1), scrolled into view.
    static ui::View::Ptr textOf(MainNoteViewController& vc, int index) {
        auto cell = ui::testing::cellAt(*vc.myTableViewForTesting(), index + 1);
        // Row 0 is not a note, so note index 3 is row 4; the result is null when that row has no
        // cell.
        return cell ? cell->contentView().viewWithTag(101) : nullptr;
    }
    static void tapIn(MainNoteViewController& vc, int index, const std::string& title) {
        auto cell = ui::testing::cellAt(*vc.myTableViewForTesting(), index + 1);
        ASSERT_TRUE(cell);
        // The search is limited to this row's cell, so a button of the same title in another row
        // cannot be tapped instead.
        ui::testing::tap(*ui::testing::findByText(title, cell.get()));
    }
    // The answering screen opened from a note, once its pages have loaded, without its style notice.
    std::shared_ptr<ExammingViewController> answeringScreen() {
        std::shared_ptr<ExammingViewController> exam;
        EXPECT_TRUE(waitFor([&] {
            exam = std::dynamic_pointer_cast<ExammingViewController>(nav->topViewController());
            // All four must hold: the answering screen on top, its view loaded, no pages still
            // loading (load number 0), and its first HUD gone.
            return exam && exam->isViewLoaded() && exam->loadNumberForTesting() == 0 && !exam->isFirstHud();
        })) << "the question did not open";
        ui::testing::settle();
        // The style notice is dismissed before the HUD wait so the test starts on a bare question.
        if (exam) exam->hideStyleHud();
        ui::testing::wait(ui::HUD::kAnimation + 0.1);
        return exam;
    }
    // Counts the requests for one page of my notes, for example pageRequests(2) for
    // "/GetMyNotes/quenlowcore/2".
    size_t pageRequests(int page) { return requestsTo("/GetMyNotes/quenlowcore/" + std::to_string(page)).size(); }
};

TEST_F(MainNoteTest, PagesComeAsTheListIsPulledUp) {
    auto vc = openMyNotes();
    EXPECT_EQ(vc->title(), "我的笔记");
    EXPECT_EQ(vc->nameLableForTesting()->text(), "小林");
    // Page 1 without note 614, whose question the bank has deleted.
    EXPECT_EQ(listed(vc->noteArrayForTesting()), (std::vector<std::int64_t>{601, 609, 612, 502, 501, 628, 627, 626, 625}));
    EXPECT_TRUE(ui::testing::findByText("4月")) << "more than ten days back: the month, and the day apart";
    // A pull past the footer's threshold asks for the page after the last one loaded.
    pullUp(*vc->myTableViewForTesting());
    waitForRequests("/GetMyNotes/quenlowcore/2", 1, pageIn(vc));
    // The nine notes of page 1 plus five from page 2 make fourteen.
    EXPECT_EQ(vc->noteArrayForTesting().size(), 14u);
    EXPECT_EQ(vc->nextPageForTesting(), 2);
    pullUp(*vc->myTableViewForTesting());
    waitForRequests("/GetMyNotes/quenlowcore/3", 1, pageIn(vc));
    EXPECT_EQ(toast(), "没数据了");
    // Page 3 comes back empty, so the toast shows and the next page stays at 2.
    EXPECT_EQ(vc->nextPageForTesting(), 2);
}

TEST_F(MainNoteTest, AnEditReloadsItsPageAndADeletionLeavesTheRowsBelowTheirOwnNotes) {
    auto vc = openMyNotes();
    tapIn(*vc, 3, "选项");
    tapIn(*vc, 3, "编辑");
    ASSERT_TRUE(vc->updateNoteVCForTesting());
    // Editing stores the note's question id in the session under ALLTESTID before the save.
    EXPECT_EQ(app->userSession()["ALLTESTID"], Value("1")) << "the note's question, for the save";
    ui::testing::clearAndType(*vc->updateNoteVCForTesting()->noteTextViewForTesting(), "502 改过");
    ui::testing::tap("保存");
    // The second request for page 1 is the reload after the save; the first came when the screen
    // opened.
    waitForRequests("/GetMyNotes/quenlowcore/1", 2, [&] { return vc->noteArrayForTesting().at(3).noteStr == "502 改过"; });
    // Still nine: the reload replaces page 1 rather than adding to it.
    EXPECT_EQ(vc->noteArrayForTesting().size(), 9u);
    EXPECT_EQ(requestsTo("/SetUserNoteByID/quenlowcore/1").size(), 1u);

    tapIn(*vc, 2, "选项");
    tapIn(*vc, 2, "删除");
    ui::testing::pressAlertButton("确定");
    // Row 2 holds note 612; the delete needs the alert's confirmation before the request goes out.
    waitForRequests("/DeleteUserNote/612/quenlowcore", 1, [&] { return vc->noteArrayForTesting().size() == 8u; });
    // Note 502 moves up from index 3 to 2, and tapping that row must open 502's question, number
    // 1, not that of the deleted note.
    EXPECT_EQ(vc->noteArrayForTesting().at(2).NID, 502);
    ui::testing::tap(*textOf(*vc, 2));
    ASSERT_TRUE(waitFor([&] { return !requestsTo("/FTbyAID/quenlowcore/1").empty(); }))
        << "the row below opens its own question";
    ASSERT_TRUE(waitFor(
        [&] { return static_cast<bool>(std::dynamic_pointer_cast<ExammingViewController>(nav->topViewController())); }));
}

TEST_F(MainNoteTest, ANoteChangedOnItsQuestionShowsOnReturnWithoutARequest) {
    auto vc = openMyNotes();
    ASSERT_EQ(vc->noteArrayForTesting().at(8).NID, 625);
    ui::testing::tap(*textOf(*vc, 8));
    auto exam = answeringScreen();
    ASSERT_TRUE(exam);
    // The answering screen opened from a note is set up with unSaveRecord on and isAllow off.
    EXPECT_TRUE(exam->setupForTesting().unSaveRecord);
    EXPECT_FALSE(exam->setupForTesting().isAllow);
    EXPECT_EQ(exam->testPager()->currentTest->AllTestID, "13");

    exam->openMyNote();
    std::shared_ptr<AllNoteViewController> notes;
    ASSERT_TRUE(waitFor([&] {
        notes = std::dynamic_pointer_cast<AllNoteViewController>(nav->topViewController());
        return notes && notes->isViewLoaded() && notes->isFirstViewForTesting() == 0;
    }));
    ui::testing::settle();
    ui::testing::tap("选项");
    ui::testing::tap("编辑");
    ui::testing::clearAndType(*notes->myNoteVCForTesting()->updateNoteVCForTesting()->noteTextViewForTesting(), "在题目里改的");
    ui::testing::tap("保存");
    // The third request for question 13's notes follows the save made on that screen.
    waitForRequests("/GetAllNoteByAID/quenlowcore/13/1", 3);
    // Taken after the save, so only requests made on the way back are counted.
    size_t before = pageRequests(1);
    ui::testing::tapBack();
    ui::testing::settle();
    // The first back leaves the question's notes, the second leaves the answering screen.
    ui::testing::tapBack();
    ui::testing::settle();
    ASSERT_EQ(nav->topViewController(), vc);
    EXPECT_EQ(vc->noteArrayForTesting().at(8).noteStr, "在题目里改的");
    EXPECT_TRUE(ui::testing::findByText("在题目里改的"));
    EXPECT_EQ(pageRequests(1), before) << "no request on return";

    // Deleted there: gone here.
    ui::testing::tap(*textOf(*vc, 8));
    exam = answeringScreen();
    ASSERT_TRUE(exam);
    exam->openMyNote();
    ASSERT_TRUE(waitFor([&] {
        notes = std::dynamic_pointer_cast<AllNoteViewController>(nav->topViewController());
        return notes && notes->isViewLoaded() && notes->isFirstViewForTesting() == 0;
    }));
    ui::testing::settle();
    ui::testing::tap("选项");
    ui::testing::tap("删除");
    ui::testing::pressAlertButton("确定");
    // The count runs on from the first visit: reopening adds the fourth request and the delete the
    // fifth.
    waitForRequests("/GetAllNoteByAID/quenlowcore/13/1", 5);
    ui::testing::tapBack();
    ui::testing::settle();
    ui::testing::tapBack();
    ui::testing::settle();
    // Nine notes less the one deleted on the question screen, with no new page request.
    EXPECT_EQ(vc->noteArrayForTesting().size(), 8u);
    EXPECT_FALSE(ui::testing::findByText("在题目里改的"));
    EXPECT_EQ(pageRequests(1), before);
}

// A load-more's reply is the page it asked for, whatever the rows have been used for while it was
// under way: a row's options and an edit name the page of their own note.
TEST_F(MainNoteTest, ALoadMoreLandsOnItsPageWhateverTheRowsDidMeanwhile) {
    struct Case {
        const char* name;
        std::function<void(MainNoteViewController&)> meanwhile;
    };
    const Case cases[] = {
        {.name = "a row's options opened", .meanwhile = [](MainNoteViewController& vc) { tapIn(vc, 0, "选项"); }},
        {.name = "a note edited, its page reloaded first",
         .meanwhile =
             [this](MainNoteViewController& vc) {
                 tapIn(vc, 3, "选项");
                 tapIn(vc, 3, "编辑");
                 ASSERT_TRUE(vc.updateNoteVCForTesting());
                 ui::testing::clearAndType(*vc.updateNoteVCForTesting()->noteTextViewForTesting(), "502 改过");
                 ui::testing::tap("保存");
                 waitForRequests("/GetMyNotes/quenlowcore/1", 2,
                                 [&] { return vc.noteArrayForTesting().at(3).noteStr == "502 改过"; });
             }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Records are cleared each case, so the page counts start from zero and a fresh screen is
        // opened.
        server->clearRecords();
        auto vc = openMyNotes();
        server->setSlowDelay(600);
        // My-notes replies are held back 600 ms, so page 2 is still under way while the rows are
        // used.
        server->setReplyFault("exam/GetMyNotes", refserver::ReplyFault::Slow);
        pullUp(*vc->myTableViewForTesting());
        // The page 2 request must be out before the rows are touched, or the case would test
        // nothing.
        ASSERT_TRUE(waitFor([&] { return pageRequests(2) == 1; }));
        c.meanwhile(*vc);
        // Lets the held replies through, the reload of page 1 in the edit case among them.
        server->releaseStalls();
        waitForRequests("/GetMyNotes/quenlowcore/2", 1, pageIn(vc));
        std::vector<std::pair<std::int64_t, int>> pages;  // each note with its page
        // indexPage is the page each note came from, which the rows' options and edits name.
        for (const auto& n : vc->noteArrayForTesting()) pages.emplace_back(n.NID, n.indexPage);
        EXPECT_EQ(pages, (std::vector<std::pair<std::int64_t, int>>{{601, 1},
                                                                    {609, 1},
                                                                    {612, 1},
                                                                    {502, 1},
                                                                    {501, 1},
                                                                    {628, 1},
                                                                    {627, 1},
                                                                    {626, 1},
                                                                    {625, 1},
                                                                    {624, 2},
                                                                    {623, 2},
                                                                    {622, 2},
                                                                    {621, 2},
                                                                    {620, 2}}));
        EXPECT_EQ(vc->nextPageForTesting(), 2);
        ui::testing::tapBack();
        ui::testing::settle();
    }
}

TEST_F(MainNoteTest, AQuestionThatCannotBeBuiltSaysSo) {
    auto vc = openMyNotes();
    // A question whose Sessions list is empty cannot be built into a question to answer.
    server->setRawReply("exam/FTbyAID", R"({"Body":{"ID":1,"Name":"x","Sessions":[]}})");
    ui::testing::tap(*textOf(*vc, 0));
    ASSERT_TRUE(waitFor([&] { return toast() == os::Bundle::localizedString("notCaption"); }));
    // My notes stays on top: nothing is pushed for a question that failed.
    EXPECT_EQ(nav->topViewController(), vc);
}

using PadMainNoteTest = OnThePad<MainNoteTest>;

// On the pad a first page of a few short notes does not fill the list: its footer shows and a
// pull brings the next page.
TEST_F(PadMainNoteTest, AFirstPageShorterThanTheListTakesAPullForTheNext) {
    // Six notes are added by this user on questions 1, 2, 4, 5, 6 and 7 before the list is opened.
    for (int aid : {1, 2, 4, 5, 6, 7}) addAs("13912345678", "Study2014", aid, "平板上的笔记" + std::to_string(aid));
    auto vc = openMyNotes();
    auto table = vc->myTableViewForTesting();
    // The six new notes and 608 make seven rows on page 1.
    ASSERT_EQ(vc->noteArrayForTesting().size(), 7u) << "six new notes and 608; the replies make no rows";
    ASSERT_LT(table->contentSize().height, table->frame().height()) << "the first page fits the pad's list";
    EXPECT_TRUE(ui::testing::isVisible(*table->tableFooterView()));
    pullUp(*table);
    waitForRequests("/GetMyNotes/quenlowcore/2", 1, pageIn(vc));
    ASSERT_EQ(vc->noteArrayForTesting().size(), 8u);
    // Note 504 arrives last, on page 2, with its text found in the table as stored.
    EXPECT_EQ(vc->noteArrayForTesting().back().NID, 504);
    EXPECT_TRUE(ui::testing::findByText("<b>advice</b> 名词，advise 动词。", table.get()));
}

}  // namespace
}  // namespace notestest
