/*
 * Gets the chapter tree to a ChapterDelegate, prunes it, and fetches a chapter's test.
 * getLocalNavigation reads the tree from the store on a background queue and reports it on the
 * main queue. getNavigation and getGetInscribeTraining ask the server through an ExerciseService.
 * In all three cases the delegate's ok flag is ServerReply::bodyHasItems. ChapterTestBuilder's two
 * completions share one request.
 */
#include "practice/functions/Chapter.h"

#include "core/net/ServerApi.h"
#include "core/net/ServerReply.h"
#include "platform/os/Dispatch.h"

using os::Value;

void Chapter::getLocalNavigation() {
    charpterDao = std::make_shared<ChapterDAO>();
    auto self = selfAs<Chapter>();
    // The closures hold the client and the DAO by shared pointer, so both live until the result is
    // delivered.
    os::dispatch::globalAsync([self, dao = charpterDao] {
        Value tree = dao->getChapterList();
        os::dispatch::mainAsync([self, tree = std::move(tree)] {
            self->deliver(&ChapterDelegate::didGetNavigation, ServerReply::bodyHasItems, tree);
        });
    });
}

void Chapter::getNavigation(const std::string& subject) {
    // Each call replaces the service, dropping any earlier one.
    exerciseService = std::make_shared<ExerciseService>();
    exerciseService->setFinishedBlock(report(&ChapterDelegate::didGetNavigation, ServerReply::bodyHasItems));
    exerciseService->getNavigation(ServerApi::apiUrl("1.0/json/exam/%@/Navigation", {subject}));
}

void Chapter::getGetInscribeTraining(const std::string& subject) {
    exerciseService = std::make_shared<ExerciseService>();
    exerciseService->setFinishedBlock(report(&ChapterDelegate::didGetInscribeTraining, ServerReply::bodyHasItems));
    exerciseService->getNavigation(ServerApi::apiUrl("1.0/json/exam/%@/GetInscribeTraining", {subject}));
}

namespace chaptertree {

bool hasQuestions(const Value& node) { return node["Total"].intValue() != 0; }

const Value::Array* children(const Value& node) {
    const Value& childs = node["Childs"];
    return childs.isArray() && !childs.empty() ? &childs.items() : nullptr;
}

// Works post-order: the children are filtered first, then the copy's Childs is replaced. A node
// that is not listed takes its whole subtree with it. For example, A(Total 5){B(Total 0){D(Total
// 2)}, E(Total 4)} becomes A with Childs [E].
void getNeedArrayWithTargetArray(Value::Array& target, Value node) {
    Value::Array kept;
    if (const auto* kids = children(node))
        for (const auto& child : *kids)
            if (child.isObject()) getNeedArrayWithTargetArray(kept, child);
    const std::string name = node["Name"].stringValue();
    bool listed = hasQuestions(node) && name != "专项练习" && name != "考前押题";
    node.set("Childs", Value(std::move(kept)));
    if (listed) target.push_back(std::move(node));
}

Value::Array filter(const Value& body) {
    Value::Array out;
    for (const auto& node : body.items())
        if (node.isObject() && hasQuestions(node) && children(node)) getNeedArrayWithTargetArray(out, node);
    return out;
}

}  // namespace chaptertree

void ChapterTestBuilder::request(AbstractService::FinishedBlock block) {
    // Each request gets a new service, replacing any earlier one.
    exerciseService = std::make_shared<ExerciseService>();
    exerciseService->setFinishedBlock(std::move(block));
    exerciseService->getChapter(ServerApi::apiUrl("1.0/json/exam/%@/Chapter/Test/%@", {softname, chapterid}));
}

void ChapterTestBuilder::generateTests(GenerateCompletion completion) {
    request([completion = std::move(completion)](AbstractService& service, const Value& reply) {
        if (!completion) return;
        // With no reply, ok is false, the service's refusal stands in as the reply, and there are
        // no questions.
        if (reply.isNone()) return completion(false, service.refusal(), std::nullopt);
        completion(ServerReply::bodyNotNull(reply), reply, changeJSonToTestArrayByDB(reply["Body"]));
    });
}

void ChapterTestBuilder::chapterTests(ChapterCompletion completion) {
    request([completion = std::move(completion)](AbstractService& service, const Value& reply) {
        if (!completion) return;
        if (reply.isNone()) return completion(false, service.refusal());
        completion(ServerReply::bodyNotNull(reply), reply);
    });
}
