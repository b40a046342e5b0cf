#include "records/study/LearningRecordRestore.h"

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "home/ResumePoint.h"
#include "platform/os/Bundle.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/answering/TestPager.h"

using os::Value;

namespace LearningRecordRestore {

bool open(ui::ViewController& opener, const Value& record, Failure failure) {
    // None for a record saved before records kept its function, or naming none (the file is the
    // user's to change).
    const StudyFunction module = codeFrom<StudyFunction>(record["CurrentModule"]).value_or(StudyFunction::None);
    // The record as the resume point holds one, so that one routine puts replies back for both.
    Value point = Value::object({{"SoftEName", QBHelper::getSubjectEName()},
                                 {"CurrentModule", code(module)},
                                 {"LearningRecordArr", record.isObject() ? record : Value::object()}});
    PracticeResumeDict practice = ResumePoint::processingData(point);
    if (practice.TestsList.empty()) {
        std::string message = os::Bundle::localizedString("nodataMessage");
        if (failure == Failure::Toast)
            kit::toast(message);
        else
            kit::alert("学习记录", message, {"OK"});
        return false;
    }
    // A mode of another value must not reach the screen: practice from the first question, as a
    // resumed run does.
    const auto mode = codeFrom<ExamMode>(practice.ReplyRecordDict["ExamingMode"]);
    auto pager = std::make_shared<TestPager>(practice.TestsList);
    bool inRun = std::find(practice.TestsList.begin(), practice.TestsList.end(), practice.CurrentTest) !=
                 practice.TestsList.end();
    pager->currentTest = inRun && mode ? practice.CurrentTest : practice.TestsList.front();
    // The run goes on under its own study function, not the one entered last: its answers write
    // the resume point that function's entry offers.
    if (auto app = QBHelper::getAppdelegate()) app->setCurrentModule(module);
    return pushExamming(opener, {.testPager = pager,
                                 .originalMode = mode.value_or(ExamMode::Practice),
                                 .redoMode = ExamMode::Test,
                                 .chapterName = practice.ReplyRecordDict["ChapterName"].stringValue(),
                                 .testsJSON = practice.JsonObject}) != nullptr;
}

}  // namespace LearningRecordRestore
