#pragma once
// The mock-exam client: the question styles of the chosen subjects and the answer log.
#include <memory>
#include <string>

#include "core/net/ApiClient.h"
#include "core/net/ExamService.h"
#include "platform/os/Value.h"

class SimulationExamDelegate {
public:
    virtual ~SimulationExamDelegate() = default;
    // The styles ([{"StyleID", "Style1", ...}]); ok when "Body" is neither null nor empty.
    virtual void didGetSbjsStyle(bool ok, const os::Value& json) {}
    virtual void didReplylog(bool ok, const os::Value& json) {}
};

class SimulationExam : public ApiClient<SimulationExamDelegate> {
public:
    std::shared_ptr<ExamService> examService;

    // "1.0/json/exam/SbjsStyle/<subject>/<ids>" without the overlay; ids joined with ",".
    void getSbjsStyle(const std::string& subject, const std::string& ids);
    // POST of json (an answer log) to "1.0/json/exam/<subject>/replylog", without the overlay;
    // reports didReplylog (YES unless "Body" is JSON null).
    void replylog(const std::string& subject, const std::string& json);
};
