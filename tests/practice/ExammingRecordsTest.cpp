// What the answering screen keeps for the signed-in user: the learning-record list, the resume
// point and the result lists, read back from the files; favourites on the server; the notes.
#include "platform/os/AtomicFile.h"
#include "platform/ui/AlertView.h"
#include "tests/practice/ExammingFixture.h"

namespace practicetest {
namespace {

class NotesStandIn : public ui::ViewController, public NotesScreen {
public:
    // Keeps the last value handed in, so the test can read the list the notes screen was given; a
    // setter that is never called leaves its field as it was constructed.
    void setJson(const Value& v) override { json = v; }
    void setMyNoteJson(const Value& v) override { myNoteJson = v; }
    // json receives the list the test checks as all notes, and myNoteJson the user's own; json is
    // still None afterwards when setJson was never called.
    Value json, myNoteJson;
};

// Page loads that finish only when the test lets them (a slow page in the browser).
class HeldLoads : public ui::ScriptedWebEngine {
public:
    // With hold off this is the scripted engine's load; with hold on the load is only queued,
    // neither started nor finished, so the view's pending-load count stays raised until release.
    void load(ui::WebView& wv, const ui::WebPage& page) override {
        if (!hold) return ScriptedWebEngine::load(wv, page);
        // The view is kept as a weak_ptr, so a view destroyed while its load is held is skipped
        // rather than kept alive by the engine.
        held.emplace_back(std::static_pointer_cast<ui::WebView>(wv.shared_from_this()), page.loadId);
    }
    // Clears hold before replaying, so any load begun from the callbacks goes straight through;
    // std::exchange empties held first, so the vector is never changed while it is iterated.
    void release() {
        hold = false;
        // Each view still alive gets start and then finish for its own load id, in the order the
        // loads were held.
        for (auto& [weak, id] : std::exchange(held, {}))
            if (auto wv = weak.lock()) wv->engineDidStart(id), wv->engineDidFinish(id);
    }
    bool hold = false;
    std::vector<std::pair<std::weak_ptr<ui::WebView>, std::uint64_t>> held;
};

const std::string kNoteButton = "noteClick/%E7%AC%94%E8%AE%B0";  // the page's 笔记

// Every test here starts signed in as the fixture's user, so records and favourites are filed
// under that user.
class RecordsTest : public ExammingTest {
protected:
    void SetUp() override {
        ExammingTest::SetUp();
        signIn();
    }
    // A chapter practice as the chapter list opens it.
    std::shared_ptr<ExammingViewController> chapter(const std::string& name, int start = 0) {
        return open(run(4), 0, start, [&](ExammingSetup& s) {
            s.functionState = StudyFunction::ChapterPractice;
            s.chapterName = name;
            s.chapterID = "1011";
            s.testsJSON = Value::object({{"ID", 1011}, {"Name", name}, {"Sessions", Value::array()}});
            s.isAllow = true;
        });
    }
    // Leaves by the bar's back item, as a user does.
    void leave(ExammingViewController&) {
        ui::testing::tapBack();
        ui::testing::settle();
    }
    // One name per top-level entry, in file order, so a test can see which subject's entry comes
    // first.
    static std::vector<std::string> subjects(const Value& list) {
        std::vector<std::string> out;
        for (const auto& e : list.items()) out.push_back(e["SoftEName"].stringValue());
        return out;
    }
};

TEST_F(RecordsTest, TheLearningRecordListKeepsFivePerSubjectNewestFirst) {
    // Index 1 is question "2"; answering B there puts "B" in the second TestsRecord slot and
    // leaves the other three replies as "".
    auto vc = chapter("一般现在时", 1);
    answerCurrent("B");
    leave(*vc);
    auto list = readPlist(lrFile());
    ASSERT_EQ(list.size(), 1u);
    const Value& record = list.at(0)["LearningRecordArr"].at(0);
    EXPECT_EQ(list.at(0)["SoftEName"], Value("quenlowcore"));
    EXPECT_EQ(record["ReplyRecord"]["ExamingMode"], Value(0));
    EXPECT_EQ(record["ReplyRecord"]["ChapterName"], Value("一般现在时"));
    EXPECT_EQ(record["ReplyRecord"]["CurrentID"], Value("2"));
    EXPECT_EQ(
        record["ReplyRecord"]["TestsRecord"],
        Value::array({Value::object({{"AllTestID", "1"}, {"Reply", ""}}), Value::object({{"AllTestID", "2"}, {"Reply", "B"}}),
                      Value::object({{"AllTestID", "3"}, {"Reply", ""}}), Value::object({{"AllTestID", "4"}, {"Reply", ""}})}));
    // TestsJSON is kept as JSON text inside the property list, so it is parsed back before its ID
    // is checked.
    EXPECT_EQ(Value::parseJson(record["TestsJSON"].str()).value_or(Value())["ID"], Value(1011));
    EXPECT_EQ(readPlist(lrFile()).at(0)["LearningRecordArr"].size(), 1u);

    // The same title at the same question replaces; another question adds.
    vc = chapter("一般现在时", 1);
    answerCurrent("A");
    leave(*vc);
    EXPECT_EQ(readPlist(lrFile()).at(0)["LearningRecordArr"].size(), 1u);
    EXPECT_EQ(readPlist(lrFile()).at(0)["LearningRecordArr"].at(0)["ReplyRecord"]["TestsRecord"].at(1)["Reply"], Value("A"));
    // Opens 过去时 at question 1, 一般现在时 at questions 3 and 4, then 过去时 at question 1 again; with the
    // 一般现在时 entry at question 2 already kept, this leaves four entries, not five.
    for (int start : {0, 2, 3, 0}) {
        vc = chapter(start == 0 ? "过去时" : "一般现在时", start);
        answerCurrent("A");
        leave(*vc);
    }
    auto arr = readPlist(lrFile()).at(0)["LearningRecordArr"];
    EXPECT_EQ(arr.size(), 4u) << "the second 过去时 at question 1 replaced the first";
    // 将来时 at question 4 makes five entries; 将来时 at question 3 below is a sixth, so the oldest,
    // 一般现在时 at question 2, goes: the newest, CurrentID "3", is first, and 一般现在时 at question 3 is
    // last.
    vc = chapter("将来时", 3);
    answerCurrent("A");
    leave(*vc);
    vc = chapter("将来时", 2);
    answerCurrent("A");
    leave(*vc);
    arr = readPlist(lrFile()).at(0)["LearningRecordArr"];
    ASSERT_EQ(arr.size(), 5u) << "a sixth save drops the oldest";
    EXPECT_EQ(arr.at(0)["ReplyRecord"]["CurrentID"], Value("3"));
    EXPECT_EQ(arr.at(4)["ReplyRecord"]["CurrentID"], Value("3")) << "一般现在时 at question 3 is the oldest left";

    // Another subject has an entry of its own, in front.
    chooseSubject("quenlowlisten");
    vc = chapter("听力一", 0);
    answerCurrent("A");
    leave(*vc);
    EXPECT_EQ(subjects(readPlist(lrFile())), (std::vector<std::string>{"quenlowlisten", "quenlowcore"}));
    chooseSubject("quenlowcore");
    vc = chapter("将来时", 0);
    answerCurrent("A");
    leave(*vc);
    EXPECT_EQ(subjects(readPlist(lrFile())), (std::vector<std::string>{"quenlowcore", "quenlowlisten"}));
}

TEST_F(RecordsTest, NothingIsSavedWithoutAnswersInReadingModeWithoutAUserOrWithoutLeave) {
    // Each case leaves by the back item and expects no learning-record file at all, whatever the
    // reason for saving nothing.
    struct Case {
        const char* name;
        int mode;
        bool answer, allowed, signedIn;
    };
    const Case cases[] = {
        {"no answers", 0, false, true, true},
        {"reading mode", 2, false, true, true},
        {"not allowed (a resumed run)", 0, true, false, true},
        {"no user", 0, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the last case erases the user; the cases run in order, so the earlier ones are
        // still signed in from SetUp.
        if (!c.signedIn) app->userSession().erase("userInfo");
        // Mode 2 is reading mode; the other cases open in mode 0 with two questions on the first
        // one.
        auto vc = open(run(2), c.mode, 0, [&](ExammingSetup& s) {
            s.chapterName = "章";
            s.isAllow = c.allowed;
        });
        if (c.answer) answerCurrent("A");
        leave(*vc);
        EXPECT_FALSE(fs::exists(lrFile()));
        // Leaving sets isAllow to true even when the run began with it false and nothing was
        // written.
        EXPECT_TRUE(vc->setupForTesting().isAllow) << "leaving allows";
    }
}

TEST_F(RecordsTest, AnUnreadableListIsSetAsideNotOverwritten) {
    fs::create_directories(lrFile().parent_path());
    // Content that cannot be parsed as a property list stands in for a damaged learning-record
    // file.
    os::writeFileAtomically(lrFile(), "not a property list");
    os::log::Capture log;
    auto vc = chapter("一般现在时");
    answerCurrent("A");
    leave(*vc);
    // The new list holds only the one new entry; the unreadable file is renamed, not merged or
    // overwritten.
    EXPECT_EQ(readPlist(lrFile()).size(), 1u);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(lrFile().parent_path()))
        if (e.path().filename().string().rfind(lrFile().filename().string() + ".unreadable-", 0) == 0) ++aside;
    EXPECT_EQ(aside, 1);
    // Exactly one log line says the file could not be read.
    EXPECT_EQ(log.count("could not be read"), 1u);
}

TEST_F(RecordsTest, TheResumePointFollowsEveryAnswerAndTurn) {
    // CurrentModule is taken from the app when the point is written; ChapterPractice is stored as
    // 1.
    app->setCurrentModule(StudyFunction::ChapterPractice);
    auto vc = chapter("一般现在时");
    EXPECT_FALSE(fs::exists(laFile())) << "opening writes nothing";
    answerCurrent("B");
    // The resume point is written on the answer itself, not on leaving, and holds one entry for
    // the subject.
    auto point = readPlist(laFile());
    ASSERT_EQ(point.size(), 1u);
    EXPECT_EQ(point.at(0)["SoftEName"], Value("quenlowcore"));
    EXPECT_EQ(point.at(0)["CurrentModule"], Value(1));
    EXPECT_EQ(point.at(0)["AppSchemeName"], os::Bundle::infoValue("CFBundleName"));
    ASSERT_TRUE(point.at(0)["LearningRecordArr"].isObject()) << "one record, as a dictionary";
    EXPECT_EQ(point.at(0)["LearningRecordArr"]["ReplyRecord"]["TestsRecord"].at(0)["Reply"], Value("B"));
    // Turning to the next question rewrites the point with that question's id.
    press(true);
    EXPECT_EQ(readPlist(laFile()).at(0)["LearningRecordArr"]["ReplyRecord"]["CurrentID"], Value("2"));
    // The drag goes back to the first question, and only once its pages have loaded is the point
    // rewritten with CurrentID "1".
    ui::testing::drag(*vc->myScrollViewForTesting(), {-320, 0});
    pagesLoaded();
    EXPECT_EQ(readPlist(laFile()).at(0)["LearningRecordArr"]["ReplyRecord"]["CurrentID"], Value("1"));

    // Never for a run that may not keep one, nor in reading mode.
    for (auto setup : std::vector<std::function<void(ExammingSetup&)>>{
             [](ExammingSetup& s) { s.unSaveRecord = true; }, [](ExammingSetup& s) { s.originalMode = ExamMode::Reading; }}) {
        fs::remove(laFile());
        auto other = open(run(3), 0, 0, setup);
        answerCurrent("A");
        press(true);
        EXPECT_FALSE(fs::exists(laFile()));
    }
}

TEST_F(RecordsTest, AQuestionWithoutIdsIsWrittenWithEmptyTexts) {
    auto questions = run(2);
    // Question "2" loses its id and both style fields; the run opens on it at index 1.
    questions[1]->AllTestID.reset();
    questions[1]->style.reset();
    questions[1]->Style_Explain.reset();
    auto vc = open(questions, 0, 1, [](ExammingSetup& s) { s.isAllow = true; });
    answerCurrent("A");
    auto point = readPlist(laFile());
    ASSERT_EQ(point.size(), 1u);
    // A missing id is written as an empty string, and with no chapter name set the ChapterName key
    // is left out entirely.
    EXPECT_EQ(point.at(0)["LearningRecordArr"]["ReplyRecord"]["CurrentID"], Value(""));
    EXPECT_FALSE(point.at(0)["LearningRecordArr"]["ReplyRecord"].contains("ChapterName"));
    leave(*vc);
    EXPECT_EQ(readPlist(lrFile()).at(0)["LearningRecordArr"].at(0)["ReplyRecord"]["TestsRecord"].at(1)["AllTestID"], Value(""));
    // No toast means the missing fields raised no error shown to the user.
    EXPECT_EQ(toast(), "");
}

// The resume point is written from the run without making the record first; its bytes must be
// the record's, whatever the texts hold.
TEST_F(RecordsTest, TheResumePointWrittenFromTheRunIsTheRecordsText) {
    // Builds a question with only an id and a reply; nullopt leaves the field unset.
    auto question = [](std::optional<std::string> id, std::optional<std::string> reply) {
        auto q = Questions::make();
        q->AllTestID = std::move(id);
        q->reply = std::move(reply);
        return q;
    };
    auto plain = question("1", "B");
    struct Case {
        const char* name;
        learning::RecordInput in;
        std::string subject;
    };
    // Each RecordInput gives, in order, the mode, an optional chapter name, the question list, the
    // current question and a Value; the cases cover an empty subject, no questions, a null
    // question, markup characters and control characters.
    const Case cases[] = {
        {"a chapter run",
         {ExamMode::Practice,
          std::string("第一章"),
          {plain, question("2", std::nullopt)},
          plain,
          Value::object({{"Sessions", Value::array({Value(1)})}})},
         "quenlowcore"},
        {"no chapter, no paper, no current", {ExamMode::Test, std::nullopt, {plain}, nullptr, Value()}, "s"},
        {"no questions", {ExamMode::Practice, std::string(""), {}, nullptr, Value::object()}, ""},
        {"markup and a question missing",
         {ExamMode::Practice, std::string("<b>&amp;</b>"), {nullptr, question(std::nullopt, "A&B<C>")}, nullptr, Value("x<y")},
         "a&b"},
        {"a control character (libplist's road)",
         {ExamMode::Practice, std::string("tab\tbell\a"), {plain}, plain, Value()},
         "s"},
    };
    const fs::path dir = laFile().parent_path();
    for (const auto& c : cases) {
        // Both files are rewritten for each case; only their bytes are compared, never a fixed
        // expected text.
        fs::path direct = dir / "direct", made = dir / "made";
        ASSERT_TRUE(learning::writeLastLearningRecord(direct, c.subject, c.in, "2014-03-05 10:00:00",
                                                      StudyFunction::ChapterPractice, "qbank"))
            << c.name;
        ASSERT_TRUE(learning::writeLastLearningRecord(made, c.subject,
                                                      learning::makeLearningRecord(c.in, "2014-03-05 10:00:00"),
                                                      StudyFunction::ChapterPractice, "qbank"))
            << c.name;
        EXPECT_EQ(os::readWholeFile(direct), os::readWholeFile(made)) << c.name;
    }
    // Text that is not UTF-8 is refused on either road, and the file is left as it was.
    fs::path kept = dir / "kept";
    ASSERT_TRUE(os::writeFileAtomically(kept, "before"));
    // A lone 0xff byte is not valid UTF-8.
    learning::RecordInput bad{ExamMode::Practice, std::string("\xff"), {plain}, plain, Value()};
    // The write returns false and leaves the existing file's contents as they were.
    EXPECT_FALSE(learning::writeLastLearningRecord(kept, "s", bad, "t", StudyFunction::None, "qbank"));
    EXPECT_EQ(os::readWholeFile(kept), "before");
}

TEST_F(RecordsTest, FavouritesToggleAtOnceAndGoBackWhenTheServerSaysNo) {
    auto questions = run(3);
    // Three questions, opened on the first, which is the one each favourite tap toggles.
    auto vc = open(questions);
    // Taking the scripts first drops those of the page's own load, so only the toggle's scripts
    // are compared.
    takeScripts();
    // The flag, the toast and the page script all change at once, before the server has answered.
    tapFavourite();
    EXPECT_TRUE(questions[0]->IsFav);
    EXPECT_EQ(toast(), "收藏成功");
    EXPECT_EQ(takeScripts(), (std::vector<std::string>{"updateFavImage()"}));
    ASSERT_TRUE(waitFor([&] { return server->favourites("student1", "quenlowcore") == std::vector<std::int64_t>{1}; }));
    auto body = Value::parseJson(requestsTo("/favour/addfavour")[0].body).value_or(Value());
    // The request carries the question's id, the subject name, a type of 1 and a StarNum of 3.
    EXPECT_EQ(body, Value::object({{"AllTestID", 1}, {"AppEName", "quenlowcore"}, {"FavTypeID", 1}, {"StarNum", 3}}));
    ui::testing::wait(1.5);
    EXPECT_TRUE(questions[0]->IsFav) << "the server's yes changes nothing";

    tapFavourite();
    EXPECT_FALSE(questions[0]->IsFav);
    EXPECT_EQ(toast(), "取消收藏成功");
    EXPECT_EQ(takeScripts(), (std::vector<std::string>{"updateFavImageR()"}));
    // The removal is done once the server keeps no favourites for the user and subject.
    ASSERT_TRUE(waitFor([&] { return server->favourites("student1", "quenlowcore").empty(); }));

    // Signed out: the server refuses; the flag and the picture go back, with its message.
    app->userSession().erase("userInfo");
    // With the user erased and the cookies cleared, the server refuses the next addition.
    os::HttpClient::shared().clearCookies();
    ui::testing::wait(1.5);
    // The refusals are held back: on loopback one could come within the tap's own loop turn.
    server->setSlowDelay(600);
    // Slow holds every addfavour reply until releaseHeldReplies lets them go.
    server->setReplyFault("favour/addfavour", refserver::ReplyFault::Slow);
    tapFavourite();
    // The refusal has not come yet, so the flag is still the one set by the tap.
    EXPECT_TRUE(questions[0]->IsFav);
    ASSERT_TRUE(releaseHeldReplies());
    ASSERT_TRUE(waitFor([&] { return !questions[0]->IsFav; }));
    EXPECT_EQ(toast(), "请先登录");
    // One script for the tap and one for putting the picture back when the refusal arrives.
    EXPECT_EQ(takeScripts(), (std::vector<std::string>{"updateFavImage()", "updateFavImageR()"}));

    // A refusal that comes after the question was toggled again changes nothing. (The user keeps
    // nothing now, so the server would refuse the removal too: it is made to agree.)
    server->setRawReply("favour/CancelToFavIDs", R"({"Body":true,"Message":"取消收藏成功"})");
    ui::testing::wait(1.5);
    server->setReplyFault("favour/addfavour", refserver::ReplyFault::Slow);
    // Sets the flag and sends an addition whose refusal is held back.
    tapFavourite();  // signed out: refused
    signIn();
    // Clears the flag again and sends a removal, which the raw reply above makes succeed.
    tapFavourite();  // signed in: removed
    EXPECT_FALSE(questions[0]->IsFav);
    // Two removals in all: the one made earlier while signed in and this one.
    ASSERT_TRUE(waitFor([&] { return requestsTo("/CancelToFavIDs/quenlowcore/1").size() == 2; }));
    ASSERT_TRUE(releaseHeldReplies());
    // The held refusal belongs to an addition the user has since undone, so it leaves the flag and
    // the toast alone.
    EXPECT_FALSE(questions[0]->IsFav);
    EXPECT_NE(toast(), "请先登录");

    // The server gone: the standard text.
    server->stop();
    ui::testing::wait(1.5);
    takeScripts();
    // The page's 收藏, looked at before the loop turns: the refused connection answers at once.
    ui::ScriptedWebEngine::navigate(*vc->myWebView1(), "qbprotocol://favClick/");
    EXPECT_TRUE(questions[0]->IsFav);
    ASSERT_TRUE(waitFor([&] { return !questions[0]->IsFav && toast() == os::Bundle::localizedString("requestFaile"); }));

    // Offline: the network alert and no change.
    os::Reachability::setTestStatus(os::Reachability::NotReachable);
    ui::testing::pump();
    // Both the reachability status and the app's flag are set to offline before the tap.
    app->setIsReachable(0);
    takeScripts();
    tapFavourite();
    EXPECT_FALSE(questions[0]->IsFav);
    // Offline, the tap sends no script and changes nothing, and shows the network alert instead.
    EXPECT_TRUE(takeScripts().empty());
    ASSERT_TRUE(ui::testing::visibleAlert());
    EXPECT_EQ(ui::testing::visibleAlertMessage(), os::Bundle::localizedString("alertNetwork"));
}

TEST_F(RecordsTest, TheNotesOpenOnceBothRepliesAreIn) {
    ScreenRegistry::registerScreen("allNote", [] { return std::make_shared<NotesStandIn>(); });
    auto vc = open(run(3));
    tapInPage(kNoteButton);
    EXPECT_TRUE(vc->isIntoNoteForTesting());
    // The tapped question's id is put into the user session under ALLTESTID.
    EXPECT_EQ(app->userSession()["ALLTESTID"], Value("1"));
    ASSERT_TRUE(waitFor([&] { return static_cast<bool>(std::dynamic_pointer_cast<NotesStandIn>(nav->topViewController())); }));
    auto notes = std::dynamic_pointer_cast<NotesStandIn>(nav->topViewController());
    std::vector<std::int64_t> mine, all;
    for (const auto& n : notes->myNoteJson.items()) mine.push_back(n["ID"].intValue());
    for (const auto& n : notes->json.items()) all.push_back(n["ID"].intValue());
    // The user's notes are given de-duplicated, and all notes are ordered with the newest first.
    EXPECT_EQ(mine, (std::vector<std::int64_t>{501, 502})) << "the repeated note shows once";
    EXPECT_EQ(all, (std::vector<std::int64_t>{503, 502, 501})) << "newest first";
    // Exactly one request of each kind, and no page load still counted once the notes are open.
    EXPECT_EQ(vc->loadNumberForTesting(), 0);
    EXPECT_EQ(requestsTo("/GetMyNote/quenlowcore/1").size(), 1u);
    EXPECT_EQ(requestsTo("/GetAllNoteByAID/quenlowcore/1/1").size(), 1u);
    ui::testing::tapBack();
    ui::testing::settle();

    // Server gone: both requests fail, and the notes still open, empty.
    server->stop();
    tapInPage(kNoteButton);
    ASSERT_TRUE(waitFor([&] { return static_cast<bool>(std::dynamic_pointer_cast<NotesStandIn>(nav->topViewController())); }));
    notes = std::dynamic_pointer_cast<NotesStandIn>(nav->topViewController());
    EXPECT_EQ(notes->myNoteJson, Value::array());
    EXPECT_TRUE(notes->json.isNone());
}

// 笔记 tapped while the next page still loads, the load ending between the two replies: the
// notes open all the same, and the page's load is still counted.
TEST_F(RecordsTest, APageLoadEndingBetweenTheNotesRepliesHoldsNothingBack) {
    ScreenRegistry::registerScreen("allNote", [] { return std::make_shared<NotesStandIn>(); });
    auto held = std::make_shared<HeldLoads>();
    // The answers are copied from the fixture's engine so the swapped-in engine answers the pages
    // in the same way.
    held->answer = engine->answer;
    ui::WebEngine::setShared(held);
    auto vc = open(run(10));
    press(true);
    // Holding starts after the first turn, so only the load started by the next turn is held.
    held->hold = true;
    ui::testing::tap(*vc->nextButtonForTesting());
    ui::testing::wait(0.5);
    // The page's text is made on a worker, in real time: later on a loaded machine.
    ASSERT_TRUE(waitFor([&] { return !held->held.empty(); })) << "the turn loads a page";
    // The held load keeps the screen's load count above zero.
    ASSERT_GT(vc->loadNumberForTesting(), 0);

    // Only the all-notes reply is held; the user's own notes come back straight away.
    server->setReplyFault("exam/GetAllNoteByAID", refserver::ReplyFault::Slow);
    tapInPage(kNoteButton);
    // One request still in flight means the user's notes have already answered and the all-notes
    // request is waiting.
    ASSERT_TRUE(waitFor([] { return AbstractService::requestsInFlight() == 1; })) << "my notes answered first";
    // The page load ends between the two replies; its finish must still bring the load count back
    // to zero.
    held->release();
    ui::testing::pump();
    EXPECT_EQ(vc->loadNumberForTesting(), 0);
    // Once the held reply is let through, the notes must open even though the load ended while
    // they waited.
    server->releaseStalls();
    EXPECT_TRUE(waitFor([&] { return static_cast<bool>(std::dynamic_pointer_cast<NotesStandIn>(nav->topViewController())); }))
        << "the notes never opened";
}

TEST_F(RecordsTest, ResultListsFileOneRecordPerChapterAndUser) {
    auto questions = run(10);
    // Five of the ten questions are answered: three right, two wrong.
    for (int i = 0; i < 5; ++i) {
        questions[static_cast<size_t>(i)]->reply = "A";
        questions[static_cast<size_t>(i)]->state = i < 3 ? Questions::kRight : Questions::kWrong;
    }
    auto file = fs::path(QBHelper::recordSavePath()) / "tkChapterTestArr";
    // Two rounds with the same chapter and user must leave a single entry in the result list.
    for (int round = 0; round < 2; ++round) {
        auto vc = open(questions, 0, 0, [](ExammingSetup& s) {
            s.chapterID = "1011";
            s.chapterPractice = true;
        });
        tapMark();
        ui::testing::pressAlertButton("确定");
        auto overlay = vc->testResultVCForTesting();
        ASSERT_TRUE(overlay);
        // 5 answered with 3 right gives 60%, which is enough for the pass picture; the total
        // counts all ten questions.
        EXPECT_EQ(overlay->lblYIDACountForTesting()->text(), "本次答题数量 : 5题");
        EXPECT_EQ(overlay->lblDADUICountForTesting()->text(), "答对 : 3题");
        EXPECT_EQ(overlay->lblPercentForTesting()->text(), "正确率 : 60%");
        EXPECT_EQ(overlay->lblTotalCountForTesting()->text(), "总题数 : 10题");
        EXPECT_EQ(overlay->imageViewForTesting()->image(), ui::Image::imageNamed("testpass"));
        ui::testing::tap(*overlay->btnExitForTesting());
        // The first question is already right, so the second round gives the same figures as the
        // first.
        questions[0]->state = Questions::kRight;
    }
    auto list = readPlist(file);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.at(0), Value::object({{"ID", "1011"},
                                         {"UserName", os::Crypto::md5Hex("student1")},
                                         {"EName", "quenlowcore"},
                                         {"yidaResult", "5"},
                                         {"daduiResult", "3"},
                                         {"percent", "60%"}}));
    // A run without a chapter files nothing.
    auto vc = open(questions, 0);
    tapMark();
    ui::testing::pressAlertButton("确定");
    // A run opened without a chapter writes no chapter check list.
    EXPECT_FALSE(fs::exists(fs::path(QBHelper::recordSavePath()) / "tkChapterCheckArr"));
}

TEST(ResultShareTest, TheShareIsSinglePrecisionAndThePictureComparesItUnrounded) {
    struct Case {
        int answered, right;
        const char* label;
        bool pass;
    };
    const Case cases[] = {
        {5, 3, "60%", true}, {4, 2, "50%", false}, {200, 119, "60%", false}, {0, 0, "0%", false}, {3, 2, "67%", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        float share = TestResultViewController::share(c.answered, c.right);
        char text[16];
        // Rounding happens only in the printed text; the pass test below compares the unrounded
        // float.
        std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(share));
        EXPECT_STREQ(text, c.label);
        EXPECT_EQ(share >= 60, c.pass);
    }
}

}  // namespace
}  // namespace practicetest
