/*
 * Tests the import of a bank archive that the user puts in Documents. OfflineImport moves the
 * archive into a per-subject folder under the caches' downloadCache, unpacks it, and replaces the
 * subject's bank and picture folder only when every part checks out. The fixture gives each test
 * the sample bank, a picture folder holding only old.png, and the sample package unpacked into a
 * scratch folder, so outcomes are compared by MD5 digest. The tests cover broken archives, an
 * installation holding the installer lock, a change of subject during an import, and a forked
 * child killed at each named crash point, after which start() must restore the archive and clear
 * what the write left.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "core/session/QBHelper.h"
#include "bank/PackageInstaller.h"
#include "home/OfflineImport.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/CrashPoint.h"
#include "platform/os/Crypto.h"
#include "platform/os/Paths.h"
#include "platform/os/Zip.h"
#include "tests/home/HomeFixture.h"

namespace fs = std::filesystem;
using os::Value;

namespace {

// QBANK_SAMPLEDATA_DIR is a build-time macro. The sample banks and packages are only read from
// there, and each test copies what it changes.
const fs::path kData = QBANK_SAMPLEDATA_DIR;
const fs::path kFullPackage = kData / "packages/quenlowcore/quenlowcore_1_full.zip";

// A missing file reads as empty content, so its digest equals that of an empty file rather than
// failing the test.
std::string digest(const fs::path& p) { return os::Crypto::md5Hex(os::readWholeFile(p).value_or("")); }

// The files below a folder, relative, sorted.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // Errors stop the walk through ec instead of throwing, so a missing folder gives an empty
    // list.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) out.push_back(fs::relative(it->path(), folder).string());
    // Sorting makes comparisons with expected vectors independent of directory iteration order.
    std::sort(out.begin(), out.end());
    return out;
}

class ImportTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        // Selects quenlowcore before any import object is made. Later tests rely on the import
        // using this subject.
        choose("quenlowcore");
        fs::copy_file(kData / "banks/quenlowcore.db", bankPath("quenlowcore"));
        fs::create_directories(pictures("quenlowcore"));
        os::writeFileAtomically(pictures("quenlowcore") / "old.png", "old");
        // Every failed or blocked import must leave the bank with exactly this digest.
        bankBefore = digest(bankPath("quenlowcore"));
        // The bank and pictures inside the sample archive.
        std::string error;
        // A fatal failure here skips the test body. The pictures archive is a zip nested inside
        // the package, so it is extracted in a second pass.
        ASSERT_TRUE(os::Zip::extract(kFullPackage, scratch.path() / "full", &error)) << error;
        ASSERT_TRUE(os::Zip::extract(scratch.path() / "full/ImgDir_quenlowcore.zip", scratch.path() / "pics", &error));
    }

    static void choose(const std::string& value) {
        // The saveAppName object holds the subject name as both Key and Value.
        defaults().setObject(Value::object({{"Key", value}, {"Value", value}}), "saveAppName");
    }
    static fs::path bankPath(const std::string& value) { return fs::path(QBHelper::dbSavePath()) / (value + ".db"); }
    static fs::path pictures(const std::string& value) { return os::Paths::caches() / "imgcache" / value; }
    static fs::path inDocuments(const std::string& value) { return os::Paths::documents() / (value + ".zip"); }
    static fs::path importFolder(const std::string& value) { return os::Paths::caches() / "downloadCache" / value; }

    // An archive in Documents made of entries.
    static void place(const std::vector<os::Zip::Entry>& entries, const std::string& value = "quenlowcore") {
        // ASSERT_TRUE inside a void helper only returns from the helper, so a failed create does
        // not stop the calling case.
        ASSERT_TRUE(os::Zip::create(inDocuments(value), entries));
    }
    os::Zip::Entry file(const std::string& name, const fs::path& from) const {
        // A missing source file becomes an entry with empty content instead of an error.
        return {name, os::readWholeFile(from).value_or("")};
    }

    os::TempDir scratch;
    std::string bankBefore;
};

TEST_F(ImportTest, AnArchiveInDocumentsBecomesTheBankOnlyWhenAllOfItIsSound) {
    // One import scenario: a label for SCOPED_TRACE, a step that puts something in Documents, and
    // the expected alert. picturesAfter keeps old.png beside fig1.png and wide1.png, because a
    // good import adds pictures without clearing the folder.
    struct Case {
        const char* name;
        std::function<void()> place;
        const char* alert;                                                              // "" for a good import
        std::vector<std::string> picturesAfter = {"fig1.png", "old.png", "wide1.png"};  // of a good import
    };
    const fs::path db = scratch.path() / "full/quenlowcore.db";
    const fs::path pics = scratch.path() / "full/ImgDir_quenlowcore.zip";
    const Case cases[] = {
        {"good", [&] { fs::copy_file(kFullPackage, inDocuments("quenlowcore")); }, ""},
        // The unpacking skips an entry that would leave the folder; the rest is sound.
        {"an entry leaving the folder",
         [&] {
             // The ../escape.txt entry points outside the unpack folder. The import must still
             // succeed, and later checks confirm that no escape.txt appears in downloadCache or
             // scratch.
             place({file("quenlowcore.db", db), file("ImgDir_quenlowcore.zip", pics), {"../escape.txt", "x"}});
         },
         ""},
        // A link is skipped too: the bank comes in, with no picture archive.
        {"a link",
         [&] {
             // The S_IFLNK mode makes the picture entry a symbolic link. Since it is skipped, the
             // bank is replaced but the pictures stay just old.png.
             place({file("quenlowcore.db", db), {"ImgDir_quenlowcore.zip", "/etc/passwd", false, S_IFLNK | 0777}});
         },
         "",
         {"old.png"}},
        {"a corrupt database",
         [&] {
             // 4096 bytes of 'x' under the bank's name are not a database, so the bank check
             // fails.
             place({{"quenlowcore.db", std::string(4096, 'x')}, file("ImgDir_quenlowcore.zip", pics)});
         },
         "题库导入失败：题库文件已损坏"},
        {"no database", [&] { place({file("ImgDir_quenlowcore.zip", pics)}); },
         "题库导入失败：压缩包中没有题库文件 quenlowcore.db"},
        {"a bad picture archive",
         [&] {
             place({file("quenlowcore.db", db), {"ImgDir_quenlowcore.zip", "not a zip"}});
         },
         "题库导入失败：图片包无法解压"},
        {"not a zip", [&] { os::writeFileAtomically(inDocuments("quenlowcore"), "hello"); }, "题库导入失败：压缩包无法解压"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the import folder, bank and pictures because every case shares the same home.
        fs::remove_all(importFolder("quenlowcore"));
        fs::copy_file(kData / "banks/quenlowcore.db", bankPath("quenlowcore"), fs::copy_options::overwrite_existing);
        fs::remove_all(pictures("quenlowcore"));
        fs::create_directories(pictures("quenlowcore"));
        os::writeFileAtomically(pictures("quenlowcore") / "old.png", "old");
        c.place();
        auto import = OfflineImport::forChosenSubject();
        ASSERT_TRUE(import);
        // An alert with no characters marks a case expected to succeed.
        bool good = c.alert[0] == 0;
        EXPECT_EQ(import->examineExam(), good);
        // Both the success and the failure paths must remove the archive from Documents and the
        // import folder.
        EXPECT_FALSE(fs::exists(inDocuments("quenlowcore"))) << "taken out of Documents either way";
        EXPECT_FALSE(fs::exists(importFolder("quenlowcore"))) << "nothing of the import kept either way";
        if (good) {
            EXPECT_EQ(digest(bankPath("quenlowcore")), digest(db));
            EXPECT_EQ(filesIn(pictures("quenlowcore")), c.picturesAfter);
            EXPECT_FALSE(fs::exists(importFolder("quenlowcore")));
            // Pumping the loop lets a posted alert appear before alertMessages is read.
            ui::testing::pump();  // the alert is posted to the loop
            EXPECT_TRUE(alertMessages().empty());
            EXPECT_FALSE(fs::exists(os::Paths::caches() / "downloadCache/escape.txt"));
        } else {
            // A failure must leave the bank and pictures exactly as the reset left them.
            EXPECT_EQ(digest(bankPath("quenlowcore")), bankBefore);
            EXPECT_EQ(filesIn(pictures("quenlowcore")), std::vector<std::string>{"old.png"});
            ui::testing::pump();  // the alert is posted to the loop
            EXPECT_EQ(alertMessages(), std::vector<std::string>{c.alert});
            EXPECT_FALSE(fs::exists(scratch.path() / "escape.txt"));
            EXPECT_FALSE(fs::exists(os::Paths::caches() / "downloadCache/escape.txt"));
        }
        // Dismisses any visible alert so the next case starts with none showing.
        for (auto& a : ui::AlertView::visibleAlerts()) a->pressButtonAtIndex(0);
        ui::testing::settle();
    }
}

TEST_F(ImportTest, AnInstallationUnderWayLeavesTheArchiveInDocuments) {
    fs::copy_file(kFullPackage, inDocuments("quenlowcore"));
    auto import = OfflineImport::forChosenSubject();
    ASSERT_TRUE(import);
    {
        // This thread holds the installer's lock while examineExam runs on another thread. The
        // import must return false instead of waiting, and .get() returning proves it did not
        // block.
        std::lock_guard installing(PackageInstaller::installationLock());
        EXPECT_FALSE(std::async(std::launch::async, [&] { return import->examineExam(); }).get());
    }
    EXPECT_TRUE(fs::exists(inDocuments("quenlowcore")));
    // A blocked import changes neither the archive nor the bank.
    EXPECT_EQ(digest(bankPath("quenlowcore")), bankBefore);
    // Once it is over, the next appearance takes the archive in.
    EXPECT_TRUE(import->examineExam());
    EXPECT_FALSE(fs::exists(inDocuments("quenlowcore")));
}

TEST_F(ImportTest, TheImportFinishesIntoTheSubjectItStartedWith) {
    fs::copy_file(kFullPackage, inDocuments("quenlowcore"));
    auto import = OfflineImport::forChosenSubject();
    ASSERT_TRUE(import);
    // The subject changes after the import object exists. The import still writes only to
    // quenlowcore's bank and pictures.
    choose("quenlowlisten");
    ASSERT_TRUE(import->examineExam());
    EXPECT_EQ(digest(bankPath("quenlowcore")), digest(scratch.path() / "full/quenlowcore.db"));
    EXPECT_FALSE(fs::exists(bankPath("quenlowlisten")));
    EXPECT_FALSE(fs::exists(pictures("quenlowlisten") / "fig1.png"));
    EXPECT_TRUE(fs::exists(pictures("quenlowcore") / "fig1.png"));
}

// What the app does at start about work a killed run left.
void start() {
    // Recovery runs first so the archive goes back to Documents. Then installer leftovers and
    // temporary files of ended writers are removed.
    OfflineImport::recoverInterrupted(os::Paths::caches().string(), os::Paths::documents().string());
    PackageInstaller::removeLeftovers(os::Paths::caches().string());
    os::removeTempsOfEndedWriters(os::Paths::home());
}

// Files below the home that only a write under way may leave.
std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& name : filesIn(os::Paths::home()))
        for (const char* mark : {".tmp-", ".unzip-", ".incoming", "PictureStaging", "Update_", "downloadCache/quenlowcore"})
            if (name.find(mark) != std::string::npos) {
                out.push_back(name);
                break;
            }
    return out;
}

TEST_F(ImportTest, AnImportKilledAtAnyStepIsDoneAgainAfterTheNextStart) {
    const std::string newBank = digest(scratch.path() / "full/quenlowcore.db");
    const std::vector<std::string> newPictures = {"fig1.png", "old.png", "wide1.png"};
    // Each named crash point is a step of the import. The child is killed at that step, and
    // recovery is checked from that state.
    for (const char* step : {"import.moved", "unzip.writing", "import.unpacked", "import.staged", "bank.copied",
                             "bank.replaced", "pictures.moving", "import.installed"}) {
        SCOPED_TRACE(step);
        fs::copy_file(kFullPackage, inDocuments("quenlowcore"));
        // Forking confines the crash-point exit to the child, while the parent inspects what it
        // left on disk.
        pid_t child = ::fork();
        if (child == 0) {
            os::crashpoint::setForTesting(step);
            auto import = OfflineImport::forChosenSubject();
            bool done = import && import->moveZipFile() && !import->operateZipFile();
            ::_exit(done ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // The exit status must be kExitStatus rather than 0 or 1, which proves the crash point was
        // reached.
        ASSERT_EQ(WEXITSTATUS(status), os::crashpoint::kExitStatus) << "killed at the step";
        const std::string killed = digest(bankPath("quenlowcore"));
        // Whatever the step, the bank file is either the old one or the new one, never a mix.
        EXPECT_TRUE(killed == bankBefore || killed == newBank) << "the bank whole, old or new";

        // start() must put the archive back, clear every leftover, and not touch the bank.
        start();
        EXPECT_TRUE(fs::exists(inDocuments("quenlowcore"))) << "the archive back where the user put it";
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        EXPECT_EQ(digest(bankPath("quenlowcore")), killed) << "the start leaves the bank alone";

        auto import = OfflineImport::forChosenSubject();
        ASSERT_TRUE(import);
        // A fresh import after recovery must complete as if no kill had happened.
        ASSERT_TRUE(import->examineExam());
        EXPECT_EQ(digest(bankPath("quenlowcore")), newBank);
        EXPECT_EQ(filesIn(pictures("quenlowcore")), newPictures);
        EXPECT_FALSE(fs::exists(inDocuments("quenlowcore")));
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        ui::testing::pump();  // the alert is posted to the loop
        EXPECT_TRUE(alertMessages().empty());

        // Restores the old bank and pictures for the next step.
        fs::copy_file(kData / "banks/quenlowcore.db", bankPath("quenlowcore"), fs::copy_options::overwrite_existing);
        fs::remove_all(pictures("quenlowcore"));
        fs::create_directories(pictures("quenlowcore"));
        os::writeFileAtomically(pictures("quenlowcore") / "old.png", "old");
    }
}

TEST_F(ImportTest, TheStartKeepsAnArchivePutInDocumentsSinceAndWhatAnUpdateMayResume) {
    // An import killed after its move; the user has put a newer archive in Documents since.
    fs::create_directories(importFolder("quenlowcore"));
    // These files imitate an import killed after its move: the moved archive and a half-written
    // unpack.
    os::writeFileAtomically(importFolder("quenlowcore") / "quenlowcore.zip", "moved");
    os::writeFileAtomically(importFolder("quenlowcore") / "quenlowcore.db.unzip-1-1", "half");
    os::writeFileAtomically(inDocuments("quenlowcore"), "newer");
    // An update killed while installing: its packages and partial download stay for the next run.
    const fs::path update = os::Paths::caches() / "downloadCache/Update_quenlowcore";
    // Of these seven files, start keeps only the numbered bank and the .temp partial download,
    // which an update may resume.
    for (const char* name : {"quenlowcore_2.db", "quenlowcore_3.zip.temp", "quenlowcore.db", "quenlowcore.db-journal",
                             "ImgDir_quenlowcore.zip", "PictureStaging/a/fig.png", "DBImagePacket/p.db"}) {
        fs::create_directories((update / name).parent_path());
        os::writeFileAtomically(update / name, "x");
    }
    // Files elsewhere in downloadCache, such as this one, are outside recovery and must survive.
    const fs::path app = os::Paths::caches() / "downloadCache/iphone/qbank.ipa";
    fs::create_directories(app.parent_path());
    os::writeFileAtomically(app, "app");
    // A half-written incoming bank file beside the banks must be removed while the bank itself
    // stays.
    os::writeFileAtomically(fs::path(QBHelper::dbSavePath()) / ".quenlowcore.db.incoming", "half");

    start();
    // The archive put in Documents since the kill is kept over the moved one.
    EXPECT_EQ(os::readWholeFile(inDocuments("quenlowcore")), "newer");
    EXPECT_FALSE(fs::exists(importFolder("quenlowcore")));
    EXPECT_EQ(filesIn(update), (std::vector<std::string>{"quenlowcore_2.db", "quenlowcore_3.zip.temp"}));
    EXPECT_TRUE(fs::exists(app));
    EXPECT_FALSE(fs::exists(fs::path(QBHelper::dbSavePath()) / ".quenlowcore.db.incoming"));
    EXPECT_EQ(digest(bankPath("quenlowcore")), bankBefore);
}

}  // namespace
