/*
 * Asks the server for a random set of questions. Each call makes a fresh service, attaches the
 * delegate report, then sends the GET.
 */
#include "core/net/RandomTest.h"

#include "core/net/ServerApi.h"

void RandomTest::getRandomTest(const std::string& subject, const std::string& count) {
    randomTestService = std::make_shared<RandomTestService>();
    randomTestService->setFinishedBlock(report(&RandomTestDelegate::didGetRandomTest, ServerReply::bodyNotNull));
    randomTestService->getRandomTest(ServerApi::apiUrl("1.0/json/exam/GetRandomTest/%@/%@", {subject, count}));
}
