#pragma once
// The question search's client: one keyword request, answered to a block.
#include <functional>
#include <memory>
#include <string>

#include "core/net/FindTestService.h"
#include "platform/os/Value.h"

class SearchTest : public std::enable_shared_from_this<SearchTest> {
public:
    // (YES unless "Body" is JSON null, the reply), or (NO, the server's refusal or None) without
    // one. Main thread.
    using Block = std::function<void(bool ok, const os::Value& reply)>;

    std::shared_ptr<FindTestService> findTestService;

    // POSTs json to "1.0/json/exam/findTest" with the overlay.
    void findTest(const std::string& json, Block block);
};
