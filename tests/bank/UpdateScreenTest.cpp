// The update screen: downloads, progress, stop and resume, installation by type.
#include "tests/bank/BankFixture.h"

#include "platform/os/Crypto.h"
#include "platform/os/Zip.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tools/bankmaker/BankWriter.h"

namespace banktest {
namespace {

// Fixture for the update screen tests. Each test shows the screen through BankFixture helpers and
// then reads the shared outcome record for completions, stops and the result.
class UpdateScreenTest : public BankFixture {
protected:
    // Returns an empty string for a null label, so a comparison fails with a readable value
    // instead of dereferencing null.
    static std::string labelText(const std::shared_ptr<ui::Label>& label) { return label ? label->text() : ""; }
    // The bank as it stands after the full-bank package alone (batch 1).
    void installFirstBatchBank() {
        // Unpacks the sample full-bank archive into a folder under the home path and copies its
        // database over the bank path, creating the bank's parent folder first. Patch tests use
        // this as their batch 1 starting point.
        fs::path unpacked = os::Paths::home() / "unpacked";
        ASSERT_TRUE(os::Zip::extract(samplePackage(kSubject + "_1_full.zip"), unpacked));
        fs::create_directories(bankPath().parent_path());
        fs::copy_file(unpacked / (kSubject + ".db"), bankPath(), fs::copy_options::overwrite_existing);
    }
};

// With an empty list the screen reports completion as soon as it appears. The title, the 100%
// total label and a progress of 1.0 are already set, one completion arrives with a true result and
// no stop, and both folders created beforehand are gone.
TEST_F(UpdateScreenTest, EmptyListEndsAtOnce) {
    // Both folders exist before the screen appears, so the final checks show that the screen
    // removed them, not that they were never there.
    fs::create_directories(downloadFolder());
    fs::create_directories(caches() + "/downloadCache/" + kSubject);
    auto screen = showUpdateScreen(Value::array());
    ASSERT_TRUE(screen);
    EXPECT_EQ(labelText(screen->titleLabelForTesting()), "下载完毕");
    EXPECT_EQ(labelText(screen->lblTotalBytesForTesting()), "已完成：100%");
    EXPECT_DOUBLE_EQ(screen->processViewForTesting()->progress(), 1.0);
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_TRUE(outcome->result);
    EXPECT_EQ(outcome->stops, 0);
    EXPECT_FALSE(fs::exists(downloadFolder()));
    EXPECT_FALSE(fs::exists(caches() + "/downloadCache/" + kSubject)) << "the import folder goes too";
}

// The kind of list decides the title, the stop-button text and whether speed, remaining time and
// current bytes are shown. Every case is stopped by a tap, so the stop count equals the number of
// cases and nothing completes.
TEST_F(UpdateScreenTest, PresentationFollowsTheList) {
    startServer();
    // The stall keeps each download running, so the screen is still open when its button is
    // tapped.
    server->setDownloadFault(refserver::DownloadFault::Stall, 10);
    Value offer = offerFromScratch();
    Value full = itemsOfType(offer, {6});
    // Retyping the full-bank item to packe_type 4 gives the last case a list that holds only that
    // type.
    Value app = full.at(0);
    app.set("packe_type", 4);
    struct Case {
        Value list;
        std::string title, stop;
        bool detailsShown;
    };
    // Type 6 alone and the whole offer share one title, while types 1 and 3 get another. A type 4
    // list gets the installing title and the stop-install text, and its detail labels are hidden.
    const Case cases[] = {
        {full, "题库下载", "停止下载", true},
        {offer, "题库下载", "停止下载", true},  // the full bank and the packages after it
        {itemsOfType(offer, {1, 3}), "题库更新", "停止下载", true},
        {Value::array({app}), "正在安装，请稍等", "停止安装", false},
    };
    for (const auto& c : cases) {
        auto screen = showUpdateScreen(c.list);
        ASSERT_TRUE(screen);
        EXPECT_EQ(labelText(screen->titleLabelForTesting()), c.title);
        EXPECT_EQ(screen->down_btnForTesting()->currentTitle(), c.stop);
        EXPECT_EQ(screen->isHaveUpdateLibraryVersionForTesting(), c.detailsShown);
        EXPECT_EQ(!screen->lblDownloadSpeedForTesting()->isHidden(), c.detailsShown);
        EXPECT_EQ(!screen->lblRemainingTimeForTesting()->isHidden(), c.detailsShown);
        EXPECT_EQ(!screen->lblCurrentBytesForTesting()->isHidden(), c.detailsShown);
        if (!c.detailsShown) {
            // With the details hidden, the total label keeps its placeholder text instead of a
            // byte count.
            EXPECT_EQ(labelText(screen->lblTotalBytesForTesting()), "已完成：  ");
        }
        // The tap must close the screen at once, before the next case shows a new one.
        ui::testing::tap(*screen->down_btnForTesting());
        EXPECT_FALSE(updateScreenShown());
    }
    EXPECT_EQ(outcome->stops, static_cast<int>(std::size(cases)));
    EXPECT_EQ(outcome->completions, 0);
}

// Shown with 4 as the second argument, as the test name's forced upgrade, the stop button is
// disabled, so a tap neither closes the screen nor counts a stop.
TEST_F(UpdateScreenTest, ForcedUpgradeCannotBeStopped) {
    startServer();
    server->setDownloadFault(refserver::DownloadFault::Stall, 1);
    auto screen = showUpdateScreen(itemsOfType(offerFromScratch(), {6}), 4);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->down_btnForTesting()->isEnabled());
    ui::testing::tap(*screen->down_btnForTesting());
    EXPECT_TRUE(updateScreenShown());
    EXPECT_EQ(outcome->stops, 0);
    // cancelClick closes the screen, which the disabled button could not do.
    screen->cancelClick();
}

// Stopping mid-download closes the screen, counts one stop and keeps the received bytes as a
// ".temp" file beside the finished name. Releasing the stall afterwards installs nothing and
// creates no bank.
TEST_F(UpdateScreenTest, StopKeepsThePartialFileAndShowsProgress) {
    startServer();
    server->setDownloadFault(refserver::DownloadFault::Stall, 1);
    const auto size = fs::file_size(samplePackage(kSubject + "_1_full.zip"));
    auto screen = showUpdateScreen(itemsOfType(offerFromScratch(), {6}));
    ASSERT_TRUE(screen);
    // The exact checks on size / 2 below require the stall to hold the transfer at half the file.
    ASSERT_TRUE(waitFor([&] { return screen->currentSizeForTesting() >= size / 2; }));
    char total[64];
    // The total is shown in MB with two decimals at 1048576 bytes per MB, so a 3145728-byte
    // package reads "3.00 MB".
    std::snprintf(total, sizeof total, "总共  %.2f MB", size / 1048576.0);
    EXPECT_EQ(labelText(screen->lblTotalBytesForTesting()), total);
    char share[64];
    // The share is computed from the integer half, so an odd size of 101 bytes gives 50 bytes, 100
    // * 50 / 101 = 49.50%.
    std::snprintf(share, sizeof share, "已下载  %.2f%%", 100.0 * (size / 2) / size);
    EXPECT_EQ(labelText(screen->lblCurrentBytesForTesting()), share);
    EXPECT_NEAR(screen->processViewForTesting()->progress(), 0.5, 0.01);

    ui::testing::tap("停止下载");
    EXPECT_FALSE(updateScreenShown());
    EXPECT_EQ(outcome->stops, 1);
    fs::path file = downloadFolder() / (kSubject + "_1_full.zip");
    // Only the .temp part is kept; the finished name must not exist.
    EXPECT_FALSE(fs::exists(file));
    std::error_code ec;
    // Polled rather than read once. The error_code overload of file_size reports a failure instead
    // of throwing while the file is absent.
    EXPECT_TRUE(waitFor([&] { return fs::file_size(file.string() + ".temp", ec) == size / 2; }))
        << "the part received stays for the next attempt";
    server->releaseStalls();
    ui::testing::wait(1);
    // The stall was released and a second has passed, yet no completion and no bank appear.
    EXPECT_EQ(outcome->completions, 0) << "a stopped screen installs nothing";
    EXPECT_FALSE(fs::exists(bankPath()));
}

// A dropped connection and a stall each raise an alert with a stop and a retry button while the
// screen stays open. Retrying resumes from half the file, the progress counts the whole file, and
// the bank reaches batch 1.
TEST_F(UpdateScreenTest, AFailedDownloadSaysSoAndGoesOnWhereItBrokeOff) {
    const auto size = fs::file_size(samplePackage(kSubject + "_1_full.zip"));
    // The expected Range header for the resumed request. For a 1000-byte package it is
    // "bytes=500-", an open-ended range from the first missing byte.
    const std::string half = "bytes=" + std::to_string(size / 2) + "-";
    struct Case {
        const char* what;
        refserver::DownloadFault fault;
        std::string message;
    };
    const Case cases[] = {
        {"the connection drops", refserver::DownloadFault::Drop, "下载失败，请检查网络连接"},
        {"the download stalls", refserver::DownloadFault::Stall, "下载停滞：2秒内没有收到数据"},
    };
    // A 2-second stall timeout makes the stall case fail quickly and matches the seconds in its
    // expected message.
    UpdateSoftwareViewController::setStallTimeoutForTesting(2);
    startServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no download folder, no bank, empty request records and a new
        // outcome. The request count of two and the completion count of one therefore belong to
        // that case alone.
        fs::remove_all(downloadFolder());
        fs::remove(bankPath());
        server->clearRecords();
        outcome = std::make_shared<Outcome>();
        server->setDownloadFault(c.fault, 1);
        auto screen = showUpdateScreen(itemsOfType(offerFromScratch(), {6}));
        ASSERT_TRUE(screen);
        auto alert = waitForAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "提示");
        EXPECT_EQ(alert->message(), c.message);
        ASSERT_EQ(alert->numberOfButtons(), 2);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "停止下载");
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "重试");
        EXPECT_TRUE(updateScreenShown()) << "the screen waits for the choice";
        EXPECT_EQ(outcome->stops, 0);

        // Again: the file goes on from where it broke off, and the progress counts all of it.
        ui::testing::pressAlertButton("重试");
        ASSERT_TRUE(waitForCompletions(1));
        EXPECT_TRUE(outcome->result);
        EXPECT_EQ(outcome->stops, 0);
        auto downloads = requestsTo("/" + kSubject + "_1_full.zip");
        // Exactly two requests reach the package: the broken first and the resumed second.
        ASSERT_EQ(downloads.size(), 2u);
        EXPECT_EQ(downloads[1].headers["range"], half);
        // currentSize equals the full size, so the bytes received before the break are counted
        // along with the resumed part.
        EXPECT_EQ(screen->currentSizeForTesting(), size);
        EXPECT_EQ(labelText(screen->lblCurrentBytesForTesting()), "已下载  100.00%");
        EXPECT_DOUBLE_EQ(screen->processViewForTesting()->progress(), 1.0);
        EXPECT_EQ(bankBatch(), 1);
        // Releases any stall still held before the next case starts.
        server->releaseStalls();
    }
}

// A failed download is stopped and its partial file stays. The next offer from the same entry has
// a continue button, which resumes from half, installs batch 1 with its pictures and removes the
// download folder.
TEST_F(UpdateScreenTest, StoppedAfterAFailureTheNextOfferContinues) {
    // A centre with the full bank alone, whose download is the one that breaks off.
    fs::path data = copySampleData();
    // Only the first sample package is published, so the offer holds a single download.
    setPackages(data, Value::array({samplePackages().at(0)}));
    startServerOn(data);
    server->setDownloadFault(refserver::DownloadFault::Drop, 1);
    const auto size = fs::file_size(samplePackage(kSubject + "_1_full.zip"));
    startDownload(false, false, false, false, false);
    auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    ui::testing::pressAlertButton("下载");
    alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "下载失败，请检查网络连接");
    ui::testing::pressAlertButton("停止下载");
    // pump lets the stop take effect before the screen and the temp file are checked.
    ui::testing::pump();
    EXPECT_FALSE(updateScreenShown());
    EXPECT_EQ(outcome->stops, 1);
    fs::path temp = downloadFolder() / (kSubject + "_1_full.zip.temp");
    ASSERT_TRUE(fs::exists(temp));
    EXPECT_EQ(fs::file_size(temp), size / 2);

    // The same entry again: the offer continues the download from where it broke off.
    startDownload(false, false, false, false, false);
    alert = waitForAlert();
    ASSERT_TRUE(alert);
    // With the temp file present, the repeated offer carries the continue text as its second
    // button.
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "继续下载");
    ui::testing::pressAlertButton("继续下载");
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_TRUE(outcome->result);
    auto downloads = requestsTo("/" + kSubject + "_1_full.zip");
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[1].headers["range"], "bytes=" + std::to_string(size / 2) + "-");
    EXPECT_EQ(bankBatch(), 1);
    EXPECT_TRUE(fs::exists(pictureFolder() / "fig1.png")) << "the full bank's picture archive";
    EXPECT_FALSE(fs::exists(downloadFolder()));
}

// Of five offered entries, arraySequence keeps four and puts entry 902 last. The full bank and the
// patch install before it, and its failure message depends on whether the configured digest
// matches app_new.ipa.
TEST_F(UpdateScreenTest, PackagesInstallInTypeOrderWithTheApplicationPackageLast) {
    fs::path data = copySampleData();
    // appBytes is the exact content of app_new.ipa, so its SHA-256 is the digest a matching
    // configuration holds.
    const std::string appBytes = "an application package";
    writeFile(data / "packages" / kSubject / "app_old.ipa", "an older application package");
    writeFile(data / "packages" / kSubject / "app_new.ipa", appBytes);
    writeFile(data / "packages" / kSubject / "notes.txt", "a package of a type nobody installs");
    Value sample = samplePackages();
    // Builds a package record with the same fields as the sample records, varying only id, type,
    // file and batch.
    auto entry = [](int id, int type, const char* file, int batch) {
        return Value::object({{"id", id},
                              {"packe_type", type},
                              {"file", file},
                              {"max_batchid", batch},
                              {"publish_time", ""},
                              {"update_content", file},
                              {"alow_min_appversion", 0},
                              {"alow_min_batchid", -1}});
    };
    setPackages(data, Value::array({sample.at(0), entry(900, 4, "app_old.ipa", 5), sample.at(1), entry(901, 2, "notes.txt", 3),
                                    entry(902, 4, "app_new.ipa", 6)}));
    startServerOn(data);
    Value offer = offerFromScratch();
    ASSERT_EQ(offer.size(), 5u);

    struct Case {
        std::string trusted;  // the configured digest
        std::string message;
    };
    // When the digest matches app_new.ipa, installation stops with the unsupported-platform
    // message. A digest of other bytes gives the plain failure message.
    const Case cases[] = {
        {os::Crypto::sha256Hex(appBytes), "安装失败：本平台不支持安装应用程序包"},
        {os::Crypto::sha256Hex("something else"), "安装失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove(bankPath());
        outcome = std::make_shared<Outcome>();
        // Set before the screen is shown, so the application package met during this case's
        // installation is compared against it.
        PackageInstaller::setTrustedAppPackageDigestForTesting(c.trusted);
        Value ordered = UpdateSoftwareViewController::arraySequence(offer);
        ASSERT_EQ(ordered.size(), 4u);
        EXPECT_EQ(ordered.at(3)["id"], Value(902));
        ASSERT_TRUE(showUpdateScreen(offer));
        ASSERT_TRUE(waitForCompletions(1));
        EXPECT_FALSE(outcome->result) << "the application package is not installed";
        auto alert = ui::testing::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), c.message);
        ui::testing::pressAlertButton("确定");
        // Full bank and patch went in before the application package was reached; the older
        // application package was never looked at (it would have failed verification).
        EXPECT_EQ(bankBatch(), 2);
        EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 0u);
        // The application package's copy under the download cache is gone in both cases.
        EXPECT_FALSE(fs::exists(caches() + "/downloadCache/iphone/app_new.ipa"));
        EXPECT_FALSE(fs::exists(downloadFolder()));
    }
}

// Four corruptions of the full-bank archive each end with the unzip-failure alert. The bank
// installed before stays byte for byte at batch 4, the type 3 package that follows installs
// nothing, and the download folder is gone.
TEST_F(UpdateScreenTest, CorruptFullBankLeavesTheOldBank) {
    fs::path data = copySampleData();
    // The package in the copied data, rewritten by each case in turn.
    fs::path package = data / "packages" / kSubject / (kSubject + "_1_full.zip");
    struct Case {
        const char* what;
        std::function<void()> corrupt;
    };
    const Case cases[] = {
        {"a bank that is no database",
         [&] {
             ASSERT_TRUE(os::Zip::create(package, {{kSubject + ".db", std::string(4096, 'x')}}));
         }},
        {"an archive without the bank",
         [&] {
             ASSERT_TRUE(os::Zip::create(package, {{"readme.txt", "nothing"}}));
         }},
        {"no archive at all", [&] { writeFile(package, "PK broken"); }},
        {"a bank whose questions are under another key",
         [&] {
             // A real sample bank whose TestContent is re-enciphered with a different key. The
             // archive and database are well formed, but the question content was not enciphered
             // as the bank's others.
             fs::path bank = os::Paths::tmp() / (kSubject + ".db");
             fs::copy_file(fs::path(QBANK_SAMPLEDATA_DIR) / "banks" / (kSubject + ".db"), bank,
                           fs::copy_options::overwrite_existing);
             os::Database::open(bank, os::Database::Mode::ReadWrite)
                 ->execute("update Test set TestContent = ?",
                           {bankmaker::encipher(R"({"AID":1,"Title":"t"})", "Other#ky").value()});
             ASSERT_TRUE(os::Zip::create(package, {{kSubject + ".db", readFile(bank)}}));
         }},
    };
    startServerOn(data);
    // The batch 4 bank that every case compares against.
    installSampleBank();
    const std::string before = readFile(bankPath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites the package before its offer is built.
        c.corrupt();
        outcome = std::make_shared<Outcome>();
        // The full bank followed by the pictures: installation stops at the bank.
        Value list = itemsOfType(offerFromScratch(), {6, 3});
        ASSERT_TRUE(showUpdateScreen(list));
        ASSERT_TRUE(waitForCompletions(1));
        EXPECT_FALSE(outcome->result);
        auto alert = ui::testing::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "题库解压失败");
        ui::testing::pressAlertButton("确定");
        ui::testing::pump();
        EXPECT_EQ(readFile(bankPath()), before);
        EXPECT_EQ(bankBatch(), 4);
        EXPECT_FALSE(fs::exists(pictureFolder() / "fig3.png")) << "nothing after the failed package";
        EXPECT_FALSE(fs::exists(downloadFolder()));
    }
}

// Both fail with the update-failure alert: a plain patch of filler bytes, and a zipped patch whose
// database only begins like SQLite. Each leaves the batch 1 bank byte for byte, no fig3 picture
// and no download folder.
TEST_F(UpdateScreenTest, CorruptPatchLeavesTheOldBank) {
    fs::path data = copySampleData();
    // 8192 filler bytes in place of the batch 2 patch.
    writeFile(data / "packages" / kSubject / (kSubject + "_2_patch.db"), std::string(8192, '\x5a'));
    fs::path zipped = data / "packages" / kSubject / (kSubject + "_4_patch.zip");
    ASSERT_TRUE(os::Zip::create(zipped, {{"第4批补丁.db", "SQLite format 3 but not really"}}));
    startServerOn(data);
    installFirstBatchBank();
    const std::string before = readFile(bankPath());
    Value offer = offerFromScratch();
    struct Case {
        const char* what;
        Value list;
    };
    // The first case fails at the plain patch, so the pictures after it never go in. The second
    // uses the combined type 8 package.
    const Case cases[] = {
        {"plain patch, then pictures", itemsOfType(offer, {1, 3})},
        {"patch with pictures", itemsOfType(offer, {8})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        outcome = std::make_shared<Outcome>();
        ASSERT_TRUE(showUpdateScreen(c.list));
        ASSERT_TRUE(waitForCompletions(1));
        EXPECT_FALSE(outcome->result);
        auto alert = ui::testing::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "更新失败");
        ui::testing::pressAlertButton("确定");
        ui::testing::pump();
        EXPECT_EQ(readFile(bankPath()), before);
        EXPECT_EQ(bankBatch(), 1);
        EXPECT_FALSE(fs::exists(pictureFolder() / "fig3.png"));
        EXPECT_FALSE(fs::exists(downloadFolder()));
    }
}

// With types 1, 3 and 8 and a type 8 file that is no archive, the packages before it install. The
// recorded batch is 3, that of the last package that went in, and the failure alert still shows.
TEST_F(UpdateScreenTest, LaterPackageFailingKeepsTheBatchOfTheLastInstalled) {
    fs::path data = copySampleData();
    writeFile(data / "packages" / kSubject / (kSubject + "_4_patch.zip"), "no archive");
    startServerOn(data);
    installFirstBatchBank();
    ASSERT_TRUE(showUpdateScreen(itemsOfType(offerFromScratch(), {1, 3, 8})));
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_FALSE(outcome->result);
    ASSERT_TRUE(ui::testing::visibleAlert());
    EXPECT_EQ(ui::testing::visibleAlertMessage(), "更新失败");
    EXPECT_EQ(bankBatch(), 3) << "raised for the pictures, not for the patch that failed";
    EXPECT_TRUE(fs::exists(pictureFolder() / "fig3.png"));
}

TEST_F(UpdateScreenTest, EachPatchWithPicturesIsReadFromItsOwnFiles) {
    // A second patch-with-pictures package whose patch is broken: the first package's patch,
    // still lying where the second is unpacked, must not be taken for it.
    fs::path data = copySampleData();
    // later.zip holds a database and an inner archive, neither readable, under names of their own.
    ASSERT_TRUE(
        os::Zip::create(data / "packages" / kSubject / "later.zip", {{"a.db", "not a database"}, {"a.zip", "not an archive"}}));
    Value packages = samplePackages();
    // Copy of the fourth sample record with a new id, file and a max_batchid of 5, so it follows
    // that record in the offer.
    Value later = packages.at(3);
    later.set("id", 905);
    later.set("file", "later.zip");
    later.set("max_batchid", 5);
    packages.push_back(later);
    setPackages(data, packages);
    startServerOn(data);
    installFirstBatchBank();
    ASSERT_TRUE(showUpdateScreen(itemsOfType(offerFromScratch(), {8})));
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_FALSE(outcome->result);
    ASSERT_TRUE(ui::testing::visibleAlert());
    EXPECT_EQ(ui::testing::visibleAlertMessage(), "更新失败");
    // Batch 4 shows that the first package went in. Had the second taken the first's patch for its
    // own, the batch would have reached 5.
    EXPECT_EQ(bankBatch(), 4) << "the first package went in, the second did not";
}

}  // namespace
}  // namespace banktest
