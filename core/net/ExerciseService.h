#pragma once
// Chapter tests and the exam guide's server pages.
#include <string>

#include "core/net/AbstractService.h"

class ExerciseService : public AbstractService {
public:
    void getChapter(const std::string& url) { doGetRequest(url, true); }
    void getTestInfo(const std::string& url) { doGetRequest(url, true); }
    void getTestInfoContent(const std::string& url) { doGetRequest(url, true); }
};
