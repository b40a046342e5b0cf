#pragma once
// The fetch of the chosen subject's application information ("appInfo" in the session) with the
// home screen's title made from it. Main thread only.
#include <memory>
#include <string>

#include "core/session/User.h"

class QBNetworkHelper : public UserDelegate {
public:
    // The network alert when offline; otherwise User::appInfo with this helper as delegate.
    static void getAppInfo(const std::string& subjectEName);
    // The title view of the home screen's navigation item: "<Name>v<short version>".
    static void setMinNavigationTitle();
    // The short version with every dot after the first removed (2.3.1 reads 2.31).
    static std::string titleVersion(const std::string& shortVersion);

    // The fetch's callback.
    void didAppInfo(bool ok, const os::Value& json) override;

    static std::shared_ptr<QBNetworkHelper> shared();
};
