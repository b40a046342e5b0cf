/*
 * Posts the search JSON to the findTest endpoint and turns the service's reply into the block's
 * (ok, reply) pair.
 */
#include "practice/functions/SearchTest.h"

#include "core/net/ServerApi.h"
#include "core/net/ServerReply.h"

void SearchTest::findTest(const std::string& json, Block block) {
    findTestService = std::make_shared<FindTestService>();
    findTestService->setFinishedBlock([block = std::move(block)](AbstractService& service, const os::Value& reply) {
        if (!block) return;
        // A None reply means no answer came back, so the block gets false and the service's
        // refusal.
        if (reply.isNone()) return block(false, service.refusal());
        block(ServerReply::bodyNotNull(reply), reply);
    });
    findTestService->doPostFindTest(ServerApi::apiUrl("1.0/json/exam/findTest"), json);
}
