#pragma once
// The user's resume point as the exam menu reads it: the home screen reads the file, tells whether
// it belongs to a study function of the chosen subject and rebuilds the run. The home screen
// implements PracticeResumeSource; the menu finds it as the application delegate's
// mainInterfaceVC() and makes no offer without it.
#include <vector>

#include "core/store/Questions.h"
#include "platform/os/Value.h"

struct PracticeResumeDict {
    std::vector<Questions::Ptr> TestsList;  // rebuilt from the bank, replies restored
    Questions::Ptr CurrentTest;             // the question on screen; may be in no list
    os::Value ReplyRecordDict;              // "ExamingMode", "ChapterName", ...
    os::Value JsonObject;                   // the reply the run was built from
};

class PracticeResumeSource {
public:
    virtual ~PracticeResumeSource() = default;
    // Reads the signed-in user's resume point (none when nobody is signed in).
    virtual void getLastLearningRecordByUser() = 0;
    // Whether the point read last belongs to the chosen subject and to module, and rebuilds.
    virtual bool isHaveRecord(int module) = 0;
    // The run rebuilt from the point read last; call after isHaveRecord.
    virtual PracticeResumeDict processingData() = 0;
};
