#pragma once
// Account operations that go through their own service class.
#include <string>

#include "core/net/AbstractService.h"

class UserService : public AbstractService {
public:
    void doPostLogin(const std::string& url, const std::string& json) { doPostRequest(url, json, true); }
    void doPostRegiest(const std::string& url, const std::string& json) { doPostRequest(url, json, true); }
    void getFindPassword(const std::string& url) { doGetRequest(url, true); }
};
