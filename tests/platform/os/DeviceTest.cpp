/*
 * Tests os::Device, os::Analytics and os::Application. Device maps idiom names to an enum, reports
 * machine facts and formats hardware addresses. Analytics keeps records in memory and appends each
 * as a tab-separated log line, but only once startWithAppKey has run. Application, in record mode,
 * opens only web and mail URLs and lists the ones it opened, and exit saves the user defaults and
 * records a status the test can read back. Fixtures reset Analytics and clear Application's
 * records around each test so no state leaks between tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/os/Analytics.h"
#include "platform/os/Application.h"
#include "platform/os/Device.h"
#include "platform/os/Paths.h"
#include "platform/os/UserDefaults.h"

using os::Analytics;
using os::Application;
using os::Device;

TEST(DeviceTest, IdiomNames) {
    struct Case {
        const char* name;
        std::optional<Device::Idiom> want;
    };
    // Names match exactly and case-sensitively, so "Pad" and the empty string give no idiom.
    const Case cases[] = {
        {"phone", Device::Idiom::Phone}, {"pad", Device::Idiom::Pad}, {"unspecified", Device::Idiom::Unspecified},
        {"watch", std::nullopt},         {"", std::nullopt},          {"Pad", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Device::idiomNamed(c.name), c.want) << c.name;
}

TEST(DeviceTest, MachineFactsAndHardwareAddress) {
    EXPECT_FALSE(Device::model().empty());
    // This expectation holds only when the tests run on Linux.
    EXPECT_EQ(Device::systemName(), "Linux");
    EXPECT_FALSE(Device::systemVersion().empty());

    const unsigned char bytes[6] = {0x0a, 0xbc, 0x00, 0xff, 0x1, 0x23};
    // Each byte becomes two uppercase hex digits with a leading zero, so 0x1 prints as 01, and the
    // pairs are joined by colons.
    EXPECT_EQ(Device::formatMacAddress(bytes), "0A:BC:00:FF:01:23");
    // A machine may have no interface with a hardware address; when it has one, the form holds.
    if (auto mac = Device::macAddress()) {
        EXPECT_TRUE(std::regex_match(*mac, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}"))) << *mac;
        EXPECT_NE(*mac, "00:00:00:00:00:00");
    }
}

class AnalyticsTest : public ::testing::Test {
protected:
    // Analytics keeps its state across tests, so it is reset both before and after each one.
    void SetUp() override { Analytics::reset(); }
    void TearDown() override { Analytics::reset(); }
    os::TempHome home;
};

TEST_F(AnalyticsTest, RecordsAfterStartAndAppendsToTheLog) {
    // Calls made before startWithAppKey are dropped, which is why want holds no record for this
    // page.
    Analytics::beginLogPageView("ignored-before-start");
    Analytics::setAppVersion("2.3.1");
    Analytics::setLogSendInterval(1.0);
    // The start record takes the channel text as its name and puts the version, policy and send
    // interval into its detail; the interval of 1.0 is written as 1.
    Analytics::startWithAppKey("0123456789abcdef01234567", 0, "越狱");
    Analytics::beginLogPageView("abc-设置");
    Analytics::event("findSubject", "查找科目");
    Analytics::event("Setting");
    Analytics::endLogPageView("abc-设置");
    Analytics::event("tab\tand\nnewline");

    using R = Analytics::Record;
    std::vector<R> want = {{"start", "越狱", "version=2.3.1 policy=0 interval=1"},
                           {"pageStart", "abc-设置", ""},
                           {"event", "findSubject", "查找科目"},
                           {"event", "Setting", ""},
                           {"pageEnd", "abc-设置", ""},
                           {"event", "tab\tand\nnewline", ""}};
    EXPECT_EQ(Analytics::records(), want);

    std::ifstream in(Analytics::logPath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), want.size());
    // Each line ends with kind, name and detail, separated by tabs. Tabs and newlines inside a
    // field become spaces so a record stays on one line, while the in-memory record keeps them.
    EXPECT_TRUE(lines[2].ends_with("\tevent\tfindSubject\t查找科目")) << lines[2];
    EXPECT_TRUE(lines[5].ends_with("\tevent\ttab and newline\t")) << lines[5];
    // The application key is a setting and stays out of the log.
    for (auto& l : lines) EXPECT_EQ(l.find("0123456789abcdef01234567"), std::string::npos);
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Record mode is switched on so the calls below are captured in records that openedURLs
        // and exitStatus read back.
        Application::setRecordMode(true);
        Application::clearRecords();
    }
    void TearDown() override { Application::clearRecords(); }
};

TEST_F(ApplicationTest, OpensOnlyWebAndMailAddresses) {
    struct Case {
        const char* url;
        bool opens;
    };
    // Schemes match in any letter case. File and javascript URLs, bare paths, option-like text,
    // empty text and any URL containing a newline are refused and never reach openedURLs.
    Case cases[] = {
        {"https://example.com/app?id=1", true},
        {"HTTP://example.com", true},
        {"mailto:someone@example.com?subject=%E5%88%86%E4%BA%AB", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"javascript:alert(1)", false},
        {"http://example.com/\nsecond", false},
        {"", false},
    };
    std::vector<std::string> opened;
    for (auto& c : cases) {
        EXPECT_EQ(Application::openURL(c.url), c.opens) << c.url;
        if (c.opens) opened.push_back(c.url);
    }
    EXPECT_EQ(Application::openedURLs(), opened);
}

TEST_F(ApplicationTest, ExitSavesTheDefaultsFirst) {
    os::TempHome home;
    os::UserDefaults::standardUserDefaults().setBool(true, "isFirstOpen");
    // Setting a value does not write the file; the file exists only once exit has run.
    EXPECT_FALSE(std::filesystem::exists(os::UserDefaults::filePath()));
    Application::exit(0);
    EXPECT_EQ(Application::exitStatus(), 0);
    EXPECT_TRUE(std::filesystem::exists(os::UserDefaults::filePath()));
}
