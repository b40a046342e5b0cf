#pragma once
// The chapter tree: the client that delivers it (read from the chosen subject's bank, or asked of
// the server), the filter both tree screens apply to it, and the builder of a chapter's test.
#include <memory>
#include <string>

#include "core/net/ApiClient.h"
#include "core/net/ExerciseService.h"
#include "core/store/ChapterDAO.h"
#include "platform/os/Value.h"
#include "practice/functions/TestBuilder.h"

class ChapterDelegate {
public:
    virtual ~ChapterDelegate() = default;
    // The tree ({"Body": [nodes]}); ok when its "Body" is neither null nor empty.
    virtual void didGetNavigation(bool ok, const os::Value& json) {}
    virtual void didGetInscribeTraining(bool ok, const os::Value& json) {}
};

class Chapter : public ApiClient<ChapterDelegate> {
public:
    std::shared_ptr<ExerciseService> exerciseService;
    std::shared_ptr<ChapterDAO> charpterDao;

    // Reads the stored tree on a background queue and reports it on the main queue; the client
    // lives until then, the delegate is not kept alive by it.
    void getLocalNavigation();
    // "1.0/json/exam/<subject>/Navigation" and ".../GetInscribeTraining", with the overlay.
    void getNavigation(const std::string& subject);
    void getGetInscribeTraining(const std::string& subject);
};

namespace chaptertree {

// Whether a node counts as a chapter with questions: its "Total" read as an integer is not 0.
bool hasQuestions(const os::Value& node);
// The node's children when "Childs" is a non-empty list; nothing otherwise.
const os::Value::Array* children(const os::Value& node);

// The node rule: node (a copy) is appended to target when it has questions and is neither
// "专项练习" nor "考前押题"; its "Childs" becomes the list of its own children that the rule
// keeps, whether or not it was appended. A child that is not an object is dropped.
void getNeedArrayWithTargetArray(os::Value::Array& target, os::Value node);
// The filtered top level of a tree's "Body": only nodes with questions and children are tried.
os::Value::Array filter(const os::Value& body);

}  // namespace chaptertree

// A chapter's test from the server, built from the local bank. The completions run on the main
// thread and hold nothing of the builder.
class ChapterTestBuilder : public TestBuilder {
public:
    std::string softname;   // the subject's "Value"
    std::string chapterid;  // the node's "ID"
    std::shared_ptr<ExerciseService> exerciseService;

    // (NO, None, nothing) without a reply; otherwise ok = "Body" is not null, with the questions.
    void generateTests(GenerateCompletion completion) override;
    // The same request without building questions.
    void chapterTests(ChapterCompletion completion) override;

private:
    void request(AbstractService::FinishedBlock block);
};
