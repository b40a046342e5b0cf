/*
 * Helpers shared by the choice screens: list frames below the search bar, icons by series type,
 * and storing the chosen subject either in the user defaults or in the session. Both paths of
 * saveSubject refresh the crash report's fields only after the defaults change.
 */
#include "choice/ChoiceHelpers.h"

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/QBUncaughtExceptionHandler.h"
#include "core/session/ScreenKit.h"
#include "platform/os/UserDefaults.h"

namespace choice {

ui::Rect listFrame(const ui::View& view, double bottom) {
    ui::Rect frame = kit::contentFrame(view, bottom);
    // The search bar's height comes off the top, so a content frame at y 64 and height 416 gives y
    // 108 and height 372.
    return ui::Rect(frame.x(), frame.y() + kSearchBarHeight, frame.width(), frame.height() - kSearchBarHeight);
}

std::string categoryIconName(int seriesType) {
    switch (seriesType) {
        case 1: return "category_yiyao";
        case 2: return "category_jianzhu";
        case 3: return "category_caikuai";
        case 4: return "category_qita";
        default: return "";
    }
}

ui::Image::Ptr categoryIcon(int seriesType) {
    std::string name = categoryIconName(seriesType);
    if (name.empty()) return nullptr;
    auto image = ui::Image::imageNamed(name);
    if (!image) return nullptr;
    // Dividing the scale by 0.3 (2 becomes about 6.67) draws the same pixels at 0.3 of their size.
    return image->withScale(image->scale() / 0.3);
}

void storeInDefaults(const std::string& key, const os::Value& value) {
    auto& defaults = os::UserDefaults::standardUserDefaults();
    defaults.setObject(value, key);
    defaults.synchronize();
}

void saveSubject(const os::Value& record, bool remember) {
    if (remember) {
        storeInDefaults("saveAppName", record);
        // The session hears of its own entries; the defaults' subject it is told of.
        QBUncaughtExceptionHandler::updateReportFields();
        return;
    }
    // With no app delegate, the session entry is skipped, yet a remembered subject is still
    // forgotten below.
    if (auto app = QBHelper::getAppdelegate()) app->userSession().set("saveAppName", record);
    auto& defaults = os::UserDefaults::standardUserDefaults();
    // The defaults are rewritten and the report refreshed only when a subject was remembered.
    if (!defaults.objectForKey("saveAppName").isNone()) {
        defaults.removeObjectForKey("saveAppName");
        defaults.synchronize();
        QBUncaughtExceptionHandler::updateReportFields();
    }
}

}  // namespace choice
