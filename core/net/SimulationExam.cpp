/*
 * Sends the mock-exam requests. Each call replaces examService with a fresh service, attaches the
 * delegate report with its success rule, then starts the request.
 */
#include "core/net/SimulationExam.h"

#include "core/net/ServerApi.h"

void SimulationExam::getSbjsStyle(const std::string& subject, const std::string& ids) {
    examService = std::make_shared<ExamService>();
    // bodyHasItems makes an empty styles list a failure, while the answer log only needs a
    // non-null "Body".
    examService->setFinishedBlock(report(&SimulationExamDelegate::didGetSbjsStyle, ServerReply::bodyHasItems));
    examService->getSbjsStyle(ServerApi::apiUrl("1.0/json/exam/SbjsStyle/%@/%@", {subject, ids}));
}

void SimulationExam::replylog(const std::string& subject, const std::string& json) {
    examService = std::make_shared<ExamService>();
    examService->setFinishedBlock(report(&SimulationExamDelegate::didReplylog, ServerReply::bodyNotNull));
    examService->doPostReplylog(ServerApi::apiUrl("1.0/json/exam/%@/replylog", {subject}), json);
}
