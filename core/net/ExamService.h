/*
 * Gives the exam operations their transport: each sends the URL it is given, and only the
 * virtual-exam POST shows the progress overlay.
 */
#pragma once
// Mock exams and answer logs.
#include <string>

#include "core/net/AbstractService.h"

class ExamService : public AbstractService {
public:
    void getSbjsStyle(const std::string& url) { doGetRequest(url, false); }
    void doPostGetVirtualExam(const std::string& url, const std::string& json) { doPostRequest(url, json, true); }
    void doPostReplylog(const std::string& url, const std::string& json) { doPostRequest(url, json, false); }
};
