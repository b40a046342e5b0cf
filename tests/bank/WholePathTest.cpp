// From no bank to a patched bank whose questions read back deciphered.
#include "tests/bank/BankFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include "core/store/TestDAO.h"
#include "core/subject/SubjectHolder.h"
#include "platform/os/CrashPoint.h"

namespace banktest {
namespace {

// Fixture for tests that go from a missing bank through download, installation and later update
// offers, reading questions back through TestDAO.
class WholePathTest : public BankFixture {
protected:
    // The questions of the bank by AID, with their titles and explanations.
    static std::map<std::int64_t, Value> questions(const std::string& ids) {
        // Rows from getTestListWithType for the comma-separated ids, keyed by AID, so an AID that
        // is absent was not returned.
        std::map<std::int64_t, Value> out;
        for (const auto& q : TestDAO().getTestListWithType("ATEST", ids)) out[q["AID"].intValue()] = q;
        return out;
    }
};

// A first download from no bank fetches each of the four packages once and reaches batch 4.
// Deletions, changes and additions read back as plain text, the pictures are present, the download
// folder is gone, and the side menu's check finds nothing.
TEST_F(WholePathTest, AFirstDownloadInstallsTheFullBankAndThePackagesAfterIt) {
    startServer();
    ASSERT_FALSE(QBHelperUpdate::isHavefileName());

    // The home screen's function button without a bank: the download offer.
    startDownload(false, false, false, false, false, true);
    auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), os::Bundle::localizedString("libraryDwonMess"));
    ui::testing::pressAlertButton("下载");
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_TRUE(outcome->result);
    EXPECT_FALSE(ui::testing::visibleAlert());
    EXPECT_EQ(bankBatch(), 4) << "the bank is the current one at once";
    for (const char* package : {"_1_full.zip", "_2_patch.db", "_3_images.zip", "_4_patch.zip"})
        EXPECT_EQ(requestsTo(package).size(), 1u) << package;

    // Deleted (3, 52), changed (1, 13), added (60, 65), all deciphered.
    auto now = questions("1,3,13,52,60,65");
    EXPECT_EQ(now.count(3), 0u);
    EXPECT_EQ(now.count(52), 0u);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[1]["Explain"].str(), "furniture 是不可数名词，谓语动词用单数；much 也只修饰不可数名词。");
    EXPECT_EQ(now[13]["Title"].str(), "____ your parents live in the city?");
    EXPECT_EQ(now[60]["Title"].str(), "She ____ in London since 2008.");
    EXPECT_EQ(now[65]["Title"].str(), "示意图[示意图4.png]中箭头所指的方向用英语表示是：");
    for (const char* picture : {"fig1.png", "fig3.png", "图表3.png", "示意图4.png"})
        EXPECT_TRUE(fs::exists(pictureFolder() / picture)) << picture;
    EXPECT_FALSE(fs::exists(downloadFolder()));
    EXPECT_EQ(outcome->stops, 0);

    // The completion's re-query found nothing left; the side menu's check says so.
    EXPECT_EQ(session()["jsonObject"]["update_list"].size(), 0u);
    startDownload(false, true, QBHelperUpdate::isHavefileName(), false, false, true);
    alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "该软件已是最新版本");
}

TEST_F(WholePathTest, APatchFailingAfterTheFirstDownloadKeepsTheFullBankAndIsOfferedLater) {
    fs::path data = copySampleData();
    const fs::path patch = data / "packages" / kSubject / (kSubject + "_2_patch.db");
    const std::string good = readFile(patch);
    // The good bytes are kept so the patch can be restored later.
    writeFile(patch, std::string(8192, '\x5a'));
    startServerOn(data);

    startDownload(false, false, false, false, false, true);
    ASSERT_TRUE(waitForAlert());
    ui::testing::pressAlertButton("下载");
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_FALSE(outcome->result);
    ASSERT_TRUE(ui::testing::visibleAlert());
    EXPECT_EQ(ui::testing::visibleAlertMessage(), "更新失败");
    ui::testing::pressAlertButton("确定");
    EXPECT_TRUE(QBHelperUpdate::isHavefileName()) << "the full bank that arrived stays";
    EXPECT_EQ(bankBatch(), 1);
    auto first = questions("1,3,13,60");
    // AIDs 1, 3 and 13 are in the batch 1 bank, while 60 is only added later, so three come back.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[13]["Title"].str(), "____ your mother work in a hospital?");
    EXPECT_FALSE(fs::exists(downloadFolder()));
    EXPECT_EQ(session()["jsonObject"]["update_list"].size(), 3u) << "what is left waits as an update";

    // Later, the centre's patch mended: the side menu's check offers the rest as an update.
    writeFile(patch, good);
    startDownload(false, true, QBHelperUpdate::isHavefileName(), false, false, true);
    auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    // rfind(..., 0) == 0 checks that the message starts with the numbered update contents.
    EXPECT_EQ(alert->message().rfind("更新内容:\n1:新增“被动语态”章节，修订部分试题\n2:补充题目配图\n3:", 0), 0u);
    ui::testing::pressAlertButton("立即更新");
    // Two completions in all: the failed first download and this update.
    ASSERT_TRUE(waitForCompletions(2));
    EXPECT_TRUE(outcome->result);
    EXPECT_EQ(bankBatch(), 4);
    EXPECT_EQ(questions("13")[13]["Title"].str(), "____ your parents live in the city?");
    EXPECT_EQ(session()["jsonObject"]["update_list"].size(), 0u);
}

// The installation is killed in a child process right after the full bank replaces the bank. The
// next start finds batch 1 whole, and the start-up check offers the three remaining packages. They
// install from the files already downloaded, with no new package request.
TEST_F(WholePathTest, AFirstDownloadKilledAfterItsFullBankLeavesItAndOffersTheRest) {
    startServer();
    // The packages of a first download, downloaded; the installation killed once the full bank
    // has replaced the (missing) bank.
    const Value offer = offerFromScratch();
    ASSERT_EQ(offer.size(), 4u);
    const Subject subject = SubjectHolder::current();
    fs::create_directories(subject.downloadFolder);
    for (const auto& item : offer.items()) {
        auto file = PackageInstaller::packageFileName(item, kSubject);
        ASSERT_TRUE(file);
        // Every offered package is placed in the download folder beforehand, so the child needs no
        // download.
        fs::copy_file(samplePackage(*file), fs::path(subject.downloadFolder) / *file);
    }
    // The crash point's exit happens in the child, and the parent reads only its exit status.
    pid_t child = ::fork();
    if (child == 0) {
        // Arms the named crash point so that reaching it ends the child with kExitStatus.
        os::crashpoint::setForTesting("bank.replaced");
        PackageInstaller(subject).install(QBHelperUpdate::packagesToHandOver(offer, false, false, false));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), os::crashpoint::kExitStatus) << "killed after the full bank";

    // The next start: the full bank stands whole; the start-up check offers the rest as an update.
    PackageInstaller::removeLeftovers(caches());
    EXPECT_EQ(bankBatch(), 1);
    EXPECT_EQ(questions("13")[13]["Title"].str(), "____ your mother work in a hospital?");
    QBHelperUpdate::examineExam();
    ASSERT_TRUE(waitFor([&] { return session()["jsonObject"]["update_list"].size() == 3; }));
    startDownload(false, true, QBHelperUpdate::isHavefileName(), false, false, true);
    ASSERT_TRUE(waitForAlert());
    ui::testing::pressAlertButton("立即更新");
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_TRUE(outcome->result);
    EXPECT_EQ(bankBatch(), 4);
    // No request under /packages/, so the update used the files placed before the fork.
    EXPECT_EQ(requestsTo("/packages/").size(), 0u) << "the packages downloaded before are installed";
}

}  // namespace
}  // namespace banktest
