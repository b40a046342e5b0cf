// The content screens, driven as a user would against the reference server and question banks
// written through the bank maker: the announcement list, the exam guide and its articles, the
// handouts, the exam information and bundle pages, sharing, and the two lecture lists with their
// player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/net/AbstractService.h"
#include "core/net/ServerApi.h"
#include "core/session/ScreenKit.h"
#include "core/subject/SubjectHolder.h"
#include "home/content/ContentScreens.h"
#include "home/content/ExamGuideContentViewController.h"
#include "home/content/ExamGuideViewController.h"
#include "home/content/ExamInfoViewController.h"
#include "home/content/ExamWebSiteViewController.h"
#include "home/content/LectureTeachViewController.h"
#include "home/content/MyMPMoviePlayerViewController.h"
#include "home/content/SMSNotifierViewController.h"
#include "home/SoftShareViewController.h"
#include "home/content/SoftUsinghelpContentViewController.h"
#include "home/content/VideoContentListViewController.h"
#include "home/content/VideoFreeListViewController.h"
#include "platform/os/Bundle.h"
#include "platform/os/Encoding.h"
#include "platform/os/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "qbank_config.h"
#include "tests/home/ContentFixture.h"
#include "tools/bankmaker/BankWriter.h"

namespace fs = std::filesystem;
namespace t = ui::testing;
using os::Value;

namespace {

// A guide entry.
Value entry(const std::string& id, const std::string& title) { return Value::object({{"InfoID", id}, {"Title", title}}); }

// The reply form the bank stores its documents in.
std::string envelope(const Value& body, const std::string& message = "") {
    // Always writes both keys. The message defaults to empty, so a test passes one only where it
    // expects the screen to show it; in the article cases, a null Body with "文章已删除" turns into an
    // alert with that text.
    return Value::object({{"Body", body}, {"Message", message}}).toJson();
}

// The query values of a URL, decoded, by key.
std::map<std::string, std::string> queryOf(const std::string& url) {
    // Keys map to decoded values. A repeated key keeps its last value, and a value that fails to
    // decode becomes "<bad>", so an expected map can never match it by accident.
    std::map<std::string, std::string> out;
    auto q = url.find('?');
    // With no "?" the map is empty; the sharing test compares whole maps, so a missing query fails
    // there too.
    if (q == std::string::npos) return out;
    std::string rest = url.substr(q + 1);
    // Using "<=" means a query that is empty or ends in "&" still yields one pair with an empty
    // key. The loop ends because start moves past the end after the last pair. For example,
    // "a=1&b" gives {"a":"1","b":""}.
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find('&', start);
        if (end == std::string::npos) end = rest.size();
        std::string pair = rest.substr(start, end - start);
        auto eq = pair.find('=');
        // With no "=", pair.substr(0, npos) makes the whole pair the key, and its value is the
        // decoding of "". Only "&" splits pairs, so a value that was left unencoded would show up
        // here as extra keys.
        out[pair.substr(0, eq)] = os::percentDecode(eq == std::string::npos ? "" : pair.substr(eq + 1)).value_or("<bad>");
        start = end + 1;
    }
    return out;
}

}  // namespace

// Adds the bank helpers, screen pushing and the opened-URL record to the online content fixture.
class ContentTest : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        ui::Application::sharedApplication().setOpenURLHandler({});
        // Keeps the resource path, because the video tests point the bundle at a folder of their
        // own.
        bundle = os::Bundle::resourcePath();
    }
    void TearDown() override {
        // This is restored before the base teardown, so the next test reads the real bundle's
        // files.
        os::Bundle::setResourcePath(bundle);
        ContentFixture::TearDown();
    }
    fs::path bundle;

    // The bank file of the current subject; the bank helpers write here and the screens read it.
    static fs::path bankPath() { return SubjectHolder::current().bankPath; }
    static void installSampleBank() {
        fs::create_directories(bankPath().parent_path());
        // Overwriting lets a test install the sample bank over a bank it wrote earlier.
        fs::copy_file(fs::path(QBANK_SAMPLEDATA_DIR) / "banks" / "quenlowcore.db", bankPath(),
                      fs::copy_options::overwrite_existing);
    }
    // A bank whose guide list is the stored text list (none: no list row), with the articles
    // (title, stored text) and chapters given.
    static void writeBank(const std::optional<std::string>& list,
                          const std::vector<std::pair<std::string, std::string>>& articles,
                          const std::vector<bankmaker::ChapterRow>& chapters = {}) {
        bankmaker::Bank bank;
        // A single version row. The key string and the empty fallback are passed through exactly
        // as written.
        bank.versions.push_back({2.0, bankmaker::versionTime("Gq7%bank", 2, "").value_or(""), 1});
        std::int64_t id = 1;
        // Row ids count up from 1: the list row comes first (when there is one), then each article
        // in the given order.
        if (list) bank.otherContent.push_back({id++, "TestInfo", 2, "TestInfoList", *list});
        // Articles are found by title. In the article cases, "缺" has an entry in the list but no
        // article, and it fails to open.
        for (const auto& [title, text] : articles) bank.otherContent.push_back({id++, "TestInfoContent", 3, title, text});
        bank.chapters = chapters;
        fs::create_directories(bankPath().parent_path());
        // A failed ASSERT here returns only from this helper, and the calling test goes on with no
        // bank written.
        ASSERT_TRUE(bankmaker::writeBank(bankPath(), bank));
    }

    // A screen pushed above a stand-in root, as the home screen pushes it.
    template <class T>
    std::shared_ptr<T> pushed(const std::string& identifier, const std::string& title = "") {
        // Every call shows a new navigation stack, so a screen pushed in an earlier loop pass no
        // longer stays on screen.
        auto root = std::make_shared<StandIn>();
        env.show(std::make_shared<ui::NavigationController>(root));
        auto vc = ScreenRegistry::instantiateAs<T>(identifier);
        // The title is set before the push, so the screen has it by the time it appears.
        if (!title.empty()) vc->setTitle(title);
        ScreenRegistry::push(*root, vc);
        // Lets the push and the screen's first load finish before the test looks at it.
        t::settle();
        return vc;
    }

    // Opened URLs build up over the test, so the sharing test records the count before it taps.
    static std::vector<std::string> opened() { return ui::Application::sharedApplication().openedURLs(); }
};

// ---- announcements

TEST_F(ContentTest, TheAnnouncementListNumbersItsCardsAndDeletesOnTheScreenOnly) {
    auto list = pushed<SMSNotifierViewController>("sNotifier");
    // The path holds the first three characters of the build version; for example, "2.1.5" would
    // give "2.1".
    const std::string path = "sys/GetAnnouncement/" + os::Bundle::buildVersion().substr(0, 3) + "/quenlowcore";
    ASSERT_TRUE(answered(path));
    EXPECT_EQ(list->title(), "信息通知");
    auto numbers = [&] {
        std::vector<std::string> out;
        for (auto& card : list->msgArrForTesting())
            out.push_back(static_cast<ui::Label&>(*t::findByIdentifier("cardNumber", card.get())).text());
        return out;
    };
    auto titles = [&] {
        std::vector<std::string> out;
        for (auto& card : list->msgArrForTesting())
            out.push_back(static_cast<ui::Label&>(*t::findByIdentifier("cardTitle", card.get())).text());
        return out;
    };
    // Cards are numbered from 1 in reply order.
    ASSERT_EQ(numbers(), (std::vector<std::string>{"信息通知1", "信息通知2"}));
    const auto both = titles();
    ASSERT_EQ(list->tableViewForTesting()->numberOfRowsInSection(0), 2);
    auto& first = *list->msgArrForTesting()[0];
    // The card is 100 taller than its text label, and the row adds 10 above and 20 below. For
    // example, a text of 40 gives a card of 140 and a row of 170.
    EXPECT_EQ(first.frame().height(), t::findByIdentifier("cardText", &first)->frame().height() + 100);
    EXPECT_EQ(list->heightForRowAtIndexPath(*list->tableViewForTesting(), {0, 0}), 10 + first.frame().height() + 20);

    // Cancel keeps the card; "确定" removes it and renumbers the rest from 1.
    t::tap(*t::findByIdentifier("center_delect", t::cellAt(*list->tableViewForTesting(), 0).get()));
    t::settle();
    ASSERT_TRUE(t::visibleAlert());
    EXPECT_EQ(t::visibleAlertMessage(), "您确定要删除嘛？");
    t::pressAlertButton("取消");
    // Cancelling leaves both cards in place.
    EXPECT_EQ(list->msgArrForTesting().size(), 2u);
    t::tap(*t::findByIdentifier("center_delect", t::cellAt(*list->tableViewForTesting(), 0).get()));
    t::settle();
    t::pressAlertButton("确定");
    t::settle();
    EXPECT_EQ(numbers(), (std::vector<std::string>{"信息通知1"}));
    // The card that was second is now first, and it carries number 1.
    EXPECT_EQ(titles(), (std::vector<std::string>{both[1]}));
    EXPECT_FALSE(list->noInformViewForTesting());

    // The last one gone: the empty picture. Nothing was sent.
    t::tap(*t::findByIdentifier("center_delect", t::cellAt(*list->tableViewForTesting(), 0).get()));
    t::settle();
    t::pressAlertButton("确定");
    t::settle();
    EXPECT_TRUE(list->msgArrForTesting().empty());
    ASSERT_TRUE(list->noInformViewForTesting());
    EXPECT_TRUE(t::isVisible(*list->noInformViewForTesting()));
    // The empty picture covers the whole view.
    EXPECT_EQ(list->noInformViewForTesting()->frame(), ui::Rect(0, 0, list->view()->bounds().width(), list->view()->bounds().height()));
    // After two deletes there is still one request, which shows that deleting never reaches the
    // server.
    EXPECT_EQ(requestsTo("GetAnnouncement/" + os::Bundle::buildVersion().substr(0, 3) + "/quenlowcore").size(), 1u);

    // Reopened: all of them again.
    auto again = pushed<SMSNotifierViewController>("sNotifier");
    // The second request for the same path is the reopened screen loading the list again.
    ASSERT_TRUE(answered(path, 2));
    EXPECT_EQ(again->msgArrForTesting().size(), 2u);
}

TEST_F(ContentTest, TheAnnouncementListTakesEveryBadReply) {
    // Markup that has to come through as card text, unchanged.
    const std::string hostile = "<img src=x onerror=\"alert(1)\"><script>alert(2)</script>";
    // Within the transport's bound, past what a screen shows.
    const std::string huge(AbstractService::kMaxReplyBytes / 2, 'W');
    struct Case {
        const char* name;
        std::optional<std::string> raw;  // none: the server is gone
        bool picture;
        std::vector<std::string> texts{};
    };
    // "Body missing" gives neither cards nor the picture, while null, a non-list Body, bad JSON
    // and no reply give the picture.
    const Case cases[] = {
        {.name = "no reply", .raw = std::nullopt, .picture = true},
        {.name = "bad JSON", .raw = "{\"Body\": [", .picture = true},
        {.name = "Body null", .raw = R"({"Body":null,"Message":"没有公告"})", .picture = true},
        {.name = "Body missing", .raw = R"({"Message":""})", .picture = false},
        {.name = "Body not a list", .raw = R"({"Body":{"a":1}})", .picture = true},
        {.name = "items not triples",
         .raw = Value::object(
                    {{"Body", Value::array({Value::array({"t1", "x"}), Value::array({"t2", hostile, "2014-03-01"}), "text",
                                            Value::array({"t3", 5, "2014"}), Value::array({"t4", "y", "2014", "extra"})})}})
                    .toJson(),
         .picture = false,
         .texts = {hostile}},
        {.name = "a half-megabyte text, shown cut",
         .raw = Value::object({{"Body", Value::array({Value::array({"长", huge, "2014"})})}}).toJson(),
         .picture = false,
         .texts = {kit::shownText(huge)}},
        {.name = "a reply past the transport's bound",
         .raw = Value::object({{"Body", Value::array({Value::array({"长", huge + huge, "2014"})})}}).toJson(),
         .picture = true},
    };
    // The server is shared across cases, so each answered call waits for one more request than the
    // case before.
    size_t asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.raw)
            server->setRawReply("sys/GetAnnouncement", *c.raw);
        else
            ServerApi::setApiBaseUrl("http://127.0.0.1:9/api/");
        auto list = pushed<SMSNotifierViewController>("sNotifier");
        if (c.raw)
            ASSERT_TRUE(answered("GetAnnouncement/" + os::Bundle::buildVersion().substr(0, 3) + "/quenlowcore", ++asked));
        else
            ASSERT_TRUE(waitFor([&] { return list->noInformViewForTesting() != nullptr; }));
        EXPECT_EQ(list->noInformViewForTesting() != nullptr, c.picture);
        std::vector<std::string> texts{};
        for (auto& card : list->msgArrForTesting())
            texts.push_back(static_cast<ui::Label&>(*t::findByIdentifier("cardText", card.get())).text());
        EXPECT_TRUE(texts == c.texts) << texts.size();
        // Restored on every pass, so the following cases reach the server again.
        ServerApi::setApiBaseUrl(server->apiBaseUrl());
    }
}

// ---- exam guide

class GuideTest : public ContentTest {
protected:
    // Shows the guide list; its rows once read.
    std::shared_ptr<ExamGuideViewController> openGuide() {
        auto guide = pushed<ExamGuideViewController>("examGuideList");
        // Either rows or an alert means the list has been read. A guide that fails to read alerts
        // and shows no rows. The result is not checked here; each test checks the rows or alerts
        // itself.
        waitFor([&] { return guide->tableViewForTesting()->numberOfRowsInSection(0) > 0 || t::visibleAlert(); });
        t::settle();
        return guide;
    }
    static std::vector<std::string> rows(ExamGuideViewController& g) { return rowTexts(*g.tableViewForTesting()); }
    static void choose(ExamGuideViewController& g, const std::string& title) {
        auto r = rows(g);
        auto it = std::find(r.begin(), r.end(), title);
        // Stops only this helper, which is why each caller checks rows afterwards.
        ASSERT_NE(it, r.end()) << title;
        t::chooseRow(*g.tableViewForTesting(), static_cast<int>(it - r.begin()));
        t::settle();
    }
    // The article screen on top, once its article is read.
    std::shared_ptr<ExamGuideContentViewController> article(ExamGuideViewController& g) {
        // Null when the top screen is not an article, for example after choosing a row that has
        // children.
        auto top = std::dynamic_pointer_cast<ExamGuideContentViewController>(topOf(g));
        if (!top) return nullptr;
        // A non-zero load id means a page was loaded; an alert covers articles that fail.
        waitFor([&] { return top->contentWebViewForTesting()->page().loadId != 0 || t::visibleAlert(); });
        t::settle();
        return top;
    }
};

TEST_F(GuideTest, TheTreeOpensLevelByLevelWithItsBreadcrumb) {
    // A 001, D 002, B = A + 002, C = B + 003, E = C + 004 (a fourth level), and ids that only look
    // like levels.
    Value list = Value::array(
        {entry("001", "A"), entry("002", "D"), entry("001002", "B"), entry("001002003", "C"), entry("001002003004", "E"),
         entry("0.*", "dot star"), entry("001(", "paren"), entry("００３", "full width"),
         entry("001\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x91", "full width child"), entry("0010", "four digits"),
         entry("001.*", "pattern child"), entry("", "empty"), Value::object({{"InfoID", 4}, {"Title", "number"}}),
         Value::object({{"InfoID", "004"}}), "text"});
    std::vector<std::pair<std::string, std::string>> articles;
    for (const char* title : {"A", "B", "C", "D", "E"})
        articles.push_back({title, envelope(std::string("<p>") + title + " isn''t ''quoted''</p>")});
    writeBank(envelope(list), articles);

    auto guide = openGuide();
    EXPECT_EQ(guide->title(), "考试指南");
    // The top level holds only the three-digit ids "001" and "002".
    EXPECT_EQ(rows(*guide), (std::vector<std::string>{"A", "D"}));
    EXPECT_FALSE(guide->navigationItem().leftBarButtonItem());

    choose(*guide, "A");
    // Under "001" only "001002" counts. "0010", "001(", "001.*" and the full-width child are left
    // out.
    EXPECT_EQ(rows(*guide), (std::vector<std::string>{"B"}));
    // Once past the top level, the plain title is blank and the breadcrumb buttons stand in the
    // title view.
    EXPECT_EQ(guide->title(), "");
    ASSERT_TRUE(guide->navigationItem().leftBarButtonItem());
    EXPECT_EQ(guide->backButtonForTesting()->currentTitle(), " 首页");
    EXPECT_EQ(guide->back1ButtonForTesting()->currentTitle(), "考试指南");
    // The third button appears only from the second level down.
    EXPECT_FALSE(guide->back2ButtonForTesting());

    choose(*guide, "B");
    EXPECT_EQ(rows(*guide), (std::vector<std::string>{"C"}));
    ASSERT_TRUE(guide->back2ButtonForTesting());
    EXPECT_EQ(guide->back2ButtonForTesting()->currentTitle(), "A");
    EXPECT_FALSE(guide->back2ButtonForTesting()->isHidden());
    // The third button's position and size, as laid out.
    EXPECT_EQ(guide->back2ButtonForTesting()->frame(), ui::Rect(107, 5, 75, 30));

    // Deeper levels show their children without a further button.
    choose(*guide, "C");
    EXPECT_EQ(rows(*guide), (std::vector<std::string>{"E"}));
    // At the fourth level the title view still holds three buttons; nothing is added for it.
    EXPECT_EQ(guide->titleViewForTesting()->subviews().size(), 3u);
    choose(*guide, "E");
    auto e = article(*guide);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->title(), "E");
    EXPECT_EQ(e->contentWebViewForTesting()->page().html, "<p>E isn't 'quoted'</p>");
    // The article's markup is loaded with the NoScript page form.
    EXPECT_EQ(e->contentWebViewForTesting()->page().form, ui::WebPageForm::NoScript);
    t::tapBack();
    t::settle();

    // The third button returns to A's children and hides; "考试指南" to the top.
    t::tap(*guide->back2ButtonForTesting());
    EXPECT_EQ(rows(*guide), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(guide->back2ButtonForTesting()->isHidden());
    t::tap(*guide->back1ButtonForTesting());
    EXPECT_EQ(rows(*guide), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(guide->title(), "考试指南");
    EXPECT_FALSE(guide->navigationItem().leftBarButtonItem());

    // A new drill shows the third button again; " 首页" goes home.
    choose(*guide, "A");
    choose(*guide, "B");
    ASSERT_TRUE(guide->back2ButtonForTesting());
    EXPECT_FALSE(guide->back2ButtonForTesting()->isHidden());
    // The navigation controller is kept before the tap, because going home pops the guide off it.
    auto* nav = guide->navigationController();
    t::tap(*guide->backButtonForTesting());
    t::settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<StandIn>(nav->topViewController()));
}

TEST_F(GuideTest, ALeafOpensItsArticleAndBadArticlesSayWhy) {
    Value list = Value::array(
        {entry("001", "考场须知"), entry("002", "空"), entry("003", "缺"), entry("004", "数字"), entry("005", "乱")});
    writeBank(envelope(list),
              {{"考场须知", envelope("<p>Don''t panic</p><script>parent.x=1</script><img src=x onerror=alert(1)>")},
               {"空", envelope(Value::null(), "文章已删除")},
               {"数字", envelope(7)},
               {"乱", "{not json"}});
    struct Case {
        const char* title;
        std::string html{};     // shown, or
        std::string message{};  // the alert's
    };
    const Case cases[] = {
        {.title = "考场须知", .html = "<p>Don't panic</p><script>parent.x=1</script><img src=x onerror=alert(1)>"},
        {.title = "空", .message = "文章已删除"},
        {.title = "缺", .message = "获取失败！"},
        {.title = "数字", .message = "获取失败！"},
        {.title = "乱", .message = "获取失败！"},
    };
    auto guide = openGuide();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        choose(*guide, c.title);
        auto a = article(*guide);
        ASSERT_TRUE(a);
        // The article screen's title is the entry's title, whether the article loads or fails.
        EXPECT_EQ(a->title(), c.title);
        EXPECT_EQ(a->contentWebViewForTesting()->page().html, c.html);
        if (!c.html.empty()) {
            EXPECT_EQ(a->contentWebViewForTesting()->page().form, ui::WebPageForm::NoScript);
        }
        // Exactly one alert for a failure, and none for an article that loads.
        EXPECT_EQ(alertMessages(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        if (!c.message.empty()) {
            EXPECT_EQ(t::visibleAlert()->title(), "考试指南");
        }
        // Alerts are dismissed and the test goes back after every case, so the next choose finds
        // the list again.
        dismissAlerts();
        t::tapBack();
        t::settle();
    }
}

TEST_F(GuideTest, AGuideThatCannotBeReadSaysSo) {
    struct Case {
        const char* name;
        std::optional<std::string> list;
        bool bank = true;
    };
    const Case cases[] = {
        {.name = "no bank", .list = std::nullopt, .bank = false},
        {.name = "no guide", .list = std::nullopt},
        {.name = "Body null", .list = envelope(Value::null(), "无")},
        {.name = "not a list", .list = envelope("001")},
        {.name = "not JSON", .list = "[{"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // The error code absorbs a missing file, since the first case removes a bank that was
        // never written.
        fs::remove(bankPath(), ec);
        // "no guide" writes a bank with no list row, unlike "no bank", which writes no file at
        // all.
        if (c.bank) writeBank(c.list, {});
        auto guide = openGuide();
        // Every kind of unreadable guide gives the same single alert, and the table stays empty.
        EXPECT_EQ(alertMessages(), std::vector<std::string>{"获取失败！"});
        EXPECT_EQ(t::visibleAlert()->title(), "考试指南");
        EXPECT_EQ(guide->tableViewForTesting()->numberOfRowsInSection(0), 0);
        dismissAlerts();
    }
}

TEST_F(GuideTest, TheSampleGuideReachesItsThirdLevel) {
    // The sample bank's guide goes three levels deep: 考试简介, then 考试安排, then the article.
    installSampleBank();
    auto guide = openGuide();
    EXPECT_EQ(rows(*guide), (std::vector<std::string>{"考试简介", "备考建议", "常见问题"}));
    choose(*guide, "考试简介");
    choose(*guide, "考试安排");
    EXPECT_EQ(rows(*guide), (std::vector<std::string>{"报名时间", "考场须知"}));
    choose(*guide, "考场须知");
    auto a = article(*guide);
    ASSERT_TRUE(a);
    EXPECT_NE(a->contentWebViewForTesting()->page().html.find("Don't panic"), std::string::npos);
}

// ---- handouts

TEST_F(ContentTest, HandoutsListChaptersWithAHandoutAndShowOneInPlaceOfTheList) {
    {
        // With no bank file there are no rows. The block lets this screen go before the sample
        // bank is copied in.
        auto empty = pushed<LectureTeachViewController>("lectureTeach", "讲义教学");
        EXPECT_EQ(empty->LectureTableViewForTesting()->numberOfRowsInSection(0), 0) << "no bank";
    }
    installSampleBank();
    auto lectures = pushed<LectureTeachViewController>("lectureTeach", "讲义教学");
    EXPECT_EQ(rowTexts(*lectures->LectureTableViewForTesting()), (std::vector<std::string>{"名词与冠词", "动词时态", "句子翻译"}));
    // Choosing a chapter shows its handout in the same screen: the table hides and the web view
    // appears.
    t::chooseRow(*lectures->LectureTableViewForTesting(), 1);
    t::settle();
    EXPECT_TRUE(lectures->LectureTableViewForTesting()->isHidden());
    const auto& page = lectures->contentWebViewForTesting()->page();
    EXPECT_NE(page.html.find("It's easier"), std::string::npos);
    // No doubled quotes remain in the handout's markup.
    EXPECT_EQ(page.html.find("''"), std::string::npos);
    EXPECT_EQ(page.form, ui::WebPageForm::NoScript);
    EXPECT_TRUE(t::isVisible(*lectures->contentWebViewForTesting()));
}

// ---- exam information, bundle pages, sharing

TEST_F(ContentTest, ExamInformationOpensTheSitesPagesAsContent) {
    struct Case {
        const char* button;
        std::string url;
    };
    for (const Case& c :
         {Case{"资讯站", server->siteUrl() + "news.html"}, Case{"产品站", server->siteUrl() + "product.html"}}) {
        SCOPED_TRACE(c.button);
        auto info = pushed<ExamInfoViewController>("examinfo", "考试资讯");
        // Buttons are found by their label text.
        t::tap(c.button);
        t::settle();
        auto page = std::dynamic_pointer_cast<ExamWebSiteViewController>(topOf(*info));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->title(), c.button);
        EXPECT_EQ(page->sUrlForTesting(), c.url);
        // The web view loads the same address that the screen keeps as sUrl.
        EXPECT_EQ(page->orvanWebViewForTesting()->page().url, c.url);
        EXPECT_EQ(page->orvanWebViewForTesting()->page().form, ui::WebPageForm::NoScript);
        EXPECT_TRUE(page->orvanWebViewForTesting()->scalesPageToFit);
    }
}

TEST_F(ContentTest, TheAboutPageLoadsByFileAddressAndAMissingFileStaysBlank) {
    struct Case {
        const char* file;
        std::string url;
    };
    for (const Case& c :
         {Case{"AboutSoft.html", "file://" + (os::Bundle::resourcePath() / "AboutSoft.html").lexically_normal().string()},
          Case{"NoSuchPage.html", ""}}) {
        SCOPED_TRACE(c.file);
        // Shown as the root of a new stack instead of being pushed; setUp gives it its file and
        // title before it appears.
        auto vc = ScreenRegistry::instantiateAs<SoftUsinghelpContentViewController>(SoftUsinghelpContentViewController::kIdentifier);
        vc->setUp({.htmlFileName = c.file, .navTitle = "关于软件"});
        env.show(std::make_shared<ui::NavigationController>(vc));
        t::settle();
        EXPECT_EQ(vc->title(), "关于软件");
        // Compared after percent-decoding, so a resource path containing spaces or non-ASCII still
        // matches.
        EXPECT_EQ(os::percentDecode(vc->helpWebViewForTesting()->page().url), c.url);
        EXPECT_TRUE(vc->helpWebViewForTesting()->page().html.empty());
        if (!c.url.empty()) {
            EXPECT_EQ(vc->helpWebViewForTesting()->page().form, ui::WebPageForm::NoScript);
        }
    }
}

TEST_F(ContentTest, SharingOpensTheMailProgramAndTheShareServicesWithEveryValueWhole) {
    // A site whose address holds "&" and "#" cannot cut the texts or the link.
    for (const std::string& site : {server->siteUrl(), std::string("http://shop.example/a&b=c#d/")}) {
        SCOPED_TRACE(site);
        ServerApi::setSiteBaseUrl(site);
        const std::string download = site + "download.html";
        const std::string text = "我正在使用TarnwellVelmoraiPhone版，非常好用，快去下载体验吧，下载地址：";
        auto share = pushed<SoftShareViewController>("softShare");
        ASSERT_EQ(rowTexts(*share->shareTableViewForTesting()),
                  (std::vector<std::string>{"通过邮件分享", "分享到新浪微博", "分享到腾讯微博"}));
        const size_t before = opened().size();
        // The rows open mail, then the first service, then the second, in that order.
        for (int row = 0; row < 3; ++row) t::chooseRow(*share->shareTableViewForTesting(), row);
        t::settle();
        ASSERT_EQ(opened().size(), before + 3);
        const std::string mail = opened()[before], sina = opened()[before + 1], tencent = opened()[before + 2];
        // No "#" after the "?". For a URL with no "?", the search starts at npos and finds
        // nothing.
        for (const auto& url : {mail, sina, tencent}) EXPECT_EQ(url.find('#', url.find('?')), std::string::npos) << url;

        EXPECT_EQ(mail.substr(0, mail.find('?')), "mailto:service@tarnwell.example");
        EXPECT_EQ(queryOf(mail), (std::map<std::string, std::string>{{"cc", "market@tarnwell.example,support@tarnwell.example"},
                                                                     {"subject", "TarnwellVelmoraiPhone版"},
                                                                     {"body", text + download}}));
        EXPECT_EQ(sina.substr(0, sina.find('?')), site + "share/sina/share/share.php");
        // The decoded values come back whole. For the second site, the download address keeps its
        // "&b=c#d" inside the url value.
        EXPECT_EQ(queryOf(sina), (std::map<std::string, std::string>{{"appkey", ""}, {"url", download}, {"title", text}}));
        EXPECT_EQ(tencent.substr(0, tencent.find('?')), site + "share/tencent/index.php");
        EXPECT_EQ(queryOf(tencent),
                  (std::map<std::string, std::string>{
                      {"c", "share"}, {"a", "index"}, {"url", download}, {"pic", ""}, {"appkey", ""}, {"title", text}}));
        // The keys in the services' order.
        EXPECT_LT(tencent.find("c=share"), tencent.find("&a=index"));
        EXPECT_LT(tencent.find("&pic="), tencent.find("&appkey="));
        EXPECT_LT(sina.find("appkey="), sina.find("&url="));
    }
}

// ---- lecture videos

class VideoTest : public ContentTest {
protected:
    // Lists of this test in a bundle of its own.
    void useLists(const std::string& free, const std::string& content) {
        // Lives under the test home, and ContentTest's teardown points the bundle back.
        folder = os::Paths::home() / "bundle";
        fs::create_directories(folder);
        // The streams are temporaries, so each file is complete by the end of its own statement.
        std::ofstream(folder / "videoFree") << free;
        std::ofstream(folder / "videoContent") << content;
        os::Bundle::setResourcePath(folder);
    }
    void setSubject(const std::optional<std::string>& ename) {
        // Gives the session a subject; erasing it covers a user with no appInfo.
        if (ename)
            app->userSession().set("appInfo", Value::object({{"Name", "科目"}, {"EName", *ename}}));
        else
            app->userSession().erase("appInfo");
    }
    // The player the list presented, once it has appeared.
    static std::shared_ptr<MyMPMoviePlayerViewController> player(ui::ViewController& list) {
        auto* nav = list.navigationController();
        t::settle();
        // The player is presented, not pushed, so it is read from the list's navigation
        // controller; null when there is none.
        return std::dynamic_pointer_cast<MyMPMoviePlayerViewController>(nav ? nav->presentedViewController() : nullptr);
    }
    fs::path folder;
};

TEST_F(VideoTest, TheFreeListShowsTitlesWithoutTheirLastFourCharactersAndPlaysFromTheSite) {
    useLists(Value::array({Value::object({{"Title", "第一讲.mp4"}, {"Download", "video/lesson.mp4"}}),
                           Value::object({{"Title", "课程介绍视频"}, {"Download", "http://cdn.example/v/a b.mp4"}}),
                           Value::object({{"Title", "abc"}, {"Download", "/video/lesson.mp4"}}),
                           Value::object({{"Title", "no address"}}), Value::object({{"Download", "x.mp4"}}), "text",
                           Value::object({{"Title", "group"}, {"Childs", Value::array()}}),
                           Value::object({{"Title", "ftp"}, {"Download", "ftp://example.org/a.mp4"}})})
                 .toJson(),
             "[]");
    auto list = pushed<VideoFreeListViewController>("VideoFreeListVC", "免费视频");
    // Titles lose their last four characters, not bytes: "第一讲.mp4" becomes "第一讲" and "课程介绍视频"
    // becomes "课程". "abc" is shorter and stays whole. Entries with no title or address, plain
    // strings and the group are dropped.
    EXPECT_EQ(rowTexts(*list->videoTableViewForTesting()), (std::vector<std::string>{"第一讲", "课程", "abc", "ftp"}));
    EXPECT_EQ(t::cellAt(*list->videoTableViewForTesting(), 0)->accessoryType(), ui::TableViewCell::AccessoryType::None);
    struct Case {
        int row;
        std::string url;
        bool fails;
    };
    const Case cases[] = {
        {.row = 0, .url = server->siteUrl() + "video/lesson.mp4", .fails = false},
        {.row = 1, .url = "http://cdn.example/v/a%20b.mp4", .fails = false},
        {.row = 2, .url = server->siteUrl() + "video/lesson.mp4", .fails = false},
        {.row = 3, .url = "ftp://example.org/a.mp4", .fails = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        t::chooseRow(*list->videoTableViewForTesting(), c.row);
        auto p = player(*list);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->moviePlayer().contentURL(), c.url);
        // The player allows only landscape.
        EXPECT_EQ(p->supportedInterfaceOrientations(), ui::MaskLandscape);
        EXPECT_FALSE(p->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::Portrait));
        EXPECT_TRUE(p->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
        // Lets the player try to load before failure is checked.
        t::pump();
        EXPECT_EQ(p->moviePlayer().hasFailed(), c.fails);
        EXPECT_EQ(t::isVisible(p->messageLabel()), c.fails);
        t::tap("完成");
        t::settle();
        // "完成" dismisses the player, so the next row opens a fresh one.
        EXPECT_FALSE(list->navigationController()->presentedViewController());
    }
}

TEST_F(VideoTest, TheCourseListFollowsTheSubjectDrillsDownAndComesBack) {
    auto video = [](const std::string& title, std::optional<std::string> ename = std::nullopt) {
        Value v = Value::object({{"Title", title}, {"Download", "video/" + title}});
        if (ename) v.set("AppEName", *ename);
        return v;
    };
    auto group = [](const std::string& title, Value childs, std::optional<std::string> ename = std::nullopt) {
        Value g = Value::object({{"Title", title}, {"Download", ""}, {"Childs", std::move(childs)}});
        if (ename) g.set("AppEName", *ename);
        return g;
    };
    const Value tree = Value::array({
        group("Core",
              Value::array({group("Chapter 1", Value::array({video("1.1.mp4", "core"), video("1.2.mp4", "listen")})),
                            video("Core talk.mp4", "core")}),
              "core"),
        group("Listen", Value::array({video("L1.mp4", "listen")}), "listen"),
        video("Top video.mp4"),
        group("Common", Value::array({video("Tips.mp4"), video("Core tips.mp4", "core"), video("Listen tips.mp4", "listen"),
                                      video("Notes.mov")})),
        group("Oral", Value::array({video("O1.mp4", "oral")}), "oral"),
        group("Empty", Value::array()),
    });
    useLists("[]", tree.toJson());
    struct Case {
        const char* name;
        std::optional<std::string> ename;
        std::vector<std::string> top, common;
    };
    const Case cases[] = {
        {.name = "core", .ename = "core", .top = {"Core", "Common"}, .common = {"Tips", "Core tips", "Notes.mov"}},
        {.name = "listen",
         .ename = "listen",
         .top = {"Core", "Listen", "Common"},
         .common = {"Tips", "Listen tips", "Notes.mov"}},
        {.name = "no appInfo", .ename = std::nullopt, .top = {"Core", "Common"}, .common = {"Tips", "Notes.mov"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSubject(c.ename);
        auto list = pushed<VideoContentListViewController>("VideoContentListVC", "视频教程");
        auto& table = *list->videoTableViewForTesting();
        EXPECT_EQ(rowTexts(table), c.top);
        EXPECT_EQ(t::cellAt(table, 0)->accessoryType(), ui::TableViewCell::AccessoryType::DisclosureIndicator);
        // Common is the last top row in every case.
        const int common = static_cast<int>(c.top.size()) - 1;
        t::chooseRow(table, common);
        EXPECT_EQ(rowTexts(table), c.common);
        // "返回" appears only below the top level, and tapping it returns to the top and removes it
        // again.
        ASSERT_TRUE(list->navigationItem().rightBarButtonItem());
        EXPECT_EQ(list->navigationItem().rightBarButtonItem()->title(), "返回");
        t::tap(*list->navigationItem().rightBarButtonItem());
        EXPECT_EQ(rowTexts(table), c.top);
        EXPECT_FALSE(list->navigationItem().rightBarButtonItem());
    }

    // Two levels down, "返回" twice; the row height follows the whole title.
    setSubject("core");
    auto list = pushed<VideoContentListViewController>("VideoContentListVC", "视频教程");
    auto& table = *list->videoTableViewForTesting();
    t::chooseRow(table, 0);
    EXPECT_EQ(rowTexts(table), (std::vector<std::string>{"Chapter 1", "Core talk"}));
    t::chooseRow(table, 0);
    // Only "1.1" remains under Chapter 1 for "core"; "1.2" is tagged "listen".
    EXPECT_EQ(rowTexts(table), (std::vector<std::string>{"1.1"}));
    EXPECT_EQ(list->jsonArrForTesting().size(), 2u);
    EXPECT_EQ(t::cellAt(table, 0)->accessoryType(), ui::TableViewCell::AccessoryType::None);
    // Row height follows the whole title, so it is more than 20.
    EXPECT_GT(*list->heightForRowAtIndexPath(table, {0, 0}), 20);
    t::chooseRow(table, 0);
    auto p = player(*list);
    ASSERT_TRUE(p);
    // The address comes from the entry's relative Download, resolved against the site.
    EXPECT_EQ(p->moviePlayer().contentURL(), server->siteUrl() + "video/1.1.mp4");
    t::tap("完成");
    t::settle();
    // Each "返回" goes up one level; the button goes away only at the top.
    t::tap(*list->navigationItem().rightBarButtonItem());
    EXPECT_EQ(rowTexts(table), (std::vector<std::string>{"Chapter 1", "Core talk"}));
    ASSERT_TRUE(list->navigationItem().rightBarButtonItem());
    t::tap(*list->navigationItem().rightBarButtonItem());
    EXPECT_EQ(rowTexts(table), (std::vector<std::string>{"Core", "Common"}));
    EXPECT_FALSE(list->navigationItem().rightBarButtonItem());
}

TEST_F(VideoTest, MissingOrMalformedListsAreEmpty) {
    // An empty file, a truncated one, an object, null, and an array with no usable entry (a
    // numeric Title) all give empty lists.
    for (const char* text : {"", "{", "{\"Title\":\"x\"}", "null", "[1, \"a\", null, {\"Title\": 5, \"Download\": \"x\"}]"}) {
        SCOPED_TRACE(text);
        useLists(text, text);
        auto free = pushed<VideoFreeListViewController>("VideoFreeListVC");
        EXPECT_EQ(free->videoTableViewForTesting()->numberOfRowsInSection(0), 0);
        auto content = pushed<VideoContentListViewController>("VideoContentListVC");
        EXPECT_EQ(content->videoTableViewForTesting()->numberOfRowsInSection(0), 0);
    }
    // The files are removed while the bundle still points at this folder, so both lists read
    // missing files.
    fs::remove(folder / "videoFree");
    fs::remove(folder / "videoContent");
    EXPECT_EQ(pushed<VideoFreeListViewController>("VideoFreeListVC")->videoTableViewForTesting()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(pushed<VideoContentListViewController>("VideoContentListVC")->videoTableViewForTesting()->numberOfRowsInSection(0), 0);
}

TEST_F(VideoTest, TheBundlesListsHoldWhatTheScreensShow) {
    // Reads the real bundle's lists, because the resource path was restored in setup and useLists
    // is not called.
    setSubject("quenlowcore");
    auto free = pushed<VideoFreeListViewController>("VideoFreeListVC", "免费视频");
    EXPECT_EQ(rowTexts(*free->videoTableViewForTesting()).size(), 4u);
    auto content = pushed<VideoContentListViewController>("VideoContentListVC", "视频教程");
    // The bundled course list shows two top rows for this subject.
    EXPECT_EQ(rowTexts(*content->videoTableViewForTesting()), (std::vector<std::string>{"综合英语课程", "公共课程"}));
}
