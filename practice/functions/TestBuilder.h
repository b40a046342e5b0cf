#pragma once
// Turns a test description (the "Body" of a server reply, or one kept in a learning record) into
// the ordered questions of the answering screen. A description lists sessions of one question
// type each with the ids of their questions; the questions themselves are read and deciphered
// from the chosen subject's bank, one fresh TestDAO per session.
//
// Subclasses that fetch a description from the server override generateTests and chapterTests;
// the base class does nothing in either.
#include <functional>
#include <optional>
#include <vector>

#include "core/store/Questions.h"
#include "platform/os/Value.h"

class TestBuilder {
public:
    using QuestionList = std::vector<Questions::Ptr>;
    // (success, the server reply, its refusal (ServerReply::isRefusal) or None, the questions or
    // nothing); on the main thread.
    using GenerateCompletion = std::function<void(bool, const os::Value&, const std::optional<QuestionList>&)>;
    using ChapterCompletion = std::function<void(bool, const os::Value&)>;

    virtual ~TestBuilder() = default;

    // The questions of every session in order, each session's in the order the bank returns its
    // rows. Nothing when the description is missing, JSON null or its "Sessions" is not a list.
    // A session that is no object, of another type or whose ids select no rows adds nothing.
    static std::optional<QuestionList> changeJSonToTestArrayByDB(const os::Value& paper);
    // The same for sessions carrying their question objects inline ("ATests", "A3Tests", ...)
    // instead of id lists; a session whose list is not a list adds nothing.
    static std::optional<QuestionList> changeJSonToTestArray(const os::Value& paper);

    // A copy of paper whose sessions name only the ids of questions in the list (in the order
    // listed), so that it rebuilds just those questions; a group comes back whole.
    static os::Value cutPaperToQuestions(const os::Value& paper, const QuestionList& questions);

    virtual void generateTests(GenerateCompletion completion) {}
    virtual void chapterTests(ChapterCompletion completion) {}
};
