/*
 * Tests the per-day and per-month byte counters kept by QBLogHelper, and the page names and
 * analytics records of QBAppStatistics. appendSize adds to the shared instance in memory. The
 * totals reach the property-list file at QBHelper::logPath() at most once a second, or on flush(),
 * so the tests read them both from the instance and through file(). Reachability is set through
 * the test status because WiFi traffic is not counted. A page name joins the saved subject's Value
 * with the screen's title, or with its type name when it has no title.
 */
#include <thread>

#include "core/session/QBAppStatistics.h"
#include "core/session/QBLogHelper.h"
#include "platform/os/Analytics.h"
#include "platform/os/PropertyList.h"
#include "platform/os/UserDefaults.h"
#include "tests/core/session/CoreFixture.h"

using os::Value;

// A screen without a title (outside any namespace, as the app's screens are).
struct SettingsScreen : ui::ViewController {};

namespace {

class CountersTest : public CoreFixture {
protected:
    QBLogHelper& log = QBLogHelper::sharedInstance();
    // Reads the counters file back; a file that cannot be read gives an empty Value.
    static Value file() { return os::PropertyList::read(QBHelper::logPath()).value_or(Value()); }
};

TEST_F(CountersTest, NothingIsCountedOnWiFiOrForNothing) {
    // The file's content is kept so the test can show that the uncounted calls below leave it
    // unchanged.
    const Value seeded = file();
    os::Reachability::setTestStatus(os::Reachability::ReachableViaWiFi);
    // Bytes on WiFi are not counted, and a zero-byte append counts nothing on any network.
    QBLogHelper::appendSize(1000);
    os::Reachability::setTestStatus(os::Reachability::ReachableViaOther);
    QBLogHelper::appendSize(0);
    EXPECT_EQ(log.getDayBytes(QBLogHelper::dayKey()), 0u);
    EXPECT_EQ(log.getMonBytes(QBLogHelper::monthKey()), 0u);
    EXPECT_EQ(file(), seeded) << "the file is not written";

    // Offline, the 7 bytes are counted, and this first count is written to the file at once.
    os::Reachability::setTestStatus(os::Reachability::NotReachable);
    QBLogHelper::appendSize(7);
    EXPECT_EQ(log.getDayBytes(QBLogHelper::dayKey()), 7u);
    EXPECT_EQ(file()["MonBytes"][QBLogHelper::monthKey()], Value(7));
}

TEST_F(CountersTest, TheFileIsWrittenAtMostOnceASecondAndAtTheEnd) {
    auto onFile = [] { return file()["DayBytes"][QBLogHelper::dayKey()].intValue(); };
    QBLogHelper::appendSize(1);
    EXPECT_EQ(onFile(), 1) << "the first count is written";
    // Fifty chunks of 2 bytes after the first byte give 1 + 100 = 101 in memory while the file
    // still shows 1.
    for (int i = 0; i < 50; ++i) QBLogHelper::appendSize(2);  // the chunks of one transfer
    EXPECT_EQ(onFile(), 1) << "not once per chunk";
    EXPECT_EQ(log.getDayBytes(QBLogHelper::dayKey()), 101u) << "though all are counted";
    // Advancing the main run loop by one second allows the next write, so 101 + 4 = 105 reaches
    // the file.
    os::RunLoop::main().advance(1.0);
    QBLogHelper::appendSize(4);
    EXPECT_EQ(onFile(), 105) << "a second later";
    QBLogHelper::appendSize(8);
    // flush writes at once whatever the spacing: 105 + 8 = 113.
    QBLogHelper::flush();  // the transfer ended
    EXPECT_EQ(onFile(), 113);
}

TEST_F(CountersTest, DaysAndMonthsKeepTheirOwnTotals) {
    struct Add {
        const char* day;
        const char* month;
        std::uint64_t bytes;
    };
    // Keys are passed explicitly, so the totals cross a day and month boundary without using the
    // clock. 6 << 30 is 6 GiB, which checks that totals above 32 bits survive both in memory and
    // in the file.
    const Add adds[] = {{"20140131", "201401", 10},
                        {"20140131", "201401", 5},
                        {"20140201", "201402", 3},            // past midnight, into a new month
                        {"20140201", "201402", 6ull << 30}};  // beyond 4 GiB
    for (const auto& a : adds) {
        log.saveDay(a.day, a.bytes);
        log.saveMon(a.month, a.bytes);
    }
    EXPECT_EQ(log.getDayBytes("20140131"), 15u);
    EXPECT_EQ(log.getMonBytes("201401"), 15u);
    EXPECT_EQ(log.getDayBytes("20140201"), (6ull << 30) + 3);
    EXPECT_EQ(log.getMonBytes("201402"), (6ull << 30) + 3);
    // A day that was never saved reads 0.
    EXPECT_EQ(log.getDayBytes("20140202"), 0u);
    QBLogHelper::flush();
    auto saved = file();
    EXPECT_EQ(saved["DayBytes"]["20140131"].intValue(), 15);
    EXPECT_EQ(saved["DayBytes"]["20140201"].intValue(), static_cast<std::int64_t>((6ull << 30) + 3));
    EXPECT_EQ(saved["MonBytes"].size(), 2u);
}

TEST_F(CountersTest, CountsFromManyThreadsAreNotLost) {
    std::vector<std::thread> threads;
    // Four threads of 25 one-byte counts each must total exactly 100 after the joins and a flush.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 25; ++i) QBLogHelper::appendSize(1);
        });
    for (auto& t : threads) t.join();
    QBLogHelper::flush();
    EXPECT_EQ(log.getDayBytes(QBLogHelper::dayKey()), 100u);
    EXPECT_EQ(file()["DayBytes"][QBLogHelper::dayKey()], Value(100));
}

struct Titled : ui::ViewController {};

TEST_F(CountersTest, PageNamesAndEvents) {
    os::Analytics::reset();
    QBAppStatistics::startUsageTracking();
    EXPECT_TRUE(os::Analytics::started());

    Titled titled;
    titled.setTitle("设置");
    SettingsScreen untitled;
    struct Case {
        Value subject;
        const ui::ViewController* screen;
        std::string name;
    };
    // The cases show the name's shape: the subject's Value, a hyphen, then the title, or the type
    // name when there is no title. With no saved subject, the part before the hyphen is empty.
    const Case cases[] = {
        {Value::object({{"Key", "英语"}, {"Value", "abc"}}), &titled, "abc-设置"},
        {Value::object({{"Key", "英语"}, {"Value", "abc"}}), &untitled, "abc-SettingsScreen"},
        {Value(), &titled, "-设置"},
    };
    for (const auto& c : cases) {
        os::UserDefaults::standardUserDefaults().setObject(c.subject, "saveAppName");
        EXPECT_EQ(QBAppStatistics::pageName(*c.screen), c.name);
    }
    // Analytics is reset and tracking restarted so the last four records come from the calls
    // below. The last case left saveAppName empty, so the page name is a hyphen plus the title.
    os::Analytics::reset();
    QBAppStatistics::startUsageTracking();
    QBAppStatistics::pageviewStartWithViewController(titled);
    QBAppStatistics::pageviewEndWithViewController(titled);
    QBAppStatistics::logEvent("ChooseSubject");
    QBAppStatistics::logEvent("findSubject", "查找科目");
    auto records = os::Analytics::records();
    ASSERT_GE(records.size(), 4u);
    std::vector<os::Analytics::Record> tail(records.end() - 4, records.end());
    EXPECT_EQ(tail, (std::vector<os::Analytics::Record>{{"pageStart", "-设置", ""},
                                                        {"pageEnd", "-设置", ""},
                                                        {"event", "ChooseSubject", ""},
                                                        {"event", "findSubject", "查找科目"}}));
}

}  // namespace
