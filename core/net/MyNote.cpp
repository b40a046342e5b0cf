/*
 * Builds each notes operation on a plain AbstractService: a fresh service for every call, a
 * finished block from report that judges the reply by listRule, savedRule or bodyNotNull, and a
 * GET or POST on a URL built by ServerApi. Because every call makes its own service, an earlier
 * request still runs after abstractService is replaced. The helpers drop repeated list items and
 * write the body of a save.
 */
#include "core/net/MyNote.h"

#include <unordered_set>

#include "core/net/ServerApi.h"

bool MyNote::listRule(const os::Value& reply) {
    const os::Value& body = reply["Body"];
    // An empty array fails, and so does a "Body" of any other kind.
    return body.isArray() && !body.empty();
}

bool MyNote::savedRule(const os::Value& reply) { return reply["Body"].intValue() != 0; }

os::Value MyNote::withoutRepeats(const os::Value& body) {
    os::Value out = os::Value::array();
    if (!body.isArray()) return out;
    // A set, not a search of the kept ones: a reply can hold any number of items.
    std::unordered_set<std::int64_t> seen;
    for (const auto& item : body.items())
        if (seen.insert(item["ID"].intValue()).second) out.push_back(item);
    return out;
}

std::string MyNote::noteBody(std::int64_t key, const std::string& text) {
    // Key 0 and text t give a one-element array whose object holds Key 0 and Value t.
    return os::Value::array({os::Value::object({{"Key", key}, {"Value", text}})}).toJson();
}

void MyNote::getMyNote(const std::string& subjectEName, const std::string& allTestID) {
    abstractService = std::make_shared<AbstractService>();
    abstractService->setFinishedBlock(report(&MyNoteDelegate::didGetMyNote, listRule));
    abstractService->doGetRequest(ServerApi::apiUrl("1.0/json/exam/GetMyNote/%@/%@", {subjectEName, allTestID}), true);
}

void MyNote::getAllNoteByAID(const std::string& subjectEName, const std::string& allTestID, int page) {
    abstractService = std::make_shared<AbstractService>();
    abstractService->setFinishedBlock(report(&MyNoteDelegate::didGetAllNoteByAID, listRule));
    abstractService->doGetRequest(
        ServerApi::apiUrl("1.0/json/exam/GetAllNoteByAID/%@/%@/%@", {subjectEName, allTestID, std::to_string(page)}), true);
}

void MyNote::GetMyNotes(const std::string& subjectEName, int page) {
    abstractService = std::make_shared<AbstractService>();
    abstractService->setFinishedBlock(report(&MyNoteDelegate::didGetMyNotes, listRule));
    // Only the first page shows the overlay; page 2 and later pass false.
    abstractService->doGetRequest(ServerApi::apiUrl("1.0/json/exam/GetMyNotes/%@/%@", {subjectEName, std::to_string(page)}),
                                  page == 1);
}

void MyNote::setUserNoteByID(const std::string& subjectEName, const std::string& json, std::int64_t allTESTID) {
    abstractService = std::make_shared<AbstractService>();
    abstractService->setFinishedBlock(report(&MyNoteDelegate::didSetUserNoteByID, savedRule));
    // The question id goes into the URL as decimal text; the note itself travels in json.
    abstractService->doPostRequest(
        ServerApi::apiUrl("1.0/json/exam/SetUserNoteByID/%@/%@", {subjectEName, std::to_string(allTESTID)}), json, true);
}

void MyNote::deleteUserNote(std::int64_t noteId, const std::string& appE) {
    abstractService = std::make_shared<AbstractService>();
    abstractService->setFinishedBlock(report(&MyNoteDelegate::didDeleteUserNote, savedRule));
    // Here the note id comes first and the subject second, the reverse of the other note URLs.
    abstractService->doGetRequest(ServerApi::apiUrl("1.0/json/exam/DeleteUserNote/%@/%@", {std::to_string(noteId), appE}),
                                  true);
}

void MyNote::fTbyAID(const std::string& subjectEName, const std::string& allTestID) {
    abstractService = std::make_shared<AbstractService>();
    // bodyNotNull rather than listRule, since this reply's "Body" is a test description and not a
    // list.
    abstractService->setFinishedBlock(report(&MyNoteDelegate::didFTbyAID, ServerReply::bodyNotNull));
    abstractService->doGetRequest(ServerApi::apiUrl("1.0/json/exam/FTbyAID/%@/%@", {subjectEName, allTestID}), true);
}
