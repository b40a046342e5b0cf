#include "records/study/LearningRecordRestore.h"

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/QBNetworkHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "home/ResumePoint.h"
#include "platform/os/Bundle.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/answering/TestPager.h"

using os::Value;

namespace LearningRecordRestore {

namespace {

// The study function a record was saved under; none for a record saved before records kept it,
// or whose number is no study function (the file is the user's to change).
StudyFunction savedUnder(const Value& record) {
    const Value& saved = record["CurrentModule"];
    if (!saved.isInt()) return StudyFunction::None;
    using F = StudyFunction;
    for (F f : {F::ChapterPractice, F::MockExam, F::Favourites, F::Search, F::WrongRedo, F::ChapterTest,
                F::QuickPractice, F::PreExam})
        if (saved.intValue() == code(f)) return f;
    return StudyFunction::None;
}

}  // namespace

bool open(ui::ViewController& opener, const Value& record, Failure failure) {
    const StudyFunction module = savedUnder(record);
    // The record as the resume point holds one, so that one routine puts replies back for both.
    Value point = Value::object({{"SoftEName", QBHelper::getSubjectEName()},
                                 {"CurrentModule", code(module)},
                                 {"LearningRecordArr", record.isObject() ? record : Value::object()}});
    PracticeResumeDict practice = ResumePoint::processingData(point);
    if (practice.TestsList.empty()) {
        std::string message = os::Bundle::localizedString("nodataMessage");
        if (failure == Failure::Toast)
            QBNetworkHelper::hudPrompt(message);
        else
            kit::alert("学习记录", message, {"OK"});
        return false;
    }
    auto pager = std::make_shared<TestPager>(practice.TestsList);
    bool inRun = std::find(practice.TestsList.begin(), practice.TestsList.end(), practice.CurrentTest) !=
                 practice.TestsList.end();
    pager->currentTest = inRun ? practice.CurrentTest : practice.TestsList.front();
    // The run goes on under its own study function, not the one entered last: its answers write
    // the resume point that function's entry offers.
    if (auto app = QBHelper::getAppdelegate()) app->setCurrentModule(module);
    return pushExamming(opener, {.testPager = pager,
                                 .originalMode = static_cast<ExamMode>(practice.ReplyRecordDict["ExamingMode"].intValue()),
                                 .redoMode = ExamMode::Test,
                                 .chapterName = practice.ReplyRecordDict["ChapterName"].stringValue(),
                                 .testsJSON = practice.JsonObject}) != nullptr;
}

}  // namespace LearningRecordRestore
