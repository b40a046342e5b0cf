#include "core/net/RandomTest.h"

#include "core/net/ServerApi.h"
#include "core/net/ServerReply.h"

void RandomTest::getRandomTest(const std::string& subject, const std::string& count) {
    randomTestService = std::make_shared<RandomTestService>();
    auto self = shared_from_this();
    randomTestService->setFinishedBlock([self](AbstractService&, const os::Value& reply) {
        auto d = self->delegate();
        if (!d) return;
        if (reply.isNone())
            d->didGetRandomTest(false, reply);
        else
            d->didGetRandomTest(ServerReply::bodyNotNull(reply), reply);
    });
    randomTestService->getRandomTest(ServerApi::apiUrl("1.0/json/exam/GetRandomTest/%@/%@", {subject, count}));
}
