#include "records/study/LearningRecordRestore.h"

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

bool open(ui::ViewController& opener, const Value& record, Failure failure) {
    // The record as the resume point holds one, so that one routine puts replies back for both.
    Value point = Value::object({{"SoftEName", QBHelper::getSubjectEName()},
                                 {"CurrentModule", 0},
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
    return pushExamming(opener, {.testPager = pager,
                                 .originalMode = static_cast<ExamMode>(practice.ReplyRecordDict["ExamingMode"].intValue()),
                                 .redoMode = ExamMode::Test,
                                 .chapterName = practice.ReplyRecordDict["ChapterName"].stringValue(),
                                 .testsJSON = practice.JsonObject}) != nullptr;
}

}  // namespace LearningRecordRestore
