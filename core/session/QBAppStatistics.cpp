/*
 * Wraps the analytics library. startUsageTracking sets the bundle's short version and a one-second
 * send interval, then starts with the app key read from the bundle info. Page views begin and end
 * under the same name from pageName, so each begin pairs with its end.
 */
#include "core/session/QBAppStatistics.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/session/QBHelper.h"
#include "platform/os/Analytics.h"
#include "platform/os/Bundle.h"
#include "platform/ui/ViewController.h"

namespace {

std::string className(const ui::ViewController& vc) {
    const char* mangled = typeid(vc).name();
    int status = 0;
    // Demangles the dynamic type's name into a buffer freed with std::free; a nonzero status or
    // null result falls back to the mangled name.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

void QBAppStatistics::startUsageTracking() {
    os::Analytics::setAppVersion(os::Bundle::shortVersion());
    os::Analytics::setLogSendInterval(1.0);
    os::Analytics::startWithAppKey(os::Bundle::infoValue(kAppKeyInfo).stringValue(), 0, kChannel);
}

std::string QBAppStatistics::pageName(const ui::ViewController& vc) {
    auto& item = const_cast<ui::ViewController&>(vc).navigationItem();
    std::string title = !item.title().empty() ? item.title() : vc.title();
    // The navigation item's title wins, then the controller's title, then the class name; subject
    // "math" with title "Quiz" gives "math-Quiz", and with no subject the name starts with "-".
    return QBHelper::getSubjectEName() + "-" + (title.empty() ? className(vc) : title);
}

void QBAppStatistics::pageviewStartWithViewController(const ui::ViewController& vc) {
    os::Analytics::beginLogPageView(pageName(vc));
}

void QBAppStatistics::pageviewEndWithViewController(const ui::ViewController& vc) {
    os::Analytics::endLogPageView(pageName(vc));
}

void QBAppStatistics::logEvent(const std::string& eventId) { os::Analytics::event(eventId); }

void QBAppStatistics::logEvent(const std::string& eventId, const std::string& eventName) {
    os::Analytics::event(eventId, eventName);
}
