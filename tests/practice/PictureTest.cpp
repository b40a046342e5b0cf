/*
 * Checks the picture rule that turns "[name.png]" tokens in a question's main title into img tags.
 * Each test builds a one-question run through titleAfterRule and reads the title back out of the
 * rendered HTML. A missing picture is fetched from the reference server under
 * /tk_img/imgdir_quenlowcore/ and saved to the picture folder, while putCached writes a generated
 * PNG there beforehand so the rule only reads its width. pictureRequests and leftovers then show
 * what was asked for and what stayed on disk. The cases cover caching, the width threshold, which
 * tokens qualify, failed replies, concurrent builds, byte counting and a page replaced mid-build.
 */
#include <fstream>
#include <thread>

#include "core/session/QBLogHelper.h"
#include "platform/os/HttpClient.h"
#include "practice/pages/PictureFetch.h"
#include "tests/practice/PracticeFixture.h"
#include "tools/bankmaker/Pictures.h"

namespace practicetest {
namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string, so comparing
// two reads also compares existence.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PictureTest : public PracticeTest {
protected:
    void SetUp() override {
        PracticeTest::SetUp();
        // Every test here needs the reference server, so it starts after the base world is ready.
        startServer();
    }

    // The main title of a one-question run after the picture rule, as the page shows it.
    std::string titleAfterRule(const std::string& title) {
        setRun({{.title = title}});
        load(0);
        std::string html = htmlOf();
        // The page puts "1/1、" (index/count of a one-question run) before the title, and the title
        // cell ends at the next "</TD>". For "1/1、见图X。</TD>" the result is "见图X。".
        size_t start = html.find("1/1、");
        size_t end = html.find("</TD>", start);
        return html.substr(start + std::string("1/1、").size(), end - start - std::string("1/1、").size());
    }
    fs::path sampleFile(const std::string& name) const {
        return fs::path(QBANK_SAMPLEDATA_DIR) / "tk_img" / "imgdir_quenlowcore" / name;
    }
    std::string fileUrl(const std::string& name) const {
        return BaseTestHtmlViewController::createWebPath((pictureFolder() / name).string());
    }
    // Only the picture downloads count here: a target starting with "/tk_img/" (rfind at 0 is a
    // prefix test), so other API calls in the log are ignored.
    std::vector<std::string> pictureRequests() const {
        std::vector<std::string> out;
        for (const auto& r : server->requests())
            if (r.target.rfind("/tk_img/", 0) == 0) out.push_back(r.target);
        return out;
    }
    // A PNG whose width is the given number, put in the folder as if fetched earlier, so that the
    // build makes no request for it.
    void putCached(const std::string& name, int width) {
        std::ofstream(pictureFolder() / name, std::ios::binary) << bankmaker::makePng(width, 20, 3);
    }
    // Sorted names of everything in the picture folder, used to show that a failed or shared
    // download leaves no partial or temporary file.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(pictureFolder())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(PictureTest, FetchedOnceThenReadFromTheFolder) {
    const std::string small = "<img src='" + fileUrl("fig1.png") + "'></img>";
    // A picture no wider than the page gets a plain img tag with no name and no tap handler.
    EXPECT_EQ(titleAfterRule("见图[fig1.png]。"), "见图" + small + "。");
    EXPECT_EQ(pictureRequests(), std::vector<std::string>{"/tk_img/imgdir_quenlowcore/fig1.png"});
    // The saved copy is byte-identical to the server's file.
    EXPECT_EQ(readFile(pictureFolder() / "fig1.png"), readFile(sampleFile("fig1.png")));
    // Only scaled, tappable pictures are registered in imgDic, so a narrow one leaves it empty.
    EXPECT_TRUE(screen->pages[0]->imgDic().empty());
    // Clearing the log lets the second build show that the saved copy is reused without a request.
    server->clearRecords();
    EXPECT_EQ(titleAfterRule("又见[fig1.png]"), "又见" + small);
    EXPECT_TRUE(pictureRequests().empty());
}

TEST_F(PictureTest, WidePicturesAreScaledAndTappable) {
    std::string wide = titleAfterRule("[wide1.png] and [图表3.png]");
    EXPECT_EQ(wide, "<img name='wide1.png' src='" + fileUrl("wide1.png") +
                        "' width='280'  onclick='imageclick(this)'/> and "
                        "<img name='图表3.png' src='" +
                        fileUrl("图表3.png") + "' width='280'  onclick='imageclick(this)'/>");
    // Non-ASCII names are percent-encoded both in the file URL and in the request target below.
    EXPECT_TRUE(has(wide, "%E5%9B%BE%E8%A1%A83.png")) << "file URLs are encoded per segment";
    EXPECT_EQ(pictureRequests(), (std::vector<std::string>{"/tk_img/imgdir_quenlowcore/wide1.png",
                                                           "/tk_img/imgdir_quenlowcore/%E5%9B%BE%E8%A1%A83.png"}));
    // imgDic maps each scaled picture's name to its file URL, which a tap on the picture relies
    // on.
    EXPECT_EQ(screen->pages[0]->imgDic(),
              (std::map<std::string, std::string>{{"wide1.png", fileUrl("wide1.png")}, {"图表3.png", fileUrl("图表3.png")}}));
}

TEST_F(PictureTest, TheTokenRule) {
    // All pictures here are cached, so only the "missing" case may request anything.
    putCached("w320.png", 320);
    putCached("w321.png", 321);
    putCached("cap.PNG", 100);
    putCached("with space.png", 100);
    struct Case {
        const char* name;
        std::string title, shown;
        bool requested;
    };
    // On the default page, 320 wide: a 321-wide picture is scaled to 280, which is 320 minus 20 on
    // each side.
    const std::string small321 = "<img name='w321.png' src='" + fileUrl("w321.png") +
                                 "' width='280'  onclick='imageclick(this)'/>";
    const Case cases[] = {
        {"320 points is shown as it is", "[w320.png]", "<img src='" + fileUrl("w320.png") + "'></img>", false},
        {"321 points is scaled and tappable", "[w321.png]", small321, false},
        {"capitals", "[cap.PNG]", "<img src='" + fileUrl("cap.PNG") + "'></img>", false},
        {"a space ends a token", "[with space.png]", "[with space.png]", false},
        {"every occurrence, any case, gets the first's replacement", "[w321.png]x[w321.png][W321.PNG]",
         small321 + "x" + small321 + small321, false},
        {"a parent folder is never reached", "[../w320.png][a/../../x.png]", "[../w320.png][a/../../x.png]", false},
        {"nor an absolute path", "[/etc/x.png]", "[/etc/x.png]", false},
        {"nor a name no file can have", "[" + std::string(100000, 'n') + ".png]", "[" + std::string(100000, 'n') + ".png]",
         false},
        {"a picture the server does not have stays a token", "[missing.png]", "[missing.png]", true},
    };
    // Each case starts with an empty request log, so "requested" reflects that case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRecords();
        EXPECT_EQ(titleAfterRule(c.title), c.shown);
        EXPECT_EQ(!pictureRequests().empty(), c.requested);
    }
    // A picture the server lacks leaves no file behind, and its request was the last one made.
    EXPECT_FALSE(fs::exists(pictureFolder() / "missing.png"));
    EXPECT_EQ(server->requests().back().target, "/tk_img/imgdir_quenlowcore/missing.png");
}

// A page as wide as the pad's screen shows a picture as it is up to the page's width; a wider one
// is scaled to 20 points short of the page on either side, and a tap shows it whole.
TEST_F(PictureTest, OnThePadOnlyAPictureWiderThanThePageIsScaled) {
    putCached("w500.png", 500);
    putCached("w800.png", 800);
    // A 768-wide page: 500 fits and stays as it is; 800 is scaled to 768 − 2×20 = 728.
    screen->pageArea = {0, 0, 768, 1024};
    EXPECT_EQ(titleAfterRule("[w500.png]"), "<img src='" + fileUrl("w500.png") + "'></img>");
    EXPECT_EQ(titleAfterRule("[w800.png]"),
              "<img name='w800.png' src='" + fileUrl("w800.png") + "' width='728'  onclick='imageclick(this)'/>");
}

TEST_F(PictureTest, AHugeTextOfManyTokensTakesOnePass) {
    for (int i = 0; i < 10; ++i) putCached("p" + std::to_string(i) + ".png", i == 0 ? 400 : 40);
    std::string title;
    // 100000 tokens cycling through ten names; only p0 (400 wide) exceeds the 320 page, so 10000
    // occurrences are scaled and 90000 stay plain.
    for (int i = 0; i < 100000; ++i) title += "[p" + std::to_string(i % 10) + ".png]";
    std::string shown = titleAfterRule(title);
    EXPECT_EQ(count(shown, "<img src='"), 90000u);
    EXPECT_EQ(count(shown, "onclick='imageclick(this)'"), 10000u);
    EXPECT_TRUE(pictureRequests().empty());
    // imgDic is keyed by name, so 10000 scaled occurrences of p0 give a single entry.
    EXPECT_EQ(screen->pages[0]->imgDic().size(), 1u);
}

TEST_F(PictureTest, BadRepliesLeaveTheTokenAndTheNextBuildRetries) {
    // A short timeout so the stalled case gives up quickly; TearDown sets it back to 0.
    pictures::setTimeoutForTesting(1);
    struct Case {
        const char* name;
        refserver::PictureFault fault;
    };
    const Case cases[] = {
        {"200 with a body that is no picture", refserver::PictureFault::NotAPicture},
        {"dropped half-way", refserver::PictureFault::Drop},
        {"stalled half-way", refserver::PictureFault::Stall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the saved copy makes each case fetch again.
        fs::remove(pictureFolder() / "fig3.png");
        server->setPictureFault(c.fault, 1);
        EXPECT_EQ(titleAfterRule("[fig3.png]"), "[fig3.png]");
        // A failed fetch leaves neither the picture nor a partial file in the folder.
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        // Lets a stalled reply finish so it holds up neither the retry nor teardown.
        server->releaseStalls();
        // The next build of the same title fetches successfully and shows the picture.
        EXPECT_EQ(titleAfterRule("[fig3.png]"), "<img src='" + fileUrl("fig3.png") + "'></img>");
        EXPECT_EQ(readFile(pictureFolder() / "fig3.png"), readFile(sampleFile("fig3.png")));
    }
}

TEST_F(PictureTest, WithoutServerOrSubjectTokensStay) {
    // A server that refuses: the first failure ends this build's fetching.
    server->stop();
    EXPECT_EQ(titleAfterRule("[fig1.png][wide1.png]"), "[fig1.png][wide1.png]");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    // No subject: no folder, nothing fetched.
    os::UserDefaults::standardUserDefaults().removeObjectForKey("saveAppName");
    EXPECT_EQ(titleAfterRule("[fig1.png]"), "[fig1.png]");
}

TEST_F(PictureTest, TwoBuildsFetchOnePicture) {
    setRun({{.aid = "1", .title = "[wide1.png] one"}, {.aid = "2", .title = "[wide1.png] two"}});
    bool first = false, second = false;
    // Both pages are built at once and both need the same missing picture.
    screen->loadPage(0, 0, [&] { first = true; });
    screen->loadPage(1, 1, [&] { second = true; });
    ASSERT_TRUE(waitFor([&] { return first && second; }));
    for (int slot : {0, 1}) EXPECT_TRUE(has(htmlOf(slot), "<img name='wide1.png' src='" + fileUrl("wide1.png") + "'"));
    EXPECT_EQ(readFile(pictureFolder() / "wide1.png"), readFile(sampleFile("wide1.png")));
    // One file results and no temporary file remains, though two builds wanted it.
    EXPECT_EQ(leftovers(), std::vector<std::string>{"wide1.png"});
}

TEST_F(PictureTest, PictureBytesCountOffWiFi) {
    auto before = QBLogHelper::sharedInstance().getDayBytes(QBLogHelper::dayKey());
    titleAfterRule("[wide1.png]");
    auto after = QBLogHelper::sharedInstance().getDayBytes(QBLogHelper::dayKey());
    // The day's byte counter grows by at least the downloaded picture's size.
    EXPECT_GE(after - before, fs::file_size(sampleFile("wide1.png")));
}

TEST_F(PictureTest, APageReplacedWhileItsBuildWaitsIsNotLoaded) {
    setRun({{.aid = "1", .title = "old [fig1.png]"}, {.aid = "2", .title = "new"}});
    // The old page's picture reply stalls, so its build waits while the slot gets a new page.
    server->setPictureFault(refserver::PictureFault::Stall, 1);
    bool oldDone = false, newDone = false;
    screen->loadPage(0, 0, [&] { oldDone = true; });
    // Waiting for the request to arrive ensures the old build is really waiting before it is
    // replaced.
    ASSERT_TRUE(waitFor([&] { return !pictureRequests().empty(); }));
    screen->loadPage(0, 1, [&] { newDone = true; });
    ASSERT_TRUE(waitFor([&] { return newDone; }));
    server->releaseStalls();
    // Draining background work and then the main loop gives a late old build every chance to
    // finish and load.
    os::dispatch::waitForGlobalIdle();
    ui::testing::pump();
    EXPECT_FALSE(oldDone);
    // "2/2、" is the second question of two: the new page stayed in slot 0.
    EXPECT_TRUE(has(htmlOf(), "2/2、new"));
    EXPECT_FALSE(has(htmlOf(), "old"));
}

}  // namespace
}  // namespace practicetest
