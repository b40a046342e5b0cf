#pragma once
// The personal-centre client: the user's personal details (read synchronously right after a
// sign-in, and written), the password change, the question error reports, and the user's own
// suggestions and reports with their removal. Each value goes as one path segment.
#include <memory>
#include <string>

#include "core/net/ApiClient.h"
#include "core/net/AbstractService.h"
#include "platform/os/Value.h"

class CenterDelegate {
public:
    virtual ~CenterDelegate() = default;
    virtual void didSetPersonalDetails(bool ok, const os::Value& json) {}
    virtual void didResetPassWord(bool ok, const os::Value& json) {}
    virtual void didErrorfeedback(bool ok, const os::Value& json) {}
    virtual void didGetSuggestion(bool ok, const os::Value& json) {}
    virtual void didRemoveSuggestion(bool ok, const os::Value& json) {}
};

class Center : public ApiClient<CenterDelegate> {
public:
    std::shared_ptr<AbstractService> abstractService;

    // GET "1.0/json/user/GetPersonalDetails" on the calling thread (with the session's cookies,
    // no overlay). The whole reply when its "Body" is not JSON null; None otherwise, also
    // without a reply.
    os::Value getPersonalDetails();

    // POST "1.0/json/user/SetPersonalDetails" (one field) with the overlay; "Body" true.
    void setPersonalDetails(const std::string& json);
    // GET "1.0/json/user/ResetPassWord/<old>/<new>" with the overlay; "Body" true. The URL holds
    // both passwords: it is never logged.
    void getResetPassWord(const std::string& oldPassword, const std::string& newPassword);
    // POST "1.0/json/user/UserSuggestion" with "Client-Type" "Entitled_Revised_Wrong" and the
    // overlay; "Body" true.
    void errorfeedback(const std::string& json);
    // GET "1.0/json/user/GetSuggestion" with the overlay; "Body" a list with at least one record.
    void getSuggestion();
    // GET "1.0/json/user/RemoveSuggestion/<subject>/<id>" with the overlay; "Body" true.
    void removeSuggestion(const std::string& subject, const std::string& sid);
};
