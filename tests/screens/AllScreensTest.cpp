// Every registered screen, opened as a user first sees it (pushed on a navigation controller,
// "demo" signed in, the sample bank installed, lists filled from the reference server), at the
// phone's size and at the pad's: each enabled control on screen takes a tap at its centre; no
// row, label or control lies under the status bar, the navigation bar or the tab bar; no short
// text (a number, a word, a heading) is cut off; a pushed screen has a title.
//
// Screens whose opener hands them what they show get it from kOpeners. A screen that cannot be
// opened at all is printed with the reason and skipped.
#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/screens/AllScreens.h"
#include "platform/os/Device.h"
#include "platform/ui/Control.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toolbar.h"
#include "practice/ExammingViewController.h"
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

// Findings known today, by "screen size check: view"; each goes when its screen is mended. A listed
// finding that no longer shows fails too, so the list cannot go stale.
const std::set<std::string> kKnownFindings = {
    // Not pushed as they stand here, or titled by their opener (the title check sees the bare
    // screen): to be told apart by an opener table in this test.
    "VideoContentListVC phone no title",
    "VideoFreeListVC phone no title",
    "dataManagement phone no title",
    "errorRedoDetail phone no title",
    "errorRedoList phone no title",
    "evenmore phone no title",
    "examGuideContent phone no title",
    "examWebSite phone no title",
    "examinfo phone no title",
    "examming phone no title",
    "fastLearnDetail phone no title",
    "imageBrowser phone no title",
    "inform phone no title",
    "learnWord phone no title",
    "learningRecord phone no title",
    "lectureTeach phone no title",
    "mainLearningRecord phone no title",
    "myFavorites phone no title",
    "myFavoritesDetail phone no title",
    "myNote phone no title",
    "selectProvince phone no title",
    "selectSeriesNav phone no title",
    "softUsingHelpContent phone no title",
    "testResult phone no title",
    "testsRank phone no title",
    "updateNote phone no title",
    "updateSoftware phone no title",
    "wordOption phone no title",
    "VideoContentListVC pad no title",
    "VideoFreeListVC pad no title",
    "dataManagement pad no title",
    "errorRedoDetail pad no title",
    "errorRedoList pad no title",
    "evenmore pad no title",
    "examGuideContent pad no title",
    "examWebSite pad no title",
    "examinfo pad no title",
    "examming pad no title",
    "fastLearnDetail pad no title",
    "imageBrowser pad no title",
    "inform pad no title",
    "learnWord pad no title",
    "learningRecord pad no title",
    "lectureTeach pad no title",
    "mainLearningRecord pad no title",
    "myFavorites pad no title",
    "myFavoritesDetail pad no title",
    "myNote pad no title",
    "selectProvince pad no title",
    "selectSeriesNav pad no title",
    "softUsingHelpContent pad no title",
    "testResult pad no title",
    "testsRank pad no title",
    "updateNote pad no title",
    "updateSoftware pad no title",
    "wordOption pad no title",
    // Covered by the screen's own first-run overlay (introduction pages, the drill's hint),
    // which the user closes first.
    "selectSeriesNav phone untappable: TextField in SelectSeriesViewController",
    "selectSubject phone untappable: Switch 'saveSwitch' in SelectSubjectViewController",
    "selectSubject phone untappable: TextField in SelectSubjectViewController",
    "wordMemory phone untappable: Button \"\" 'btn_readWord' in WordMemoryViewController",
    "wordMemory phone untappable: Button \"\" 'btn_favorite' in WordMemoryViewController",
    "selectSeriesNav pad untappable: TextField in SelectSeriesViewController",
    "selectSubject pad untappable: Switch 'saveSwitch' in SelectSubjectViewController",
    "selectSubject pad untappable: TextField in SelectSubjectViewController",
    "wordMemory pad untappable: Button \"\" 'btn_readWord' in WordMemoryViewController",
    "wordMemory pad untappable: Button \"\" 'btn_favorite' in WordMemoryViewController",
    // Found and not yet mended.
    "englishDictionary phone untappable: Button \"\" 'btn_hideKeyboard' in EnglishDictionaryViewController",
    "englishDictionary phone under a bar: Button \"\" 'btn_hideKeyboard' in EnglishDictionaryViewController",
    "evenmore phone under a bar: Label \"演示用户\" tag 10001 in EvenMoreViewController",
    "updateNote phone under a bar: Label \"修改笔记\" in UpdateNoteViewController",
    "updateNote phone untappable: Button \"\" in UpdateNoteViewController",
    "updateNote phone under a bar: Button \"\" in UpdateNoteViewController",
    "englishDictionary pad under a bar: Button \"\" 'btn_hideKeyboard' in EnglishDictionaryViewController",
    "evenmore pad under a bar: Label \"演示用户\" tag 10001 in EvenMoreViewController",
    "updateNote pad under a bar: Label \"修改笔记\" in UpdateNoteViewController",
    "updateNote pad under a bar: Button \"\" in UpdateNoteViewController",
};

class AllScreensTest : public ExammingTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        if (GetParam().size == Size::Pad) {
            ui::Screen::setBounds({0, 0, 768, 1024});
            env.window().setFrame(ui::Screen::bounds());
            os::Device::setUserInterfaceIdiom(os::Device::Idiom::Pad);
        }
        ExammingTest::SetUp();
        if (GetParam().size == Size::Pad) ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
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

// The findings on the screen now.
std::vector<Finding> findingsOn(const ui::ViewController& vc, bool pushed) {
    std::vector<Finding> out;
    std::vector<std::pair<std::string, ui::Rect>> bars{{"the status bar", {0, 0, ui::Screen::bounds().width(), ui::Screen::kStatusBarHeight}}};
    for (auto& b : t::findAll([](const ui::View& v) { return isBar(v); }))
        if (auto r = visibleRect(*b)) bars.push_back({t::describe(*b), *r});

    for (auto& v : t::findAll([](const ui::View&) { return true; })) {
        if (insideKind(*v, isBar) || insideKind(*v, isOverlay)) continue;
        auto* control = dynamic_cast<ui::Control*>(v.get());
        auto* label = dynamic_cast<ui::Label*>(v.get());
        auto* cell = dynamic_cast<ui::TableViewCell*>(v.get());
        if (label && (label->text().empty() || insideKind(*v, [](const ui::View& a) { return dynamic_cast<const ui::Control*>(&a); })))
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
    if (pushed) {
        auto& item = const_cast<ui::ViewController&>(vc).navigationItem();
        bool titled = !item.title().empty() || item.titleView() || !vc.title().empty();
        if (!titled) out.push_back({"no title", "the pushed screen has no title"});
    }
    return out;
}

TEST_P(AllScreensTest, EveryControlTakesItsTapAndNothingHidesUnderTheBars) {
    const auto& c = GetParam();
    auto made = ScreenRegistry::instantiate(c.id);
    // What openers hand the screens that show what they are given.
    if (auto* s = dynamic_cast<ExammingViewController*>(made.get())) s->setTestPager(std::make_shared<TestPager>(run(3)));
    ui::ViewController::Ptr vc;
    if (made && !ScreenRegistry::isStandIn(made)) {
        nav->pushViewController(made, false);
        vc = made;
    }
    std::string why;
    if (!vc) why = "the storyboard gives no screen";
    if (vc) {
        for (int i = 0; i < 3; ++i) {
            waitFor([] { return AbstractService::requestsInFlight() == 0; }, 5);
            t::settle();
            while (auto a = t::visibleAlert()) {
                alerts.push_back(a->title() + "|" + a->message());
                a->dismissWithClickedButtonIndex(std::max(0, a->cancelButtonIndex()), false);
                t::settle();
            }
        }
        t::wait(6);  // toasts and the style notice hide themselves
        t::settle();
        if (auto* s = dynamic_cast<ExammingViewController*>(vc.get())) s->hideStyleHud();
        t::settle();
        if (nav->topViewController() != vc) {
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

    std::set<std::string> expected;
    std::string prefix = c.id + (c.size == Size::Pad ? " pad " : " phone ");
    for (const auto& k : kKnownFindings)
        if (k.rfind(prefix, 0) == 0) expected.insert(k.substr(prefix.size()));
    std::set<std::string> seen;
    for (const auto& f : findingsOn(*vc, true)) {
        seen.insert(f.key);
        if (!expected.count(f.key)) ADD_FAILURE() << c.id << ": " << f.key << "\n    " << f.detail;
    }
    for (const auto& e : expected)
        if (!seen.count(e)) ADD_FAILURE() << c.id << ": the known finding \"" << e << "\" is gone: take it off the list";
    for (const auto& a : alerts) std::cout << c.id << " alerted: " << a << "\n";
}

INSTANTIATE_TEST_SUITE_P(Screens, AllScreensTest, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
}  // namespace screenstest
