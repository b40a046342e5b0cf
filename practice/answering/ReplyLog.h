#pragma once
// The answer log: what the server learns of the user's judged answers. Built from a copy of the
// run taken on the main thread, so the log may be written on any thread while the screen goes on.
#include <optional>
#include <string>
#include <vector>

#include "core/session/StudyCodes.h"
#include "platform/os/Value.h"

namespace replylog {

struct Answer {
    std::string type;       // "ChildTableName"
    std::string allTestID;  // "AllTestID"
    std::string eplID;      // "ChildTableID"
    std::string reply;
    int state = 0;
};

struct Input {
    std::vector<Answer> questions;  // the whole run, in order
    int current = -1;               // the index of the question on screen
    bool currentOnly = false;       // only that question, when judged
    StudyFunction functionState = StudyFunction::None;
    ExamMode effectiveMode = ExamMode::Practice;  // redoMode when the run opened in reading mode, else originalMode
    std::optional<std::string> chapterName;
    std::optional<std::string> chapterID;
    std::string startTime;  // "yyyy-MM-dd HH:mm:ss"
};

// "TestKind": the function state when it is 1 to 9, else 10000.
int functionModule(StudyFunction functionState);
// "Caption": the chapter name for chapter practice; otherwise "<name>[yyyy-MM-dd HH:mm]" of
// buildMinute, the name empty for a run without one.
std::string caption(const Input& in, const std::string& buildMinute);
// The log; buildTime is "yyyy-MM-dd HH:mm:ss" and buildMinute "yyyy-MM-dd HH:mm" of one moment.
os::Value build(const Input& in, const std::string& buildTime, const std::string& buildMinute);

}  // namespace replylog
