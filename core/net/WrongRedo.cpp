/*
 * Implements the wrong-answer client. Every operation goes through fetch, which makes a fresh
 * WrongRedoService and attaches a report built from the delegate callback, a success rule and an
 * optional adapter. It then calls the chosen service method with the API URL filled from the
 * format and arguments. Count lists use bodyHasItems, page queries use bodyNotNull and removal
 * uses bodyIsTrue; the ranking uses its own rule plus a no-data adapter.
 */
#include "core/net/WrongRedo.h"

#include "core/net/RecordRules.h"
#include "core/net/ServerApi.h"

// Both "Body" and its "Name" must be non-null: {"Body":{"Name":null}} fails.
bool WrongRedo::errorTestRankRule(const os::Value& reply) {
    const os::Value& body = reply["Body"];
    return !body.isNull() && !body["Name"].isNull();
}

// The finished block is set before the request starts, so the report is in place for its reply.
// The member pointer chooses which service method sends.
void WrongRedo::fetch(Request request, const char* format, std::initializer_list<std::string_view> args, Callback callback,
                      ServerReply::Rule rule, Adapt adapt) {
    wrongRedoService = std::make_shared<WrongRedoService>();
    wrongRedoService->setFinishedBlock(report(callback, rule, std::move(adapt)));
    ((*wrongRedoService).*request)(ServerApi::apiUrl(format, args));
}

void WrongRedo::subjectInfoList(const std::string& subject) {
    fetch(&WrongRedoService::getSubjectInfoList, "1.0/json/exam/errortest/subjectinfolist/%@", {subject},
          &WrongRedoDelegate::didSubjectInfoList, ServerReply::bodyHasItems);
}

void WrongRedo::getListToTime(const std::string& subject) {
    fetch(&WrongRedoService::getListToTime, "1.0/json/exam/errortest/GetListToTime/%@", {subject},
          &WrongRedoDelegate::didGetListToTime, ServerReply::bodyHasItems);
}

void WrongRedo::getListToErrorCount(const std::string& subject) {
    fetch(&WrongRedoService::getListToErrorCount, "1.0/json/exam/errortest/GetListToErrorCount/%@", {subject},
          &WrongRedoDelegate::didGetListToErrorCount, ServerReply::bodyHasItems);
}

void WrongRedo::testToSbjIds(const std::string& subject, const std::string& pageSize, const std::string& pageIndex,
                             const std::string& sbjids) {
    // All three page queries report to didGetTests, so the callback alone does not tell which
    // category a reply answers.
    fetch(&WrongRedoService::getTestToSbjIds, "1.0/json/exam/errortest/TestToSbjIds/%@/%@/%@/%@",
          {subject, pageSize, pageIndex, sbjids}, &WrongRedoDelegate::didGetTests, ServerReply::bodyNotNull);
}

void WrongRedo::testToTime(const std::string& subject, const std::string& pageSize, const std::string& pageIndex,
                           const std::string& timeSymbol) {
    fetch(&WrongRedoService::getTestToTime, "1.0/json/exam/errortest/TestToTime/%@/%@/%@/%@",
          {subject, pageSize, pageIndex, timeSymbol}, &WrongRedoDelegate::didGetTests, ServerReply::bodyNotNull);
}

void WrongRedo::testToErrorCount(const std::string& subject, const std::string& pageSize, const std::string& pageIndex,
                                 const std::string& numSymbol) {
    fetch(&WrongRedoService::getTestToErrorCount, "1.0/json/exam/errortest/TestToErrorCount/%@/%@/%@/%@",
          {subject, pageSize, pageIndex, numSymbol}, &WrongRedoDelegate::didGetTests, ServerReply::bodyNotNull);
}

void WrongRedo::removeToAllTestIDs(const std::string& subject, const std::vector<std::string>& ids) {
    // The ids are deduplicated and joined first, and the whole joined text is then percent-encoded
    // as one path segment.
    fetch(&WrongRedoService::removeToAllTestIDs, "1.0/json/exam/errortest/RemoveToAllTestIDs/%@/%@",
          {subject, records::joinIdsOnce(ids)}, &WrongRedoDelegate::didRemoveToAllTestIDs, ServerReply::bodyIsTrue);
}

void WrongRedo::errorTestRank(const std::string& subject) {
    // markNoData is passed as the adapter, giving a null-bodied reply the "nodataMessage" text as
    // its "Message".
    fetch(&WrongRedoService::getErrorTestRank, "1.0/json/exam/GetErrorTestRank/%@", {subject},
          &WrongRedoDelegate::didErrorTestRank, errorTestRankRule, records::markNoData);
}
