/*
 * Turns a copy of a run into the answer-log value: one item for each judged answer, followed by
 * totals and the run's details. caption and functionModule supply two of the fields.
 */
#include "practice/answering/ReplyLog.h"

#include "core/store/Questions.h"

using os::Value;

namespace replylog {

// For example, a code of 3 gives 3, while 0 or 12 give 10000.
int functionModule(StudyFunction functionState) {
    int n = code(functionState);
    return n >= 1 && n <= 9 ? n : 10000;
}

std::string caption(const Input& in, const std::string& buildMinute) {
    if (in.functionState == StudyFunction::ChapterPractice) return in.chapterName.value_or("");
    return in.chapterName.value_or("") + "[" + buildMinute + "]";
}

Value build(const Input& in, const std::string& buildTime, const std::string& buildMinute) {
    auto judged = [](const Answer& a) { return a.state == Questions::kRight || a.state == Questions::kWrong; };
    // answered counts every state except not-answered, so states that are neither right nor wrong
    // raise TestNum without producing an item.
    int right = 0, answered = 0;
    for (const auto& a : in.questions) {
        right += a.state == Questions::kRight;
        answered += a.state != Questions::kNotAnswered;
    }
    Value items = Value::array();
    for (size_t i = 0; i < in.questions.size(); ++i) {
        const Answer& a = in.questions[i];
        // With currentOnly set there is at most one item, and none when the question at index
        // current is unjudged or current is out of range.
        if (!judged(a) || (in.currentOnly && static_cast<int>(i) != in.current)) continue;
        bool isRight = a.state == Questions::kRight;
        items.push_back(Value::object({{"UserScore", isRight ? "1" : "0"},
                                       {"ChildTableName", a.type},
                                       {"Score", "1"},
                                       {"Answer", a.reply},
                                       {"IsRight", isRight ? "True" : "False"},
                                       {"ChildTableID", a.eplID},
                                       {"AllTestID", a.allTestID}}));
    }
    // With 20 questions, 12 answered and 9 right, Score is "20", TestNum "12", and RightTestNum
    // and UserScore are both "9".
    Value log = Value::object({{"Caption", caption(in, buildMinute)},
                               {"CptID", in.chapterID.value_or("-1")},
                               {"GUID", ""},
                               {"ReplyDate", buildTime},
                               {"ReplyEndTime", buildTime},
                               {"ReplyStartTime", in.startTime},
                               {"RightTestNum", std::to_string(right)},
                               {"Score", std::to_string(in.questions.size())},
                               {"TestKind", functionModule(in.functionState)},
                               {"TestNum", std::to_string(answered)}});
    // Any other mode leaves TestType out.
    if (in.effectiveMode == ExamMode::Practice) log.set("TestType", "1");
    if (in.effectiveMode == ExamMode::Test) log.set("TestType", "3");
    log.set("UserScore", std::to_string(right));
    log.set("ReplyLogArr", items);
    return log;
}

}  // namespace replylog
