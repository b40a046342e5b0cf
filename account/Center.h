#pragma once
// The personal-centre client: the user's personal details, read synchronously right after a
// sign-in.
#include <memory>

#include "core/net/AbstractService.h"
#include "platform/os/Value.h"

class Center {
public:
    std::shared_ptr<AbstractService> abstractService;

    // GET "1.0/json/user/GetPersonalDetails" on the calling thread (with the session's cookies,
    // no overlay). The whole reply when its "Body" is not JSON null; None otherwise, also
    // without a reply.
    os::Value getPersonalDetails();
};
