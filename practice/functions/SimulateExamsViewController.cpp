/*
 * Builds the exam menu's four buttons and routes each tap to its screen. An entry first checks
 * that the subject's bank exists, offering the download instead when it does not. It then sets the
 * app's current module and, if the home screen holds a record for that module, shows the resume
 * offer instead of opening anything. The declined offer relies on state set by the tap:
 * isChapterOnExam_ and which chapter button is selected. Also lays out
 * ExamInterfaceViewController's top view.
 */
#include "practice/functions/SimulateExamsViewController.h"

#include <algorithm>

#include "bank/QBHelperUpdate.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBAppStatistics.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/Layout.h"
#include "platform/ui/NavigationController.h"
#include "practice/functions/ChaptListViewController.h"
#include "practice/functions/ExamSettingViewControllers.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/functions/FastLearnViewControllers.h"
#include "practice/answering/TestPager.h"

void SimulateExamsViewController::viewDidLoad() {
    setTitle("模拟考场");
    auto v = view();
    v->setBackgroundColor(ui::Color::whiteColor());
    auto weak = weakSelf<SimulateExamsViewController>();
    // Each button is 240 wide and centred, with tops 70 apart (100, 170, 240, 310); the tap calls
    // the given member function on this, with weak as the target handed to addTarget.
    auto entry = [&](const char* title, const char* id, double y, void (SimulateExamsViewController::*action)()) {
        auto b = v->add<ui::Button>(ui::Button::Type::RoundedRect,
                                    ui::Rect(ui::centredX(v->bounds().width(), 240), y, 240, 50));
        b->setTitle(title);
        b->setIdentifier(id);
        b->addTarget(weak, ui::TouchUpInside, [this, action](ui::Control&) { (this->*action)(); });
        return b;
    };
    // Only the two chapter buttons are kept: their selected flags remember whether test or
    // practice was tapped last, which the declined resume offer reads.
    btnChapterPratice_ = entry("章节练习", "toChapterPratice", 100, &SimulateExamsViewController::toChapterPratice);
    btnChapter_ = entry("章节测试", "toChapter", 170, &SimulateExamsViewController::toChapter);
    entry("模拟考试", "toExamSetting1", 240, &SimulateExamsViewController::toExamSetting1);
    entry("快速练习", "toFastLearning", 310, &SimulateExamsViewController::toFastLearning);
}

void SimulateExamsViewController::viewWillAppear(bool) {
    // Asks again each time the menu appears, so later isHaveRecord checks see the user's latest
    // record.
    if (auto home = homeScreen()) home->getLastLearningRecordByUser();
}

std::shared_ptr<HomeScreen> SimulateExamsViewController::homeScreen() {
    auto app = QBHelper::getAppdelegate();
    // Null when there is no app delegate or its main interface is not a HomeScreen.
    return app ? std::dynamic_pointer_cast<HomeScreen>(app->mainInterfaceVC()) : nullptr;
}

void SimulateExamsViewController::toChapterPratice() { chapterEntry(false); }
void SimulateExamsViewController::toChapter() { chapterEntry(true); }

// Example: toChapter gives test = true, so btnChapter_ is selected, the module is ChapterTest, and
// with a saved record the offer's decline opens the chapter list in test mode.
void SimulateExamsViewController::chapterEntry(bool test) {
    if (!QBHelperUpdate::isHavefileName()) return downLibrary();
    btnChapter_->setSelected(test);
    btnChapterPratice_->setSelected(!test);
    // Zero sends a declined offer to the chapter list rather than to the identifier.
    isChapterOnExam_ = 0;
    StudyFunction module = test ? StudyFunction::ChapterTest : StudyFunction::ChapterPractice;
    if (auto app = QBHelper::getAppdelegate()) app->setCurrentModule(module);
    if (auto home = homeScreen(); home && home->isHaveRecord(module))
        return alertViewBlock(ChaptListViewController::kIdentifier);
    // Counted only for chapter tests that start without a resume offer.
    if (test) QBAppStatistics::logEvent("ChapterExam");
    pushChapterList(test);
}

void SimulateExamsViewController::pushChapterList(bool test) {
    auto list = ScreenRegistry::instantiateAs<ChaptListViewController>(ChaptListViewController::kIdentifier);
    if (!list) return;
    // The test entry gets Test mode with chapterTest set; practice gets Practice mode.
    list->setUp({.testMode = test ? ExamMode::Test : ExamMode::Practice, .chapterTest = test});
    ScreenRegistry::push(*this, list);
}

void SimulateExamsViewController::pushScreen(const std::string& identifier) {
    if (auto vc = ScreenRegistry::instantiate(identifier)) ScreenRegistry::push(*this, vc);
}

void SimulateExamsViewController::toExamSetting1() {
    if (!QBHelperUpdate::isHavefileName()) return downLibrary();
    if (auto app = QBHelper::getAppdelegate()) app->setCurrentModule(StudyFunction::MockExam);
    // One makes a declined offer open the mock exam settings screen through pushScreen.
    isChapterOnExam_ = 1;
    if (auto home = homeScreen(); home && home->isHaveRecord(StudyFunction::MockExam))
        return alertViewBlock(ExamSetting1ViewController::kIdentifier);
    // Logged after the resume check, so only fresh starts count; quick practice logs before the
    // bank check, so every tap of that button counts.
    QBAppStatistics::logEvent("SimulationExam");
    pushScreen(ExamSetting1ViewController::kIdentifier);
}

void SimulateExamsViewController::toFastLearning() {
    QBAppStatistics::logEvent("ChapterQuickExercises");
    if (!QBHelperUpdate::isHavefileName()) return downLibrary();
    if (auto app = QBHelper::getAppdelegate()) app->setCurrentModule(StudyFunction::QuickPractice);
    // Quick practice has no resume offer and opens its screen directly.
    isChapterOnExam_ = 0;
    pushScreen(FastLearnViewController::kIdentifier);
}

void SimulateExamsViewController::alertViewBlock(const std::string& identifier) {
    auto weak = weakSelf<SimulateExamsViewController>();
    // "否" starts afresh by opening the entry's screen; "是" resumes from the home screen's
    // processingData.
    kit::alert(os::Bundle::localizedString("alertTitle"), "是否要回到退出前的题目",
               kit::AlertButton("否",
                                [weak, identifier] {
                                    auto self = weak.lock();
                                    if (!self) return;
                                    // A non-zero flag means the mock exam was chosen; otherwise
                                    // the chapter list reopens in the mode of the button selected
                                    // last.
                                    if (self->isChapterOnExam_ != 0) return self->pushScreen(identifier);
                                    self->pushChapterList(self->btnChapter_->isSelected());
                                }),
               {kit::AlertButton("是", [weak] {
                   auto self = weak.lock();
                   if (!self) return;
                   // homeScreen is static, so it is reached without self; with no home screen,
                   // nothing opens.
                   if (auto home = homeScreen()) self->pushToExamingVC(home->processingData());
               })});
}

void SimulateExamsViewController::pushToExamingVC(const PracticeResumeDict& dict) {
    auto setup = resumeSetup(dict);
    // With no setup from the saved data, only the nodataMessage alert shows.
    if (!setup) return kit::alert("提示", os::Bundle::localizedString("nodataMessage"), {"确定"});
    pushExamming(*this, *setup);
}

void SimulateExamsViewController::downLibrary() {
    auto app = QBHelper::getAppdelegate();
    // The first flag is false when there is no app delegate; the third passes whether the bank is
    // already present.
    QBHelperUpdate::setDownSessionFlags(app && app->isFirstOpenMain(), false, QBHelperUpdate::isHavefileName(), false, false);
    // The completion runs on the update worker and keeps nothing of this screen.
    QBHelperUpdate::downloadDBWithCancelBlock([] {}, [](bool) { QBHelperUpdate::refreshJsonObject(); }, [] {});
}

void ExamInterfaceViewController::viewDidLoad() {
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
    // Spans the full view width at height 44 from the top; nothing happens when no subview has tag
    // 12.
    if (auto v = view()->viewWithTag(12)) v->setFrame({0, 0, view()->bounds().width(), 44});
}
