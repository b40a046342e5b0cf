#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "core/session/QBHelper.h"
#include "platform/os/Paths.h"
#include "platform/os/PropertyList.h"
#include "platform/os/UserDefaults.h"
#include "platform/os/Zip.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "tests/core/session/CoreFixture.h"

namespace fs = std::filesystem;
using os::Value;

namespace {

class QBHelperTest : public CoreFixture {
protected:
    static Value subject(const std::string& value) { return Value::object({{"Key", "科目"}, {"Value", value}}); }
    void choose(const std::string& value) { os::UserDefaults::standardUserDefaults().setObject(subject(value), "saveAppName"); }
    static std::string home() { return os::Paths::home().string(); }
    static void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(QBHelperTest, TheSessionsSubjectReachesEveryThreadThroughTheHolder) {
    // The precedence and the safe names are the holder's (tests/core/subject); here, that the
    // session's entry is what the holder, and so every thread, sees.
    app->userSession().set("saveAppName", subject("quenlowlisten"));
    EXPECT_EQ(QBHelper::getSubjectEName(), "quenlowlisten");
    std::string fromWorker;
    std::thread([&] { fromWorker = QBHelper::getSubjectEName(); }).join();
    EXPECT_EQ(fromWorker, "quenlowlisten");
    EXPECT_EQ(QBHelper::getQBAppName(), subject("quenlowlisten"));

    choose("quenlowcore");
    EXPECT_EQ(QBHelper::getSubjectEName(), "quenlowcore") << "the defaults win";
    os::UserDefaults::standardUserDefaults().removeObjectForKey("saveAppName");
    app->userSession().erase("saveAppName");
    EXPECT_TRUE(QBHelper::getQBAppName().isNone());
    EXPECT_EQ(QBHelper::getSubjectEName(), "");
    EXPECT_FALSE(QBHelper::downloadCacheDirectory());
    EXPECT_FALSE(QBHelper::imageSavePath());

    // A new run's session starts without the old one's subject.
    app->userSession().set("saveAppName", subject("quenlowlisten"));
    auto next = std::make_shared<AppDelegate>();
    ui::Application::sharedApplication().setDelegate(next);
    EXPECT_EQ(QBHelper::getSubjectEName(), "");
}

TEST_F(QBHelperTest, TheDelegateIsTheApplicationsOrNone) {
    EXPECT_EQ(QBHelper::getAppdelegate(), app);
    ui::Application::sharedApplication().setDelegate(nullptr);
    EXPECT_EQ(QBHelper::getAppdelegate(), nullptr) << "none is made where there is none";
    EXPECT_EQ(ui::Application::sharedApplication().delegate(), nullptr);
}

TEST_F(QBHelperTest, FoldersUnderTheHomeAreMadeOnDemand) {
    choose("quenlowcore");
    const std::string caches = home() + "/Library/Caches", docs = home() + "/Documents";
    struct Case {
        const char* name;
        std::string path, expected;
    };
    const Case cases[] = {
        {"dbSavePath", QBHelper::dbSavePath(), caches + "/db"},
        {"downloadCacheDirectory", *QBHelper::downloadCacheDirectory(), caches + "/downloadCache/quenlowcore"},
        {"downloadCacheDirectoryUpdate", *QBHelper::downloadCacheDirectoryUpdate(),
         caches + "/downloadCache/Update_quenlowcore"},
        {"downloadUpdateDBImagePacket", *QBHelper::downloadUpdateDBImagePacket(),
         caches + "/downloadCache/Update_quenlowcore/DBImagePacket"},
        {"downloadSoftware", QBHelper::downloadSoftware(), caches + "/downloadCache/iphone"},
        {"imageSavePath", *QBHelper::imageSavePath(), caches + "/imgcache/quenlowcore"},
        {"learningRecordSavePath", QBHelper::learningRecordSavePath(), docs + "/lr"},
        {"lastLearningRecordSavePath", QBHelper::lastLearningRecordSavePath(), docs + "/la"},
        {"recordSavePath", QBHelper::recordSavePath(), docs + "/yizuo"},
        {"feedbackSavePath", QBHelper::feedbackSavePath(), docs + "/fb"},
        {"headPortraitSavePath", QBHelper::headPortraitSavePath(), docs + "/head"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.path, c.expected) << c.name;
        EXPECT_TRUE(fs::is_directory(c.path)) << c.name;
    }
    EXPECT_EQ(QBHelper::getDirectory("/db/x.db"), caches + "/db/x.db");
    EXPECT_FALSE(fs::exists(caches + "/db/x.db"));
    // A file in the way is left alone.
    write(caches + "/blocked", "x");
    EXPECT_EQ(QBHelper::createDirectory(caches + "/blocked"), caches + "/blocked");
    EXPECT_TRUE(fs::is_regular_file(caches + "/blocked"));
}

TEST_F(QBHelperTest, BundleResourcesAndTheWritableTotals) {
    auto config = QBHelper::configPath();
    ASSERT_TRUE(config);
    EXPECT_TRUE(os::PropertyList::read(*config).has_value());
    EXPECT_FALSE(QBHelper::rootDirectoryFilePath("no-such-list", "plist"));
    auto log = QBHelper::logPath();
    EXPECT_EQ(log, home() + "/Library/orvan-log.plist");
    auto totals = os::PropertyList::read(log);
    ASSERT_TRUE(totals) << "seeded from the bundle";
    EXPECT_TRUE((*totals)["DayBytes"].isObject());
    EXPECT_TRUE((*totals)["MonBytes"].isObject());
}

TEST_F(QBHelperTest, FileOperations) {
    const fs::path dir = home() + "/Documents/files";
    write(dir / "a.txt", "new");
    write(dir / "b.txt", "old");
    EXPECT_TRUE(QBHelper::moveFileAtPath((dir / "a.txt").string(), (dir / "b.txt").string()));
    EXPECT_EQ(read(dir / "b.txt"), "new");
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_FALSE(QBHelper::moveFileAtPath((dir / "missing").string(), (dir / "b.txt").string()));

    EXPECT_FALSE(QBHelper::removeFile((dir / "missing").string()));
    write(dir / "sub" / "c.txt", "c");
    EXPECT_TRUE(QBHelper::removeFile((dir / "sub").string()));
    EXPECT_FALSE(fs::exists(dir / "sub"));

    choose("quenlowcore");
    write(QBHelper::dbSavePath() + "/quenlowcore.db", "bank");
    write(QBHelper::dbSavePath() + "/quenlowlisten.db", "other bank");
    EXPECT_TRUE(QBHelper::removeLocaDB());
    EXPECT_FALSE(fs::exists(QBHelper::dbSavePath() + "/quenlowcore.db"));
    EXPECT_TRUE(fs::exists(QBHelper::dbSavePath() + "/quenlowlisten.db"));
    EXPECT_FALSE(QBHelper::removeLocaDB());
}

TEST_F(QBHelperTest, UnZipExtractsAllButTheEntriesItWillNotWrite) {
    const fs::path dir = home() + "/Library/Caches/zip";
    fs::create_directories(dir);
    write(dir / "not.zip", "this is not an archive");
    EXPECT_FALSE(QBHelper::unZip((dir / "not.zip").string(), (dir / "out1").string()));
    EXPECT_FALSE(fs::exists(dir / "out1"));

    ASSERT_TRUE(os::Zip::create(dir / "good.zip", {{"图片/一.png", "png"}, {"sub\\two.txt", "two"}}));
    write(dir / "out2" / "sub" / "two.txt", "old");
    EXPECT_TRUE(QBHelper::unZip((dir / "good.zip").string(), (dir / "out2").string()));
    EXPECT_EQ(read(dir / "out2" / "图片" / "一.png"), "png");
    EXPECT_EQ(read(dir / "out2" / "sub" / "two.txt"), "two");

    ASSERT_TRUE(os::Zip::create(dir / "escape.zip", {{"ok.txt", "ok"}, {"../escaped.txt", "x"}}));
    // The entry that would land outside is skipped; the rest is installed.
    EXPECT_TRUE(QBHelper::unZip((dir / "escape.zip").string(), (dir / "out3").string()));
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_EQ(read(dir / "out3" / "ok.txt"), "ok");
}

TEST_F(QBHelperTest, FontSizeFromTheSetting) {
    struct Case {
        Value setting;
        double points;
    };
    const Case cases[] = {{Value(), 18}, {"小号", 12}, {"中号（默认）", 18}, {"大号", 20},
                          {"特大", 24},  {"超大", 28}, {"中号", 18},         {"huge", 18}};
    for (const auto& c : cases) {
        os::UserDefaults::standardUserDefaults().setObject(c.setting, "fontSize");
        EXPECT_EQ(QBHelper::FontSize(), c.points) << c.setting.stringValue();
    }
}

std::string localText(double t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

TEST_F(QBHelperTest, RelativeTimeTexts) {
    const double now = 1700000000;  // a whole second
    struct Case {
        const char* name;
        double ago;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"30 s", 30, "刚刚"},
        {"in the future", -100, "刚刚"},
        {"exactly one minute", 60, ""},
        {"5.5 min", 330, "5分钟前"},
        {"exactly one hour", 3600, ""},
        {"3 h", 3 * 3600, "3小时前"},
        {"exactly one day", 86400, ""},
        {"36 h", 36 * 3600, "昨天"},
        {"2 days", 2 * 86400 + 10, "2天前"},
        {"10.5 days", 10.5 * 86400, "10天前"},
        {"11 days", 11 * 86400, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(QBHelper::intervalSince(localText(now - c.ago), now), c.expected) << c.name;
    EXPECT_EQ(QBHelper::intervalSince("not a date", now), std::nullopt);
    EXPECT_EQ(QBHelper::intervalSinceNow(localText(static_cast<double>(std::time(nullptr)) - 5)), "刚刚");
}

TEST_F(QBHelperTest, DatesInTheLocalZone) {
    auto date = QBHelper::dateFromString("2014-03-05 10:07:09");
    ASSERT_TRUE(date);
    EXPECT_EQ(localText(date->secondsSince1970), "2014-03-05 10:07:09");
    EXPECT_EQ(QBHelper::getTimeProperty(*date),
              Value::object({{"week", 4}, {"year", 2014}, {"month", 3}, {"day", 5}, {"hour", 10}, {"min", 7}, {"sec", 9}}));
    for (const char* bad : {"2014-03-05", "2014-03-05 10:07:09 extra", "", "yesterday"})
        EXPECT_FALSE(QBHelper::dateFromString(bad)) << bad;
}

TEST_F(QBHelperTest, LabelSizedToItsText) {
    ui::Label label(ui::Rect(12, 34, 5, 5));
    QBHelper::setLabel(label, "这是一段需要折行显示的较长文字，用来检查宽度限制。", 15, 100);
    EXPECT_EQ(label.frame().origin, (ui::Point{12, 34}));
    EXPECT_LE(label.frame().width(), 100);
    EXPECT_GT(label.frame().height(), 2 * 15) << "wrapped onto several lines";
    EXPECT_EQ(label.font().name(), "Helvetica");
    EXPECT_EQ(label.font().size(), 15);
    EXPECT_EQ(label.numberOfLines(), 0);
    QBHelper::setLabel(label, std::nullopt, 15, 100);
    EXPECT_EQ(label.frame().size, (ui::Size{0, 0}));
    EXPECT_EQ(label.text(), "");
}

TEST_F(QBHelperTest, DeviceAddressAndStorePage) {
    if (auto mac = QBHelper::macaddress()) {
        EXPECT_TRUE(std::regex_match(*mac, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}"))) << *mac;
    }

    QBHelper::openItunes();
    ASSERT_EQ(ui::Application::sharedApplication().openedURLs().size(), 1u);
    EXPECT_EQ(ui::Application::sharedApplication().openedURLs()[0], QBANK_APP_STORE_URL);
}

}  // namespace
