#pragma once
// The client of the random-question operation.
#include <memory>
#include <string>

#include "core/net/ApiClient.h"
#include "core/net/RandomTestService.h"
#include "platform/os/Value.h"

class RandomTestDelegate {
public:
    virtual ~RandomTestDelegate() = default;
    virtual void didGetRandomTest(bool ok, const os::Value& json) {}
};

class RandomTest : public ApiClient<RandomTestDelegate> {
public:
    std::shared_ptr<RandomTestService> randomTestService;

    // GET "1.0/json/exam/GetRandomTest/<subject>/<count>" with the overlay; reports
    // didGetRandomTest (YES unless "Body" is JSON null; NO and no reply without a reply).
    void getRandomTest(const std::string& subject, const std::string& count);
};
