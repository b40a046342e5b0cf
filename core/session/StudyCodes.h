#pragma once
// The codes the study functions and the answering screen are known by. Their numbers are kept in
// resume points and learning records and sent in answer logs, so they never change; code()
// gives the number at those boundaries.

// How the answering screen runs a question: 0 practice (judged and shown at once), 1 test
// (shown after submission), 2 reading (answers and explanations shown, nothing to answer).
// Stored as a run's "ExamingMode".
enum class ExamMode { Practice = 0, Test = 1, Reading = 2 };

// The study function: the application delegate's current module (stored as the resume point's
// "CurrentModule") and the opener of the answering screen (its answer log's "TestKind").
// 1 chapter practice, 2 mock exam, 4 favourites, 6 question search, 7 wrong-answer redo,
// 9 chapter test, 10 quick practice, 11 pre-exam questions; 0 none of these.
enum class StudyFunction {
    None = 0,
    ChapterPractice = 1,
    MockExam = 2,
    Favourites = 4,
    Search = 6,
    WrongRedo = 7,
    ChapterTest = 9,
    QuickPractice = 10,
    PreExam = 11,
};

constexpr int code(ExamMode m) { return static_cast<int>(m); }
constexpr int code(StudyFunction f) { return static_cast<int>(f); }
