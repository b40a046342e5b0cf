#pragma once
// A registration between its two steps: the mobile number and the password of step 1.
#include <string>

struct RegisterUser {
    std::string TEL;
    std::string PASSWORD;
};
