#pragma once
// Chapter tests, the chapter tree and the exam guide's server pages.
#include <string>

#include "core/net/AbstractService.h"

class ExerciseService : public AbstractService {
public:
    void getChapter(const std::string& url) { doGetRequest(url, true); }
    void getTestInfo(const std::string& url) { doGetRequest(url, true); }
    void getTestInfoContent(const std::string& url) { doGetRequest(url, true); }
    // The chapter tree and the training list, both with the overlay.
    void getNavigation(const std::string& url) { doGetRequest(url, true); }
};
