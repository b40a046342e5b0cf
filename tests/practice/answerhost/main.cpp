// The answering screen in the browser, for the browser tests and for walking it by hand: the
// sample bank in the home, "student1" signed in against the reference server (in-process), and a
// small menu that opens a chapter's practice or test the way the chapter list does. Each answer
// log the server receives is printed as "replylog <json>".
//
//   qbank-answer-host --home <dir> [--ui-port <n>] [--chapter <id>]
#include <cstdio>
#include <optional>
#include <string>

#include "core/net/AbstractService.h"
#include "core/net/ServerApi.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/PracticeScreens.h"
#include "practice/functions/TestBuilder.h"
#include "practice/answering/TestPager.h"
#include "tests/support/PageHost.h"

namespace {

class MenuScreen : public ui::ViewController {
public:
    std::string chapter = "100";

    void loadView() override {
        auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
        root->setBackgroundColor(ui::Color::white(0.95));
        setTitle("章节");
        auto weak = std::weak_ptr<MenuScreen>(std::static_pointer_cast<MenuScreen>(shared_from_this()));
        auto button = [&](const char* title, double y, bool test) {
            auto b = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{60, y, 200, 44});
            b->setTitle(title);
            b->addTarget(weak, ui::TouchUpInside, [weak, test](ui::Control&) {
                if (auto self = weak.lock()) self->open(test);
            });
            root->addSubview(b);
        };
        button("章节练习", 120, false);
        button("章节测试", 190, true);
        setView(root);
    }

    // As the chapter list opens a chapter: its test from the server, built from the bank.
    void open(bool test) {
        auto reply = std::make_shared<AbstractService>()->doGetSynchronousRequest(
            ServerApi::apiUrl("1.0/json/exam/%@/Chapter/Test/%@", {"quenlowcore", chapter}));
        auto questions = TestBuilder::changeJSonToTestArrayByDB(reply["Body"]);
        if (!questions) return os::log::error("the chapter's test did not come");
        if (auto app = QBHelper::getAppdelegate())
            app->setCurrentModule(test ? StudyFunction::ChapterTest : StudyFunction::ChapterPractice);
        pushExamming(*this, {.testPager = std::make_shared<TestPager>(*questions),
                             .originalMode = test ? ExamMode::Test : ExamMode::Practice,
                             .chapterName = reply["Body"]["Name"].stringValue(),
                             .chapterID = chapter,
                             .testsJSON = reply,
                             .functionState = test ? StudyFunction::ChapterTest : StudyFunction::ChapterPractice,
                             .isAllow = true,
                             .chapterPractice = !test});
    }
};

}  // namespace

int main(int argc, char** argv) {
    testhost::PageHost host("qbank-answer-host");
    std::optional<std::string> chapter;
    host.commandLine().option("--chapter", "<id>", "the chapter whose test opens (default 100)",
                              os::CommandLine::text(chapter));
    if (auto status = host.start(argc, argv)) return *status;
    if (!host.startServer()) return 1;
    host.server().setReplyLogObserver([](const refserver::ReplyLog& log) {
        std::printf("replylog %s\n", log.body.toJson().c_str());
        std::fflush(stdout);
    });
    host.installSampleBank();
    if (!host.signIn()) return 1;

    registerPracticeScreens();
    if (!host.startPage()) return 1;
    auto menu = std::make_shared<MenuScreen>();
    if (chapter) menu->chapter = *chapter;
    return host.run(std::make_shared<ui::NavigationController>(menu));
}
