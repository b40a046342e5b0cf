#pragma once
// The codes the study functions and the answering screen are known by. Their numbers are kept in
// resume points and learning records and sent in answer logs, so they never change; code()
// gives the number at those boundaries and codeFrom the code back from a stored value.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/Value.h"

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

// The code a stored value names: a number or a text of one, as the files hold it; nullopt for any
// other value or a number no code has. Records and resume points are the user's files to edit, so
// every stored code comes back through here.
template <class Code>
std::optional<Code> codeFrom(const os::Value& stored);

namespace studycodes {
inline std::optional<std::int64_t> storedNumber(const os::Value& v) {
    if (!v.isInt() && !v.isString()) return std::nullopt;
    std::int64_t n = v.intValue();
    if (std::to_string(n) != v.stringValue()) return std::nullopt;
    return n;
}
}  // namespace studycodes

template <>
inline std::optional<ExamMode> codeFrom<ExamMode>(const os::Value& stored) {
    auto n = studycodes::storedNumber(stored);
    if (!n || *n < 0 || *n > 2) return std::nullopt;
    return static_cast<ExamMode>(*n);
}

template <>
inline std::optional<StudyFunction> codeFrom<StudyFunction>(const os::Value& stored) {
    auto n = studycodes::storedNumber(stored);
    if (!n) return std::nullopt;
    using F = StudyFunction;
    for (F f : {F::None, F::ChapterPractice, F::MockExam, F::Favourites, F::Search, F::WrongRedo, F::ChapterTest,
                F::QuickPractice, F::PreExam})
        if (*n == code(f)) return f;
    return std::nullopt;
}
