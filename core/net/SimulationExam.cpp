#include "core/net/SimulationExam.h"

#include "core/net/ServerApi.h"

void SimulationExam::replylog(const std::string& subject, const std::string& json) {
    examService = std::make_shared<ExamService>();
    examService->setFinishedBlock(report(&SimulationExamDelegate::didReplylog, ServerReply::bodyNotNull));
    examService->doPostReplylog(ServerApi::apiUrl("1.0/json/exam/%@/replylog", {subject}), json);
}
