/*
 * Sends the random-question GET, passing true to show the progress overlay.
 */
#pragma once
// Random questions.
#include <string>

#include "core/net/AbstractService.h"

class RandomTestService : public AbstractService {
public:
    void getRandomTest(const std::string& url) { doGetRequest(url, true); }
};
