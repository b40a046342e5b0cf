#include "core/net/System.h"

#include "core/net/ServerApi.h"

void System::sentErrorLog(const std::string& json) {
    systemService = std::make_shared<SystemService>();
    systemService->doPostSentErrorLog(ServerApi::apiUrl("1.0/json/sys/Log"), json);
}
