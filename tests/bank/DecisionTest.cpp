// The update-centre query and the choice of dialog.
#include "tests/bank/BankFixture.h"

#include "core/session/ScreenKit.h"
#include "platform/ui/HUD.h"

namespace banktest {
namespace {

// Checks when the update centre is asked, which dialog its stored reply leads to, and which
// packages go on to the update screen.
class DecisionTest : public BankFixture {
protected:
    // A stored reply offering n packages (full bank first) and the flags of an entry point.
    void storeOffer(size_t n, bool U, bool H, bool E, bool F) {
        Value list = Value::array();
        Value all = samplePackages();
        for (size_t i = 0; i < n; ++i) {
            Value item = all.at(i % all.size());
            // Items are numbered from 1: n = 3 gives 第1项, 第2项 and 第3项, the same texts that offer3
            // is built from below.
            item.set("update_content", "第" + std::to_string(i + 1) + "项");
            list.push_back(item);
        }
        session().set("jsonObject", Value::object({{"status", 0}, {"message", ""}, {"update_list", list}}));
        QBHelperUpdate::setDownSessionFlags(F, E, H, false, U);
    }
    // Button titles in index order; in every case of the table the first is the one that dismisses
    // the dialog.
    std::vector<std::string> buttons(const ui::AlertView& a) {
        std::vector<std::string> out;
        for (int i = 0; i < a.numberOfButtons(); ++i) out.push_back(a.buttonTitleAtIndex(i));
        return out;
    }
    // The number of query requests the server has recorded, used to prove that no request went
    // out.
    size_t queries() { return requestsTo("/1.0/json/query").size(); }
};

TEST_F(DecisionTest, DialogFollowsFlagsAndListSize) {
    const std::string download = os::Bundle::localizedString("libraryDwonMess");
    const std::string again = os::Bundle::localizedString("againDwonDBMess");
    struct Case {
        bool U, H, E, F;
        size_t n;
        bool interrupted;  // a download folder left by a stopped download
        std::string title, message;
        std::vector<std::string> buttons;  // empty: no dialog
    };
    // The expected text of a three-item offer comes from getUpdateMess on the same contents
    // storeOffer writes, rather than from a literal.
    const std::string offer3 = QBHelperUpdate::getUpdateMess(
        Value::array({Value::object({{"update_content", "第1项"}}), Value::object({{"update_content", "第2项"}}),
                      Value::object({{"update_content", "第3项"}})}));
    // An empty buttons list means no alert is expected. The two rows with H set and neither E nor
    // F stay silent whether nothing or three packages are offered, and in both rows marked
    // interrupted the second button becomes 继续下载.
    const Case cases[] = {
        {false, true, true, false, 0, false, "提示", "该软件已是最新版本", {"确定"}},
        {false, true, false, false, 0, false, "", "", {}},
        // Nothing offered for a subject without a bank: whatever asked, the user hears there is none.
        {false, false, false, false, 0, false, "提示", "该科目暂无题库，请稍后再试", {"确定"}},
        {false, false, false, true, 0, false, "提示", "该科目暂无题库，请稍后再试", {"确定"}},
        {true, false, true, false, 0, false, "提示", "该科目暂无题库，请稍后再试", {"确定"}},
        {true, true, true, false, 3, false, "提示", again, {"取消", "重下题库"}},
        {true, false, true, false, 1, true, "提示", again, {"取消", "继续下载"}},
        {false, false, true, false, 1, false, "提示", download, {"取消", "下载"}},
        {false, false, false, false, 1, true, "提示", download, {"取消", "继续下载"}},
        {false, false, true, false, 3, false, "提示", offer3, {"暂不更新", "立即更新"}},
        {false, true, false, true, 3, false, "提示", offer3, {"暂不更新", "立即更新"}},
        {false, false, false, false, 3, false, "提示", download, {"取消", "下载"}},
        {false, true, false, false, 3, false, "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("U" + std::to_string(c.U) + " H" + std::to_string(c.H) + " E" + std::to_string(c.E) + " F" +
                     std::to_string(c.F) + " n" + std::to_string(c.n));
        // The download folder is removed before each case and created only for the interrupted
        // ones, since a folder left behind is what the table ties to 继续下载.
        fs::remove_all(downloadFolder());
        if (c.interrupted) fs::create_directories(downloadFolder());
        storeOffer(c.n, c.U, c.H, c.E, c.F);
        // The first three arguments are empty; session() carries the stored offer and the flags.
        QBHelperUpdate::updateAlert({}, {}, {}, session());
        ui::testing::pump();
        auto alert = ui::testing::visibleAlert();
        if (c.buttons.empty()) {
            // The streamed title and message are evaluated only when the expectation fails, which
            // is exactly when alert is non-null.
            EXPECT_FALSE(alert) << alert->title() << " / " << alert->message();
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(buttons(*alert), c.buttons);
        // Pressing the first button of each dialog must leave the update screen closed.
        ui::testing::pressAlertButton(c.buttons.front());  // cancel: nothing happens
        ui::testing::pump();
        EXPECT_FALSE(updateScreenShown());
    }
}

// packagesToHandOver decides which of the offered packages reach the update screen.
TEST_F(DecisionTest, AcceptingHandsOverTheBankFromItsFullPackageOrTheWholeList) {
    Value sample = samplePackages();  // types 6, 1, 3, 8
    // A list of the sample's packages by type; 4 is an application package, 2 a type nobody installs.
    auto listOf = [&](std::initializer_list<int> types) {
        Value list = Value::array();
        for (int t : types) {
            // Types 6, 1 and 3 take sample items 0, 1 and 2, and any other type takes item 3;
            // packe_type is then overwritten, so the 4 and 2 entries are item 3 relabelled.
            Value item = sample.at(t == 6 ? 0 : t == 1 ? 1 : t == 3 ? 2 : 3);
            item.set("packe_type", t);
            list.push_back(item);
        }
        return list;
    };
    struct Case {
        const char* entry;
        bool H, E, F;
        std::initializer_list<int> offered, handed;
    };
    // Only when H, E and F are all false is the list cut. {1, 6, 3, 6, 1, 8} becomes {6, 1, 8},
    // everything before the last 6 being dropped. {6, 4, 1, 2} loses the 4, and a list without a 6
    // yields nothing. With any flag set the whole offer passes, 4 included.
    const Case cases[] = {
        // Without a bank the full bank comes with what followed it, so the bank is current at once.
        {"home screen, no bank", false, false, false, {6, 1, 3, 8}, {6, 1, 3, 8}},
        {"home screen, one package", false, false, false, {6}, {6}},
        {"side menu, one package", false, true, false, {6}, {6}},
        {"older packages before the newest full bank", false, false, false, {1, 6, 3, 6, 1, 8}, {6, 1, 8}},
        {"application packages are not the bank", false, false, false, {6, 4, 1, 2}, {6, 1, 2}},
        {"no full bank: nothing to patch", false, false, false, {1, 3}, {}},
        // The update dialog, and a bank that exists: everything offered.
        {"side menu without a bank, several", false, true, false, {6, 1, 3, 8}, {6, 1, 3, 8}},
        {"exam menu on first opening", false, false, true, {6, 1, 4, 8}, {6, 1, 4, 8}},
        {"a bank exists", true, true, false, {1, 3, 8}, {1, 3, 8}},
    };
    for (const auto& c : cases) {
        // The flags go in as H, E, F, in the order the function takes them.
        Value chosen = QBHelperUpdate::packagesToHandOver(listOf(c.offered), c.H, c.E, c.F);
        std::vector<int> types;
        for (const auto& item : chosen.items()) types.push_back(static_cast<int>(item["packe_type"].intValue()));
        EXPECT_EQ(types, std::vector<int>(c.handed)) << c.entry;
    }
}

// From the table: the start-up check (H and M) queries only on a first opening (F). The exam menu
// with a bank never queries, even on a first opening, and without a bank it does. The side-menu
// check, the settings re-download and the home screen always query.
TEST_F(DecisionTest, QueryGateFollowsTheEntryPoint) {
    struct Case {
        const char* entry;
        bool F, E, H, M, U;
        bool query;
    };
    const Case cases[] = {
        {"start-up check", false, false, true, true, false, false},
        {"start-up check, first opening", true, false, true, true, false, true},
        {"side menu check", false, true, true, false, false, true},
        {"settings re-download", false, true, true, false, true, true},
        {"exam menu with a bank", false, false, true, false, false, false},
        {"exam menu, first opening, bank", true, false, true, false, false, false},
        {"exam menu without a bank", true, false, false, false, false, true},
        {"home screen", false, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        // The setter takes F, E, H, M, U, which is not the order of the Case fields.
        QBHelperUpdate::setDownSessionFlags(c.F, c.E, c.H, c.M, c.U);
        EXPECT_EQ(QBHelperUpdate::shouldQuery(session()), c.query) << c.entry;
    }
}

// Runs the real query against the server and checks its body, the stored reply and what each kind
// of reply shows.
TEST_F(DecisionTest, QueryBodyAndReplyHandling) {
    startServer();
    // No bank: batch -1, the whole offer, the download dialog.
    startDownload(false, false, false, false, false);
    auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), os::Bundle::localizedString("libraryDwonMess"));
    ASSERT_EQ(queries(), 1u);
    auto body = Value::parseJson(requestsTo("/1.0/json/query").back().body).value();
    // Without a bank max_batchid is -1; 231 is what appVersionNumber gives for "2.3.1" in
    // QueryTextTest.
    EXPECT_EQ(body, Value::object({{"app_ename", kSubject}, {"app_version", 231}, {"client_type", 6}, {"max_batchid", -1}}));
    EXPECT_EQ(session()["jsonObject"]["update_list"].size(), 4u);
    // All three blocks are in the session once the query has been made.
    EXPECT_TRUE(session().completeBlock && session().stopBlock && session().cacelBlock);
    ui::testing::pressAlertButton("取消");
    ui::testing::pump();

    // With a bank: its batch; nothing newer, and the explicit check says so.
    installSampleBank();
    startDownload(false, true, true, false, false);
    alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "该软件已是最新版本");
    body = Value::parseJson(requestsTo("/1.0/json/query").back().body).value();
    // With the sample bank installed the query asks from its batch, 4, the value bankBatch()
    // reports in the re-download test.
    EXPECT_EQ(body["max_batchid"], Value(4));
    EXPECT_TRUE(session()["jsonObject"]["update_list"].isArray());
    ui::testing::pressAlertButton("确定");

    // A refusal is stored and shown as a toast, without a dialog.
    os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "无"}, {"Value", "nosuchsubject"}}),
                                                       "saveAppName");
    startDownload(false, true, false, false, false);
    ASSERT_TRUE(waitFor([&] { return session()["jsonObject"]["status"].intValue() == 2; }));
    ui::testing::pump();
    EXPECT_FALSE(ui::testing::visibleAlert());
    auto toast = std::dynamic_pointer_cast<ui::HUD>(env.window().viewWithTag(kit::kToastTag));
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->look().labelText, "没有该科目的更新");

    // No reply: the plain alert, the stored reply kept.
    Value kept = session()["jsonObject"];
    server->stop();
    startDownload(false, true, false, false, false);
    alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "没有任何信息");
    EXPECT_EQ(session()["jsonObject"], kept);
}

// A subject the centre knows but has no package for gets status 0 with an empty list; the dialog
// says there is no bank, and confirming it opens no update screen.
TEST_F(DecisionTest, ASubjectWithoutABankOnOfferIsToldSo) {
    // The sample's 英语口语 is a subject of the centre with no package.
    startServer();
    os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "英语口语"}, {"Value", "quenloworal"}}),
                                                       "saveAppName");
    startDownload(false, false, false, false, false);
    auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "该科目暂无题库，请稍后再试");
    EXPECT_EQ(session()["jsonObject"]["status"], Value(0));
    EXPECT_EQ(session()["jsonObject"]["update_list"].size(), 0u);
    ui::testing::pressAlertButton("确定");
    ui::testing::pump();
    EXPECT_FALSE(updateScreenShown());
}

// With reachability 0 the network alert shows, no completeBlock is stored and no query reaches the
// server.
TEST_F(DecisionTest, OfflineEntryShowsTheNetworkAlertAndStoresNothing) {
    startServer();
    app->setIsReachable(0);
    startDownload(false, true, false, false, false);
    ui::testing::pump();
    auto alert = ui::testing::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "断网提示");
    EXPECT_FALSE(session().completeBlock);
    EXPECT_EQ(queries(), 0u);
}

// A re-download asks from batch -1 even with a bank installed. The first full-package download is
// made to stall, so the old bank can be checked while the new one is still on its way.
TEST_F(DecisionTest, ReDownloadKeepsTheBankUntilTheNewOneIsIn) {
    startServer();
    installSampleBank();
    const std::string before = readFile(bankPath());
    server->setDownloadFault(refserver::DownloadFault::Stall, 1);
    // The server offers batch -1's list: the full bank and what followed it.
    startDownload(false, true, true, false, true, true);
    auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), os::Bundle::localizedString("againDwonDBMess"));
    auto body = Value::parseJson(requestsTo("/1.0/json/query").back().body).value();
    EXPECT_EQ(body["max_batchid"], Value(-1));
    ui::testing::pressAlertButton("重下题库");
    ui::testing::pump();
    EXPECT_TRUE(updateScreenShown());
    // The full zip having been requested proves the download is under way, while the bank file
    // still equals its old contents.
    ASSERT_TRUE(waitFor([&] { return !requestsTo("_1_full.zip").empty(); }));
    EXPECT_EQ(readFile(bankPath()), before) << "the old bank stays while the new one downloads";

    // Stopped half-way: the bank the user had, still readable.
    ui::testing::tap("停止下载");
    EXPECT_FALSE(updateScreenShown());
    EXPECT_EQ(outcome->stops, 1);
    EXPECT_EQ(readFile(bankPath()), before);
    EXPECT_TRUE(QBHelperUpdate::isHavefileName());
    EXPECT_EQ(bankBatch(), 4);

    // Asked again: the download goes on and the new bank replaces the old one.
    server->releaseStalls();
    startDownload(false, true, true, false, true, true);
    alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "继续下载");
    ui::testing::pressAlertButton("继续下载");
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_TRUE(outcome->result);
    EXPECT_EQ(bankBatch(), 4) << "all four packages were installed on the new bank";
    EXPECT_FALSE(fs::exists(downloadFolder()));
}

// The start-up check from showMainVC stores the reply without any dialog, sets Main, clears
// isHavefileName and leaves isEvenMore as it was.
TEST_F(DecisionTest, StartUpCheckStoresTheReplySilently) {
    startServer();
    ScreenRegistry::registerScreen("sidebar", [] { return std::make_shared<ui::ViewController>(); });
    ScreenRegistry::registerScreen("evenmore", [] { return std::make_shared<TestSideMenu>(); });
    session().set("isEvenMore", true);
    QBHelper::showMainVC();
    ASSERT_TRUE(waitFor([&] { return session()["jsonObject"].isObject(); }));
    ui::testing::pump();
    EXPECT_FALSE(ui::testing::visibleAlert());
    EXPECT_FALSE(updateScreenShown());
    EXPECT_TRUE(session().boolForKey("Main"));
    EXPECT_FALSE(session().boolForKey("isHavefileName"));
    EXPECT_TRUE(session().boolForKey("isEvenMore")) << "kept";
    EXPECT_EQ(session()["jsonObject"]["update_list"].size(), 4u);

    // Without the update centre: the plain alert, no network alert.
    server->stop();
    QBHelper::showMainVC();
    auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "没有任何信息");
}

// The blocking query asks from batch -1 without a bank (four packages) and from batch 4 with one
// (an empty array), and returns none when the server is down.
TEST_F(DecisionTest, SynchronousQueryAsksFromTheBankBatch) {
    startServer();
    Value none = QBHelperUpdate::getLibrarySyn();
    EXPECT_EQ(none["update_list"].size(), 4u);
    installSampleBank();
    Value current = QBHelperUpdate::getLibrarySyn();
    EXPECT_TRUE(current["update_list"].isArray());
    EXPECT_EQ(current["update_list"].size(), 0u);
    auto bodies = requestsTo("/1.0/json/query");
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(Value::parseJson(bodies[0].body).value()["max_batchid"], Value(-1));
    EXPECT_EQ(Value::parseJson(bodies[1].body).value()["max_batchid"], Value(4));
    server->stop();
    EXPECT_TRUE(QBHelperUpdate::getLibrarySyn().isNone());
}

TEST(QueryTextTest, VersionNumberAndOfferText) {
    struct Case {
        const char* version;
        std::int64_t number;
    };
    // The version's digits are joined without the dots: "2.10" gives 210, "3.0" gives 30, "10.2.1"
    // gives 1021, and the empty string gives 0.
    for (const Case& c : {Case{"2.3.1", 231}, Case{"2.10", 210}, Case{"3.0", 30}, Case{"10.2.1", 1021}, Case{"", 0}})
        EXPECT_EQ(System::appVersionNumber(c.version), c.number) << c.version;

    // An empty list gives only the header. Otherwise each item adds a line "n:content" numbered
    // from 1 and ending in a newline, followed by the localized explanation.
    EXPECT_EQ(QBHelperUpdate::getUpdateMess(Value::array()), "更新内容:");
    EXPECT_EQ(QBHelperUpdate::getUpdateMess(
                  Value::array({Value::object({{"update_content", "修订"}}), Value::object({{"update_content", "配图"}})})),
              "更新内容:\n1:修订\n2:配图\n" + os::Bundle::localizedString("upateExplanation"));
    // A null update_list is replaced by an empty array.
    EXPECT_EQ(System::normalizeUpdateList(Value::object({{"update_list", nullptr}}))["update_list"], Value::array());
}

}  // namespace
}  // namespace banktest
