/*
 * Shared helpers behind QBHelper: the delegate lookup, the subject read from SubjectHolder, caches
 * and documents folders created on each call, file moves and removals through std::filesystem
 * error codes rather than exceptions, label and web-view helpers, and local-time date texts.
 * Subject folders go through subjectFolder, which yields nothing until a subject is chosen;
 * showMainVC builds the side-panel root and stores its screens in the delegate.
 */
#include "core/session/QBHelper.h"

#include <cassert>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "core/session/AppDelegate.h"
#include "core/session/ScreenRegistry.h"
#include "core/session/SessionScreens.h"
#include "core/subject/SubjectHolder.h"
#include "platform/os/Bundle.h"
#include "platform/os/Device.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/os/UserDefaults.h"
#include "platform/os/Zip.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SidePanelController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "qbank_config.h"

namespace fs = std::filesystem;

namespace {

std::string caches() { return os::Paths::caches().string(); }
std::string documents() { return os::Paths::documents().string(); }

// A folder of the chosen subject, made on demand; nothing without a subject.
std::optional<std::string> subjectFolder(std::string Subject::*folder) {
    Subject subject = SubjectHolder::current();
    if (!subject.chosen()) return std::nullopt;
    // The folder is read through a member pointer of the current Subject, so each subject path
    // helper differs only in the field it passes.
    return QBHelper::createDirectory(subject.*folder);
}

}  // namespace

std::shared_ptr<AppDelegate> QBHelper::getAppdelegate() {
    assert(os::RunLoop::isMainThread() && "the session belongs to the main thread");
    // The assert stops debug builds; with assertions off, a call from another thread gets null
    // instead of the delegate.
    if (!os::RunLoop::isMainThread()) return nullptr;
    return std::dynamic_pointer_cast<AppDelegate>(ui::Application::sharedApplication().delegate());
}

os::Value QBHelper::getQBAppName() { return SubjectHolder::current().record; }

std::string QBHelper::getSubjectEName() { return SubjectHolder::current().value; }

std::string QBHelper::getDirectory(const std::string& suffix) { return caches() + suffix; }

std::string QBHelper::createDirectory(const std::string& path) {
    std::error_code ec;
    // symlink_status treats a dangling link as present, so nothing is created over it; errors are
    // ignored and path is returned whether or not the folder now exists.
    if (!fs::exists(fs::symlink_status(path, ec))) fs::create_directories(path, ec);
    return path;
}

std::string QBHelper::dbSavePath() { return createDirectory(caches() + "/db"); }
std::optional<std::string> QBHelper::downloadCacheDirectory() { return subjectFolder(&Subject::importFolder); }
std::optional<std::string> QBHelper::downloadCacheDirectoryUpdate() { return subjectFolder(&Subject::downloadFolder); }
std::optional<std::string> QBHelper::downloadUpdateDBImagePacket() { return subjectFolder(&Subject::packetFolder); }
std::string QBHelper::downloadSoftware() { return createDirectory(caches() + "/downloadCache/iphone"); }
std::optional<std::string> QBHelper::imageSavePath() { return subjectFolder(&Subject::pictureFolder); }
std::string QBHelper::learningRecordSavePath() { return createDirectory(documents() + "/lr"); }
std::string QBHelper::lastLearningRecordSavePath() { return createDirectory(documents() + "/la"); }
std::string QBHelper::recordSavePath() { return createDirectory(documents() + "/yizuo"); }
std::string QBHelper::feedbackSavePath() { return createDirectory(documents() + "/fb"); }
std::string QBHelper::headPortraitSavePath() { return createDirectory(documents() + "/head"); }

std::optional<std::string> QBHelper::configPath() { return rootDirectoryFilePath("orvan-config", "plist"); }

std::string QBHelper::logPath() {
    // The bundle is read-only: the totals live in a copy under Library.
    fs::path copy = os::Paths::library() / "orvan-log.plist";
    std::error_code ec;
    // The copy is seeded only once, so later calls keep the totals written to it; without a bundle
    // seed the returned path may name no file.
    if (!fs::exists(copy, ec))
        if (auto seed = os::Bundle::pathForResource("orvan-log", "plist")) {
            fs::create_directories(copy.parent_path(), ec);
            fs::copy_file(*seed, copy, ec);
        }
    return copy.string();
}

std::optional<std::string> QBHelper::rootDirectoryFilePath(const std::string& name, const std::string& type) {
    auto p = os::Bundle::pathForResource(name, type);
    if (!p) return std::nullopt;
    return p->string();
}

bool QBHelper::unZip(const std::string& archive, const std::string& folder) { return os::Zip::extract(archive, folder); }

bool QBHelper::moveFileAtPath(const std::string& source, const std::string& target) {
    std::error_code ec;
    fs::remove_all(target, ec);
    ec.clear();
    fs::rename(source, target, ec);
    if (!ec) return true;
    // Only a move across file systems falls back to copy then delete; any other rename failure
    // returns false with target already removed.
    if (ec != std::errc::cross_device_link) return false;
    ec.clear();
    fs::copy(source, target, fs::copy_options::recursive, ec);
    if (ec) {
        // A partial copy is removed and source stays in place.
        fs::remove_all(target, ec);
        return false;
    }
    // Source is removed only after a full copy; a failure to remove it still reports success.
    fs::remove_all(source, ec);
    return true;
}

bool QBHelper::removeFile(const std::string& path) {
    std::error_code ec;
    auto n = fs::remove_all(path, ec);
    // remove_all counts removed entries, so a path that did not exist gives false.
    return !ec && n > 0;
}

bool QBHelper::removeLocaDB() {
    Subject subject = SubjectHolder::current();
    // False without a chosen subject, as well as when its bank file is absent.
    return subject.chosen() && removeFile(subject.bankPath);
}

std::optional<std::string> QBHelper::macaddress() {
    auto mac = os::Device::macAddress();
    if (!mac) os::log::error("if_nametoindex error");
    return mac;
}

void QBHelper::setLabel(ui::Label& label, std::optional<std::string> text, double fontSize, double maxWidth) {
    auto font = ui::Font::fontWithName("Helvetica", fontSize);
    label.setFont(font);
    label.setNumberOfLines(0);
    label.setBackgroundColor(ui::Color::clearColor());
    // The 200000 height leaves wrapping practically unbounded vertically, so only maxWidth limits
    // the size.
    ui::Size size = text ? ui::TextMeasure::sizeWithFont(*text, font, {maxWidth, 200000}, ui::LineBreakMode::WordWrap)
                         : ui::Size{};
    label.setFrame({label.frame().origin, size});
    label.setText(text.value_or(""));
}

void QBHelper::openItunes() { ui::Application::sharedApplication().openURL(QBANK_APP_STORE_URL); }

double QBHelper::FontSize() {
    static const std::pair<const char*, double> kSizes[] = {
        {"小号", 12}, {"中号（默认）", 18}, {"大号", 20}, {"特大", 24}, {"超大", 28}};
    auto name = os::UserDefaults::standardUserDefaults().stringForKey("fontSize");
    // An unset or unlisted name falls through to 18 points, the same size as the default entry.
    if (name)
        for (const auto& [n, points] : kSizes)
            if (*name == n) return points;
    return 18;
}

void QBHelper::jsClickType(ui::WebView& webView, int jsType) {
    static const char* const kFunctions[] = {"userAnalysis",         "userDisAnalysis", "updateAnalysisImage",
                                             "updateAnalysisImageR", "updateFavImage",  "updateFavImageR"};
    std::string script;
    // A code outside 0..5 leaves script empty, and it is still evaluated.
    if (jsType >= 0 && jsType < static_cast<int>(std::size(kFunctions))) script = std::string(kFunctions[jsType]) + "()";
    webView.stringByEvaluatingJavaScriptFromString(script);
}

void QBHelper::jsClickType(ui::WebView* webView1, ui::WebView* webView2, ui::WebView* webView3,
                           const ui::ScrollView& myScrollView, int jsType) {
    for (ui::WebView* wv : {webView1, webView2, webView3})
        if (wv && wv->frame().x() == myScrollView.contentOffset().x) {
            jsClickType(*wv, jsType);
            return;
        }
}

std::optional<os::Date> QBHelper::dateFromString(const std::string& text) {
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    // The whole text must match the format; trailing characters reject it.
    if (!end || *end != '\0') return std::nullopt;
    // -1 lets mktime decide whether daylight saving applies at that local time.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return os::Date{static_cast<double>(t)};
}

os::Value QBHelper::getTimeProperty(os::Date date) {
    std::time_t t = static_cast<std::time_t>(date.secondsSince1970);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_wday counts Sunday as 0, so Sunday maps to week 1; tm_year counts from 1900 and tm_mon
    // from 0.
    return os::Value::object({{"week", tm.tm_wday + 1},
                              {"year", tm.tm_year + 1900},
                              {"month", tm.tm_mon + 1},
                              {"day", tm.tm_mday},
                              {"hour", tm.tm_hour},
                              {"min", tm.tm_min},
                              {"sec", tm.tm_sec}});
}

std::optional<std::string> QBHelper::intervalSinceNow(const std::string& text) {
    return intervalSince(text, static_cast<double>(std::time(nullptr)));
}

std::optional<std::string> QBHelper::intervalSince(const std::string& text, double now) {
    // A text that does not parse counts as the start of 1970.
    double then = dateFromString(text).value_or(os::Date{}).secondsSince1970;
    double seconds = now - then;
    // The bounds are strict: 30 seconds gives m 0.5 and "刚刚"; 90 minutes gives h 1.5 and "1小时前";
    // 36 hours gives d 1.5 and "昨天"; exactly 60 seconds meets no branch and leaves the empty text.
    double m = seconds / 60, h = seconds / 3600, d = seconds / 86400;
    std::string result;
    if (m < 1) result = "刚刚";
    if (h < 1 && m > 1) result = std::to_string(static_cast<long long>(m)) + "分钟前";
    if (h > 1 && d < 1) result = std::to_string(static_cast<long long>(h)) + "小时前";
    if (d > 1) {
        auto days = static_cast<long long>(d);
        if (days == 1) return "昨天";
        // Days are truncated: 10.9 days still gives "10天前" and 11 gives nothing; an unparsed text,
        // counted from 1970, lands here for any present-day now.
        if (days > 10) return std::nullopt;
        return std::to_string(days) + "天前";
    }
    return result;
}

void QBHelper::showMainVC(bool unLogon) {
    auto app = getAppdelegate();
    auto board = ScreenRegistry::storyboard();
    auto container = std::make_shared<ui::SidePanelController>();
    app->setSidePanelVC(container);
    auto home = ScreenRegistry::instantiate(HomeScreen::kIdentifier, board);
    // unLogon is applied only when the instantiated screen is a HomeScreen.
    if (auto screen = std::dynamic_pointer_cast<HomeScreen>(home); screen && unLogon) screen->setIsUnLogon(true);
    app->setMainInterfaceVC(home);
    auto menu = ScreenRegistry::instantiate(EvenMoreMenu::kIdentifier, board);
    app->setEvenMoreVC(menu);
    // Home goes into its own navigation controller as the centre panel while the menu sits bare on
    // the left; the window root is set only when the delegate has a window.
    container->setCenterPanel(std::make_shared<ui::NavigationController>(home));
    container->setLeftPanel(menu);
    if (auto window = app->window()) window->setRootViewController(container);
}
