/*
 * Drives the study-records hub and the lists it opens against the reference server: wrong answers
 * grouped by subject, by time band and by error count, the favourites tab and its own screen, and
 * learning records restored into answering runs. hub() pushes the hub, and showTab waits for the
 * one tab that loads from the server. open() taps a row and waits for either a new top screen or a
 * toast. leaveRun() waits for a restored run's pages to load and taps its notice away before
 * popping it. record() and writeRecords() build the property-list file the learning-record lists
 * read.
 */
#include "core/session/ScreenKit.h"
#include "platform/os/PropertyList.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/answering/PracticeRecords.h"
#include "records/study/ErrorRedoDetailViewController.h"
#include "records/study/ErrorRedoViewController.h"
#include "records/study/LearningRecordViewController.h"
#include "records/study/MainLearningRecordViewController.h"
#include "records/study/MyFavoriteViewController.h"
#include "records/study/MyFavoritesDetailViewController.h"
#include "records/study/RecordRows.h"
#include "tests/records/StudyRecordsFixture.h"
#include "tests/support/HostileFront.h"

namespace recordstest {
namespace {

class HubTest : public StudyRecordsTest {
protected:
    std::shared_ptr<MainLearningRecordViewController> hub() {
        auto vc = push<MainLearningRecordViewController>();
        vc->setTitle("学习记录");
        return vc;
    }
    void showTab(MainLearningRecordViewController& vc, ui::Button& tab) {
        ui::testing::tap(tab);
        // Only the tab tagged 2 is waited for. A visible table, a visible empty label or an alert
        // shows that its request has ended.
        if (tab.tag() == 2)
            waitFor([&] {
                return !vc.recordTableViewForTesting()->isHidden() || !vc.nilLabelForTesting()->isHidden() ||
                       ui::testing::visibleAlert();
            });
    }
    // The tab shown again, as a user does it: the wrong answers' tab, then this one.
    void showTabAgain(MainLearningRecordViewController& vc, ui::Button& tab) {
        overlaysGone();
        // Tapping the wrong-answers tab first makes the next tap a real switch, so the tab loads
        // again.
        ui::testing::tap(*vc.redoBtnForTesting());
        showTab(vc, tab);
    }
    // Taps a row and waits for what it opens (or for the toast).
    template <class T>
    std::shared_ptr<T> open(ui::TableView& table, int row) {
        auto before = nav->topViewController();
        // Removing an earlier toast makes the wait and the caller's toast() see only one raised by
        // this tap.
        if (auto shown = env.window().viewWithTag(kit::kToastTag)) shown->removeFromSuperview();
        ui::testing::chooseRow(table, row);
        waitFor([&] { return nav->topViewController() != before || !toast().empty(); });
        ui::testing::settle();
        return std::dynamic_pointer_cast<T>(nav->topViewController());
    }
    // Leaves a restored run without saving it again, once its pages have loaded (they load in real
    // time, under a progress overlay that takes every touch) and the question style's notice,
    // which covers the window, is tapped away, as a user must.
    void leaveRun() {
        if (auto exam = std::dynamic_pointer_cast<ExammingViewController>(nav->topViewController())) {
            // Popping while pages still load, or while the first progress overlay is up, would
            // leave that overlay taking every touch in later steps.
            EXPECT_TRUE(waitFor([&] { return exam->loadNumberForTesting() == 0 && !exam->isFirstHud(); }))
                << "pages still loading";
        }
        ui::testing::settle();
        if (ui::testing::findByIdentifier("styleLayer")) ui::testing::tapIdentifier("styleLayer");
        ui::testing::settle();
        nav->popViewControllerAnimated(false);
        ui::testing::settle();
        overlaysGone();
    }
    // A learning record of the sample bank's questions.
    static Value record(const Value& mode, const std::string& chapter, const std::string& saveTime,
                        const std::vector<std::pair<std::string, std::string>>& replies, const std::string& current,
                        const std::string& ids, const std::string& type = "ATEST") {
        Value entries = Value::array();
        // Each reply pair becomes a TestsRecord entry. The paper names its question IDs under
        // ATestid, or under JDTestid for any other type, and goes into TestsJSON as a JSON string.
        for (const auto& [id, reply] : replies) entries.push_back(Value::object({{"AllTestID", id}, {"Reply", reply}}));
        Value paper = Value::object(
            {{"Body",
              Value::object({{"ID", 0},
                             {"Name", chapter},
                             {"Sessions", Value::array({Value::object(
                                              {{"Type", type}, {type == "ATEST" ? "ATestid" : "JDTestid", ids}})})}})}});
        return Value::object({{"ReplyRecord", Value::object({{"ExamingMode", mode},
                                                             {"ChapterName", chapter},
                                                             {"SaveTime", saveTime},
                                                             {"TestsRecord", entries},
                                                             {"CurrentID", current}})},
                              {"TestsJSON", paper.toJson()}});
    }
    static void writeRecords(const Value& list) {
        // The directory may not exist yet in a fresh home, so it is created before the demo user's
        // file is written.
        std::filesystem::create_directories(QBHelper::learningRecordSavePath());
        ASSERT_TRUE(os::PropertyList::write(list, lrFile("demo")));
    }
};

TEST_F(HubTest, WrongAnswerOrdersOpenTheirCategoriesWithBandCodes) {
    auto vc = hub();
    EXPECT_EQ(rowTextsWithDetail(*vc->recordTableViewForTesting()),
              (std::vector<std::string>{"按科目显示", "遗忘曲线", "出错频率"}));

    // Offline: the network alert, nothing asked, nothing opened.
    app->setIsReachable(0);
    size_t asked = server->requests().size();
    ui::testing::chooseRow(*vc->recordTableViewForTesting(), 0);
    EXPECT_EQ(alertMessage(), text("alertNetwork"));
    closeAlerts();
    ui::testing::settle();
    EXPECT_EQ(server->requests().size(), asked);
    EXPECT_EQ(nav->topViewController(), vc);
    app->setIsReachable(os::Reachability::ReachableViaOther);

    auto bySubject = open<ErrorRedoViewController>(*vc->recordTableViewForTesting(), 0);
    ASSERT_TRUE(bySubject);
    EXPECT_EQ(bySubject->title(), "按科目显示");
    // The sample bank has eight subjects with wrong answers. The first row joins the title and the
    // count with |, as 名词与冠词|共9题.
    ASSERT_EQ(bySubject->redoArrayForTesting().size(), 8u) << bySubject->redoArrayForTesting().toJson();
    auto shown = rowTextsWithDetail(*bySubject->redoTableViewForTesting());
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown.front(), "名词与冠词|共9题");
    nav->popViewControllerAnimated(false);

    auto byTime = open<ErrorRedoViewController>(*vc->recordTableViewForTesting(), 1);
    ASSERT_TRUE(byTime);
    std::vector<std::pair<int, std::string>> bands;
    // Each band is read as its ID with its title and count. Band 3 has no wrong answers.
    for (const auto& r : byTime->redoArrayForTesting().items())
        bands.emplace_back(r["ID"].intValue(), r["Title"].str() + " " + r["TestsCount"].stringValue());
    EXPECT_EQ(bands,
              (std::vector<std::pair<int, std::string>>{{1, "当天 3"}, {2, "三天内 3"}, {3, "一周内 0"}, {4, "更久的 23"}}));
    // A band without wrong answers says so and opens nothing.
    ui::testing::chooseRow(*byTime->redoTableViewForTesting(), 2);
    ASSERT_TRUE(byTime->hudViewForTesting());
    EXPECT_EQ(byTime->hudViewForTesting()->look().labelText, "一周内错题数为0");
    EXPECT_EQ(nav->topViewController(), byTime);
    auto detail = open<ErrorRedoDetailViewController>(*byTime->redoTableViewForTesting(), 3);
    ASSERT_TRUE(detail);
    // The detail screen takes the band's ID, 4, as its sbjid, and sends one TestToTime request
    // naming band 4.
    EXPECT_EQ(detail->sbjid(), "4");
    EXPECT_EQ(detail->testsCountForTesting(), 23);
    EXPECT_TRUE(waitFor([&] { return requestsTo("/TestToTime/quenlowcore/20/1/4").size() == 1; }));

    // bandCode maps a band title to its code. 错三次或以上 gives 1 from the error-count list, and a
    // title with markup around it gives 0.
    EXPECT_EQ(recordrows::bandCode("更久的"), 4);
    EXPECT_EQ(recordrows::bandCode("错三次或以上"), 1);
    EXPECT_EQ(recordrows::bandCode("<b>当天</b>"), 0);
}

TEST_F(HubTest, FailedCategoryRequests) {
    auto vc = hub();
    struct Case {
        int row;
        const char* path;
        const char* reply;
        bool opens;  // else the "requestFaile" toast
    };
    // A null Body opens an empty list, while an empty Body array from the time bands counts as a
    // failure. Malformed subject entries still open, and their missing or odd fields show as
    // blanks.
    const Case cases[] = {
        {0, "exam/errortest/subjectinfolist", R"({"Body":null,"Message":"x"})", true},  // opens empty
        {0, "exam/errortest/subjectinfolist", "no reply", false},
        {1, "exam/errortest/GetListToTime", R"({"Body":[]})", false},
        {2, "exam/errortest/GetListToErrorCount", "no reply", false},
        {0, "exam/errortest/subjectinfolist", R"({"Body":[{"Subject1":"<img src=x onerror=alert(1)>"},7]})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.reply);
        server->setRawReply(c.path, c.reply);
        auto list = open<ErrorRedoViewController>(*vc->recordTableViewForTesting(), c.row);
        if (!c.opens) {
            EXPECT_FALSE(list);
            EXPECT_EQ(toast(), text("requestFaile"));
            continue;
        }
        ASSERT_TRUE(list);
        if (list->redoArrayForTesting().empty()) {
            EXPECT_FALSE(list->hideLabelForTesting()->isHidden());
            EXPECT_TRUE(list->redoTableViewForTesting()->isHidden());
        } else {
            EXPECT_EQ(rowTextsWithDetail(*list->redoTableViewForTesting()),
                      (std::vector<std::string>{"<img src=x onerror=alert(1)>|共题", "|共题"}));
        }
        // Each case starts again from the hub with no lists above it.
        nav->popToViewController(vc.get(), false);
    }
}

TEST_F(HubTest, FavouritesTabAndList) {
    auto vc = hub();
    showTab(*vc, *vc->myFavBtnForTesting());
    auto rows = rowTextsWithDetail(*vc->recordTableViewForTesting());
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "名词与冠词|共5题");
    auto detail = open<MyFavoritesDetailViewController>(*vc->recordTableViewForTesting(), 0);
    ASSERT_TRUE(detail);
    // The first favourites subject has ID 101 and five questions.
    EXPECT_EQ(detail->sbjid(), "101");
    EXPECT_EQ(detail->testsCountForTesting(), 5);
    leaveRun();
    // Coming back from the run keeps the favourites tab selected and sends that tab's request
    // again.
    EXPECT_EQ(vc->currentRecordTypeForTesting(), 2) << "the tab lasts";
    ASSERT_TRUE(requestsDone()) << "the tab's own request on return";

    // A failed transfer is no empty list; an empty answer is.
    server->setRawReply("favour/FavourInfo", "no reply");
    showTabAgain(*vc, *vc->myFavBtnForTesting());
    EXPECT_EQ(alertMessage(), text("requestFaile"));
    EXPECT_TRUE(vc->nilLabelForTesting()->isHidden());
    closeAlerts();
    server->setRawReply("favour/FavourInfo", R"({"Body":[]})");
    showTabAgain(*vc, *vc->myFavBtnForTesting());
    waitFor([&] { return !vc->nilLabelForTesting()->isHidden(); });
    EXPECT_TRUE(vc->recordTableViewForTesting()->isHidden());

    // The favourites reply that comes after a switch to another tab reads no rows into it.
    // The tabs' action is called, not tapped: once the request's overlay shows it covers the tabs.
    vc->selectRecord(vc->myFavBtnForTesting().get());
    vc->selectRecord(vc->redoBtnForTesting().get());
    ASSERT_TRUE(waitFor([] { return AbstractService::requestsInFlight() == 0; }));
    waitFor([&] { return !overlayShown(); });
    EXPECT_EQ(rowTextsWithDetail(*vc->recordTableViewForTesting()),
              (std::vector<std::string>{"按科目显示", "遗忘曲线", "出错频率"}));

    // Offline: the network alert, no request.
    overlaysGone();
    app->setIsReachable(0);
    size_t asked = requestsTo("/FavourInfo/quenlowcore").size();
    ui::testing::tap(*vc->myFavBtnForTesting());
    // Offline, a tap on the tab raises exactly one alert and sends no favourites request.
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(requestsTo("/FavourInfo/quenlowcore").size(), asked);
    app->setIsReachable(os::Reachability::ReachableViaOther);
    closeAlerts();

    // The favourites' own screen lists the same six subjects. Going back from a subject's
    // questions asks for the counts again, and a failure there leaves its empty label hidden.
    auto list = push<MyFavoriteViewController>();
    waitFor([&] { return !list->myTableViewForTesting()->isHidden(); });
    EXPECT_EQ(rowTextsWithDetail(*list->myTableViewForTesting()).size(), 6u);
    // Back from a subject's questions the counts are asked for again.
    ASSERT_TRUE(open<MyFavoritesDetailViewController>(*list->myTableViewForTesting(), 0));
    ASSERT_TRUE(requestsDone());
    overlaysGone();
    server->setRawReply("favour/FavourInfo", "no reply");
    ui::testing::tapBack();
    EXPECT_EQ(alertMessage(), text("requestFaile"));
    EXPECT_TRUE(list->labelHideForTesting()->isHidden());
}

// Lists the server refuses with an HTTP error status are no empty lists: the server's reason shows
// (whatever the refusal carried) and no list opens.
TEST_F(HubTest, ARefusedListIsNoEmptyOne) {
    using testsupport::HostileFront;
    // The front answers both list paths with a 401 whose Body is an empty array and whose Message
    // is 请先登录. The empty array must not be read as an empty list.
    HostileFront front(server->apiRoot());
    const auto refusal = HostileFront::replying(401, R"({"Body":[],"Message":"请先登录"})");
    front.answer("/api/1.0/json/favour/FavourInfo/", refusal);
    front.answer("/api/1.0/json/exam/errortest/subjectinfolist/", refusal);
    ServerApi::setApiBaseUrl(front.root() + "/api/");
    auto vc = hub();
    // The wrong answers by subject.
    EXPECT_FALSE(open<ErrorRedoViewController>(*vc->recordTableViewForTesting(), 0));
    EXPECT_EQ(toast(), "请先登录");
    // The favourites' tab, and the favourites' own screen.
    overlaysGone();
    showTab(*vc, *vc->myFavBtnForTesting());
    EXPECT_EQ(alertMessage(), "请先登录");
    EXPECT_TRUE(vc->nilLabelForTesting()->isHidden());
    closeAlerts();
    auto list = push<MyFavoriteViewController>();
    ASSERT_TRUE(waitFor([] { return ui::testing::visibleAlert() != nullptr; }));
    EXPECT_EQ(alertMessage(), "请先登录");
    EXPECT_TRUE(list->labelHideForTesting()->isHidden());
    closeAlerts();
    // Two favourites requests reached the front: one from the tab and one from the favourites' own
    // screen.
    EXPECT_EQ(front.asked("/api/1.0/json/favour/FavourInfo/"), 2u);
    ServerApi::setApiBaseUrl(server->apiBaseUrl());
}

TEST_F(HubTest, LearningRecordsOfTheSubjectAndTheirRestore) {
    // The file holds two quenlowcore elements and one for another bank. Only the later quenlowcore
    // element's two records are listed. The broken record still makes a row, with its name and
    // time parts left blank.
    Value q1to5 = record(0, "一般现在时", "2014-03-02 20:15:00", {{"1", "A"}, {"3", "B"}, {"4", "C"}, {"5", ""}, {"6", "D"}},
                         "5", "1,3,4,5,6");
    Value older = record(1, "旧的", "2014-03-01 08:00:00", {{"1", "B"}}, "1", "1");
    Value broken = Value::object({{"ReplyRecord", Value::object({{"SaveTime", "2014"}})}, {"TestsJSON", "{not json"}});
    writeRecords(
        Value::array({Value::object({{"SoftEName", "quenlowcore"}, {"LearningRecordArr", Value::array({older})}}),
                      Value::object({{"SoftEName", "quenlowlisten"}, {"LearningRecordArr", Value::array({older})}}),
                      Value::object({{"SoftEName", "quenlowcore"}, {"LearningRecordArr", Value::array({q1to5, broken})}})}));
    auto vc = hub();
    showTab(*vc, *vc->learnRecoBtnForTesting());
    EXPECT_EQ(rowTextsWithDetail(*vc->recordTableViewForTesting()),
              (std::vector<std::string>{"【练习模式】 一般现在时|2014年03月02日 20:15:00", "【练习模式】 |2014年月日 "}))
        << "the later element wins";

    // Q3 has left the bank: Q4 to Q6 take their own replies, judged as their pages judge them.
    auto exam = open<ExammingViewController>(*vc->recordTableViewForTesting(), 0);
    ASSERT_TRUE(exam);
    const auto& run = exam->testPager()->testArray;
    ASSERT_EQ(run.size(), 4u);
    std::vector<std::string> replies;
    for (const auto& q : run) {
        replies.push_back(q->AllTestID.value_or("") + "=" + q->reply.value_or(""));
        if (!q->reply.value_or("").empty()) {
            EXPECT_EQ(q->state, q->reply == q->Answer ? Questions::kRight : Questions::kWrong) << *q->AllTestID;
        }
    }
    EXPECT_EQ(replies, (std::vector<std::string>{"1=A", "4=C", "5=", "6=D"}));
    // The saved current question, 5, is third in the run once 3 is dropped.
    EXPECT_EQ(exam->testPager()->currentTest, run[2]);
    EXPECT_EQ(exam->setupForTesting().originalMode, ExamMode::Practice);
    EXPECT_EQ(exam->setupForTesting().redoMode, ExamMode::Test);
    EXPECT_EQ(exam->setupForTesting().chapterName, "一般现在时");
    EXPECT_TRUE(exam->setupForTesting().testsJSON["Body"].isObject());
    leaveRun();

    // No question of the record in the bank: the toast, nothing opens.
    EXPECT_FALSE(open<ExammingViewController>(*vc->recordTableViewForTesting(), 1));
    EXPECT_EQ(toast(), text("nodataMessage"));

    // Nobody signed in: the empty state.
    app->userSession().erase("userInfo");
    showTabAgain(*vc, *vc->learnRecoBtnForTesting());
    EXPECT_FALSE(vc->nilLabelForTesting()->isHidden());
    EXPECT_TRUE(vc->recordTableViewForTesting()->isHidden());
}

TEST_F(HubTest, ARestoreWhoseCurrentQuestionIsGoneOpensAtTheFirstAndFreeTextStaysUnjudged) {
    writeRecords(Value::array({Value::object(
        {{"SoftEName", "quenlowcore"},
         {"LearningRecordArr",
          Value::array({record(1, "测验", "2014-03-02 20:15:00", {{"1", "A"}, {"3", "B"}}, "3", "1,3"),
                        record(0, "翻译", "2014-03-02 20:15:00", {{"31", "我的译文"}}, "31", "31", "JDTEST")})}})}));
    // A Test-mode record whose current question, 3, is missing from the bank, and a JDTEST record
    // holding a free-text reply.
    auto list = push<LearningRecordViewController>();
    EXPECT_TRUE(list->nullRecordViewForTesting()->isHidden());
    auto exam = open<ExammingViewController>(*list->learningRecordTableViewForTesting(), 0);
    ASSERT_TRUE(exam);
    // With the saved current question gone, the run opens at its first question.
    EXPECT_EQ(exam->testPager()->currentTest, exam->testPager()->testArray.front());
    EXPECT_EQ(exam->setupForTesting().originalMode, ExamMode::Test);
    leaveRun();
    exam = open<ExammingViewController>(*list->learningRecordTableViewForTesting(), 1);
    ASSERT_TRUE(exam);
    EXPECT_EQ(exam->testPager()->currentTest->reply, "我的译文");
    // A free-text reply is restored as written and marked kFreeText instead of right or wrong.
    EXPECT_EQ(exam->testPager()->currentTest->state, Questions::kFreeText);
}

// A record is the user's file to edit: a mode that is none opens in practice at the first
// question, and its row names the mode it opens in.
TEST_F(HubTest, ARecordsModeIsReadCheckedFromItsRowToItsRun) {
    struct Case {
        const char* what;
        Value mode;
        const char* row;
        ExamMode opens;
        bool atSavedQuestion;
    };
    // Mode 7 and the text x are not modes, so each row says practice and the run opens at the
    // first question. The text 1 reads as Test mode and opens at the saved question 5, which is
    // run[2].
    const Case cases[] = {
        {"a number that is no mode", Value(7), "【练习模式】 损坏", ExamMode::Practice, false},
        {"a text that is no number", Value("x"), "【练习模式】 损坏", ExamMode::Practice, false},
        {"a mode's number as text", Value("1"), "【测验模式】 损坏", ExamMode::Test, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeRecords(Value::array({Value::object(
            {{"SoftEName", "quenlowcore"},
             {"LearningRecordArr", Value::array({record(c.mode, "损坏", "2014-03-02 20:15:00",
                                                        {{"1", "A"}, {"4", "C"}, {"5", ""}}, "5", "1,4,5")})}})}));
        auto list = push<LearningRecordViewController>();
        EXPECT_EQ(rowTextsWithDetail(*list->learningRecordTableViewForTesting()),
                  (std::vector<std::string>{std::string(c.row) + "|2014年03月02日 20:15:00"}));
        auto exam = open<ExammingViewController>(*list->learningRecordTableViewForTesting(), 0);
        ASSERT_TRUE(exam);
        EXPECT_EQ(exam->setupForTesting().originalMode, c.opens);
        const auto& run = exam->testPager()->testArray;
        ASSERT_EQ(run.size(), 3u);
        EXPECT_EQ(exam->testPager()->currentTest, c.atSavedQuestion ? run[2] : run.front());
        leaveRun();
        // leaveRun pops the run, and this pop removes the list, so the next case pushes a fresh
        // list over its newly written file.
        nav->popViewControllerAnimated(false);
        ui::testing::settle();
    }
}

}  // namespace
}  // namespace recordstest
