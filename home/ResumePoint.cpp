/*
 * Loads the saved point, checks its shape and rebuilds the practice from it. The saved JSON text
 * becomes questions from the local bank. Saved replies are matched to those questions by id and
 * occurrence, and each one is judged by a page of the question's type. The current question is
 * then found by the saved "CurrentID".
 */
#include "home/ResumePoint.h"

#include <map>

#include "core/session/QBHelper.h"
#include "platform/os/PropertyList.h"
#include "practice/answering/PracticeRecords.h"
#include "practice/functions/TestBuilder.h"
#include "practice/pages/TestHtmlVCFactory.h"

namespace {

const os::Value& record(const os::Value& point) { return point["LearningRecordArr"]; }

os::Value testsJson(const os::Value& point) {
    // Text that cannot be parsed, or that parses to something other than an object, gives an empty
    // value, which isWellFormed rejects and which yields no questions.
    auto parsed = os::Value::parseJson(record(point)["TestsJSON"].str());
    return parsed && parsed->isObject() ? *parsed : os::Value();
}

// The reply as the question's page would take it: its judging sets reply and state.
void judge(const Questions::Ptr& q, const std::string& reply) {
    // A question without a type, or one the factory makes no page for, keeps its reply unjudged.
    auto page = q->type ? TestHtmlVCFactory::createTestHtmlVC(*q->type, nullptr, nullptr) : nullptr;
    if (!page) return;
    page->setCurrentTest(q);
    page->replyClick(reply);
}

}  // namespace

std::optional<std::string> ResumePoint::pathFor(const std::string& userName) {
    if (userName.empty()) return std::nullopt;
    return learning::userFile(QBHelper::lastLearningRecordSavePath(), userName).string();
}

bool ResumePoint::isWellFormed(const os::Value& point) {
    const os::Value& r = record(point);
    return point.isObject() && point["SoftEName"].isString() && point["CurrentModule"].isNumber() && r.isObject() &&
           r["TestsJSON"].isString() && r["ReplyRecord"].isObject() && testsJson(point).isObject();
}

std::optional<os::Value> ResumePoint::read(const std::string& userName) {
    auto path = pathFor(userName);
    if (!path) return std::nullopt;
    auto list = os::PropertyList::read(*path);
    // An unreadable file, a non-array or an empty array reads as no point.
    if (!list || !list->isArray() || list->empty() || !isWellFormed(list->at(0))) return std::nullopt;
    return list->at(0);
}

std::vector<Questions::Ptr> ResumePoint::questionsOf(const os::Value& point) {
    return TestBuilder::changeJSonToTestArrayByDB(testsJson(point)["Body"]).value_or(std::vector<Questions::Ptr>{});
}

bool ResumePoint::isHaveRecord(const os::Value& point, const std::string& subject, StudyFunction module) {
    // A point whose questions have all left the bank counts as no record, even when subject and
    // module match.
    if (!isWellFormed(point) || questionsOf(point).empty()) return false;
    return point["SoftEName"].str() == subject && point["CurrentModule"].intValue() == code(module);
}

void ResumePoint::restoreReplies(const std::vector<Questions::Ptr>& questions, const os::Value& entries) {
    // The saved entries of each id, in order.
    std::map<std::string, std::vector<const os::Value*>> byId;
    for (const auto& e : entries.items())
        if (e.isObject() && e["AllTestID"].isString()) byId[e["AllTestID"].str()].push_back(&e);
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < questions.size() && i < entries.size(); ++i) {
        const auto& q = questions[i];
        if (!q->AllTestID) continue;
        // k counts earlier questions with this id. For questions A, B, A and entries A "x", B "y",
        // A "z", the second A has k 1 and takes "z"; with B gone from the bank, questions A, A
        // still take "x" and "z".
        size_t k = seen[*q->AllTestID]++;
        auto it = byId.find(*q->AllTestID);
        if (it == byId.end() || k >= it->second.size()) continue;
        std::string reply = (*it->second[k])["Reply"].stringValue();
        q->reply = reply;
        if (!reply.empty()) judge(q, reply);
    }
}

PracticeResumeDict ResumePoint::processingData(const os::Value& point) {
    PracticeResumeDict d;
    d.JsonObject = testsJson(point);
    d.TestsList = questionsOf(point);
    d.ReplyRecordDict = record(point)["ReplyRecord"];
    const os::Value& entries = d.ReplyRecordDict["TestsRecord"];
    restoreReplies(d.TestsList, entries);
    const os::Value& currentID = d.ReplyRecordDict["CurrentID"];
    // With no match the current test is a fresh empty question. Among several matches the last one
    // wins, and only rows within the number of saved entries are searched.
    d.CurrentTest = Questions::make();
    for (size_t i = 0; i < d.TestsList.size() && i < entries.size(); ++i)
        if (currentID.isString() && d.TestsList[i]->AllTestID == currentID.str()) d.CurrentTest = d.TestsList[i];
    return d;
}
