// The exam menu, the chapter list, the mock exam, quick practice and the search in the browser,
// for the browser tests: the menu over the sample bank with the reference server in-process. In
// place of the answering screen a screen shows what it was handed (labels "handover": mode, redo
// mode and state; "handoverRun": length and position; "handoverName"; "handoverQuestion"); a bar
// button on the menu opens the search.
//
//   qbank-menu-host --home <dir> [--ui-port <n>]
#include <optional>
#include <string>
#include <vector>

#include "core/session/ScreenRegistry.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/PracticeScreens.h"
#include "practice/functions/SimulateExamsViewController.h"
#include "practice/answering/TestPager.h"
#include "tests/support/PageHost.h"

namespace {

// Where the answering screen will stand: it says what it was handed.
class HandOverScreen : public ui::ViewController, public ExammingEntry {
public:
    void setUp(const ExammingSetup& s) override {
        size_t at = 0;
        const auto& run = s.testPager->testArray;
        for (size_t i = 0; i < run.size(); ++i)
            if (run[i] == s.testPager->currentTest) at = i;
        lines_ = {"mode " + std::to_string(code(s.originalMode)) + " redo " + std::to_string(code(s.redoMode)) + " state " +
                      std::to_string(code(s.functionState)),
                  "questions " + std::to_string(run.size()) + " at " + std::to_string(at + 1),
                  "name " + s.chapterName.value_or(""), run.empty() ? "" : run[at]->MainTitle.value_or("")};
    }
    void viewDidLoad() override {
        setTitle("examming");
        view()->setBackgroundColor(ui::Color::whiteColor());
        const char* ids[] = {"handover", "handoverRun", "handoverName", "handoverQuestion"};
        for (size_t i = 0; i < lines_.size(); ++i) {
            auto label = std::make_shared<ui::Label>(
                ui::Rect{10, 80 + 30.0 * static_cast<double>(i), 300, i < 3 ? 24.0 : 120.0});
            label->setNumberOfLines(i < 3 ? 1 : 0);
            label->setIdentifier(ids[i]);
            label->setText(lines_[i]);
            view()->addSubview(label);
        }
    }

private:
    std::vector<std::string> lines_;
};

}  // namespace

int main(int argc, char** argv) {
    testhost::PageHost host("qbank-menu-host");
    if (auto status = host.start(argc, argv)) return *status;
    if (!host.startServer()) return 1;
    host.installSampleBank();
    host.makeDelegate();

    registerPracticeScreens();
    ScreenRegistry::registerScreen("examming", [] { return std::make_shared<HandOverScreen>(); });
    if (!host.startPage()) return 1;
    auto menu = ScreenRegistry::instantiate(SimulateExamsViewController::kIdentifier);
    std::weak_ptr<ui::ViewController> weakMenu = menu;
    menu->navigationItem().setRightBarButtonItem(
        std::make_shared<ui::BarButtonItem>("查找", ui::BarButtonItem::Style::Bordered, [weakMenu](ui::BarButtonItem&) {
            if (auto m = weakMenu.lock()) ScreenRegistry::push(*m, ScreenRegistry::instantiate("findTest"));
        }));
    return host.run(std::make_shared<ui::NavigationController>(menu));
}
