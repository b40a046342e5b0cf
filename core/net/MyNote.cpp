#include "core/net/MyNote.h"

#include "core/net/ServerApi.h"

void MyNote::getMyNote(const std::string& subjectEName, const std::string& allTestID) {
    abstractService = std::make_shared<AbstractService>();
    abstractService->setFinishedBlock(report(&MyNoteDelegate::didGetMyNote, ServerReply::bodyHasItems));
    abstractService->doGetRequest(ServerApi::apiUrl("1.0/json/exam/GetMyNote/%@/%@", {subjectEName, allTestID}), true);
}

void MyNote::getAllNoteByAID(const std::string& subjectEName, const std::string& allTestID, int page) {
    abstractService = std::make_shared<AbstractService>();
    abstractService->setFinishedBlock(report(&MyNoteDelegate::didGetAllNoteByAID, ServerReply::bodyHasItems));
    abstractService->doGetRequest(
        ServerApi::apiUrl("1.0/json/exam/GetAllNoteByAID/%@/%@/%@", {subjectEName, allTestID, std::to_string(page)}), true);
}
