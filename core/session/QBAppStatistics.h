#pragma once
// The way to the usage reporter: its start, the page view of every screen from when it is shown
// until it is hidden ("<subject Value>-<navigation title or class name>"), and named events.
// Main thread only.
#include <string>

namespace ui {
class ViewController;
}

class QBAppStatistics {
public:
    static constexpr const char* kAppKeyInfo = "QBAnalyticsAppKey";
    static constexpr const char* kChannel = "越狱";

    static void startUsageTracking();
    static void pageviewStartWithViewController(const ui::ViewController& vc);
    static void pageviewEndWithViewController(const ui::ViewController& vc);
    static void logEvent(const std::string& eventId);
    static void logEvent(const std::string& eventId, const std::string& eventName);

    static std::string pageName(const ui::ViewController& vc);
};
