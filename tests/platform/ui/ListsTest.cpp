/*
 * Exercises alerts, action sheets, tables, paging scroll views, HUD overlays and web views through
 * the ui::testing harness. Each fixture test runs in a fresh t::Environment whose window already
 * shows one view controller. The delegate structs log each callback they get as a short string, so
 * a test can compare the whole order of calls at once. The last plain test checks that an alert
 * left open in one environment never reaches the next.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Testing.h"
#include "platform/ui/WebView.h"

namespace t = ui::testing;

namespace {

// One log serves both delegate kinds: alert callbacks as "clicked/will/did i" and action sheet
// clicks as "sheet i", so the strings show the order across methods.
struct Recorder : ui::AlertViewDelegate, ui::ActionSheetDelegate {
    std::vector<std::string> log;
    void clickedButtonAtIndex(ui::AlertView&, int i) override { log.push_back("clicked " + std::to_string(i)); }
    void willDismissWithButtonIndex(ui::AlertView&, int i) override { log.push_back("will " + std::to_string(i)); }
    void didDismissWithButtonIndex(ui::AlertView&, int i) override { log.push_back("did " + std::to_string(i)); }
    void clickedButtonAtIndex(ui::ActionSheet&, int i) override { log.push_back("sheet " + std::to_string(i)); }
};

// Rows of numbered texts; counts the cells asked for and adds a badge to new cells.
struct Rows : ui::TableViewDataSource, ui::TableViewDelegate {
    std::vector<std::string> items;
    // asked counts calls to cellForRowAtIndexPath; made counts only the cells built because
    // dequeue gave none, so a gap between the two shows reuse.
    int asked = 0, made = 0;
    std::vector<std::string> events;
    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override {
        ++asked;
        // The badge is added only when a cell is built, so a reused cell still carries tag 1001
        // only if reuse keeps the subviews a cell was given.
        auto cell = tv.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            ++made;
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "row");
            auto badge = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
            badge->setTag(1001);
            cell->contentView().addSubview(badge);
        }
        cell->textLabel().setText(items[ip.row]);
        return cell;
    }
    // The item is erased before the table is told, so numberOfRowsInSection already reports the
    // smaller count when deleteRowsAtIndexPaths checks it against the deletion.
    void commitEditingStyle(ui::TableView& tv, ui::TableViewCellEditingStyle, const ui::IndexPath& ip) override {
        items.erase(items.begin() + ip.row);
        tv.deleteRowsAtIndexPaths({ip});
    }
    bool commitsEditingStyle() override { return true; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
        events.push_back("select " + std::to_string(ip.row));
    }
    void didDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
        events.push_back("deselect " + std::to_string(ip.row));
    }
};

// Logs drag start, drag end with whether deceleration follows and the x offset at release, then
// the offset where deceleration stopped.
struct Pager : ui::ScrollViewDelegate {
    std::vector<std::string> log;
    void scrollViewWillBeginDragging(ui::ScrollView&) override { log.push_back("begin"); }
    void scrollViewDidEndDragging(ui::ScrollView& sv, bool d) override {
        log.push_back(std::string("end ") + (d ? "decelerating" : "still") + " at " +
                      std::to_string(int(sv.contentOffset().x)));
    }
    void scrollViewDidEndDecelerating(ui::ScrollView& sv) override {
        log.push_back("stopped at " + std::to_string(int(sv.contentOffset().x)));
    }
};

struct Loads : ui::WebViewDelegate {
    int started = 0, finished = 0;
    std::vector<std::string> asked;
    bool shouldStartLoadWithRequest(ui::WebView&, const ui::URLRequest& r, ui::WebViewNavigationType) override {
        asked.push_back(r.url);
        return r.url.rfind("qbprotocol://", 0) != 0;
    }
    void webViewDidStartLoad(ui::WebView&) override { ++started; }
    void webViewDidFinishLoad(ui::WebView&) override { ++finished; }
};

// SetUp shows the controller first, so its view is in the window before any test adds subviews to
// it.
class ListsTest : public ::testing::Test {
protected:
    t::Environment env;
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    void SetUp() override { env.show(screen); }
};

}  // namespace

TEST_F(ListsTest, AlertButtonIndexesAndCallbackOrder) {
    struct Case {
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        std::string press;
        int index, cancelIndex;
    };
    // With a cancel title, cancel is index 0 and the other buttons follow from 1; without one, the
    // first other button is 0 and cancelButtonIndex is -1.
    const Case cases[] = {
        {"取消", {"重试"}, "重试", 1, 0},
        {"取消", {"重试"}, "取消", 0, 0},
        {std::nullopt, {"确定"}, "确定", 0, -1},
    };
    for (const auto& c : cases) {
        auto rec = std::make_shared<Recorder>();
        // -2 matches no button index, so a handler that never ran is caught.
        int handled = -2;
        auto alert = std::make_shared<ui::AlertView>("提示", "message", rec, c.cancel, c.others);
        alert->setHandler([&](ui::AlertView&, int i) { handled = i; });
        alert->show();
        // Drops the test's only pointer: the alert must stay alive on its own until a button is
        // pressed.
        alert.reset();  // shown alerts keep themselves
        ASSERT_TRUE(t::visibleAlert());
        EXPECT_EQ(t::visibleAlert()->cancelButtonIndex(), c.cancelIndex);
        EXPECT_TRUE(t::findByText("message"));
        t::pressAlertButton(c.press);
        auto i = std::to_string(c.index);
        // The three delegate calls come in the order clicked, will dismiss, did dismiss, all with
        // the same index as the handler.
        EXPECT_EQ(rec->log, (std::vector<std::string>{"clicked " + i, "will " + i, "did " + i})) << c.press;
        EXPECT_EQ(handled, c.index);
        EXPECT_FALSE(t::visibleAlert());
    }
    // An alert covers the screen: nothing under it can be tapped.
    auto button = std::make_shared<ui::Button>(ui::Button::Type::Custom, ui::Rect{10, 100, 100, 40});
    button->setTitle("under");
    screen->view()->addSubview(button);
    auto alert = std::make_shared<ui::AlertView>("t", "m", nullptr, "OK");
    alert->show();
    // t::tap throws t::Failure when the button cannot be reached, here because the alert covers
    // it.
    EXPECT_THROW(t::tap(*button), t::Failure);
    t::pressAlertButton("OK");
    EXPECT_NO_THROW(t::tap(*button));

    // Action sheets: destructive first, others, cancel last.
    auto rec = std::make_shared<Recorder>();
    // Indexes run destructive "确定" 0, "男" 1, "女" 2, cancel 3, so pressing "女" reports 2.
    auto sheet = std::make_shared<ui::ActionSheet>("", rec, "取消", "确定", std::vector<std::string>{"男", "女"});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    sheet->showInView(*screen->view());
    t::pressActionSheetButton("女");
    EXPECT_EQ(rec->log, (std::vector<std::string>{"sheet 2"}));
}

TEST_F(ListsTest, OnlyTheNewestAlertIsOnScreenAndTheOneBelowComesBackWhenItCloses) {
    using Views = std::vector<ui::View::Ptr>;
    auto rec = std::make_shared<Recorder>();
    auto first = std::make_shared<ui::AlertView>("第一", "first message", rec, "取消", std::vector<std::string>{"确定"});
    first->setAlertViewStyle(ui::AlertView::Style::PlainTextInput);
    first->show();
    t::type(*first->textFieldAtIndex(0), "ab");
    auto second = std::make_shared<ui::AlertView>("第二", "second message", nullptr, "好");
    second->show();

    // The window (and so the page's tree) holds the newest alone; the first one waits, keyboard down.
    ui::View& layer = env.window().alertLayer();
    // Only the newest alert is in the alert layer; the first is out of the window, yet
    // visibleAlerts still counts both.
    EXPECT_EQ(layer.subviews(), (Views{second}));
    EXPECT_FALSE(first->window());
    EXPECT_FALSE(t::findByText("first message"));
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 2u);
    EXPECT_EQ(t::visibleAlert(), second);

    // Closing the newest brings the one below back as it was, its field typing again.
    t::pressAlertButton("好");
    EXPECT_EQ(layer.subviews(), (Views{first}));
    EXPECT_TRUE(first->textFieldAtIndex(0)->isFirstResponder());
    EXPECT_EQ(first->textFieldAtIndex(0)->text(), "ab");
    t::pressAlertButton("确定");
    // The layer hides once its last alert has gone.
    EXPECT_TRUE(layer.isHidden());
    // The recorder belongs to the first alert only; its other button is index 1 because cancel
    // holds 0.
    EXPECT_EQ(rec->log, (std::vector<std::string>{"clicked 1", "will 1", "did 1"}));

    // A waiting alert dismissed by code leaves quietly; the one on screen stays.
    auto third = std::make_shared<ui::AlertView>("第三", "", nullptr, "好");
    auto fourth = std::make_shared<ui::AlertView>("第四", "", nullptr, "好");
    third->show();
    fourth->show();
    // Dismissing the waiting alert by code, unanimated, removes it without touching the one on
    // screen; neither has a delegate, so nothing is logged.
    third->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(layer.subviews(), (Views{fourth}));
    fourth->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(layer.subviews().empty());
    EXPECT_TRUE(layer.isHidden());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(ListsTest, TableAsksOnlyForRowsInViewAndReuseKeepsAddedSubviews) {
    auto rows = std::make_shared<Rows>();
    for (int i = 0; i < 100; ++i) rows->items.push_back("row " + std::to_string(i));
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 320, 440});
    table->setDataSource(rows);
    table->setDelegate(rows);
    screen->view()->addSubview(table);
    // The pump lets the table lay out and ask its data source for cells.
    t::pump();
    // 440 / 44 = 10 rows fit exactly, so rows 0 to 9 are asked for and shown, and the content
    // height is 100 × 44 = 4400.
    EXPECT_EQ(rows->asked, 10);  // 440 points of 44-point rows
    EXPECT_EQ(table->contentSize().height, 4400);
    ASSERT_TRUE(t::findByText("row 9"));
    EXPECT_FALSE(t::findByText("row 10"));

    // Offset 44 × 50 = 2200 puts row 50 at the top; no new cells are built because those scrolled
    // off come back through dequeue.
    table->setContentOffset({0, 44 * 50});
    EXPECT_EQ(table->indexPathsForVisibleRows().front().row, 50);
    EXPECT_EQ(rows->made, 10);  // the cells that left were reused
    for (auto& cell : table->visibleCells()) EXPECT_TRUE(cell->viewWithTag(1001)) << cell->textLabel().text();
    // y = 44 × 52 + 5 = 2293 falls inside row 52, which spans 2288 to 2332.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 44 * 52 + 5})->row, 52);
}

TEST_F(ListsTest, SelectionEditingAndDeletion) {
    auto rows = std::make_shared<Rows>();
    rows->items = {"a", "b", "c", "d"};
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 320, 440});
    table->setDataSource(rows);
    table->setDelegate(rows);
    screen->view()->addSubview(table);
    // Tapping "b" selects row 1; choosing row 2 in single selection first deselects row 1, giving
    // three events in that order.
    t::tap("b");
    t::chooseRow(*table, 2);
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select 1", "deselect 1", "select 2"}));
    EXPECT_EQ(table->indexPathForSelectedRow()->row, 2);

    table->allowsMultipleSelectionDuringEditing = true;
    // Entering editing clears the old selection; with multiple selection, choosing row 0 a second
    // time turns it off, leaving only row 3.
    table->setEditing(true);
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
    t::chooseRow(*table, 0);
    t::chooseRow(*table, 3);
    t::chooseRow(*table, 0);
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<ui::IndexPath>{{0, 3}}));

    // t::deleteRow goes through commitEditingStyle, which erases "b" at row 1; the selected row 3
    // moves up to row 2.
    t::deleteRow(*table, 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<ui::IndexPath>{{0, 2}}));  // the selection moved up
    EXPECT_FALSE(t::findByText("b"));
    // A data source that does not match the deletion is a fault, as on the phone.
    EXPECT_THROW(table->deleteRowsAtIndexPaths({{0, 0}}), std::logic_error);
}

// Swipe to delete: the delete button comes over the swiped row only where the data source commits
// deletions and the table is not editing; a tap elsewhere takes it away and selects nothing.
TEST_F(ListsTest, ASwipedRowShowsItsDeleteButton) {
    // Same rows, but it declines to commit edits, so its table never offers the delete button.
    struct Plain : Rows {
        bool commitsEditingStyle() override { return false; }
    };
    auto rows = std::make_shared<Rows>();
    rows->items = {"a", "b", "c"};
    auto plain = std::make_shared<Plain>();
    plain->items = {"x", "y"};
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 320, 200});
    auto other = std::make_shared<ui::TableView>(ui::Rect{0, 220, 320, 200});
    table->setDataSource(rows);
    table->setDelegate(rows);
    other->setDataSource(plain);
    other->setDelegate(plain);
    screen->view()->addSubview(table);
    screen->view()->addSubview(other);
    t::pump();
    ui::Point rowB = table->rectForRowAtIndexPath({0, 1}).center();

    EXPECT_FALSE(other->swipeRow(rowB, ui::SwipeLeft));
    // Three 44-point rows end at y 132, so y 142 hits no row.
    EXPECT_FALSE(table->swipeRow({10, 44 * 3 + 10}, ui::SwipeLeft));  // below the last row
    // A right swipe returns false while no delete button is shown; once one is up (as further
    // down) it hides the button and returns true.
    EXPECT_FALSE(table->swipeRow(rowB, ui::SwipeRight));              // nothing to hide
    ASSERT_TRUE(table->swipeRow(rowB, ui::SwipeLeft));
    auto button = std::dynamic_pointer_cast<ui::Button>(t::findByIdentifier("deleteConfirmation", table.get()));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), "Delete");
    EXPECT_EQ(table->deleteConfirmationRow(), (ui::IndexPath{0, 1}));
    // The button's top is at 44, the top of row 1.
    EXPECT_EQ(button->frame().minY(), 44);

    t::tap("c");  // another row: the button goes, nothing is selected
    EXPECT_FALSE(t::findByIdentifier("deleteConfirmation", table.get()));
    EXPECT_TRUE(rows->events.empty());
    EXPECT_FALSE(table->indexPathForSelectedRow());

    ASSERT_TRUE(table->swipeRow(rowB, ui::SwipeLeft));
    EXPECT_TRUE(table->swipeRow(rowB, ui::SwipeRight));
    EXPECT_FALSE(table->deleteConfirmationRow());

    // Swipes row 1 and presses its button, which calls commitEditingStyle and erases "b".
    t::deleteRow(*table, 1);  // swipe, then the button
    EXPECT_EQ(rows->items, (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(t::findByIdentifier("deleteConfirmation", table.get()));

    table->setEditing(true);
    // While the table is editing, a swipe shows nothing.
    EXPECT_FALSE(table->swipeRow(rowB, ui::SwipeLeft));
}

TEST_F(ListsTest, PagingDragSnapsAndReportsInOrder) {
    auto sv = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, 320, 400});
    // Five pages of 320 points; with bounces off the offset stays within 0 to 1280.
    sv->setContentSize({320 * 5, 400});
    sv->setPagingEnabled(true);
    sv->setBounces(false);
    auto pager = std::make_shared<Pager>();
    sv->setDelegate(pager);
    screen->view()->addSubview(sv);
    struct Case {
        double dx, vx;
        int offset;
        std::vector<std::string> log;
    };
    // Each drag starts where the last one stopped. From 0, +200 is released at 200, nearer 320
    // than 0, so it snaps to 320. From 320, +100 gives 420, nearer 320 than 640. From 320, +60
    // with velocity 500 goes on to 640. From 320, +2000 is clamped at 1280 and still moves one
    // page, to 640.
    const Case cases[] = {
        {200, 0, 320, {"begin", "end decelerating at 200", "stopped at 320"}},
        {100, 0, 320, {"begin", "end decelerating at 420", "stopped at 320"}},
        {60, 500, 640, {"begin", "end decelerating at 380", "stopped at 640"}},
        // However far a drag goes, it pages one page from its start (640).
        {-2000, 0, 320, {"begin", "end decelerating at 0", "stopped at 320"}},
        {2000, 3000, 640, {"begin", "end decelerating at 1280", "stopped at 640"}},
    };
    for (const auto& c : cases) {
        pager->log.clear();
        // A positive dx moves the content offset forward by that amount.
        t::drag(*sv, {c.dx, 0}, {c.vx, 0});
        EXPECT_EQ(int(sv->contentOffset().x), c.offset) << c.dx;
        EXPECT_EQ(pager->log, c.log) << c.dx;
    }
    // Turning scrolling off mid-drag ends the drag on the nearest page at once.
    struct Stopper : Pager {
        void scrollViewDidScroll(ui::ScrollView& sv) override {
            if (sv.isDragging() && sv.contentOffset().x > 310) sv.setScrollEnabled(false);
        }
    };
    auto stopper = std::make_shared<Stopper>();
    sv->setDelegate(stopper);
    sv->setContentOffset({0, 0});
    // From 0, the 400-point drag is cut off once it passes 310; 320 is the nearest page, reached
    // at once, so the drag ends "still" and no deceleration stop is logged.
    t::drag(*sv, {400, 0});
    EXPECT_EQ(int(sv->contentOffset().x), 320);
    EXPECT_EQ(stopper->log, (std::vector<std::string>{"begin", "end still at 320"}));
}

TEST_F(ListsTest, ToastHidesAfterItsDelayAndAReplacedOneGoesAtOnce) {
    auto& window = env.window();
    int hidden = 0;
    auto toast = ui::HUD::showHUDAddedTo(window, true);
    toast->setLook({.mode = ui::HUD::Mode::Text, .labelText = "已注销"});
    toast->setRemoveFromSuperViewOnHide(true);
    toast->setCompletionBlock([&] { ++hidden; });
    // Hides, animated, after a one-second delay: at 0.9 s it is still attached; after the
    // remaining 0.1 s plus the animation it has been removed and the completion block has run
    // once.
    toast->hide(true, 1.0);
    t::wait(0.9);
    EXPECT_TRUE(toast->superview());
    t::wait(0.1 + ui::HUD::kAnimation);
    EXPECT_FALSE(toast->superview());
    EXPECT_EQ(hidden, 1);

    // A progress overlay blocks touches; a toast lets them through.
    auto button = std::make_shared<ui::Button>(ui::Button::Type::Custom, ui::Rect{10, 100, 100, 40});
    button->setTitle("go");
    screen->view()->addSubview(button);
    auto overlay = ui::HUD::showHUDAddedTo(window, false);
    // A HUD in its default look takes the touch; the text-mode one shown after it lets the tap
    // reach the button.
    EXPECT_THROW(t::tap(*button), t::Failure);
    overlay->hide(false);
    auto text = ui::HUD::showHUDAddedTo(window, false);
    text->setLook({.mode = ui::HUD::Mode::Text});
    EXPECT_NO_THROW(t::tap(*button));
}

// While the keyboard is up for a field, the busy overlay's box and a toast's lie whole between the
// status bar and the keyboard, as alerts do; with the keyboard down they stand where they would.
TEST_F(ListsTest, AnOverlayShownWhileTheKeyboardIsUpLiesWhollyAboveIt) {
    auto field = std::make_shared<ui::TextField>(ui::Rect{20, 100, 280, 36});
    screen->view()->addSubview(field);
    struct Case {
        const char* name;
        bool onWindow;  // else on the screen's view
        ui::HUD::Look look;
    };
    const Case cases[] = {
        {"the busy overlay on the window", true, {.labelText = "正在加载，请稍候..."}},
        {"the busy overlay on the screen", false, {.labelText = "正在加载，请稍候..."}},
        {"a spinner alone", true, {}},
        {"a toast below the middle", true, {.mode = ui::HUD::Mode::Text, .labelText = "已注销", .yOffset = 150}},
    };
    // Converting to window coordinates (nullptr target) lets boxes hosted on the window and on the
    // screen's view be compared alike.
    auto boxInWindow = [](const ui::HUD& hud) { return hud.convertRectToView(hud.boxFrame(), nullptr); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::View& host = c.onWindow ? env.window() : *screen->view();
        auto hud = ui::HUD::showHUDAddedTo(host, false);
        hud->setLook(c.look);
        const ui::Rect down = boxInWindow(*hud);
        const ui::Rect hostInWindow = host.convertRectToView(host.bounds(), nullptr);
        // Without the keyboard, the box centre sits at the host's middle plus yOffset, within one
        // point; the toast sits 150 below it.
        EXPECT_NEAR(down.midY(), hostInWindow.midY() + c.look.yOffset, 1) << "where it stands without the keyboard";

        field->becomeFirstResponder();
        ASSERT_TRUE(ui::Keyboard::isVisible());
        const ui::Rect up = boxInWindow(*hud);
        EXPECT_GE(up.y(), ui::Screen::kStatusBarHeight);
        EXPECT_LE(up.maxY(), ui::Keyboard::frame().y());
        // With the keyboard up, the box is only moved, not resized.
        EXPECT_EQ(up.size, down.size);

        field->resignFirstResponder();
        // Once the keyboard goes down, the box returns exactly to its first frame.
        EXPECT_EQ(boxInWindow(*hud), down);
        hud->hide(false);
        hud->removeFromSuperview();
    }
}

TEST_F(ListsTest, WebLoadsFinishOnceAndReplacedLoadsNeverReport) {
    auto engine = std::make_shared<ui::ScriptedWebEngine>();
    engine->answer = [](ui::WebView&, const std::string& s) {
        return s == "document.getElementById('textarea_reply').value" ? std::string("my answer") : std::string();
    };
    ui::WebEngine::setShared(engine);
    auto web = std::make_shared<ui::WebView>(ui::Rect{0, 0, 320, 400});
    auto loads = std::make_shared<Loads>();
    web->setDelegate(loads);
    screen->view()->addSubview(web);

    web->loadHTMLString("<p>one</p>", "file:///bundle/");
    // The second load replaces the first before the loop turns, so only one start and one finish
    // are reported, and the page holds "two".
    web->loadHTMLString("<p>two</p>", "file:///bundle/");
    EXPECT_EQ(loads->finished, 0);  // on the next loop turn
    t::pump();
    t::pump();
    EXPECT_EQ(loads->finished, 1);
    EXPECT_EQ(loads->started, 1);
    EXPECT_EQ(web->page().html, "<p>two</p>");

    web->loadHTMLString("<p>three</p>");
    // Stopping before the pump means the third load never reports a finish.
    web->stopLoading();
    t::pump();
    EXPECT_EQ(loads->finished, 1);

    // The page navigates: the delegate refuses the app's own scheme, the page stays.
    EXPECT_FALSE(ui::ScriptedWebEngine::navigate(*web, "qbprotocol://replyclick/B"));
    EXPECT_EQ(loads->asked.back(), "qbprotocol://replyclick/B");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.getElementById('textarea_reply').value"), "my answer");
    EXPECT_EQ(engine->scripts.size(), 1u);
    // An accepted navigation loads after a pump: the page URL changes and finished reaches 2.
    EXPECT_TRUE(ui::ScriptedWebEngine::navigate(*web, "http://example.invalid/page"));
    t::pump();
    EXPECT_EQ(web->page().url, "http://example.invalid/page");
    EXPECT_EQ(loads->finished, 2);
}

// The alert is left open when the first environment is destroyed; the second starts with none, and
// pumping never runs the old handler.
TEST(ListsIsolationTest, AlertsLeftOpenDoNotReachTheNextEnvironment) {
    int called = 0;
    {
        t::Environment first;
        auto alert = std::make_shared<ui::AlertView>("提示", "left open", nullptr, "取消", std::vector<std::string>{});
        alert->setHandler([&](ui::AlertView&, int) { ++called; });
        alert->show();
        ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    }
    t::Environment second;
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_FALSE(t::visibleAlert());
    t::pump();
    EXPECT_EQ(called, 0);
}

// An alert with text fields rises over the keyboard, its field and buttons above it; the return
// key of its last field presses its default button (the first other one, else cancel), an earlier
// field's moves to the next.
TEST_F(ListsTest, AnAlertWithAFieldShowsAboveTheKeyboardAndReturnPressesItsDefaultButton) {
    struct Case {
        ui::AlertView::Style style;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        std::string message;
        int pressed;
    };
    // pressed is the default button: the first other one (1) where there is one, else cancel (0)
    // as in the secure case.
    const Case cases[] = {
        {ui::AlertView::Style::PlainTextInput, "取消", {"跳转"}, "请输入您要跳转的页码：", 1},
        {ui::AlertView::Style::PlainTextInput, "取消", {"修改"}, "", 1},
        {ui::AlertView::Style::SecureTextInput, "好", {}, "a message long enough to take two lines or more in the alert", 0},
        {ui::AlertView::Style::LoginAndPasswordInput, "取消", {"登录"}, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + " " + std::to_string(c.pressed));
        auto rec = std::make_shared<Recorder>();
        auto alert = std::make_shared<ui::AlertView>("标题", c.message, rec, c.cancel, c.others);
        alert->setAlertViewStyle(c.style);
        alert->show();
        ASSERT_TRUE(ui::Keyboard::isVisible());
        double keyboardTop = ui::Keyboard::frame().y();
        // Each part of the alert, in window coordinates, lies between the top of the window and
        // the top of the keyboard.
        for (auto& v : alert->subviews()) {
            ui::Rect r = v->convertRectToView(v->bounds(), nullptr);
            EXPECT_LE(r.maxY(), keyboardTop);
            EXPECT_GE(r.y(), 0);
        }
        // Without the keyboard it sits in the middle again.
        alert->textFieldAtIndex(0)->resignFirstResponder();
        EXPECT_NEAR(alert->frame().midY(), env.window().bounds().height() / 2, 3);
        t::tap(*alert->textFieldAtIndex(0));
        EXPECT_LE(alert->frame().maxY(), keyboardTop);

        t::type(*alert->textFieldAtIndex(0), "12");
        // Return on the last field presses the default button; in the login style field 0 is not
        // the last, so Return moves to field 1 and nothing is logged yet.
        t::pressReturn(*alert->textFieldAtIndex(0));
        if (c.style == ui::AlertView::Style::LoginAndPasswordInput) {
            EXPECT_TRUE(alert->textFieldAtIndex(1)->isFirstResponder());
            EXPECT_TRUE(rec->log.empty());
            t::pressReturn(*alert->textFieldAtIndex(1));
        }
        t::pump();
        EXPECT_FALSE(alert->isVisible());
        EXPECT_FALSE(ui::Keyboard::isVisible());
        EXPECT_EQ(rec->log,
                  (std::vector<std::string>{"clicked " + std::to_string(c.pressed), "will " + std::to_string(c.pressed),
                                            "did " + std::to_string(c.pressed)}));
        // The typed text stays in the field after the alert is dismissed.
        EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "12");
    }
}

// Whatever raises an alert while the keyboard is up for a field of the screen (a form's check on
// its send button, a server's reply), the alert lies whole between the status bar and the
// keyboard, every button tappable; a message too long for that room loses its tail lines. When
// the keyboard goes down it sits in the middle again, and no text runs it off the screen.
TEST_F(ListsTest, AnAlertRaisedWhileTheKeyboardIsUpLiesWhollyAboveIt) {
    auto field = std::make_shared<ui::TextField>(ui::Rect{20, 100, 280, 36});
    screen->view()->addSubview(field);
    // 20000 characters, far more than the room between the status bar and the keyboard, so the
    // message must be cut.
    const std::string huge(20000, 'x');
    struct Case {
        std::string title, message;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        std::string press;
    };
    const Case cases[] = {
        {"", "密码不能为空", "OK", {}, "OK"},
        {"意见反馈", "您好，反馈内容不能为空!", "确认", {}, "确认"},
        {"意见反馈", "感谢您的意见", "关闭", {"浏览大家的意见"}, "浏览大家的意见"},
        {"提示", huge, "OK", {}, "OK"},
        {huge, huge, "取消", {"重试", "再来"}, "再来"},
    };
    auto inWindow = [](const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 40));
        t::tap(*field);
        ASSERT_TRUE(ui::Keyboard::isVisible());
        const double keyboardTop = ui::Keyboard::frame().y();
        int pressed = -1;
        auto alert = std::make_shared<ui::AlertView>(c.title, c.message, nullptr, c.cancel, c.others);
        alert->setHandler([&](ui::AlertView&, int i) { pressed = i; });
        alert->show();
        // An alert without fields does not take the first responder, so the screen's field keeps
        // the keyboard up.
        ASSERT_TRUE(field->isFirstResponder()) << "an alert without a field leaves the keyboard up";
        EXPECT_GE(inWindow(*alert).y(), ui::Screen::kStatusBarHeight);
        EXPECT_LE(inWindow(*alert).maxY(), keyboardTop);
        for (auto& v : alert->subviews()) {
            if (auto* b = dynamic_cast<ui::Button*>(v.get())) {
                // An empty reason from whyNotTappable means the button can be tapped.
                EXPECT_EQ(t::whyNotTappable(*b), "") << b->currentTitle();
            }
        }

        // The keyboard going down takes the alert to the middle.
        screen->view()->endEditing(true);
        // The huge message is taller than the middle allows, so only the bounds checks below apply
        // to it.
        if (c.message != huge) {
            EXPECT_NEAR(alert->frame().midY(), env.window().bounds().height() / 2, 3);
        }
        EXPECT_GE(inWindow(*alert).y(), ui::Screen::kStatusBarHeight);
        EXPECT_LE(inWindow(*alert).maxY(), env.window().bounds().height());

        t::pressAlertButton(c.press);
        // The handler gets the same index the alert gives that title.
        EXPECT_EQ(pressed, *alert->indexOfButtonWithTitle(c.press));
        EXPECT_FALSE(t::visibleAlert());
    }
    auto cut = std::make_shared<ui::AlertView>("提示", huge, nullptr, "OK");
    cut->show();
    auto message = std::dynamic_pointer_cast<ui::Label>(t::findByIdentifier("alertMessage"));
    ASSERT_TRUE(message);
    // The label found by its "alertMessage" identifier shows only what fits, with its end cut.
    EXPECT_TRUE(t::isCutOff(*message)) << "the message shows what fits, its end cut";
    t::pressAlertButton("OK");
}
