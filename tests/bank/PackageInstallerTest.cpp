// The installer without a screen: lists of packages, sample and hostile, and what each leaves of
// the bank, its batch and the pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bank/PackageInstaller.h"
#include "core/store/DBVersionDAO.h"
#include "core/store/TestDAO.h"
#include "core/subject/SubjectHolder.h"
#include "platform/os/Crypto.h"
#include "platform/os/Paths.h"
#include "platform/os/Zip.h"
#include "platform/ui/Testing.h"
#include "qbank_config.h"
#include "tools/bankmaker/BankWriter.h"
#include "tools/bankmaker/Packages.h"

namespace {

namespace fs = std::filesystem;
using os::Value;

const std::string kSubject = "quenlowcore";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path samplePackage(const std::string& file) { return fs::path(QBANK_SAMPLEDATA_DIR) / "packages" / kSubject / file; }

// Every file below a folder with the digest of its contents.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        out[fs::relative(it->path(), folder).string() + (it->is_directory() ? "/" : "")] =
            it->is_regular_file() ? os::Crypto::sha256Hex(readFile(it->path())).substr(0, 16) : "";
    return out;
}

// One package of a list: its type, the file the test puts in the download folder, its batch.
struct Package {
    int type = 0;
    std::string file;
    int batch = 0;
};

class PackageInstallerTest : public ::testing::Test {
protected:
    void TearDown() override { PackageInstaller::setTrustedAppPackageDigestForTesting(std::nullopt); }

    static Subject subject() { return SubjectHolder::of(Value::object({{"Key", "综合英语"}, {"Value", kSubject}})); }
    static std::string appFolder() { return os::Paths::caches().string() + "/downloadCache/iphone"; }
    static PackageInstaller installer() { return PackageInstaller(subject(), appFolder()); }
    static Value item(const Package& p) {
        return Value::object({{"packe_type", p.type},
                              {"packege_url", "http://127.0.0.1:1/packages/" + kSubject + "/" + p.file},
                              {"max_batchid", p.batch}});
    }
    static Value list(const std::vector<Package>& packages) {
        Value out = Value::array();
        for (const auto& p : packages) out.push_back(item(p));
        return out;
    }
    // The file of a package in the folder it is downloaded to.
    static fs::path downloaded(const std::string& file, int type = 1) {
        return fs::path(type == 4 ? appFolder() : subject().downloadFolder) / file;
    }
    static void putSample(const std::string& file) {
        fs::create_directories(downloaded(file).parent_path());
        fs::copy_file(samplePackage(file), downloaded(file), fs::copy_options::overwrite_existing);
    }
    static void put(const std::string& file, const std::string& bytes, int type = 1) {
        fs::create_directories(downloaded(file, type).parent_path());
        std::ofstream(downloaded(file, type), std::ios::binary) << bytes;
    }
    // The sample's full bank unpacked (batch 1), or its final bank (batch 4).
    static fs::path sampleBank(bool final) {
        if (final) return fs::path(QBANK_SAMPLEDATA_DIR) / "banks" / (kSubject + ".db");
        fs::path unpacked = os::Paths::tmp() / "unpacked";
        EXPECT_TRUE(os::Zip::extract(samplePackage(kSubject + "_1_full.zip"), unpacked));
        return unpacked / (kSubject + ".db");
    }
    // The sample's first bank with its questions enciphered under another key, or with a version
    // record that does not decipher.
    static fs::path spoiledBank(bool keyDecodes) {
        fs::path bank = os::Paths::tmp() / "spoiled.db";
        fs::copy_file(sampleBank(false), bank, fs::copy_options::overwrite_existing);
        auto db = os::Database::open(bank, os::Database::Mode::ReadWrite).value();
        if (keyDecodes)
            db.execute("update Test set TestContent = ?", {bankmaker::encipher(R"({"AID":1})", "Other#ky").value()});
        else
            db.execute("update DBVersion set Time = ?", {"K3v7Q" + bankmaker::encipher("Qk7#bank", "NotOurs1").value()});
        return bank;
    }
    // The sample's type-3 archive with the check of its second picture broken.
    static std::string crcBrokenPictures() {
        fs::path zip = os::Paths::tmp() / "broken.zip";
        fs::copy_file(samplePackage(kSubject + "_3_images.zip"), zip, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(bankmaker::breakEntryChecksum(zip, 1));
        return readFile(zip);
    }
    static std::string fullBank(const fs::path& bank, const std::optional<std::string>& pictures) {
        fs::path zip = os::Paths::tmp() / "full.zip";
        std::vector<os::Zip::Entry> entries{{kSubject + ".db", readFile(bank)}};
        if (pictures) entries.push_back({"ImgDir_" + kSubject + ".zip", *pictures});
        EXPECT_TRUE(os::Zip::create(zip, entries));
        return readFile(zip);
    }
    static std::string patchWithPictures(const std::string& patch, const std::optional<std::string>& pictures) {
        fs::path zip = os::Paths::tmp() / "p8.zip";
        std::vector<os::Zip::Entry> entries{{"第4批补丁.db", patch}};
        if (pictures) entries.push_back({"第4批图片.zip", *pictures});
        EXPECT_TRUE(os::Zip::create(zip, entries));
        return readFile(zip);
    }

    ui::testing::Environment env;
};

TEST_F(PackageInstallerTest, PackageListsAndWhatTheyLeave) {
    const std::string appBytes = "an application package";
    struct Case {
        const char* name;
        std::function<void()> prepare;  // the downloaded files, the bank and pictures before the run
        std::vector<Package> packages;
        bool allInstalled;
        std::string failure{};
        int batchAfter;                          // the bank's batch after the run's end
        std::vector<std::string> newPictures{};  // pictures the run brings
        std::vector<std::string> noPictures{};   // names that must not reach the picture folder
        bool bankKept = false;                   // the bank and the pictures as they were
    };
    const std::string full = kSubject + "_1_full.zip", patch = kSubject + "_2_patch.db", pictures = kSubject + "_3_images.zip",
                      patch8 = kSubject + "_4_patch.zip";
    auto samples = [=] {
        for (const auto& f : {full, patch, pictures, patch8}) putSample(f);
    };
    const Case cases[] = {
        {.name = "the sample's four batches from no bank",
         .prepare = samples,
         .packages = {{6, full, 1}, {1, patch, 2}, {3, pictures, 3}, {8, patch8, 4}},
         .allInstalled = true,
         .batchAfter = 4,
         .newPictures = {"fig1.png", "fig3.png", "图表3.png", "示意图4.png"}},
        {.name = "the application package goes last and is refused unverified; the batch follows the patch",
         .prepare =
             [=] {
                 samples();
                 put("app.ipa", appBytes, 4);
             },
         .packages = {{6, full, 1}, {4, "app.ipa", 9}, {1, patch, 2}},
         .allInstalled = false,
         .failure = "安装失败",
         .batchAfter = 2,
         .newPictures = {"fig1.png"}},
        {.name = "of two application packages only the later one is looked at",
         .prepare =
             [=] {
                 put("old.ipa", "an older package nobody trusts", 4);
                 put("new.ipa", appBytes, 4);
                 PackageInstaller::setTrustedAppPackageDigestForTesting(os::Crypto::sha256Hex(appBytes));
             },
         .packages = {{4, "old.ipa", 5}, {4, "new.ipa", 6}},
         .allInstalled = false,
         .failure = "安装失败：本平台不支持安装应用程序包",
         .batchAfter = 4,
         .bankKept = true},
        {.name = "a type nobody installs is left; the batch is the full bank's own",
         .prepare =
             [=] {
                 samples();
                 put("notes.txt", "notes");
             },
         .packages = {{6, full, 3}, {2, "notes.txt", 5}},
         .allInstalled = true,
         .batchAfter = 1,
         .newPictures = {"fig1.png"}},
        {.name = "a patch with pictures but no picture archive goes in without a raise",
         .prepare =
             [=] {
                 samples();
                 put(patch8, patchWithPictures(readFile(samplePackage(patch)), std::nullopt));
             },
         .packages = {{6, full, 1}, {8, patch8, 7}},
         .allInstalled = true,
         .batchAfter = 2,
         .newPictures = {"fig1.png"}},
        {.name = "what a killed run left staged does not move in with the next package",
         .prepare =
             [=] {
                 putSample(pictures);
                 fs::path staging = fs::path(subject().downloadFolder) / "PictureStaging";
                 fs::create_directories(staging);
                 std::ofstream(staging / "stray.png") << "half a picture";
             },
         .packages = {{3, pictures, 5}},
         .allInstalled = true,
         .batchAfter = 5,
         .newPictures = {"fig3.png", "图表3.png"},
         .noPictures = {"stray.png"}},
        {.name = "a missing package file",
         .prepare = [] {},
         .packages = {{1, patch, 2}},
         .allInstalled = false,
         .failure = "更新失败",
         .batchAfter = 4,
         .bankKept = true},
        {.name = "a full bank whose questions are under another key",
         .prepare = [=] { put(full, fullBank(spoiledBank(true), std::nullopt)); },
         .packages = {{6, full, 1}},
         .allInstalled = false,
         .failure = "题库解压失败",
         .batchAfter = 4,
         .bankKept = true},
        {.name = "a full bank whose content key does not decode",
         .prepare = [=] { put(full, fullBank(spoiledBank(false), std::nullopt)); },
         .packages = {{6, full, 1}},
         .allInstalled = false,
         .failure = "题库解压失败",
         .batchAfter = 4,
         .bankKept = true},
        {.name = "a picture package broken half-way",
         .prepare = [=] { put(pictures, crcBrokenPictures()); },
         .packages = {{3, pictures, 5}},
         .allInstalled = false,
         .failure = "更新失败",
         .batchAfter = 4,
         .bankKept = true},
        {.name = "a full bank whose picture archive is broken half-way",
         .prepare = [=] { put(full, fullBank(sampleBank(false), crcBrokenPictures())); },
         .packages = {{6, full, 1}},
         .allInstalled = false,
         .failure = "题库解压失败",
         .batchAfter = 4,
         .bankKept = true},
        {.name = "a patch whose picture archive is broken half-way",
         .prepare = [=] { put(patch8, patchWithPictures(readFile(samplePackage(patch)), crcBrokenPictures())); },
         .packages = {{8, patch8, 5}},
         .allInstalled = false,
         .failure = "更新失败",
         .batchAfter = 4,
         .bankKept = true},
        {.name = "a picture that would replace a folder",
         .prepare =
             [=] {
                 putSample(pictures);
                 fs::create_directories(fs::path(subject().pictureFolder) / "图表3.png");
             },
         .packages = {{3, pictures, 5}},
         .allInstalled = false,
         .failure = "更新失败",
         .batchAfter = 4,
         .bankKept = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackageInstaller installer = PackageInstallerTest::installer();
        // Each case but the first starts from the sample's final bank and one old picture.
        fs::remove_all(os::Paths::caches());
        fs::create_directories(subject().pictureFolder);
        if (&c != &cases[0]) {
            fs::create_directories(fs::path(subject().bankPath).parent_path());
            fs::copy_file(sampleBank(true), subject().bankPath);
            std::ofstream(fs::path(subject().pictureFolder) / "fig1.png") << "an old picture";
        }
        c.prepare();
        const std::string bankBefore = readFile(subject().bankPath);
        const auto picturesBefore = filesBelow(subject().pictureFolder);

        PackageInstaller::Report report = installer.install(list(c.packages));
        EXPECT_EQ(report.allInstalled, c.allInstalled);
        EXPECT_EQ(report.failure, c.failure);
        EXPECT_FALSE(fs::exists(installer.pictureStaging()));
        if (c.bankKept) {
            EXPECT_EQ(readFile(subject().bankPath), bankBefore);
            EXPECT_EQ(filesBelow(subject().pictureFolder), picturesBefore);
        }
        for (const auto& picture : c.newPictures) {
            fs::path file = fs::path(subject().pictureFolder) / picture;
            EXPECT_TRUE(fs::is_regular_file(file)) << picture;
            EXPECT_NE(readFile(file), "an old picture") << picture;
        }

        for (const auto& picture : c.noPictures)
            EXPECT_FALSE(fs::exists(fs::path(subject().pictureFolder) / picture)) << picture;

        installer.removeCacheDirectory(report.raise);
        EXPECT_EQ(DBVersionDAO().getBankMaxBatchID(subject().bankPath), c.batchAfter);
        EXPECT_FALSE(fs::exists(subject().downloadFolder));
        EXPECT_FALSE(fs::exists(subject().importFolder));
        EXPECT_FALSE(fs::exists(downloaded("new.ipa", 4))) << "an application package is deleted once looked at";
        EXPECT_EQ(fs::exists(downloaded("old.ipa", 4)), c.packages.front().file == "old.ipa");
    }
}

TEST_F(PackageInstallerTest, PackageFileNamesStayInTheirFolder) {
    struct Case {
        const char* url;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"http://h/packages/quenlowcore/a_2_patch.db", "a_2_patch.db"},
        {"http://h/packages/quenlowcore/%E8%A1%A5%E4%B8%81.zip?sig=1#x", "补丁.zip"},
        {"http://h/packages/quenlowcore/pictures/", "pictures"},
        {"http://h/packages/..%2F..%2Fdb%2Fquenlowcore.db", std::nullopt},
        {"http://h/packages/%2E%2E", std::nullopt},
        {"http://h/packages/a%5Cb.zip", std::nullopt},
        {"http://h/packages/a%00b.zip", std::nullopt},
        {"http://h/packages/a%zzb.zip", std::nullopt},
        {"http://h/packages/quenlowcore.db", std::nullopt},
        {"http://h/packages/ImgDir_quenlowcore.zip", std::nullopt},
        {"http://h/packages/DBImagePacket", std::nullopt},
        {"http://h/packages/PictureStaging", std::nullopt},
        {"http://h/packages/other.zip.temp", std::nullopt},
        {"http://h", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackageInstaller::packageFileName(Value::object({{"packege_url", c.url}}), kSubject), c.name) << c.url;

    // The application package's file lies in its own folder; without a subject nothing has a place.
    PackageInstaller installer = PackageInstallerTest::installer();
    EXPECT_EQ(installer.packagePath(item({4, "app.ipa"})), appFolder() + "/app.ipa");
    EXPECT_EQ(installer.packagePath(item({6, "full.zip"})), subject().downloadFolder + "/full.zip");
    PackageInstaller none(SubjectHolder::of(Value::object({{"Value", "../db"}})), appFolder());
    EXPECT_EQ(none.packagePath(item({6, "full.zip"})), std::nullopt);
    EXPECT_EQ(none.packagePath(item({4, "app.ipa"})), std::nullopt);
}

TEST(PackageServerTest, APackageLiesOnTheCentresServerOrNowhere) {
    const std::string centre = "http://update.example.com:8080/api/";
    struct Case {
        std::string url;
        bool onServer;
    };
    const Case cases[] = {
        {"http://update.example.com:8080/packages/a.zip", true},
        {"HTTP://Update.Example.COM:08080/packages/a.zip", true},
        {"http://update.example.com:8080?x=/y", true},
        {"https://update.example.com:8080/packages/a.zip", false},
        {"http://update.example.com/packages/a.zip", false},
        {"http://update.example.com:8081/packages/a.zip", false},
        {"http://api.example.com:8080/packages/a.zip", false},
        {"http://update.example.com.evil:8080/a.zip", false},
        {"http://update.example.com:8080@evil/a.zip", false},
        {"http://evil@update.example.com:8080/a.zip", false},
        {"http://evil\\@update.example.com:8080/a.zip", false},
        {"http://update.example.com%2F:8080/a.zip", false},
        {"http://update.example.com:/a.zip", false},
        {"http://update.example.com:99999/a.zip", false},
        {"file:///etc/passwd", false},
        {"//update.example.com:8080/a.zip", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(PackageInstaller::isOnServerOf(c.url, centre), c.onServer) << c.url;
    // A port left out is the scheme's own.
    EXPECT_TRUE(PackageInstaller::isOnServerOf("http://h:80/a.zip", "http://h/api/"));
    EXPECT_TRUE(PackageInstaller::isOnServerOf("https://h/a.zip", "https://h:443/api/"));
    EXPECT_TRUE(PackageInstaller::isOnServerOf("http://[::1]:8080/a.zip", "http://[::1]:8080/api/"));
    EXPECT_FALSE(PackageInstaller::isOnServerOf("http://[::1]:8080/a.zip", "http://127.0.0.1:8080/api/"));
    EXPECT_FALSE(PackageInstaller::isOnServerOf("http://h/a.zip", "not a url")) << "no centre, no server";
}

TEST_F(PackageInstallerTest, StepRecordCarriesThePackageAndTheFiles) {
    PackageInstaller installer = PackageInstallerTest::installer();
    Value step = installer.stepInfo(item({8, "p.zip", 4}), 2);
    EXPECT_EQ(step["index"].str(), "2");
    EXPECT_EQ(step["packe_type"].str(), "8");
    EXPECT_EQ(step["updateItem"]["max_batchid"].intValue(), 4);
    EXPECT_EQ(step["fileName"].str(), "p.zip");
    EXPECT_EQ(step["downloadPath"].str(), subject().downloadFolder + "/p.zip");
    EXPECT_EQ(step["destinationDBPath"].str(), subject().downloadFolder + "/" + kSubject + ".db");
    EXPECT_EQ(step["destinationDBPath"].str(), subject().workingCopyPath);
    EXPECT_EQ(step["localDBPath"].str(), subject().bankPath);
    EXPECT_EQ(step["imageZipPath"].str(), subject().downloadFolder + "/ImgDir_" + kSubject + ".zip");
    EXPECT_EQ(step["appName"]["Value"].str(), kSubject);
}

}  // namespace
