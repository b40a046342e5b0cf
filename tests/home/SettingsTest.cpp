/*
 * Drives the settings screen in both its forms, the menu form and the in-practice form chosen by
 * setIsTest, through the home fixture. It checks rows, hidden controls, stored defaults and
 * delegate calls. open builds a fresh controller from the screen registry, wraps it in a
 * navigation controller and lays out its table so rows can be read at once. rowOf finds a Row's
 * index in whichever row list the form uses, so tests need not hard-code positions. openFontList
 * taps that row and returns the pushed list, and checked collects which of its rows carry a check
 * mark. Each test writes defaults before opening a screen, since the screen reads them when it
 * loads.
 */
#include "core/session/QBLogHelper.h"
#include "home/FontSizeViewController.h"
#include "home/NetCounterViewController.h"
#include "home/SettingViewController.h"
#include "platform/os/Reachability.h"
#include "tests/home/HomeFixture.h"

using os::Value;
using Row = SettingViewController::Row;

namespace {

// What an answering screen hears from the in-practice form.
struct RecordingDelegate : SettingDelegate {
    // Records call names in order so a test can compare the exact sequence; the screen-light entry
    // folds its flag into the string as 1 or 0, so one entry records both the call and its
    // argument.
    void refreshView() override { calls.push_back("refreshView"); }
    void enableScreenLight(bool on) override { calls.push_back(on ? "enableScreenLight:1" : "enableScreenLight:0"); }
    std::vector<std::string> calls;
};

class SettingsTest : public HomeFixture {
protected:
    // The delegate is set only when one is given, so the default null leaves the form without one,
    // as the menu form in the delegate test relies on. layoutIfNeeded makes the table build its
    // rows so cell and rect queries right after return real values.
    std::shared_ptr<SettingViewController> open(bool isTest, const std::shared_ptr<SettingDelegate>& d = nullptr) {
        auto vc = ScreenRegistry::instantiateAs<SettingViewController>(SettingViewController::kIdentifier);
        vc->setIsTest(isTest);
        if (d) vc->setDelegate(d);
        env.show(std::make_shared<ui::NavigationController>(vc));
        vc->tableViewForTesting()->layoutIfNeeded();
        return vc;
    }
    // find returns end when the row is not in this form's list, so the result is then the row
    // count, an index past the last row.
    static int rowOf(const SettingViewController& vc, Row row) {
        const auto& rows = SettingViewController::rowsOf(vc.isTestForTesting());
        return static_cast<int>(std::find(rows.begin(), rows.end(), row) - rows.begin());
    }
    // settle lets the push finish before topOf is read; the dynamic cast gives null if anything
    // other than the font list is on top, which callers assert on.
    std::shared_ptr<FontSizeViewController> openFontList(SettingViewController& vc) {
        ui::testing::chooseRow(*vc.tableViewForTesting(), rowOf(vc, Row::FontSize));
        ui::testing::settle();
        return std::dynamic_pointer_cast<FontSizeViewController>(topOf(vc));
    }
    static std::vector<std::string> checked(FontSizeViewController& list) {
        std::vector<std::string> out;
        list.tableViewForTesting()->layoutIfNeeded();
        // Only the first five rows are looked at; a check mark on a later row would not be
        // collected.
        for (int r = 0; r < 5; ++r) {
            auto cell = ui::testing::cellAt(*list.tableViewForTesting(), r);
            if (cell->accessoryType() == ui::TableViewCell::AccessoryType::Checkmark) out.push_back(cell->textLabel().text());
        }
        return out;
    }
};

TEST_F(SettingsTest, EachFormShowsItsRowsAndHidesTheOthersControls) {
    auto menu = open(false);
    // The menu form has seven rows and the in-practice form six; in each form the last row is 65
    // high against 44 for the others.
    EXPECT_EQ(menu->tableViewForTesting()->numberOfRowsInSection(0), 7);
    EXPECT_FALSE(menu->chongzuoViewForTesting().isHidden());
    EXPECT_FALSE(menu->lab_recoverForTesting().isHidden());
    EXPECT_TRUE(menu->hfLabelForTesting().isHidden());
    EXPECT_TRUE(menu->browViewForTesting().isHidden());
    EXPECT_EQ(menu->tableViewForTesting()->rectForRowAtIndexPath({0, 6}).height(), 65);
    EXPECT_EQ(menu->tableViewForTesting()->rectForRowAtIndexPath({0, 5}).height(), 44);
    // Row 3 of the menu form: the update check.
    startServer();
    // With the server started and reachability set to 1, the update check goes out to the network;
    // it also writes these flags and the old JSON object into the download session, which is
    // asserted before waiting for the request.
    app->setIsReachable(1);
    ui::testing::chooseRow(*menu->tableViewForTesting(), 3);
    auto& session = app->downSession();
    EXPECT_FALSE(session.boolForKey("isFirstOpenMain"));
    EXPECT_TRUE(session.boolForKey("isEvenMore"));
    EXPECT_TRUE(session.boolForKey("isUpdateDB"));
    EXPECT_TRUE(session["oldJsonObject"].isObject());
    // waitFor polls, because the query may arrive only after chooseRow has returned.
    EXPECT_TRUE(waitFor([&] { return !requestsTo("json/query").empty(); })) << "the update centre is asked";

    auto practice = open(true);
    EXPECT_EQ(practice->tableViewForTesting()->numberOfRowsInSection(0), 6);
    EXPECT_TRUE(practice->chongzuoViewForTesting().isHidden());
    EXPECT_TRUE(practice->lab_recoverForTesting().isHidden());
    EXPECT_TRUE(practice->lab_dataQuotaForTesting().isHidden());
    EXPECT_FALSE(practice->hfLabelForTesting().isHidden());
    EXPECT_FALSE(practice->browViewForTesting().isHidden());
    // The in-practice slider strip sits 5 points down, full 320 width and 60 high.
    EXPECT_EQ(practice->browViewForTesting().frame(), ui::Rect(0, 5, 320, 60));
    EXPECT_EQ(practice->tableViewForTesting()->rectForRowAtIndexPath({0, 5}).height(), 65);

    // Row 3 of the in-practice form: restore.
    defaults().setInteger(1, "isNightMode");
    // Night mode is on both in defaults and on the switch, so the restore can be seen to reset the
    // stored value, the label and the switch together.
    practice->switchNightModeForTesting().setOn(true);
    ui::testing::chooseRow(*practice->tableViewForTesting(), 3);
    EXPECT_EQ(defaults().objectForKey("isNightMode").intValue(), 0);
    EXPECT_EQ(practice->lblNightModeForTesting().text(), "当前设置：白天");
    EXPECT_FALSE(practice->switchNightModeForTesting().isOn());
    EXPECT_EQ(defaults().objectForKey("fontSize").stringValue(), "中号");
    EXPECT_EQ(defaults().objectForKey("browseTime").intValue(), 3);
}

TEST_F(SettingsTest, FontSizeTextAndCheckMarkFollowTheStoredName) {
    struct Case {
        const char* stored;
        const char* text;
        const char* checkedRow;
    };
    // The short stored name and its longer default form show the same text and check the same row,
    // so the screen matches either form; any other name shows as stored.
    const Case cases[] = {
        {"中号", "当前字体大小为：中号（默认）", "中号（默认）"},
        {"中号（默认）", "当前字体大小为：中号（默认）", "中号（默认）"},
        {"小号", "当前字体大小为：小号", "小号"},
        {"超大", "当前字体大小为：超大", "超大"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        defaults().setObject(Value(c.stored), "fontSize");
        auto vc = open(false);
        EXPECT_EQ(vc->lblFontSize().text(), c.text);
        auto list = openFontList(*vc);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->title(), "字体大小");
        EXPECT_EQ(checked(*list), std::vector<std::string>{c.checkedRow});
    }

    // A tap stores the row's whole text, rewrites the settings text and moves the check mark.
    auto vc = open(false);
    auto list = openFontList(*vc);
    // The tap stores the row's text exactly as shown, while restore stores the short default name,
    // which is why the cases above accept both.
    ui::testing::chooseRow(*list->tableViewForTesting(), 3);
    EXPECT_EQ(defaults().objectForKey("fontSize").stringValue(), "特大");
    EXPECT_EQ(vc->lblFontSize().text(), "当前字体大小为：特大");
    EXPECT_EQ(checked(*list), std::vector<std::string>{"特大"});
    // Choosing a size does not pop the list.
    EXPECT_EQ(topOf(*vc), list) << "the list stays open";
}

// Both lists start below the navigation bar: the first rows' titles take a tap where they show.
TEST_F(SettingsTest, TheFirstRowsLieBelowTheNavigationBarAndTakeTaps) {
    for (bool isTest : {false, true}) {
        SCOPED_TRACE(isTest ? "in practice" : "from the menu");
        auto vc = open(isTest);
        auto& bar = vc->navigationController()->navigationBar();
        // The bar's bottom is converted with the same null target as the titles, so both sides of
        // each comparison are measured in one space.
        const double barBottom = bar.convertRectToView(bar.bounds(), nullptr).maxY();
        auto title = ui::testing::findByText("字体大小");
        ASSERT_TRUE(title);
        EXPECT_GE(title->convertRectToView(title->bounds(), nullptr).minY(), barBottom);
        auto light = ui::testing::findByText("屏幕常亮");
        ASSERT_TRUE(light);
        EXPECT_GE(light->convertRectToView(light->bounds(), nullptr).minY(), barBottom);
        ui::testing::tap(*light);  // the row does nothing, but the finger lands on it
        // The top controller is unchanged, so the tap on the light row pushed nothing.
        EXPECT_EQ(topOf(*vc), vc);

        ui::testing::tap(*title);
        ui::testing::settle();
        auto list = std::dynamic_pointer_cast<FontSizeViewController>(topOf(*vc));
        ASSERT_TRUE(list) << "the font-size row opens the list";
        // Each tap writes defaults at once and rewrites the settings text behind the list, with
        // the list still on top.
        ui::testing::tap("小号");
        EXPECT_EQ(defaults().objectForKey("fontSize").stringValue(), "小号");
        EXPECT_EQ(vc->lblFontSize().text(), "当前字体大小为：小号");
        ui::testing::tap("超大");
        EXPECT_EQ(defaults().objectForKey("fontSize").stringValue(), "超大");
    }
}

TEST_F(SettingsTest, BrowseTimeReadsEitherFormAndSlidersSnapToWholeSeconds) {
    struct Case {
        Value stored;
        int seconds;
        Value afterLoad;
    };
    // The value is read whether stored as a number, a text or a text with decimals; the stored
    // form is left as it was, and only a missing value is written back, as text.
    const Case cases[] = {
        {Value(3), 3, Value(3)},
        {Value("3"), 3, Value("3")},
        {Value("12.000000"), 12, Value("12.000000")},
        {Value(), 3, Value("3")},  // missing: stored as the text "3"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toJson());
        if (c.stored.isNone())
            defaults().removeObjectForKey("browseTime");
        else
            defaults().setObject(c.stored, "browseTime");
        auto vc = open(true);
        // Both sliders load the same value whichever form is open.
        EXPECT_EQ(vc->timeSlidForTesting().value(), c.seconds);
        EXPECT_EQ(vc->hTimeSlidForTesting().value(), c.seconds);
        EXPECT_EQ(vc->lab_hbrowseTimeForTesting().text(), "自动浏览时间:" + std::to_string(c.seconds) + "秒");
        EXPECT_EQ(defaults().objectForKey("browseTime"), c.afterLoad);
    }

    auto vc = open(false);
    // 4.6 rounds to 5, which is stored as a number and written to both labels; the in-practice
    // slider then rounds 7.4 to 7 and updates only its own label.
    vc->timeSlidForTesting().slideTo(4.6);
    EXPECT_EQ(vc->timeSlidForTesting().value(), 5);
    EXPECT_EQ(vc->lab_browseTimeForTesting().text(), "自动浏览时间:5秒");
    EXPECT_EQ(vc->lab_hbrowseTimeForTesting().text(), "自动浏览时间:5秒");
    EXPECT_EQ(defaults().objectForKey("browseTime"), Value(5));
    vc->hTimeSlidForTesting().slideTo(7.4);
    EXPECT_EQ(defaults().objectForKey("browseTime"), Value(7));
    EXPECT_EQ(vc->lab_browseTimeForTesting().text(), "自动浏览时间:5秒") << "the in-practice slider sets its own text only";
}

// Restoring the defaults puts every control of either form back where the stored values now are:
// the font text in its default form, both sliders and both texts at 3 seconds, both switches off.
TEST_F(SettingsTest, RestoreDefaultsPutsEveryControlBack) {
    // Each pass sets non-default values first so that restore has something to reset in either
    // form.
    for (bool isTest : {false, true}) {
        SCOPED_TRACE(isTest ? "in practice" : "from the menu");
        defaults().setObject(Value("超大"), "fontSize");
        defaults().setInteger(12, "browseTime");
        auto vc = open(isTest);
        ui::testing::toggle(vc->switchScreenLightForTesting());
        ui::testing::toggle(vc->switchNightModeForTesting());
        // Each form moves its own slider; the stored 20 shows the slide wrote through before
        // restore runs.
        ui::testing::slide(isTest ? vc->hTimeSlidForTesting() : vc->timeSlidForTesting(), 20);
        ASSERT_EQ(defaults().objectForKey("browseTime"), Value(20));

        // Restore sits on a different control per form, the one the first test shows visible in
        // that form.
        ui::testing::tap(isTest ? vc->hfLabelForTesting() : vc->lab_recoverForTesting());
        EXPECT_EQ(vc->lblFontSize().text(), "当前字体大小为：中号（默认）");
        EXPECT_EQ(vc->timeSlidForTesting().value(), 3);
        EXPECT_EQ(vc->hTimeSlidForTesting().value(), 3);
        EXPECT_EQ(vc->lab_browseTimeForTesting().text(), "自动浏览时间:3秒");
        EXPECT_EQ(vc->lab_hbrowseTimeForTesting().text(), "自动浏览时间:3秒");
        EXPECT_FALSE(vc->switchScreenLightForTesting().isOn());
        EXPECT_FALSE(vc->switchNightModeForTesting().isOn());
        EXPECT_EQ(vc->lblScreenLightForTesting().text(), "当前设置：屏幕不常亮");
        EXPECT_EQ(vc->lblNightModeForTesting().text(), "当前设置：白天");
        defaults().reload();  // what was synchronised
        EXPECT_EQ(defaults().objectForKey("fontSize"), Value("中号"));
        EXPECT_EQ(defaults().objectForKey("browseTime"), Value(3));
        EXPECT_EQ(defaults().objectForKey("isScreenAlwaysLight"), Value(0));
        EXPECT_EQ(defaults().objectForKey("isNightMode"), Value(0));
    }
}

TEST_F(SettingsTest, SwitchesWriteAtOnceAndTheDelegateHearsOnEveryDisappearance) {
    auto delegate = std::make_shared<RecordingDelegate>();
    // With a delegate set, the switches write defaults immediately but call no one; the calls come
    // only when the screen is covered.
    auto vc = open(true, delegate);
    ui::testing::toggle(vc->switchScreenLightForTesting());
    EXPECT_EQ(vc->lblScreenLightForTesting().text(), "当前设置：屏幕常亮");
    EXPECT_EQ(defaults().objectForKey("isScreenAlwaysLight").intValue(), 1);
    ui::testing::toggle(vc->switchNightModeForTesting());
    EXPECT_EQ(vc->lblNightModeForTesting().text(), "当前设置：夜间");
    EXPECT_TRUE(defaults().boolForKey("isNightMode"));
    EXPECT_TRUE(delegate->calls.empty());

    // Covering the screen with the font list already tells the delegate; so does the traffic screen.
    ASSERT_TRUE(openFontList(*vc));
    // refreshView comes first, then enableScreenLight with the switch's current state, 1 since it
    // was just turned on.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"refreshView", "enableScreenLight:1"}));
    ui::testing::tapBack();
    ui::testing::settle();
    // Row 4 of the in-practice form opens the traffic screen; covering the screen a second time
    // adds two more calls, making four.
    ui::testing::chooseRow(*vc->tableViewForTesting(), 4);
    ui::testing::settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<NetCounterViewController>(topOf(*vc)));
    EXPECT_EQ(delegate->calls.size(), 4u);

    // The menu form has no delegate: leaving tells nobody.
    auto menu = open(false);
    ui::testing::chooseRow(*menu->tableViewForTesting(), 0);
    ui::testing::settle();
    EXPECT_EQ(delegate->calls.size(), 4u);
}

TEST_F(SettingsTest, TrafficShowsKilobytesUpTo1024AndMegabytesAbove) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // The switch to megabytes is exclusive: exactly 1024 × 1024 bytes still shows 1024.00 KB, one
    // byte more shows 1.00 MB. 1536 / 1024 gives 1.50, and 5 GiB shows 5120.00 MB with no larger
    // unit. The ull suffix keeps 5 × 1024³ from overflowing int.
    const Case cases[] = {
        {0, "0.00 KB"},
        {1536, "1.50 KB"},
        {1024 * 1024, "1024.00 KB"},
        {1024 * 1024 + 1, "1.00 MB"},
        {5ull * 1024 * 1024 * 1024, "5120.00 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(NetCounterViewController::countText(c.bytes), c.text) << c.bytes;

    auto& log = QBLogHelper::sharedInstance();
    // Today's and this month's keys feed the two labels: 1048577 bytes shows as 1.00 MB and 3 ×
    // 1048576 as 3.00 MB.
    log.saveDay(QBLogHelper::dayKey(), 1024 * 1024 + 1);
    log.saveMon(QBLogHelper::monthKey(), 3 * 1024 * 1024);
    defaults().setBool(true, "isEnable3gdown");
    auto vc = showInNavigation<NetCounterViewController>("netCounter");
    EXPECT_EQ(vc->title(), "流量统计");
    EXPECT_EQ(vc->lblDayCountForTesting().text(), "1.00 MB");
    EXPECT_EQ(vc->lblMonCountForTesting().text(), "3.00 MB");
    EXPECT_TRUE(vc->switchEnable3gdownForTesting().isOn());
    // The switch writes its default as soon as it is toggled.
    ui::testing::toggle(vc->switchEnable3gdownForTesting());
    EXPECT_FALSE(defaults().boolForKey("isEnable3gdown"));
}

}  // namespace
