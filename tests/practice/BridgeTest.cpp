/*
 * Checks how qbprotocol page links become work in the practice screen, from the decoding of a link
 * into a command and an argument to the calls the screen makes and the scripts it runs in the
 * page. The PracticeTest fixture supplies the screen, its web views and a scripted web engine;
 * navigate offers a link to the loaded page, takeScripts and screen->takeCalls drain what has run
 * so far, and setRun with load builds the pages. Every test sets the mode and the run before
 * loading, because the scripts run after a load depend on both. The closing tests cover the
 * picture browser opened by an image link and the choice of script by a numeric click code.
 */
#include <fstream>

#include "core/session/QBHelper.h"
#include "platform/os/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"
#include "practice/pages/ImageBrowserViewController.h"
#include "practice/text/PageCommand.h"
#include "tests/practice/PracticeFixture.h"
#include "tools/bankmaker/Pictures.h"

namespace practicetest {
namespace {

using Strings = std::vector<std::string>;

// Only a link that starts with the lowercase scheme and two slashes decodes at all. The command is
// the text up to the first slash, and the argument is absent without a slash and empty after a
// bare slash. The argument is percent-decoded once, so %25E7 stays %E7, and an escape that is not
// hex or bytes that are not valid UTF-8 give an empty argument rather than a failed decode.
TEST(PageCommandTest, Decodes) {
    struct Case {
        std::string url;
        std::optional<std::string> command, argument;
    };
    const Case cases[] = {
        {"qbprotocol://replyclick/B", "replyclick", "B"},
        {"qbprotocol://replyclick", "replyclick", std::nullopt},
        {"qbprotocol://favClick/", "favClick", ""},
        {"qbprotocol://replyclickOK/AC", "replyclickOK", "AC"},
        {"qbprotocol://imageclick/%E5%9B%BE%E8%A1%A83.png", "imageclick", "图表3.png"},
        {"qbprotocol://imageclick/dir/a%2Fb%20c.png", "imageclick", "dir/a/b c.png"},
        {"qbprotocol://replyclick/%E7%94%B2", "replyclick", "甲"},
        {"qbprotocol://replyclick/%25E7", "replyclick", "%E7"},
        {"qbprotocol://replyclick/%G1", "replyclick", ""},
        {"qbprotocol://replyclick/%E7%94", "replyclick", ""},
        {"qbprotocol://replyclick/%C0%80", "replyclick", ""},
        {"qbprotocol://", "", std::nullopt},
        {"qbprotocol:///x", "", "x"},
        {"QBPROTOCOL://favClick/", std::nullopt, std::nullopt},
        {"qbprotocol:/favClick/", std::nullopt, std::nullopt},
        {"file:///bundle/main.css", std::nullopt, std::nullopt},
        {"about:blank", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto d = PageCommand::decode(c.url);
        // Wrapping the command in an optional lets a failed decode match a case whose expected
        // command is nullopt; the argument is only compared when decoding succeeded.
        EXPECT_EQ(d ? std::optional(d->command) : std::nullopt, c.command);
        if (d) {
            EXPECT_EQ(d->argument, c.argument);
        }
    }
}

class BridgeTest : public PracticeTest {
protected:
    // A loaded page of a one-question run in a mode; scripts and calls so far dropped.
    Questions::Ptr page(const SampleQuestion& sample, int mode) {
        // The mode has to be set before the load, since the scripts run after loading depend on
        // it.
        screen->mode = mode;
        auto q = makeQuestion(sample);
        setRun(std::vector<Questions::Ptr>{q});
        load(0);
        // Draining here leaves each case to see only the scripts and calls that its own links
        // cause.
        takeScripts();
        screen->takeCalls();
        return q;
    }
};

TEST_F(BridgeTest, CommandsReachTheScreen) {
    struct Case {
        std::string url;
        Strings calls;
    };
    // The command names are matched case-sensitively, and the argument plays no part. That is why
    // markclick, an empty command and an unknown command all fall through to saving the learning
    // record, while markClick reaches its own call.
    const Case cases[] = {
        {"qbprotocol://analysisClick/x", {"analysisClick"}},
        {"qbprotocol://noteClick/%E7%AC%94%E8%AE%B0", {"openMyNote"}},
        {"qbprotocol://wrongredoClick/", {"errorFeedback"}},
        {"qbprotocol://favClick/", {"favClick"}},
        {"qbprotocol://chongzuoClick/%E9%87%8D%E5%81%9A", {"againTest"}},
        {"qbprotocol://markClick/%E6%89%B9%E9%98%85", {"markClick"}},
        {"qbprotocol://markclick/", {"saveToLastLearningRecord"}},
        {"qbprotocol://", {"saveToLastLearningRecord"}},
        {"qbprotocol://somethingElse/1/2", {"saveToLastLearningRecord"}},
    };
    page({}, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // A false result means the web view does not load the link; the command is carried out in
        // its place.
        EXPECT_FALSE(navigate(c.url)) << "a command is never loaded";
        EXPECT_EQ(screen->takeCalls(), c.calls);
    }
    // None of these commands runs a script in the page.
    EXPECT_TRUE(takeScripts().empty());
}

// A bank text's links lead nowhere: the question view keeps its question, whatever the link names
// (the settings file by a file URL or by the page server's address, a site, a blank page), and its
// own buttons still speak for it.
TEST_F(BridgeTest, ALinkInTheQuestionLeadsNowhere) {
    const std::string settings = "file://" + (os::Paths::home() / "Library/Preferences/qbank.plist").string();
    auto q = page({.title = "见<a href=\"" + settings + "\">设置</a>", .answer = "A"}, 0);
    // The href is asserted to be there unchanged, so the refusals below come from the navigation
    // policy, not from the link being dropped from the page.
    ASSERT_TRUE(has(htmlOf(), "href=\"" + settings + "\"")) << "the link is in the page as the bank wrote it";
    auto& wv = *screen->webViews[0];
    // The page is captured once, so that every case is compared against the load made for the
    // question.
    const ui::WebPage shown = wv.page();
    struct Case {
        std::string url;
        ui::WebViewNavigationType type = ui::WebViewNavigationType::LinkClicked;
    };
    // The cases cover the settings file as a file URL and as a bare path, another site, a blank
    // page, a form submission, and the page's own base URL asked for both as an Other navigation
    // and as a reload.
    const Case cases[] = {
        {settings},
        {os::Paths::home().string() + "/Library/Preferences/qbank.plist"},
        {"https://pages.example/next.html"},
        {"about:blank"},
        {"https://pages.example/form", ui::WebViewNavigationType::FormSubmitted},
        // The page's own address again: what a meta refresh would ask.
        {shown.baseURL, ui::WebViewNavigationType::Other},
        {shown.baseURL, ui::WebViewNavigationType::Reload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_FALSE(ui::ScriptedWebEngine::navigate(wv, c.url, c.type));
        // An unchanged loadId shows that no new load was started, not even one that reloads the
        // same HTML.
        EXPECT_EQ(wv.page().loadId, shown.loadId);
        EXPECT_TRUE(wv.page().html == shown.html) << "the question's page is still there";
        EXPECT_EQ(wv.page().form, ui::WebPageForm::AppBuilt);
    }
    // Settling lets any queued work run, so the checks below would catch a call or a presented
    // screen made after the refused navigations.
    ui::testing::settle();
    EXPECT_TRUE(screen->takeCalls().empty());
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_EQ(q->state, Questions::kNotAnswered);
    // The page is still the question's: an answer there is judged.
    EXPECT_FALSE(navigate("qbprotocol://replyclick/A"));
    // The question's answer is A, so this reply is judged right and saved. This shows that the
    // page is still wired to the question after all the refusals.
    EXPECT_EQ(q->state, Questions::kRight);
    EXPECT_EQ(screen->takeCalls(), Strings{"saveToLastLearningRecord"});
}

// The numeric states follow the other tests: 0 is unanswered, 1 is free text, 2 is a reply that
// matches the answer and 3 is one that does not. A wrong judgment in practice mode adds
// markExamPapers:YES before the save.
TEST_F(BridgeTest, JudgingByClass) {
    struct Step {
        std::string url;
        int state;
        std::optional<std::string> reply;
        Strings calls;
        Strings scripts;
    };
    struct Case {
        const char* name;
        SampleQuestion question;
        int mode;
        std::vector<Step> steps;
        std::string textArea{};
    };
    // Every step saves the learning record, so only the extra markExamPapers:YES call tells a
    // logged wrong answer apart.
    const Strings save = {"saveToLastLearningRecord"};
    const Strings wrong = {"markExamPapers:YES", "saveToLastLearningRecord"};
    const Case cases[] = {
        {.name = "radio, practice: exact letters",
         .question = {.answer = "B"},
         .mode = 0,
         .steps = {{"qbprotocol://replyclick/B", 2, "B", save, {"updateAnalysisImage()", "userDisAnalysis()"}},
                   {"qbprotocol://replyclick/b", 3, "b", wrong, {"updateAnalysisImage()", "userDisAnalysis()"}},
                   {"qbprotocol://replyclick", 3, "", wrong, {"updateAnalysisImage()", "userDisAnalysis()"}}}},
        {.name = "radio: an empty reply to an empty answer is right",
         .question = {.answer = ""},
         .mode = 0,
         .steps = {{"qbprotocol://replyclick/", 2, "", save, {"updateAnalysisImage()", "userDisAnalysis()"}}}},
        {.name = "radio, test: each click replaces the answer, nothing is logged",
         .question = {.type = "PDTEST", .answer = "A"},
         .mode = 1,
         .steps = {{"qbprotocol://replyclick/B", 3, "B", save, {"userDisAnalysis()"}},
                   {"qbprotocol://replyclick/A", 2, "A", save, {"userDisAnalysis()"}}}},
        {.name = "check boxes, practice: taps judge the selection so far, only a wrong confirmation is logged",
         .question = {.type = "XTEST", .options = {{"A", "a"}, {"B", "b"}, {"C", "c"}}, .answer = "AC"},
         .mode = 0,
         .steps = {{"qbprotocol://replyclick/C", 3, "C", save, {"updateAnalysisImage()"}},
                   {"qbprotocol://replyclick/AC", 2, "AC", save, {"updateAnalysisImage()"}},
                   {"qbprotocol://replyclick/", 0, std::nullopt, save, {"updateAnalysisImage()"}},
                   {"qbprotocol://replyclickOK/A", 3, "A", wrong, {"updateAnalysisImage()"}},
                   {"qbprotocol://replyclickOK/AC", 2, "AC", save, {"updateAnalysisImage()"}}}},
        {.name = "check boxes, test",
         .question = {.type = "XTEST", .answer = "AB"},
         .mode = 1,
         .steps = {{"qbprotocol://replyclick/A", 3, "A", save, {}},
                   {"qbprotocol://replyclick/AB", 2, "AB", save, {}},
                   {"qbprotocol://replyclick/", 0, std::nullopt, save, {}}}},
        {.name = "text area, practice: read from the page, never judged or logged",
         .question = {.type = "JDTEST", .answer = "熟能生巧。"},
         .mode = 0,
         .steps = {{"qbprotocol://replyclick",
                    1,
                    "熟能生巧",
                    save,
                    {"document.getElementById('textarea_reply').value", "displayexplain()"}},
                   {"qbprotocol://replyclick/ignored",
                    1,
                    "熟能生巧",
                    save,
                    {"document.getElementById('textarea_reply').value", "displayexplain()"}}},
         .textArea = "熟能生巧"},
        {.name = "text area: an emptied or unanswered read keeps the earlier text",
         .question = {.type = "TKTEST", .answer = "week"},
         .mode = 1,
         .steps = {{"qbprotocol://replyclick", 0, std::nullopt, save, {"document.getElementById('textarea_reply').value"}}},
         .textArea = ""},
    };
    // A fresh page per case resets the question, the drained calls and the drained scripts; the
    // text-area value is then set for the fixture to return when the page is read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = page(c.question, c.mode);
        // The fixture answers the page-read script with this value, which is how the text-area
        // cases get their reply: the link's argument is ignored for them.
        textAreaValue = c.textArea;
        for (const auto& s : c.steps) {
            SCOPED_TRACE(s.url);
            EXPECT_FALSE(navigate(s.url));
            EXPECT_EQ(q->state, s.state);
            EXPECT_EQ(q->reply, s.reply);
            EXPECT_EQ(screen->takeCalls(), s.calls);
            // The scripts show what each class and mode shows back. Practice single-choice
            // questions run updateAnalysisImage and userDisAnalysis, test mode runs
            // userDisAnalysis only, check boxes in test mode run nothing, and text areas run the
            // read script followed, in practice, by displayexplain.
            EXPECT_EQ(takeScripts(), s.scripts);
        }
    }
}

// A read that returns an empty string does not overwrite a stored reply, so the question keeps
// "first" and stays in the free-text state.
TEST_F(BridgeTest, AFreeTextAnswerEmptiedAgainKeepsTheEarlierOne) {
    auto q = page({.type = "JDTEST"}, 0);
    textAreaValue = "first";
    navigate("qbprotocol://replyclick");
    textAreaValue = "";
    navigate("qbprotocol://replyclick");
    EXPECT_EQ(q->reply, "first");
    EXPECT_EQ(q->state, Questions::kFreeText);
}

// Each case pairs a mode, the question's stored state and reply, and the explanation switch with
// the exact scripts run after loading. For example, a test-mode reply of it's comes back as
// displayRadioSelect with the quote escaped, an unanswered test page runs nothing, reading mode
// always shows an empty radio result, and mode 7 runs nothing even when answered with explanations
// on.
TEST_F(BridgeTest, AfterLoad) {
    struct Case {
        const char* name;
        int mode;
        SampleQuestion question;
        int state = 0;
        std::optional<std::string> reply;
        bool showExplain = false;
        Strings scripts;
    };
    const Case cases[] = {
        {"practice, unanswered", 0, {}, 0, {}, false, {"userAnalysis()"}},
        {"practice, unanswered, explanations on",
         0,
         {},
         0,
         {},
         true,
         {"userAnalysis()", "displayRadioResult()", "updateAnalysisImage()"}},
        {"practice, multiple answers unanswered",
         0,
         {.type = "XTEST"},
         0,
         {},
         false,
         {"userAnalysis()", "displayCheckboxSelect('')"}},
        {"practice, multiple answers unanswered, explanations on",
         0,
         {.type = "XTEST"},
         0,
         {},
         true,
         {"userAnalysis()", "displayCheckboxSelect('')", "displayCheckBoxResult()"}},
        {"practice, multiple answers answered",
         0,
         {.type = "XTEST"},
         3,
         "A",
         false,
         {"userDisAnalysis()", "displayCheckBoxResult()", "userDisAnalysis()", "updateAnalysisImage()",
          "displayCheckBoxResult('A')"}},
        {"practice, multiple answers answered, explanations on",
         0,
         {.type = "XTEST"},
         3,
         "A",
         true,
         {"userDisAnalysis()", "displayCheckBoxResult()", "userDisAnalysis()", "updateAnalysisImage()",
          "displayCheckBoxResult('A')", "displayCheckBoxResult()"}},
        {"practice, free text answered",
         0,
         {.type = "JDTEST"},
         1,
         "text",
         false,
         {"userDisAnalysis()", "displayexplain()", "userDisAnalysis()", "updateAnalysisImage()"}},
        {"practice, one answer answered",
         0,
         {},
         2,
         "A",
         false,
         {"userDisAnalysis()", "userDisAnalysis()", "updateAnalysisImage()", "displayRadioResult('A')"}},
        {"test, answered: the selection only", 1, {}, 2, "it's", false, {"displayRadioSelect('it\\'s')"}},
        {"test, multiple answers answered", 1, {.type = "XTEST"}, 3, "AB", false, {"displayCheckboxSelect('AB')"}},
        {"test, unanswered", 1, {}, 0, {}, false, {}},
        {"reading", 2, {}, 0, {}, false, {"displayRadioResult('')"}},
        {"reading, explanations on when the page was made",
         2,
         {},
         0,
         {},
         true,
         {"userDisAnalysis()", "displayRadioResult('')"}},
        {"reading, free text", 2, {.type = "TKTEST"}, 0, {}, false, {"displayexplain()"}},
        {"another mode", 7, {}, 2, "A", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen->mode = c.mode;
        screen->showExplain = c.showExplain;
        auto q = makeQuestion(c.question);
        q->state = c.state;
        q->reply = c.reply;
        setRun(std::vector<Questions::Ptr>{q});
        // Draining before the load keeps scripts caused by setRun out of the comparison.
        takeScripts();
        load(0);
        EXPECT_EQ(takeScripts(), c.scripts);
    }
}

// The completion passed to loadPage fires for the first finished load only. After the reload, the
// two pumps give its load events time to arrive, and the counter must still be 1.
TEST_F(BridgeTest, TheCompletionRunsOnce) {
    setRun(std::vector<SampleQuestion>{{}});
    int done = 0;
    screen->loadPage(0, 0, [&] { ++done; });
    ASSERT_TRUE(waitFor([&] { return done == 1; }));
    screen->webViews[0]->reload();
    ui::testing::pump();
    ui::testing::pump();
    EXPECT_EQ(done, 1);
}

// In reading mode with firstHud set, only slot 0's completion runs at once; the later pages wait.
// The waits show slot 1 is still pending at 1.9 seconds and done by 2.0 seconds.
TEST_F(BridgeTest, ReadingModeDelaysTheOtherPagesOfTheFirstLoading) {
    screen->mode = 2;
    screen->firstHud = true;
    setRun({{.aid = "1"}, {.aid = "2"}, {.aid = "3"}});
    bool done[3] = {false, false, false};
    for (int slot = 0; slot < 3; ++slot)
        screen->loadPage(slot, static_cast<size_t>(slot), [&done, slot] { done[slot] = true; });
    ASSERT_TRUE(waitFor([&] {
        for (auto& wv : screen->webViews)
            if (wv->page().html.empty() || wv->isLoading()) return false;
        return true;
    }));
    EXPECT_TRUE(done[0]) << "the first web view at once";
    EXPECT_FALSE(done[1] || done[2]);
    // A page replaced meanwhile never runs its delayed steps.
    screen->firstHud = false;
    // Moving the page out and resetting it, with the weak pointer confirming it is gone, shows
    // that the delayed step does not keep the page alive, and that slot 2's completion never runs.
    auto replaced = std::move(screen->pages[2]);
    std::weak_ptr<BaseTestHtmlViewController> weakReplaced = replaced;
    replaced.reset();
    EXPECT_TRUE(weakReplaced.expired());
    ui::testing::wait(1.9);
    EXPECT_FALSE(done[1]);
    ui::testing::wait(0.1);
    EXPECT_TRUE(done[1]);
    EXPECT_FALSE(done[2]);
}

TEST_F(BridgeTest, ThePictureBrowserFitsZoomsAndCloses) {
    // The picture is 480 by 40, wider than the screen, so the browser's fitted view scales it
    // down.
    std::ofstream(pictureFolder() / "wide.png", std::ios::binary) << bankmaker::makePng(480, 40, 1);
    // A pad still gets the phone's browser.
    ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
    // The pad storyboard would give a plain view controller, so getting an
    // ImageBrowserViewController below shows that the phone's browser was chosen.
    ui::Storyboard::storyboardWithName(ui::Storyboard::kPad)->registerScreen("imageBrowser", [] {
        return std::make_shared<ui::ViewController>();
    });
    page({.title = "[wide.png]"}, 0);
    std::string url = BaseTestHtmlViewController::createWebPath((pictureFolder() / "wide.png").string());
    // imgDic maps the picture's file name to the web path of the file in the picture folder, which
    // is also the src of the browser's img tag.
    EXPECT_EQ(screen->pages[0]->imgDic(), (std::map<std::string, std::string>{{"wide.png", url}}));
    // Each opening goes through the imageclick link, then settles so the presentation has finished
    // before the presented controller is cast.
    auto open = [&](const std::string& name) {
        EXPECT_FALSE(navigate("qbprotocol://imageclick/" + name));
        ui::testing::settle();
        return std::dynamic_pointer_cast<ImageBrowserViewController>(screen->presentedViewController());
    };

    auto browser = open("wide.png");
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->setupForTesting().webhtml, "<img src='" + url + "' />");
    EXPECT_EQ(browser->setupForTesting().picture, pictureFolder() / "wide.png");
    auto& wv = *browser->imgWebViewForTesting();
    EXPECT_EQ(wv.page().html, ImageBrowserViewController::pageHtml(browser->setupForTesting().webhtml, false));
    EXPECT_TRUE(has(wv.page().html, browser->setupForTesting().webhtml));
    // The browser's page is built without scripts, its scroll view does not bounce, and its one
    // tap recognizer neither cancels touches nor blocks other recognizers.
    EXPECT_EQ(wv.page().form, ui::WebPageForm::NoScript);
    EXPECT_FALSE(wv.scrollView().bounces());
    auto& taps = browser->view()->gestureRecognizers();
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_FALSE(taps[0]->cancelsTouchesInView());
    ui::TapGestureRecognizer other;
    EXPECT_TRUE(taps[0]->delegate()->shouldRecognizeSimultaneouslyWithGestureRecognizer(*taps[0], other));

    // A double tap on the right of the fitted picture: its own size, scrolled to that part; the
    // fitted picture (320 by 27 in the middle of the screen) shows the point at x 450 of 480.
    struct Case {
        ui::Point at;
        bool zoomed;
        ui::Point offset;
    };
    // The fitted scale is 320/480, so a tap at x 300 lands at x 450 of the picture. At full size,
    // centring 450 in a 320-wide view would need an offset of 290, which is clamped to 480 minus
    // 320, or 160. A tap at x 160 lands at 240, giving 240 minus 160, or an offset of 80. A double
    // tap while zoomed returns to the fitted view at offset 0, even at y 30, away from the
    // picture.
    const Case cases[] = {
        {.at = {300, 240}, .zoomed = true, .offset = {160, 0}},  // as far right as the picture goes
        {.at = {300, 240}, .zoomed = false, .offset = {0, 0}},
        {.at = {160, 240}, .zoomed = true, .offset = {80, 0}},  // its middle in the middle
        {.at = {160, 30}, .zoomed = false, .offset = {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        ui::testing::tapAt(c.at);
        ui::testing::tapAt(c.at);
        // Waiting past the double-tap window shows that a double tap never falls back to the
        // single-tap close.
        ui::testing::wait(ImageBrowserViewController::kDoubleTapSeconds + 0.1);
        ASSERT_EQ(screen->presentedViewController(), browser) << "a double tap does not close it";
        EXPECT_EQ(browser->isZoomedForTesting(), c.zoomed);
        EXPECT_EQ(wv.page().html, ImageBrowserViewController::pageHtml(browser->setupForTesting().webhtml, c.zoomed));
        EXPECT_EQ(wv.scrollView().contentOffset(), c.offset);
    }

    // A single tap closes it, once a second tap can no longer come.
    ui::testing::tap(wv);
    ui::testing::settle();
    EXPECT_EQ(screen->presentedViewController(), browser);
    ui::testing::wait(ImageBrowserViewController::kDoubleTapSeconds);
    ui::testing::settle();
    EXPECT_FALSE(screen->presentedViewController());

    // A name without a picture opens an empty browser, which zooms from its top left.
    browser = open("%E5%9B%BE.png");
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->setupForTesting().webhtml, "<img src='' />");
    EXPECT_TRUE(browser->setupForTesting().picture.empty());
    ui::testing::tapAt({300, 240});
    ui::testing::tapAt({300, 240});
    EXPECT_TRUE(browser->isZoomedForTesting());
    EXPECT_EQ(browser->imgWebViewForTesting()->scrollView().contentOffset(), (ui::Point{0, 0}));
    EXPECT_TRUE(screen->calls.empty());
}

// The click codes map one to one onto scripts, from 0 for userAnalysis to 5 for updateFavImageR,
// and codes outside 0 to 5 give an empty script.
TEST_F(BridgeTest, ScriptCallsByCode) {
    // Asking for the view builds the screen's web views, which the test then indexes.
    screen->view();
    auto& wv = *screen->webViews[1];
    takeScripts();
    for (int code = -1; code <= 6; ++code) QBHelper::jsClickType(wv, code);
    EXPECT_EQ(takeScripts(), (Strings{"", "userAnalysis()", "userDisAnalysis()", "updateAnalysisImage()",
                                      "updateAnalysisImageR()", "updateFavImage()", "updateFavImageR()", ""}));
    // The web view where the scroll view stands gets it; none when none stands there.
    std::vector<ui::WebView*> where;
    // Recording the web view that each script runs in shows which view the scroll-based overload
    // picked.
    engine->answer = [&](ui::WebView& v, const std::string&) {
        where.push_back(&v);
        return std::string();
    };
    // The content is three 320-wide pages. An offset of 320 is the second page, so webViews[1]
    // gets the script; an offset of 100 is not on a page, so no view gets one.
    screen->scroll->setContentSize({960, 480});
    screen->scroll->setContentOffset({320, 0});
    QBHelper::jsClickType(screen->webViews[0].get(), screen->webViews[1].get(), screen->webViews[2].get(), *screen->scroll, 4);
    screen->scroll->setContentOffset({100, 0});
    QBHelper::jsClickType(screen->webViews[0].get(), screen->webViews[1].get(), screen->webViews[2].get(), *screen->scroll, 4);
    EXPECT_EQ(where, std::vector<ui::WebView*>{screen->webViews[1].get()});
    EXPECT_EQ(takeScripts(), Strings{"updateFavImage()"});
}

}  // namespace
}  // namespace practicetest
