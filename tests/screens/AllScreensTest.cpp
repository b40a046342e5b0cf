// Every registered screen, opened as a user first sees it ("demo" signed in, the sample bank
// installed, lists filled from the reference server), at the phone's size and at the pad's: each enabled control on screen takes a tap at its centre; no
// row, label or control lies under the status bar, the navigation bar or the tab bar; no short
// text (a number, a word, a heading) is cut off; a screen under a navigation bar has a title; a
// screen with fields, its first field tapped, shows that field and its send control above the
// keyboard. At the pad's size a screen also lays out for the width, not as the phone's screen at
// its left (widthFindingsOn).
//
// Each screen is opened as its opener in the app opens it (openers(): what the opener hands over
// and sets, whether it pushes the screen, lays it over the window or shows it otherwise; a screen
// that is not pushed needs no title), and a first-run overlay is closed first as a user closes
// it. A screen that cannot be opened at all is printed with the reason and skipped.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/screens/AllScreens.h"
#include "bank/PackageInstaller.h"
#include "bank/UpdateSoftwareViewController.h"
#include "choice/IntroPages.h"
#include "choice/ProvinceEntry.h"
#include "choice/QuoteName.h"
#include "choice/SelectProvinceViewController.h"
#include "core/net/AbstractService.h"
#include "core/net/System.h"
#include "core/net/ServerApi.h"
#include "core/session/QBHelper.h"
#include "dictionary/EdictionaryDAO.h"
#include "dictionary/LearnWordViewController.h"
#include "dictionary/WordMemoryViewController.h"
#include "dictionary/WordOptionViewController.h"
#include "home/content/ContentSettings.h"
#include "home/content/ExamGuideContentViewController.h"
#include "home/content/ExamWebSiteViewController.h"
#include "home/InformViewController.h"
#include "home/content/SoftUsinghelpContentViewController.h"
#include "platform/os/Encoding.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SidePanelController.h"
#include "practice/functions/FastLearnViewControllers.h"
#include "practice/pages/ImageBrowserViewController.h"
#include "records/study/ErrorRedoDetailViewController.h"
#include "records/study/ErrorRedoViewController.h"
#include "records/study/MyFavoritesDetailViewController.h"
#include "records/notes/UpdateNoteViewController.h"
#include "platform/os/Device.h"
#include "platform/ui/Control.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "practice/answering/ExammingViewController.h"
#include "tests/practice/ExammingFixture.h"

namespace screenstest {
namespace {

using practicetest::ExammingTest;
namespace t = ui::testing;

std::vector<std::string> registeredScreens() {
    ui::Storyboard::resetAll();
    registerAllScreens();
    auto ids = ui::Storyboard::storyboardWithName(ui::Storyboard::kPhone)->identifiers();
    ui::Storyboard::resetAll();
    return ids;
}

enum class Size { Phone, Pad };

struct Case {
    std::string id;
    Size size;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string out;
    for (char c : info.param.id) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out + (info.param.size == Size::Pad ? "_pad" : "_phone");
}

std::vector<Case> allCases() {
    std::vector<Case> out;
    for (const auto& id : registeredScreens())
        for (auto s : {Size::Phone, Size::Pad}) out.push_back({id, s});
    return out;
}

// How the app shows a screen.
enum class Shown {
    Pushed,     // on its opener's navigation controller, under the bar: it has a title
    Root,       // a navigation controller made the window's root: its top screen has a title
    Overlay,    // its view laid over the whole window, above every bar
    LeftPanel,  // the side menu, revealed beside the home screen
    Modal,      // presented over everything without a bar
    Part,       // a part of another screen, or opened by no screen: looked at pushed, no title asked
};

// What a screen's opener in the app does before showing it, and what a user does first.
struct Opener {
    using Step = std::function<void(ui::ViewController&)>;
    // Holds the screen's own work at one point while it is looked at (a screen that closes itself
    // once its work is done would otherwise be gone, sooner on a loaded machine); what it returns
    // lets the work go on to its end when it goes, at the end of the test.
    using Hold = std::function<std::shared_ptr<void>(ui::ViewController&)>;
    Opener(std::string by, Shown shown = Shown::Pushed, Step hand = {}, Step first = {}, Hold hold = {})
        : by(std::move(by)), shown(shown), hand(std::move(hand)), first(std::move(first)), hold(std::move(hold)) {}
    std::string by;  // who opens it, and how
    Shown shown;
    Step hand;   // what the opener sets on it
    Step first;  // a first-run overlay the user closes
    Hold hold;
};

template <class T>
std::function<void(ui::ViewController&)> as(std::function<void(T&)> f) {
    return [f](ui::ViewController& vc) { f(dynamic_cast<T&>(vc)); };
}

// The first item of a reply from the reference server, as the opener's list row had it.
os::Value firstRow(const std::string& path) {
    auto reply = std::make_shared<AbstractService>()->doGetSynchronousRequest(ServerApi::apiUrl(path));
    return reply["Body"].isArray() && !reply["Body"].items().empty() ? reply["Body"].items().front() : os::Value::object({});
}

// The introduction pages, swiped through to their end as a user does.
void swipeThroughIntro(ui::ViewController&) {
    for (int i = 0; i < IntroPages::kPages; ++i) {
        auto pages = std::dynamic_pointer_cast<ui::ScrollView>(t::findByIdentifier("introPages"));
        if (!pages) break;
        t::drag(*pages, {pages->bounds().width(), 0});
        t::settle();
    }
}

const std::map<std::string, Opener>& openers() {
    static const std::map<std::string, Opener> table = {
        // Titled by their opener.
        {"mainLearningRecord",
         {"home button 8, titled 学习记录", Shown::Pushed, [](ui::ViewController& vc) { vc.setTitle("学习记录"); }}},
        {"VideoFreeListVC",
         {"home button 15, titled 免费视频", Shown::Pushed, [](ui::ViewController& vc) { vc.setTitle("免费视频"); }}},
        {"VideoContentListVC",
         {"home button 16, titled 视频教程", Shown::Pushed, [](ui::ViewController& vc) { vc.setTitle("视频教程"); }}},
        {"lectureTeach",
         {"home button 18, titled 讲义教学", Shown::Pushed, [](ui::ViewController& vc) { vc.setTitle("讲义教学"); }}},
        {"examinfo",
         {"home's exam-information button, titled 考试资讯", Shown::Pushed,
          [](ui::ViewController& vc) { vc.setTitle("考试资讯"); }}},
        {"examWebSite",
         {"exam information's 资讯站, with its title and address", Shown::Pushed,
          as<ExamWebSiteViewController>([](ExamWebSiteViewController& vc) {
              vc.setTitle("资讯站");
              vc.setSUrl(os::percentEncode(ContentSettings::newsSiteURL(), os::kUrlWhole));
          })}},
        {"errorRedoList",
         {"records hub, tab 1 row 按科目显示: the categories and the order as title", Shown::Pushed,
          as<ErrorRedoViewController>([](ErrorRedoViewController& vc) {
              auto row = firstRow("1.0/json/exam/errortest/subjectinfolist/quenlowcore");
              vc.setUp({.redoArray = os::Value::array({os::Value::object(
                            {{"ID", row["Sbjid"]}, {"Title", row["Subject1"]}, {"TestsCount", row["TestNum"]}})}),
                        .redoCategory = "按科目显示",
                        .softName = "quenlowcore"});
          })}},
        {"errorRedoDetail",
         {"a category row of errorRedoList: its name is the title", Shown::Pushed,
          as<ErrorRedoDetailViewController>([](ErrorRedoDetailViewController& vc) {
              auto row = firstRow("1.0/json/exam/errortest/subjectinfolist/quenlowcore");
              vc.setUp({.softEName = "quenlowcore",
                        .redoCategory = "按科目显示",
                        .subject1 = row["Subject1"].stringValue(),
                        .sbjid = row["Sbjid"].stringValue(),
                        .testsCount = row["TestNum"].intValue()});
          })}},
        {"myFavoritesDetail",
         {"a subject row of myFavorites: its name is the title", Shown::Pushed,
          as<MyFavoritesDetailViewController>([](MyFavoritesDetailViewController& vc) {
              auto row = firstRow("1.0/json/favour/FavourInfo/quenlowcore");
              vc.setUp({.softEName = "quenlowcore",
                        .chaptName = row["Subject1"].stringValue(),
                        .sbjid = row["Sbjid"].stringValue(),
                        .testsCount = row["TestNum"].intValue()});
          })}},
        {"examGuideContent",
         {"an article row of the exam guide: the entry, whose title it shows", Shown::Pushed,
          as<ExamGuideContentViewController>([](ExamGuideContentViewController& vc) {
              vc.setUp({.rowValue = os::Value::object({{"InfoID", "001"}, {"Title", "考试简介"}}),
                        .softName = "quenlowcore"});
          })}},
        {"fastLearnDetail",
         {"a chapter row of fastLearnList: the chapter, its name the title", Shown::Pushed,
          as<FastLearnDetailViewController>([](FastLearnDetailViewController& vc) {
              vc.setUp({.softname = "quenlowcore", .chapterid = "1011", .navTitle = "可数与不可数名词", .testsCount = 3});
          })}},
        {"learnWord",
         {"the dictionary home's 必备单词: the list, its module and title", Shown::Pushed,
          as<LearnWordViewController>([](LearnWordViewController& vc) {
              auto lists = EdictionaryDAO().getWordArr();
              vc.setWordArr(lists[WordLists::kBbGradeArr]);
              vc.setWordModule(WordModule::Essential);
              vc.setTitle("必备单词");
          })}},
        {"wordMemory",
         {"the dictionary home's 单词记忆: the word lists; the user starts past the hint", Shown::Pushed,
          as<WordMemoryViewController>([](WordMemoryViewController& vc) {
              vc.setWordModule(WordModule::Drill);
              vc.setTarnwellDictionary(EdictionaryDAO().getWordArr());
          }),
          [](ui::ViewController&) { t::tap("开始"); }}},
        {"selectProvince",
         {"a series row of the series screen: the series (its name the title) and its provinces", Shown::Pushed,
          as<SelectProvinceViewController>([](SelectProvinceViewController& vc) {
              auto series = QuoteName::builtIn();
              auto reply = std::make_shared<AbstractService>()->doGetSynchronousRequest(
                  ServerApi::apiUrl("1.0/json/sys/GetQuoteProductByCounts/%@", {series.Value()}));
              vc.setQuoteName(series);
              vc.setProvincesArray(ProvinceEntry::list(reply["Body"]));
          })}},
        {"softUsingHelpContent",
         {"side menu's 关于软件, its title and page: modal in a navigation controller, under its bar", Shown::Pushed,
          as<SoftUsinghelpContentViewController>([](SoftUsinghelpContentViewController& vc) {
              vc.setUp({.htmlFileName = "AboutSoft.html", .navTitle = "关于软件"});
          })}},
        {"examming",
         {"every run's opener: the run (its bar holds 返回 and the options, no title)", Shown::Pushed,
          as<ExammingViewController>([](ExammingViewController& vc) {
              std::vector<Questions::Ptr> run;
              for (int i = 1; i <= 3; ++i) run.push_back(practicetest::makeQuestion({.aid = std::to_string(i)}));
              vc.setUp({.testPager = std::make_shared<TestPager>(run), .chapterName = "可数与不可数名词"});
          })}},
        // The window's first screen: the series screen in its navigation controller. The user
        // swipes through the introduction, which asks for the series' subjects and goes on to
        // them; back leads to the series.
        {"selectSeriesNav",
         {"start-up while no subject is saved: the window's root",
          Shown::Root,
          {},
          [](ui::ViewController& vc) {
              swipeThroughIntro(vc);
              auto& nav = dynamic_cast<ui::NavigationController&>(vc);
              // The subjects are pushed once the server's reply has come (later on a loaded machine);
              // the user waits until nothing loads any more, the clock moving on meanwhile.
              bool pushed = os::RunLoop::main().runUntil(
                  [&] {
                      t::wait(0.1);
                      return nav.viewControllers().size() > 1 && AbstractService::requestsInFlight() == 0 &&
                             !t::findByKind<ui::HUD>();
                  },
                  30);
              EXPECT_TRUE(pushed) << "the series' subjects never came";
              if (pushed) t::tapBack();
              t::settle();
          }}},
        {"selectSubject",
         {"the series or province screen, pushed (here it asks for its own subjects)", Shown::Pushed, {}, swipeThroughIntro}},
        // Not pushed: no title asked.
        {"evenmore", {"the side-panel container: its left panel, revealed", Shown::LeftPanel}},
        {"inform",
         {"home, announcements of the reply: an overlay on the window", Shown::Overlay,
          [](ui::ViewController&) {
              auto body = os::Value::array();
              body.push_back(os::Value::array({"考试报名提醒", "报名于4月1日开始。", "2014-03-01 08:30:00"}));
              QBHelper::getAppdelegate()->userSession().set("Inform", InformViewController::announcements(body));
          }}},
        {"testResult", {"the answering screen's submission: an overlay on the window", Shown::Overlay}},
        {"updateNote",
         {"the own-note row and my notes: the note, an overlay on the window", Shown::Overlay,
          as<UpdateNoteViewController>(
              [](UpdateNoteViewController& vc) { vc.setUp({.noteStr = "还有 information。", .unID = 503}); })}},
        // The update centre's whole offer (the bank downloaded again), downloaded; its installation
        // waits while an offline import holds the installation lock (the screen closes itself once
        // it has installed).
        {"updateSoftware",
         {"the update dialog's 重下题库: the update centre's whole offer, an overlay on the window", Shown::Overlay,
          as<UpdateSoftwareViewController>([](UpdateSoftwareViewController& vc) {
              auto offer = std::make_shared<System>()->querySyn(QBHelper::getSubjectEName(), -1);
              vc.setUp({.updateUrlArray = System::normalizeUpdateList(offer)["update_list"],
                        .completeBlock = nullptr,
                        .stopBlock = nullptr,
                        .status = 0});
          }),
          as<UpdateSoftwareViewController>([](UpdateSoftwareViewController& vc) {
              bool downloaded = os::RunLoop::main().runUntil(
                  [&] { return vc.titleLabelForTesting()->text().find("正在") != std::string::npos; }, 60);
              EXPECT_TRUE(downloaded) << "the download did not end: " << vc.titleLabelForTesting()->text();
          }),
          [](ui::ViewController& vc) -> std::shared_ptr<void> {
              auto importing = std::make_shared<std::unique_lock<std::mutex>>(PackageInstaller::installationLock());
              return std::shared_ptr<void>(nullptr, [importing, &vc](void*) {
                  importing->unlock();
                  bool closed = os::RunLoop::main().runUntil([&] { return !vc.view()->window(); }, 60);
                  EXPECT_TRUE(closed) << "the update screen did not close after installing";
              });
          }}},
        {"dataManagement", {"no screen (the side menu's openDataView, which no row calls): an overlay", Shown::Overlay}},
        {"wordOption",
         {"the learning screen's option button: an overlay on the window", Shown::Overlay,
          as<WordOptionViewController>([](WordOptionViewController& vc) {
              vc.setUp({.wordModule = WordModule::Essential, .strOption = "  常用介词"});
          })}},
        {"imageBrowser",
         {"a picture tap on the answering screen: presented without a bar", Shown::Modal,
          as<ImageBrowserViewController>([](ImageBrowserViewController& vc) { vc.setUp({.webhtml = "<img src='' />"}); })}},
        {"myNote", {"the question-notes screen: its first row", Shown::Part}},
        {"learningRecord", {"no screen opens it", Shown::Part}},
    };
    return table;
}

Opener openerOf(const std::string& id) {
    auto it = openers().find(id);
    return it == openers().end() ? Opener("pushed, nothing handed over") : it->second;
}

// Each screen with text fields names the control that sends what is typed (its identifier, else
// its title); "" where the keyboard's own return or search key does (a search bar).
const std::map<std::string, std::string> kSendControls = {
    {"login", "loginButton"},
    {"register2", "registerNext"},
    {"register", "registAction"},
    {"FindPassWord2ViewController", "btnFindpwd"},
    {"FindPassWord3ViewController", "motifyPassword"},
    {"findPassword", "findPasswordClick"},
    {"password", "submitClickBtn"},
    {"feedback", "submitMessage"},
    {"errorFeedback", "submitClick"},
    {"allNote", "添加笔记"},
    {"updateNote", "保存"},
    {"englishDictionary", "btn_findWord"},
    {"findWordList", "btn_findWord"},
    {"findTest", ""},
    {"selectSeriesNav", ""},
    {"selectSubject", ""},
};

// Findings that are so by design, by "screen size check: view", each with its reason. A listed
// finding that no longer shows fails too, so the list cannot go stale.
const std::set<std::string> kKnownFindings = {
    // The answering screen's bar holds 返回 and the options button only; the page numbers itself.
    "examming phone no title",
    "examming pad no title",
};

class AllScreensTest : public ExammingTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        if (GetParam().size == Size::Pad) {
            env.useScreen(ui::Screen::kPadSize);
            os::Device::setUserInterfaceIdiom(os::Device::Idiom::Pad);
        }
        ExammingTest::SetUp();
        if (GetParam().size == Size::Pad)
            ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
        installSampleBank();
        registerAllScreens();
        signIn("demo", "demo1234");
    }
    void TearDown() override {
        os::Device::setUserInterfaceIdiom(os::Device::Idiom::Phone);
        ExammingTest::TearDown();
    }

    std::vector<std::string> alerts;
};

bool insideKind(const ui::View& v, const std::function<bool(const ui::View&)>& is) {
    for (const ui::View* a = &v; a; a = a->superview())
        if (is(*a)) return true;
    return false;
}

bool isBar(const ui::View& v) {
    return dynamic_cast<const ui::NavigationBar*>(&v) || dynamic_cast<const ui::TabBar*>(&v) ||
           dynamic_cast<const ui::Toolbar*>(&v);
}

bool isOverlay(const ui::View& v) { return dynamic_cast<const ui::HUD*>(&v) || v.identifier() == "styleLayer"; }

// The part of v not clipped away, in window points.
std::optional<ui::Rect> visibleRect(const ui::View& v) {
    ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    auto clip = [&](ui::Rect c) {
        x0 = std::max(x0, c.minX()), y0 = std::max(y0, c.minY());
        x1 = std::min(x1, c.maxX()), y1 = std::min(y1, c.maxY());
    };
    clip(ui::Screen::bounds());
    for (const ui::View* a = v.superview(); a; a = a->superview())
        if (a->clipsToBounds()) clip(a->convertRectToView(a->bounds(), nullptr));
    if (x1 - x0 < 1 || y1 - y0 < 1) return std::nullopt;
    return ui::Rect{x0, y0, x1 - x0, y1 - y0};
}

bool enabledChain(const ui::View& v) {
    for (const ui::View* a = &v; a; a = a->superview())
        if (!a->isUserInteractionEnabled()) return false;
    if (auto* c = dynamic_cast<const ui::Control*>(&v)) return c->isEnabled();
    return true;
}

// A view by what it shows, without its id: the same from run to run.
std::string stable(const ui::View& v) {
    std::string d = t::describe(v);
    auto hash = d.find('#');
    auto end = d.find(' ', hash);
    return d.substr(0, hash) + (end == std::string::npos ? "" : d.substr(end));
}

size_t characters(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// A finding: a key that stays the same from run to run ("check: view") and the whole story.
struct Finding {
    std::string key, detail;
};

// The findings on the screen now. An overlay lies above the bars of the screens beneath it:
// only the status bar and bars of its own can hide what it shows.
std::vector<Finding> findingsOn(const ui::ViewController* titled, const ui::View* overlay) {
    std::vector<Finding> out;
    std::vector<std::pair<std::string, ui::Rect>> bars{
        {"the status bar", {0, 0, ui::Screen::bounds().width(), ui::Screen::kStatusBarHeight}}};
    for (auto& b : t::findAll([](const ui::View& v) { return isBar(v); }))
        if (!overlay || b->isDescendantOfView(overlay))
            if (auto r = visibleRect(*b)) bars.push_back({t::describe(*b), *r});

    for (auto& v : t::findAll([](const ui::View&) { return true; })) {
        if (insideKind(*v, isBar) || insideKind(*v, isOverlay)) continue;
        auto* control = dynamic_cast<ui::Control*>(v.get());
        auto* label = dynamic_cast<ui::Label*>(v.get());
        auto* cell = dynamic_cast<ui::TableViewCell*>(v.get());
        if (label &&
            (label->text().empty() || insideKind(*v, [](const ui::View& a) { return dynamic_cast<const ui::Control*>(&a); })))
            label = nullptr;  // a button's title stands for its button
        if (!control && !label && !cell) continue;
        auto seen = visibleRect(*v);
        if (!seen) continue;

        if (control && enabledChain(*v)) {
            auto why = t::whyNotTappable(*v);
            if (!why.empty()) out.push_back({"untappable: " + stable(*v), why});
        }
        for (auto& [name, r] : bars)
            if (seen->intersects(r) && std::min(seen->maxY(), r.maxY()) - std::max(seen->minY(), r.minY()) >= 1) {
                out.push_back({"under a bar: " + stable(*v), t::describe(*v) + " lies under " + name});
                break;
            }
        // Short texts are numbers, words and headings; a long one may end in "…" by design.
        if (label && characters(label->text()) <= 16 && t::isCutOff(*label)) {
            auto b = label->bounds();
            out.push_back({"cut off: " + stable(*v), t::describe(*v) + " is cut off in its " + std::to_string(b.width()) +
                                                         " x " + std::to_string(b.height())});
        }
    }
    if (titled) {
        auto& item = const_cast<ui::ViewController&>(*titled).navigationItem();
        if (item.title().empty() && !item.titleView() && titled->title().empty())
            out.push_back({"no title", "the screen under a navigation bar has no title"});
    }
    return out;
}

// What a screen shows: controls, texts, rows, pages and pictures (bars and overlays aside).
bool isContent(const ui::View& v) {
    if (insideKind(v, isBar) || insideKind(v, isOverlay)) return false;
    if (auto* l = dynamic_cast<const ui::Label*>(&v)) return !l->text().empty();
    if (auto* i = dynamic_cast<const ui::ImageView*>(&v)) return i->image() != nullptr;
    return dynamic_cast<const ui::Control*>(&v) || dynamic_cast<const ui::TableViewCell*>(&v) ||
           dynamic_cast<const ui::WebView*>(&v) || dynamic_cast<const ui::TextView*>(&v);
}

// Views that run across the screen that shows them: lists, pages and bars.
bool spansItsScreen(const ui::View& v) {
    return dynamic_cast<const ui::TableView*>(&v) || dynamic_cast<const ui::WebView*>(&v) ||
           dynamic_cast<const ui::SearchBar*>(&v) || isBar(v);
}

// The checks at a width wider than the phone's, over the area a screen covers (window points)
// and what it shows there.
struct WidthCheck {
    const ui::View& screen;
    ui::Rect area;
    std::vector<ui::View::Ptr> content;

    std::vector<ui::View::Ptr> all(const std::function<bool(const ui::View&)>& pred) const {
        return t::findAll(pred, const_cast<ui::View*>(&screen));
    }
    bool spansArea(const ui::Rect& r) const { return r.minX() <= area.minX() + 0.5 && r.maxX() >= area.maxX() - 0.5; }
    std::string runs(const ui::Rect& r) const {
        std::ostringstream d;
        d << "runs from x " << r.minX() << " to " << r.maxX() << " of " << area.minX() << " to " << area.maxX();
        return d.str();
    }

    // What it shows does not stay in the phone's width at the left, and stands in the middle.
    void placed(std::vector<Finding>& out) const {
        double left = area.maxX(), right = area.minX();
        for (auto& v : content)
            if (auto r = visibleRect(*v)) left = std::min(left, r->minX()), right = std::max(right, r->maxX());
        if (left >= right) return;
        std::string where = "what it shows " + runs({left, 0, right - left, 1});
        if (right <= area.minX() + ui::Screen::kPhoneSize.width + 0.5)
            out.push_back({"in the phone's width at the left", where});
        else if (std::abs((left + right) / 2 - area.midX()) > area.width() / 8)
            out.push_back({"off the middle", where});
    }

    // No control, picture or box ends where the phone's screen ended with nothing to its right, in
    // a frame as wide as the screen (a column of the phone's width in the middle is laid out so on
    // purpose). A text is left out: a label sized to its text ends wherever its text does.
    void rightEdges(std::vector<Finding>& out) const {
        for (auto& v : all([](const ui::View& v) { return !dynamic_cast<const ui::Label*>(&v); })) {
            if (v.get() == &screen || insideKind(*v, isBar) || insideKind(*v, isOverlay)) continue;
            auto r = visibleRect(*v);
            double edge = r ? r->maxX() - area.minX() : 0;
            if (edge < ui::Screen::kPhoneSize.width - 40 || edge > ui::Screen::kPhoneSize.width + 0.5) continue;
            bool inWideFrame = true;
            for (const ui::View* a = v->superview(); a && a != &screen; a = a->superview()) {
                auto ra = visibleRect(*a);
                inWideFrame = inWideFrame && ra && spansArea(*ra);
            }
            bool rightOfIt = std::any_of(content.begin(), content.end(), [&](const ui::View::Ptr& u) {
                auto ru = visibleRect(*u);
                return ru && !u->isDescendantOfView(v.get()) && !v->isDescendantOfView(u.get()) &&
                       ru->minX() >= r->maxX() - 1 && ru->minY() < r->maxY() && ru->maxY() > r->minY();
            });
            if (inWideFrame && !rightOfIt)
                out.push_back({"at the phone's right edge: " + stable(*v), t::describe(*v) + " " + runs(*r) + ", nothing to its right"});
        }
    }

    // Lists, pages and bars run across it, or stand centred in a box of their own.
    void spans(std::vector<Finding>& out) const {
        for (auto& v : all(spansItsScreen)) {
            if (insideKind(*v, isOverlay) || (!isBar(*v) && insideKind(*v, isBar))) continue;
            auto r = visibleRect(*v);
            if (!r || v->frame().width() <= ui::Screen::kPhoneSize.width / 2) continue;
            if (!spansArea(*r) && std::abs(r->midX() - area.midX()) > 0.5)
                out.push_back({"narrower than its screen: " + stable(*v), t::describe(*v) + " " + runs(*r)});
        }
    }
};

// At a width wider than the phone's a screen lays out for it: it covers the width (a panel beside
// another screen, the side menu, is as wide as it is), and the checks above hold.
std::vector<Finding> widthFindingsOn(const ui::View& screen, bool panel) {
    std::vector<Finding> out;
    auto area = visibleRect(screen);
    if (!area) return out;
    if (!panel && area->width() < ui::Screen::bounds().width() - 0.5) {
        std::ostringstream d;
        d << t::describe(screen) << " runs from x " << area->minX() << " to " << area->maxX();
        out.push_back({"narrower than the screen", d.str()});
    }
    if (area->width() <= ui::Screen::kPhoneSize.width) return out;
    WidthCheck check{screen, *area, t::findAll(isContent, const_cast<ui::View*>(&screen))};
    check.placed(out);
    check.rightEdges(out);
    check.spans(out);
    return out;
}

// The fields a finger reaches on the screen now, top to bottom, then left to right.
std::vector<ui::View::Ptr> fieldsOnScreen() {
    auto fields = t::findAll([](const ui::View& v) { return v.isTextInput() && enabledChain(v) && t::whyNotTappable(v).empty(); });
    auto at = [](const ui::View::Ptr& v) { return v->convertRectToView(v->bounds(), nullptr).origin; };
    std::sort(fields.begin(), fields.end(), [&](const ui::View::Ptr& a, const ui::View::Ptr& b) {
        auto pa = at(a), pb = at(b);
        return std::abs(pa.y - pb.y) > 2 ? pa.y < pb.y : pa.x < pb.x;
    });
    return fields;
}

// A screen with fields, its first field tapped as a user starts typing: the field and the form's
// send control show above the keyboard, each taking its tap.
std::vector<Finding> keyboardFindingsOn(const std::string& id) {
    std::vector<Finding> out;
    auto fields = fieldsOnScreen();
    if (fields.empty()) return out;
    auto& first = *fields.front();
    t::tap(first);
    t::settle();
    if (!first.isFirstResponder()) return out;  // it opens a chooser of its own, not the keyboard
    if (auto why = t::whyNotTappable(first); !why.empty())
        out.push_back({"the edited field under the keyboard: " + stable(first), why});
    auto named = kSendControls.find(id);
    if (named == kSendControls.end()) {
        out.push_back({"no send control named", t::describe(first) + " takes the keyboard: name the control that sends the form"});
    } else if (!named->second.empty()) {
        auto send = t::findByIdentifier(named->second);
        if (!send) send = t::findByText(named->second);
        if (!send)
            out.push_back({"no send control: " + named->second, "nothing on screen is '" + named->second + "'"});
        else if (auto why = t::whyNotTappable(*send); !why.empty())
            out.push_back({"the send control under the keyboard: " + stable(*send), why});
    }
    t::pressEscape();
    return out;
}

TEST_P(AllScreensTest, EveryControlTakesItsTapAndNothingHidesUnderTheBars) {
    const auto& c = GetParam();
    const Opener opener = openerOf(c.id);
    auto made = ScreenRegistry::instantiate(c.id);
    ui::ViewController::Ptr vc;
    std::shared_ptr<ui::SidePanelController> container;
    std::shared_ptr<void> held;  // ends before the screen goes, whatever way the test ends
    if (made && !ScreenRegistry::isStandIn(made)) {
        vc = made;
        if (opener.hand) opener.hand(*vc);
        if (opener.hold) held = opener.hold(*vc);  // before the screen can start its work
        switch (opener.shown) {
            case Shown::Pushed:
            case Shown::Part: nav->pushViewController(vc, false); break;
            case Shown::Root: env.show(vc); break;
            case Shown::Overlay: ScreenRegistry::showOverlay(vc); break;
            case Shown::Modal: nav->presentViewController(vc, false); break;
            case Shown::LeftPanel:
                container = std::make_shared<ui::SidePanelController>();
                container->setCenterPanel(nav);
                container->setLeftPanel(vc);
                env.show(container);
                container->showLeftPanelAnimated(false);
                break;
        }
    }
    auto stillShown = [&] {
        switch (opener.shown) {
            case Shown::Pushed:
            case Shown::Part: return nav->topViewController() == vc;
            case Shown::Overlay:
            case Shown::Root: return vc->isViewLoaded() && vc->view()->window() && t::isVisible(*vc->view());
            case Shown::Modal: return nav->presentedViewController() == vc;
            case Shown::LeftPanel: return container->state() == ui::SidePanelController::State::LeftVisible;
        }
        return false;
    };
    auto settleAndDismissAlerts = [&] {
        for (int i = 0; i < 3; ++i) {
            waitFor([] { return AbstractService::requestsInFlight() == 0; }, 5);
            t::settle();
            while (auto a = t::visibleAlert()) {
                alerts.push_back(a->title() + "|" + a->message());
                a->dismissWithClickedButtonIndex(std::max(0, a->cancelButtonIndex()), false);
                t::settle();
            }
        }
    };
    std::string why;
    if (!vc) why = "the storyboard gives no screen";
    if (vc) {
        settleAndDismissAlerts();
        // What covers the screen at first, the user closes first, by taps and swipes.
        if (opener.first) {
            overlaysGone();
            opener.first(*vc);
            settleAndDismissAlerts();
        }
        t::wait(6);  // toasts hide themselves
        t::settle();
        if (auto* s = dynamic_cast<ExammingViewController*>(vc.get())) {
            // Its first pages load in real time, later on a loaded machine; the style notice
            // comes when they have, and the user taps it away.
            waitFor([s] { return s->loadNumberForTesting() == 0 && !s->isFirstHud(); }, 10);
            t::settle();
            if (t::findByIdentifier("styleLayer")) t::tapIdentifier("styleLayer");
            t::settle();
        }
        if (!stillShown()) {
            why = "it left or was covered at once";
            if (!alerts.empty()) why += " (alert " + alerts.front() + ")";
        }
    }
    if (!why.empty()) {
        std::cout << "could not open " << c.id << ": " << why << "\n";
        GTEST_SKIP() << "could not open " << c.id << ": " << why;
    }

    // A progress overlay lies over the screen until what it loads has come: the user waits for it.
    overlaysGone();

    // Under a navigation bar a screen has a title; a navigation controller's is its top screen's.
    const ui::ViewController* titled = nullptr;
    if (opener.shown == Shown::Pushed) titled = vc.get();
    if (auto* root = dynamic_cast<ui::NavigationController*>(vc.get()); root && opener.shown == Shown::Root)
        titled = root->topViewController().get();
    const ui::View* overlay = opener.shown == Shown::Overlay ? vc->view().get() : nullptr;

    std::set<std::string> expected;
    std::string prefix = c.id + (c.size == Size::Pad ? " pad " : " phone ");
    for (const auto& k : kKnownFindings)
        if (k.rfind(prefix, 0) == 0) expected.insert(k.substr(prefix.size()));
    std::set<std::string> seen;
    auto findings = findingsOn(titled, overlay);
    if (c.size == Size::Pad)
        for (auto& f : widthFindingsOn(*vc->view(), opener.shown == Shown::LeftPanel)) findings.push_back(f);
    for (auto& f : keyboardFindingsOn(c.id)) findings.push_back(f);
    for (const auto& f : findings) {
        seen.insert(f.key);
        if (!expected.count(f.key))
            ADD_FAILURE() << c.id << " (opened by " << opener.by << "): " << f.key << "\n    " << f.detail;
    }
    for (const auto& e : expected)
        if (!seen.count(e)) ADD_FAILURE() << c.id << ": the known finding \"" << e << "\" is gone: take it off the list";
    for (const auto& a : alerts) std::cout << c.id << " alerted: " << a << "\n";
}

INSTANTIATE_TEST_SUITE_P(Screens, AllScreensTest, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
}  // namespace screenstest
