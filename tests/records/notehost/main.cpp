// The notes screens in the browser, for the browser test and for walking them by hand: the
// sample bank in the home, "student1" signed in against the reference server (in-process), and a
// small menu that opens question 11 on the answering screen (whose notes button opens its notes)
// or my notes, the way the home screen's grid does.
//
//   qbank-notes-host --home <dir> [--ui-port <n>]
#include <string>

#include "core/net/AbstractService.h"
#include "core/net/ServerApi.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/PracticeScreens.h"
#include "practice/functions/TestBuilder.h"
#include "practice/answering/TestPager.h"
#include "records/notes/MainNoteViewController.h"
#include "records/notes/NoteScreens.h"
#include "tests/support/PageHost.h"

namespace {

class MenuScreen : public ui::ViewController {
public:
    void loadView() override {
        auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
        root->setBackgroundColor(ui::Color::white(0.95));
        setTitle("笔记");
        auto weak = weakSelf<MenuScreen>();
        auto button = [&](const char* title, double y, void (MenuScreen::*action)()) {
            auto b = root->add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{60, y, 200, 44});
            b->setTitle(title);
            b->addTarget(weak, ui::TouchUpInside, [weak, action](ui::Control&) {
                if (auto self = weak.lock()) ((*self).*action)();
            });
        };
        button("练习第11题", 120, &MenuScreen::practice);
        button("我的笔记", 190, &MenuScreen::myNotes);
        setView(root);
    }

    // Question 11 in practice, as a note's question opens.
    void practice() {
        auto reply = std::make_shared<AbstractService>()->doGetSynchronousRequest(
            ServerApi::apiUrl("1.0/json/exam/FTbyAID/%@/%@", {"quenlowcore", "11"}));
        auto questions = TestBuilder::changeJSonToTestArrayByDB(reply["Body"]);
        if (!questions || questions->empty()) return os::log::error("question 11 did not come");
        pushExamming(*this, {.testPager = std::make_shared<TestPager>(*questions), .unSaveRecord = true});
    }
    void myNotes() {
        if (auto vc = ScreenRegistry::instantiate(MainNoteViewController::kIdentifier)) ScreenRegistry::push(*this, vc);
    }
};

}  // namespace

int main(int argc, char** argv) {
    testhost::PageHost host("qbank-notes-host");
    if (auto status = host.start(argc, argv)) return *status;
    if (!host.startServer()) return 1;
    host.installSampleBank();
    if (!host.signIn()) return 1;

    registerPracticeScreens();
    registerNoteScreens();
    if (!host.startPage()) return 1;
    return host.run(std::make_shared<ui::NavigationController>(std::make_shared<MenuScreen>()));
}
