#pragma once
// What a screen hands to the answering screen ("examming") when it opens a run, and the way it
// does so. The answering screen implements ExammingEntry; every opener fills an ExammingSetup
// and calls pushExamming.
#include <memory>
#include <optional>
#include <string>

#include "core/session/SessionScreens.h"
#include "core/session/StudyCodes.h"
#include "platform/os/Value.h"
#include "platform/ui/ViewController.h"

class TestPager;

struct ExammingSetup {
    std::shared_ptr<TestPager> testPager{};
    ExamMode originalMode = ExamMode::Practice;
    ExamMode redoMode = ExamMode::Practice;  // the mode a redo switches to from reading
    std::optional<std::string> chapterName{};
    std::optional<std::string> chapterID{};  // none: the answer log names chapter "-1"
    os::Value testsJSON{};                   // the reply the run was built from; None when not given
    StudyFunction functionState = StudyFunction::None;
    bool isAllow = false;          // a learning record is saved when the run is left
    bool chapterPractice = false;  // a chapter's practice: its result goes to the chapter-practice list
    bool isFindIn = false;         // opened from the search
    bool unSaveRecord = false;     // the resume point is never written (a random run, a note's question)
};

class ExammingEntry {
public:
    virtual ~ExammingEntry() = default;
    // Called once, after the screen is made and before it is pushed.
    virtual void setUp(const ExammingSetup& setup) = 0;
};

// Makes "examming" from the idiom's storyboard, hands it setup and pushes it (animated) on
// opener's navigation controller. The screen, or null when none could be made.
ui::ViewController::Ptr pushExamming(ui::ViewController& opener, const ExammingSetup& setup);

// The setup that resumes a saved practice: its questions, at the saved question while the run
// holds it; the saved mode when it is a number from 0 to 2, else practice mode from the first
// question; a redo in test mode. None when the run holds no question.
std::optional<ExammingSetup> resumeSetup(const PracticeResumeDict& dict);
