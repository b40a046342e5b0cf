#pragma once
// The mock-exam client, as far as the answering screen uses it: posting an answer log.
#include <memory>
#include <string>

#include "core/net/ApiClient.h"
#include "core/net/ExamService.h"
#include "platform/os/Value.h"

class SimulationExamDelegate {
public:
    virtual ~SimulationExamDelegate() = default;
    virtual void didReplylog(bool ok, const os::Value& json) {}
};

class SimulationExam : public ApiClient<SimulationExamDelegate> {
public:
    std::shared_ptr<ExamService> examService;

    // POST of json (an answer log) to "1.0/json/exam/<subject>/replylog", without the overlay;
    // reports didReplylog (YES unless "Body" is JSON null).
    void replylog(const std::string& subject, const std::string& json);
};
