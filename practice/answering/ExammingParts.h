#pragma once
// What the answering screen's parts (ExammingViewController.cpp and its Examming*.cpp files)
// share: the clock as the records and logs write it, and the application's delegate and window.
// Not for other screens. Main thread only.
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "platform/ui/Window.h"

namespace examming {

// The time the records and answer logs write.
constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";

inline std::string timeOf(std::chrono::system_clock::time_point t, const char* format) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    char out[64];
    size_t n = std::strftime(out, sizeof out, format, &local);
    return std::string(out, n);
}

inline std::shared_ptr<AppDelegate> appDelegate() { return QBHelper::getAppdelegate(); }

// The delegate's window, else the key window (a test's); null without either.
inline ui::View* keyWindow() {
    auto app = appDelegate();
    auto window = app ? app->window() : ui::Window::keyWindow();
    return window.get();
}

}  // namespace examming
