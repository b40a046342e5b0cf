// The question pages in the browser, for the browser tests: the answering screen's stand-in over
// a run from a bank, drawn by the renderer, with the reference server (in-process) serving the
// pictures. Buttons page through the run and switch the mode; below the pages the font size and
// the night style are chosen as in the settings (each change, as a change of mode, starts the run
// afresh); a label lists the calls the pages make (their count and the last four; each is also
// printed as "call: <name>"), the question on screen and its state.
//
//   qbank-practice-host --home <dir> [--ui-port <n>] [--mode 0|1|2] [--bank sample|hostile|rows] [--remote <url>]
//                       [--idiom phone|pad]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/session/QBHelper.h"
#include "core/store/BaseDAO.h"
#include "platform/os/CommandLine.h"
#include "platform/os/Device.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/Timer.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "practice/PracticeScreens.h"
#include "practice/functions/TestBuilder.h"
#include "tests/practice/StandInScreen.h"
#include "tests/support/PageHost.h"
#include "tools/bankmaker/BankWriter.h"
#include "tools/bankmaker/Pictures.h"

namespace fs = std::filesystem;
using os::Value;

namespace {

const char* const kModes[] = {"练习", "考试", "阅读"};
// The font sizes the settings offer: the segment's title and the name the settings keep.
const std::pair<const char*, const char*> kFontSizes[] = {
    {"小号", "小号"}, {"中号", "中号（默认）"}, {"大号", "大号"}, {"特大", "特大"}, {"超大", "超大"}};

class HostScreen : public practicetest::StandInScreen {
public:
    void loadView() override {
        const ui::Size screen = ui::Screen::bounds().size;
        pageArea = {0, 60, screen.width, screen.height - 144};
        StandInScreen::loadView();
        auto root = view();
        root->setBackgroundColor(ui::Color::white(0.93));
        auto button = [&](const char* title, double x, std::function<void()> action) {
            auto b = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{x, 24, 64, 32});
            b->setTitle(title);
            b->addTarget(ui::TouchUpInside, [action](ui::Control&) { action(); });
            root->addSubview(b);
        };
        button("上一题", 4, [this] { show(current - 1); });
        button("下一题", 72, [this] { show(current + 1); });
        modes = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{kModes[0], kModes[1], kModes[2]});
        modes->setFrame({142, 24, 174, 32});
        modes->setSelectedSegmentIndex(mode);
        modes->addTarget(ui::ValueChanged, [this](ui::Control&) {
            mode = modes->selectedSegmentIndex();
            restart();
        });
        root->addSubview(modes);
        auto& defaults = os::UserDefaults::standardUserDefaults();
        std::vector<std::string> sizes;
        int size = 1;
        for (const auto& [title, name] : kFontSizes) {
            if (defaults.stringForKey("fontSize") == name) size = static_cast<int>(sizes.size());
            sizes.emplace_back(title);
        }
        const double below = pageArea.maxY() + 4;
        fontSizes = std::make_shared<ui::SegmentedControl>(sizes);
        fontSizes->setFrame({4, below, 220, 26});
        fontSizes->setSelectedSegmentIndex(size);
        fontSizes->addTarget(ui::ValueChanged, [this](ui::Control&) {
            os::UserDefaults::standardUserDefaults().setObject(
                os::Value(kFontSizes[fontSizes->selectedSegmentIndex()].second), "fontSize");
            restart();
        });
        root->addSubview(fontSizes);
        styles = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"日间", "夜间"});
        styles->setFrame({228, below, 88, 26});
        styles->setSelectedSegmentIndex(defaults.boolForKey("isNightMode") ? 1 : 0);
        styles->addTarget(ui::ValueChanged, [this](ui::Control&) {
            os::UserDefaults::standardUserDefaults().setBool(styles->selectedSegmentIndex() == 1, "isNightMode");
            restart();
        });
        root->addSubview(styles);
        status = std::make_shared<ui::Label>(ui::Rect{4, below + 30, screen.width - 8, 48});
        status->setFont(ui::Font::systemFontOfSize(11));
        status->setNumberOfLines(3);
        status->setIdentifier("status");
        root->addSubview(status);
        onCall = [this](const std::string& call) {
            std::printf("call: %s\n", call.c_str());
            std::fflush(stdout);
            updateStatus();
        };
    }
    // The first pages load once a browser page draws the window: loaded before, they would
    // finish as headless ones and their after-load steps would reach no page.
    void viewDidLoad() override {
        std::weak_ptr<HostScreen> weak = std::static_pointer_cast<HostScreen>(shared_from_this());
        os::Timer::scheduled(0.2, true, [weak](os::Timer& t) {
            auto self = weak.lock();
            if (!self || !self->hasPage || !self->hasPage()) return;
            t.invalidate();
            os::Timer::scheduled(0.3, false, [weak](os::Timer&) {
                if (auto s = weak.lock()) s->show(0);
            });
        });
    }
    std::function<bool()> hasPage;

    // The favourite toggle as the answering screen does it: the flag at once, then the page's icons.
    void favClick() override {
        StandInScreen::favClick();
        auto q = pager->currentTest;
        if (!q) return;
        q->IsFav = !q->IsFav;
        QBHelper::jsClickType(*webViews[slotOf(current)], q->IsFav ? 4 : 5);
    }
    void saveToLastLearningRecord() override {
        StandInScreen::saveToLastLearningRecord();
        updateStatus();
    }

    // The pages around question index, each in the web view of its index modulo 3.
    void show(int index) {
        int count = static_cast<int>(pager->testArray.size());
        if (index < 0 || index >= count) return;
        current = index;
        pager->currentTest = pager->testArray[static_cast<size_t>(index)];
        for (int k = std::max(0, index - 1); k <= std::min(count - 1, index + 1); ++k) {
            if (shown[slotOf(k)] == k) continue;  // its page is there already
            shown[slotOf(k)] = k;
            loadPage(slotOf(k), static_cast<size_t>(k));
        }
        scroll->setContentOffset({pageArea.width() * index, 0});
        updateStatus();
    }

private:
    static int slotOf(int index) { return index % 3; }
    // The run afresh, unanswered, its pages built again where it stands.
    void restart() {
        for (auto& q : pager->testArray) {
            q->state = 0;
            q->reply.reset();
        }
        std::fill(std::begin(shown), std::end(shown), -1);
        show(current);
    }
    void updateStatus() {
        if (!status) return;
        auto q = pager->testArray.empty() ? nullptr : pager->testArray[static_cast<size_t>(current)];
        std::string text = "question " + std::to_string(current + 1) + "/" + std::to_string(pager->testArray.size());
        if (q)
            text += " " + q->type.value_or("") + " state=" + std::to_string(q->state) + " reply=" + q->reply.value_or("-") +
                    (q->IsFav ? " fav" : "");
        // The count and the last four, so that the label never runs out of room.
        text += "\ncalls " + std::to_string(calls.size()) + ":";
        for (size_t i = calls.size() > 4 ? calls.size() - 4 : 0; i < calls.size(); ++i) text += " " + calls[i];
        status->setText(text);
    }

    int current = 0;
    int shown[3] = {-1, -1, -1};  // the question in each web view
    std::shared_ptr<ui::SegmentedControl> modes, fontSizes, styles;
    std::shared_ptr<ui::Label> status;
};

// One question row of a bank, enciphered under key.
bankmaker::QuestionRow rowOf(std::int64_t aid, const std::string& type, const Value& object, const std::string& key) {
    return {aid, "h" + std::to_string(aid), type, aid, std::nullopt, 0, bankmaker::encipher(object.toJson(), key).value()};
}

// A question's options: {"Name", "Text"} in order.
Value optionsOf(std::vector<std::pair<std::string, std::string>> options) {
    Value list = Value::array();
    for (auto& [n, t] : options) list.push_back(Value::object({{"Name", n}, {"Text", t}}));
    return list;
}

// A bank whose options are short (a row mostly empty on its right) and long (two lines and more at
// every font size, on the phone and on the pad), one of them a paragraph of the bank's markup:
// three single-choice questions and a multiple-choice one, for the rows' taps.
bool writeRowsBank(const fs::path& path, std::string* error) {
    const std::string key = "Rows1234";
    const std::string lived = "She has lived here for ten years.";
    const std::string longer =
        "She has been living in the small town by the river for ten years, since the spring her family moved there "
        "from the north, and she still walks to the old bookshop on the corner every morning before work.";
    auto question = [&](std::int64_t aid, const char* title, Value options, const char* answer) {
        return Value::object({{"AID", aid}, {"ID", aid}, {"Title", title}, {"Items", std::move(options)}, {"Answer", answer},
                              {"Explain", "略"}});
    };
    bankmaker::Bank bank;
    bank.versions = {{3, bankmaker::versionTime(key, 3, "K3v7Q").value(), 1}};
    bank.questions = {
        rowOf(951, "ATEST",
              question(951, "Which sentence tells of her life in the town?",
                       optionsOf({{"A", lived}, {"B", longer}, {"C", "No."}, {"D", "Yes."}}), "B"),
              key),
        rowOf(952, "ATEST", question(952, "Choose the word: ____ Monday.", optionsOf({{"A", "in"}, {"B", "on"}, {"C", "at"}}), "B"),
              key),
        rowOf(954, "ATEST",
              question(954, "Which tells of her life?", optionsOf({{"A", "No."}, {"B", "<p>" + longer + "</p>"}}), "B"), key),
        rowOf(953, "XTEST",
              question(953, "Which are right?", optionsOf({{"A", "water"}, {"B", longer}, {"C", lived}, {"D", "chair"}}), "AB"),
              key),
    };
    return bankmaker::writeBank(path, bank, error);
}

Value rowsRun() {
    return Value::object({{"Sessions", Value::array({
                                           Value::object({{"Type", "ATEST"}, {"StyleID", 1}, {"ATestid", "951,952,954"}}),
                                           Value::object({{"Type", "XTEST"}, {"StyleID", 2}, {"XTestid", "953"}}),
                                       })}});
}

// Everything a text can point at that would load without a click: a picture, a style sheet, a
// sound, CSS url() in an attribute and in a style element (with an import), and a remote host.
// Each address names "probe"; besides them the text shows a picture of the bank's own.
std::string probes(const std::string& remote) {
    return "<img src=\"probe-img.png\"><img src=\"" + remote +
           "/probe-remote.png\">"
           "<link rel=\"stylesheet\" href=\"probe-link.css\"><link rel=\"stylesheet\" href=\"" +
           remote +
           "/probe-remote.css\">"
           "<audio src=\"probe-audio.wav\" preload=\"auto\" autoplay></audio>"
           "<audio><source src=\"" +
           remote +
           "/probe-remote.wav\"></audio>"
           "<span id=\"probeAttr\" style=\"display:inline-block;width:20px;height:20px;"
           "background-image:url(probe-attr.png)\">&nbsp;</span>"
           "<style>@import url(probe-import.css); #MainTitle_Area { background-image: url(" +
           remote +
           "/probe-style.png); }"
           "@font-face { font-family: probe; src: url(probe-font.ttf); } body { font-family: probe; }</style>"
           "见图[q'\"><b>.png]";
}

// A bank whose texts try to run script, navigate and break out of their places, load what they
// point at (from remote, the address of a host the test watches), and lead the question view to
// the app's settings file (settings, its file URL).
bool writeHostileBank(const fs::path& path, const std::string& remote, const std::string& settings, std::string* error) {
    const std::string key = "Hostile1";
    // A link a finger can find, opening where target says.
    auto link = [](const char* id, const char* target, const std::string& href) {
        return std::string("<a id=\"") + id + "\" href=\"" + href + "\"" + (*target ? std::string(" target=\"") + target + "\"" : "") +
               " style=\"display:inline-block;margin:4px;padding:8px;background:#fc0\">查看设置</a>";
    };
    bankmaker::Bank bank;
    bank.versions = {{3, bankmaker::versionTime(key, 3, "K3v7Q").value(), 1}};
    bank.questions = {
        rowOf(901, "ATEST",
              Value::object(
                  {{"AID", 901},
                   {"ID", 901},
                   {"Title",
                    "懒加载<img loading=\"lazy\" src=\"x\" onerror=\"markClick(this)\"><svg onload=\"favClick()\"></svg>"
                    "<meta http-equiv=\"refresh\" content=\"1;url=qbprotocol://chongzuoClick/\">"
                    "见图[q'\"><b>.png]"},
                   {"Items",
                    optionsOf({{"A\"><img src=x onerror=favClick()>", "<script>location.href='qbprotocol://markClick/'</script>甲"},
                           {"B'", "<iframe src=\"qbprotocol://favClick/\"></iframe>乙"}})},
                   {"Answer", "B'"},
                   {"Explain", "<object data=\"qbprotocol://noteClick/\"></object><embed src=\"x\">解释"}}),
              key),
        rowOf(902, "XTEST",
              Value::object({{"AID", 902},
                             {"ID", 902},
                             {"Title",
                              "<details open ontoggle=\"markClick(this)\">多选</details>"
                              "<style><b title=\"</style><img src=x onerror=markClick(this)>\"></style>"},
                             {"Items", optionsOf({{"A", "<base href=\"qbprotocol://favClick/\">一"},
                                              {"B", "<img src=x onerror=noteClick(this)>二"}})},
                             {"Answer", "AB"},
                             {"Explain", "<frame src=\"qbprotocol://favClick/\">"}}),
              key),
        rowOf(903, "JDTEST",
              Value::object({{"AID", 903},
                             {"ID", 903},
                             {"Title", "<input autofocus onfocus=\"getTextarea()\">简答" + probes(remote)},
                             {"Answer", "</textarea><img src=x onerror=\"markClick(this)\">"},
                             {"Explain", "略"}}),
              key),
        rowOf(904, "ATEST",
              Value::object({{"AID", 904},
                             {"ID", 904},
                             {"Title", link("settings", "", settings) + link("top", "_top", settings) +
                                           link("blank", "_blank", settings) + "链接"},
                             {"Items", optionsOf({{"A", "甲"}, {"B", "乙"}})},
                             {"Answer", "A"},
                             {"Explain", "略"}}),
              key),
    };
    return bankmaker::writeBank(path, bank, error);
}

Value sampleRun() {
    auto session = [](const char* type, const char* idKey, const char* ids, int styleId, const char* description) {
        return Value::object(
            {{"Type", type}, {"Style", type}, {"StyleID", styleId}, {"Description", description}, {idKey, ids}});
    };
    return Value::object({{"Sessions", Value::array({
                                           session("ATEST", "ATestid", "25,26", 1, "每题有四个备选答案，请选出一个最佳答案。"),
                                           session("A3TEST", "A3Testid", "21", 4, "阅读短文，根据短文内容回答问题。"),
                                           session("BTEST", "BTestid", "23", 5, "每组题目共用一组备选答案。"),
                                           session("XTEST", "XTestid", "9", 2, "每题有两个或两个以上正确答案。"),
                                           session("PDTEST", "PDTestid", "14", 3, "判断下列说法是否正确。"),
                                           session("JDTEST", "JDTestid", "31", 6, "按要求翻译下列句子。"),
                                           session("TKTEST", "TKTestid", "35", 7, "根据句意填写单词。"),
                                       })}});
}

Value hostileRun() {
    return Value::object({{"Sessions", Value::array({
                                           Value::object({{"Type", "ATEST"},
                                                          {"StyleID", 1},
                                                          {"Description", "<img src=x onerror=favClick()>说明"},
                                                          {"ATestid", "901"}}),
                                           Value::object({{"Type", "XTEST"}, {"StyleID", 2}, {"XTestid", "902"}}),
                                           Value::object({{"Type", "JDTEST"}, {"StyleID", 3}, {"JDTestid", "903"}}),
                                           Value::object({{"Type", "ATEST"}, {"StyleID", 4}, {"ATestid", "904"}}),
                                       })}});
}

}  // namespace

int main(int argc, char** argv) {
    testhost::PageHost host("qbank-practice-host");
    int mode = 0;
    std::string bankKind = "sample";
    std::string remote = "http://192.0.2.1";
    os::Device::Idiom idiom = os::Device::Idiom::Phone;
    host.commandLine()
        .option("--mode", "<0|1|2>", "the answering mode", os::CommandLine::number(mode, 2))
        .option("--bank", "<sample|hostile|rows>", "the bank of the run",
                [&bankKind](std::string_view v) {
                    bankKind = std::string(v);
                    return v == "sample" || v == "hostile" || v == "rows";
                })
        .option("--idiom", "<phone|pad>", "the device (default phone)",
                [&idiom](std::string_view v) {
                    auto named = os::Device::idiomNamed(v);
                    if (named) idiom = *named;
                    return named == os::Device::Idiom::Phone || named == os::Device::Idiom::Pad;
                })
        .option("--remote", "<url>", "the remote host the hostile bank points at", [&remote](std::string_view v) {
            remote = std::string(v);
            return v.rfind("http://", 0) == 0;
        });
    if (auto status = host.start(argc, argv)) return *status;
    if (idiom == os::Device::Idiom::Pad) {
        os::Device::setUserInterfaceIdiom(idiom);
        ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
        ui::Screen::setBounds({{0, 0}, ui::Screen::kPadSize});
    }
    if (!host.startServer()) return 1;  // it serves the pictures
    host.installSampleBank();
    if (bankKind == "hostile") {
        std::string error;
        const std::string settings = "file://" + (os::Paths::home() / "Library/Preferences/qbank.plist").string();
        if (!writeHostileBank(BaseDAO().getDBPath("").value(), remote, settings, &error)) {
            os::log::error(error);
            return 1;
        }
        // A wide picture whose name is full of quotes, to be shown and tapped.
        std::ofstream(fs::path(QBHelper::imageSavePath().value()) / "q'\"><b>.png", std::ios::binary)
            << bankmaker::makePng(400, 120, 9);
    } else if (bankKind == "rows") {
        std::string error;
        if (!writeRowsBank(BaseDAO().getDBPath("").value(), &error)) {
            os::log::error(error);
            return 1;
        }
    }
    auto run = TestBuilder::changeJSonToTestArrayByDB(bankKind == "hostile" ? hostileRun()
                                                      : bankKind == "rows"  ? rowsRun()
                                                                            : sampleRun());

    registerPracticeScreens();
    if (!host.startPage()) return 1;
    auto screen = std::make_shared<HostScreen>();
    screen->pager = std::make_shared<TestPager>(run);
    screen->mode = mode;
    screen->hasPage = [&host] { return host.page().hasPage(); };
    return host.run(screen);
}
