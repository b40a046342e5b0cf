#pragma once
// The user's resume point (the answering screen writes it as "la/<MD5 of the user name>"): read,
// checked against a subject and a study function, and rebuilt into a practice from the local
// bank with the saved replies put back. No view; the home screen and the benchmark use it.
//
// A point of the wrong shape counts as none: the file must be a property-list array whose
// first element is a dictionary with "SoftEName" (text), "CurrentModule" (number) and
// "LearningRecordArr" (dictionary) holding "TestsJSON" (JSON text of an object) and
// "ReplyRecord" (dictionary).
#include <optional>
#include <string>
#include <vector>

#include "core/session/SessionScreens.h"
#include "platform/os/Value.h"

class ResumePoint {
public:
    // The file of a user name; nothing for an empty name.
    static std::optional<std::string> pathFor(const std::string& userName);
    // Element 0 of the user's resume file, when the file is of the right shape.
    static std::optional<os::Value> read(const std::string& userName);
    static bool isWellFormed(const os::Value& point);

    // The questions of the point's test reply, as the local bank has them now.
    static std::vector<Questions::Ptr> questionsOf(const os::Value& point);
    // The point belongs to the subject and the module, and some of its questions are in the bank.
    static bool isHaveRecord(const os::Value& point, const std::string& subject, StudyFunction module);
    // The practice rebuilt from the point.
    static PracticeResumeDict processingData(const os::Value& point);

    // Puts the saved replies ("TestsRecord": {"AllTestID", "Reply"} per question in the saved
    // order) back into questions: the k-th question with an id takes the k-th entry with that
    // id (so questions that left the bank shift nothing, and a group's sub-questions keep their
    // own replies); a question past the number of entries stays as built. A non-empty reply is
    // judged as its page judges an answer: right 2 or wrong 3, free text 1.
    static void restoreReplies(const std::vector<Questions::Ptr>& questions, const os::Value& entries);
};
