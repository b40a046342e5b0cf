// The answering screen's pages: where the three web views stand and what they hold after button
// moves and drags, the end-of-run toasts, modes and redo, and the navigation bar.
#include "platform/ui/Screen.h"
#include "tests/practice/ExammingFixture.h"

namespace practicetest {
namespace {

// One scripted gesture. Next and Previous are button moves and ignore points; a Drag moves the
// scroll view by points, and a positive value moves toward the next question.
struct Move {
    enum Kind { Next, Previous, Drag } kind;
    double points = 0;
};

// Each case opens a fresh screen and replays its moves. It then checks the current index, the
// scroll offset, where each of the three web views stands, which question each was last built for,
// and the toast.
TEST_F(ExammingTest, PagingMovesTheCurrentQuestionAndRecyclesTheFarView) {
    // Each xs entry is a view's x in points, 320 per question index on the phone; an entry of ""
    // in questions means that view was never built; an empty toast means none is expected;
    // afterNotes visits the notes screen before the moves.
    struct Case {
        const char* name;
        int length, start;
        std::vector<Move> moves;
        bool afterNotes = false;
        int current;
        std::vector<double> xs;              // views 1, 2, 3
        std::vector<std::string> questions;  // what each view was last built for
        std::string toast{};
    };
    // Question ids run from "1", so index i shows id i+1. For example, start 0 followed by three
    // Next moves gives current 3, with views at 960, 640 and 1280 (indices 3, 2, 4) holding "4",
    // "3" and "5". In the drag cases the view left two pages behind is the one moved ahead, so
    // view 2 jumps from 0 to 960.
    const Case cases[] = {
        {.name = "one question loads only view 1; both ends refuse",
         .length = 1,
         .start = 0,
         .moves = {{Move::Next}, {Move::Previous}},
         .current = 0,
         .xs = {0, -320, 320},
         .questions = {"1", "", ""},
         .toast = "已经是第一题"},
        {.name = "the first question leaves view 2 empty",
         .length = 5,
         .start = 0,
         .moves = {},
         .current = 0,
         .xs = {0, -320, 320},
         .questions = {"1", "", "2"}},
        {.name = "the last question leaves view 3 empty",
         .length = 5,
         .start = 4,
         .moves = {{Move::Next}},
         .current = 4,
         .xs = {1280, 960, 1600},
         .questions = {"5", "4", ""},
         .toast = "已经是最后一题"},
        {.name = "three moves bring view 1 back between its neighbours",
         .length = 5,
         .start = 0,
         .moves = {{Move::Next}, {Move::Next}, {Move::Next}},
         .current = 3,
         .xs = {960, 640, 1280},
         .questions = {"4", "3", "5"}},
        {.name = "moving back onto the first prepares nothing further",
         .length = 5,
         .start = 2,
         .moves = {{Move::Previous}, {Move::Previous}},
         .current = 0,
         .xs = {640, 320, 0},
         .questions = {"3", "2", "1"}},
        {.name = "a drag of 100 points snaps back",
         .length = 5,
         .start = 1,
         .moves = {{Move::Drag, 100}},
         .current = 1,
         .xs = {320, 0, 640},
         .questions = {"2", "1", "3"}},
        {.name = "a drag past 310 points is one move",
         .length = 5,
         .start = 1,
         .moves = {{Move::Drag, 311}},
         .current = 2,
         .xs = {320, 960, 640},
         .questions = {"2", "4", "3"}},
        {.name = "a drag back past 310 points is one move",
         .length = 5,
         .start = 2,
         .moves = {{Move::Drag, -311}},
         .current = 1,
         .xs = {640, 320, 0},
         .questions = {"3", "2", "1"}},
        {.name = "a short drag after a button move is one move, loaded once",
         .length = 5,
         .start = 0,
         .moves = {{Move::Next}, {Move::Drag, 200}},
         .current = 2,
         .xs = {960, 640, 320},
         .questions = {"4", "3", "2"}},
        {.name = "after the notes a long drag still moves one question",
         .length = 5,
         .start = 1,
         .moves = {{Move::Drag, 700}},
         .afterNotes = true,
         .current = 2,
         .xs = {320, 960, 640},
         .questions = {"2", "4", "3"}},
    };
    // SCOPED_TRACE tags any failure with the case name, because every case shares this one test
    // body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode 0 throughout; only the run's length and the start index change from case to case.
        auto vc = open(run(c.length), 0, c.start);
        // The notes case registers "allNote" as a plain screen so the page's note command has
        // something to push. It then waits for that screen to cover this one, goes back, and
        // requires the screen to have recorded the visit.
        if (c.afterNotes) {
            // The page's 笔记 opens the notes; back from them the run goes on.
            ScreenRegistry::registerScreen("allNote", [] { return std::make_shared<ui::ViewController>(); });
            tapInPage("noteClick/%E7%AC%94%E8%AE%B0");
            ASSERT_TRUE(waitFor([&] { return nav->topViewController() != vc; }));
            ui::testing::tapBack();
            ui::testing::settle();
            ASSERT_TRUE(vc->isIntoNoteForTesting());
        }
        for (const auto& m : c.moves) {
            // A drag is followed by pagesLoaded because letting go may turn a page and start
            // loads; press already waits on its own.
            if (m.kind == Move::Drag) {
                ui::testing::drag(*vc->myScrollViewForTesting(), {m.points, 0});
                pagesLoaded();
            } else {
                press(m.kind == Move::Next);
            }
        }
        EXPECT_EQ(currentIndex(), c.current);
        // The scroll offset must sit exactly on a page boundary, 320 points per question, so no
        // move may leave the view halfway.
        EXPECT_EQ(vc->myScrollViewForTesting()->contentOffset().x, 320.0 * c.current);
        EXPECT_EQ(xs(), c.xs);
        EXPECT_EQ((std::vector<std::string>{questionIn(1), questionIn(2), questionIn(3)}), c.questions);
        // Once the moves are done, no page may still be loading, and both scrolling and touches
        // must be unlocked again.
        EXPECT_EQ(vc->loadNumberForTesting(), 0);
        EXPECT_TRUE(vc->myScrollViewForTesting()->isScrollEnabled());
        EXPECT_TRUE(vc->view()->isUserInteractionEnabled());
        EXPECT_EQ(toast(), c.toast);
        // The screen is popped without animation and the clock moved on, so the next case starts
        // from the bare navigation stack.
        nav->popViewControllerAnimated(false);
        ui::testing::wait(1.5);
    }
}

// The answering screen on the pad's screen.
class PadExammingTest : public ExammingTest {
protected:
    // The pad's screen size is set before the base SetUp runs, so the window and the navigation
    // controller are built at pad size.
    void SetUp() override {
        env.useScreen(ui::Screen::kPadSize);
        ExammingTest::SetUp();
    }
};

// Each page is the screen's width: the views stand a screen apart, 下一题 (at the screen's right
// end) turns one whole page, and a drag turns one once it comes within 10 points of a page.
TEST_F(PadExammingTest, EachPageIsTheScreensWidthAndAMoveTurnsAWholeOne) {
    // Opens five questions at index 1, so both neighbours exist.
    auto vc = open(run(5), 0, 1);
    for (const auto& wv : {vc->myWebView1(), vc->myWebView2(), vc->myWebView3()})
        EXPECT_EQ(wv->frame().size, (ui::Size{768, vc->myScrollViewForTesting()->bounds().height()}));
    // On a 768-point page, views 1, 2 and 3 stand at indices 1, 0 and 2.
    EXPECT_EQ(xs(), (std::vector<double>{768, 0, 1536}));
    EXPECT_EQ(vc->myScrollViewForTesting()->contentOffset().x, 768);
    EXPECT_EQ(vc->myScrollViewForTesting()->contentSize().width, 5 * 768);
    // The next button's right edge, in window points, lies 8 points inside the 768-point width.
    EXPECT_EQ(vc->nextButtonForTesting()->convertRectToView(vc->nextButtonForTesting()->bounds(), nullptr).maxX(), 760);

    press(true);
    EXPECT_EQ(currentIndex(), 2);
    EXPECT_EQ(vc->myScrollViewForTesting()->contentOffset().x, 1536);
    // After one move to index 2, view 2 has left index 0 and stands at 2304 (index 3), holding
    // question "4".
    EXPECT_EQ(xs(), (std::vector<double>{768, 2304, 1536}));
    EXPECT_EQ((std::vector<std::string>{questionIn(1), questionIn(2), questionIn(3)}),
              (std::vector<std::string>{"2", "4", "3"}));

    // 311 points turns a phone page but springs back on the pad; 759 is more than 768 - 10 = 758,
    // so it turns one page, from index 2 to 3.
    const struct {
        const char* name;
        double drag;
        int current;
    } drags[] = {{"a phone's page springs back", 311, 2}, {"past 758 points one page", 759, 3}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.name);
        ui::testing::drag(*vc->myScrollViewForTesting(), {d.drag, 0});
        pagesLoaded();
        EXPECT_EQ(currentIndex(), d.current);
        EXPECT_EQ(vc->myScrollViewForTesting()->contentOffset().x, 768.0 * d.current);
    }
}

// Taps the button directly rather than through press, so the slide can be inspected part way
// through.
TEST_F(ExammingTest, AButtonMoveSlidesTwoPointsATickAndLocksTouchesUntilItEnds) {
    auto vc = open(run(4));
    ui::testing::tap(*vc->nextButtonForTesting());
    // The first 2-point step happens inside the tap, before any timer fires.
    EXPECT_EQ(vc->scrollSlideForTesting(), 2) << "the first step comes at once";
    EXPECT_FALSE(vc->view()->isUserInteractionEnabled());
    // The page is given the whole slide as one animation, to the next page.
    os::Value described;
    vc->myScrollViewForTesting()->describe(described);
    EXPECT_EQ(described["animation"]["from"], os::Value::array({2.0, 0.0}));
    EXPECT_EQ(described["animation"]["to"], os::Value::array({320.0, 0.0}));
    EXPECT_NEAR(described["animation"]["duration"].doubleValue(), 159 * ExammingViewController::kSlideInterval, 1e-9);
    EXPECT_EQ(described["animation"]["curve"].str(), "linear");
    ui::testing::wait(0.0995);
    // 99.5 ms after the tap, the counter reads 2 + 99 × 2 = 200.
    EXPECT_EQ(vc->scrollSlideForTesting(), 200) << "a step a millisecond";
    // The scroll offset follows the slide counter step by step.
    EXPECT_EQ(vc->myScrollViewForTesting()->contentOffset().x, vc->scrollSlideForTesting());
    ui::testing::wait(0.2);
    pagesLoaded();
    // Once the move ends, the counter is back at 0 and touches are accepted again.
    EXPECT_EQ(vc->scrollSlideForTesting(), 0);
    EXPECT_EQ(currentIndex(), 1);
    EXPECT_TRUE(vc->view()->isUserInteractionEnabled());
}

// Builds the screen by hand, because open would itself pick a valid start.
TEST_F(ExammingTest, ABadStartOpensAtTheFirstQuestionAndAnEmptyRunLoadsNothing) {
    auto questions = run(3);
    auto vc = ScreenRegistry::instantiateAs<ExammingViewController>("examming");
    auto pager = std::make_shared<TestPager>(questions);
    // This current question is not in the run, so the screen must fall back to question 0 at
    // offset 0.
    pager->currentTest = makeQuestion({.aid = "99"});  // not in the run
    vc->setUp({.testPager = pager});
    nav->pushViewController(vc, false);
    EXPECT_TRUE(waitFor([&] { return !vc->isFirstHud(); }));
    EXPECT_EQ(pager->currentTest, questions[0]);
    EXPECT_EQ(vc->myScrollViewForTesting()->contentOffset().x, 0);

    // The style notice, if it is shown, would lie over the window for the second screen, so it is
    // tapped away first.
    if (ui::testing::findByIdentifier("styleLayer")) ui::testing::tapIdentifier("styleLayer");  // the style notice

    // A pager with no questions must end in the no-data toast, with no progress overlay, no loads,
    // no web view and no alert.
    auto empty = ScreenRegistry::instantiateAs<ExammingViewController>("examming");
    empty->setUp({.testPager = std::make_shared<TestPager>()});
    nav->pushViewController(empty, false);
    ui::testing::pump();
    EXPECT_EQ(toast(), os::Bundle::localizedString("nodataMessage"));
    EXPECT_FALSE(empty->isFirstHud());
    EXPECT_EQ(empty->loadNumberForTesting(), 0);
    EXPECT_FALSE(empty->myWebView1());
    // No page to turn or hand in: the moves stay hidden.
    EXPECT_FALSE(ui::testing::isVisible(*empty->nextButtonForTesting()));
    EXPECT_FALSE(ui::testing::isVisible(*empty->previousButtonForTesting()));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

// Reading mode holds the neighbours' last steps back 2 s on the first build: the page on screen is
// there to read before that, under no progress overlay, with its moves shown.
TEST_F(ExammingTest, ReadingModeShowsThePageOnScreenWithoutWaitingForItsNeighbours) {
    // Built by hand, because open's pagesLoaded would move the clock past the 2 s hold that this
    // test looks inside.
    auto vc = ScreenRegistry::instantiateAs<ExammingViewController>("examming");
    auto pager = std::make_shared<TestPager>(run(3));
    // Starts at index 1, so both neighbours are subject to the hold.
    pager->currentTest = pager->testArray[1];
    vc->setUp({.testPager = pager, .originalMode = ExamMode::Reading});
    nav->pushViewController(vc, false);
    ASSERT_TRUE(waitFor([&] { return !vc->isFirstHud(); })) << "the page on screen still waits for its neighbours";
    // On the first build, view 1 holds the question on screen, here "2" at offset 320.
    auto onScreen = vc->basetestVCForTesting()[0];
    ASSERT_TRUE(onScreen && onScreen->currentTest());
    EXPECT_EQ(onScreen->currentTest()->AllTestID.value_or(""), "2");
    EXPECT_FALSE(vc->myWebView1()->isLoading());
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(ui::testing::isVisible(*vc->nextButtonForTesting()));
    EXPECT_EQ(vc->myScrollViewForTesting()->contentOffset().x, 320);
    // The neighbours finish after their wait (or at once, had they loaded after the page on screen).
    ui::testing::wait(2.0);
    EXPECT_TRUE(waitFor([&] { return vc->loadNumberForTesting() == 0; }));
    EXPECT_TRUE(vc->view()->isUserInteractionEnabled());
}

TEST_F(ExammingTest, AQuestionWithoutPagesShowsANoticeAndTheScreenDoesNotStayLocked) {
    auto questions = run(3);
    // An unknown type at index 1 puts the notice into view 3, which holds the next question when
    // the run starts at 0.
    questions[1]->type = "ZZTEST";
    auto vc = open(questions);
    // The notice is a page without script, yet it must not leave a load counted.
    EXPECT_EQ(vc->loadNumberForTesting(), 0);
    EXPECT_NE(vc->myWebView3()->page().html.find("暂不支持此题型"), std::string::npos);
    EXPECT_EQ(vc->myWebView3()->page().form, ui::WebPageForm::NoScript);
    // Moving onto that question must still turn the page and unlock touches.
    press(true);
    EXPECT_EQ(currentIndex(), 1);
    EXPECT_TRUE(vc->view()->isUserInteractionEnabled());
}

// Each case gives the opening mode, the redo mode handed over, the action taken, the mode code
// expected afterwards, whether explanations are shown, the explain button's picture, and whether
// the answers survive.
TEST_F(ExammingTest, ModesAndRedo) {
    struct Case {
        const char* name;
        int original, redo;
        enum { Redo, Browse, Exit } action;
        int mode;
        bool explain;
        const char* picture;
        bool answersKept;
    };
    const Case cases[] = {
        {"redo in practice starts practice again", 0, 0, Case::Redo, 0, false, "ic_t_wrongredo", false},
        {"redo in test starts test again", 1, 0, Case::Redo, 1, false, "ic_t_submit", false},
        {"redo from reading starts redoMode 1", 2, 1, Case::Redo, 1, false, "ic_t_submit", false},
        {"redo from reading starts redoMode 0", 2, 0, Case::Redo, 0, false, "ic_t_wrongredo", false},
        {"the result's browse in test mode reads", 1, 0, Case::Browse, 2, true, "ic_t_wrongredo", true},
        {"the result's exit reads", 0, 0, Case::Exit, 2, true, "ic_t_wrongredo", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto questions = run(3);
        // Every question is marked answered "A" and right, so a reset shows in both fields.
        for (auto& q : questions) {
            q->reply = "A";
            q->state = Questions::kRight;
        }
        // Opens at index 1, so the check that every change returns to index 0 means something.
        auto vc = open(questions, c.original, 1, [&](ExammingSetup& s) { s.redoMode = static_cast<ExamMode>(c.redo); });
        // Clears the scripts run so far, so the later check sees only those run by the mode
        // change.
        takeScripts();
        if (c.action == Case::Redo) {
            tapRedo();
        } else {
            // Marking the papers brings up the result overlay, whose browse and exit buttons are
            // the actions under test.
            vc->markExamPapers(false);
            ASSERT_TRUE(vc->testResultVCForTesting());
            auto overlay = vc->testResultVCForTesting();
            ui::testing::tap(c.action == Case::Browse ? *overlay->btnBrowseForTesting() : *overlay->btnExitForTesting());
            EXPECT_FALSE(overlay->view()->superview()) << "the overlay leaves the window";
            // After exit the handed setup's isAllow must be set; after browse it is not checked.
            EXPECT_TRUE(vc->setupForTesting().isAllow || c.action == Case::Browse);
        }
        pagesLoaded();
        EXPECT_EQ(code(vc->currentMode()), c.mode);
        EXPECT_EQ(vc->isShowExplain(), c.explain);
        EXPECT_EQ(vc->btnExplainForTesting()->currentImage(), ui::Image::imageNamed(c.picture));
        EXPECT_EQ(currentIndex(), 0) << "every mode change starts at the first question";
        for (auto& q : questions) {
            EXPECT_EQ(q->state, c.answersKept ? Questions::kRight : Questions::kNotAnswered);
            // value_or("-") fails both expected values, so a reset must leave an empty reply
            // rather than no reply at all.
            EXPECT_EQ(q->reply.value_or("-"), c.answersKept ? "A" : "");
        }
        auto scripts = takeScripts();
        bool disAnalysis = std::find(scripts.begin(), scripts.end(), "userDisAnalysis()") != scripts.end();
        // userDisAnalysis must run after the change exactly when the new mode is 1 or 2.
        EXPECT_EQ(disAnalysis, c.mode != 0) << "modes 1 and 2 run userDisAnalysis on the visible page";
        nav->popViewControllerAnimated(false);
        ui::testing::pump();
    }
}

TEST_F(ExammingTest, TheExplanationSwitchReachesAllThreePages) {
    // Opens at index 1, so all three views hold pages.
    auto vc = open(run(3), 0, 1);
    takeScripts();
    tapAnalysis();
    EXPECT_TRUE(vc->isShowExplain());
    auto scripts = takeScripts();
    // Each toggle runs its script once on each of the three pages.
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), "displayRadioResult()"), 3);
    tapAnalysis();
    scripts = takeScripts();
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), "dismissRadioResult()"), 3);
}

TEST_F(ExammingTest, TheBarFollowsALongPageAndRestsAfterEveryMove) {
    auto vc = open(run(3));
    auto& bar = nav->navigationBar();
    // The bar rests at y 20, and the page's top inset of 64 is 20 plus the bar's 44.
    EXPECT_EQ(bar.frame().y(), 20);
    auto& page = vc->myWebView1()->scrollView();
    EXPECT_EQ(page.contentInset().top, 64);
    EXPECT_EQ(page.contentOffset().y, -64);

    // A short page never moves the bar.
    page.setContentSize({320, 300});
    // With 300 points of content the page cannot scroll far enough to move the bar.
    page.setContentOffset({0, 40});
    EXPECT_EQ(bar.frame().y(), 20);

    // From the top it rests at, the first scroll down moves the bar.
    page.setContentSize({320, 2000});
    EXPECT_EQ(vc->lastOffsetYForTesting(), -64);
    // Scrolling from -64 to -44 is 20 points down, which takes the bar from 20 to 0.
    page.setContentOffset({0, -44});
    EXPECT_EQ(bar.frame().y(), 0) << "up by the distance scrolled";
    // 20 - 164 would fall below -64, so the bar stops at -64, wholly hidden.
    page.setContentOffset({0, 100});
    EXPECT_EQ(bar.frame().y(), -64) << "fully above the screen";
    // Scrolling back 10 points brings the bar from -64 to -54.
    page.setContentOffset({0, 90});
    EXPECT_EQ(bar.frame().y(), -54) << "back by the distance scrolled up";
    page.setContentOffset({0, -200});
    EXPECT_EQ(bar.frame().y(), 20) << "never lower than its resting place";

    // A button move resets the bar, view 1's offset and lastOffsetY to their resting values, even
    // from a scrolled page.
    page.setContentOffset({0, 300});
    press(true);
    EXPECT_EQ(bar.frame().y(), 20);
    EXPECT_EQ(vc->myWebView1()->scrollView().contentOffset().y, -64);
    EXPECT_EQ(vc->lastOffsetYForTesting(), -64);
}

// Each of the three pages is scrolled to its end in turn and put back to its top before the next.
TEST_F(ExammingTest, ALongPageScrolledToItsEndLeavesItsLastLinesClearOfTheFloatingButtons) {
    auto vc = open(run(3));
    for (auto* wv : {vc->myWebView1().get(), vc->myWebView2().get(), vc->myWebView3().get()}) {
        auto& page = wv->scrollView();
        page.setContentSize({320, 2000});
        page.setContentOffset(page.maximumOffset());
        // The page's last line, in window points: the page's own controls (批阅, 收藏) sit there.
        double lastLine = wv->convertPointToView({0, 2000 - 1 - page.contentOffset().y}, nullptr).y;
        for (auto& b : {vc->previousButtonForTesting(), vc->nextButtonForTesting(), vc->btnExplainForTesting()}) {
            double top = b->convertRectToView(b->bounds(), nullptr).minY();
            EXPECT_LT(lastLine, top) << b->identifier() << " covers the page's end";
        }
        page.setContentOffset({0, -64});
    }
}

TEST_F(ExammingTest, LeavingPutsBackTheBarOfTheScreenBelow) {
    auto& bar = nav->navigationBar();
    // The bar's style and colour are captured before opening so that leaving can be compared
    // against them.
    ASSERT_EQ(bar.barStyle(), ui::BarStyle::Default);
    ui::Color before = bar.backgroundColor();
    open(run(3));
    // While the screen is shown the bar is black and translucent.
    EXPECT_EQ(bar.barStyle(), ui::BarStyle::BlackTranslucent);
    ui::testing::tapBack();
    ui::testing::settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(bar.barStyle(), ui::BarStyle::Default);
    EXPECT_FALSE(bar.isTranslucent());
    EXPECT_EQ(bar.backgroundColor(), before) << "the screen below keeps its own bar, not a black one";
}

TEST_F(ExammingTest, EachStyleIsToastedOnceWithTheRangeOfItsQuestions) {
    auto questions = run(7);
    // Questions 1–2 are style A, 3–6 are B and 7 is C.
    for (int i = 0; i < 7; ++i)
        questions[static_cast<size_t>(i)]->Style_Explain = i >= 2 && i <= 5 ? "B" : (i == 6 ? "C" : "A");
    // Keeps the notice that open would otherwise hide.
    keepStyleToast = true;
    auto vc = open(questions);
    ASSERT_TRUE(vc->styleHudForTesting());
    // The details give the style's question range, here (1-2), followed by the style's text.
    EXPECT_EQ(vc->styleHudForTesting()->look().detailsLabelText, "(1-2)题\n\nA");
    ui::testing::tapAt({160, 100});
    EXPECT_FALSE(vc->styleHudForTesting()) << "a tap on the layer closes it";
    // Question 2 shares style A, so no notice appears.
    press(true);
    EXPECT_FALSE(vc->styleHudForTesting()) << "the same style is not toasted again";
    // Question 3 begins style B, whose range is 3 to 6.
    press(true);
    ASSERT_TRUE(vc->styleHudForTesting());
    EXPECT_EQ(vc->styleHudForTesting()->look().detailsLabelText, "(3-6)题\n\nB");
    ui::testing::wait(5.5);
    EXPECT_FALSE(vc->styleHudForTesting()) << "it hides itself after 5 s";
    // Opens the options panel and then the card, whose seventh entry jumps to question 7 and style
    // C.
    ui::testing::tap(*vc->navigationItem().rightBarButtonItem());  // the options panel
    ui::testing::tap(*vc->btnCardForTesting());
    ui::testing::settle();
    ui::testing::tap("7");  // the card's seventh question
    ui::testing::settle();
    pagesLoaded();
    ASSERT_TRUE(vc->styleHudForTesting());
    EXPECT_EQ(vc->styleHudForTesting()->look().detailsLabelText, "(7)题\n\nC");
    ui::testing::tapAt({160, 100});
    // A redo returns to question 1, but style A has already been toasted once and must not be
    // toasted again.
    tapRedo();
    pagesLoaded();
    EXPECT_FALSE(vc->styleHudForTesting()) << "not even after a redo";
}

TEST_F(ExammingTest, TheOptionsPanelTheCardAndTheScreenLight) {
    // With the setting on, opening the screen must disable the idle timer.
    os::UserDefaults::standardUserDefaults().setBool(true, "isScreenAlwaysLight");
    auto vc = open(run(3));
    EXPECT_TRUE(ui::Application::sharedApplication().isIdleTimerDisabled());
    ASSERT_TRUE(vc->navigationItem().rightBarButtonItem());
    EXPECT_FALSE(ui::testing::isVisible(*vc->optionsViewForTesting()));
    ui::testing::tap(*vc->navigationItem().rightBarButtonItem());
    EXPECT_TRUE(ui::testing::isVisible(*vc->optionsViewForTesting()));
    // The panel opens directly below the 64-point bar.
    EXPECT_EQ(vc->optionsViewForTesting()->frame().y(), 64);
    ui::testing::tap(*vc->btnCardForTesting());
    ui::testing::settle();
    // Opening the card closes the panel and hands the idle timer back, and the card screen must
    // end up on top.
    EXPECT_TRUE(vc->isMoreViewHiddenForTesting()) << "the card closes the panel";
    EXPECT_FALSE(ui::Application::sharedApplication().isIdleTimerDisabled()) << "any disappearance turns the light back";
    ASSERT_TRUE(std::dynamic_pointer_cast<QuestionCardViewController>(ui::testing::topViewController()));
}

}  // namespace
}  // namespace practicetest
