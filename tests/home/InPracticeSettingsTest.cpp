// The settings screen over the real answering screen: what the user changes there shows in the
// rebuilt question pages as soon as the settings screen leaves.
#include "home/FontSizeViewController.h"
#include "home/HomeScreens.h"
#include "home/SettingViewController.h"
#include "tests/practice/ExammingFixture.h"

namespace practicetest {
namespace {

class InPracticeSettingsTest : public ExammingTest {
protected:
    void SetUp() override {
        ExammingTest::SetUp();
        registerHomeScreens();
    }
    static os::UserDefaults& defaults() { return os::UserDefaults::standardUserDefaults(); }
    // The page of the question on screen.
    std::shared_ptr<ui::WebView> currentPage() const {
        auto current = screen()->testPager()->currentTest;
        for (const auto& page : screen()->basetestVCForTesting())
            if (page && page->currentTest() == current) return page->myWebView().lock();
        return nullptr;
    }
    std::shared_ptr<SettingViewController> openSettings() {
        // A rebuild's progress overlay covers the bar until the pages are loaded: a user waits.
        overlaysGone();
        ui::testing::tap(*screen()->navigationItem().rightBarButtonItem());  // the "more" menu
        ui::testing::tap("设置");
        ui::testing::settle();
        return std::dynamic_pointer_cast<SettingViewController>(nav->topViewController());
    }
    // Back, once the answering screen's progress overlay of a rebuild has gone, as a user waits.
    void back() {
        pagesLoaded();
        overlaysGone();
        ui::testing::tapBack();
        ui::testing::settle();
        pagesLoaded();
    }
};

TEST_F(InPracticeSettingsTest, FontSizeAndNightColoursShowInTheRebuiltPage) {
    defaults().setObject(Value("中号"), "fontSize");
    defaults().setBool(false, "isNightMode");
    defaults().setBool(false, "isScreenAlwaysLight");
    open(run(3), 0, 1);
    auto before = currentPage();
    ASSERT_TRUE(before);
    EXPECT_TRUE(has(before->page().html, "#Explain_Area { font-size: 18px; }"));
    EXPECT_FALSE(has(before->page().html, ".TestBody { background-color: #1a2131; }"));

    auto settings = openSettings();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isTestForTesting());
    ui::testing::toggle(settings->switchNightModeForTesting());
    ui::testing::toggle(settings->switchScreenLightForTesting());
    // The font list covers the settings screen: the answering screen rebuilds already.
    const auto& rows = SettingViewController::rowsOf(true);
    ui::testing::chooseRow(
        *settings->tableViewForTesting(),
        static_cast<int>(std::find(rows.begin(), rows.end(), SettingViewController::Row::FontSize) - rows.begin()));
    ui::testing::settle();
    auto list = std::dynamic_pointer_cast<FontSizeViewController>(nav->topViewController());
    ASSERT_TRUE(list);
    EXPECT_TRUE(ui::Application::sharedApplication().isIdleTimerDisabled());
    // The rebuild's progress overlay lies over the window: the user waits for it to go.
    pagesLoaded();
    overlaysGone();
    ui::testing::chooseRow(*list->tableViewForTesting(), 4);  // 超大: 28 points
    back();
    back();

    ASSERT_EQ(nav->topViewController(), screen());
    EXPECT_EQ(currentIndex(), 1) << "the same question stays on screen";
    for (const auto& page : screen()->basetestVCForTesting()) {
        auto wv = page ? page->myWebView().lock() : nullptr;
        if (!wv) continue;
        SCOPED_TRACE(page->currentTest()->AllTestID.value_or(""));
        const std::string& html = wv->page().html;
        EXPECT_TRUE(has(html, "#Explain_Area { font-size: 28px; }"));
        EXPECT_TRUE(has(html, ".TestStyleExplain { color: #7aa5d6; } .TestBody { background-color: #1a2131; }"));
        EXPECT_EQ(wv->scrollView().backgroundColor(), ui::Color::rgb255(26, 33, 49));
    }
    EXPECT_TRUE(ui::Application::sharedApplication().isIdleTimerDisabled());

    // Back to day colours and the screen's own idle timer.
    settings = openSettings();
    ASSERT_TRUE(settings);
    ui::testing::toggle(settings->switchNightModeForTesting());
    ui::testing::toggle(settings->switchScreenLightForTesting());
    back();
    auto after = currentPage();
    ASSERT_TRUE(after);
    EXPECT_TRUE(has(after->page().html, "#Explain_Area { font-size: 28px; }"));
    EXPECT_FALSE(has(after->page().html, ".TestBody { background-color: #1a2131; }"));
    EXPECT_EQ(after->scrollView().backgroundColor(), ui::Color::whiteColor());
    EXPECT_FALSE(ui::Application::sharedApplication().isIdleTimerDisabled());
}

}  // namespace
}  // namespace practicetest
