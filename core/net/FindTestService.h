/*
 * Sends the question search as a POST of JSON, with the progress overlay.
 */
#pragma once
// Question search.
#include <string>

#include "core/net/AbstractService.h"

class FindTestService : public AbstractService {
public:
    void doPostFindTest(const std::string& url, const std::string& json) { doPostRequest(url, json, true); }
};
